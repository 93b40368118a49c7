#pragma once

#include "platform/Beeper.h"
#include "platform/CurrentDirectory.h"
#include "platform/OsInfo.h"
#include "platform/ScreenMetrics.h"

// The small services whose Linux side is a single call each.

class LinuxBeeper : public Beeper
{
public:
    void beep() override;
};

class LinuxCurrentDirectory : public CurrentDirectory
{
public:
    QString get() const override;
    bool set(const QString& path) override;
};

class LinuxOsInfo : public OsInfo
{
public:
    KernelIdentity kernel() const override;
};

// The primary screen; its twips per pixel follow the logical dpi (15 at 96 dpi).
class LinuxScreenMetrics : public ScreenMetrics
{
public:
    double widthTwips() const override;
    double heightTwips() const override;
    double twipsPerPixelX() const override;
    double twipsPerPixelY() const override;
    int bitsPerPixel() const override;
    int planes() const override;
};
