#pragma once

// The primary screen as the window system describes it: sizes in twips (1440 to the inch).
class ScreenMetrics
{
public:
    virtual ~ScreenMetrics() = default;

    virtual double widthTwips() const = 0;
    virtual double heightTwips() const = 0;
    virtual double twipsPerPixelX() const = 0;
    virtual double twipsPerPixelY() const = 0;
    virtual int bitsPerPixel() const = 0;
    virtual int planes() const = 0;
};
