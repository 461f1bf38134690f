#pragma once

#include <cstdint>

class clsCVNOptions;

// The options the chart drawing reads, with the program's defaults. The display takes them
// from the options object at every pass unless a fixed set was given (images, tests).
struct ChartDrawingOptions
{
    int32_t nPriceDecimalPlaces = 4;
    bool bUseChartcraftDisplay = false;
    int32_t nPrintGridLineStyle = 0;
    int32_t nPrintXThickness = 0;
    int32_t nPrintOThickness = 0;
    float fChartBoxDisplaySize = 2;
    float nBoxSpacingRHS = 5;
    bool bColorOn = true;
    int32_t nColorX = 0xFF0000;
    int32_t nColorO = 0x0000FF;
    int32_t nColorMonth = 0;
    bool bColorLastXDaysOn = false;
    int32_t nColorLastXDays = 0xC000;
    bool bAutoPlotTrendLines = true;
    int32_t nTrendLineMinSize = 2;
    bool bOverrideSavedTrendLines = false;
    bool bPrintInColor = false;
    bool bDebugLogging = false;

    void takeFrom(const clsCVNOptions &options);
    // The program's options object as loaded now; the defaults before it exists.
    static ChartDrawingOptions current();
};
