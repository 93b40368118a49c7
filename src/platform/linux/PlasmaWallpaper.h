#pragma once

#include "platform/Wallpaper.h"

// KDE Plasma's wallpaper: plasmashell runs a desktop script, sent over the session bus, that
// sets every desktop's wallpaper. A picture is the image plugin's Image; no picture is the
// plain colour plugin. The shell applies a script's settings when the script ends.
class PlasmaWallpaper : public Wallpaper
{
public:
    // FillMode of Plasma's image wallpaper.
    static constexpr int FillTiled = 3;
    static constexpr int FillCentred = 6;

    WallpaperResult storePicture(const QByteArray& path) override;
    WallpaperResult storeTiled(bool tiled) override;
    WallpaperResult reapply() override;

    // The scripts sent; the path enters only as an escaped string literal.
    static QString pictureScript(const QString& path);
    static QString tilingScript(bool tiled);
    // A JavaScript string literal holding `text`: anything but plain ASCII letters, digits
    // and a few harmless signs is written as \uXXXX, so no text can end the string.
    static QString stringLiteral(const QString& text);

private:
    WallpaperResult run(const QString& script);
};
