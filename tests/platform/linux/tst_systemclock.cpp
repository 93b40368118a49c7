/*
 * Runs LinuxSystemClock against python-dbusmock's timedated template, served on a dbus-daemon that
 * the test starts itself. initTestCase starts that daemon, then points DBUS_SYSTEM_BUS_ADDRESS at
 * it for both this process and the mock, so the clock's system-bus calls reach the mock. Before
 * each test, init empties the mock's call log. Each test drives the clock and then reads back the
 * SetTime calls through the mock's control interface. The whole case is skipped when dbus-daemon
 * or dbusmock is missing, and cleanupTestCase stops the mock first and the daemon last.
 */
#include "platform/linux/LinuxSystemClock.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

namespace {

// Well-known name and object path of timedated, which the mock registers in place of the real
// service.
const QString kService = QStringLiteral("org.freedesktop.timedate1");
const QString kPath = QStringLiteral("/org/freedesktop/timedate1");
// Control interface that dbusmock adds beside the mocked one, used for GetCalls, ClearCalls and
// AddMethod.
const QString kMockInterface = QStringLiteral("org.freedesktop.DBus.Mock");
const QString kPython = QStringLiteral("/usr/bin/python3");

// The three arguments of one recorded SetTime call: microseconds since the epoch in UTC, whether
// the time is relative, and whether the change may ask the user interactively.
struct SetTimeCall
{
    qlonglong usecUtc = 0;
    bool relative = true;
    bool interactive = false;
};

// An argument recorded as a variant may arrive wrapped once more.
QVariant unwrap(const QVariant& value)
{
    // dbusmock logs arguments as variants, so a value can arrive as a QDBusVariant holding the
    // real one; this peels off one layer and leaves other values as they are.
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

// The clock's bus path against a stand-in timedated on a private bus: the machine's own
// clock is never asked.
class TestSystemClock : public QObject
{
    Q_OBJECT

private:
    QString m_address;
    qint64 m_busPid = 0;
    QProcess m_mock;

    // Separate named connection to the private bus, used to talk to the mock directly and not
    // through the clock under test.
    QDBusConnection mockBus() { return QDBusConnection::connectToBus(m_address, QStringLiteral("mock-check")); }

    // Blocking call to a method of the mock's control interface on the timedated object; the reply
    // or error message is returned to the caller to check.
    QDBusMessage callMock(const QString& method, const QVariantList& args = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kMockInterface, method);
        call.setArguments(args);
        return mockBus().call(call);
    }

    // GetCalls answers with an array of (timestamp, method, arguments) structures, which is walked
    // here with QDBusArgument. An error reply gives an empty list, so a following count check
    // fails instead of reading garbage.
    QList<SetTimeCall> setTimeCalls()
    {
        const QDBusMessage reply = callMock(QStringLiteral("GetCalls"));
        QList<SetTimeCall> calls;
        if (reply.type() != QDBusMessage::ReplyMessage)
            return calls;
        const QDBusArgument array = reply.arguments().at(0).value<QDBusArgument>();
        array.beginArray();
        while (!array.atEnd()) {
            qulonglong timestamp = 0;
            QString method;
            QVariantList args;
            array.beginStructure();
            array >> timestamp >> method >> args;
            array.endStructure();
            // Calls to any other method of the mock are left out, so only SetTime is counted.
            if (method != QLatin1String("SetTime"))
                continue;
            SetTimeCall call;
            // A missing argument comes back from value() as an invalid variant, which reads as 0
            // or false.
            call.usecUtc = unwrap(args.value(0)).toLongLong();
            call.relative = unwrap(args.value(1)).toBool();
            call.interactive = unwrap(args.value(2)).toBool();
            calls << call;
        }
        array.endArray();
        return calls;
    }

    // The clock falls back on clock_settime when no timedated answers; it must never
    // get that far here.
    bool mockIsServing()
    {
        QDBusConnection bus = mockBus();
        // Both checks are needed: the connection can exist before the mock has claimed the
        // timedated name.
        return bus.isConnected() && bus.interface()->isServiceRegistered(kService);
    }

private slots:
    void initTestCase()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed");
        // A non-zero exit code means python3 could not import dbusmock, or could not run at all.
        if (QProcess::execute(kPython, {QStringLiteral("-c"), QStringLiteral("import dbusmock")}) != 0)
            QSKIP("python3-dbusmock is not installed");

        QProcess bus;
        // With --fork the daemon detaches and this QProcess finishes, so waitForFinished returns.
        // Both print options write to standard output, and the code takes the first line as the
        // address and the second as the pid.
        bus.start(daemon, {QStringLiteral("--session"), QStringLiteral("--fork"), QStringLiteral("--print-address=1"),
                           QStringLiteral("--print-pid=1")});
        QVERIFY(bus.waitForFinished(10000));
        const QStringList lines = QString::fromLocal8Bit(bus.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 2);
        m_address = lines[0].trimmed();
        // The pid is kept because the forked daemon is no child of any QProcess; cleanupTestCase
        // has to kill it by hand.
        m_busPid = lines[1].trimmed().toLongLong();
        QVERIFY(m_busPid > 0);

        // The clock under test talks to the system bus: point it at the private one.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", m_address.toLocal8Bit());
        // The mock gets the same variable, so the template, which uses the system bus, registers
        // on the private daemon.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_address);
        m_mock.setProcessEnvironment(env);
        // The mock's error output goes to the test's own output, so a failing template shows its
        // traceback.
        m_mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_mock.start(kPython, {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--template"),
                               QStringLiteral("timedated")});
        QVERIFY(m_mock.waitForStarted());
        // Polls for up to 15 seconds until the mock has registered the timedated name.
        QTRY_VERIFY_WITH_TIMEOUT(mockIsServing(), 15000);
        // Checks that this process's own system-bus connection, created from the variable set
        // above, has connected.
        QCOMPARE(QDBusConnection::systemBus().baseService().isEmpty(), false);
    }

