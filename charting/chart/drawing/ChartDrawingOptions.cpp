/*
 * Builds the option set of a drawing pass in layers: the defaults, then the loaded options
 * object's values, then the debug flag, which comes from the chart model's options.
 */
#include "charting/chart/drawing/ChartDrawingOptions.h"

#include "charting/chart/ChartModelOptions.h"
#include "charting/database/clsCVNOptions.h"

// Leaves bDebugLogging as it was, so only current() fills it.
void ChartDrawingOptions::takeFrom(const clsCVNOptions &o)
{
    nPriceDecimalPlaces = o.nPriceDecimalPlaces;
    bUseChartcraftDisplay = o.bUseChartcraftDisplay;
    nPrintGridLineStyle = o.nPrintGridLineStyle;
    nPrintXThickness = o.nPrintXThickness;
    nPrintOThickness = o.nPrintOThickness;
    fChartBoxDisplaySize = o.fChartBoxDisplaySize;
    nBoxSpacingRHS = o.nBoxSpacingRHS;
    bColorOn = o.bColorOn;
    nColorX = o.nColorX;
    nColorO = o.nColorO;
    nColorMonth = o.nColorMonth;
    bColorLastXDaysOn = o.bColorLastXDaysOn;
    nColorLastXDays = o.nColorLastXDays;
    bAutoPlotTrendLines = o.bAutoPlotTrendLines;
    nTrendLineMinSize = o.nTrendLineMinSize;
    bOverrideSavedTrendLines = o.bOverrideSavedTrendLines;
    bPrintInColor = o.bPrintInColor;
}

ChartDrawingOptions ChartDrawingOptions::current()
{
    ChartDrawingOptions options;
    // With no options object loaded the member defaults stand, for example 4 price decimals.
    if (const clsCVNOptions *loaded = clsCVNOptions::current())
        options.takeFrom(*loaded);
    options.bDebugLogging = ChartModelOptions::current().bDebugLogging;
    return options;
}
