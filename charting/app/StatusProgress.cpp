#include "charting/app/StatusProgress.h"

#include <cmath>
#include <limits>

namespace StatusProgress {

int32_t percent(float fraction)
{
    // Computed in single precision as the strip always did: 0.99 lies just above 99.5.
    const float p = fraction * 100.0f + 0.5f;
    if (!std::isfinite(p) || p > 32767.0f)
        return std::numeric_limits<int16_t>::max();
    if (p < -32768.0f)
        return std::numeric_limits<int16_t>::min();
    return static_cast<int32_t>(std::nearbyint(p));
}

} // namespace StatusProgress
