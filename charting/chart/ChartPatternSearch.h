#pragma once

#include "charting/chart/ChartPointStore.h"
#include "charting/chart/clsPattern.h"
#include "charting/chart/clsPatternInstance.h"

#include <QList>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class ChartColumnLookup;
class ChartGridModel;
class ITradeCriteria;
struct ChartModelOptions;

using PatternInstances = QList<std::shared_ptr<clsPatternInstance>>;

// The scans of a built chart: the signal and pattern search with its breakout tests, the search
// with trade criteria, and the column moving average with its trend filter. One pass over the
// stored points; the breakout tests run only at signal points.
class ChartPatternSearch
{
public:
    struct Results
    {
        std::shared_ptr<PatternInstances> patterns = std::make_shared<PatternInstances>();
        bool patternFound = false;
        int32_t state = 0;            // -1 no signal, 1 buy, 0 sell
        double lastSignal = 0;
    };

    ChartPatternSearch(const ChartPointStore &store, ChartColumnLookup &lookup,
                       ChartGridModel &grid, const ChartModelOptions &options,
                       int32_t reversalCode, Results &results);

    // The scan; answers whether the loaded range was conclusive.
    bool FindPattern(const PatternArray &poPatterns, double vdteFrom, bool vbStateBased,
                     double vdtValidStartDate = 0);
    // The scan with the entry timing and trend filter of the two criteria. chartMin and
    // chartMax are the chart's range, rounded outward to five-box lines by the grid set-up.
    bool FindPatternNew(const PatternArray &poPatterns, ITradeCriteria &poBuyCriteria,
                        ITradeCriteria &poSellCriteria, double vdteFrom, bool vbStateBased,
                        double &chartMin, double &chartMax);

    // Column middles averaged over vnBoxes columns, 1 simple or 2 exponential; index = column.
    std::vector<float> SetupMovingAverage(int32_t vnBoxes, int32_t vnAverageType) const;
    bool IsTrendOK(const ITradeCriteria &buy, const ITradeCriteria &sell, int32_t column,
                   const clsPattern &pattern) const;
    static const ITradeCriteria &GetTradeCriteria(const ITradeCriteria &buy,
                                                  const ITradeCriteria &sell,
                                                  const clsPattern &pattern);

    int32_t GetPatternWidth(int32_t column, double value, bool bullish) const;
    double GetLowestHighestPoint(bool vbLowest, int32_t vnStartCol, int32_t vnEndCol) const;

private:
    struct Specials;
    // A pole just completed, awaiting its retracement in the next column.
    struct Poles
    {
        bool highArmed = false;
        bool lowArmed = false;
        int32_t retraceBoxes = 0;
    };
    // The walk to the second valid point, which sets the first direction; answers its index
    // (0 when there are fewer than two valid points).
    int32_t firstMovement(int32_t &lastPoint, int &direction, int32_t &startPoint) const;
    // At a reversal in direction move: arms a pole warning for the column that ended at lastPoint.
    void armPole(Poles &poles, const Specials &special, int move, int32_t lastXTop,
                 int32_t lastOBottom, int32_t lastPoint) const;
    // The warning that point i completes, with its box; disarms it once the retracement is in.
    PatternPtr completedPole(Poles &poles, const Specials &special, int direction, int32_t lastXTop,
                             int32_t lastOBottom, int32_t i, double &exact) const;
    // The long tail that a column ended in endedDirection makes, if it is long enough.
    PatternPtr longTail(const Specials &special, int endedDirection, int32_t lastXTop,
                        int32_t lastOBottom) const;
    void AddPattern(const PatternPtr &pattern, double date, double value, double exact,
                    int32_t width, double verticalStart, double horizontalStart);
    void FindBreakout(const std::vector<double> &tp, int32_t tpIndex, const PatternArray &patterns,
                      double date, const ChartPoint &point, bool bullish, bool continuousOnly,
                      int32_t column, double lastBreakoutValue);
    PatternPtr FindBreakoutNew(const std::vector<double> &tp, int32_t tpIndex,
                               const PatternArray &patterns, double date, const ChartPoint &point,
                               bool bullish, bool continuousOnly, const ITradeCriteria &buy,
                               const ITradeCriteria &sell, int32_t column,
                               const ChartPoint &extreme);
    double valueAt(int32_t index) const;
    static int movement(double from, double to) { return to > from ? 1 : (to < from ? 2 : 0); }
    // The pattern as this search's instances hold it: the same object, counted on a count of
    // the search's own. The catalogue's patterns are shared by every thread of a run, and an
    // instance counting them directly would have the threads take turns with each count.
    PatternPtr heldHere(const PatternPtr &pattern);

    const ChartPointStore &m_store;
    ChartColumnLookup &m_lookup;
    ChartGridModel &m_grid;
    const ChartModelOptions &m_options;
    int32_t m_reversalCode;
    Results &m_results;
    std::vector<std::pair<const clsPattern *, PatternPtr>> m_held;
};
