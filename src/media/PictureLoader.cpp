#include "media/PictureLoader.h"

#include "platform/ExactFile.h"
#include "platform/FileDescriptor.h"
#include "platform/MetafileRenderer.h"
#include "platform/PixelMemory.h"
#include "platform/ScreenMetrics.h"

#include <QFile>
#include <QImageReader>

namespace {

quint16 le16(const QByteArray& b, int at)
{
    return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8);
}

quint32 le32(const QByteArray& b, int at)
{
    return quint32(le16(b, at)) | quint32(le16(b, at + 2)) << 16;
}

bool sizeAllowed(QSize size)
{
    return size.isValid() && !size.isEmpty() && size.width() <= PictureLoader::LargestSide
           && size.height() <= PictureLoader::LargestSide
           && qint64(size.width()) * size.height() <= PictureLoader::LargestArea;
}

// An uncompressed bitmap must hold every row its header promises; the image reader would
// otherwise show a cut-off file with its missing rows left blank.
bool bitmapComplete(QIODevice& file)
{
    const QByteArray head = file.peek(54);
    if (head.size() < 26 || !head.startsWith("BM"))
        return true; // not a plain bitmap: the reader decides
    const quint32 offset = le32(head, 10);
    const quint32 infoSize = le32(head, 14);
    if (infoSize < 40 || head.size() < 34)
        return true;
    const qint64 width = qint32(le32(head, 18));
    const qint64 height = qAbs(qint64(qint32(le32(head, 22))));
    const int bits = le16(head, 28);
    const quint32 compression = le32(head, 30);
    if (compression != 0 && compression != 3 && compression != 6) // run-length coded rows have no fixed length
        return true;
    // A size beyond what is ever read is refused by its size, later; here it would overflow.
    if (width <= 0 || width > PictureLoader::LargestSide || height > PictureLoader::LargestSide || bits > 64)
        return true;
    const qint64 stride = ((width * bits + 31) / 32) * 4;
    return file.size() >= qint64(offset) + stride * height;
}

struct PixelBlock
{
    void* memory;
    qsizetype bytes;
};

void givePixels(void* info)
{
    const auto* block = static_cast<PixelBlock*>(info);
    PixelMemory::give(block->memory, block->bytes);
    delete block;
}

// An image for a large picture to be read into, in memory of its own (see PixelMemory); null
// for a small one or when that memory cannot be had, and the reader allocates as usual.
QImage largeImage(QSize size, QImage::Format format)
{
    const int bits = QImage::toPixelFormat(format).bitsPerPixel();
    if (format == QImage::Format_Invalid || bits == 0 || !sizeAllowed(size))
        return {};
    const qsizetype stride = ((qsizetype(size.width()) * bits + 31) / 32) * 4;
    const qsizetype bytes = stride * size.height();
    if (bytes < PixelMemory::LargeFrom)
        return {};
    void* memory = PixelMemory::take(bytes);
    if (!memory)
        return {};
    return QImage(static_cast<uchar*>(memory), size.width(), size.height(), stride, format, givePixels,
                  new PixelBlock{memory, bytes});
}

} // namespace

PictureLoader::PictureLoader(MetafileRenderer* metafiles, const ScreenMetrics* screen)
    : m_metafiles(metafiles)
    , m_screen(screen)
{
}

bool PictureLoader::looksLikeMetafile(const QByteArray& head)
{
    if (head.size() >= 4 && le32(head, 0) == 0x9AC6CDD7u)
        return true;
    // A plain metafile: type 1 (memory) or 2 (disk), a header of 9 words, version 1 or 3.
    return head.size() >= 6 && (le16(head, 0) == 1 || le16(head, 0) == 2) && le16(head, 2) == 9
           && (le16(head, 4) == 0x0100 || le16(head, 4) == 0x0300);
}

bool PictureLoader::isMetafile(const ExactFile& file)
{
    QByteArray head(6, '\0');
    const qsizetype n = file.isOpen() ? FileIo::readAt(file.descriptor(), head.data(), head.size(), 0) : -1;
    return n == head.size() && looksLikeMetafile(head);
}

std::optional<LoadedPicture> PictureLoader::load(const QString& path, QSize fitWithin) const
{
    return load(QFile::encodeName(path), fitWithin);
}

std::optional<LoadedPicture> PictureLoader::load(const QByteArray& nativePath, QSize fitWithin) const
{
    const ExactFile file(nativePath);
    if (!file.isOpen())
        return std::nullopt;
    if (!isMetafile(file))
        return loadImage(file);
    const std::unique_ptr<MetafileDrawing> drawing = startMetafile(file, fitWithin);
    if (!drawing)
        return std::nullopt;
    drawing->waitForFinished();
    return fromDrawing(*drawing);
}

std::unique_ptr<MetafileDrawing> PictureLoader::startMetafile(const ExactFile& file, QSize fitWithin) const
{
    if (!m_metafiles || !file.isOpen())
        return nullptr;
    const double dpiX = 1440.0 / m_screen->twipsPerPixelX();
    const double dpiY = 1440.0 / m_screen->twipsPerPixelY();
    return m_metafiles->draw(file.descriptor(), dpiX, dpiY, fitWithin);
}

std::optional<LoadedPicture> PictureLoader::fromDrawing(const MetafileDrawing& drawing)
{
    const auto& drawn = drawing.result();
    if (!drawing.isFinished() || !drawn || drawn->image.isNull() || !sizeAllowed(drawn->image.size()))
        return std::nullopt;
    return LoadedPicture{drawn->image, drawn->sizeTwips};
}

std::optional<LoadedPicture> PictureLoader::loadImage(const ExactFile& exact) const
{
    QFile file;
    if (!exact.isOpen() || !file.open(exact.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)
        || !file.seek(0) || !bitmapComplete(file) || !file.seek(0))
        return std::nullopt;
    QImageReader reader(&file);
    // A bitmap is known by its first two bytes, which no other format the reader knows begins
    // with: named, it is read without first loading every image plug-in to ask each in turn.
    if (file.peek(2) == "BM")
        reader.setFormat("bmp");
    else
        reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (format != "bmp" && format != "ico")
        return std::nullopt;

    // An icon file holds several pictures: the 32 x 32 one when there is one, else the first.
    if (format == "ico") {
        int chosen = 0;
        for (int i = 0; i < reader.imageCount(); ++i) {
            if (reader.jumpToImage(i) && reader.size() == QSize(32, 32)) {
                chosen = i;
                break;
            }
        }
        if (!reader.jumpToImage(chosen))
            return std::nullopt;
    }
    // The header's size is checked before anything is allocated for the pixels. A bitmap
    // stored from the top row down gives its height as a negative number.
    const QSize declared = reader.size();
    const QSize size(declared.width(), qAbs(declared.height()));
    if (!sizeAllowed(size))
        return std::nullopt;
    // The reader fills an image of the size and format it will make, as given (Qt's bitmap
    // reader does); any other it replaces by one of its own.
    QImage image = format == "bmp" ? largeImage(size, reader.imageFormat()) : QImage();
    if (!reader.read(&image) || image.isNull() || !sizeAllowed(image.size()))
        return std::nullopt;
    const QSizeF twips(image.width() * m_screen->twipsPerPixelX(), image.height() * m_screen->twipsPerPixelY());
    return LoadedPicture{image, twips};
}
