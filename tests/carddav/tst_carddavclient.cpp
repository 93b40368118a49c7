// The client against small servers of this test's own on 127.0.0.1: hostile answers (without
// end, never, malformed, nested without end), slow ones, odd names and addresses out of the
// book, logins Basic and Digest, redirections, and a certificate the system does not trust.
#include "carddav/CardDavClient.h"

#include "DavServers.h"
#include "FakeDavServer.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QSslKey>
#include <QTemporaryDir>
#include <QTest>

using Request = FakeDavServer::Request;
using Listed = Awaited<bool, const CardDavClient::Listing&>;
using Fetched = Awaited<bool, const CardDavClient::Fetched&>;
using Replied = Awaited<const CardDavClient::Reply&>;

namespace {

// Builds the exact Authorization value the fake servers compare against: for user "u" and password
// "p" it base64-encodes "u:p", giving "Basic dTpw".
QByteArray basic(const QByteArray& user, const QByteArray& password)
{
    return "Basic " + (user + ':' + password).toBase64();
}

// The 401 carries the challenge in WWW-Authenticate, so the scheme string decides whether the
// client answers with Basic or Digest.
QByteArray askLogin(const QByteArray& scheme = "Basic realm=\"prova\"")
{
    return FakeDavServer::reply(401, {}, "WWW-Authenticate: " + scheme + "\r\n");
}

// Only the Location header is set, so the status code alone tells the client whether the move is
// permanent or temporary.
QByteArray movedTo(int status, const QByteArray& location)
{
    return FakeDavServer::reply(status, {}, "Location: " + location + "\r\n");
}

// A multistatus with a single card at /book/a.vcf and etag "1", so a successful listing always has
// exactly one etag.
QByteArray oneCard()
{
    return FakeDavServer::multistatus(FakeDavServer::card("/book/a.vcf", "\"1\""));
}

// RFC 2617 with qop=auth, as a server checks it.
bool digestAccepted(const Request& r, const QByteArray& user, const QByteArray& password)
{
    // Anything but a Digest header fails at once, so a Basic login sent to a Digest-only server is
    // refused.
    const QByteArray header = r.header("Authorization");
    if (!header.startsWith("Digest "))
        return false;
    QHash<QString, QByteArray> p;
    // Each parameter is either quoted (capture 2) or bare up to a comma or space (capture 3). A
    // quoted empty value falls back to capture 3, which is also empty, so the stored value is
    // empty either way.
    static const QRegularExpression param(QStringLiteral("(\\w+)=(?:\"([^\"]*)\"|([^,\\s]*))"));
    // mid(7) skips the seven bytes of "Digest " so the first match starts at the first parameter
    // name.
    for (auto it = param.globalMatch(QString::fromLatin1(header.mid(7))); it.hasNext();) {
        const auto m = it.next();
        p.insert(m.captured(1), (m.captured(2).isEmpty() ? m.captured(3) : m.captured(2)).toLatin1());
    }
    const auto md5 = [](const QByteArray& s) { return QCryptographicHash::hash(s, QCryptographicHash::Md5).toHex(); };
    // HA1 uses the realm the client echoed back, so a client that changes or drops the realm
    // produces a different hash and is refused.
    const QByteArray ha1 = md5(user + ':' + p["realm"] + ':' + password);
    const QByteArray ha2 = md5(r.method() + ':' + p["uri"]);
    // With qop=auth the response is MD5(HA1:nonce:nc:cnonce:qop:HA2), built from the client's own
    // nc and cnonce, so any nc or cnonce is accepted as long as they are used consistently.
    const QByteArray expected = md5(ha1 + ':' + p["nonce"] + ':' + p["nc"] + ':' + p["cnonce"] + ':' + p["qop"] + ':'
                                    + ha2);
    // Besides the hash, the nonce must be the one this test issues and the uri must be the
    // request's own path, so a replay against another path fails.
    return p["username"] == user && p["nonce"] == "n0nce-di-prova" && p["uri"] == r.path() && p["response"] == expected;
}

// The hrefs of an addressbook-multiget, as written in its body.
QList<QByteArray> askedHrefs(const QByteArray& body)
{
    // Only hrefs written with the literal "d:" prefix are found; bytes between the tags are taken
    // as written, percent escapes included.
    QList<QByteArray> out;
    static const QRegularExpression href(QStringLiteral("<d:href>([^<]*)</d:href>"));
    for (auto it = href.globalMatch(QString::fromUtf8(body)); it.hasNext();)
        out.append(it.next().captured(1).toUtf8());
    return out;
}

CardDavClient::Listing listed(CardDavClient& client, const QUrl& book, bool* ok = nullptr)
{
    // On timeout an empty Listing comes back and *ok is left as the caller set it, which is why
    // callers seed ok with the value that makes their check fail.
    Listed l;
    client.listCards(book, l.answer());
    if (!l.wait())
        return {};
    if (ok)
        *ok = l.get<0>();
    return l.get<1>();
}

} // namespace

class TestCardDavClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The key and certificate are read before dir goes out of scope at the end of this method,
        // which deletes both files.
        QTemporaryDir dir;
        const QString key = dir.filePath(QStringLiteral("key.pem")), cert = dir.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                       "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert});
        // Key generation can be slow on a loaded machine, hence the full minute before giving up.
        QVERIFY(openssl.waitForFinished(60000));
        QCOMPARE(openssl.exitCode(), 0);
        QFile k(key), c(cert);
        QVERIFY(k.open(QIODevice::ReadOnly) && c.open(QIODevice::ReadOnly));
        m_key = QSslKey(k.readAll(), QSsl::Rsa);
        m_cert = QSslCertificate(c.readAll());
        QVERIFY(!m_key.isNull() && !m_cert.isNull());
    }

    void hostile_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("endless");
        QTest::addColumn<QString>("error");
        // One 64 KiB chunk. Because the "endless" head has no Content-Length, the client must stop
        // on its own 8 MiB maxAnswer rather than wait for an end.
        const QByteArray chunk(64 * 1024, 'x');
        QTest::newRow("endless answer") << chunk << true << QStringLiteral("troppo grande");
        // An empty body makes the answer lambda return nothing, so the connection stays silent
        // until idleMs in hostile() runs out.
        QTest::newRow("never answers") << QByteArray() << false << QStringLiteral("non risponde");
        QTest::newRow("malformed") << QByteArray("<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/a</d:hr")
                                   << false << QStringLiteral("una risposta illeggibile: il suo XML è interrotto");
        QTest::newRow("not XML") << QByteArray("Buongiorno") << false
                                 << QStringLiteral("una risposta che non è quella di un server CardDAV.");
        // 5000 unclosed levels; the client must refuse the depth rather than recurse through it.
        QByteArray deep = "<d:multistatus xmlns:d=\"DAV:\">";
        for (int i = 0; i < 5000; ++i)
            deep += "<d:x>";
        QTest::newRow("nested without end") << deep << false << QStringLiteral("annidata");
        // 2000 responses against the maxResponses of 1000 set in hostile(), so the count limit
        // fires before the document ends.
        QByteArray many = "<d:multistatus xmlns:d=\"DAV:\">";
        for (int i = 0; i < 2000; ++i)
            many += "<d:response><d:href>/a" + QByteArray::number(i) + "</d:href></d:response>";
        QTest::newRow("too many cards") << many + "</d:multistatus>" << false << QStringLiteral("più di 1000 voci");
    }

    void hostile()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, endless);
        QFETCH(QString, error);
        FakeDavServer server;
        server.endless = endless;
        // The lambda captures the fetched row values by reference; they live until hostile()
        // returns, after the listing has finished.
        server.answer = [&](const Request&) -> QByteArray {
            if (body.isEmpty())
                return {};
            if (endless)
                return "HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\n\r\n" + body;
            return FakeDavServer::reply(207, body);
        };
        CardDavClient client(server.url(), QStringLiteral("u"), QStringLiteral("p"));
        CardDavClient::Limits limits;
        // 8 << 20 is 8 MiB; idleMs of 1500 keeps the "never answers" row short.
        limits.maxAnswer = 8 << 20;
        limits.idleMs = 1500;
        limits.xml.maxResponses = 1000;
        client.setLimits(limits);
        // Seeded true so a timed-out listing, which leaves ok untouched, fails the next check.
        bool ok = true;
        listed(client, server.url(), &ok);
        QVERIFY(!ok);
        QVERIFY2(client.errorString().contains(error), qPrintable(client.errorString()));
        // Every hostile answer must be reported as what it is, never as the message containing
        // this fragment.
        QVERIFY(!client.errorString().contains(QLatin1String("del server non valida")));
    }

    // Every request follows the server's redirections, with the rules of the first address;
    // the login goes only to the server it was given for.
    void redirects_data()
    {
        QTest::addColumn<int>("status");
        // %2 in a row stands for this same server's port, so an absolute Location can still point
        // back here.
        QTest::addColumn<QString>("location"); // %1: the port of a second server on this machine
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("loggedInHere"); // requests here that carried the login
        QTest::addColumn<int>("requestsThere");
        QTest::addColumn<QString>("error");
        // Two logged-in requests here: the listing of /book/ and the one to /moved/. The
        // unauthenticated requests answered with 401 are not counted.
        QTest::newRow("same server, other path") << 301 << "/moved/" << true << 2 << 0 << QString();
        QTest::newRow("temporary") << 307 << "/moved/" << true << 2 << 0 << QString();
        QTest::newRow("permanent, absolute") << 308 << "http://127.0.0.1:%2/moved/" << true << 2 << 0 << QString();
        // The login reaches only the first server; the second serves the card without asking, and
        // checks below show it received no Authorization at all.
        QTest::newRow("another server, no login asked")
            << 302 << "http://127.0.0.1:%1/book/" << true << 1 << 1 << QString();
        // /book/ redirects to itself, so every request is logged in and moved again: the first
        // plus MaxRedirects followed hops, then the client gives up.
        QTest::newRow("without end") << 302 << "/book/" << false << 1 + CardDavClient::MaxRedirects << 0
                                     << QStringLiteral("senza arrivare");
        // A plain-http Location to another machine is refused before connecting, so only the first
        // logged-in request is counted.
        QTest::newRow("another machine without TLS")
            << 301 << "http://192.0.2.7/book/" << false << 1 << 0 << QStringLiteral("https://");
        QTest::newRow("not a web address")
            << 301 << "ftp://127.0.0.1/book/" << false << 1 << 0 << QStringLiteral("https://");
    }

    void redirects()
    {
        QFETCH(int, status);
        QFETCH(QString, location);
        QFETCH(bool, ok);
        QFETCH(int, loggedInHere);
        QFETCH(int, requestsThere);
        QFETCH(QString, error);
        FakeDavServer there;
        there.answer = [](const Request&) { return oneCard(); };
        FakeDavServer here;
        // The copy keeps the fetched row value intact while %1 and %2 are replaced with the two
        // real ports.
        const QByteArray target = QString(location)
                                      .replace(QLatin1String("%1"), QString::number(there.url().port()))
                                      .replace(QLatin1String("%2"), QString::number(here.url().port()))
                                      .toUtf8();
        here.answer = [&](const Request& r) {
            if (r.header("Authorization") != basic("u", "p"))
                return askLogin();
            // Only /book/ redirects; any other path, including the redirected one, gets the card.
            return r.path() == "/book/" ? movedTo(status, target) : oneCard();
        };
        CardDavClient client(here.url(), QStringLiteral("u"), QStringLiteral("p"));
        // Seeded with the opposite of the expected outcome, so a listing that never answers cannot
        // pass by default.
        bool listedOk = !ok;
        const CardDavClient::Listing listing = listed(client, here.url(), &listedOk);
        QCOMPARE(listedOk, ok);
        QVERIFY2(client.errorString().contains(error), qPrintable(client.errorString()));
        QCOMPARE(listing.etags.size(), ok ? 1 : 0);
        int loggedIn = 0;
        // Only requests carrying exactly this login count; the 401 exchanges that precede them are
        // ignored.
        for (const Request& r : std::as_const(here.requests))
            loggedIn += r.header("Authorization") == basic("u", "p");
        QCOMPARE(loggedIn, loggedInHere);
        QCOMPARE(there.requests.size(), requestsThere);
        // No Authorization of any kind may reach the second server, not even an empty or different
        // one.
        for (const Request& r : std::as_const(there.requests))
            QVERIFY(r.header("Authorization").isEmpty());
    }

    // A redirection to another server that wants a login of its own: asked for, never the
    // first server's; without an answer, the request fails saying why (not "wrong password").
    void loginElsewhere_data()
    {
        QTest::addColumn<bool>("discovery"); // through the well-known address
        // The test exercises three paths through askCredentials: no callback set, a callback that
        // fills in a login but returns false, and one that returns true.
        QTest::addColumn<int>("asked");      // -1: nobody to ask; 0: the user declines; 1: gives it
        QTest::newRow("listing, nobody to ask") << false << -1;
        QTest::newRow("listing, declined") << false << 0;
        QTest::newRow("listing, given") << false << 1;
        QTest::newRow("well-known, nobody to ask") << true << -1;
        QTest::newRow("well-known, given") << true << 1;
    }

    void loginElsewhere()
    {
        QFETCH(bool, discovery);
        QFETCH(int, asked);
        FakeDavServer there;
        // A multistatus response naming /dav/ as an addressbook collection called Altrove, used
        // when discovery is redirected to the second server.
        const QByteArray home = "<d:response><d:href>/dav/</d:href><d:propstat><d:prop><d:resourcetype><d:collection/>"
                                "<c:addressbook/></d:resourcetype><d:displayname>Altrove</d:displayname></d:prop>"
                                "<d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
        there.answer = [&](const Request& r) {
            // The second server accepts only its own login, so the first server's credentials get
            // a 401 there.
            if (r.header("Authorization") != basic("altro", "segreto2"))
                return askLogin();
            return discovery ? FakeDavServer::multistatus(home) : oneCard();
        };
        FakeDavServer here;
        here.answer = [&](const Request& r) {
            if (r.header("Authorization") != basic("u", "p"))
                return askLogin();
            // Every logged-in request to the first server is moved to the second: to /dav/ for
            // discovery, to /book/ for a listing.
            return movedTo(301, there.url(discovery ? QStringLiteral("/dav/") : QStringLiteral("/book/")).toEncoded());
        };
        // Discovery starts from the server root; a listing starts from the book address itself.
        CardDavClient client(discovery ? here.url(QStringLiteral("/")) : here.url(), QStringLiteral("u"),
                             QStringLiteral("p"));
        QList<QUrl> origins;
        if (asked >= 0)
            client.askCredentials = [&](const QUrl& origin, QString& user, QString& password) {
                origins.append(origin);
                user = QStringLiteral("altro");
                password = QStringLiteral("segreto2");
                // The login is filled in even in the declining row, so a failure there proves the
                // false return value, not a missing user, stopped the request.
                return asked == 1;
            };
        bool ok = false;
        if (discovery) {
            Awaited<bool, const QList<CardDavClient::AddressBook>&> found;
            client.discover(found.answer());
            QVERIFY(found.wait());
            ok = found.get<0>();
            if (ok)
                QCOMPARE(found.get<1>().value(0).name, QStringLiteral("Altrove"));
        } else {
            listed(client, here.url(), &ok);
        }
        // Only a login the user gives opens the second server; refusing or having no callback both
        // fail.
        QCOMPARE(ok, asked == 1);
        QCOMPARE(origins.size(), asked >= 0 ? 1 : 0);
        if (asked >= 0)
            QCOMPARE(origins[0], QUrl(QStringLiteral("http://127.0.0.1:%1").arg(there.url().port())));
        if (!ok) {
            // The error has to name the other server's origin and must not use the wrong-password
            // text, since the first login was never refused.
            QVERIFY2(client.errorString().contains(
                         QStringLiteral("altro server (http://127.0.0.1:%1)").arg(there.url().port())),
                     qPrintable(client.errorString()));
            QVERIFY(!client.errorString().contains(QLatin1String("non ha accettato")));
        }
        // Whatever happened, the first server's login never travels to the second one.
        for (const Request& r : std::as_const(there.requests))
            QVERIFY(r.header("Authorization") != basic("u", "p"));
    }

    // The login is answered as the server asks for it, once: a refused one is not tried again.
    void login_data()
    {
        QTest::addColumn<bool>("digest");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error"); // empty: the listing comes
        const QString refused = QStringLiteral("Il server non ha accettato il nome utente o la password.");
        QTest::newRow("basic") << false << "u"
                               << "p" << QString();
        QTest::newRow("basic, wrong password") << false << "u"
                                               << "sbagliata" << refused;
        QTest::newRow("digest only") << true << "u"
                                     << "p" << QString();
        QTest::newRow("digest, wrong password") << true << "u"
                                                << "sbagliata" << refused;
        // With an empty user the client does not answer the challenge, so the error says a login
        // is needed rather than that it was refused.
        QTest::newRow("no login given") << false << ""
                                        << "" << QStringLiteral("Il server chiede un nome utente e una password.");
    }

    void login()
    {
        QFETCH(bool, digest);
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, error);
        FakeDavServer server;
        server.answer = [&](const Request& r) {
            // The server always expects "u"/"p", so the rows with "sbagliata" are refused
            // whichever scheme is used.
            const bool in = digest ? digestAccepted(r, "u", "p") : r.header("Authorization") == basic("u", "p");
            if (in)
                return oneCard();
            // The digest challenge offers qop="auth" and MD5 with a fixed nonce, which
            // digestAccepted() then checks.
            return askLogin(digest ? "Digest realm=\"prova\", nonce=\"n0nce-di-prova\", qop=\"auth\", algorithm=MD5"
                                   : "Basic realm=\"prova\"");
        };
        CardDavClient client(server.url(), user, password);
        // Seeded opposite to the expected outcome, for the same reason as in redirects().
        bool ok = error.isEmpty() ? false : true;
        const CardDavClient::Listing listing = listed(client, server.url(), &ok);
        QCOMPARE(ok, error.isEmpty());
        QCOMPARE(listing.etags.keys(), ok ? QStringList{QStringLiteral("/book/a.vcf")} : QStringList());
        if (!ok) {
            QCOMPARE(client.errorString(), error);
            // Asked, answered once (or not at all), refused: no more.
            QCOMPARE(server.requests.size(), user.isEmpty() ? 1 : 2);
        }
        // The client answers only in the scheme offered: no Basic to a Digest server and no Digest
        // to a Basic one.
        for (const Request& r : std::as_const(server.requests))
            QVERIFY(!r.header("Authorization").startsWith(digest ? "Basic" : "Digest"));
    }

    // Hrefs as the server wrote them: kept byte for byte, asked for again byte for byte; those
    // leading out of the book are named and never asked for.
    void hrefs_data()
    {
        QTest::addColumn<QByteArray>("written"); // %1: this server's port
        QTest::addColumn<QString>("kept");       // empty: outside the book
        QTest::addColumn<QByteArray>("wire");    // the request target then
        const QByteArray book = "/dav/books/rubrica/";
        // Each name has a percent escape that decoding would change; for example "lit%2541.vcf"
        // must stay as written and not become "lit%41.vcf" or "litA.vcf".
        for (const char* name : {"hash%23tag.vcf", "dom%3Fanda.vcf", "per%25cento.vcf", "lit%2541.vcf", "a%2Fb.vcf",
                                 "caff%C3%A8.vcf", "con%20spazio.vcf", "%25%23%3F%2F.vcf"})
            QTest::newRow(name) << book + name << QString::fromUtf8(book + name) << book + name;
        // Raw UTF-8 in the href is kept as text but sent percent-encoded, as %C3%A8, on the wire.
        QTest::newRow("non-ASCII as is") << book + "caff\xc3\xa8.vcf" << QStringLiteral("/dav/books/rubrica/caffè.vcf")
                                         << book + "caff%C3%A8.vcf";
        // A relative href is resolved against the book path before it is kept.
        QTest::newRow("relative") << QByteArray("rel%25.vcf") << QString::fromUtf8(book + "rel%25.vcf")
                                  << book + "rel%25.vcf";
        // "sotto/.." cancels out inside the book, so the card is kept as book + "punto%23.vcf".
        QTest::newRow("dot segments within")
            << book + "sotto/../punto%23.vcf" << QString::fromUtf8(book + "punto%23.vcf") << book + "punto%23.vcf";
        // The %1 is replaced with this server's port in hrefs(), so the absolute URL points back
        // to the same origin.
        QTest::newRow("absolute, same server") << "http://127.0.0.1:%1" + book + "abs%25.vcf"
                                               << QString::fromUtf8(book + "abs%25.vcf") << book + "abs%25.vcf";
        // Each of these must be named as outside the book and never asked for: climbing out with
        // "..", plain or encoded; a sibling collection; a name that only shares the book's prefix;
        // another host, with or without a scheme; an encoded slash; a query.
        for (const QByteArray& out : {book + "../../../etc/passwd", QByteArray("/dav/altro/intruso.vcf"),
                                      QByteArray("/dav/books/rubricaX/y.vcf"), "http://other-host" + book + "x.vcf",
                                      "//other-host" + book + "x.vcf", book + "%2e%2e/%2E%2E/etc/passwd",
                                      book + "..%2F..%2Fintruso.vcf", book + "x.vcf?q=1"})
            QTest::newRow(("outside " + out).constData()) << out << QString() << QByteArray();
    }

    void hrefs()
    {
        QFETCH(QByteArray, written);
        QFETCH(QString, kept);
        QFETCH(QByteArray, wire);
        FakeDavServer server;
        // The port is known only once the server exists, so the substitution happens here rather
        // than in hrefs_data().
        written.replace("%1", QByteArray::number(server.url().port()));
        const QByteArray collection = "<d:response><d:href>/dav/books/rubrica/</d:href><d:propstat><d:prop>"
                                      "<d:resourcetype><d:collection/></d:resourcetype><d:sync-token>t1</d:sync-token>"
                                      "</d:prop><d:status>HTTP/1.1 200 OK</d:status></d:propstat></d:response>";
        // PROPFIND lists the collection with token t1 plus the card; a sync-collection REPORT
        // reports it changed with token t2. Any other REPORT is taken as a multiget and echoes
        // back exactly the hrefs it asked for.
        server.answer = [&](const Request& r) {
            if (r.method() == "PROPFIND")
                return FakeDavServer::multistatus(collection + FakeDavServer::card(written, "\"e1\""));
            if (r.method() == "REPORT" && r.body.contains("sync-collection"))
                return FakeDavServer::multistatus(FakeDavServer::card(written, "\"e2\""),
                                                  "<d:sync-token>t2</d:sync-token>");
            if (r.method() == "REPORT") {
                QByteArray cards;
                for (const QByteArray& h : askedHrefs(r.body))
                    cards += FakeDavServer::card(h, "\"e1\"", "BEGIN:VCARD\r\nFN:X\r\nEND:VCARD\r\n");
                return FakeDavServer::multistatus(cards);
            }
            // 201 for PUT and 204 for DELETE, so both writes succeed whenever they reach the
            // server.
            return FakeDavServer::reply(r.method() == "PUT" ? 201 : 204);
        };
        const QUrl book = server.url(QStringLiteral("/dav/books/rubrica/"));
        // No credentials: this server never asks for a login, so only the handling of hrefs is
        // under test.
        CardDavClient client(book, {}, {});
        bool ok = false;
        const CardDavClient::Listing listing = listed(client, book, &ok);
        QVERIFY2(ok, qPrintable(client.errorString()));
        QCOMPARE(listing.token, QByteArray("t1"));
        Awaited<bool, const CardDavClient::Changes&> changes;
        client.changesSince(book, "t1", changes.answer());
        QVERIFY(changes.wait());
        QVERIFY(changes.get<0>());
        QCOMPARE(changes.get<1>().token, QByteArray("t2"));
        const QString asWritten = QString::fromUtf8(written);
        // An href out of the book is left out of both etags and changed, and is reported in
        // outside exactly as written.
        if (kept.isEmpty()) {
            QVERIFY(listing.etags.isEmpty());
            QCOMPARE(listing.outside, QStringList{asWritten});
            QVERIFY(changes.get<1>().changed.isEmpty());
            QCOMPARE(changes.get<1>().outside, QStringList{asWritten});
        } else {
            QCOMPARE(listing.etags.keys(), QStringList{kept});
            QVERIFY(listing.outside.isEmpty());
            QCOMPARE(changes.get<1>().changed.keys(), QStringList{kept});
        }

        // Fetched, changed and deleted at the same address; or, out of the book, never asked for.
        const qsizetype before = server.requests.size();
        // For an outside href the client is handed the text as written, so its refusal is checked
        // on the exact string the server gave.
        const QString href = kept.isEmpty() ? asWritten : kept;
        Fetched fetched;
        client.fetch(book, {href}, fetched.answer());
        Replied put, removed;
        client.put(book, href, "BEGIN:VCARD\r\nEND:VCARD\r\n", "\"e1\"", put.answer());
        client.remove(book, href, "\"e1\"", removed.answer());
        // Only the last call is waited for; the other two must be done by then because answers
        // come in the order the calls were made.
        QVERIFY(removed.wait() && fetched.done() && put.done());
        if (kept.isEmpty()) {
            QCOMPARE(server.requests.size(), before);
            QCOMPARE(fetched.get<1>().outside, QStringList{asWritten});
            QVERIFY(fetched.get<1>().cards.isEmpty());
            // Writes to an outside href fail locally with an error containing this fragment, and
            // no request is sent.
            QVERIFY(put.get<0>().error.contains(QLatin1String("fuori dalla rubrica")));
            QVERIFY(removed.get<0>().error.contains(QLatin1String("fuori dalla rubrica")));
            return;
        }
        QVERIFY(fetched.get<0>());
        QCOMPARE(fetched.get<1>().cards.size(), 1);
        QCOMPARE(fetched.get<1>().cards[0].href, kept);
        // The first REPORT is the sync-collection; what follows must be a single multiget.
        const QList<Request> multiget = server.requestsTo("REPORT").mid(1);
        QCOMPARE(multiget.size(), 1);
        // The multiget body carries the href byte for byte as kept, escapes included.
        QCOMPARE(askedHrefs(multiget[0].body), QList<QByteArray>{kept.toUtf8()});
        QVERIFY2(put.get<0>().ok(), qPrintable(put.get<0>().error));
        QVERIFY2(removed.get<0>().ok(), qPrintable(removed.get<0>().error));
        QCOMPARE(server.requestsTo("PUT").value(0).path(), wire);
        // The etag from the listing is sent as If-Match, so the PUT overwrites only the version
        // that was seen.
        QCOMPARE(server.requestsTo("PUT").value(0).header("If-Match"), QByteArray("\"e1\""));
        QCOMPARE(server.requestsTo("DELETE").value(0).path(), wire);
        // urlOf gives the same path as was sent on the wire, without scheme or authority.
        QCOMPARE(CardDavClient::urlOf(book, kept).toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority), wire);
    }

    // A 404 to a DELETE is believed only when the same address says so again.
    void deleteNotFound_data()
    {
        QTest::addColumn<int>("deleteStatus");
        // checkStatus 0 means no PROPFIND should follow; 207 means the card still answers at the
        // same address.
        QTest::addColumn<int>("checkStatus"); // the PROPFIND's after it; 0: none asked
        QTest::addColumn<bool>("ok");
        QTest::newRow("deleted") << 204 << 0 << true;
        QTest::newRow("not found, confirmed gone") << 404 << 404 << true;
        QTest::newRow("not found, but still there") << 404 << 207 << false;
        QTest::newRow("not found, check fails") << 404 << 500 << false;
        QTest::newRow("changed meanwhile") << 412 << 0 << false;
    }

    void deleteNotFound()
    {
        QFETCH(int, deleteStatus);
        QFETCH(int, checkStatus);
        QFETCH(bool, ok);
        FakeDavServer server;
        server.answer = [&](const Request& r) {
            // Every request other than the DELETE is the confirming PROPFIND, answered according
            // to checkStatus.
            if (r.method() == "DELETE")
                return FakeDavServer::reply(deleteStatus);
            if (checkStatus == 207)
                return FakeDavServer::multistatus(FakeDavServer::card(r.path(), "\"e1\""));
            return FakeDavServer::reply(checkStatus);
        };
        CardDavClient client(server.url(), {}, {});
        Replied removed;
        // The %25 in the name checks that the confirming PROPFIND goes to exactly the same escaped
        // path as the DELETE.
        client.remove(server.url(), QStringLiteral("/book/per%25cento.vcf"), "\"e1\"", removed.answer());
        QVERIFY(removed.wait());
        const CardDavClient::Reply& r = removed.get<0>();
        QVERIFY2(r.ok() == ok, qPrintable(r.error));
        // gone is set only when a 404 was confirmed; a plain 204 succeeds without it.
        QCOMPARE(r.gone, deleteStatus == 404 && ok);
        // The check is made only after a 404: a 204 or a 412 needs no second look.
        QCOMPARE(server.requestsTo("PROPFIND").size(), checkStatus ? 1 : 0);
        for (const Request& req : std::as_const(server.requests))
            QCOMPARE(req.path(), QByteArray("/book/per%25cento.vcf"));
        if (!ok)
            QCOMPARE(client.errorString(), r.error);
    }

    // A batch whose answer would pass the limit is asked for again in halves; a single card over
    // the limit is named, and the others all arrive.
    void fetchHalvesOverLimit()
    {
        FakeDavServer server;
        const auto vcard = [](const QByteArray& href) {
            // Cards are 6 KiB each except c5 at 64 KiB, against a 16 KiB limit. Eight cards are
            // well over, four are still over at 24 KiB of notes, two are 12 KiB and fit, and c5
            // alone never fits.
            const int size = href.contains("c5") ? 64 * 1024 : 6 * 1024;
            return "BEGIN:VCARD\r\nNOTE:" + QByteArray(size, 'n') + "\r\nEND:VCARD\r\n";
        };
        server.answer = [&](const Request& r) {
            QByteArray cards;
            // The answer is built from the hrefs the request asked for, so every halved batch gets
            // exactly its own cards.
            for (const QByteArray& h : askedHrefs(r.body))
                cards += FakeDavServer::card(h, "\"1\"", vcard(h));
            return FakeDavServer::multistatus(cards);
        };
        CardDavClient client(server.url(), {}, {});
        CardDavClient::Limits limits;
        limits.maxAnswer = 16 * 1024;
        client.setLimits(limits);
        QStringList hrefs;
        for (int i = 0; i < 8; ++i)
            hrefs << QStringLiteral("/book/c%1.vcf").arg(i);
        Fetched fetched;
        client.fetch(server.url(), hrefs, fetched.answer());
        QVERIFY(fetched.wait());
        QVERIFY2(fetched.get<0>(), qPrintable(client.errorString()));
        // Only c5 is reported too large; the batch that held it is split until c5 stands alone.
        QCOMPARE(fetched.get<1>().tooLarge, QStringList{QStringLiteral("/book/c5.vcf")});
        QStringList got;
        for (const CardDavClient::Card& c : fetched.get<1>().cards) {
            got << c.href;
            // Each card arrives whole, byte for byte, not cut at the limit.
            QCOMPARE(c.vcard, vcard(c.href.toUtf8()));
        }
        got.sort();
        hrefs.removeAll(QStringLiteral("/book/c5.vcf"));
        QCOMPARE(got, hrefs);
        // Every answer that came whole held at most two cards: four of them pass the limit.
        QVERIFY(server.requests.size() > 4);
        // The first request asked for all eight at once, so the halving was triggered by the
        // answer, not done up front.
        QCOMPARE(askedHrefs(server.requests.first().body).size(), 8);
    }

    // Silence ends a request; a slow answer that keeps coming is waited for, however long it takes.
    void idle_data()
    {
        // trickleMs is the pause between pieces of the answer.
        QTest::addColumn<int>("trickleMs"); // 0: the server never answers
        QTest::addColumn<bool>("ok");
        QTest::newRow("silent") << 0 << false;
        QTest::newRow("a piece every second") << 1000 << true;
    }

    void idle()
    {
        QFETCH(int, trickleMs);
        QFETCH(bool, ok);
        // 2500 ms of silence ends a request; the trickle's 1000 ms gaps stay below it.
        const int idleMs = 2500;
        FakeDavServer server;
        server.trickleMs = trickleMs;
        server.answer = [&](const Request&) {
            if (!trickleMs)
                return QByteArray();
            const QByteArray out = oneCard();
            // Pieces of size/6 + 1 bytes make at most six pieces. A 600-byte answer, for example,
            // goes out in 101-byte pieces, six in all, about five seconds in total, twice idleMs.
            server.trickleBytes = int(out.size() / 6) + 1; // six pieces: longer in all than idleMs
            return out;
        };
        CardDavClient client(server.url(), {}, {});
        CardDavClient::Limits limits;
        limits.idleMs = idleMs;
        client.setLimits(limits);
        QElapsedTimer clock;
        clock.start();
        bool listedOk = !ok;
        const CardDavClient::Listing listing = listed(client, server.url(), &listedOk);
        QVERIFY2(listedOk == ok, qPrintable(client.errorString()));
        // Allowing for timer slack, at least 2250 ms must pass in both rows: the silent one must
        // not give up early, and the slow one takes longer than idleMs in total.
        QVERIFY(clock.elapsed() >= idleMs * 9 / 10);
        if (ok)
            QCOMPARE(listing.etags.size(), 1);
        else
            QVERIFY2(client.errorString().contains(QLatin1String("non risponde")), qPrintable(client.errorString()));
    }

    // Each call answers later, from the event loop, once, in the order made; Annulla answers
    // every call still waiting at once, and every later one.
    void answersLaterOnceInOrder()
    {
        FakeDavServer server;
        server.answer = [](const Request& r) {
            return r.method() == "PROPFIND" ? oneCard() : FakeDavServer::reply(204);
        };
        CardDavClient client(server.url(), {}, {});
        QStringList order;
        // The three calls are made back to back without waiting, so only the event loop can
        // deliver their answers.
        client.listCards(server.url(),
                         [&](bool ok, const CardDavClient::Listing&) { order << (ok ? "list" : "!list"); });
        client.put(server.url(), QStringLiteral("/book/a.vcf"), "BEGIN:VCARD\r\nEND:VCARD\r\n", {},
                   [&](const CardDavClient::Reply& r) { order << (r.ok() ? "put" : "!put"); });
        client.remove(server.url(), QStringLiteral("/book/a.vcf"), "\"1\"",
                      [&](const CardDavClient::Reply& r) { order << (r.ok() ? "remove" : "!remove"); });
        // No callback may run inside the call that registered it.
        QVERIFY(order.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(order.size(), 3, 30000);
        // A short extra wait would catch any callback run a second time.
        QTest::qWait(100);
        QCOMPARE(order, (QStringList{"list", "put", "remove"}));
        // One request per call, and no retries.
        QCOMPARE(server.requests.size(), 3);
    }

    void cancelAnswersAtOnce()
    {
        FakeDavServer server; // never answers
        CardDavClient client(server.url(), {}, {});
        CardDavClient::Limits limits;
        // A ten-minute idle limit, so only cancel() can end these calls within the test.
        limits.idleMs = 600000;
        client.setLimits(limits);
        Listed first;
        Fetched second;
        client.listCards(server.url(), first.answer());
        client.fetch(server.url(), {QStringLiteral("/book/a.vcf")}, second.answer());
        // Only the listing reaches the server; the fetch is still waiting behind it when cancel()
        // is called.
        QTRY_COMPARE_WITH_TIMEOUT(server.requests.size(), 1, 30000);
        client.cancel();
        // cancel() answers from the event loop, not from inside the call, so callers can safely
        // call it from within their own callbacks.
        QVERIFY(!first.done() && !second.done()); // not from inside cancel()
        QVERIFY(first.wait(30000) && second.wait(30000));
        QVERIFY(!first.get<0>() && !second.get<0>());
        QCOMPARE(client.errorString(), QStringLiteral("Annullato."));
        Replied later;
        // A call made after cancel() is answered with the same error, again later and not from
        // inside put().
        client.put(server.url(), QStringLiteral("/book/b.vcf"), "x", {}, later.answer());
        QVERIFY(!later.done());
        QVERIFY(later.wait(30000));
        QCOMPARE(later.get<0>().error, QStringLiteral("Annullato."));
        QTest::qWait(100);
        // Each callback runs exactly once, even with the extra wait.
        QCOMPARE(first.calls(), 1);
        QCOMPARE(second.calls(), 1);
        QCOMPARE(later.calls(), 1);
        // The cancelled fetch and the later put never reach the server.
        QCOMPARE(server.requests.size(), 1);
    }

    void onlyThisMachineWithoutTls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://dav.example.org/" << true;
        QTest::newRow("http loopback") << "http://127.0.0.1:5232/" << true;
        QTest::newRow("http ::1") << "http://[::1]:5232/" << true;
        // The name localhost counts as this machine, like the loopback addresses.
        QTest::newRow("http localhost") << "http://localhost/" << true;
        QTest::newRow("http elsewhere") << "http://dav.example.org/" << false;
        // A private network address is still another machine, so plain http is refused.
        QTest::newRow("http local network") << "http://192.168.1.10/" << false;
        QTest::newRow("ftp") << "ftp://127.0.0.1/" << false;
    }

    // Refused before any byte is sent: the password never travels in clear to another machine.
    void onlyThisMachineWithoutTls()
    {
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(CardDavClient::isAllowed(QUrl(url)), allowed);
        if (!allowed) {
            CardDavClient client(QUrl(url), QStringLiteral("u"), QStringLiteral("p"));
            // Status 0 means no HTTP status came back: the request was refused before any
            // connection.
            const CardDavClient::Reply r = awaitReply(client, "PROPFIND", QUrl(url));
            QCOMPARE(r.status, 0);
            QVERIFY(r.error.contains(QLatin1String("https://")));
        }
    }

    // A certificate of our own making, which the system does not know: refused, with the reason.
    void untrustedCertificateRefused()
    {
        // The server uses the certificate from initTestCase(), which no system authority has
        // signed.
        FakeDavServer server(tlsServer());
        server.answer = [](const Request&) { return oneCard(); };
        // The client is given the https address and the login; the login must never be sent,
        // because the handshake fails first.
        CardDavClient client(server.url(QStringLiteral("/book/"), "https"), QStringLiteral("u"), QStringLiteral("p"));
        bool ok = true;
        listed(client, server.url(QStringLiteral("/book/"), "https"), &ok);
        QVERIFY(!ok);
        // The error must name both the certificate and its being self-signed, not just that the
        // connection failed.
        QVERIFY2(client.errorString().contains(QStringLiteral("certificato")), qPrintable(client.errorString()));
        QVERIFY2(client.errorString().contains(QStringLiteral("firmato da sé stesso")),
                 qPrintable(client.errorString()));
        // No request arrived, so the login never left the client.
        QVERIFY(server.requests.isEmpty());
    }

    // A trusted server sending us on to plain HTTP, even on this machine: not followed.
    void redirectFromHttpsToHttpRefused()
    {
        const QSslConfiguration system = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = system;
        trusting.addCaCertificate(m_cert);
        // The certificate is trusted through the process-wide default configuration, so the client
        // and tlsServer() both pick it up.
        QSslConfiguration::setDefaultConfiguration(trusting);
        FakeDavServer there;
        there.answer = [](const Request&) { return oneCard(); };
        FakeDavServer here(tlsServer());
        here.answer = [&](const Request& r) {
            // The https server moves /book/ to the plain-http server on the same loopback address.
            return r.path() == "/book/" ? movedTo(301, there.url().toEncoded()) : oneCard();
        };
        const QUrl book = here.url(QStringLiteral("/book/"), "https");
        CardDavClient client(book, QStringLiteral("u"), QStringLiteral("p"));
        bool ok = true;
        listed(client, book, &ok);
        // The default configuration is restored before any check, because a failing QVERIFY
        // returns at once and would leave the certificate trusted for the tests after this one.
        QSslConfiguration::setDefaultConfiguration(system);
        QVERIFY(!ok);
        // A single request means the certificate was accepted and only the redirection was
        // refused.
        QCOMPARE(here.requests.size(), 1); // the certificate was accepted, the redirection not
        QVERIFY(there.requests.isEmpty());
        QVERIFY2(client.errorString().contains(QLatin1String("senza HTTPS")), qPrintable(client.errorString()));
    }

private:
    // A server on 127.0.0.1 with a certificate of our own making, which the system does not know.
    QSslServer* tlsServer()
    {
        // The configuration starts from the current default, so it inherits whatever that default
        // trusts when the server is made.
        auto* tls = new QSslServer;
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setPrivateKey(m_key);
        config.setLocalCertificate(m_cert);
        tls->setSslConfiguration(config);
        return tls;
    }

    // The key and certificate from initTestCase(), shared by every test that needs a TLS server.
    QSslKey m_key;
    QSslCertificate m_cert;
};

// A QCoreApplication without a GUI is enough, since only the event loop and the network are used.
QTEST_GUILESS_MAIN(TestCardDavClient)
#include "tst_carddavclient.moc"
