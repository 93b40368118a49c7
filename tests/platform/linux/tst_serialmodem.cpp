// The modem backend against a pseudo-terminal whose other side plays the modem, and the
// telephone link against a "tel:" handler registered by the test.
#include "platform/linux/LinuxTelephoneLink.h"
#include "platform/linux/ModemModule.h"
#include "platform/linux/SerialModem.h"

#include <QDesktopServices>
#include <QSerialPort>
#include <QTest>
#include <QUrl>

#include <atomic>
#include <functional>
#include <mutex>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// The modem's side of a pseudo-terminal: reads command lines and answers each as told.
class FakeModemLine
{
public:
    // What to send back for a line; "" sends nothing, "<vanish>" closes the line.
    std::function<QByteArray(const QByteArray&)> answer;

    // Opens a pseudo-terminal in raw mode, so the slave side passes bytes unchanged, with no echo
    // and no CR-to-NL translation. That way the modem side sees the '\r' that ends each command.
    // If openpty fails the name stays empty, which the first test checks.
    FakeModemLine()
    {
        char name[256] = {};
        struct termios raw;
        cfmakeraw(&raw);
        if (openpty(&m_master, &m_slave, name, &raw, nullptr) == 0)
            m_name = QString::fromLocal8Bit(name);
        // The thread starts only after the descriptors are set, so run reads the master as opened.
        m_thread = std::thread([this] { run(); });
    }
    // Stop, then join, then close: the master is closed only once run can no longer be polling or
    // writing it. The join waits at most about one 50 ms poll plus any reply in progress.
    ~FakeModemLine()
    {
        m_stop = true;
        m_thread.join();
        closeMaster();
        // The slave opened here stays open for the fake's whole life and is closed only after the
        // thread is gone.
        if (m_slave >= 0)
            ::close(m_slave);
    }
    QString port() const { return m_name; }
    // Returns a copy taken under the lock, because the thread appends to the list while the test
    // runs.
    QList<QByteArray> lines() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }

private:
    // Closing and resetting under the lock keeps run's snapshot of the descriptor consistent.
    // Resetting to -1 also makes a later call, from the destructor after "<vanish>", close
    // nothing.
    void closeMaster()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }
    // Polls with a 50 ms timeout so m_stop is checked at least that often. It collects input in
    // pending, splits it at '\r', records each non-empty trimmed line and writes the reply chosen
    // by answer.
    void run()
    {
        QByteArray pending;
        while (!m_stop) {
            int fd;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                fd = m_master;
            }
            // A closed master, after "<vanish>", ends the thread for good.
            if (fd < 0)
                return;
            struct pollfd p = {fd, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0 || !(p.revents & POLLIN))
                continue;
            char buffer[256];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            // A failed or empty read is ignored and the loop polls again.
            if (n <= 0)
                continue;
            pending.append(buffer, int(n));
            int end;
            // For input "AT\rATZ\r" this yields "AT" and then "ATZ". A tail with no '\r' yet stays
            // in pending for the next read.
            while ((end = pending.indexOf('\r')) >= 0) {
                const QByteArray line = pending.left(end).trimmed();
                pending.remove(0, end + 1);
                // Blank lines, such as a stray "\n" left by the port, are neither recorded nor
                // answered.
                if (line.isEmpty())
                    continue;
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_lines << line;
                }
                // With no answer function set, every command gets "OK".
                const QByteArray reply = answer ? answer(line) : QByteArray("OK");
                if (reply == "<vanish>") {
                    closeMaster();
                    return;
                }
                if (!reply.isEmpty()) {
                    // A modem echoes the command before its result.
                    const QByteArray out = line + "\r\r\n" + reply + "\r\n";
                    // Once a write fails the thread ends, so no later command is recorded.
                    if (::write(fd, out.constData(), size_t(out.size())) < 0)
                        return;
                }
            }
        }
    }

    // The master is the modem's end used by the thread; the slave's path is what the code under
    // test opens.
    int m_master = -1, m_slave = -1;
    QString m_name;
    // Atomic because the destructor sets it on the test's thread while run reads it on its own.
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    // Mutable so that const lines() can lock it; it guards m_master and m_lines.
    mutable std::mutex m_mutex;
    QList<QByteArray> m_lines;
};

// True when nobody holds the port: serial ports are opened for one user at a time.
bool portIsFree(const QString& name)
{
    // The probe is closed at once, so the check itself never keeps the port held.
    QSerialPort probe;
    probe.setPortName(name);
    const bool free = probe.open(QIODevice::ReadWrite);
    probe.close();
    return free;
}

// Keeps every URL handed to its open slot, so the test can see what the telephone link asked the
// desktop to open.
class TelHandler : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // The slot's name has to match the method name given to QDesktopServices::setUrlHandler.
    void open(const QUrl& url) { urls << url; }
};

} // namespace

class tst_SerialModem : public QObject
{
    Q_OBJECT

private slots:
    // Three candidates are probed: a path that does not exist, a line that never answers and a
    // line that answers "OK". Only the last may be listed, it must have received nothing but the
    // probe's "AT", and both real ports must be released afterwards.
    void probeFindsTheModem()
    {
        FakeModemLine line;
        QVERIFY(!line.port().isEmpty());
        FakeModemLine silent;
        silent.answer = [](const QByteArray&) { return QByteArray(); };
        SerialModem modem({"/dev/no-such-port", silent.port(), line.port()});
        // Bounds the wait on the silent line to one second.
        modem.probeTimeout = 1000;
        QCOMPARE(modem.ports(), QStringList{line.port()});
        QCOMPARE(line.lines(), QList<QByteArray>{"AT"});
        QVERIFY(portIsFree(line.port()));
        QVERIFY(portIsFree(silent.port()));
    }

