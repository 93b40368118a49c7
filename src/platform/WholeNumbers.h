#pragma once

#include <cmath>
#include <cstdint>

// Whole-number arithmetic of the program's layout and date rules.
namespace Whole {

// Nearest integer, an exact half going to the even neighbour.
inline std::int64_t round(double v)
{
    return static_cast<std::int64_t>(std::nearbyint(v)); // default rounding mode: to nearest, ties to even
}

// a \ b: both operands made whole first, then divided with truncation toward zero.
inline std::int64_t div(double a, double b)
{
    return round(a) / round(b);
}

} // namespace Whole
