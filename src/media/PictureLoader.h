#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>

#include <optional>

class MetafileRenderer;
class ScreenMetrics;

// A picture loaded for the viewer, with its size in twips.
struct LoadedPicture
{
    QImage image;
    QSizeF sizeTwips;
};

// Loads the pictures the viewer shows: bitmaps (.bmp), icons (.ico) and Windows metafiles
// (.wmf), recognised by their contents. Bitmaps and icons are read here under a limit on
// size; metafiles are drawn by the metafile service, out of the program's process.
class PictureLoader
{
public:
    // The largest bitmap or icon read (pixels): a side and an area.
    static constexpr int LargestSide = 16384;
    static constexpr qint64 LargestArea = 40LL * 1024 * 1024;

    PictureLoader(MetafileRenderer* metafiles, const ScreenMetrics* screen);

    // Nothing when the file is missing, damaged, empty, too large or of another kind.
    std::optional<LoadedPicture> load(const QString& path) const;

    // True when the bytes begin like a Windows metafile (placeable or plain).
    static bool looksLikeMetafile(const QByteArray& head);

private:
    std::optional<LoadedPicture> loadImage(const QString& path) const;

    MetafileRenderer* m_metafiles;
    const ScreenMetrics* m_screen;
};
