#pragma once

#include "platform/Wallpaper.h"

#include <QString>
#include <memory>

// The wallpaper of whichever desktop the user runs, chosen at the first call.
class LinuxWallpaper : public Wallpaper
{
public:
    enum class Desktop {
        None,
        Gnome,
        Cinnamon,
        Mate,
        Xfce,
        Plasma,
    };

    // The session as this process sees it (XDG_CURRENT_DESKTOP, XDG_SESSION_DESKTOP / DESKTOP_SESSION).
    LinuxWallpaper();
    // A session given outright.
    LinuxWallpaper(QString currentDesktop, QString sessionDesktop);
    ~LinuxWallpaper() override;

    WallpaperResult storePicture(const QByteArray& path) override;
    WallpaperResult storeTiled(bool tiled) override;
    WallpaperResult reapply() override;

    // The desktop named by XDG_CURRENT_DESKTOP (a ':'-separated list, first known name wins),
    // else by the session's name; None when neither names a desktop we know.
    static Desktop desktopFor(const QString& currentDesktop, const QString& sessionDesktop);
    // The reason given when no desktop we know answers.
    static const QString NoDesktop;

private:
    Wallpaper* backend();

    bool m_fromEnvironment = false;
    QString m_currentDesktop;
    QString m_sessionDesktop;
    bool m_chosen = false;
    std::unique_ptr<Wallpaper> m_backend;
};
