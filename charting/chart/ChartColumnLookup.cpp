/*
 * Answers queries about columns already in the point store: the boxes a column covers, its dates,
 * volume and width, and the way between dates and columns. Point indexes count from 1.
 * GetColumnStartEndIndex underlies most of it: it brackets a column between the last box of the
 * column before and its own last box, and InRange and InColumn test a value against that bracket.
 * GetWidth, GetColumnInfo and GetBoxDate build on these, while steps of whole boxes go through the
 * grid's square numbers.
 */
#include "charting/chart/ChartColumnLookup.h"

#include "charting/chart/ChartGridModel.h"
#include "charting/chart/GridPaper.h"
#include "charting/chart/LadderCursor.h"
#include "charting/chart/clsGridPaper.h"
#include "charting/database/Charts.h"

#include <cmath>
#include <cstdint>
#include <cstring>

ChartColumnLookup::ChartColumnLookup(const ChartPointStore &store, int32_t lastColumn,
                                     const ChartGridModel &grid, clsGridPaper *ladder, bool oneBox)
    : m_store(store), m_lastColumn(lastColumn), m_grid(grid), m_ladder(ladder), m_oneBox(oneBox)
{
}

double ChartColumnLookup::roundNearest(double value) const
{
    // The grid's cursor when it walks the chart's ladder: the same answers, found faster.
    if (LadderCursor *cursor = m_grid.cursor(); cursor && &cursor->ladder() == m_ladder) {
        // A logarithmic ladder may still grow at its top rung, which can change a rounding
        // there: only values below it are remembered.
        const bool keep = !m_ladder->isLogarithmic()
            || value < m_ladder->startPoint(m_ladder->rungCount() - 1);
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        // Doubles holding short decimals or whole numbers often share their low bits, so higher
        // bits are folded in before the low six pick one of 64 slots. Two values may share a slot:
        // the full value is compared before use, and the later one overwrites.
        Rounded &slot = m_rounded[(bits ^ (bits >> 29)) & 63];
        if (keep && slot.value == value)
            return slot.rounded;
        const double rounded = cursor->roundNearestPoint(value);
        if (keep)
            slot = {value, rounded};
        return rounded;
    }
    // With no built ladder the value passes through unrounded, so comparisons then run on raw
    // prices.
    if (!m_ladder || !m_ladder->isBuilt())
        return value;
    return GridPaper::RoundNearestPointOn(*m_ladder, value);
}

void ChartColumnLookup::GetColumnStartEndIndex(int32_t nColumn, int32_t &rnStartIndex,
                                               int32_t &rnEndIndex) const
{
    if (nColumn > ChartColumns::FirstDataColumn) {
        // The start is the box the column turned from, which belongs to the column before. If a
        // column starts at index 9 and index 8 is a gap marker, the start is 7.
        rnStartIndex = m_store.columnStartOf(nColumn) - 1;
        while (valid(rnStartIndex) && !m_store.point(rnStartIndex).bIsPoint)
            --rnStartIndex;
    } else {
        // The first data column has no predecessor, so its start is its own first point. Callers
        // therefore treat index 1 as part of the column.
        rnStartIndex = 1;
    }
    if (nColumn < m_lastColumn) {
        rnEndIndex = m_store.columnStartOf(nColumn + 1) - 1;
    } else {
        rnEndIndex = m_store.pointCount();
        if (rnEndIndex > 0 && m_store.point(rnEndIndex).sChar == gapMarkerText())
            --rnEndIndex;
    }
    while (rnEndIndex > 0 && valid(rnEndIndex) && !m_store.point(rnEndIndex).bIsPoint)
        --rnEndIndex;
}

