#include "carddav/CardSync.h"

#include "carddav/CardDavClient.h"
#include "carddav/CardMerge.h"
#include "carddav/SyncArchive.h"

#include <QCryptographicHash>
#include <QDateTime>

namespace {

// Actions carried out together: their server cards come in one request, so that memory stays
// bounded however large the book.
constexpr qsizetype Window = 200;
// Changes here in one batch at most.
constexpr int MaxBatch = 1000;

const QString WriteError = QStringLiteral("La rubrica non si può scrivere.");

SyncRecord recordOf(const QString& href, const QByteArray& etag, const AddressCard& card)
{
    return {href, etag, cardHash(card), cardIdentity(card), cardFields(card)};
}

} // namespace

CardSync::CardSync(CardDavClient& client, SyncArchive& archive, SyncState& state, QString statePath, QObject* parent)
    : QObject(parent)
    , m_client(client)
    , m_archive(archive)
    , m_state(state)
    , m_statePath(std::move(statePath))
{
}

bool CardSync::fail(const QString& why)
{
    m_error = why;
    flush();
    return false;
}

void CardSync::keep(int record, const SyncRecord& r)
{
    if (record >= 0) {
        m_records[record] = r;
        m_dropped[record] = false;
    } else {
        m_added.append(r);
        ++m_addedHashes[r.hash];
    }
}

bool CardSync::beginLocal()
{
    if (m_batchOpen)
        return true;
    if (!m_archive.begin())
        return false;
    m_batchOpen = true;
    m_batchSize = 0;
    m_recordsBefore = m_records;
    m_droppedBefore = m_dropped;
    m_addedBefore = m_added;
    m_countsBefore = m_counts;
    return true;
}

bool CardSync::commitBatch()
{
    if (!m_batchOpen)
        return true;
    m_batchOpen = false;
    if (m_archive.commit())
        return true;
    // Nothing of the batch is here: nor is it recorded.
    m_archive.rollback();
    m_records = m_recordsBefore;
    m_dropped = m_droppedBefore;
    m_added = m_addedBefore;
    m_addedHashes.clear();
    for (const SyncRecord& r : m_added)
        ++m_addedHashes[r.hash];
    m_counts = m_countsBefore;
    return false;
}

void CardSync::saveRecords()
{
    m_lastSave = QDateTime::currentMSecsSinceEpoch();
    QList<SyncRecord> records;
    records.reserve(m_records.size() + m_added.size());
    for (qsizetype i = 0; i < m_records.size(); ++i) {
        if (!m_dropped[i])
            records.append(m_records[i]);
    }
    records += m_added;
    m_state.records = records;
    if (!m_statePath.isEmpty())
        m_state.save(m_statePath);
}

bool CardSync::flush()
{
    const bool committed = commitBatch();
    saveRecords();
    return committed;
}

// Before a request: no batch stays open while the server is waited for.
bool CardSync::toServer()
{
    return !m_batchOpen || flush();
}

// The records as they stand are written at most once a second, and at the end.
bool CardSync::saveSometimes()
{
    if (QDateTime::currentMSecsSinceEpoch() - m_lastSave < 1000 && m_batchSize < MaxBatch)
        return true;
    return flush();
}

bool CardSync::serverCards(const QUrl& book, QHash<QString, QByteArray>& etags, QByteArray& token)
{
    // RFC 6578 where the server offers it: only what changed since the last complete sync.
    if (!m_state.token.isEmpty()) {
        QHash<QString, QByteArray> changed;
        QStringList deleted;
        if (m_client.changesSince(book, m_state.token, changed, deleted, token)) {
            etags.clear();
            for (const SyncRecord& r : m_state.records)
                etags.insert(r.href, r.etag);
            for (const QString& href : deleted)
                etags.remove(href);
            for (auto it = changed.constBegin(); it != changed.constEnd(); ++it)
                etags.insert(it.key(), it.value());
            return true;
        }
        if (!m_client.syncUnsupported())
            return fail(m_client.errorString());
    }
    token = m_client.syncToken(book);
    if (m_client.cancelled())
        return fail(m_client.errorString());
    if (!m_client.listCards(book, etags))
        return fail(m_client.errorString());
    return true;
}

