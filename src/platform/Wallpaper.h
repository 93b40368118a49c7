#pragma once

#include <QString>

// What a wallpaper call did: ok, or the reason (Italian, for the user) why the desktop
// could not be told.
struct WallpaperResult
{
    bool ok = true;
    QString reason;

    static WallpaperResult failure(const QString& why) { return {false, why}; }
};

// The user's desktop wallpaper. Storing and showing are separate steps: a store writes the
// setting the desktop keeps for the user, reapply() makes the desktop show what is stored.
class Wallpaper
{
public:
    virtual ~Wallpaper() = default;

    // Stores the picture file as the wallpaper; an empty path stores no wallpaper.
    virtual WallpaperResult storePicture(const QString& path) = 0;
    // Stores the picture's placement: tiled over the screen, or once in its centre.
    virtual WallpaperResult storeTiled(bool tiled) = 0;
    // Makes the desktop show the stored wallpaper and placement now.
    virtual WallpaperResult reapply() = 0;
};
