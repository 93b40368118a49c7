/*
 * Converts the primary screen's size to twips, 1440 per inch, using Qt's logical dpi. With no
 * screen, sizes are 0 and the ratio is 15.
 */
#include "platform/linux/LinuxScreenMetrics.h"

#include <QGuiApplication>
#include <QScreen>

namespace {
QScreen* screen()
{
    return QGuiApplication::primaryScreen();
}
double perPixel(double dpi)
{
    // 96 dpi gives 15 twips per pixel and 120 dpi gives 12; a dpi of zero falls back to 15.
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}
} // namespace

double LinuxScreenMetrics::widthTwips() const
{
    // For example, 1920 pixels at 96 dpi are 28800 twips.
    return screen() ? screen()->geometry().width() * twipsPerPixelX() : 0.0;
}

double LinuxScreenMetrics::heightTwips() const
{
    return screen() ? screen()->geometry().height() * twipsPerPixelY() : 0.0;
}

double LinuxScreenMetrics::twipsPerPixelX() const
{
    return screen() ? perPixel(screen()->logicalDotsPerInchX()) : 15.0;
}

double LinuxScreenMetrics::twipsPerPixelY() const
{
    return screen() ? perPixel(screen()->logicalDotsPerInchY()) : 15.0;
}

double LinuxScreenMetrics::devicePixelRatio() const
{
    return screen() ? screen()->devicePixelRatio() : 1.0;
}

int LinuxScreenMetrics::bitsPerPixel() const
{
    return screen() ? screen()->depth() : 0;
}

int LinuxScreenMetrics::planes() const
{
    return 1;
}
