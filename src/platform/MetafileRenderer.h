#pragma once

#include <QImage>
#include <QObject>
#include <QSize>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

// A Windows metafile drawn into pixels.
struct RenderedMetafile
{
    QImage image;     // at the resolution asked for
    QSizeF sizeTwips; // the size drawn: the metafile's own bounds and units, or less when fitted
};

// One metafile being drawn. It goes on while the caller's event loop runs and says when it
// is done; cancel() stops it at once.
class MetafileDrawing : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Stops the drawing; finished() does not come after it.
    virtual void cancel() = 0;
    bool isFinished() const { return m_finished; }
    // Returns when finished; the calling thread's events run meanwhile.
    void waitForFinished();
    // The picture once finished; nothing when it could not be drawn.
    const std::optional<RenderedMetafile>& result() const { return m_result; }

signals:
    void finished();

protected:
    void finish(std::optional<RenderedMetafile> result)
    {
        if (m_finished)
            return;
        m_finished = true;
        m_result = std::move(result);
        emit finished();
    }

private:
    bool m_finished = false;
    std::optional<RenderedMetafile> m_result;
};

// Draws Windows metafiles (.wmf). The format's parsers are not to be trusted with the
// program's memory, so the real service draws in a separate process; any failure there,
// a crash or a hang included, is just a picture that cannot be read.
class MetafileRenderer
{
public:
    virtual ~MetafileRenderer() = default;

    // Starts drawing the metafile open on the descriptor `fd` (read from its start; the
    // caller keeps it open until the drawing ends) at dpiX x dpiY dots per inch. A metafile
    // larger than `fitWithin` (pixels) is drawn smaller, its proportions kept, to fit; an
    // empty `fitWithin` draws it at its own size. The drawing ends with nothing when the
    // metafile cannot be read, is empty or is too large to draw.
    virtual std::unique_ptr<MetafileDrawing> draw(int fd, double dpiX, double dpiY, QSize fitWithin) = 0;

    // The metafile at `path` (the file system's bytes) drawn and waited for; the calling
    // thread's events run meanwhile.
    std::optional<RenderedMetafile> render(const QByteArray& path, double dpiX, double dpiY, QSize fitWithin = {});
    std::optional<RenderedMetafile> render(const QString& path, double dpiX, double dpiY, QSize fitWithin = {});
};
