// The client against real servers on this machine, Radicale and Xandikos, each with a temporary
// store: discovery, and cards whose names need escaping, there and back byte for byte.
#include "carddav/CardDavClient.h"
#include "carddav/DavHref.h"

#include "DavServers.h"

#include <QTest>

using Listed = Awaited<bool, const CardDavClient::Listing&>;
using Replied = Awaited<const CardDavClient::Reply&>;

namespace {

// Builds a minimal vCard 3.0 with CRLF line ends, where the name fills both the surname slot of N
// and FN. For example, vcard("uid-0", "hash#tag") gives UID:uid-0, N:hash#tag;;;; and FN:hash#tag.
// The name goes in unescaped, which suits the names used here because none of them holds a ";" or
// ",".
QByteArray vcard(const QString& uid, const QString& name)
{
    return QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nUID:%1\r\nN:%2;;;;\r\nFN:%2\r\nEND:VCARD\r\n")
        .arg(uid, name)
        .toUtf8();
}

} // namespace

class TestCardDavServers : public QObject
{
    Q_OBJECT

    std::unique_ptr<DavServer> m_servers[2];

    // Picks the server for the current global row. The "kind" value indexes the two-element array
    // directly, so Radicale and Xandikos must be 0 and 1.
    DavServer& server()
    {
        QFETCH_GLOBAL(int, kind);
        return *m_servers[kind];
    }

