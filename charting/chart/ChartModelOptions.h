#pragma once

#include <algorithm>
#include <cstdint>

class clsCVNOptions;

// The options the chart model reads while it builds and scans a chart. The program fills it
// from its options object at the moment of use; scans and tests make their own.
struct ChartModelOptions
{
    int32_t nChartDataSeries = 0;
    int32_t nRSChartDataSeries[2] = {5, 5};
    int32_t nBPIgnoreWeeks = 2;
    int32_t nNumberOfDays = 1;
    int32_t nPoleExcessBoxes = 3;
    float fPoleRetracement = 0.5f;
    int32_t nLongTailBoxes = 20;
    int32_t nSpreadTrippleMaxCols = 9;
    float fVolumeScaling = 0;
    bool bSaveRSRatioMultiplier = false;
    bool bSaveRS2RatioMultiplier = false;
    // Program switches of the start-up: the last bar taken bar by bar, debug log lines.
    bool bSetLastValuesDifferently = false;
    bool bDebugLogging = false;

    // The values of the options object; the two switches stay as they are.
    void takeFrom(const clsCVNOptions &options);
    // The program's options as loaded now (clsCVNOptions::current()), the defaults before.
    static ChartModelOptions current();
    // The start-up switches every later current() carries.
    static void setSwitches(bool setLastValuesDifferently, bool debugLogging);

    // The days drawn in the colour of the last days: 1 to a year. A chart load walks back that
    // many days, so an unbounded value would stall every chart.
    static constexpr int32_t kMinNumberOfDays = 1;
    static constexpr int32_t kMaxNumberOfDays = 366;
    static int32_t boundedNumberOfDays(int32_t days)
    {
        return std::clamp(days, kMinNumberOfDays, kMaxNumberOfDays);
    }
};
