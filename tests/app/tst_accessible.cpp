// The windows as a screen reader reads them: the accessible tree over AT-SPI, read by a Python
// client (pyatspi) on a private session bus with its own accessibility bus, both started by this
// suite, while the windows are on a private Xvfb display.
#include "Controls.h"
#include "FakePlatform.h"
#include "XSession.h"

#include "app/frmAbout.h"
#include "app/frmTime1.h"
#include "calendar/frmPopcal.h"
#include "cipher/frmPassword.h"
#include "ui/ClassicStyle.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <memory>

namespace {

// One accessible object as the reader reports it on one JSON line: the title of its top-level
// window, its AT-SPI role and name, its description, its states, and a path that tells apart
// controls of the same role in a failure message.
struct Node
{
    QString window;
    QString role;
    QString name;
    QString description;
    // A set, so a test asks for one state by name and the order of the reader's array does not
    // matter.
    QSet<QString> states;
    QString path;
};

// The roles of the controls a user reaches and acts on, and of the pictures; a label is read by its
// text (the hint line is empty until there is something to say).
const QSet<QString> ControlRoles{"push button",   "toggle button", "check box", "radio button", "text",
                                 "password text", "combo box",     "page tab",  "spin button",  "entry",
                                 "list",          "slider",        "image"};

// A private session bus and the accessibility bus launcher on it; stopped with this object.
class AccessibilityBus
{
public:
    // The environment is changed in this process, so the QApplication that main builds after this
    // object, and the reader it starts later, both find the private bus. On any failure m_error is
    // set and the constructor stops, leaving nothing further started.
    AccessibilityBus()
    {
        QProcess daemon;
        daemon.start(QStringLiteral("dbus-daemon"),
                     {QStringLiteral("--session"), QStringLiteral("--fork"), QStringLiteral("--print-address=1"),
                      QStringLiteral("--print-pid=1")});
        // With --fork the started process exits once the daemon is running, so waiting for it to
        // finish is how the start is detected; a timeout or non-zero exit counts as failure.
        if (!daemon.waitForFinished(20000) || daemon.exitCode() != 0) {
            m_error = QStringLiteral("dbus-daemon did not start");
            return;
        }
        // Both --print-address=1 and --print-pid=1 write to standard output, the address first and
        // the pid on the next line; fewer than two lines means one of them is missing.
        const QList<QByteArray> lines = daemon.readAllStandardOutput().trimmed().split('\n');
        if (lines.size() < 2) {
            m_error = QStringLiteral("dbus-daemon gave no address");
            return;
        }
        // The forked daemon is not a child that a QProcess tracks, so its pid is kept for the
        // destructor; an unreadable pid converts to 0, and 0 makes the destructor leave it alone.
        m_daemonPid = lines.at(1).trimmed().toLongLong();
        qputenv("DBUS_SESSION_BUS_ADDRESS", lines.at(0).trimmed());
        // Asks Qt to keep its AT-SPI bridge active although no screen reader has asked for it.
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        qunsetenv("NO_AT_BRIDGE");
        // The launcher's output goes nowhere rather than into a pipe nobody reads, and stays out
        // of the test log.
        m_launcher.setStandardOutputFile(QProcess::nullDevice());
        m_launcher.setStandardErrorFile(QProcess::nullDevice());
        m_launcher.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"), {QStringLiteral("--launch-immediately")});
        // Only the start is checked: the launcher keeps running for the whole suite and is stopped
        // by the destructor.
        if (!m_launcher.waitForStarted(10000))
            m_error = QStringLiteral("at-spi-bus-launcher did not start (scripts/install-deps.sh installs it)");
    }

    // main declares this object after the display and before QApplication, so the application is
    // gone before the buses are stopped. The launcher gets a polite stop and then a kill after
    // five seconds; the daemon only gets SIGTERM, since it cannot be waited for.
    ~AccessibilityBus()
    {
        if (m_launcher.state() != QProcess::NotRunning) {
            m_launcher.terminate();
            if (!m_launcher.waitForFinished(5000)) {
                m_launcher.kill();
                m_launcher.waitForFinished(5000);
            }
        }
        if (m_daemonPid > 0)
            ::kill(pid_t(m_daemonPid), SIGTERM);
    }

    // Empty when both the daemon and the launcher started.
    QString error() const { return m_error; }

private:
    QString m_error;
    qint64 m_daemonPid = 0;
    QProcess m_launcher;
};

} // namespace

// The windows are built and the tree read only once, in initTestCase; each test checks that
// snapshot, so the states are those the controls had when the reader ran.
class TestAccessible : public QObject
{
    Q_OBJECT

    FakePlatform m_fake;
    std::unique_ptr<frmTime1> m_main;
    std::unique_ptr<frmPopcal> m_date;
    std::unique_ptr<frmAbout> m_about;
    std::unique_ptr<frmPassword> m_password;
    QList<Node> m_tree;

