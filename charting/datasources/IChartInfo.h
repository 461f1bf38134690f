#pragma once

// Watches one chart's outside data for changes.
class IChartInfo
{
public:
    virtual ~IChartInfo() = default;
    // The time of the last change of the chart's data, as a day number from 1899-12-30; 0 when
    // the data could not be looked at this time, Gone (and so once more a change) when another
    // program removed them.
    virtual double LastModified() = 0;

    static constexpr double Gone = -1.0;
};
