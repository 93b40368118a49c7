// The CardDAV calls of CardDavClient, each a short chain of requests; the transport they go
// through (turns, redirections, logins, limits) is in CardDavClient.cpp.
#include "carddav/CardDavClient.h"

#include "carddav/DavHref.h"
#include "carddav/Slices.h"

namespace {

// Depth 0 asks about the addressed resource alone, and Depth 1 asks about its direct members too.
// The principal, home, sync REPORT and delete check use Depth0. The book listing, book search and
// multiget use Depth1.
const CardDavClient::Headers Depth0 = {{"Depth", "0"}};
const CardDavClient::Headers Depth1 = {{"Depth", "1"}};

// A sync-collection answer cut short (RFC 6578, 3.6) gives a token to go on from; a server that
// never finishes is not followed for ever.
constexpr int MaxSyncRounds = 1000;

// Handed to fail once m_cancelled is set. discover compares a reply's error with this same text to
// tell a cancelled request from other failures.
const QString Cancelled = QStringLiteral("Annullato.");

// The error put and remove hand back, without sending any request, when the href does not resolve
// inside the book.
QString outsideReason()
{
    return QStringLiteral("L'indirizzo della scheda è fuori dalla rubrica: la richiesta non è stata fatta.");
}

} // namespace

// ---- discovery

void CardDavClient::discover(std::function<void(bool ok, const QList<AddressBook>& books)> done)
{
    // The whole chain runs as one queued job; every path through it ends by passing finish a call
    // to done.
    enqueue([this, done] {
        // RFC 6764: the well-known address leads to the service; a server without it is asked
        // at the address given.
        if (!m_server.path().isEmpty() && m_server.path() != QLatin1String("/")) {
            discoverFrom(m_server, done);
            return;
        }
        // Resolving an absolute path replaces the whole path of m_server, so only the host of the
        // server address is kept and /.well-known/carddav is asked there.
        request("PROPFIND", m_server.resolved(QUrl(QStringLiteral("/.well-known/carddav"))),
                DavXml::propfind({"current-user-principal", "resourcetype"}), Depth0, [this, done](const Reply& r) {
                    // Where the redirections led; a refused login (here, or at another server
                    // the well-known address sends to) is the answer.
                    if (r.status == 207)
                        discoverFrom(r.url, done);
                    else if (r.status == 401 || r.error == QLatin1String("Annullato."))
                        finish([this, done, error = r.error] {
                            // A refused login or a cancel stops discovery with that error. Any
                            // other answer, including a server with no well-known address at all,
                            // falls back to asking m_server itself.
                            fail(error);
                            done(false, {});
                        });
                    else
                        discoverFrom(m_server, done);
                });
    });
}

