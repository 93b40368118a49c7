/*
 * Holds one shared twips-per-pixel scale (15 until set) and converts with it, rounding twips to
 * the nearest whole pixel.
 */
#include "ui/Twips.h"

#include <cmath>

namespace {
double g_twipsPerPixel = 15.0;
}

namespace Twips {

void setPerPixel(double twipsPerPixel)
{
    // Non-positive scales are ignored, which keeps the divisor above zero.
    if (twipsPerPixel > 0)
        g_twipsPerPixel = twipsPerPixel;
}

double perPixel()
{
    return g_twipsPerPixel;
}

int toPixels(double twips)
{
    return static_cast<int>(std::lround(twips / g_twipsPerPixel));
}

double fromPixels(int pixels)
{
    return pixels * g_twipsPerPixel;
}

QRect rect(int left, int top, int width, int height)
{
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

} // namespace Twips
