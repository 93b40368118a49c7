#pragma once

#include <QRect>

// Converts the layout's twips (1440 to the inch) to pixels. The scale is set once at
// start-up from the screen (15 twips per pixel at 96 dpi).
namespace Twips {

void setPerPixel(double twipsPerPixel);
double perPixel();

int toPixels(double twips);
double fromPixels(int pixels);
QRect rect(int left, int top, int width, int height);

} // namespace Twips