// Three PROPFINDs in a row, each started from the previous one's callback. The first finds the
// principal from context, the second the address-book home from the principal, and the third the
// books one level below the home. An answer that is not a usable multistatus ends the chain with
// done(false, {}).
void CardDavClient::discoverFrom(const QUrl& context, std::function<void(bool, const QList<AddressBook>&)> done)
{
    // Shared by all three steps. It only calls done(false, {}) through finish and calls no fail
    // itself; only the no-book case adds a message of its own.
    const auto failed = [this, done] { finish([done] { done(false, {}); }); };
    request("PROPFIND", context, DavXml::propfind({"current-user-principal", "resourcetype"}), Depth0,
            [=, this](const Reply& r) {
                DavXml::Answer answer;
                if (!multistatus(r, answer))
                    return failed();
                // Starting from context means a server that names no principal is asked for the
                // home at the same address. When several responses name a principal the last one
                // wins, resolved against context so a relative href keeps the host.
                QUrl principal = context;
                for (const DavXml::Response& resp : std::as_const(answer.responses)) {
                    if (!resp.principal.isEmpty())
                        principal = context.resolved(QUrl::fromEncoded(resp.principal.toUtf8(), QUrl::TolerantMode));
                }
                request("PROPFIND", principal, DavXml::propfind({}, {"addressbook-home-set"}), Depth0,
                        [=, this](const Reply& r) {
                            DavXml::Answer answer;
                            if (!multistatus(r, answer))
                                return failed();
                            // A server that names no home is taken to keep the books at the principal.
                            QUrl home = principal;
                            // As with the principal, the last non-empty home wins, and it is
                            // resolved against the principal.
                            for (const DavXml::Response& resp : std::as_const(answer.responses)) {
                                if (!resp.addressBookHome.isEmpty())
                                    home = principal.resolved(
                                        QUrl::fromEncoded(resp.addressBookHome.toUtf8(), QUrl::TolerantMode));
                            }
                            request(
                                "PROPFIND", home, DavXml::propfind({"resourcetype", "displayname"}), Depth1,
                                [=, this](const Reply& r) {
                                    DavXml::Answer answer;
                                    if (!multistatus(r, answer))
                                        return failed();
                                    QList<AddressBook> books;
                                    for (const DavXml::Response& resp : std::as_const(answer.responses)) {
                                        // Only responses marked as address books are kept, so the
                                        // home itself and other collections in the Depth 1 answer
                                        // are skipped.
                                        if (!resp.isAddressBook)
                                            continue;
                                        const QUrl url = home.resolved(
                                            QUrl::fromEncoded(resp.href.toUtf8(), QUrl::TolerantMode));
                                        // Without a display name, a book is named after its last
                                        // path segment. "/dav/books/work/" splits into "", "dav",
                                        // "books", "work", "", and section -2 gives "work"; a path
                                        // without the trailing slash, "/dav/books/work", would
                                        // give "books".
                                        books.append({url, resp.displayName.isEmpty()
                                                               ? url.path().section(QLatin1Char('/'), -2, -2)
                                                               : resp.displayName});
                                    }
                                    if (books.isEmpty()) {
                                        fail(QStringLiteral("Sul server non c'è nessuna rubrica per questo utente."));
                                        return failed();
                                    }
                                    finish([done, books] { done(true, books); });
                                });
                        });
            });
}

// ---- listing and changes

void CardDavClient::listCards(const QUrl& book, std::function<void(bool ok, const Listing&)> done)
{
    // One Depth 1 PROPFIND returns the book and each member. The sync-token is asked for as well,
    // so the listing carries a token.
    enqueue([=, this] {
        request("PROPFIND", book, DavXml::propfind({"getetag", "resourcetype", "sync-token"}), Depth1,
                [=, this](const Reply& r) {
                    readMultistatus(r, [=, this](bool ok, AnswerPtr answer) {
                        // Made before the ok check so that a failed read still hands done an empty
                        // Listing. The per-response and closing lambdas each hold a copy of this
                        // pointer, so they fill the same Listing.
                        auto listing = std::make_shared<Listing>();
                        if (!ok)
                            return finish([done, listing] { done(false, *listing); });
                        // The token of the multistatus itself is the default; a non-empty
                        // sync-token on the book's own response replaces it.
                        listing->token = answer->syncToken;
                        listing->etags.reserve(answer->responses.size());
                        Slices::forEach(
                            this, answer->responses.size(),
                            [book, answer, listing](qsizetype i) {
                                const DavXml::Response& resp = answer->responses[i];
                                const DavHref::Resolved h = DavHref::resolve(book, resp.href);
                                if (h.isBook) {
                                    if (!resp.syncToken.isEmpty())
                                        listing->token = resp.syncToken;
                                } else if (!h.inside) {
                                    // Kept as the server spelled them, not as cards.
                                    listing->outside.append(resp.href);
                                } else if (!resp.isCollection && !resp.etag.isEmpty() && resp.status < 300) {
                                    // Entries are keyed by the path resolved against the book.
                                    // Sub-collections, members without an ETag and propstats with
                                    // status 300 or more are left out.
                                    listing->etags.insert(h.path, resp.etag);
                                }
                            },
                            [this, done, listing] {
                                // ok is true when nothing was cancelled. After a cancel, ok is
                                // whatever fail returns, and the listing gathered so far is still
                                // passed on.
                                const bool ok = !m_cancelled || fail(Cancelled);
                                finish([done, listing, ok] { done(ok, *listing); });
                            });
                    });
                });
    });
}

