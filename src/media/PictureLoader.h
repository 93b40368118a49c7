#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

class ExactFile;
class MetafileDrawing;
class MetafileRenderer;
class ScreenMetrics;

// A picture loaded for the viewer, with its size in twips.
struct LoadedPicture
{
    QImage image;
    QSizeF sizeTwips;
};

// Loads the pictures the viewer shows: bitmaps (.bmp), icons (.ico) and Windows metafiles
// (.wmf), recognised by their contents, from a file named by its exact bytes. Bitmaps and
// icons are read here under a limit on size; metafiles are drawn by the metafile service,
// out of the program's process, while the program goes on.
class PictureLoader
{
public:
    // The largest bitmap or icon read (pixels): a side and an area.
    static constexpr int LargestSide = 16384;
    static constexpr qint64 LargestArea = 40LL * 1024 * 1024;

    PictureLoader(MetafileRenderer* metafiles, const ScreenMetrics* screen);

    // Nothing when the file is missing, damaged, empty, too large or of another kind. A
    // metafile is waited for, drawn to fit within `fitWithin` pixels (empty: its own size).
    std::optional<LoadedPicture> load(const QByteArray& nativePath, QSize fitWithin = {}) const;
    std::optional<LoadedPicture> load(const QString& path, QSize fitWithin = {}) const;

    // The steps of load(), for a caller that lets its window run while a metafile is drawn.
    static bool isMetafile(const ExactFile& file);
    std::optional<LoadedPicture> loadImage(const ExactFile& file) const;
    // Null when there is no metafile service.
    std::unique_ptr<MetafileDrawing> startMetafile(const ExactFile& file, QSize fitWithin) const;
    static std::optional<LoadedPicture> fromDrawing(const MetafileDrawing& drawing);

    // True when the bytes begin like a Windows metafile (placeable or plain).
    static bool looksLikeMetafile(const QByteArray& head);

private:
    MetafileRenderer* m_metafiles;
    const ScreenMetrics* m_screen;
};
