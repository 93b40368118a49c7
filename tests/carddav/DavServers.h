#pragma once

#include "carddav/CardDavClient.h"

#include <QDir>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>
#include <tuple>

// The answer of one asynchronous call, waited for by a test: `answer()` is the callback to give
// the call; wait() runs the event loop until it has come (false after `ms`: the test's own
// bound, far above any of the client's, whose limits are what is under test). The answer is
// kept apart from the test's stack, so a late one after a failed wait lands nowhere harmful.
template <typename... Args> class Awaited
{
public:
    std::function<void(Args...)> answer()
    {
        return [state = m_state](Args... args) {
            state->values.emplace(std::decay_t<Args>(args)...);
            ++state->calls;
        };
    }
    bool wait(int ms = 120000)
    {
        return QTest::qWaitFor([state = m_state] { return state->calls > 0; }, ms);
    }
    bool done() const { return m_state->calls > 0; }
    int calls() const { return m_state->calls; }
    template <std::size_t I> const auto& get() const { return std::get<I>(*m_state->values); }

private:
    struct State
    {
        std::optional<std::tuple<std::decay_t<Args>...>> values;
        int calls = 0;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

inline CardDavClient::Reply awaitReply(CardDavClient& client, const QByteArray& verb, const QUrl& url,
                                       const QByteArray& body = {}, const CardDavClient::Headers& headers = {})
{
    Awaited<const CardDavClient::Reply&> reply;
    client.send(verb, url, body, headers, reply.answer());
    return reply.wait() ? reply.get<0>() : CardDavClient::Reply();
}

// A real CardDAV server on 127.0.0.1 with a temporary store, for as long as the object lives.
class DavServer
{
public:
    enum Kind {
        Radicale, // with a user and password
        Xandikos, // no login; its own address book at /user/contacts/addressbook/
        Memdav,   // the benchmark's server kept in memory (its script given), with a user and password
    };

    static constexpr const char* User = "mario";
    static constexpr const char* Password = "segreto-di-prova";

    explicit DavServer(Kind kind, QString script = {})
        : m_kind(kind)
        , m_script(std::move(script))
    {
    }

    ~DavServer() { stop(); }

    // Started on a free port. The port is found free and then given to the server, and another
    // program may take it in between: a server that could not listen is started again elsewhere.
    bool start()
    {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (startOnFreePort())
                return true;
            stop();
        }
        return false;
    }

    QUrl url(const QString& path = QStringLiteral("/")) const
    {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
    }
    QString user() const { return m_kind != Xandikos ? QString::fromLatin1(User) : QString(); }
    QString password() const { return m_kind != Xandikos ? QString::fromLatin1(Password) : QString(); }
    Kind kind() const { return m_kind; }
    // A new, empty address book.
    QUrl newBook()
    {
        const QString home = m_kind != Xandikos ? QStringLiteral("/mario/") : QStringLiteral("/user/contacts/");
        const QUrl book = url(home + QStringLiteral("rubrica%1/").arg(++m_books));
        const QByteArray body =
            "<?xml version=\"1.0\"?><mkcol xmlns=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:carddav\">"
            "<set><prop><resourcetype><collection/><C:addressbook/></resourcetype>"
            "<displayname>Prova</displayname></prop></set></mkcol>";
        CardDavClient client(url(), user(), password());
        const CardDavClient::Reply r = awaitReply(client, "MKCOL", book, body);
        if (!r.ok())
            qWarning() << "MKCOL" << r.status << r.error;
        return book;
    }
    int books() const { return m_books; }
    QString stateDir() const { return m_dir.filePath(QStringLiteral("state")); }

private:
    bool startOnFreePort()
    {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            return false;
        m_port = probe.serverPort();
        probe.close();
        const QString store = m_dir.filePath(QStringLiteral("store"));
        QDir().mkpath(store);
        // Its log stays beside its store; a failing test can read it there.
        m_process.setStandardOutputFile(m_dir.filePath(QStringLiteral("log")));
        m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("log")), QIODevice::Append);
        if (m_kind == Radicale) {
            const QString users = m_dir.filePath(QStringLiteral("users"));
            QFile f(users);
            if (!f.open(QIODevice::WriteOnly))
                return false;
            f.write(QByteArray(User) + ':' + Password + '\n');
            f.close();
            m_process.start(QStringLiteral("radicale"),
                            {QStringLiteral("--server-hosts"), QStringLiteral("127.0.0.1:%1").arg(m_port),
                             QStringLiteral("--storage-filesystem-folder"), store, QStringLiteral("--auth-type"),
                             QStringLiteral("htpasswd"), QStringLiteral("--auth-htpasswd-filename"), users,
                             QStringLiteral("--auth-htpasswd-encryption"), QStringLiteral("plain"),
                             QStringLiteral("--logging-level"), QStringLiteral("warning")});
        } else if (m_kind == Memdav) {
            m_process.start(QStringLiteral("python3"),
                            {m_script, QStringLiteral("--port"), QString::number(m_port), QStringLiteral("--user"),
                             QString::fromLatin1(User), QStringLiteral("--password"), QString::fromLatin1(Password)});
        } else {
            m_process.start(QStringLiteral("xandikos"),
                            {QStringLiteral("--defaults"), QStringLiteral("-d"), store, QStringLiteral("-l"),
                             QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(m_port)});
        }
        if (!m_process.waitForStarted(10000))
            return false;
        // Up when it takes connections; a loaded machine may need a while.
        for (int i = 0; i < 300; ++i) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, m_port);
            // Connected while still running: ours listens there, not another program.
            if (s.waitForConnected(200) && m_process.state() == QProcess::Running)
                return true;
            if (m_process.state() == QProcess::NotRunning)
                return false;
            QTest::qWait(100);
        }
        return false;
    }

    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    Kind m_kind;
    QString m_script;
    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    int m_books = 0;
};