void CardDavClient::changesSince(const QUrl& book, const QByteArray& token,
                                 std::function<void(bool ok, const Changes&)> done)
{
    enqueue([=, this] {
        // Cleared at the start of each call, so the flag tells only about this call's rounds.
        m_syncUnsupported = false;
        // Round 0 starts with an empty Changes, which every later round of this call keeps
        // filling.
        changesRound(book, token, 0, std::make_shared<Changes>(), done);
    });
}

void CardDavClient::changesRound(const QUrl& book, const QByteArray& token, int round, std::shared_ptr<Changes> changes,
                                 std::function<void(bool, const Changes&)> done)
{
    request("REPORT", book, DavXml::syncCollection(token), Depth0, [=, this](const Reply& r) {
        const auto failed = [this, done, changes] { finish([done, changes] { done(false, *changes); }); };
        // These statuses end the call at once with m_syncUnsupported set and no body read; any
        // other status goes on to readMultistatus.
        if (r.status == 403 || r.status == 400 || r.status == 409 || r.status == 501 || r.status == 404
            || r.status == 405) {
            // valid-sync-token failed, or no sync-collection at all: the caller lists every ETag
            m_syncUnsupported = true;
            fail(r.error);
            return failed();
        }
        readMultistatus(r, [=, this](bool ok, AnswerPtr answer) {
            if (!ok)
                return failed();
            // Shared by every per-response call, so the closing step sees whether any of them met
            // 507 on the book's own response.
            auto truncated = std::make_shared<bool>(false);
            Slices::forEach(
                this, answer->responses.size(),
                [book, answer, changes, truncated](qsizetype i) {
                    const DavXml::Response& resp = answer->responses[i];
                    const DavHref::Resolved h = DavHref::resolve(book, resp.href);
                    if (h.isBook) {
                        *truncated = *truncated || resp.status == 507;
                    } else if (!h.inside) {
                        // Deduplicated because the same outside href can come back in later
                        // rounds.
                        if (!changes->outside.contains(resp.href))
                            changes->outside.append(resp.href);
                    } else if (resp.status == 404) {
                        // A later round overrides an earlier one. A card changed in round 0 and
                        // reported 404 in round 1 ends only in deleted, and the reverse moves it
                        // back to changed.
                        changes->changed.remove(h.path);
                        if (!changes->deleted.contains(h.path))
                            changes->deleted.append(h.path);
                    } else if (!resp.etag.isEmpty() && resp.status < 300) {
                        changes->deleted.removeAll(h.path);
                        changes->changed.insert(h.path, resp.etag);
                    }
                },
                [=, this] {
                    if (m_cancelled) {
                        fail(Cancelled);
                        return failed();
                    }
                    changes->token = answer->syncToken;
                    if (answer->syncToken.isEmpty()) {
                        // An answer with no token cannot be continued from, so it is treated like
                        // a server without sync support.
                        m_syncUnsupported = true;
                        fail(QStringLiteral("Il server non ha dato un punto da cui riprendere la sincronizzazione."));
                        return failed();
                    }
                    // Another round is asked only when the answer was cut short, the token has
                    // moved (the same token would bring the same answer again) and the limit
                    // allows it. Rounds 0 to 999 make at most 1000 REPORTs, and at the limit the
                    // changes gathered so far are reported as a success.
                    if (*truncated && answer->syncToken != token && round + 1 < MaxSyncRounds)
                        return changesRound(book, answer->syncToken, round + 1, changes, done);
                    finish([done, changes] { done(true, *changes); });
                });
        });
    });
}

// ---- cards

struct CardDavClient::FetchRun
{
    QUrl book;
    // Paths resolved inside the book, in the caller's order; the ranges index into this list.
    QStringList hrefs;
    QList<std::pair<qsizetype, qsizetype>> ranges; // still to ask for: first index, count
    QStringList missing;                           // asked for, not in the answer: asked for again one by one
    // Filled across all batches and single GETs, and handed to done even when the run fails.
    Fetched fetched;
    std::function<void(bool, const Fetched&)> done;
};

