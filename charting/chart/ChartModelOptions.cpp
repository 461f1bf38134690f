/*
 * Gathers the chart model's options into one value: current() starts from the struct's defaults,
 * overlays the loaded options object if there is one, and adds the two switches last.
 */
#include "charting/chart/ChartModelOptions.h"

#include "charting/database/clsCVNOptions.h"

namespace {

// Kept outside the options object, so that loading other options doesn't change them.
bool lastValuesDifferently = false;
bool debugLogging = false;

} // namespace

void ChartModelOptions::takeFrom(const clsCVNOptions &options)
{
    nChartDataSeries = options.nChartDataSeries;
    // A pane without a value gets 5, the same as the struct's default.
    for (int32_t pane = 0; pane < 2; ++pane)
        nRSChartDataSeries[pane] = options.nRSChartDataSeries(pane).value_or(5);
    nBPIgnoreWeeks = options.nBPIgnoreWeeks;
    // The only value limited on the way in: 0 becomes 1 and 1000 becomes 366.
    nNumberOfDays = boundedNumberOfDays(options.nNumberOfDays);
    nPoleExcessBoxes = options.nPoleExcessBoxes;
    fPoleRetracement = options.fPoleRetracement;
    nLongTailBoxes = options.nLongTailBoxes;
    nSpreadTrippleMaxCols = options.nSpreadTrippleMaxCols;
    fVolumeScaling = options.fVolumeScaling;
    bSaveRSRatioMultiplier = options.bSaveRSRatioMultiplier;
    bSaveRS2RatioMultiplier = options.bSaveRS2RatioMultiplier;
}

ChartModelOptions ChartModelOptions::current()
{
    ChartModelOptions result;
    if (const clsCVNOptions *options = clsCVNOptions::current())
        result.takeFrom(*options);
    result.bSetLastValuesDifferently = lastValuesDifferently;
    result.bDebugLogging = debugLogging;
    return result;
}

void ChartModelOptions::setSwitches(bool setLastValuesDifferently, bool debug)
{
    lastValuesDifferently = setLastValuesDifferently;
    debugLogging = debug;
}
