#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace DrawingMath {

// A position or count taken to the nearest whole number, halves to the even neighbour, as
// every drawing conversion rounds; values beyond 32 bits are held at the limits.
inline int32_t rnd(double x)
{
    if (!(x == x))
        return 0;
    const double r = std::nearbyint(x);
    if (r >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (r <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

} // namespace DrawingMath