    void dial_data()
    {
        // Per row: the modem's answer to the dial command, whether dial should succeed, and the
        // reason expected. An empty reason means only that some reason is given.
        QTest::addColumn<QByteArray>("dialAnswer");
        QTest::addColumn<bool>("dialled");
        QTest::addColumn<QString>("error");
        QTest::newRow("OK") << QByteArray("OK") << true << "";
        QTest::newRow("NO CARRIER") << QByteArray("NO CARRIER") << false
                                    << QString::fromUtf8("La chiamata non è riuscita.");
        QTest::newRow("ERROR") << QByteArray("ERROR") << false << "Il modem ha rifiutato il comando.";
        QTest::newRow("BUSY") << QByteArray("BUSY") << false << QString::fromUtf8("Il numero è occupato.");
        // The modem side closes at the dial command, so the reason text is not compared.
        QTest::newRow("line vanishes") << QByteArray("<vanish>") << false << "";
    }
    void dial()
    {
        QFETCH(QByteArray, dialAnswer);
        QFETCH(bool, dialled);
        QFETCH(QString, error);
        FakeModemLine line;
        // Only commands starting with "ATD" get the row's answer; the reset and hang-up commands
        // get "OK".
        line.answer = [&](const QByteArray& command) {
            return command.startsWith("ATD") ? dialAnswer : QByteArray("OK");
        };
        SerialModem modem({line.port()});
        modem.dialTimeout = 20000; // the answer comes at once; this only bounds a stalled test
        QString why;
        QCOMPARE(modem.dial(line.port(), "0551234", why), dialled);
        if (dialled) {
            // After a successful dial the modem keeps the port open until hangUp.
            QVERIFY(!portIsFree(line.port())); // held while the call is up
            modem.hangUp();
            // The exchange is a reset, then the number after "ATDT" with a trailing semicolon,
            // then the hang-up.
            QCOMPARE(line.lines(), (QList<QByteArray>{"ATZ", "ATDT0551234;", "ATH"}));
        } else {
            QVERIFY(!why.isEmpty());
            if (!error.isEmpty())
                QCOMPARE(why, error);
            QCOMPARE(line.lines(), (QList<QByteArray>{"ATZ", "ATDT0551234;"}));
            modem.hangUp(); // nothing to hang up: no command goes out
            // Still two lines, which proves hangUp sent nothing after the failed call.
            QCOMPARE(line.lines().size(), 2);
        }
        // Skipped for the row whose modem side has closed.
        if (dialAnswer != "<vanish>")
            QVERIFY(portIsFree(line.port()));
    }

    void silentModemTimesOut()
    {
        FakeModemLine line;
        line.answer = [](const QByteArray&) { return QByteArray(); };
        SerialModem modem({line.port()});
        // Makes the unanswered reset give up after 300 ms; the port must still be released.
        modem.commandTimeout = 300;
        QString why;
        QVERIFY(!modem.dial(line.port(), "055", why));
        QCOMPARE(why, "Il modem non risponde.");
        QVERIFY(portIsFree(line.port()));
    }

    // The program's modem comes from its module on first use; with no module there is no
    // modem, and dialling says why.
    void modemFromItsModule()
    {
        FakeModemLine line;
        // ModemModule takes the folders to search for the module and the candidate ports. A folder
        // that does not exist leaves no module: no ports, a dial that fails naming the module
        // file, and nothing sent on the line.
        ModemModule missing({QStringLiteral("/no/such/folder")}, {line.port()});
        QVERIFY(missing.ports().isEmpty());
        QString why;
        QVERIFY(!missing.dial(line.port(), "055", why));
        QVERIFY2(why.contains("pravento-modem.so"), qPrintable(why));
        QVERIFY(line.lines().isEmpty());

        // The module is looked for in a missing folder first and then in PV_MODEM_MODULE_DIR. It
        // is loaded only when ports() is first asked.
        ModemModule module({QStringLiteral("/no/such/folder"), QStringLiteral(PV_MODEM_MODULE_DIR)}, {line.port()});
        QVERIFY(!module.loaded());
        QCOMPARE(module.ports(), QStringList{line.port()});
        QVERIFY(module.loaded());
        QVERIFY(module.dial(line.port(), "0551234", why));
        module.hangUp();
        // The "AT" comes from the probe done by ports(), followed by the same reset, dial and
        // hang-up as in dial().
        QCOMPARE(line.lines(), (QList<QByteArray>{"AT", "ATZ", "ATDT0551234;", "ATH"}));
        QVERIFY(portIsFree(line.port()));
    }

    // call turns a number into a "tel:" URL for the registered handler. An empty number returns
    // false and reaches the handler not at all. The handler is removed at the end so it does not
    // outlive the local object.
    void telephoneLinkReachesTheHandler()
    {
        TelHandler handler;
        QDesktopServices::setUrlHandler("tel", &handler, "open");
        LinuxTelephoneLink link;
        QVERIFY(link.call("+390551234"));
        QCOMPARE(handler.urls, QList<QUrl>{QUrl("tel:+390551234")});
        QVERIFY(!link.call(QString()));
        QCOMPARE(handler.urls.size(), 1);
        QDesktopServices::unsetUrlHandler("tel");
    }
};

// Unlike the other tests, this one creates a GUI application object, because QDesktopServices
// belongs to Qt GUI.
QTEST_MAIN(tst_SerialModem)
#include "tst_serialmodem.moc"
