#pragma once

#include <cstdint>

// How trend lines and notes keep a chart position: as the stored date of a column plus a
// column offset, turned back into a column by the chart they belong to.
class IChartLookup
{
public:
    virtual ~IChartLookup() = default;
    // The column a stored date stands for; 0 when none.
    virtual int32_t GetCol(double dtePoint) const = 0;
    virtual void GetDate(int32_t vnCol, double &rdtePoint, int32_t &rnColOffset) const = 0;
};
