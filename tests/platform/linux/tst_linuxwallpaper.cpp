/*
 * Checks how LinuxWallpaper::desktopFor turns the session's XDG_CURRENT_DESKTOP value and its
 * session name into a Desktop value, and that a LinuxWallpaper with no known desktop and no
 * reachable session bus refuses each of its commands with NoDesktop. The data rows go through the
 * static desktopFor alone, so no environment is read there; noDesktopAnswers builds a real
 * LinuxWallpaper.
 */
#include "platform/linux/LinuxWallpaper.h"

#include <QTest>

// Needed so the Desktop enum can serve as a column type in the data table and be read back with
// QFETCH.
Q_DECLARE_METATYPE(LinuxWallpaper::Desktop)

// Which desktop the session names, and what happens when it names none.
class TestLinuxWallpaper : public QObject
{
    Q_OBJECT

private slots:
    void desktopOfTheSession_data()
    {
        using D = LinuxWallpaper::Desktop;
        QTest::addColumn<QString>("current"); // XDG_CURRENT_DESKTOP
        QTest::addColumn<QString>("session"); // XDG_SESSION_DESKTOP or DESKTOP_SESSION
        QTest::addColumn<D>("desktop");

        // The current value may be a colon-separated list; in these rows GNOME-based sessions,
        // including Budgie and Pantheon, all expect Gnome.
        QTest::newRow("GNOME") << "GNOME"
                               << "gnome" << D::Gnome;
        QTest::newRow("Ubuntu") << "ubuntu:GNOME"
                                << "ubuntu" << D::Gnome;
        QTest::newRow("GNOME Classic") << "GNOME-Classic:GNOME"
                                       << "gnome-classic" << D::Gnome;
        QTest::newRow("Budgie") << "Budgie:GNOME"
                                << "budgie-desktop" << D::Gnome;
        QTest::newRow("Pantheon") << "Pantheon"
                                  << "pantheon" << D::Gnome;
        QTest::newRow("Cinnamon") << "X-Cinnamon"
                                  << "cinnamon" << D::Cinnamon;
        QTest::newRow("MATE") << "MATE"
                              << "mate" << D::Mate;
        QTest::newRow("Xfce") << "XFCE"
                              << "xfce" << D::Xfce;
        QTest::newRow("KDE") << "KDE"
                             << "plasma" << D::Plasma;
        // The name is matched regardless of letter case: "kde" gives Plasma just as "KDE" does.
        QTest::newRow("lower case") << "kde"
                                    << "" << D::Plasma;
        // Entries are tried in order: Unknown is skipped, XFCE decides, and the later GNOME is
        // never reached.
        QTest::newRow("first known name wins") << "Unknown:XFCE:GNOME"
                                               << "" << D::Xfce;
        // With the current value empty the session name decides, and it need not equal a desktop's
        // name exactly: "plasmawayland" still gives Plasma.
        QTest::newRow("session name only") << ""
                                           << "plasmawayland" << D::Plasma;
        // A session given as a path to a .desktop file is also recognised, here giving Xfce.
        QTest::newRow("session file path") << ""
                                           << "/usr/share/xsessions/xfce.desktop" << D::Xfce;
        // When both are set the current value wins: MATE, not the session's gnome.
        QTest::newRow("current wins over session") << "MATE"
                                                   << "gnome" << D::Mate;
        QTest::newRow("unknown desktop") << "Hyprland"
                                         << "hyprland" << D::None;
        // Desktops outside the known set give None, LXQt among them.
        QTest::newRow("LXQt is not served") << "LXQt"
                                            << "lxqt" << D::None;
        QTest::newRow("nothing") << ""
                                 << "" << D::None;
    }

    void desktopOfTheSession()
    {
        QFETCH(QString, current);
        QFETCH(QString, session);
        QFETCH(LinuxWallpaper::Desktop, desktop);
        QCOMPARE(LinuxWallpaper::desktopFor(current, session), desktop);
    }

    // No desktop named and none on the bus: every command says why, none pretends.
    void noDesktopAnswers()
    {
        // Points the session bus at a socket that does not exist, so no desktop service can answer
        // over D-Bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/pravento-test-bus");
        // Hyprland maps to None, as the data rows above show.
        LinuxWallpaper wallpaper(QStringLiteral("Hyprland"), QString());
        for (const WallpaperResult& r : {wallpaper.storePicture("/a.bmp"), wallpaper.storeTiled(true),
                                         wallpaper.reapply(), wallpaper.storePicture(QByteArray())}) {
            QVERIFY(!r.ok);
            QCOMPARE(r.reason, LinuxWallpaper::NoDesktop);
        }
    }
};

QTEST_GUILESS_MAIN(TestLinuxWallpaper)
#include "tst_linuxwallpaper.moc"