    // The mock is stopped before the bus it is registered on; the daemon gets SIGTERM only if its
    // pid was read.
    void cleanupTestCase()
    {
        if (m_mock.state() != QProcess::NotRunning) {
            m_mock.terminate();
            m_mock.waitForFinished(5000);
        }
        if (m_busPid > 0)
            ::kill(static_cast<pid_t>(m_busPid), SIGTERM);
    }

    // Clearing the log makes each test see only the calls its own clock makes.
    void init()
    {
        QVERIFY(mockIsServing());
        QCOMPARE(callMock(QStringLiteral("ClearCalls")).type(), QDBusMessage::ReplyMessage);
    }

    // The wall clock is read just before and just after setDate, which bounds the time of day the
    // clock may send. The one SetTime must be absolute and interactive, and its microseconds
    // divided by 1000 give the milliseconds compared.
    void setDateKeepsTheTimeOfDay()
    {
        LinuxSystemClock clock;
        const QDate target(2030, 5, 17);
        const QDateTime before = QDateTime::currentDateTime();
        const ClockResult result = clock.setDate(target);
        const QDateTime after = QDateTime::currentDateTime();
        QVERIFY2(result.ok, qPrintable(result.reason));

        const QList<SetTimeCall> calls = setTimeCalls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].relative, false);
        QCOMPARE(calls[0].interactive, true);
        const QDateTime sent = QDateTime::fromMSecsSinceEpoch(calls[0].usecUtc / 1000);
        QCOMPARE(sent.date(), target);
        // The window runs from 1 ms before to 1 s after, which allows for rounding of the
        // microseconds and for a slow bus round trip.
        QVERIFY(sent.time() >= before.time().addMSecs(-1) && sent.time() <= after.time().addSecs(1));
    }

    // The expected value is today's local date at 07:08:09, as milliseconds since the epoch times
    // 1000. For example, a millisecond value M must arrive as M·1000 microseconds.
    void setTimeOfDayKeepsTheDate()
    {
        LinuxSystemClock clock;
        const ClockResult result = clock.setTimeOfDay(QTime(7, 8, 9));
        QVERIFY2(result.ok, qPrintable(result.reason));
        const QList<SetTimeCall> calls = setTimeCalls();
        QCOMPARE(calls.size(), 1);
        QCOMPARE(calls[0].usecUtc, QDateTime(QDate::currentDate(), QTime(7, 8, 9)).toMSecsSinceEpoch() * 1000);
        QCOMPARE(calls[0].relative, false);
        QCOMPARE(calls[0].interactive, true);
    }

    // AddMethod replaces the template's SetTime with one that raises the named error. Its input
    // signature "xbb" (int64, bool, bool) matches the clock's call, and it has no output.
    void refusalGivesTheReason()
    {
        // The stand-in refuses as timedated does while automatic synchronisation is on.
        const QDBusMessage added = callMock(
            QStringLiteral("AddMethod"),
            {kService, QStringLiteral("SetTime"), QStringLiteral("xbb"), QString(),
             QStringLiteral("raise dbus.exceptions.DBusException('Automatic time synchronization is enabled', "
                            "name='org.freedesktop.timedate1.AutomaticTimeSyncEnabled')")});
        QCOMPARE(added.type(), QDBusMessage::ReplyMessage);

        LinuxSystemClock clock;
        const ClockResult result = clock.setDate(QDate(2030, 5, 17));
        QVERIFY(!result.ok);
        // The reason must carry the Italian phrase, which shows that the named D-Bus error is
        // turned into the clock's own message.
        QVERIFY2(result.reason.contains(QStringLiteral("sincronizzazione automatica")), qPrintable(result.reason));
    }
};

// No GUI application object: only Qt Core and Qt D-Bus are used.
QTEST_GUILESS_MAIN(TestSystemClock)
#include "tst_systemclock.moc"
