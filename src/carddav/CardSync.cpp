/*
 * Runs one sync of the archive with a CardDAV address book as a chain of event-loop steps. start()
 * resets the per-run state, then the archive's cards and its records are read in parts, the server
 * is asked for its listing or its changes since the stored token, planSync builds the plan, and
 * the server cards new to the records are fetched and paired by content. step() then carries out
 * the plan a window at a time. Every server reply resumes through a QPointer, so replies reaching
 * a destroyed CardSync are ignored. Local writes share one lazily opened transaction, committed at
 * each window, every MaxBatch changes, before a conflict's upload and at the end.
 */
#include "carddav/CardSync.h"

#include "carddav/CardMerge.h"
#include "carddav/DavHref.h"
#include "carddav/Slices.h"
#include "carddav/SyncArchive.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

namespace {

// Changes here in one batch at most.
constexpr int MaxBatch = 500;
// How long the sync works at a stretch before it lets the event loop run.
constexpr qint64 SliceMs = Slices::SliceMs;
// Cards or records read from the archive at a time.
constexpr int ReadPart = 100;

// The message for every failed archive write; fail() compares against it so that it is never
// appended to itself.
const QString WriteError = QStringLiteral("la rubrica non si può scrivere.");

// The last part of an href, to name a card to the user.
QString nameOf(const QString& href)
{
    // SectionSkipEmpty makes a trailing slash harmless: for "/books/a/card%201.vcf/" the last
    // non-empty segment "card%201.vcf" is taken and decoded to "card 1.vcf".
    return QUrl::fromPercentEncoding(href.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty).toUtf8());
}

} // namespace

