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
    // Device pixels per pixel of the layout: 1 on an unscaled screen, 2 on a screen scaled to 200 %,
    // where the twips above count the scaled pixels.
    virtual double devicePixelRatio() const = 0;
    virtual int bitsPerPixel() const = 0;
    virtual int planes() const = 0;
};
