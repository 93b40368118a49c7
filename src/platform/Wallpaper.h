#pragma once

#include <QByteArray>
#include <QString>

// What a wallpaper call did: ok, or the reason (Italian, for the user) why the desktop
// could not be told.
struct WallpaperResult
{
    bool ok = true;
    QString reason;

    static WallpaperResult failure(const QString& why) { return {false, why}; }
    // A desktop that keeps the picture's name as text cannot keep a name that is not text.
    static WallpaperResult nameNotText(const QString& desktop)
    {
        return failure(QStringLiteral("Il nome del file contiene caratteri non validi: %1 conserva lo sfondo come "
                                      "testo e non ritroverebbe il file. Rinominare il file e sceglierlo di nuovo.")
                           .arg(desktop));
    }
};

// True when a file name's bytes are valid UTF-8 text.
inline bool isTextName(const QByteArray& name)
{
    return QString::fromUtf8(name).toUtf8() == name;
}

// The user's desktop wallpaper. Storing and showing are separate steps: a store writes the
// setting the desktop keeps for the user, reapply() makes the desktop show what is stored.
class Wallpaper
{
public:
    virtual ~Wallpaper() = default;

    // Stores the picture file as the wallpaper, named by its path as the file system spells
    // it, byte for byte; an empty path stores no wallpaper.
    virtual WallpaperResult storePicture(const QByteArray& path) = 0;
    // Stores the picture's placement: tiled over the screen, or once in its centre.
    virtual WallpaperResult storeTiled(bool tiled) = 0;
    // Makes the desktop show the stored wallpaper and placement now.
    virtual WallpaperResult reapply() = 0;
};
