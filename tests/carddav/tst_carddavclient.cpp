// The client against servers that misbehave: answers without end, never finished, malformed or
// nested without end, and a certificate the system does not trust. Each is a small server in
// this test, on 127.0.0.1.
#include "carddav/CardDavClient.h"

#include <QProcess>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Answers every request with `head` then `body`; with `endless`, goes on sending body forever.
class HostileServer : public QObject
{
public:
    QByteArray head;
    QByteArray body;
    bool endless = false;
    bool silent = false;
    // When set, the whole answer to each request (its head as it came), in place of head and body.
    std::function<QByteArray(const QByteArray&)> answer;
    QList<QByteArray> requests; // the heads of the requests answered

    explicit HostileServer(QTcpServer* server = nullptr)
        : m_server(server ? server : new QTcpServer(this))
    {
        if (server)
            server->setParent(this);
        connect(m_server, &QTcpServer::pendingConnectionAvailable, this, &HostileServer::take);
        m_server->listen(QHostAddress::LocalHost, 0);
    }

    QUrl url(const char* scheme = "http") const
    {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2/book/").arg(QLatin1String(scheme)).arg(m_server->serverPort()));
    }

private:
    void take()
    {
        while (QTcpSocket* s = m_server->nextPendingConnection()) {
            connect(s, &QTcpSocket::readyRead, s, [this, s] {
                m_request += s->readAll();
                const qsizetype end = m_request.indexOf("\r\n\r\n");
                if (end < 0 || silent)
                    return;
                const QByteArray requestHead = m_request.left(end + 4);
                qsizetype length = 0;
                for (const QByteArray& line : requestHead.split('\n')) {
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                }
                if (m_request.size() < end + 4 + length)
                    return; // the request's body is still coming
                m_request.remove(0, end + 4 + length);
                requests.append(requestHead);
                if (answer) {
                    s->write(answer(requestHead));
                    return;
                }
                s->write(head);
                s->write(body);
                if (endless)
                    connect(s, &QTcpSocket::bytesWritten, s, [this, s] {
                        if (s->bytesToWrite() < (1 << 20))
                            s->write(body);
                    });
            });
        }
    }

    QTcpServer* m_server;
    QByteArray m_request;
};

// The path a request asks for.
QByteArray pathOf(const QByteArray& requestHead)
{
    return requestHead.left(requestHead.indexOf('\r')).split(' ').value(1);
}

// One card's ETag, as a listing gives it.
QByteArray oneCard()
{
    const QByteArray body = "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/book/a.vcf</d:href><d:propstat>"
                            "<d:prop><d:getetag>\"1\"</d:getetag></d:prop><d:status>HTTP/1.1 200 OK</d:status>"
                            "</d:propstat></d:response></d:multistatus>";
    return "HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\nContent-Length: "
           + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray movedTo(int status, const QByteArray& location)
{
    return "HTTP/1.1 " + QByteArray::number(status) + " Moved\r\nLocation: " + location
           + "\r\nContent-Length: 0\r\n\r\n";
}

QByteArray multistatusHead(qint64 length = -1)
{
    QByteArray h = "HTTP/1.1 207 Multi-Status\r\nContent-Type: application/xml\r\n";
    if (length >= 0)
        h += "Content-Length: " + QByteArray::number(length) + "\r\n";
    return h + "\r\n";
}

} // namespace

class TestCardDavClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QTemporaryDir dir;
        const QString key = dir.filePath(QStringLiteral("key.pem")), cert = dir.filePath(QStringLiteral("cert.pem"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                       "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", key, "-out", cert});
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
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("error");
        const QByteArray chunk(64 * 1024, 'x');
        QTest::newRow("endless answer") << chunk << true << false << QStringLiteral("troppo grande");
        QTest::newRow("never answers") << QByteArray() << false << true << QStringLiteral("non risponde");
        QTest::newRow("malformed") << QByteArray("<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/a</d:hr")
                                   << false << false << QStringLiteral("non valida");
        QTest::newRow("not XML") << QByteArray("Buongiorno") << false << false << QStringLiteral("non valida");
        QByteArray deep = "<d:multistatus xmlns:d=\"DAV:\">";
        for (int i = 0; i < 5000; ++i)
            deep += "<d:x>";
        QTest::newRow("nested without end") << deep << false << false << QStringLiteral("annidata");
        QByteArray many = "<d:multistatus xmlns:d=\"DAV:\">";
        for (int i = 0; i < 2000; ++i)
            many += "<d:response><d:href>/a" + QByteArray::number(i) + "</d:href></d:response>";
        QTest::newRow("too many cards") << many + "</d:multistatus>" << false << false << QStringLiteral("troppe");
    }

    void hostile()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, endless);
        QFETCH(bool, silent);
        HostileServer server;
        server.head = multistatusHead(endless ? -1 : body.size());
        server.body = body;
        server.endless = endless;
        server.silent = silent;
        CardDavClient client(server.url(), QStringLiteral("u"), QStringLiteral("p"));
        CardDavClient::Limits limits;
        limits.maxAnswer = 8 << 20;
        limits.idleMs = 1500;
        limits.xml.maxResponses = 1000;
        client.setLimits(limits);
        QHash<QString, QByteArray> etags;
        QVERIFY(!client.listCards(server.url(), etags));
        QFETCH(QString, error);
        QVERIFY2(client.errorString().contains(error), qPrintable(client.errorString()));
        QVERIFY(!client.errorString().contains(QLatin1String("p\"")));
    }

    // Every request follows the server's redirections, with the rules of the first address.
    void redirects_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("location"); // %1: the port of a second server on this machine
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("requestsHere");
        QTest::addColumn<int>("requestsThere"); // never with the password
        QTest::addColumn<QString>("error");
        QTest::newRow("same server, other path") << 301 << "/moved/" << true << 2 << 0 << QString();
        QTest::newRow("temporary") << 307 << "/moved/" << true << 2 << 0 << QString();
        QTest::newRow("permanent, absolute") << 308 << "http://127.0.0.1:%2/moved/" << true << 2 << 0 << QString();
        QTest::newRow("another server: no password")
            << 302 << "http://127.0.0.1:%1/book/" << true << 1 << 1 << QString();
        QTest::newRow("without end") << 302 << "/book/" << false << 1 + CardDavClient::MaxRedirects << 0
                                     << QStringLiteral("senza arrivare");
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
        QFETCH(int, requestsHere);
        QFETCH(int, requestsThere);
        QFETCH(QString, error);
        HostileServer there;
        there.answer = [](const QByteArray&) { return oneCard(); };
        HostileServer here;
        const QByteArray target = QString(location)
                                      .replace(QLatin1String("%1"), QString::number(there.url().port()))
                                      .replace(QLatin1String("%2"), QString::number(here.url().port()))
                                      .toUtf8();
        here.answer = [&](const QByteArray& request) {
            return pathOf(request) == "/book/" ? movedTo(status, target) : oneCard();
        };
        CardDavClient client(here.url(), QStringLiteral("u"), QStringLiteral("p"));
        QHash<QString, QByteArray> etags;
        QCOMPARE(client.listCards(here.url(), etags), ok);
        QVERIFY2(client.errorString().contains(error), qPrintable(client.errorString()));
        QCOMPARE(etags.size(), ok ? 1 : 0);
        QCOMPARE(here.requests.size(), requestsHere);
        for (const QByteArray& r : here.requests)
            QVERIFY(r.contains("Authorization: Basic"));
        QCOMPARE(there.requests.size(), requestsThere);
        for (const QByteArray& r : there.requests)
            QVERIFY(!r.contains("Authorization"));
    }

    void onlyThisMachineWithoutTls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("https") << "https://dav.example.org/" << true;
        QTest::newRow("http loopback") << "http://127.0.0.1:5232/" << true;
        QTest::newRow("http ::1") << "http://[::1]:5232/" << true;
        QTest::newRow("http localhost") << "http://localhost/" << true;
        QTest::newRow("http elsewhere") << "http://dav.example.org/" << false;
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
            const CardDavClient::Reply r = client.send("PROPFIND", QUrl(url));
            QCOMPARE(r.status, 0);
            QVERIFY(r.error.contains(QLatin1String("https://")));
        }
    }

    // A certificate of our own making, which the system does not know: refused, with the reason.
    void untrustedCertificateRefused()
    {
        HostileServer server(tlsServer());
        server.head = multistatusHead(0);
        CardDavClient client(server.url("https"), QStringLiteral("u"), QStringLiteral("p"));
        QHash<QString, QByteArray> etags;
        QVERIFY(!client.listCards(server.url("https"), etags));
        QVERIFY2(client.errorString().contains(QLatin1String("certificato")), qPrintable(client.errorString()));
        QVERIFY2(client.errorString().contains(QStringLiteral("firmato da sé stesso")),
                 qPrintable(client.errorString()));
    }

    // A trusted server sending us on to plain HTTP, even on this machine: not followed.
    void redirectFromHttpsToHttpRefused()
    {
        const QSslConfiguration system = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = system;
        trusting.addCaCertificate(m_cert);
        QSslConfiguration::setDefaultConfiguration(trusting);
        HostileServer there;
        there.answer = [](const QByteArray&) { return oneCard(); };
        HostileServer here(tlsServer());
        here.answer = [&](const QByteArray& request) {
            return pathOf(request) == "/book/" ? movedTo(301, there.url().toString().toUtf8()) : oneCard();
        };
        CardDavClient client(here.url("https"), QStringLiteral("u"), QStringLiteral("p"));
        QHash<QString, QByteArray> etags;
        const bool listed = client.listCards(here.url("https"), etags);
        QSslConfiguration::setDefaultConfiguration(system);
        QVERIFY(!listed);
        QCOMPARE(here.requests.size(), 1); // the certificate was accepted, the redirection not
        QVERIFY(there.requests.isEmpty());
        QVERIFY2(client.errorString().contains(QLatin1String("senza HTTPS")), qPrintable(client.errorString()));
    }

private:
    // A server on 127.0.0.1 with a certificate of our own making, which the system does not know.
    QSslServer* tlsServer()
    {
        auto* tls = new QSslServer;
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setPrivateKey(m_key);
        config.setLocalCertificate(m_cert);
        tls->setSslConfiguration(config);
        return tls;
    }

    QSslKey m_key;
    QSslCertificate m_cert;
};

QTEST_GUILESS_MAIN(TestCardDavClient)
#include "tst_carddavclient.moc"
