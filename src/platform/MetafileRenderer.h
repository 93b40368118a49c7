#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>

#include <optional>

// A Windows metafile drawn into pixels.
struct RenderedMetafile
{
    QImage image;     // at the resolution asked for
    QSizeF sizeTwips; // from the metafile's own bounds and units
};

// Draws Windows metafiles (.wmf). The format's parsers are not to be trusted with the
// program's memory, so the real service draws in a separate process; any failure there,
// a crash or a hang included, is just a picture that cannot be read.
class MetafileRenderer
{
public:
    virtual ~MetafileRenderer() = default;

    // The metafile at `path` drawn at dpiX x dpiY dots per inch; nothing when it cannot
    // be read, is empty or is too large to draw.
    virtual std::optional<RenderedMetafile> render(const QString& path, double dpiX, double dpiY) = 0;
};
