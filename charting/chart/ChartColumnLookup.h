#pragma once

#include "charting/chart/ChartPointStore.h"

#include <cstdint>
#include <limits>

class ChartGridModel;
class clsGridPaper;

// The column lookups of a built chart: where a column's points run, whether a value lies in a
// column, the first box of a column, a box's date and size, and the mapping between columns and
// stored dates. Reads the point store, the chart's grid and its ladder; changes nothing but the
// ladder's rung cache.
class ChartColumnLookup
{
public:
    ChartColumnLookup(const ChartPointStore &store, int32_t lastColumn, const ChartGridModel &grid,
                      clsGridPaper *ladder, bool oneBox);

    void GetColumnStartEndIndex(int32_t nColumn, int32_t &rnStartIndex, int32_t &rnEndIndex) const;
    bool InColumn(double dblValue, int32_t nColumn, bool bIncludeStartBox) const;
    bool InRange(double dblValue, int32_t nStartIndex, int32_t nEndIndex, bool bIncludeStartBox) const;
    double GetFirstPointInColumn(int32_t nAnchorIndex, int32_t nNextIndex, int32_t nExtraBoxes) const;
    int32_t GetPreviousPoint(int32_t nPointIndex) const;
    // How many consecutive columns, from the column leftwards, hold the value of the square.
    int32_t GetWidth(int32_t nColumn, int32_t nSquareNo, int32_t reversalCode) const;

    bool GetColumnInfo(int32_t nColumn, double &rdtStart, double &rdtEnd, double &rdblValueStart,
                       double &rdblValueEnd, double &rfVolume) const;
    double GetBoxDate(int32_t nColumn, double dblValue) const;
    double GetBoxSize(double dblValue) const;
    int32_t GetCol(double dtePoint) const;
    void GetDate(int32_t vnCol, double &rdtePoint, int32_t &rnColOffset) const;

private:
    double roundNearest(double value) const;
    bool valid(int32_t index) const { return index >= 1 && index <= m_store.pointCount(); }

    // Recent roundings: the width measurement asks for the same few values column after column.
    struct Rounded
    {
        double value = std::numeric_limits<double>::quiet_NaN();
        double rounded = 0;
    };
    mutable Rounded m_rounded[64];

    const ChartPointStore &m_store;
    int32_t m_lastColumn;
    const ChartGridModel &m_grid;
    clsGridPaper *m_ladder;
    bool m_oneBox;
};
