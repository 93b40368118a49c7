/*
 * Draws dot parameters from a fixed-seed Mersenne Twister: next() scales each 32-bit output into
 * [0, 1), nextDot takes four of them in turn, and colour() maps a palette number to its colour.
 */
#include "media/RandomDots.h"

#include "platform/WholeNumbers.h"

namespace {
constexpr std::uint32_t Seed = 20260613u;
}

RandomDots::RandomDots()
    : m_generator(Seed)
{
}

double RandomDots::next()
{
    // 32 random bits over 2^32: never 1.
    return double(m_generator()) / 4294967296.0;
}

RandomDots::Dot RandomDots::nextDot(double areaWidth, double areaHeight)
{
    const double r1 = next();
    const double r2 = next();
    const double r3 = next();
    const double r4 = next();
    Dot dot;
    // An r1 just under 1 gives 100.99..., which rounds to 101.
    dot.width = int(Whole::round(r1 * 100 + 1));
    dot.x = r2 * areaWidth;
    dot.y = r3 * areaHeight;
    // Only an r4 under 1/30 gives 0, and only one from 29/30 up gives 15: each gets half the share
    // of the other colours.
    dot.colour = int(Whole::round(r4 * 15));
    return dot;
}

QColor RandomDots::colour(int number)
{
    static const QRgb palette[16] = {
        qRgb(0, 0, 0),       qRgb(0, 0, 128),   qRgb(0, 128, 0),   qRgb(0, 128, 128),
        qRgb(128, 0, 0),     qRgb(128, 0, 128), qRgb(128, 128, 0), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(0, 0, 255),   qRgb(0, 255, 0),   qRgb(0, 255, 255),
        qRgb(255, 0, 0),     qRgb(255, 0, 255), qRgb(255, 255, 0), qRgb(255, 255, 255),
    };
    return QColor(palette[number & 15]);
}
