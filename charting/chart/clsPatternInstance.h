#pragma once

#include "charting/chart/clsPattern.h"

// One occurrence of a catalogue pattern on a chart, as a scan recorded it.
class clsPatternInstance
{
public:
    PatternPtr Pattern;                     // the very object handed to the scan, shared
    double InstanceDate = 0;                // day number of the point that completed it
    double Value = 0;
    double ValueExact = 0;                  // the box that carries it; 0 for end-of-chart ones
    int PatternWidth = 0;                   // columns, breakouts only
    double VerticalCountStartPoint = 0;
    double HorizontalCountStartPoint = 0;
};
