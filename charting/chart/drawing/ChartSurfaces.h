#pragma once

#include "platform/drawing/DrawSurface.h"
#include "platform/drawing/DrawViewport.h"

// The drawing surfaces of one chart control: the chart with its viewport, the two axes, the
// volume pane and its axis, and the panes that frame the axes and the volume. Not owned.
struct ChartSurfaces
{
    DrawSurface *chart = nullptr;
    DrawSurface *yAxis = nullptr;
    DrawSurface *xAxis = nullptr;
    DrawSurface *volume = nullptr;
    DrawSurface *volumeYAxis = nullptr;
    DrawViewport *viewport = nullptr;
    DrawPane *xAxisPane = nullptr;
    DrawPane *yAxisPane = nullptr;
    DrawPane *volumePane = nullptr;
};
