/*
 * Runs XfceWallpaper against the real xfconfd. initTestCase sets XDG_CONFIG_HOME to a temporary
 * folder, both for this process and for the environment given to PrivateBus::start, and then
 * checks that Xfconf can be activated. The helpers xfconf, set and get send raw SetProperty,
 * GetProperty and ResetProperty calls on the xfce4-desktop channel over the session bus. Each test
 * seeds backdrop properties, drives the wallpaper object, and reads back last-image and
 * image-style.
 */
#include "PrivateBus.h"
#include "platform/linux/XfceWallpaper.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The channel plus three backdrop bases: two workspaces on one monitor and the first workspace on
// a second monitor.
const QString kChannel = QStringLiteral("xfce4-desktop");
const QString kA0 = QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace0");
const QString kA1 = QStringLiteral("/backdrop/screen0/monitorHDMI-1/workspace1");
const QString kB0 = QStringLiteral("/backdrop/screen0/monitoreDP-1/workspace0");

} // namespace

// Xfce's wallpaper against the real xfconfd, started by a private session bus whose
// configuration folder is a temporary one.
class TestXfceWallpaper : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    PrivateBus m_bus;

    // Blocking call with a 20 second timeout, long enough for xfconfd to be started by activation
    // on the first call.
    QDBusMessage xfconf(const QString& method, const QVariantList& args)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.xfce.Xfconf"),
                                                           QStringLiteral("/org/xfce/Xfconf"),
                                                           QStringLiteral("org.xfce.Xfconf"), method);
        call.setArguments(args);
        return QDBusConnection::sessionBus().call(call, QDBus::Block, 20000);
    }

    // SetProperty takes a variant, so the value is wrapped in a QDBusVariant; a refused set fails
    // with xfconf's error message.
    void set(const QString& property, const QVariant& value)
    {
        const QDBusMessage reply = xfconf(QStringLiteral("SetProperty"),
                                          {kChannel, property, QVariant::fromValue(QDBusVariant(value))});
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    }

    // A property's value as text; "-" when it is not set.
    QString get(const QString& property)
    {
        // Any error reply, including the one for a property that does not exist, comes back as
        // "-". The value is unwrapped from its variant and read as text, so image-style 5 reads
        // "5".
        const QDBusMessage reply = xfconf(QStringLiteral("GetProperty"), {kChannel, property});
        if (reply.type() != QDBusMessage::ReplyMessage)
            return QStringLiteral("-");
        QVariant v = reply.arguments().value(0);
        if (v.metaType() == QMetaType::fromType<QDBusVariant>())
            v = v.value<QDBusVariant>().variant();
        return v.toString();
    }

    // The three image-style values joined in the order A0, A1, B0; for example "511" means 5, 1
    // and 1.
    QString styles() { return get(kA0 + "/image-style") + get(kA1 + "/image-style") + get(kB0 + "/image-style"); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_config.isValid());
        // The same folder is handed to the bus's environment, so an xfconfd started by activation
        // keeps its settings there and not in the user's own configuration.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_config.path()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_config.path());
        QString why;
        if (!m_bus.start(why, env))
            QSKIP(qPrintable(why));
        const QStringList activatable = QDBusConnection::sessionBus().interface()->activatableServiceNames();
        QVERIFY2(activatable.contains(QStringLiteral("org.xfce.Xfconf")),
                 "xfconf is not installed (scripts/install-deps.sh)");
    }

    // ResetProperty on "/backdrop" with the recursive flag removes the whole backdrop tree. The
    // check after it confirms that the reset took.
    void init()
    {
        // Every test starts from a channel without backdrops.
        xfconf(QStringLiteral("ResetProperty"), {kChannel, QStringLiteral("/backdrop"), true});
        QCOMPARE(get(kA0 + "/last-image"), QStringLiteral("-"));
    }

    // A0 starts zoomed (5), A1 has no picture (0) and B0 is centred (1). After the new picture and
    // reapply, every base gets the path and the styles read "511": A1 moves from 0 to centred.
    // Tiling gives "222" and untiling "111". Clearing the picture gives "000". An untiling stored
    // while there is no picture stays "000", until the next picture brings "111".
    void everyMonitorAndWorkspaceFollows()
    {
        // Two monitors, one of them with two workspaces; xfdesktop has set them up before.
        set(kA0 + "/last-image", QStringLiteral("/usr/share/backgrounds/vecchio.jpg"));
        set(kA0 + "/image-style", 5); // zoomed
        set(kA1 + "/last-image", QStringLiteral("/usr/share/backgrounds/vecchio.jpg"));
        set(kA1 + "/image-style", 0); // no picture
        set(kB0 + "/image-style", 1);

        XfceWallpaper wallpaper;
        // A path with blanks, both quote marks, a newline, a backslash, a '#' and a non-ASCII
        // letter must come back byte for byte.
        const QString path = QStringLiteral("/home/anna/le mie foto/\"citt\u00e0\" d'estate\nsera \\ #1.bmp");
        QVERIFY(wallpaper.storePicture(path.toUtf8()).ok);
        QVERIFY(wallpaper.reapply().ok);
        for (const QString& b : {kA0, kA1, kB0})
            QCOMPARE(get(b + "/last-image"), path);
        QCOMPARE(styles(), QStringLiteral("511")); // placements kept; the one without a picture centred

        QVERIFY(wallpaper.storeTiled(true).ok);
        QCOMPARE(styles(), QStringLiteral("222"));
        QVERIFY(wallpaper.storeTiled(false).ok);
        QCOMPARE(styles(), QStringLiteral("111"));
        QVERIFY(wallpaper.storeTiled(true).ok);

        QVERIFY(wallpaper.storePicture(QByteArray()).ok);
        QCOMPARE(styles(), QStringLiteral("000"));
        // Without a picture a placement waits for the next one instead of bringing the old one back.
        QVERIFY(wallpaper.storeTiled(false).ok);
        QCOMPARE(styles(), QStringLiteral("000"));
        QVERIFY(wallpaper.storePicture("/b.bmp").ok);
        QCOMPARE(styles(), QStringLiteral("111"));
        QCOMPARE(get(kB0 + "/last-image"), QStringLiteral("/b.bmp"));
    }

    // xfconf keeps the path as text: a name that is not text is refused with its reason, and
    // the backdrops keep their picture.
    void aNameThatIsNotTextIsRefused()
    {
        set(kA0 + "/last-image", QStringLiteral("/usr/share/backgrounds/vecchio.jpg"));
        // The 0xFF byte makes the name invalid UTF-8. The refusal must mention Xfce, and A0 must
        // keep its old picture.
        XfceWallpaper wallpaper;
        const WallpaperResult result = wallpaper.storePicture("/home/anna/non\xFFutf8.bmp");
        QVERIFY(!result.ok);
        QVERIFY2(result.reason.contains(QLatin1String("Xfce")), qPrintable(result.reason));
        QCOMPARE(get(kA0 + "/last-image"), QStringLiteral("/usr/share/backgrounds/vecchio.jpg"));
    }

    void aDesktopNotSetYetGetsEachMonitor()
    {
        // With an empty channel, the monitor names passed in decide which bases are written:
        // workspace0 of screen0 for each. Tiling was stored before the picture, so both get style
        // 2 once the picture arrives.
        XfceWallpaper wallpaper({QStringLiteral("Virtual-1"), QStringLiteral("Virtual-2")});
        QVERIFY(wallpaper.storeTiled(true).ok);
        QVERIFY(wallpaper.storePicture("/a.bmp").ok);
        for (const char* monitor : {"Virtual-1", "Virtual-2"}) {
            const QString base = QStringLiteral("/backdrop/screen0/monitor%1/workspace0").arg(monitor);
            QCOMPARE(get(base + "/last-image"), QStringLiteral("/a.bmp"));
            QCOMPARE(get(base + "/image-style"), QStringLiteral("2"));
        }
    }
};

// No GUI application object: only Qt Core, Qt D-Bus and file access are used.
QTEST_GUILESS_MAIN(TestXfceWallpaper)
#include "tst_xfcewallpaper.moc"
