#pragma once

#include <QString>

#include <cstdint>

class OsInfo;
class ScreenMetrics;
class Volumes;
struct KernelIdentity;
struct VolumeSpace;

// The values of the system information and disk space frames. Each is asked of the system at
// the moment it is shown; the text rules are pure functions of what the system answered.
namespace SysInfo {

// System name, " v", major, ".", minor with at least two digits, "-", platform name.
QString versionText(const QString& systemName, int major, int minor, const QString& platformName);

// The classic version table: the packed version's top bit clear means the NT line; otherwise
// major 4 or more is the 32-bit line, minor 95 the 16-bit one, and the rest the 32-bit subset.
QString windowsVersion(std::uint32_t packedVersion, int major, int minor);

// The same text for the running kernel: "Linux v6.01-x86_64" from release "6.1.0-28-amd64".
QString kernelVersion(const KernelIdentity& kernel);

// Text of the version label.
QString VersioneWindows(const OsInfo& os);

// "800 x 600": the screen's size in whole pixels.
QString RisoluzioneSchermo(const ScreenMetrics& screen);

// Planes x 2^(bits per pixel).
double NumeroColori(const ScreenMetrics& screen);
// As the colours label shows it: plain decimal digits, 2^32 written out in full.
QString coloursText(double colours);

// Three lines joined by CR LF: serial, total and free bytes.
QString diskText(const VolumeSpace& space);
// The disk text of the volume mounted at `rootPath`, asked off the interface thread with a time
// limit; a volume that cannot be read or does not answer shows zeros.
QString InfoDisco(const Volumes& volumes, const QString& rootPath);

} // namespace SysInfo