bool CardSync::upload(const QUrl& book, const AddressCard& card, int replacesRecord)
{
    // The UID comes from the book and the card: sent again after an interruption, the card
    // meets itself (412) instead of making a copy.
    QCryptographicHash h(QCryptographicHash::Sha1);
    h.addData(book.toString().toUtf8());
    const QByteArray hash = cardHash(card);
    h.addData(hash);
    for (int equal = m_addedHashes.value(hash); equal > 0; --equal) // two equal cards get two UIDs
        h.addData("+");
    const QByteArray uid = "pravento-" + h.result().toHex().left(32);
    if (!toServer())
        return fail(WriteError);
    const QUrl url = book.resolved(QUrl(QString::fromLatin1(uid) + QStringLiteral(".vcf")));
    CardDavClient::Reply r = m_client.put(url, CardMerge::newCard(card, uid), {});
    if (r.status == 412) {
        // Already there: it is ours when it still reads as our card.
        QList<CardDavClient::Card> there;
        if (!m_client.fetch(book, {url.path()}, there))
            return fail(m_client.errorString());
        if (there.size() == 1 && CardMerge::toCard(there[0].vcard, m_archive.fieldSizes()) == card) {
            keep(replacesRecord, recordOf(url.path(), there[0].etag, card));
            m_metAgain.insert(url.path());
            ++m_counts.uploaded;
        } else {
            ++m_counts.left;
        }
        return true;
    }
    if (!r.ok())
        return fail(r.error);
    if (r.etag.isEmpty()) {
        QHash<QString, QByteArray> etags;
        QList<CardDavClient::Card> there;
        if (m_client.fetch(book, {url.path()}, there) && there.size() == 1)
            r.etag = there[0].etag;
    }
    keep(replacesRecord, recordOf(url.path(), r.etag, card));
    ++m_counts.uploaded;
    return true;
}

bool CardSync::uploadEdit(const QUrl& book, int record, const AddressCard& card, const QByteArray& serverCard,
                          const QByteArray& etag)
{
    const QString href = m_records[record].href;
    if (!toServer())
        return fail(WriteError);
    const CardDavClient::Reply r = m_client.put(book.resolved(QUrl(href)),
                                                CardMerge::merged(serverCard, card, m_archive.fieldSizes()), etag);
    if (r.status == 412) {
        ++m_counts.left; // changed there meanwhile: the next sync finds a conflict
        return true;
    }
    if (!r.ok())
        return fail(r.error);
    QByteArray newEtag = r.etag;
    if (newEtag.isEmpty()) {
        QList<CardDavClient::Card> there;
        if (m_client.fetch(book, {href}, there) && there.size() == 1)
            newEtag = there[0].etag;
    }
    keep(record, recordOf(href, newEtag, card));
    ++m_counts.uploaded;
    return true;
}