    // On failure this logs the client's error and returns an empty Listing, so later checks on
    // token or etags fail instead of the call.
    CardDavClient::Listing list(CardDavClient& client, const QUrl& book)
    {
        Listed listed;
        client.listCards(book, listed.answer());
        if (!listed.wait() || !listed.get<0>()) {
            qWarning() << client.errorString();
            return {};
        }
        return listed.get<1>();
    }

private slots:
    // Every test function runs once per row, first against Radicale and then against Xandikos.
    void initTestCase_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("radicale") << int(DavServer::Radicale);
        QTest::newRow("xandikos") << int(DavServer::Xandikos);
    }

    // Both servers start once for the whole run. A failed start fails initTestCase, and the
    // message names the server.
    void initTestCase()
    {
        for (DavServer::Kind k : {DavServer::Radicale, DavServer::Xandikos}) {
            m_servers[k] = std::make_unique<DavServer>(k);
            QVERIFY2(m_servers[k]->start(), k == DavServer::Radicale ? "radicale" : "xandikos");
        }
    }

    void discovery()
    {
        DavServer& s = server();
        // A fresh book per test and row keeps cards from other tests out of the counts.
        const QUrl book = s.newBook();
        CardDavClient client(s.url(), s.user(), s.password());
        Awaited<bool, const QList<CardDavClient::AddressBook>&> found;
        client.discover(found.answer());
        QVERIFY(found.wait());
        QVERIFY2(found.get<0>(), qPrintable(client.errorString()));
        bool seen = false;
        // Only paths are compared, so the scheme and host the server reports don't matter.
        for (const CardDavClient::AddressBook& b : found.get<1>())
            seen = seen || b.url.path() == book.path();
        QVERIFY(seen);
    }

    // Names that must be escaped in an address: put, listed, fetched, changed, followed by the
    // sync report and deleted, each at the very href the server gave.
    void escapedNames()
    {
        DavServer& s = server();
        const QUrl book = s.newBook();
        CardDavClient client(s.url(), s.user(), s.password());
        const QStringList names = {QStringLiteral("hash#tag"), QStringLiteral("dom?anda"), QStringLiteral("per%cento"),
                                   QStringLiteral("lit%41"),   QStringLiteral("caffè"),    QStringLiteral("con spazio"),
                                   QStringLiteral("a/b")};
        // Keys are canonical, so the server's own spelling of an escaped href still finds its UID.
        QHash<QString, QString> uidOf; // the canonical href -> the card's UID
        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString href = CardDavClient::hrefFor(book, names[i] + QStringLiteral(".vcf"));
            const QString uid = QStringLiteral("uid-%1").arg(i);
            Replied put;
            // The empty fourth argument marks a new card. The edits below pass the listed etag
            // there instead.
            client.put(book, href, vcard(uid, names[i]), {}, put.answer());
            QVERIFY(put.wait());
            // An escaped "/" is a server's to refuse (both here do: it reads it as a folder); a
            // card it takes goes the same way as the others, one it refuses is nowhere.
            if (names[i].contains(QLatin1Char('/')) && !put.get<0>().ok() && put.get<0>().status >= 400)
                continue;
            QVERIFY2(put.get<0>().ok(), qPrintable(names[i] + QLatin1Char(' ') + put.get<0>().error));
            // Only cards the server took are recorded here. With "a/b" refused, the expected count
            // is 6, not 7.
            uidOf.insert(DavHref::canonical(href), uid);
        }

        const CardDavClient::Listing listing = list(client, book);
        // The token is needed by changesSince below. An empty outside means every listed href lies
        // within the book.
        QVERIFY(!listing.token.isEmpty());
        QVERIFY(listing.outside.isEmpty());
        QCOMPARE(listing.etags.size(), uidOf.size());
        QSet<QString> canonicals;
        for (auto it = listing.etags.constBegin(); it != listing.etags.constEnd(); ++it)
            canonicals.insert(DavHref::canonical(it.key()));
        // The sets are compared in canonical form, because the server may escape names differently
        // from hrefFor.
        QCOMPARE(canonicals, QSet<QString>(uidOf.keyBegin(), uidOf.keyEnd()));

        // Fetched under the hrefs as listed, each with its own card.
        Awaited<bool, const CardDavClient::Fetched&> fetched;
        // The fetch uses the hrefs exactly as listed, and each returned href must match one of
        // those keys byte for byte.
        client.fetch(book, listing.etags.keys(), fetched.answer());
        QVERIFY(fetched.wait());
        QVERIFY2(fetched.get<0>(), qPrintable(client.errorString()));
        QCOMPARE(fetched.get<1>().cards.size(), uidOf.size());
        for (const CardDavClient::Card& c : fetched.get<1>().cards) {
            QVERIFY2(listing.etags.contains(c.href), qPrintable(c.href));
            QVERIFY2(c.vcard.contains("UID:" + uidOf.value(DavHref::canonical(c.href)).toUtf8()), qPrintable(c.href));
        }

        // Changed in place, and seen so by the sync report under the same hrefs.
        for (auto it = listing.etags.constBegin(); it != listing.etags.constEnd(); ++it) {
            Replied put;
            const QString uid = uidOf.value(DavHref::canonical(it.key()));
            client.put(book, it.key(), vcard(uid, QStringLiteral("Cambiato")), it.value(), put.answer());
            QVERIFY(put.wait());
            QVERIFY2(put.get<0>().ok(), qPrintable(it.key() + QLatin1Char(' ') + put.get<0>().error));
        }
        const CardDavClient::Listing after = list(client, book);
        // Editing must not move a card, so the keys after must be identical to the keys before.
        QCOMPARE(QSet<QString>(after.etags.keyBegin(), after.etags.keyEnd()),
                 QSet<QString>(listing.etags.keyBegin(), listing.etags.keyEnd()));
        Awaited<bool, const CardDavClient::Changes&> changes;
        client.changesSince(book, listing.token, changes.answer());
        QVERIFY(changes.wait());
        QVERIFY2(changes.get<0>(), qPrintable(client.errorString()));
        // Both href and etag are compared, so the report must carry the new etags under the listed
        // hrefs.
        QCOMPARE(changes.get<1>().changed, after.etags);

        // Deleted: really gone, not a 404 at some other address.
        for (auto it = after.etags.constBegin(); it != after.etags.constEnd(); ++it) {
            Replied removed;
            client.remove(book, it.key(), it.value(), removed.answer());
            QVERIFY(removed.wait());
            // A reply marked gone (for example a 404) fails the test here, since it would hide a
            // delete sent to the wrong address.
            QVERIFY2(removed.get<0>().ok() && !removed.get<0>().gone,
                     qPrintable(it.key() + QLatin1Char(' ') + removed.get<0>().error));
        }
        QVERIFY(list(client, book).etags.isEmpty());
        Awaited<bool, const CardDavClient::Changes&> deleted;
        // If the second listing gave no token, this falls back to the first one.
        client.changesSince(book, after.token.isEmpty() ? listing.token : after.token, deleted.answer());
        QVERIFY(deleted.wait());
        QVERIFY2(deleted.get<0>(), qPrintable(client.errorString()));
        QCOMPARE(QSet<QString>(deleted.get<1>().deleted.cbegin(), deleted.get<1>().deleted.cend()),
                 QSet<QString>(after.etags.keyBegin(), after.etags.keyEnd()));
    }

    void wrongPassword()
    {
        DavServer& s = server();
        // A wrong password can only be tested on a server that asks for a login.
        if (s.user().isEmpty())
            QSKIP("this server is run without a login");
        CardDavClient client(s.url(), s.user(), QStringLiteral("sbagliata"));
        Listed listed;
        client.listCards(s.url(QStringLiteral("/mario/")), listed.answer());
        QVERIFY(listed.wait());
        QVERIFY(!listed.get<0>());
        // The exact message text is compared, so rewording it in the client breaks this test.
        QCOMPARE(client.errorString(), QStringLiteral("Il server non ha accettato il nome utente o la password."));
    }
};

// Runs the tests under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(TestCardDavServers)
#include "tst_carddavservers.moc"
