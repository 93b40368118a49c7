/*
 * Turns what the platform reports into the captions of the system information frame: the version
 * line, the resolution, the colour count and the disk text. Each label's function reads the system
 * object it is given and hands the numbers to a text rule that depends only on its arguments.
 */
#include "sysinfo/SystemFacts.h"

#include "platform/OsInfo.h"
#include "platform/ScreenMetrics.h"
#include "platform/Volumes.h"
#include "platform/WholeNumbers.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace SysInfo {

QString versionText(const QString& systemName, int major, int minor, const QString& platformName)
{
    // The minor is padded to two digits, so 6.1 reads "v6.01" while 3.95 reads "v3.95".
    return QStringLiteral("%1 v%2.%3-%4")
        .arg(systemName)
        .arg(major)
        .arg(minor, 2, 10, QLatin1Char('0'))
        .arg(platformName);
}

QString windowsVersion(std::uint32_t packedVersion, int major, int minor)
{
    // The top bit is tested before major or minor; with it set, major 4 or more wins over minor
    // 95.
    if ((packedVersion & 0x80000000u) == 0)
        return versionText("Windows NT", major, minor, "Win32");
    if (major >= 4)
        return versionText("Windows 95", major, minor, "Win32");
    if (minor == 95)
        return versionText("Windows 95", major, minor, "Win16");
    return versionText("Windows", major, minor, "Win32s");
}

QString kernelVersion(const KernelIdentity& kernel)
{
    // Static so the pattern is compiled once. Only the leading digits count: "6.1.0-28-amd64"
    // gives 6 and 1, "5" gives 5 and 0, and a release with no leading digit gives 0 and 0, since
    // an empty capture converts to 0.
    static const QRegularExpression leading(QStringLiteral("^(\\d+)(?:\\.(\\d+))?"));
    const QRegularExpressionMatch m = leading.match(kernel.release);
    const int major = m.captured(1).toInt();
    const int minor = m.captured(2).toInt();
    return versionText(kernel.systemName, major, minor, kernel.machine);
}

QString VersioneWindows(const OsInfo& os)
{
    return kernelVersion(os.kernel());
}

QString RisoluzioneSchermo(const ScreenMetrics& screen)
{
    // A screen denser than 2880 dpi would round its twips per pixel to 0; count it as 1.
    const double perPixelX = double(std::max<std::int64_t>(1, Whole::round(screen.twipsPerPixelX())));
    const double perPixelY = double(std::max<std::int64_t>(1, Whole::round(screen.twipsPerPixelY())));
    // On a scaled screen the twips count scaled pixels; the resolution is the screen's own.
    const double ratio = screen.devicePixelRatio() > 0 ? screen.devicePixelRatio() : 1.0;
    return QStringLiteral("%1 x %2")
        .arg(Whole::round(screen.widthTwips() / perPixelX * ratio))
        .arg(Whole::round(screen.heightTwips() / perPixelY * ratio));
}

double NumeroColori(const ScreenMetrics& screen)
{
    // One plane at 8 bits gives 1 x 2^8 = 256; at 32 bits it gives 4294967296, more than a 32-bit
    // int holds.
    return screen.planes() * std::pow(2.0, screen.bitsPerPixel());
}

QString coloursText(double colours)
{
    return QString::number(colours, 'f', 0);
}

QString diskText(const VolumeSpace& space)
{
    return QStringLiteral("Numero di Serie:   %1\r\nSpazio Totale:   %2 bytes\r\nSpazio Libero:   %3 bytes")
        .arg(space.serial)
        .arg(space.totalBytes)
        .arg(space.freeBytes);
}

QString InfoDisco(const Volumes& volumes, const QString& rootPath)
{
    return diskText(queryWithin(volumes, rootPath));
}

} // namespace SysInfo