bool CardSync::run(const QUrl& book)
{
    m_counts = Counts();
    m_error.clear();
    m_records = m_state.records;
    m_dropped = QList<bool>(m_records.size(), false);
    m_added.clear();
    m_addedHashes.clear();
    m_batchOpen = false;
    m_lastSave = QDateTime::currentMSecsSinceEpoch();
    m_metAgain.clear();

    QList<AddressCard> local;
    if (!m_archive.cards(local))
        return fail(QStringLiteral("La rubrica non si può leggere."));
    QHash<QString, QByteArray> server;
    QByteArray token;
    if (!serverCards(book, server, token))
        return false;
    const QList<SyncAction> plan = planSync(m_records, server, local);

    const CardField::Sizes sizes = m_archive.fieldSizes();
    QHash<QString, CardDavClient::Card> cards;
    int done = 0;
    for (const SyncAction& a : plan) {
        if (done % Window == 0) {
            // The server cards this window of the plan needs, fetched together.
            QStringList needed;
            for (qsizetype i = done; i < std::min(plan.size(), done + Window); ++i) {
                const SyncAction::Kind k = plan[i].kind;
                if (k == SyncAction::Download || k == SyncAction::DownloadEdit || k == SyncAction::Conflict
                    || k == SyncAction::UploadEdit)
                    needed.append(plan[i].href);
            }
            cards.clear();
            QList<CardDavClient::Card> fetched;
            if (!needed.isEmpty()) {
                if (!toServer())
                    return fail(WriteError);
                if (!m_client.fetch(book, needed, fetched))
                    return fail(m_client.errorString());
            }
            for (const CardDavClient::Card& c : fetched)
                cards.insert(c.href, c);
        }
        emit progress(done++, int(plan.size()));
        if (m_client.cancelled())
            return fail(QStringLiteral("Annullato."));
        const auto there = cards.constFind(a.href);
        const bool haveServerCard = there != cards.constEnd();
        const std::optional<AddressCard> serverCard = haveServerCard ? CardMerge::toCard(there->vcard, sizes)
                                                                     : std::nullopt;
        switch (a.kind) {
        case SyncAction::Upload:
            if (!upload(book, local[a.local], a.record))
                return false;
            break;
        case SyncAction::UploadEdit:
            if (!haveServerCard) {
                ++m_counts.left;
                break;
            }
            if (!uploadEdit(book, a.record, local[a.local], there->vcard, there->etag))
                return false;
            break;
        case SyncAction::Download:
            if (a.record < 0 && m_metAgain.contains(a.href))
                break; // ours, sent before an interruption and recorded just now: not a new card
            if (!haveServerCard) {
                ++m_counts.left; // deleted meanwhile
                break;
            }
            if (!serverCard) { // a card the archive cannot hold (no name): recorded, not shown
                keep(a.record, {a.href, there->etag, {}, {}, {}});
                break;
            }
            if (!beginLocal() || !m_archive.add(*serverCard))
                return fail(WriteError);
            ++m_batchSize;
            keep(a.record, recordOf(a.href, there->etag, *serverCard));
            ++m_counts.downloaded;
            break;
        case SyncAction::DownloadEdit:
            if (!haveServerCard || !serverCard) {
                ++m_counts.left;
                break;
            }
            if (*serverCard != local[a.local]) {
                if (!beginLocal() || !m_archive.replace(local[a.local], *serverCard))
                    return fail(WriteError);
                ++m_batchSize;
            }
            keep(a.record, recordOf(a.href, there->etag, *serverCard));
            ++m_counts.downloaded;
            break;
        case SyncAction::DeleteRemote: {
            if (!toServer())
                return fail(WriteError);
            const CardDavClient::Reply r = m_client.remove(book.resolved(QUrl(a.href)), a.etag);
            if (r.ok() || r.status == 404) {
                m_dropped[a.record] = true;
                ++m_counts.deletedRemote;
            } else if (r.status == 412) {
                ++m_counts.left;
            } else {
                return fail(r.error);
            }
            break;
        }
        case SyncAction::DeleteLocal:
            if (!beginLocal() || !m_archive.remove(local[a.local]))
                return fail(WriteError);
            ++m_batchSize;
            m_dropped[a.record] = true;
            ++m_counts.deletedLocal;
            break;
        case SyncAction::Conflict:
            if (!haveServerCard || !serverCard) {
                ++m_counts.left;
                break;
            }
            if (*serverCard == local[a.local]) {
                // The same change on both sides (or ours, sent before an interruption).
                keep(a.record, recordOf(a.href, there->etag, *serverCard));
                break;
            }
            // Both kept on both sides: the server's card comes here, ours goes there as a new card.
            if (!beginLocal() || !m_archive.add(*serverCard))
                return fail(WriteError);
            ++m_batchSize;
            keep(a.record, recordOf(a.href, there->etag, *serverCard));
            if (!upload(book, local[a.local], -1))
                return false;
            --m_counts.uploaded;
            ++m_counts.conflicts;
            break;
        case SyncAction::Forget: m_dropped[a.record] = true; break;
        }
        if (!saveSometimes())
            return fail(WriteError);
    }
    emit progress(done, int(plan.size()));
    if (!commitBatch())
        return fail(WriteError);
    // The token is kept only once every change up to it is in both places.
    m_state.token = m_counts.left ? QByteArray() : token;
    saveRecords();
    return true;
}
