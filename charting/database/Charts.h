#pragma once

// Price comparisons with boxes allow this much: 0.0001 + x / 10000 × 0.0009.
namespace Charts {

inline double GetFloatAccuracy(double value)
{
    return 0.0001 + value / 10000.0 * 0.0009;
}

} // namespace Charts
