// Any bytes as a picture file chosen in the viewer: a bitmap or an icon within the size limits,
// or nothing. The file lives in memory and is reached by its /proc name, as a chosen file is.
#include "media/PictureLoader.h"
#include "platform/ScreenMetrics.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace {
class PlainScreen : public ScreenMetrics
{
public:
    double widthTwips() const override { return 1280 * 15.0; }
    double heightTwips() const override { return 1024 * 15.0; }
    double twipsPerPixelX() const override { return 15.0; }
    double twipsPerPixelY() const override { return 15.0; }
    double devicePixelRatio() const override { return 1.0; }
    int bitsPerPixel() const override { return 24; }
    int planes() const override { return 1; }
};
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // The icon reader is a plug-in: found through the application, on no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const int fd = memfd_create("picture", 0);
    if (fd < 0)
        std::abort();
    for (size_t done = 0; done < size;) {
        const ssize_t n = write(fd, data + done, size - done);
        if (n <= 0)
            std::abort();
        done += size_t(n);
    }
    static const PlainScreen screen;
    const PictureLoader loader(nullptr, &screen);
    const std::optional<LoadedPicture> picture = loader.load(QByteArray("/proc/self/fd/") + QByteArray::number(fd));
    close(fd);
    if (picture) {
        const QSize shown = picture->image.size();
        if (shown.isEmpty() || shown.width() > PictureLoader::LargestSide || shown.height() > PictureLoader::LargestSide
            || qint64(shown.width()) * shown.height() > PictureLoader::LargestArea)
            std::abort();
    }
    return 0;
}
