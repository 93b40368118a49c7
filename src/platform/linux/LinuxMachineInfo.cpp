/*
 * Gathers machine facts for display. Text files under /etc and /proc are returned whole, decoded
 * as UTF-8, and an unreadable file gives an empty string. The host name and the screen list come
 * from Qt.
 */
#include "platform/linux/LinuxMachineInfo.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>

namespace {

// The files under /proc report a size of 0: read them to their end.
QString readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

} // namespace

QString LinuxMachineInfo::osRelease() const
{
    // The standard place, and the fallback the format allows.
    const QString text = readAll("/etc/os-release");
    return text.isEmpty() ? readAll("/usr/lib/os-release") : text;
}

QString LinuxMachineInfo::cpuInfo() const
{
    return readAll("/proc/cpuinfo");
}

QString LinuxMachineInfo::memInfo() const
{
    return readAll("/proc/meminfo");
}

QString LinuxMachineInfo::hostName() const
{
    return QSysInfo::machineHostName();
}

double LinuxMachineInfo::uptimeSeconds() const
{
    // The first field of /proc/uptime is the seconds since boot: "12345.67 890.12" gives 12345.67,
    // and an unreadable file gives 0.
    return readAll("/proc/uptime").section(' ', 0, 0).toDouble();
}

QList<ScreenFacts> LinuxMachineInfo::screens() const
{
    QList<ScreenFacts> facts;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* s : QGuiApplication::screens()) {
        // One entry per screen, in Qt's order, with only the primary screen flagged.
        facts.append({s->name(), s->geometry().size(), s->physicalSize().toSize(), s->logicalDotsPerInch(),
                      s->refreshRate(), s->depth(), s == primary});
    }
    return facts;
}
