/*
 * Draws a metafile from a path and waits for it. The path is opened, its descriptor goes to the
 * subclass's draw(), and a local event loop runs until the drawing reports that it is done.
 */
#include "platform/MetafileRenderer.h"

#include "platform/ExactFile.h"

#include <QEventLoop>
#include <QFile>

void MetafileDrawing::waitForFinished()
{
    // Once finished, finished() has already been emitted and is never emitted again, so a loop
    // started here would never quit.
    if (m_finished)
        return;
    QEventLoop loop;
    connect(this, &MetafileDrawing::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

std::optional<RenderedMetafile> MetafileRenderer::render(const QByteArray& path, double dpiX, double dpiY,
                                                         QSize fitWithin)
{
    // The file stays open for the whole wait, as draw() requires, because the wait happens inside
    // this scope.
    const ExactFile file(path);
    if (!file.isOpen())
        return std::nullopt;
    const std::unique_ptr<MetafileDrawing> drawing = draw(file.descriptor(), dpiX, dpiY, fitWithin);
    if (!drawing)
        return std::nullopt;
    drawing->waitForFinished();
    return drawing->result();
}

std::optional<RenderedMetafile> MetafileRenderer::render(const QString& path, double dpiX, double dpiY, QSize fitWithin)
{
    return render(QFile::encodeName(path), dpiX, dpiY, fitWithin);
}
