#include "platform/linux/LinuxWallpaper.h"

#include "platform/linux/GSettingsWallpaper.h"
#include "platform/linux/PlasmaWallpaper.h"
#include "platform/linux/XfceWallpaper.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

// How each desktop keeps the three things the frame asks for:
//
//   desktop            store a picture / none                  store tiled / centred            re-apply
//   GNOME, Budgie,     picture-uri and picture-uri-dark =      picture-options =                wait until GSettings
//   Pantheon, Unity    file URI / ""                           "wallpaper" / "centered"         has written (sync)
//   Cinnamon           picture-uri = file URI / ""             picture-options, as GNOME        as GNOME
//   MATE               picture-filename = path / ""            picture-options, as GNOME        as GNOME
//   Xfce               every backdrop's last-image = path;     image-style 2 / 1 on backdrops   check that xfconf
//                      none: image-style 0                     that show a picture              answers
//   KDE Plasma         desktop script: image plugin, Image =   desktop script: FillMode 3 / 6   nothing: the shell
//                      file URL; none: plain colour plugin                                      applies as a script ends
//
// Each desktop redraws by itself when its setting changes. The desktop is the first name in
// XDG_CURRENT_DESKTOP that we know; without one, the session's name; without that, whichever
// shell is on the session bus (plasmashell, xfconf). When none answers, every call says so.

const QString LinuxWallpaper::NoDesktop = QStringLiteral(
    "Non risponde nessun desktop conosciuto (GNOME, Cinnamon, MATE, Xfce, KDE Plasma): "
    "lo sfondo si può impostare solo da una di queste sessioni.");

namespace {

LinuxWallpaper::Desktop desktopNamed(const QString& name)
{
    using D = LinuxWallpaper::Desktop;
    const QString n = name.trimmed().toLower();
    if (n == QLatin1String("gnome") || n == QLatin1String("gnome-classic") || n == QLatin1String("gnome-flashback")
        || n == QLatin1String("ubuntu") || n == QLatin1String("budgie") || n == QLatin1String("budgie-desktop")
        || n == QLatin1String("pantheon") || n == QLatin1String("unity") || n == QLatin1String("gnome-xorg")
        || n == QLatin1String("gnome-wayland"))
        return D::Gnome;
    if (n == QLatin1String("x-cinnamon") || n == QLatin1String("cinnamon") || n == QLatin1String("cinnamon2d")
        || n == QLatin1String("cinnamon-wayland"))
        return D::Cinnamon;
    if (n == QLatin1String("mate"))
        return D::Mate;
    if (n == QLatin1String("xfce") || n == QLatin1String("xfce4") || n == QLatin1String("xubuntu"))
        return D::Xfce;
    if (n == QLatin1String("kde") || n == QLatin1String("plasma") || n == QLatin1String("plasmawayland")
        || n == QLatin1String("plasmax11") || n == QLatin1String("kde-plasma"))
        return D::Plasma;
    return D::None;
}

class NoDesktopWallpaper : public Wallpaper
{
public:
    WallpaperResult storePicture(const QByteArray&) override
    {
        return WallpaperResult::failure(LinuxWallpaper::NoDesktop);
    }
    WallpaperResult storeTiled(bool) override { return WallpaperResult::failure(LinuxWallpaper::NoDesktop); }
    WallpaperResult reapply() override { return WallpaperResult::failure(LinuxWallpaper::NoDesktop); }
};

} // namespace

LinuxWallpaper::LinuxWallpaper()
    : m_fromEnvironment(true)
{
}

LinuxWallpaper::LinuxWallpaper(QString currentDesktop, QString sessionDesktop)
    : m_currentDesktop(std::move(currentDesktop))
    , m_sessionDesktop(std::move(sessionDesktop))
{
}

LinuxWallpaper::~LinuxWallpaper() = default;

LinuxWallpaper::Desktop LinuxWallpaper::desktopFor(const QString& currentDesktop, const QString& sessionDesktop)
{
    for (const QString& name : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (const Desktop d = desktopNamed(name); d != Desktop::None)
            return d;
    }
    // A session name may carry a path or a suffix: /usr/share/xsessions/plasma, xfce.desktop.
    QString session = sessionDesktop.section(QLatin1Char('/'), -1);
    if (session.endsWith(QLatin1String(".desktop")))
        session.chop(8);
    return desktopNamed(session);
}

Wallpaper* LinuxWallpaper::backend()
{
    if (m_chosen)
        return m_backend.get();
    m_chosen = true;
    if (m_fromEnvironment) {
        m_currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
        m_sessionDesktop = qEnvironmentVariable("XDG_SESSION_DESKTOP");
        if (m_sessionDesktop.isEmpty())
            m_sessionDesktop = qEnvironmentVariable("DESKTOP_SESSION");
    }
    Desktop desktop = desktopFor(m_currentDesktop, m_sessionDesktop);
    if (desktop == Desktop::None) {
        // Nothing named: ask the session bus who is there.
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (bus.isConnected() && bus.interface()) {
            if (bus.interface()->isServiceRegistered(QStringLiteral("org.kde.plasmashell")))
                desktop = Desktop::Plasma;
            else if (bus.interface()->isServiceRegistered(QStringLiteral("org.xfce.Xfconf")))
                desktop = Desktop::Xfce;
        }
    }
    switch (desktop) {
    case Desktop::Gnome: m_backend = std::make_unique<GSettingsWallpaper>(GSettingsWallpaper::Schema::Gnome); break;
    case Desktop::Cinnamon:
        m_backend = std::make_unique<GSettingsWallpaper>(GSettingsWallpaper::Schema::Cinnamon);
        break;
    case Desktop::Mate: m_backend = std::make_unique<GSettingsWallpaper>(GSettingsWallpaper::Schema::Mate); break;
    case Desktop::Xfce: m_backend = std::make_unique<XfceWallpaper>(); break;
    case Desktop::Plasma: m_backend = std::make_unique<PlasmaWallpaper>(); break;
    case Desktop::None: m_backend = std::make_unique<NoDesktopWallpaper>(); break;
    }
    return m_backend.get();
}

WallpaperResult LinuxWallpaper::storePicture(const QByteArray& path)
{
    return backend()->storePicture(path);
}

WallpaperResult LinuxWallpaper::storeTiled(bool tiled)
{
    return backend()->storeTiled(tiled);
}

WallpaperResult LinuxWallpaper::reapply()
{
    return backend()->reapply();
}
