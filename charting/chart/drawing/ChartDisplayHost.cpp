/*
 * Sizes the surfaces of a chart in two separate ways. fitLogicalExtents derives the logical
 * extents from the chart's window size, while SetZoom changes the window sizes from the viewport
 * and passes them on to the axis and volume surfaces. SetZoom sets no logical extent itself.
 */
#include "charting/chart/drawing/ChartDisplayHost.h"

#include "charting/chart/drawing/DrawingMath.h"
#include "charting/core/StatusDisplay.h"

using DrawingMath::rnd;

void ChartDisplayHost::fitLogicalExtents(const ChartSurfaces &surfaces)
{
    DrawSurface *chart = surfaces.chart;
    if (!chart || chart->width() <= 0)
        return;
    // A window of 6000 by 12000 first gives 20000 by 40000; the height is over 30000, so both
    // shrink by 0.75 to 15000 by 30000.
    double width = 20000;
    double height = chart->height() * 20000 / chart->width();
    if (height > 30000) {
        width *= 30000 / height;
        height = 30000;
    }
    chart->setScaleWidth(rnd(width));
    chart->setScaleHeight(rnd(height));
    if (surfaces.yAxis) {
        surfaces.yAxis->setScaleHeight(chart->scaleHeight());
        if (surfaces.yAxisPane)
            surfaces.yAxis->setScaleWidth(rnd(surfaces.yAxisPane->innerWidth));
    }
}

void ChartDisplayHost::ChartResized(const ChartSurfaces &surfaces)
{
    fitLogicalExtents(surfaces);
}

void ChartDisplayHost::SetZoom(const ChartSurfaces &surfaces, int32_t zoom)
{
    if (!surfaces.chart || !surfaces.viewport)
        return;
    const DrawViewport &viewport = *surfaces.viewport;
    // The width follows the height's change, so a chart widened beyond the viewport (the
    // bullish-percent charts) keeps its proportions.
    const double oldHeight = surfaces.chart->height();
    // With a viewport height of 5000, zoom 200 gives 10000; a chart that was 5000 high and 8000
    // wide becomes 16000 wide.
    const double newHeight = rnd(viewport.height * zoom / 100.0);
    surfaces.chart->setHeight(newHeight);
    // Without an earlier height there is no ratio to follow, so the width comes from the viewport.
    if (oldHeight > 0)
        surfaces.chart->setWidth(rnd(surfaces.chart->width() * (newHeight / oldHeight)));
    else
        surfaces.chart->setWidth(rnd(viewport.width * zoom / 100.0));
    for (DrawSurface *follower : {surfaces.xAxis, surfaces.volume})
        if (follower)
            follower->setWidth(surfaces.chart->width());
    if (surfaces.yAxis)
        surfaces.yAxis->setHeight(surfaces.chart->height());
}

int32_t ChartDisplayHost::GetHardChartID(bool)
{
    return 0;
}

int32_t ChartDisplayHost::GetHardRSChartID(int32_t, bool)
{
    return 0;
}

void ChartDisplayHost::SetStatus(float fraction)
{
    StatusDisplay::setFraction(fraction);
}
