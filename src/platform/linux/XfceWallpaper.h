#pragma once

#include "platform/Wallpaper.h"

#include <QStringList>
#include <optional>

// Xfce's wallpaper, in xfconf's channel "xfce4-desktop" over the session bus: one
// last-image and one image-style per monitor and workspace, under /backdrop. xfdesktop
// watches the channel and redraws as soon as a property changes.
class XfceWallpaper : public Wallpaper
{
public:
    // image-style values of xfdesktop.
    static constexpr int StyleNone = 0;
    static constexpr int StyleCentred = 1;
    static constexpr int StyleTiled = 2;

    // The monitor names to use while the channel holds no backdrop yet (xfdesktop writes them
    // on first use); empty: the names of this session's screens.
    explicit XfceWallpaper(QStringList monitors = {});

    WallpaperResult storePicture(const QByteArray& path) override;
    WallpaperResult storeTiled(bool tiled) override;
    WallpaperResult reapply() override;

private:
    struct Backdrop
    {
        QString base;   // e.g. /backdrop/screen0/monitorHDMI-1/workspace0
        int style = -1; // -1: not set
    };
    WallpaperResult backdrops(QList<Backdrop>& out);
    WallpaperResult setProperty(const QString& property, const QVariant& value);

    QStringList m_monitors;
    // "No wallpaper" is a style in Xfce: the placement chosen meanwhile waits here for the next picture.
    std::optional<bool> m_tiled;
};