// Hrefs are resolved when fetch is called. Those outside the book are recorded at once and never
// requested.
void CardDavClient::fetch(const QUrl& book, const QStringList& hrefs, std::function<void(bool ok, const Fetched&)> done)
{
    auto run = std::make_shared<FetchRun>();
    run->book = book;
    run->done = std::move(done);
    for (const QString& href : hrefs) {
        const DavHref::Resolved h = DavHref::resolve(book, href);
        if (h.inside)
            run->hrefs.append(h.path);
        else
            run->fetched.outside.append(href);
    }
    // Cuts the paths into consecutive ranges: were FetchBatch 100, 250 paths would give (0,100),
    // (100,100) and (200,50). No paths means no ranges, and the run finishes at once with only the
    // outside list.
    for (qsizetype i = 0; i < run->hrefs.size(); i += FetchBatch)
        run->ranges.append({i, std::min(FetchBatch, run->hrefs.size() - i)});
    enqueue([this, run] { fetchNext(run); });
}

// One step of a chain. All ranges go first, one per call, then the missing hrefs, one GET per
// call. Each callback calls fetchNext again, so the run ends with done(true) once both lists are
// empty, or earlier with done(false).
void CardDavClient::fetchNext(std::shared_ptr<FetchRun> run)
{
    if (run->ranges.isEmpty() && !run->missing.isEmpty())
        return fetchOne(run);
    if (run->ranges.isEmpty())
        return finish([run] { run->done(true, run->fetched); });
    const qsizetype first = run->ranges.first().first;
    const qsizetype count = run->ranges.first().second;
    const QStringList batch = run->hrefs.mid(first, count);
    request("REPORT", run->book, DavXml::multiget(batch), Depth1, [=, this](const Reply& r) {
        // After a cancel these retries are skipped and the reply goes straight to readMultistatus
        // as it is.
        if (r.tooLarge && !m_cancelled) {
            // Asked again in halves; one card alone over the limit is left out and named.
            run->ranges.removeFirst();
            if (count == 1) {
                run->fetched.tooLarge.append(batch.first());
            } else {
                // Halving puts the halves first, in order: (0,100) becomes (0,50) then (50,50). An
                // odd count gives the larger half second, so (0,5) becomes (0,2) then (2,3).
                run->ranges.prepend({first + count / 2, count - count / 2});
                run->ranges.prepend({first, count / 2});
            }
            return fetchNext(run);
        }
        if (r.status >= 500 && !m_cancelled) {
            // A server that fails on one card fails the whole batch (Xandikos on some vCard 2.1
            // cards): its cards are asked for one by one.
            run->ranges.removeFirst();
            run->missing += batch;
            return fetchNext(run);
        }
        readMultistatus(r, [=, this](bool ok, AnswerPtr answer) {
            if (!ok)
                return finish([run] { run->done(false, run->fetched); });
            // The range is dropped only after a readable answer; on failure the run ends with what
            // it has gathered.
            run->ranges.removeFirst();
            // The cards under the hrefs asked for, however the server spells them in its answer.
            QHash<QString, QString> asked;
            for (const QString& href : batch)
                asked.insert(DavHref::canonical(href), href);
            for (const DavXml::Response& resp : std::as_const(answer->responses)) {
                const DavHref::Resolved h = DavHref::resolve(run->book, resp.href);
                if (!h.inside) {
                    // The book's own entry is dropped silently; other outside entries are named.
                    if (!h.isBook)
                        run->fetched.outside.append(resp.href);
                    continue;
                }
                // A failed or empty entry stays in asked, so it is tried again with a GET.
                if (resp.status >= 300 || resp.addressData.isEmpty())
                    continue;
                // take removes the entry, so a card that appears twice in the answer is added
                // once. A path that was not asked for gives an empty string and is dropped.
                const QString href = asked.take(DavHref::canonical(h.path));
                if (!href.isEmpty())
                    run->fetched.cards.append({href, resp.etag, resp.addressData});
            }
            // Some servers lose an href with an escaped "#" or "?" in a multiget, and answer 404
            // for it, while a plain GET finds the card.
            run->missing += asked.values();
            fetchNext(run);
        });
    });
}

