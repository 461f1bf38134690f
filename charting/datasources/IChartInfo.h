#pragma once

// Watches one chart's outside data for changes.
class IChartInfo
{
public:
    virtual ~IChartInfo() = default;
    // The time of the last change of the chart's data, as a day number from 1899-12-30.
    virtual double LastModified() = 0;
};
