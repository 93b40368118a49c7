#include "PrivateBus.h"
#include "platform/linux/PlasmaWallpaper.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>
#include <QUrl>

namespace {

// The bus name and object path the mock registers; its control methods and the mocked
// org.kde.PlasmaShell interface both live on this one object.
const QString kService = QStringLiteral("org.kde.plasmashell");
const QString kPath = QStringLiteral("/PlasmaShell");
// Used both to probe whether dbusmock imports and to run it as a module.
const QString kPython = QStringLiteral("/usr/bin/python3");

// Runs a desktop script in Node against two stand-in desktops and returns, as JSON, what it
// did to them: [[desktop, "plugin", name], [desktop, "write", group, key, value], ...] and
// whether anything else was reached.
const char* kHarness = R"JS(
const script = require('fs').readFileSync(0, 'utf8');
const log = [];
let escaped = false;
function desktop(id) {
    let group = [];
    return {
        set wallpaperPlugin(v) { log.push([id, 'plugin', v]); },
        set currentConfigGroup(v) { group = Array.from(v); },
        writeConfig(k, v) { log.push([id, 'write', group.join('/'), k, v]); },
    };
}
globalThis.desktops = () => [desktop(0), desktop(1)];
globalThis.print = () => { escaped = true; };
try { new Function(script)(); } catch (e) { console.log(JSON.stringify({error: String(e)})); process.exit(0); }
console.log(JSON.stringify({log, escaped}));
)JS";

} // namespace

// Plasma's wallpaper through a stand-in plasmashell (python3-dbusmock) on a private
// session bus, which records each script sent.
class TestPlasmaWallpaper : public QObject
{
    Q_OBJECT

    PrivateBus m_bus;
    // The mock process lives for the whole test case, until cleanupTestCase or noShellIsReported
    // stops it.
    QProcess m_mock;

    // Calls a method on the mock's own control interface and blocks until it replies; an error
    // reply comes back as an ErrorMessage rather than throwing.
    QDBusMessage mock(const QString& method, const QVariantList& args = {})
    {
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Mock"),
                                                           method);
        call.setArguments(args);
        return QDBusConnection::sessionBus().call(call);
    }

    // AddMethod takes the interface, the method name, in and out signatures "s" and "s", and
    // Python code that dbusmock runs on each call; adding the method again replaces the previous
    // code, which is how each test sets the shell's answer.
    void answerScripts(const QString& code)
    {
        const QDBusMessage reply = mock(QStringLiteral("AddMethod"),
                                        {QStringLiteral("org.kde.PlasmaShell"), QStringLiteral("evaluateScript"),
                                         QStringLiteral("s"), QStringLiteral("s"), code});
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    }

    // GetCalls yields an array of (timestamp, method, args) structures; only evaluateScript calls
    // are kept. If the call fails, the empty list makes the caller's size check fail.
    QStringList scripts()
    {
        QStringList out;
        const QDBusMessage reply = mock(QStringLiteral("GetCalls"));
        if (reply.type() != QDBusMessage::ReplyMessage)
            return out;
        const QDBusArgument array = reply.arguments().at(0).value<QDBusArgument>();
        array.beginArray();
        while (!array.atEnd()) {
            qulonglong when = 0;
            QString method;
            QVariantList args;
            array.beginStructure();
            array >> when >> method >> args;
            array.endStructure();
            // The first argument may arrive wrapped in a D-Bus variant; it is unwrapped before
            // toString, and an empty args list gives an invalid QVariant and so an empty string.
            QVariant a = args.value(0);
            if (a.metaType() == QMetaType::fromType<QDBusVariant>())
                a = a.value<QDBusVariant>().variant();
            if (method == QLatin1String("evaluateScript"))
                out << a.toString();
        }
        array.endArray();
        return out;
    }

    // What the script does to two desktops, run in Node.
    QJsonObject runInNode(const QString& script)
    {
        QProcess node;
        node.start(QStringLiteral("node"), {QStringLiteral("-e"), QString::fromUtf8(kHarness)});
        if (!node.waitForStarted(20000))
            return {};
        // The harness reads the script from standard input, so closing the write channel is
        // required or readFileSync(0) never reaches end of file.
        node.write(script.toUtf8());
        node.closeWriteChannel();
        node.waitForFinished(60000);
        // A node that failed to start, or output that is not JSON, yields an empty object, which
        // the caller's contains("log") check rejects.
        return QJsonDocument::fromJson(node.readAllStandardOutput()).object();
    }

    // One desktop's entry: its number, then what was done.
    static QJsonArray entry(int desktop, const QJsonArray& what)
    {
        // Prefixes the desktop number to match the harness's log rows, for example entry(1,
        // ["plugin","org.kde.color"]) gives [1,"plugin","org.kde.color"].
        QJsonArray e{desktop};
        for (const auto& v : what)
            e.append(v);
        return e;
    }

