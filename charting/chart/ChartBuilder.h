#pragma once

#include "charting/chart/ChartPointStore.h"
#include "charting/datasources/PriceBar.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <functional>

class ChartGridModel;
class LadderCursor;

// The point-and-figure construction: one pass over a chart's bars, oldest first, that rounds
// each price onto the ladder and extends, reverses or leaves the current column, storing the
// extremes, gap markers, column starts, volumes and inactive periods. Allocates nothing per bar
// beyond the growth of the point store.
class ChartBuilder
{
public:
    struct Settings
    {
        int32_t dataSeries = 0;          // the code in force (see DataSeriesCode)
        bool relStrength = false;
        bool bullishP = false;
        int32_t reversalBoxes = 3;       // boxes in force, at least 1
        bool oneBox = false;             // the one-box column rule
        bool allPoints = true;
        bool trackInactivePeriods = false;
        int32_t bpIgnoreWeeks = 2;
        int64_t dataOffset = 0;          // added to every price, in ten-thousandths
        double dteStart = 0;             // only for the invalid-dates flag
        double dteEnd = 0;
        double now = 0;                  // day number of the present, for the trailing gap
        bool setLastValuesDifferently = false;
        bool debugLogging = false;
        // Every price rounded and tested box by box, as the rules state it: the reference the
        // shortcuts of the pass are checked against.
        bool boxByBox = false;
        QString chartCode;               // for the debug log lines
        // Called every 100 bars when progress is shown; false stops reading bars.
        std::function<bool(int32_t records, int32_t total)> progress;
    };

    struct Result
    {
        bool found = false;              // the start phase fixed a first column
        bool stopped = false;            // a negative price or the column limit
        int64_t lastDataBar = -1;        // the bar the last-bar values come from; -1 none
        double lastBarDate = 0;          // for the query of the last bar's values
    };

    ChartBuilder(const Settings &settings, LadderCursor &ladder, ChartGridModel &grid,
                 ChartPointStore &store);

    Result run(const PriceBar *bars, size_t count, bool intraday);

    // Prices enter as Currency: four decimals, halves to even, plus the chart's offset.
    static double convertPrice(double value, int64_t offset)
    {
        // Half to even by the rounding of an addition (the default rounding mode), the same as
        // nearbyint for every amount below 2^51 ten-thousandths, without its library call.
        constexpr double shifter = 6755399441055744.0;   // 1.5 * 2^52
        const double x = value * 10000.0;
        const double scaled = std::fabs(x) < 2251799813685248.0 ? (x + shifter) - shifter
                                                                : std::nearbyint(x);
        return (scaled + static_cast<double>(offset)) / 10000.0;
    }

private:
    void setPoint(const ChartPoint &point);
    // A box (never a gap marker): stored here where the store has room, the first box of a
    // column included (a percentage chart starts a column every few bars).
    void setBox(const ChartPoint &point)
    {
        if (m_store.points.empty() || m_store.points.size() == m_store.points.capacity()) {
            setPoint(point);
            return;
        }
        m_store.points.push_back(point);
        if (m_store.lastStartedColumn != m_store.curColumn)
            startColumn();
    }
    // The current column starts at the point stored last.
    void startColumn()
    {
        const size_t column = static_cast<size_t>(m_store.curColumn);
        if (column >= m_store.columnStart.size())
            growColumnStarts(column);
        m_store.columnStart[column] = static_cast<int32_t>(m_store.points.size());
        m_store.lastStartedColumn = m_store.curColumn;
    }
    void growColumnStarts(size_t column);
    void checkInactivePeriod(double date);
    void checkInactivePeriodsCompleted();
    bool newPeriod(double previous, double date)
    {
        // Daily bars mostly stay in the month of the last new extreme.
        if (!m_intraday && previous >= m_spanB.first && previous < m_spanB.end
            && date >= m_spanB.first && date < m_spanB.end)
            return false;
        return newPeriodFar(previous, date);
    }
    bool newPeriodFar(double previous, double date);
    QString periodString(double date) const;
    ChartPoint makePoint(double date, double value, const QString &text) const;
    void stop(bool negative);

    const Settings &m_settings;
    LadderCursor &m_ladder;
    ChartGridModel &m_grid;
    ChartPointStore &m_store;
    bool m_intraday = false;
    struct MonthSpan
    {
        double first = 1;
        double end = 0;
        long long key = 0;
    };
    static long long monthKey(double dayNumber, MonthSpan &span);
    mutable MonthSpan m_spanA;
    mutable MonthSpan m_spanB;
};
