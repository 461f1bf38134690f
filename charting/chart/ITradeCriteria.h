#pragma once

#include <cstdint>
#include <vector>

// One side (buy or sell) of a system-tester rule as the chart's pattern search reads it: when a
// breakout pattern is entered and which trend of the column moving average lets it through.
// The system tester's rule object implements it; the chart writes the moving average of the
// chart it searched into it and reads it back in its trend filter.
class ITradeCriteria
{
public:
    virtual ~ITradeCriteria() = default;

    // 1 at the breakout, 2 at the next change of direction, 3 on a pull-back within
    // TimingBoxes(); any other value never enters.
    virtual int32_t Timing() const = 0;
    // 1 none, 2 the average's direction agrees with the pattern, 3 the opposite, 4 the average
    // rises at least TrendingGradientSteepness() boxes per column the pattern's way, 5 against.
    virtual int32_t Trending() const = 0;
    virtual int32_t TimingBoxes() const = 0;
    virtual int32_t TrendingMovingAvgColumns() const = 0;
    virtual float TrendingGradientSteepness() const = 0;
    // Indexed by column number (entry 0 unused); empty until a search filled it.
    virtual const std::vector<float> &MovingAverage() const = 0;
    virtual void setMovingAverage(std::vector<float> average) = 0;
};