void CardDavClient::fetchOne(std::shared_ptr<FetchRun> run)
{
    // Takes the first missing href; fetchNext keeps calling here until the list is empty.
    const QString href = run->missing.takeFirst();
    request("GET", urlOf(run->book, href), {}, {}, [=, this](const Reply& r) {
        if ((r.tooLarge || r.status >= 500) && !m_cancelled) {
            run->fetched.tooLarge.append(href); // left on the server, and named
        } else if (r.ok()) {
            run->fetched.cards.append({href, r.etag, r.body});
        } else if (r.status != 404 && r.status != 410) { // gone since it was listed: not an error
            fail(r.error);
            // Any other failure ends the whole run with done(false) and the cards fetched so far.
            return finish([run] { run->done(false, run->fetched); });
        }
        fetchNext(run);
    });
}

void CardDavClient::put(const QUrl& book, const QString& href, const QByteArray& vcard, const QByteArray& ifMatch,
                        std::function<void(const Reply&)> done)
{
    // Resolved when put is called, not when the queued job runs.
    const DavHref::Resolved h = DavHref::resolve(book, href);
    enqueue([=, this] {
        if (!h.inside) {
            Reply r;
            r.error = outsideReason();
            fail(r.error);
            return finish([done, r] { done(r); });
        }
        // With no ETag the PUT carries If-None-Match: *, which under HTTP only creates and fails
        // when a resource already exists there. With an ETag it carries If-Match, which replaces
        // only that version.
        const Headers headers = {ifMatch.isEmpty() ? std::pair<QByteArray, QByteArray>("If-None-Match", "*")
                                                   : std::pair<QByteArray, QByteArray>("If-Match", ifMatch)};
        request("PUT", urlOf(book, h.path), vcard, headers, [this, done](const Reply& r) {
            // fail hears of every failed reply, and done gets the reply either way.
            if (!r.ok())
                fail(r.error);
            finish([done, r] { done(r); });
        });
    });
}

void CardDavClient::remove(const QUrl& book, const QString& href, const QByteArray& ifMatch,
                           std::function<void(const Reply&)> done)
{
    const DavHref::Resolved h = DavHref::resolve(book, href);
    enqueue([=, this] {
        // Shared by every outcome: a failed reply is reported to fail, and the reply goes to done
        // through finish.
        const auto answer = [this, done](Reply r) {
            if (!r.ok())
                fail(r.error);
            finish([done, r] { done(r); });
        };
        if (!h.inside) {
            Reply r;
            r.error = outsideReason();
            return answer(r);
        }
        const QUrl url = urlOf(book, h.path);
        Headers headers;
        // Without an ETag the delete is unconditional.
        if (!ifMatch.isEmpty())
            headers.append({"If-Match", ifMatch});
        request("DELETE", url, {}, headers, [=, this](const Reply& r) {
            if (r.status != 404 && r.status != 410)
                return answer(r);
            // "Not there" is believed only when the same address says so again when asked.
            request("PROPFIND", url, DavXml::propfind({"getetag"}), Depth0, [=](const Reply& check) {
                // out starts as the DELETE reply, so its status stays 404 or 410; only error and
                // gone change.
                Reply out = r;
                if (check.status == 404 || check.status == 410) {
                    out.error.clear();
                    out.gone = true;
                } else if (check.status == 207) {
                    out.error = QStringLiteral("Il server dice che la scheda non c'è, ma all'indirizzo c'è ancora: "
                                               "non è stata cancellata.");
                } else if (!check.error.isEmpty()) {
                    // A check reply with an error passes that error on; a check reply without one
                    // leaves the DELETE's own error.
                    out.error = check.error;
                }
                answer(out);
            });
        });
    });
}