// The range is open at the start and closed at the end, in either direction. From 50 down to 47 on
// one-point boxes, 49, 48 and 47 are inside and 50 is not, unless the start is the chart's first
// point.
bool ChartColumnLookup::InRange(double dblValue, int32_t nStartIndex, int32_t nEndIndex,
                                bool bIncludeStartBox) const
{
    const double v = roundNearest(dblValue);
    if (nStartIndex == 0 || nEndIndex == 0 || !valid(nStartIndex) || !valid(nEndIndex))
        return false;
    double s = roundNearest(m_store.point(nStartIndex).dblValue);
    const double e = roundNearest(m_store.point(nEndIndex).dblValue);
    // Moving the start one square away from the end brings the start box inside the open range:
    // for 50 down to 47 the bound becomes 51, so 50 now counts.
    if (bIncludeStartBox) {
        int square = m_grid.GetSquareNoFromValue(s);
        if (s < e)
            --square;
        else if (s > e)
            ++square;
        s = m_grid.GetValueFromSquareNo(square);
    }
    // Both ends on one rung give no direction, so the point after the start supplies the other
    // bound, and both bounds count.
    if (s == e) {
        if (!valid(nStartIndex + 1))
            return false;
        const double a = m_store.point(nStartIndex + 1).dblValue;
        return (v >= a && v <= e) || (v >= e && v <= a);
    }
    if (s < e)
        return v <= e && (v > s || (nStartIndex == 1 && v == s));
    return v >= e && (v < s || (nStartIndex == 1 && v == s));
}

bool ChartColumnLookup::InColumn(double dblValue, int32_t nColumn, bool bIncludeStartBox) const
{
    int32_t start = 0;
    int32_t end = 0;
    GetColumnStartEndIndex(nColumn, start, end);
    if (m_oneBox) {
        // One-box columns can turn inside a column: test each segment.
        int32_t previous = start;
        // Points 50, 52, 51 are tested as 50 to 52, then 52 to 51. Only the first segment may take
        // in the start box, since later ones begin on a box already covered.
        for (int32_t i = start; i <= end - 1; ++i) {
            if (valid(i + 1) && m_store.point(i + 1).bIsPoint) {
                if (InRange(dblValue, previous, i + 1, bIncludeStartBox && i == start))
                    return true;
                previous = i + 1;
            }
        }
        return false;
    }
    return InRange(dblValue, start, end, bIncludeStartBox);
}

double ChartColumnLookup::GetFirstPointInColumn(int32_t nAnchorIndex, int32_t nNextIndex,
                                                int32_t nExtraBoxes) const
{
    if (!valid(nAnchorIndex) || !valid(nNextIndex))
        return 0;
    const double anchor = m_store.point(nAnchorIndex).dblValue;
    int32_t square = m_grid.GetSquareNoFromValue(anchor);
    const int32_t direction = m_store.point(nNextIndex).dblValue > anchor ? 1 : -1;
    // An anchor on square 20 with a higher next point and two extra boxes gives square 23.
    square += direction * (1 + nExtraBoxes);
    return m_grid.GetValueFromSquareNo(square);
}

int32_t ChartColumnLookup::GetPreviousPoint(int32_t nPointIndex) const
{
    int32_t j = nPointIndex - 1;
    while (j >= 1 && !m_store.point(j).bIsPoint)
        --j;
    return j >= 1 ? j : -1;
}

// Counts the unbroken run of columns, from nColumn leftwards, that hold the square. The first
// column without it ends the count, even if earlier ones hold it again.
int32_t ChartColumnLookup::GetWidth(int32_t nColumn, int32_t nSquareNo, int32_t reversalCode) const
{
    const double value = m_grid.GetValueFromSquareNo(nSquareNo);
    const bool includeStart = reversalCode == 1 && !m_oneBox;
    int32_t width = 0;
    for (int32_t column = nColumn; column >= 1; --column) {
        if (!InColumn(value, column, includeStart))
            break;
        ++width;
    }
    return width;
}

bool ChartColumnLookup::GetColumnInfo(int32_t nColumn, double &rdtStart, double &rdtEnd,
                                      double &rdblValueStart, double &rdblValueEnd,
                                      double &rfVolume) const
{
    if (nColumn < 1 || nColumn > m_store.columnUpperBound())
        return false;
    int32_t start = 0;
    int32_t end = 0;
    GetColumnStartEndIndex(nColumn, start, end);
    if (start <= 0 || end <= start || !valid(end))
        return false;
    rdtStart = start == 1 ? m_store.point(1).dtePoint : m_store.point(start + 1).dtePoint;
    const int32_t direction = m_store.point(start).dblValue < m_store.point(start + 1).dblValue ? 1 : -1;
    int32_t square = m_grid.GetSquareNoFromValue(m_store.point(start).dblValue);
    // Past the first column, the start point is the previous column's extreme, so the column's own
    // first box lies one square further on.
    if (start != 1)
        square += direction;
    rdblValueStart = m_grid.GetValueFromSquareNo(square);
    rdtEnd = m_store.point(end).dtePoint;
    rdblValueEnd = m_store.point(end).dblValue;
    const int32_t volumeUpper = static_cast<int32_t>(m_store.columnVolume.size()) - 1;
    // For column 1, or one with no stored volume, rfVolume keeps the caller's value.
    if (nColumn > 1 && nColumn <= volumeUpper)
        rfVolume = m_store.columnVolume[static_cast<size_t>(nColumn)];
    return true;
}

