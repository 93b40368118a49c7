#pragma once

#include <QColor>

#include <cstdint>
#include <random>

// The random dots drawn while a sound or video plays. The generator starts from the same
// seed on every run, so every run draws the same sequence of dots.
class RandomDots
{
public:
    struct Dot
    {
        int width = 1; // pixels, 1 to 101
        double x = 0;  // same unit as the area given
        double y = 0;
        int colour = 0; // number in the 16-colour palette, 0 to 15
    };

    RandomDots();

    // A uniform number in [0, 1).
    double next();

    // Draws r1 to r4 in that order: width = whole(r1 * 100 + 1), x = r2 * width of the area,
    // y = r3 * its height, colour = whole(r4 * 15); whole() takes an exact half to the
    // even neighbour.
    Dot nextDot(double areaWidth, double areaHeight);

    // The standard 16-colour palette.
    static QColor colour(int number);

private:
    std::mt19937 m_generator;
};
