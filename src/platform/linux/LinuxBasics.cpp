/*
 * Linux side of the beep, working-directory, kernel-identity and screen-metrics services, each a
 * thin call into Qt or uname. The metrics read the primary screen on every call; without one,
 * sizes are 0, depth is 0 and twips per pixel are 15.
 */
#include "platform/linux/LinuxBasics.h"

#include <QApplication>
#include <QDir>
#include <QScreen>

#include <sys/utsname.h>

void LinuxBeeper::beep()
{
    QApplication::beep();
}

QString LinuxCurrentDirectory::get() const
{
    return QDir::currentPath();
}

bool LinuxCurrentDirectory::set(const QString& path)
{
    return QDir::setCurrent(path);
}

KernelIdentity LinuxOsInfo::kernel() const
{
    utsname names{};
    // If uname fails, every field of the identity is empty.
    if (uname(&names) != 0)
        return {};
    return {QString::fromLocal8Bit(names.sysname), QString::fromLocal8Bit(names.release),
            QString::fromLocal8Bit(names.machine)};
}

namespace {
QScreen* screen()
{
    return QGuiApplication::primaryScreen();
}
double perPixel(double dpi)
{
    // 1440 twips to an inch: 96 dpi gives 15, 120 dpi gives 12, and a dpi of zero or less falls
    // back to 15.
    return dpi > 0 ? 1440.0 / dpi : 15.0;
}
} // namespace

double LinuxScreenMetrics::widthTwips() const
{
    // Logical pixels times twips per pixel: 1920 pixels at 96 dpi give 28800 twips.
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

int LinuxScreenMetrics::bitsPerPixel() const
{
    return screen() ? screen()->depth() : 0;
}

int LinuxScreenMetrics::planes() const
{
    // The answer is always 1.
    return 1;
}
