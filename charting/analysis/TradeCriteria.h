#pragma once

#include "charting/chart/ITradeCriteria.h"
#include "charting/chart/clsPattern.h"

#include <optional>

// One trading rule of a system test, the buy rule or the sell rule: its price and
// relative-strength patterns, when a signal is taken and which trend filter lets it through.
// The chart's search stores the filter's moving average of the chart it searched here.
// Nothing put into it is checked.
class TradeCriteria : public ITradeCriteria
{
public:
    int32_t Timing() const override { return m_timing; }
    void setTiming(int32_t timing) { m_timing = timing; }
    int32_t Trending() const override { return m_trending; }
    void setTrending(int32_t trending) { m_trending = trending; }
    int32_t TimingBoxes() const override { return m_timingBoxes; }
    void setTimingBoxes(int32_t boxes) { m_timingBoxes = boxes; }
    int32_t TrendingMovingAvgColumns() const override { return m_movingAvgColumns; }
    void setTrendingMovingAvgColumns(int32_t columns) { m_movingAvgColumns = columns; }
    float TrendingGradientSteepness() const override { return m_steepness; }
    void setTrendingGradientSteepness(float steepness) { m_steepness = steepness; }
    const std::vector<float> &MovingAverage() const override { return m_movingAverage; }
    void setMovingAverage(std::vector<float> average) override
    {
        m_movingAverage = std::move(average);
    }

    // A rule that was never given a list holds none (nullopt); a run over it fails.
    // The arrays are copies; the pattern objects are shared.
    std::optional<PatternArray> Patterns() const { return m_patterns; }
    void setPatterns(const PatternArray &patterns) { m_patterns = patterns; }
    std::optional<PatternArray> RSPatterns() const { return m_rsPatterns; }
    void setRSPatterns(const PatternArray &patterns) { m_rsPatterns = patterns; }

private:
    int32_t m_timingBoxes = 0;
    int32_t m_movingAvgColumns = 0;
    float m_steepness = 0;
    std::optional<PatternArray> m_patterns;
    std::optional<PatternArray> m_rsPatterns;
    int32_t m_timing = 0;
    int32_t m_trending = 0;
    std::vector<float> m_movingAverage;
};