private slots:
    // A missing bus or missing dbusmock skips the whole test case instead of failing it.
    void initTestCase()
    {
        QString why;
        if (!m_bus.start(why))
            QSKIP(qPrintable(why));
        if (QProcess::execute(kPython, {QStringLiteral("-c"), QStringLiteral("import dbusmock")}) != 0)
            QSKIP("python3-dbusmock is not installed");
        m_mock.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_mock.start(kPython, {QStringLiteral("-m"), QStringLiteral("dbusmock"), kService, kPath,
                               QStringLiteral("org.kde.PlasmaShell")});
        QVERIFY(m_mock.waitForStarted());
        // A started process is not yet on the bus, so registration is polled for up to 20 seconds
        // before any test calls it.
        QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(kService), 20000);
    }

    void cleanupTestCase()
    {
        // noShellIsReported may already have stopped the mock.
        if (m_mock.state() != QProcess::NotRunning) {
            m_mock.terminate();
            m_mock.waitForFinished(10000);
        }
    }

    void init()
    {
        // Restores a plain empty-string answer, since aRefusalIsReportedWithItsReason installs one
        // that raises, and ClearCalls ensures scripts() sees only this test's calls.
        answerScripts(QStringLiteral("ret = ''"));
        QCOMPARE(mock(QStringLiteral("ClearCalls")).type(), QDBusMessage::ReplyMessage);
    }

    // Each command sends one script; what it sets on every desktop, paths hostile ones included.
    void scriptsSetEveryDesktop_data()
    {
        QTest::addColumn<QString>("command");   // picture:<path>, none, tiled, centred
        QTest::addColumn<QJsonArray>("effect"); // for one desktop: [what, ...] entries

        const auto image = [](const QString& path) {
            return QJsonArray{QJsonArray{"plugin", "org.kde.image"},
                              QJsonArray{"write", "Wallpaper/org.kde.image/General", "Image",
                                         QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded())}};
        };
        QTest::newRow("picture") << "picture:/home/anna/foto.bmp" << image("/home/anna/foto.bmp");
        // The path carries a double quote, a backslash, a single quote, a closing script tag, a
        // newline, U+2028, non-ASCII letters and a literal %41 that must survive unchanged.
        const QString hostile = QStringLiteral(
            "/tmp/a\"; print(1); var x = \"\\'</script>\n\u2028\u00e8 \u6d77 %41.bmp");
        QTest::newRow("hostile path") << "picture:" + hostile << image(hostile);
        QTest::newRow("none") << "none" << QJsonArray{QJsonArray{"plugin", "org.kde.color"}};
        QTest::newRow("tiled") << "tiled"
                               << QJsonArray{QJsonArray{"write", "Wallpaper/org.kde.image/General", "FillMode", 3}};
        QTest::newRow("centred") << "centred"
                                 << QJsonArray{QJsonArray{"write", "Wallpaper/org.kde.image/General", "FillMode", 6}};
    }

    void scriptsSetEveryDesktop()
    {
        QFETCH(QString, command);
        QFETCH(QJsonArray, effect);

        PlasmaWallpaper wallpaper;
        WallpaperResult result;
        // mid(8) strips the eight characters of "picture:"; "none" passes an empty name, and any
        // other command calls storeTiled with true only for "tiled".
        if (command.startsWith(QLatin1String("picture:")))
            result = wallpaper.storePicture(command.mid(8).toUtf8());
        else if (command == QLatin1String("none"))
            result = wallpaper.storePicture(QByteArray());
        else
            result = wallpaper.storeTiled(command == QLatin1String("tiled"));
        QVERIFY2(result.ok, qPrintable(result.reason));
        QVERIFY(wallpaper.reapply().ok);

        const QStringList sent = scripts();
        // Across the store call and reapply, exactly one script must reach the shell.
        QCOMPARE(sent.size(), 1);
        const QString script = sent.first();
        // The path is data inside one string literal: no raw quote, backslash or line break
        // of its own reaches the script text.
        if (command.startsWith(QLatin1String("picture:"))) {
            const QRegularExpression literal(
                QStringLiteral("^var image = (\"[^\"\\\\\\n]*(?:\\\\u[0-9a-f]{4}[^\"\\\\\\n]*)*\");\\n"));
            const QRegularExpressionMatch m = literal.match(script);
            QVERIFY2(m.hasMatch(), qPrintable(script));
            const QJsonArray decoded = QJsonDocument::fromJson(("[" + m.captured(1) + "]").toUtf8()).array();
            QCOMPARE(QUrl(decoded.at(0).toString()).toLocalFile(), command.mid(8));
        }

        // Without node, only the effect check is skipped; the literal check above has already run.
        if (QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty())
            QSKIP("node is not installed: the script's effect was not run");
        const QJsonObject ran = runInNode(script);
        QVERIFY2(!ran.contains("error") && ran.contains("log"), qPrintable(QJsonDocument(ran).toJson()));
        // escaped turns true only if print was called, that is, if the hostile path's print(1) ran
        // as code.
        QCOMPARE(ran.value("escaped").toBool(), false);
        QJsonArray expected;
        // The log must list the whole effect for desktop 0 before desktop 1, in that exact order.
        for (int d = 0; d < 2; ++d)
            for (const auto& e : effect)
                expected.append(entry(d, e.toArray()));
        QCOMPARE(ran.value("log").toArray(), expected);
    }

    void aRefusalIsReportedWithItsReason()
    {
        // Raising a DBusException in the mock makes evaluateScript return an error reply; its
        // message must appear in the reason, here from storePicture alone, without reapply.
        answerScripts(QStringLiteral("raise dbus.exceptions.DBusException('Widgets are locked', "
                                     "name='org.freedesktop.DBus.Error.Failed')"));
        PlasmaWallpaper wallpaper;
        const WallpaperResult result = wallpaper.storePicture("/a.bmp");
        QVERIFY(!result.ok);
        QVERIFY2(result.reason.contains(QLatin1String("Widgets are locked")), qPrintable(result.reason));
    }

    // The shell reads a picture's URL back as text, so a name that is not text would name no
    // file there: it is refused with its reason instead of being stored wrong.
    void aNameThatIsNotTextIsRefused()
    {
        PlasmaWallpaper wallpaper;
        // The 0xFF byte makes the name invalid UTF-8.
        const WallpaperResult result = wallpaper.storePicture("/home/anna/non\xFFutf8.bmp");
        QVERIFY(!result.ok);
        QVERIFY2(result.reason.contains(QLatin1String("KDE Plasma")), qPrintable(result.reason));
    }

    void noShellIsReported()
    {
        PlasmaWallpaper wallpaper;
        // With the shell gone, the call must fail with the reason text that PlasmaWallpaper itself
        // produces.
        m_mock.terminate();
        QVERIFY(m_mock.waitForFinished(20000));
        QTRY_VERIFY_WITH_TIMEOUT(!QDBusConnection::sessionBus().interface()->isServiceRegistered(kService), 20000);
        const WallpaperResult result = wallpaper.storeTiled(true);
        QVERIFY(!result.ok);
        QVERIFY2(result.reason.contains(QLatin1String("non risponde")), qPrintable(result.reason));
    }
};

QTEST_GUILESS_MAIN(TestPlasmaWallpaper)
#include "tst_plasmawallpaper.moc"