double ChartColumnLookup::GetBoxDate(int32_t nColumn, double dblValue) const
{
    if (nColumn < 1 || nColumn > m_store.columnUpperBound())
        return 0;
    int32_t start = 0;
    int32_t end = 0;
    GetColumnStartEndIndex(nColumn, start, end);
    if (start <= 0 || end <= start || !InColumn(dblValue, nColumn, false))
        return 0;
    const double t = Charts::GetFloatAccuracy(dblValue);
    double previous = 0;
    // A stored point can cover several boxes, so a box between two points takes the date of the
    // later one: after 50 then 53, box 51 has the date of 53.
    for (int32_t i = start + 1; i <= end; ++i) {
        const ChartPoint &p = m_store.point(i);
        if (!p.bIsPoint)
            continue;
        if (dblValue - t < p.dblValue && p.dblValue < dblValue + t)
            return p.dtePoint;
        if (previous == 0) {
            for (int32_t k = start; k >= 1; --k) {
                if (m_store.point(k).bIsPoint) {
                    previous = m_store.point(k).dblValue;
                    break;
                }
            }
        }
        if (previous != 0
            && ((dblValue > previous && dblValue < p.dblValue)
                || (dblValue < previous && dblValue > p.dblValue)))
            return p.dtePoint;
        previous = p.dblValue;
    }
    // The column holds the value, but no later point meets or crosses it, as with the chart's very
    // first box.
    return m_store.point(start + 1).dtePoint;
}

double ChartColumnLookup::GetBoxSize(double dblValue) const
{
    const int32_t n = m_grid.GetSquareNoFromValue(dblValue);
    // Square 1 has nothing below it, so its size is measured from zero.
    const double below = n <= 1 ? 0.0 : static_cast<double>(m_grid.GetValueFromSquareNo(n - 1));
    return static_cast<double>(m_grid.GetValueFromSquareNo(n)) - below;
}

int32_t ChartColumnLookup::GetCol(double dtePoint) const
{
    const int32_t upper = m_store.columnUpperBound();
    int32_t column = 0;
    // Picks the first column starting on or after the date: with starts on days 100 and 110, day
    // 105 gives the second. A date beyond the last point gives the last column.
    for (int32_t c = 1; c <= upper; ++c) {
        const int32_t start = m_store.columnStartOf(c);
        if (start != 0 && valid(start) && m_store.point(start).dtePoint >= dtePoint) {
            column = c;
            break;
        }
    }
    if (column == 0 && m_store.pointCount() > 0
        && dtePoint > m_store.point(m_store.pointCount()).dtePoint)
        column = upper;
    return column > 0 && m_store.columnStartOf(column) != 0 ? column : 0;
}

// Turns a column into a date plus an offset in columns for positions outside the data. With 40 as
// the last column, 43 gives the start date of 40 and offset 3. Both stay 0 when there are no
// points.
void ChartColumnLookup::GetDate(int32_t vnCol, double &rdtePoint, int32_t &rnColOffset) const
{
    rdtePoint = 0;
    rnColOffset = 0;
    if (m_store.pointCount() <= 0)
        return;
    const int32_t upper = m_store.columnUpperBound();
    if (vnCol <= 5) {
        rdtePoint = m_store.point(1).dtePoint;
        rnColOffset = vnCol - ChartColumns::FirstDataColumn;
    } else if (vnCol <= upper) {
        const int32_t start = m_store.columnStartOf(vnCol);
        if (start != 0 && valid(start))
            rdtePoint = m_store.point(start).dtePoint;
    } else {
        const int32_t start = m_store.columnStartOf(upper);
        if (start != 0 && valid(start)) {
            rdtePoint = m_store.point(start).dtePoint;
            rnColOffset = vnCol - upper;
        }
    }
}
