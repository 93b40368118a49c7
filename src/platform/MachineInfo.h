#pragma once

#include <QList>
#include <QSize>
#include <QString>

// One screen as the window system describes it.
struct ScreenFacts
{
    QString name;
    QSize pixels;
    QSize millimetres;
    double logicalDpi = 0;
    double refreshHz = 0;
    int depth = 0;
    bool primary = false;
};

// What the machine says about itself beyond the kernel's name: the raw texts of the system's
// description files (parsed by whoever shows them) and the screens.
class MachineInfo
{
public:
    virtual ~MachineInfo() = default;

    virtual QString osRelease() const = 0; // /etc/os-release
    virtual QString cpuInfo() const = 0;   // /proc/cpuinfo
    virtual QString memInfo() const = 0;   // /proc/meminfo
    virtual QString hostName() const = 0;
    virtual double uptimeSeconds() const = 0;
    virtual QList<ScreenFacts> screens() const = 0;
};