    // Returns every match, since two windows or tabs may hold controls of the same role and name;
    // an empty list means nothing matched.
    QList<Node> nodes(const QString& window, const QString& role, const QString& name) const
    {
        QList<Node> found;
        for (const Node& n : m_tree)
            if (n.window == window && n.role == role && n.name == name)
                found << n;
        return found;
    }

private slots:
    void initTestCase()
    {
        ClassicStyle::install();
        m_main = std::make_unique<frmTime1>(m_fake.context());
        whenModal([](QWidget* about) { about->findChild<QPushButton*>("CmdChiudi")->click(); });
        m_main->startUp(); // which disables the encoding buttons while no file is chosen
        // Three more top-level windows are shown beside the main one, so the reader sees the four
        // titles that everyControlHasAName looks for.
        m_date = std::make_unique<frmPopcal>(m_fake.context(), nullptr);
        m_date->show();
        m_about = std::make_unique<frmAbout>(m_fake.context());
        m_about->show();
        m_password = std::make_unique<frmPassword>(m_fake.context(), nullptr);
        m_password->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_password.get()));

        // The reader asks the program over the bus: the program's loop answers meanwhile.
        QProcess reader;
        // QTest::qWaitFor keeps processing events while it polls, which a blocking waitForFinished
        // would not; a reader still running after two minutes fails the test and is killed when
        // the QProcess goes out of scope.
        reader.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(PRAVENTO_ATSPI_TREE), QCoreApplication::applicationName()});
        QVERIFY(QTest::qWaitFor([&] { return reader.state() == QProcess::NotRunning; }, 120000));
        // On a failing exit the reader's error output becomes the failure message.
        QVERIFY2(reader.exitCode() == 0, reader.readAllStandardError().constData());
        // One JSON object per line; the empty piece after the final newline is skipped.
        for (const QByteArray& line : reader.readAllStandardOutput().split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            // A line that is not a JSON object gives an empty object, hence a node with an empty
            // role, which no test counts as a control.
            const QJsonObject o = QJsonDocument::fromJson(line).object();
            Node n{o.value("window").toString(),
                   o.value("role").toString(),
                   o.value("name").toString(),
                   o.value("description").toString(),
                   {},
                   o.value("path").toString()};
            for (const QJsonValue& s : o.value("states").toArray())
                n.states.insert(s.toString());
            m_tree << n;
        }
        // More than fifty nodes shows that the reader saw the windows' contents and not only their
        // frames.
        QVERIFY(m_tree.size() > 50);
    }

    // Every control of every window and tab, hidden tabs included, has a name to be announced by.
    void everyControlHasAName()
    {
        // All nameless controls are gathered before failing, so one run lists them all; a name
        // made only of spaces counts as none.
        QStringList nameless;
        QSet<QString> windows;
        for (const Node& n : std::as_const(m_tree)) {
            windows.insert(n.window);
            if (ControlRoles.contains(n.role) && n.name.trimmed().isEmpty())
                nameless << QStringLiteral("%1: %2 (%3)").arg(n.window, n.role, n.path);
        }
        QVERIFY2(nameless.isEmpty(), qPrintable(nameless.join('\n')));
        // The titles are compared exactly, trailing and double spaces included; a failure lists
        // the titles that were found.
        for (const char* w : {"Pravento 1.0", "Calendario - Pravento", "About ", "Pravento 1.0  - Password"})
            QVERIFY2(windows.contains(w), qPrintable(QStringList(windows.values()).join(", ")));
    }

    // Roles and states as the controls stand: the selected option and tab, disabled buttons.
    void rolesAndStates_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("present");
        const QString main = QStringLiteral("Pravento 1.0");
        // Each row names one control by window, role and name, and one state that must be present
        // or absent; "Sistema " keeps its trailing space to match exactly.
        QTest::newRow("option selected") << main << "radio button"
                                         << "off"
                                         << "checked" << true;
        QTest::newRow("option not selected") << main << "radio button"
                                             << "on"
                                             << "checked" << false;
        QTest::newRow("tab selected") << main << "page tab"
                                      << "Sistema "
                                      << "selected" << true;
        QTest::newRow("tab not selected") << main << "page tab"
                                          << "Rubrica"
                                          << "selected" << false;
        QTest::newRow("check box") << main << "check box"
                                   << "Posiziona sfondo"
                                   << "checked" << false;
        QTest::newRow("time field") << main << "text"
                                    << "Imposta ora"
                                    << "editable" << true;
        QTest::newRow("address field") << main << "text"
                                       << "Nome"
                                       << "editable" << true;
        QTest::newRow("record arrow") << main << "push button"
                                      << "Scheda successiva"
                                      << "focusable" << true;
        QTest::newRow("button enabled") << main << "push button"
                                        << "Seleziona"
                                        << "enabled" << true;
        // This row holds only because startUp disabled the encoding buttons.
        QTest::newRow("button disabled") << main << "push button"
                                         << "Codifica"
                                         << "enabled" << false;
        QTest::newRow("date box") << "Calendario - Pravento"
                                  << "text"
                                  << "Nuova selezione"
                                  << "editable" << true;
        QTest::newRow("password box") << "Pravento 1.0  - Password"
                                      << "password text"
                                      << "Digitare la password..."
                                      << "editable" << true;
    }
    void rolesAndStates()
    {
        QFETCH(QString, window);
        QFETCH(QString, role);
        QFETCH(QString, name);
        QFETCH(QString, state);
        QFETCH(bool, present);
        const QList<Node> found = nodes(window, role, name);
        // A control that is not found fails here instead of passing with nothing checked.
        QVERIFY2(!found.isEmpty(), qPrintable(QStringLiteral("no %1 named \"%2\"").arg(role, name)));
        for (const Node& n : found)
            QVERIFY2(n.states.contains(state) == present, qPrintable(QStringList(n.states.values()).join(' ')));
    }
};

int main(int argc, char* argv[])
{
    // The display comes first and the buses second, because QApplication connects to both when it
    // is built.
    XSession session(QStringLiteral("1280x1024x24"), QString());
    if (!session.error().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(session.error()));
        return 1;
    }
    AccessibilityBus bus;
    if (!bus.error().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(bus.error()));
        return 1;
    }
    QApplication app(argc, argv);
    TestAccessible test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accessible.moc"