// The client and the archive are held by reference, so both must outlive this object.
CardSync::CardSync(CardDavClient& client, SyncArchive& archive, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_archive(archive)
{
}

void CardSync::start(const QUrl& book)
{
    // Every per-run field is reset so that the same CardSync can be started again after
    // finished().
    m_book = book;
    m_counts = Counts();
    m_error.clear();
    m_damage.clear();
    m_authFailed = false;
    m_cancelled = false;
    m_running = true;
    m_plan.clear();
    m_received.clear();
    m_rawCards.clear();
    m_toFetch.clear();
    m_fetchNext = 0;
    m_next = 0;
    m_fetchedTo = 0;
    m_batchOpen = false;
    // Field sizes are read once, so every card converted in this run is cut to the same limits.
    m_sizes = m_archive.fieldSizes();
    m_local.clear();
    m_records = SyncRecords();
    m_spelling.clear();
    m_server.clear();
    m_readFailed = false;

    // From the event loop: finished() is never emitted inside start().
    QTimer::singleShot(0, this, [this] { inSlices([this] { return readCards(); }, [this] { cardsRead(); }); });
}

// Slices::run is handed a part that reports true when the work is done; a cancellation or a failed
// read ends it early. A failed read still reaches `then`, which must check m_readFailed itself,
// while a cancellation fails instead.
void CardSync::inSlices(std::function<bool()> part, std::function<void()> then)
{
    Slices::run(
        this, [this, part = std::move(part)] { return m_cancelled || m_readFailed || part(); },
        [this, then = std::move(then)] {
            if (m_cancelled)
                return fail(QStringLiteral("Annullato."));
            then();
        });
}

// Reads the next ReadPart cards after the last row held and hashes only the ones just appended. A
// short part means the end: with 137 cards, the first call adds 100 and goes on, the second adds
// 37 and stops. A read failure also ends the loop, flagged in m_readFailed.
bool CardSync::readCards()
{
    const qsizetype before = m_local.size();
    // 0 on the first part; after that, reading resumes past the last row already held.
    const qint64 after = m_local.isEmpty() ? 0 : m_local.last().row;
    if (!m_archive.cards(m_local, after, ReadPart)) {
        m_readFailed = true;
        return true;
    }
    for (qsizetype i = before; i < m_local.size(); ++i)
        m_local[i].hash = cardHash(m_local[i].card);
    return m_local.size() - before < ReadPart;
}

void CardSync::cardsRead()
{
    if (m_readFailed)
        return fail(QStringLiteral("la rubrica non si può leggere."));
    // The cells live in shared pointers because the part lambda is called once per part and
    // outlives this call.
    auto from = std::make_shared<qint64>(0);
    auto readable = std::make_shared<bool>(true);
    Slices::run(
        this,
        [this, from, readable] {
            const qsizetype before = m_records.list.size();
            // A cancellation or a failed read ends the loop at once and marks the records
            // unreadable, so recordsRead either fails on the cancellation or distrusts them.
            if (m_cancelled || !m_archive.readRecords(m_records, *from, ReadPart)) {
                *readable = false;
                return true;
            }
            return m_records.list.size() - before < ReadPart;
        },
        [this, readable] { recordsRead(*readable); });
}

// An unreadable set gets a damage note; records of this book with entries are checked by
// recordsDamage; records of another book are distrusted without a note. An empty set of this book
// counts as trusted.
void CardSync::recordsRead(bool readable)
{
    if (m_cancelled)
        return fail(QStringLiteral("Annullato."));
    // Records are trusted only when they are of this book and sound.
    if (!readable)
        m_damage = QStringLiteral("non si possono leggere");
    else if (m_records.book == m_book.toString() && !m_records.list.isEmpty())
        m_damage = recordsDamage(m_records.list);
    // Untrusted records are emptied so that the plan treats the sync as a first one, and m_reset
    // makes the first write replace them in the archive.
    m_trusted = readable && m_records.book == m_book.toString() && m_damage.isEmpty();
    m_reset = !m_trusted;
    if (!m_trusted) {
        m_records.list.clear();
        m_records.token.clear();
    }
    // Maps each record's canonical href to its stored spelling, so a server href written
    // differently but naming the same path can be matched by known().
    m_spelling.reserve(m_records.list.size());
    Slices::forEach(
        this, m_records.list.size(),
        [this](qsizetype i) { m_spelling.insert(DavHref::canonical(m_records.list[i].href), m_records.list[i].href); },
        [this] { askServer(); });
}

void CardSync::askServer()
{
    if (m_cancelled)
        return fail(QStringLiteral("Annullato."));
    // The sync may be destroyed while a request is in flight; every reply checks `self` before
    // touching it.
    QPointer<CardSync> self(this);
    if (m_trusted && !m_records.token.isEmpty()) {
        // RFC 6578 where the server offers it: only what changed since the last complete sync.
        m_client.changesSince(m_book, m_records.token, [self](bool ok, const CardDavClient::Changes& c) {
            if (!self)
                return;
            // A server that does not support the sync request, outside a cancellation, gets a full
            // listing instead.
            if (!ok && self->m_client.syncUnsupported() && !self->m_client.cancelled()) {
                self->m_client.listCards(self->m_book, [self](bool ok, const CardDavClient::Listing& l) {
                    if (self)
                        self->listed(ok, l.etags, l.token, l.outside);
                });
                return;
            }
            // Rebuilds a complete href-to-etag map from the records plus the delta, so listed()
            // receives the same shape either way: deleted hrefs removed, changed ones added or
            // overwritten, all in the records' spelling. On failure the map stays empty and
            // listed() fails.
            QHash<QString, QByteArray> etags;
            if (ok) {
                etags.reserve(self->m_records.list.size() + c.changed.size());
                for (const SyncRecord& r : self->m_records.list)
                    etags.insert(r.href, r.etag);
                for (const QString& href : c.deleted)
                    etags.remove(self->known(href));
                for (auto it = c.changed.constBegin(); it != c.changed.constEnd(); ++it)
                    etags.insert(self->known(it.key()), it.value());
            }
            self->listed(ok, etags, c.token, c.outside);
        });
    } else {
        m_client.listCards(m_book, [self](bool ok, const CardDavClient::Listing& l) {
            if (self)
                self->listed(ok, l.etags, l.token, l.outside);
        });
    }
}

// Only flags the sync and cancels the client; the pending part, step or reply sees m_cancelled and
// fails with the cancellation message.
void CardSync::cancel()
{
    m_cancelled = true;
    m_client.cancel();
}

void CardSync::listed(bool ok, const QHash<QString, QByteArray>& etags, const QByteArray& token,
                      const QStringList& outside)
{
    if (!ok)
        return failClient();
    // The token is held here and written by end() only if nothing was left for a later sync.
    m_token = token;
    m_counts.outside += outside;
    // Each href as the records spell it, a part at a time: a listing may hold thousands.
    auto hrefs = std::make_shared<QList<std::pair<QString, QByteArray>>>();
    // Copied into a list because Slices::forEach works by index, and a hash cannot be walked that
    // way.
    hrefs->reserve(etags.size());
    for (auto it = etags.constBegin(); it != etags.constEnd(); ++it)
        hrefs->append({it.key(), it.value()});
    m_server.clear();
    m_server.reserve(etags.size());
    Slices::forEach(
        this, hrefs->size(),
        [this, hrefs](qsizetype i) { m_server.insert(known((*hrefs)[i].first), (*hrefs)[i].second); },
        [this] {
            if (m_cancelled)
                return fail(QStringLiteral("Annullato."));
            m_plan = planSync(m_records.list, m_server, m_local);
            // The server cards new to the records are read first, to be paired with ours by content.
            for (const SyncAction& a : std::as_const(m_plan)) {
                // Downloads without a record are server cards unknown here; they are fetched
                // before pairing so that their hashes can be compared with ours.
                if (a.kind == SyncAction::Download && a.record < 0)
                    m_toFetch.append(a.href);
            }
            fetchNew();
        });
}

void CardSync::takeServerCards(const QList<CardDavClient::Card>& cards)
{
    for (const CardDavClient::Card& c : cards) {
        const QString href = known(c.href);
        Received r;
        // A card sent without an etag takes the one from the listing.
        r.etag = c.etag.isEmpty() ? m_server.value(href) : c.etag;
        // A vCard that cannot be read is still stored, with no card, so later steps can tell an
        // unreadable card from a missing one.
        r.card = CardMerge::toCard(c.vcard, m_sizes, &r.shortened);
        if (r.card)
            r.hash = cardHash(*r.card); // here, a window at a time, rather than all at once when pairing
        m_received.insert(href, r);
    }
}

// Fetches the unknown server cards Window hrefs at a time, calling itself from each answer: 250
// hrefs go out as requests of 100, 100 and 50, then paired() runs.
void CardSync::fetchNew()
{
    if (m_cancelled)
        return fail(QStringLiteral("Annullato."));
    // Progress counts these fetches and the plan's actions together, so one bar covers both
    // phases.
    emit progress(int(m_fetchNext), int(m_toFetch.size() + m_plan.size()));
    if (m_fetchNext >= m_toFetch.size())
        return paired();
    const QStringList hrefs = m_toFetch.mid(m_fetchNext, Window);
    m_fetchNext += hrefs.size();
    QPointer<CardSync> self(this);
    m_client.fetch(m_book, hrefs, [self](bool ok, const CardDavClient::Fetched& f) {
        if (!self)
            return;
        if (!ok)
            return self->failClient();
        self->takeServerCards(f.cards);
        for (const QString& href : f.tooLarge)
            self->m_received.insert(self->known(href),
                                    {self->m_server.value(self->known(href)), std::nullopt, {}, false});
        self->m_counts.outside += f.outside;
        self->fetchNew();
    });
}

void CardSync::paired()
{
    // Only readable received cards take part in pairing by content.
    QHash<QString, QByteArray> serverHashes;
    serverHashes.reserve(m_received.size());
    for (auto it = m_received.constBegin(); it != m_received.constEnd(); ++it) {
        if (it->card)
            serverHashes.insert(it.key(), it->hash);
    }
    pairByContent(m_plan, m_local, serverHashes);
    if (!m_trusted) {
        // Nothing recorded to go by: what cannot be paired would be a copy on the other side
        // when the two sides hold the same people. Many such cards are asked about first.
        int send = 0, take = 0;
        for (const SyncAction& a : std::as_const(m_plan)) {
            send += a.kind == SyncAction::Upload;
            take += a.kind == SyncAction::Download && m_received.value(a.href).card.has_value();
        }
        // With FewUnpaired at 5, six uploads to a server that holds cards trigger the question,
        // while six uploads to an empty server do not, since nothing there could be a copy.
        const bool many = (send > FewUnpaired && !m_server.isEmpty()) || (take > FewUnpaired && !m_local.isEmpty());
        // A no changes nothing, records included: the next sync asks again.
        if (many && confirmUnpaired && !confirmUnpaired(send, take))
            return fail(QStringLiteral("nessuna scheda è stata inviata o ricevuta."));
    }
    m_next = 0;
    // Zero here makes the first step() call fetchWindow() at once.
    m_fetchedTo = 0;
    step();
}

bool CardSync::fetchWindow()
{
    // The commit at each window bounds what an interruption can take back.
    if (!commit())
        return stop(WriteError);
    // With 250 actions and m_next at 200, this window covers actions 200 to 249.
    m_fetchedTo = std::min(m_plan.size(), m_next + Window);
    m_rawCards.clear();
    QStringList needed;
    for (qsizetype i = m_next; i < m_fetchedTo; ++i) {
        const SyncAction& a = m_plan[i];
        // Only actions with a record need their server card here, since fetchNew already brought
        // the new ones. UploadEdit needs the raw vCard to merge into; the other kinds need the
        // parsed card.
        const bool known = a.record >= 0;
        if (known
            && (a.kind == SyncAction::Download || a.kind == SyncAction::DownloadEdit || a.kind == SyncAction::Conflict
                || a.kind == SyncAction::UploadEdit))
            needed.append(a.href);
    }
    if (needed.isEmpty())
        return true; // the window goes on in the same slice
    QPointer<CardSync> self(this);
    m_client.fetch(m_book, needed, [self](bool ok, const CardDavClient::Fetched& f) {
        if (!self)
            return;
        if (!ok)
            return self->failClient();
        self->takeServerCards(f.cards);
        for (const CardDavClient::Card& c : f.cards)
            self->m_rawCards.insert(self->known(c.href), c.vcard);
        self->m_counts.outside += f.outside;
        for (const QString& href : f.tooLarge)
            self->m_counts.keptThere.append(nameOf(href));
        self->step();
    });
    return false;
}

// Runs the plan until an action waits for the server, the slice of SliceMs runs out (it then
// queues itself), or the plan ends. A reply that an action waits for calls step() again.
void CardSync::step()
{
    QElapsedTimer slice;
    slice.start();
    while (m_next < m_plan.size()) {
        if (m_next >= m_fetchedTo && !fetchWindow())
            return; // its server cards are asked for; the answer goes on
        emit progress(int(m_fetchNext + m_next), int(m_toFetch.size() + m_plan.size()));
        if (m_cancelled)
            return fail(QStringLiteral("Annullato."));
        // m_next moves past the action before it runs, so a step resumed by a reply goes on with
        // the next one.
        const SyncAction a = m_plan[m_next++];
        if (!act(a))
            return;
        // Caps the transaction at MaxBatch local changes, on top of the commit made at each
        // window.
        if (m_batchSize >= MaxBatch && !commit())
            return fail(WriteError);
        if (slice.elapsed() >= SliceMs) {
            QTimer::singleShot(0, this, &CardSync::step);
            return;
        }
    }
    end();
}

bool CardSync::act(const SyncAction& a)
{
    const auto received = m_received.constFind(a.href);
    const bool have = received != m_received.constEnd();
    const StoredCard* local = a.local >= 0 ? &m_local[a.local] : nullptr;
    switch (a.kind) {
    case SyncAction::Pair:
        // Only recorded: the etag of the fetched card when one came in, otherwise the one the plan
        // carries.
        if (!keep(a.href, have ? received->etag : a.etag, local->row, &local->card))
            return stop(WriteError);
        ++m_counts.paired;
        return true;
    // Asynchronous: the put's reply calls step() again.
    case SyncAction::Upload: upload(a, local->card, local->row); return false;
    case SyncAction::UploadEdit:
        if (!m_rawCards.contains(a.href)) {
            ++m_counts.left; // deleted there meanwhile
            return true;
        }
        uploadEdit(a);
        return false;
    case SyncAction::Download: {
        if (!have) {
            ++m_counts.left; // deleted there meanwhile
            return true;
        }
        if (!received->card) {
            // Nothing the archive can hold: it stays there as it is, and is never deleted.
            if (!keep(a.href, received->etag, 0, nullptr))
                return stop(WriteError);
            m_counts.keptThere.append(nameOf(a.href));
            return true;
        }
        if (!beginLocal())
            return stop(WriteError);
        // A row of zero or less means the card could not be added.
        const qint64 row = m_archive.add(*received->card);
        if (row <= 0 || !keep(a.href, received->etag, row, &*received->card))
            return stop(WriteError);
        ++m_batchSize;
        ++m_counts.downloaded;
        // The flag adds 1 or 0.
        m_counts.shortened += received->shortened;
        return true;
    }
    case SyncAction::DownloadEdit:
        if (!have || !received->card) {
            ++m_counts.left;
            return true;
        }
        // The archive is rewritten only when the cards differ, but the record is always refreshed
        // with the new etag.
        if (*received->card != local->card) {
            if (!beginLocal() || !m_archive.replace(local->row, *received->card))
                return stop(WriteError);
            ++m_batchSize;
            m_counts.shortened += received->shortened;
        }
        if (!keep(a.href, received->etag, local->row, &*received->card))
            return stop(WriteError);
        ++m_counts.downloaded;
        return true;
    case SyncAction::DeleteRemote: deleteRemote(a); return false;
    case SyncAction::DeleteLocal:
        // The card's removal and the record's drop are written in the same transaction.
        if (!beginLocal() || !m_archive.remove(local->row) || !drop(a.href))
            return stop(WriteError);
        ++m_batchSize;
        ++m_counts.deletedLocal;
        return true;
    case SyncAction::Conflict: {
        if (!have || !received->card) {
            ++m_counts.left;
            return true;
        }
        if (*received->card == local->card) {
            // The same change on both sides (or ours, sent before an interruption).
            if (!keep(a.href, received->etag, local->row, &local->card))
                return stop(WriteError);
            return true;
        }
        // Both kept on both sides: the server's card comes here, ours goes there as a new card.
        // What is here is committed first, so that an interruption after the upload finds our
        // card unrecorded, and pairs it with its copy there.
        if (!beginLocal())
            return stop(WriteError);
        const qint64 row = m_archive.add(*received->card);
        if (row <= 0 || !keep(a.href, received->etag, row, &*received->card) || !commit())
            return stop(WriteError);
        ++m_counts.conflicts;
        // Without a record, upload() drops nothing and makes a new href: the old href's record
        // already points at the server's card, added above. The kind stays Conflict, so the upload
        // is counted as a conflict, not as an upload.
        SyncAction ours = a;
        ours.record = -1;
        upload(ours, local->card, local->row);
        return false;
    }
    case SyncAction::Forget:
        // Only the record goes; neither side's card is touched.
        if (!drop(a.href))
            return stop(WriteError);
        return true;
    }
    return true;
}

void CardSync::upload(const SyncAction& a, const AddressCard& card, qint64 row)
{
    // The UID comes from the book, the card and its row: sent again after an interruption, the
    // card meets itself (412) instead of making a copy.
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(m_book.toString().toUtf8());
    h.addData(m_local[a.local].hash);
    h.addData(QByteArray::number(row));
    // The first 32 hex digits of the SHA-1 digest.
    const QByteArray uid = "pravento-" + h.result().toHex().left(32);
    const QString href = CardDavClient::hrefFor(m_book, QString::fromLatin1(uid) + QStringLiteral(".vcf"));
    // The record of a card re-sent under a new href is dropped once the new one is recorded.
    const QString old = a.record >= 0 ? m_records.list[a.record].href : QString();
    const bool conflict = a.kind == SyncAction::Conflict;
    QPointer<CardSync> self(this);
    m_client.put(m_book, href, CardMerge::newCard(card, uid), {},
                 [self, href, old, row, card, conflict](const CardDavClient::Reply& r) {
                     if (!self)
                         return;
                     // Records the new href with the server's etag, after dropping the old record,
                     // then resumes the plan.
                     auto recorded = [self, href, old, row, card, conflict](const QByteArray& etag) {
                         if ((!old.isEmpty() && !self->drop(old)) || !self->keep(href, etag, row, &card))
                             return self->fail(WriteError);
                         self->m_counts.uploaded += conflict ? 0 : 1;
                         self->step();
                     };
                     if (r.status == 412) {
                         // Already there: it is ours when it still reads as our card.
                         self->m_client.fetch(self->m_book, {href},
                                              [self, href, card, recorded](bool ok, const CardDavClient::Fetched& f) {
                                                  if (!self)
                                                      return;
                                                  if (!ok)
                                                      return self->failClient();
                                                  if (f.cards.size() == 1
                                                      && CardMerge::toCard(f.cards[0].vcard, self->m_sizes)
                                                             == std::optional(card))
                                                      return recorded(f.cards[0].etag);
                                                  // Another card holds this href: the card is left for
                                                  // a later sync.
                                                  ++self->m_counts.left;
                                                  self->step();
                                              });
                         return;
                     }
                     if (!r.ok())
                         return self->failReply(r);
                     recorded(r.etag);
                 });
}

void CardSync::uploadEdit(const SyncAction& a)
{
    const StoredCard& local = m_local[a.local];
    const Received& there = m_received[a.href];
    // Our fields are merged into the server's raw vCard, so the properties the archive does not
    // hold survive. The put is conditioned on the etag received in this window.
    const QByteArray body = CardMerge::merged(m_rawCards.value(a.href), local.card, m_sizes);
    QPointer<CardSync> self(this);
    const QString href = a.href;
    const qint64 row = local.row;
    const AddressCard card = local.card;
    m_client.put(m_book, href, body, there.etag, [self, href, row, card](const CardDavClient::Reply& r) {
        if (!self)
            return;
        if (r.status == 412) {
            ++self->m_counts.left; // changed there meanwhile: the next sync finds a conflict
            return self->step();
        }
        if (!r.ok())
            return self->failReply(r);
        if (!self->keep(href, r.etag, row, &card))
            return self->fail(WriteError);
        ++self->m_counts.uploaded;
        self->step();
    });
}

void CardSync::deleteRemote(const SyncAction& a)
{
    QPointer<CardSync> self(this);
    const QString href = a.href;
    // The delete is conditioned on the etag the plan carries, so a card changed there since the
    // listing is not removed.
    m_client.remove(m_book, href, a.etag, [self, href](const CardDavClient::Reply& r) {
        if (!self)
            return;
        if (r.status == 412) {
            ++self->m_counts.left; // changed there meanwhile: the next sync brings it back
            return self->step();
        }
        if (!r.ok())
            return self->failReply(r);
        if (!self->drop(href))
            return self->fail(WriteError);
        ++self->m_counts.deletedRemote;
        self->step();
    });
}

void CardSync::end()
{
    // Forces the bar to full; the actions counted as left never reached a step of their own.
    emit progress(int(m_toFetch.size() + m_plan.size()), int(m_toFetch.size() + m_plan.size()));
    // The token is kept only once every change up to it is in both places.
    if (!beginLocal() || !m_archive.setToken(m_counts.left == 0 ? m_token : QByteArray()) || !commit())
        return fail(WriteError);
    done(true);
}

// Opens the shared transaction lazily, at the first write. When the records are untrusted, they
// are reset inside it, so a failed reset or a later rollback leaves the old records in place.
bool CardSync::beginLocal()
{
    if (m_batchOpen)
        return true;
    if (!m_archive.begin())
        return false;
    m_batchOpen = true;
    m_batchSize = 0;
    if (m_reset) {
        // Records not trusted are replaced, at the first change, by those of this sync.
        if (!m_archive.resetRecords(m_book.toString())) {
            m_archive.rollback();
            m_batchOpen = false;
            return false;
        }
    }
    return true;
}

bool CardSync::commit()
{
    if (!m_batchOpen)
        return true;
    // Cleared before committing, so a failed commit never leaves the batch marked open.
    m_batchOpen = false;
    if (m_archive.commit()) {
        // m_reset is cleared only by a commit that went through, so after a rollback the next
        // batch resets the records again.
        m_reset = false;
        return true;
    }
    // Nothing of the batch is here, nor recorded.
    m_archive.rollback();
    return false;
}

bool CardSync::keep(const QString& href, const QByteArray& etag, qint64 row, const AddressCard* card)
{
    if (!beginLocal())
        return false;
    // Without a card (a card kept on the server), the record holds no hash and no fields.
    SyncRecord r{href, etag, row, {}, {}};
    if (card) {
        r.hash = cardHash(*card);
        r.fields = cardFields(*card);
    }
    return m_archive.keepRecord(r);
}

bool CardSync::drop(const QString& href)
{
    return beginLocal() && m_archive.dropRecord(href);
}

void CardSync::failClient()
{
    // A refused login is recognized by comparing the client's error text with the client's refusal
    // message.
    m_authFailed = m_client.errorString() == CardDavClient::loginRefusedReason();
    fail(m_cancelled || m_client.cancelled() ? QStringLiteral("Annullato.") : m_client.errorString());
}

void CardSync::failReply(const CardDavClient::Reply& r)
{
    m_authFailed = r.status == 401;
    fail(r.error);
}

void CardSync::fail(const QString& why)
{
    // Only the first failure of a run counts: done() clears m_running, so later calls are ignored.
    if (!m_running)
        return;
    m_error = m_cancelled ? QStringLiteral("Annullato.") : why;
    // What is done is consistent at every step: it is kept.
    if (m_batchOpen) {
        // Whatever the batch already holds is kept; if that commit fails too, its write error is
        // added to the message.
        if (!commit() && m_error != WriteError)
            m_error += QStringLiteral(" Inoltre ") + WriteError;
    }
    done(false);
}

QString CardSync::known(const QString& href) const
{
    // Hrefs the records do not know are returned as the server wrote them.
    const auto spelt = m_spelling.constFind(DavHref::canonical(href));
    return spelt == m_spelling.constEnd() ? href : *spelt;
}

bool CardSync::stop(const QString& why)
{
    // Returns false so that act() and fetchWindow() can end with `return stop(...)`.
    fail(why);
    return false;
}

void CardSync::done(bool ok)
{
    // Cleared before the signal, so a slot may call start() again at once.
    m_running = false;
    emit finished(ok);
}
