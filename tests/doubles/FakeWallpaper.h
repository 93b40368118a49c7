#pragma once

#include "platform/Wallpaper.h"

#include <QFile>
#include <QStringList>

// Records each wallpaper call in order ("picture:<path>", "tiled:1", "reapply") and keeps
// what was stored; a test may make the calls fail with a reason.
class FakeWallpaper : public Wallpaper
{
public:
    QStringList calls;
    QString picture;
    QByteArray pictureBytes; // the stored path byte for byte
    bool tiled = false;
    // When not empty, every call of that kind fails with this reason and stores nothing.
    QString pictureFails;
    QString tilingFails;
    QString reapplyFails;

    WallpaperResult storePicture(const QByteArray& path) override
    {
        calls << QStringLiteral("picture:") + QFile::decodeName(path);
        if (!pictureFails.isEmpty())
            return WallpaperResult::failure(pictureFails);
        picture = QFile::decodeName(path);
        pictureBytes = path;
        return {};
    }

    WallpaperResult storeTiled(bool on) override
    {
        calls << QStringLiteral("tiled:%1").arg(on ? 1 : 0);
        if (!tilingFails.isEmpty())
            return WallpaperResult::failure(tilingFails);
        tiled = on;
        return {};
    }

    WallpaperResult reapply() override
    {
        calls << QStringLiteral("reapply");
        if (!reapplyFails.isEmpty())
            return WallpaperResult::failure(reapplyFails);
        return {};
    }
};
