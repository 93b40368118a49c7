#pragma once

#include "platform/ScreenMetrics.h"

// The primary screen; its twips per pixel follow the logical dpi (15 at 96 dpi).
class LinuxScreenMetrics : public ScreenMetrics
{
public:
    double widthTwips() const override;
    double heightTwips() const override;
    double twipsPerPixelX() const override;
    double twipsPerPixelY() const override;
    double devicePixelRatio() const override;
    int bitsPerPixel() const override;
    int planes() const override;
};
