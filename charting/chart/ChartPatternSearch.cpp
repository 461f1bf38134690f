/*
 * Scans a chart's points from left to right and records the patterns it meets in the caller's
 * results. Direction 1 is a rising X column, 2 a falling O column; indices count from 1, and 0
 * means nothing seen yet. At a reversal both searches store the ended column's extreme in tp, arm
 * a pole warning and test for a long tail; a point beyond the last top or bottom is tested for
 * breakouts. FindPatternNew also filters by trend and can delay an entry. It lays out the grid
 * itself, whereas FindPattern needs a grid already laid out.
 */
#include "charting/chart/ChartPatternSearch.h"

#include "charting/chart/ChartColumnLookup.h"
#include "charting/chart/ChartGridModel.h"
#include "charting/chart/ChartModelOptions.h"
#include "charting/chart/ITradeCriteria.h"
#include "charting/chart/PatternRecog.h"

#include <cmath>
#include <cstdlib>

// The patterns of a scan recognised by id rather than by a breakout test.
struct ChartPatternSearch::Specials
{
    PatternPtr longTailDown, longTailUp, highPole, lowPole, xReversal, oReversal;

    explicit Specials(const PatternArray &patterns)
    {
        // An id missing from the array leaves its pointer null, which switches that check off in
        // the scan. If an id occurs twice, the later pattern is used.
        for (const PatternPtr &p : patterns) {
            if (!p)
                continue;
            switch (p->PatternID()) {
            case PatternRecog::LongTailDown: longTailDown = p; break;
            case PatternRecog::LongTailUp: longTailUp = p; break;
            case PatternRecog::HighPoleWarning: highPole = p; break;
            case PatternRecog::LowPoleWarning: lowPole = p; break;
            case PatternRecog::XReversal: xReversal = p; break;
            case PatternRecog::OReversal: oReversal = p; break;
            default: break;
            }
        }
    }
};

ChartPatternSearch::ChartPatternSearch(const ChartPointStore &store, ChartColumnLookup &lookup,
                                       ChartGridModel &grid, const ChartModelOptions &options,
                                       int32_t reversalCode, Results &results)
    : m_store(store), m_lookup(lookup), m_grid(grid), m_options(options),
      m_reversalCode(reversalCode), m_results(results)
{
}

// An index outside the store gives 0, so callers may pass an index of 0 or the -1 that marks no
// previous point.
double ChartPatternSearch::valueAt(int32_t index) const
{
    return index >= 1 && index <= m_store.pointCount() ? m_store.point(index).dblValue : 0.0;
}

// Needs the list that each search creates at its start. The date limit and the trend filter are
// the callers' business; whatever arrives here is recorded.
void ChartPatternSearch::AddPattern(const PatternPtr &pattern, double date, double value,
                                    double exact, int32_t width, double verticalStart,
                                    double horizontalStart)
{
    auto instance = std::make_shared<clsPatternInstance>();
    instance->Pattern = heldHere(pattern);
    instance->InstanceDate = date;
    instance->Value = value;
    instance->ValueExact = exact;
    instance->PatternWidth = width;
    instance->VerticalCountStartPoint = verticalStart;
    instance->HorizontalCountStartPoint = horizontalStart;
    m_results.patterns->append(instance);
    m_results.patternFound = true;
}

PatternPtr ChartPatternSearch::heldHere(const PatternPtr &pattern)
{
    if (!pattern)
        return pattern;
    // A scan uses few patterns, so a plain walk through the list finds the holder; instances of
    // the same pattern share one.
    for (const auto &[object, held] : m_held) {
        if (object == pattern.get())
            return held;
    }
    // Shares the ownership of a holder of the pattern, whose count is this search's alone.
    auto holder = std::make_shared<PatternPtr>(pattern);
    // The aliasing constructor gives a pointer that refers to the pattern but counts on the
    // holder. The PatternPtr inside the holder keeps the pattern alive for as long as an instance
    // uses it.
    m_held.emplace_back(pattern.get(), PatternPtr(holder, pattern.get()));
    return m_held.back().second;
}

// Finds the first two real points, which fix the opening direction. With real points at 1 and 4 it
// sets startPoint to 1 and lastPoint to 4 and returns 4. With fewer than two it returns 0 and
// leaves startPoint and direction untouched, though lastPoint may already hold the single point.
int32_t ChartPatternSearch::firstMovement(int32_t &lastPoint, int &direction,
                                          int32_t &startPoint) const
{
    for (int32_t i = 1; i <= m_store.pointCount(); ++i) {
        if (!m_store.point(i).bIsPoint)
            continue;
        if (lastPoint == 0) {
            lastPoint = i;
        } else {
            direction = movement(valueAt(lastPoint), valueAt(i));
            startPoint = lastPoint;
            lastPoint = i;
            return i;
        }
    }
    return 0;
}

// lastPoint is the extreme of the column that has just ended, while lastXTop and lastOBottom still
// belong to the columns before it. Both flags are cleared first, so an armed pole lasts only for
// the column that follows it.
void ChartPatternSearch::armPole(Poles &poles, const Specials &special, int move,
                                 int32_t lastXTop, int32_t lastOBottom, int32_t lastPoint) const
{
    poles.highArmed = false;
    poles.lowArmed = false;
    int32_t height = 0;
    if (move == 2 && special.highPole && lastXTop != 0 && lastPoint != 0
        && valueAt(lastPoint) > valueAt(lastXTop)) {
        // The excess over the previous top decides whether this is a pole; the height, taken from
        // the last O bottom, decides how far the next column must retrace. With one-point boxes, a
        // previous top of 50, a bottom of 44 and a new top of 54, the excess is 4 and the height
        // 10.
        const int32_t excess = m_grid.CountPoints(valueAt(lastXTop), valueAt(lastPoint));
        poles.highArmed = excess >= m_options.nPoleExcessBoxes;
        if (poles.highArmed)
            height = m_grid.CountPoints(valueAt(lastOBottom), valueAt(lastPoint));
    } else if (move == 1 && special.lowPole && lastOBottom != 0 && lastPoint != 0
               && valueAt(lastPoint) < valueAt(lastOBottom)) {
        const int32_t excess = m_grid.CountPoints(valueAt(lastOBottom), valueAt(lastPoint));
        poles.lowArmed = excess >= m_options.nPoleExcessBoxes;
        if (poles.lowArmed)
            height = m_grid.CountPoints(valueAt(lastXTop), valueAt(lastPoint));
    }
    // A fractional share of the pole goes up to the next whole box.
    if (poles.highArmed || poles.lowArmed)
        poles.retraceBoxes = static_cast<int32_t>(
            std::floor(static_cast<double>(m_options.fPoleRetracement) * height + 0.9999));
}

// By now lastXTop or lastOBottom is the tip of the pole itself, because the caller updates them
// after arming, so the count measures the retracement from the tip.
PatternPtr ChartPatternSearch::completedPole(Poles &poles, const Specials &special, int direction,
                                             int32_t lastXTop, int32_t lastOBottom, int32_t i,
                                             double &exact) const
{
    const double value = valueAt(i);
    if (poles.highArmed && direction == 2
        && m_grid.CountPoints(valueAt(lastXTop), value) >= poles.retraceBoxes) {
        // Disarming makes the warning appear once per pole, although later points of the column
        // also meet the count.
        poles.highArmed = false;
        // The exact value is the box where the count is first met, which the point may already
        // have passed: 5 boxes are the column's first box and 4 extra ones.
        exact = m_lookup.GetFirstPointInColumn(lastXTop, i, poles.retraceBoxes - 1);
        return special.highPole;
    }
    if (poles.lowArmed && direction == 1
        && m_grid.CountPoints(valueAt(lastOBottom), value) >= poles.retraceBoxes) {
        poles.lowArmed = false;
        exact = m_lookup.GetFirstPointInColumn(lastOBottom, i, poles.retraceBoxes - 1);
        return special.lowPole;
    }
    return nullptr;
}

// Expects the ended column's extreme to be in lastXTop or lastOBottom already. A fall from a top
// of 60 to a bottom of 38 in one-point boxes is 22 boxes and passes a limit of 20.
PatternPtr ChartPatternSearch::longTail(const Specials &special, int endedDirection,
                                        int32_t lastXTop, int32_t lastOBottom) const
{
    if (endedDirection == 2 && special.longTailDown) {
        // If no opposite column has ended yet, the tail is measured from the chart's first point.
        const int32_t start = lastXTop != 0 ? lastXTop : 1;
        if (lastOBottom != 0
            && m_grid.CountPoints(valueAt(start), valueAt(lastOBottom)) >= m_options.nLongTailBoxes)
            return special.longTailDown;
    } else if (endedDirection == 1 && special.longTailUp) {
        const int32_t start = lastOBottom != 0 ? lastOBottom : 1;
        if (lastXTop != 0
            && m_grid.CountPoints(valueAt(start), valueAt(lastXTop)) >= m_options.nLongTailBoxes)
            return special.longTailUp;
    }
    return nullptr;
}

bool ChartPatternSearch::FindPattern(const PatternArray &poPatterns, double vdteFrom,
                                     bool vbStateBased, double vdtValidStartDate)
{
    m_results.patternFound = false;
    // A new list for each search, so a list still held from an earlier one isn't changed.
    m_results.patterns = std::make_shared<PatternInstances>();
    const int32_t np = m_store.pointCount();
    // tp[1] is the extreme of the first ended column; entry 0 stays unused. A point ends one
    // column at most, so the number of points is room enough.
    std::vector<double> tp(static_cast<size_t>(np) + 1, 0.0);
    int32_t tpIndex = 0;
    const Specials special(poPatterns);
    // -1 means no signal so far, 1 a buy and 0 a sell.
    int32_t state = -1;
    int direction = 0;
    double lastSignalDate = 0;
    double lastSignalValue = 0;
    int32_t lastPoint = 0;

    if (np > 1) {
        int32_t lastXTop = 0;
        int32_t lastOBottom = 0;
        int32_t column = 0;
        bool columnSignalled = false;
        double lastBreakoutValue = 0;
        Poles poles;

        int32_t startPoint = 0;
        const int32_t second = firstMovement(lastPoint, direction, startPoint);
        if (startPoint != 0) {
            const ChartPoint &sp = m_store.point(startPoint);
            // The opening column counts as a reversal too. Reversals are recorded whatever
            // vdteFrom says; the limit applies to tails, breakouts and poles.
            if (direction == 1 && special.xReversal)
                AddPattern(special.xReversal, sp.dtePoint, sp.dblValue, valueAt(1), 0, 0, 0);
            else if (direction == 2 && special.oReversal)
                AddPattern(special.oReversal, sp.dtePoint, sp.dblValue, valueAt(1), 0, 0, 0);
        }
        column = 1;
        const int32_t upper = m_store.columnUpperBound();

        // Without a second point the loop starts past the end and does nothing.
        for (int32_t i = second == 0 ? np + 1 : second + 1; i <= np; ++i) {
            // Moves column on until the next one starts after point i or the last column is
            // reached. It has to run before points are skipped or tested, as FindBreakout measures
            // width and counts from this column.
            while (!(column >= upper || i < m_store.columnStartOf(column + 1)))
                ++column;
            const ChartPoint &p = m_store.point(i);
            if (!p.bIsPoint)
                continue;
            const int move = movement(valueAt(lastPoint), p.dblValue);
            if (move != 0 && move != direction) {
                if (move == 1 && special.xReversal)
                    AddPattern(special.xReversal, p.dtePoint, p.dblValue,
                               m_lookup.GetFirstPointInColumn(lastPoint, i, 0), 0, 0, 0);
                else if (move == 2 && special.oReversal)
                    AddPattern(special.oReversal, p.dtePoint, p.dblValue,
                               m_lookup.GetFirstPointInColumn(lastPoint, i, 0), 0, 0, 0);
                // The pole must be armed before the extreme is stored below. In the other order
                // the ended column would be compared with itself, the excess would be gone and no
                // pole would be armed.
                armPole(poles, special, move, lastXTop, lastOBottom, lastPoint);
                columnSignalled = false;
                if (direction == 1)
                    lastXTop = lastPoint;
                else if (direction == 2)
                    lastOBottom = lastPoint;
                // tpIndex is thereby the number of ended columns, and the breakout tests see ended
                // columns only; the current point is handed to them separately.
                tp[static_cast<size_t>(++tpIndex)] = valueAt(lastPoint);
                if (p.dtePoint >= vdteFrom) {
                    // Takes the old direction, that of the ended column, so it has to come before
                    // direction is changed.
                    if (const PatternPtr tail = longTail(special, direction, lastXTop, lastOBottom))
                        AddPattern(tail, p.dtePoint, p.dblValue,
                                   m_lookup.GetFirstPointInColumn(lastPoint, i, 0), 0, 0, 0);
                }
                direction = move;
            }

            // Signals: an X column above the last X top buys, an O column below the last O
            // bottom sells; later points of a signalled column look for continuous breakouts.
            const bool buys = direction == 1 && lastXTop != 0 && p.dblValue > valueAt(lastXTop);
            if (buys || (direction == 2 && lastOBottom != 0 && p.dblValue < valueAt(lastOBottom))) {
                // The first point beyond the level fixes the signal's date and value; further
                // points of the same column leave them alone. This happens even before vdteFrom,
                // so that the closing state is right when the signal is older than the limit.
                if (!columnSignalled) {
                    state = buys ? 1 : 0;
                    lastSignalDate = p.dtePoint;
                    lastSignalValue = p.dblValue;
                }
                if (p.dtePoint >= vdteFrom)
                    FindBreakout(tp, tpIndex, poPatterns, p.dtePoint, p, buys, columnSignalled,
                                 column, lastBreakoutValue);
                columnSignalled = true;
                // Set only after FindBreakout has used the previous value, which tells it how far
                // the column had already come.
                lastBreakoutValue = p.dblValue;
            }

            double poleExact = 0;
            // completedPole runs before the date is compared, so a pole completed ahead of
            // vdteFrom is used up and isn't recorded by a later point.
            if (const PatternPtr pole = completedPole(poles, special, direction, lastXTop, lastOBottom, i, poleExact);
                pole && p.dtePoint >= vdteFrom)
                AddPattern(pole, p.dtePoint, p.dblValue, poleExact, 0, 0, 0);
            lastPoint = i;
        }
    }

    bool answer;
    // The first rule that applies decides. This stands before the loop below, so state and
    // last-entry patterns have no influence on the answer. The current column is counted by the +
    // 1: with a limit of 9, eight ended columns suffice.
    if (poPatterns.empty())
        answer = true;
    else if (vdtValidStartDate != 0)
        answer = !m_results.patterns->isEmpty()
            && m_results.patterns->first()->InstanceDate <= vdtValidStartDate;
    else if (tpIndex + 1 >= m_options.nSpreadTrippleMaxCols)
        answer = true;
    else if (!vbStateBased)
        answer = np <= 1;
    else
        answer = !m_results.patterns->isEmpty();

    for (const PatternPtr &pattern : poPatterns) {
        if (!pattern)
            continue;
        // These patterns describe how the chart stands at its end, so each is added at most once.
        // A non-zero direction means two points were found, which makes lastPoint a valid index
        // here.
        const int id = pattern->PatternID();
        if ((id == PatternRecog::RSBullish && state == 1) || (id == PatternRecog::RSBearish && state == 0))
            AddPattern(pattern, lastSignalDate, lastSignalValue, 0, 0, 0, 0);
        else if ((id == PatternRecog::LastEntryX && direction == 1)
                 || (id == PatternRecog::LastEntryO && direction == 2))
            AddPattern(pattern, m_store.point(lastPoint).dtePoint, valueAt(lastPoint), 0, 0, 0, 0);
    }
    m_results.state = state;
    m_results.lastSignal = lastSignalDate;
    return answer;
}

void ChartPatternSearch::FindBreakout(const std::vector<double> &tp, int32_t tpIndex,
                                      const PatternArray &patterns, double date,
                                      const ChartPoint &point, bool bullish, bool continuousOnly,
                                      int32_t column, double lastBreakoutValue)
{
    // The order of the array is a ranking: the first ordinary pattern that breaks out shuts out
    // the ordinary ones after it, while spread triples are still tested and may be recorded beside
    // it.
    bool nonSpreadFound = false;
    for (const PatternPtr &pattern : patterns) {
        if (!pattern)
            continue;
        bool test = continuousOnly ? pattern->IsContinuousBreakout() : true;
        const bool spread = pattern->PatternType() == PatternRecog::SpreadTriple;
        if (!spread && nonSpreadFound)
            test = false;
        if (!test || !pattern->IsBreakoutPattern() || pattern->IsBullish() != bullish)
            continue;
        double level = 0;
        bool found = pattern->FindBreakout(tp, tpIndex, point.dblValue, level,
                                           m_options.nSpreadTrippleMaxCols);
        // In a column that has already signalled, a level counts only if the column had not passed
        // it before. If the last breakout point was 55 and the column is now at 58, a level of 56
        // is new and one of 53 is old.
        if (found && continuousOnly) {
            found = lastBreakoutValue <= point.dblValue ? level >= lastBreakoutValue
                                                        : level <= lastBreakoutValue;
        }
        if (!found)
            continue;
        // A breakout happens one box beyond the level: a bullish break of the level in square 12
        // has its exact value in square 13, a bearish one in square 11.
        const int32_t step = bullish ? 1 : -1;
        const double exact = m_grid.GetValueFromSquareNo(m_grid.GetSquareNoFromValue(level) + step);
        const int32_t width = GetPatternWidth(column, exact, bullish);
        // The width includes the current column, so a width of 3 in column 9 searches columns 7 to
        // 9.
        const double horizontalStart = GetLowestHighestPoint(bullish, column - width + 1, column);
        int32_t start = 0;
        int32_t end = 0;
        m_lookup.GetColumnStartEndIndex(column, start, end);
        // The column's start is the point it turned from, so the vertical count begins one square
        // further in the signal's direction.
        const double verticalStart =
            m_grid.GetValueFromSquareNo(m_grid.GetSquareNoFromValue(valueAt(start)) + step);
        AddPattern(pattern, date, point.dblValue, exact, width, verticalStart, horizontalStart);
        if (!spread)
            nonSpreadFound = true;
    }
}

// Starts one square back from the breakout value and moves away from it, down for a bullish
// pattern and up for a bearish one, until a row is narrower than the widest so far. Row widths of
// 3, 5, 5 and 4 give 5. Without points the width is 1.
int32_t ChartPatternSearch::GetPatternWidth(int32_t column, double value, bool bullish) const
{
    int32_t width = 1;
    if (m_store.pointCount() < 1)
        return width;
    const int32_t step = bullish ? -1 : 1;
    int32_t square = m_grid.GetSquareNoFromValue(value);
    for (;;) {
        square += step;
        const int32_t w = m_lookup.GetWidth(column, square, m_reversalCode);
        if (w > width) {
            width = w;
            continue;
        }
        // A row of equal width continues the walk only inside the grid; this bound ends it if rows
        // outside keep answering with the same width.
        if (w == width && w != 0 && square > 0 && square <= m_grid.TotalSquares())
            continue;
        break;
    }
    return width;
}

// Takes the lowest or highest value from the start of the first column to the end of the last. 0
// serves as nothing found yet, and is also the answer when no point qualifies.
double ChartPatternSearch::GetLowestHighestPoint(bool vbLowest, int32_t vnStartCol,
                                                 int32_t vnEndCol) const
{
    double result = 0;
    int32_t start = 0;
    int32_t firstEnd = 0;
    int32_t end = 0;
    int32_t ignored = 0;
    m_lookup.GetColumnStartEndIndex(vnStartCol, start, firstEnd);
    m_lookup.GetColumnStartEndIndex(vnEndCol, ignored, end);
    for (int32_t k = start; k <= end; ++k) {
        if (k <= 0 || k > m_store.pointCount() || !m_store.point(k).bIsPoint)
            continue;
        double value = m_store.point(k).dblValue;
        const int32_t previous = m_lookup.GetPreviousPoint(k);
        if (k == start && previous != -1) {
            // The anchor stands for the first box of the range's first column.
            const int32_t square = m_grid.GetSquareNoFromValue(value);
            // A previous point above the anchor means the anchor is a bottom and the column rises,
            // so its first box is one square up: an anchor in square 10 counts as square 11. After
            // a lower previous point it is one square down.
            value = m_grid.GetValueFromSquareNo(valueAt(previous) > value ? square + 1 : square - 1);
        }
        // In the first column only points reached by a move in the wanted direction count, a fall
        // for the lowest and a rise or no change for the highest. The test uses the stored values,
        // not the shifted one. A point with no predecessor is let through.
        if (k <= firstEnd && previous != -1) {
            const double own = m_store.point(k).dblValue;
            const double before = valueAt(previous);
            const bool counts = vbLowest ? own < before : !(own < before);
            if (!counts)
                continue;
        }
        if (result == 0 || (vbLowest ? value < result : value > result))
            result = value;
    }
    return result;
}

// The same walk as FindPattern, but most records must pass the trend rule of the buy or sell
// criteria, and a breakout may be entered later than it happened.
bool ChartPatternSearch::FindPatternNew(const PatternArray &poPatterns, ITradeCriteria &buy,
                                        ITradeCriteria &sell, double vdteFrom, bool vbStateBased,
                                        double &chartMin, double &chartMax)
{
    m_results.patternFound = false;
    m_results.patterns = std::make_shared<PatternInstances>();
    const int32_t np = m_store.pointCount();
    std::vector<double> tp(static_cast<size_t>(np) + 1, 0.0);
    int32_t tpIndex = 0;

    // Rounds the caller's limits in place and lays out the squares. It must come before the
    // averages, which are computed in square numbers.
    m_grid.SetupWithoutInterface(chartMin, chartMax);
    for (ITradeCriteria *criteria : {&buy, &sell}) {
        // Trending 1 asks for no trend and needs no average; a length of 0 leaves the criteria's
        // average as it was.
        if (criteria->Trending() != 1 && criteria->TrendingMovingAvgColumns() != 0)
            criteria->setMovingAverage(SetupMovingAverage(criteria->TrendingMovingAvgColumns(), 1));
    }

    const Specials special(poPatterns);
    int32_t state = -1;
    int direction = 0;
    double lastSignalDate = 0;
    double lastSignalValue = 0;
    int32_t lastPoint = 0;
    int32_t signalColumn = 0;
    // Goes up by one at each reversal and is not looked up in the store. The second column is
    // therefore 6, for which IsTrendOK compares averages 4 and 5.
    int32_t trendColumn = 5;
    auto trendOK = [&](int32_t column, const PatternPtr &pattern) {
        return IsTrendOK(buy, sell, column, *pattern);
    };

    if (np > 1) {
        int32_t lastXTop = 0;
        int32_t lastOBottom = 0;
        bool columnSignalled = false;
        Poles poles;
        // pendingEntry is a breakout whose entry hasn't been made and lives until the next
        // reversal. From there a pattern with timing 3 moves to waitingInO or waitingInX, named
        // after the column in which its pull-back takes place.
        PatternPtr pendingEntry;
        PatternPtr waitingInO;
        PatternPtr waitingInX;

        int32_t startPoint = 0;
        const int32_t second = firstMovement(lastPoint, direction, startPoint);
        if (startPoint != 0) {
            const ChartPoint &sp = m_store.point(startPoint);
            if (direction == 1 && special.xReversal && trendOK(trendColumn, special.xReversal))
                AddPattern(special.xReversal, sp.dtePoint, sp.dblValue, valueAt(1), 0, 0, 0);
            else if (direction == 2 && special.oReversal && trendOK(trendColumn, special.oReversal))
                AddPattern(special.oReversal, sp.dtePoint, sp.dblValue, valueAt(1), 0, 0, 0);
        }

        for (int32_t i = second == 0 ? np + 1 : second + 1; i <= np; ++i) {
            const ChartPoint &p = m_store.point(i);
            if (!p.bIsPoint)
                continue;
            const int move = movement(valueAt(lastPoint), p.dblValue);
            if (move != 0 && move != direction) {
                ++trendColumn;
                if (move == 1 && special.xReversal && trendOK(trendColumn, special.xReversal))
                    AddPattern(special.xReversal, p.dtePoint, p.dblValue,
                               m_lookup.GetFirstPointInColumn(lastPoint, i, 0), 0, 0, 0);
                else if (move == 2 && special.oReversal && trendOK(trendColumn, special.oReversal))
                    AddPattern(special.oReversal, p.dtePoint, p.dblValue,
                               m_lookup.GetFirstPointInColumn(lastPoint, i, 0), 0, 0, 0);

                // Entry timing at a change of direction.
                if (pendingEntry && GetTradeCriteria(buy, sell, *pendingEntry).Timing() == 2) {
                    // Timing 2 enters at the first reversal after the breakout. If the trend
                    // refuses it there, the entry is dropped and not tried again.
                    if (trendOK(trendColumn, pendingEntry))
                        AddPattern(pendingEntry, p.dtePoint, p.dblValue, p.dblValue, 0, 0, 0);
                    pendingEntry.reset();
                }
                // A buy breaks out in an X column, so its pull-back comes in the O column that
                // starts here; for a sell it is the other way round.
                if (pendingEntry && GetTradeCriteria(buy, sell, *pendingEntry).Timing() == 3) {
                    if (move == 2)
                        waitingInO = pendingEntry;
                    else
                        waitingInX = pendingEntry;
                }
                // A pull-back may last one column only. The slot cleared is that of the column
                // just ended, so a pattern stored a moment ago stays.
                if (move == 2)
                    waitingInX.reset();
                else
                    waitingInO.reset();
                pendingEntry.reset();

                // As in FindPattern, the pole is armed before the ended column's extreme replaces
                // the previous one.
                armPole(poles, special, move, lastXTop, lastOBottom, lastPoint);
                columnSignalled = false;
                if (direction == 1)
                    lastXTop = lastPoint;
                else if (direction == 2)
                    lastOBottom = lastPoint;
                tp[static_cast<size_t>(++tpIndex)] = valueAt(lastPoint);
                if (p.dtePoint >= vdteFrom) {
                    const PatternPtr tail = longTail(special, direction, lastXTop, lastOBottom);
                    // The exact value is the point's own value here, not the first box of the
                    // column.
                    if (tail && trendOK(trendColumn, tail))
                        AddPattern(tail, p.dtePoint, p.dblValue, p.dblValue, 0, 0, 0);
                }
                direction = move;
            }

            // Signals: an X column above the last X top buys, an O column below the last O
            // bottom sells; short of it, a pattern waiting for a pull-back may enter.
            const bool xSide = direction == 1 && lastXTop != 0;
            if (xSide || (direction == 2 && lastOBottom != 0)) {
                const int32_t extreme = xSide ? lastXTop : lastOBottom;
                const double level = valueAt(extreme);
                if (xSide ? p.dblValue > level : p.dblValue < level) {
                    if (!columnSignalled) {
                        state = xSide ? 1 : 0;
                        lastSignalDate = p.dtePoint;
                        lastSignalValue = p.dblValue;
                        // Remembered so that a closing buy or sell state is judged by the trend at
                        // its signal and not by that at the chart's end.
                        signalColumn = trendColumn;
                        // The column's first breakout sets pendingEntry even to nullptr; a pattern
                        // entered at once leaves nothing pending.
                        if (p.dtePoint >= vdteFrom)
                            pendingEntry = FindBreakoutNew(tp, tpIndex, poPatterns, lastSignalDate, p,
                                                           xSide, false, buy, sell, trendColumn,
                                                           m_store.point(extreme));
                        columnSignalled = true;
                    } else if (p.dtePoint >= vdteFrom) {
                        PatternPtr r = FindBreakoutNew(tp, tpIndex, poPatterns, p.dtePoint, p, xSide,
                                                       true, buy, sell, trendColumn,
                                                       m_store.point(extreme));
                        // A further breakout replaces the pending entry only if it found one;
                        // otherwise the earlier entry would be lost.
                        if (r)
                            pendingEntry = r;
                    }
                } else if (PatternPtr &waiting = xSide ? waitingInX : waitingInO;
                           waiting && GetTradeCriteria(buy, sell, *waiting).Timing() == 3) {
                    // The pull-back must come within TimingBoxes of the last extreme on its own
                    // side. With a last O bottom of 44, one-point boxes and a limit of 2, a fall
                    // to 46 enters and a fall to 47 waits for a later point.
                    const int32_t distance = std::abs(m_grid.CountPoints(p.dblValue, level));
                    if (distance <= GetTradeCriteria(buy, sell, *waiting).TimingBoxes()
                        && trendOK(trendColumn, waiting)) {
                        AddPattern(waiting, p.dtePoint, p.dblValue, p.dblValue, 0, 0, 0);
                        // waiting refers to the slot itself, so this empties waitingInX or
                        // waitingInO and the pattern enters once. If the trend refuses, it stays
                        // and may enter at a later point of the column.
                        waiting.reset();
                    }
                }
            }

            // A warning the filter refuses is dropped as if it had been recorded.
            double poleExact = 0;
            if (const PatternPtr pole = completedPole(poles, special, direction, lastXTop, lastOBottom, i, poleExact);
                pole && p.dtePoint >= vdteFrom && trendOK(trendColumn, pole))
                AddPattern(pole, p.dtePoint, p.dblValue, poleExact, 0, 0, 0);
            lastPoint = i;
        }
    }

    // Patterns found don't raise the answer; they are in the results. An empty array gives false
    // here, whereas FindPattern answers true.
    bool answer = false;
    if (!poPatterns.empty())
        answer = tpIndex + 1 >= m_options.nSpreadTrippleMaxCols || (!vbStateBased && np <= 1);

    for (const PatternPtr &pattern : poPatterns) {
        if (!pattern)
            continue;
        const int id = pattern->PatternID();
        if (((id == PatternRecog::RSBullish && state == 1) || (id == PatternRecog::RSBearish && state == 0))
            && trendOK(signalColumn, pattern))
            AddPattern(pattern, lastSignalDate, lastSignalValue, 0, 0, 0, 0);
        else if (((id == PatternRecog::LastEntryX && direction == 1)
                  || (id == PatternRecog::LastEntryO && direction == 2))
                 && trendOK(trendColumn, pattern))
            AddPattern(pattern, m_store.point(lastPoint).dtePoint, valueAt(lastPoint), 0, 0, 0, 0);
    }
    m_results.state = state;
    m_results.lastSignal = lastSignalDate;
    return answer;
}

// The first pattern in the array that breaks out ends the search. It is returned for the caller to
// time later; nullptr means that nothing was found or that the matter is already settled here.
PatternPtr ChartPatternSearch::FindBreakoutNew(const std::vector<double> &tp, int32_t tpIndex,
                                               const PatternArray &patterns, double date,
                                               const ChartPoint &point, bool bullish,
                                               bool continuousOnly, const ITradeCriteria &buy,
                                               const ITradeCriteria &sell, int32_t column,
                                               const ChartPoint &extreme)
{
    for (const PatternPtr &pattern : patterns) {
        if (!pattern)
            continue;
        if (continuousOnly && !pattern->IsContinuousBreakout())
            continue;
        if (!pattern->IsBreakoutPattern() || pattern->IsBullish() != bullish)
            continue;
        double level = 0;
        bool found = pattern->FindBreakout(tp, tpIndex, point.dblValue, level,
                                           m_options.nSpreadTrippleMaxCols);
        if (found && continuousOnly) {
            // In a column that has already signalled, the level must lie beyond the last extreme.
            // For a sell with a last bottom of 44, a level of 42 counts, while one of 45 was
            // passed before the signal.
            const double e = extreme.dblValue;
            found = e > point.dblValue ? level < e : level > e;
        }
        if (!found)
            continue;
        // Timing 1 enters on the breakout itself. A refusal by the trend also returns nullptr, so
        // the pattern isn't left pending and lower-ranked ones aren't tried.
        if (GetTradeCriteria(buy, sell, *pattern).Timing() == 1) {
            if (IsTrendOK(buy, sell, column, *pattern))
                AddPattern(pattern, date, point.dblValue, 0, 0, 0, 0);
            return nullptr;
        }
        return pattern;
    }
    return nullptr;
}

// Computes the middle of each column in square numbers, then averages the middles over vnBoxes
// columns. The result is indexed by column, and 0 marks a column without an average.
std::vector<float> ChartPatternSearch::SetupMovingAverage(int32_t vnBoxes, int32_t vnAverageType) const
{
    const int32_t upper = m_store.columnUpperBound();
    std::vector<float> middles(static_cast<size_t>(upper) + 1, 0.0f);
    std::vector<float> averages(static_cast<size_t>(upper) + 1, 0.0f);
    // A window of no columns has no average.
    if (vnBoxes < 1)
        return averages;
    int32_t previousStart = 0;
    for (int32_t k = 1; k <= upper + 1; ++k) {
        // A column can be measured only when the next one's start is known, so the loop runs one
        // step past the last column and uses the position after the last point as its start.
        const int32_t thisStart = k <= upper ? m_store.columnStartOf(k) : m_store.pointCount() + 1;
        if (previousStart != 0 && thisStart != 0) {
            const int32_t endIndex = m_lookup.GetPreviousPoint(thisStart);
            // A column begins at the last point of the one before it; the chart's first point has
            // none before it and stands for itself.
            const int32_t beginIndex = previousStart <= 1 ? previousStart : m_lookup.GetPreviousPoint(previousStart);
            const double endValue = valueAt(endIndex);
            const double beginValue = valueAt(beginIndex);
            int32_t count = m_grid.CountPoints(endValue, beginValue);
            // The first column also fills the box of its starting point, which the count of steps
            // leaves out.
            if (previousStart == 1)
                ++count;
            // Goes back from the column's end by half its length. With a count of 6, a rise to
            // square 16 gives 16 - 3 = 13, and a fall to square 10 gives 10 + 3 - 1 = 12: its
            // boxes 10 to 15 lie one square below the rising column's 11 to 16.
            const int sign = endValue >= beginValue ? -1 : 1;
            double middle = m_grid.GetSquareNoFromValue(endValue) + sign * count / 2.0;
            if (sign == 1)
                middle -= 1;
            middles[static_cast<size_t>(k - 1)] = static_cast<float>(middle);
        }
        previousStart = thisStart;
    }
    const int32_t first = ChartColumns::FirstDataColumn;
    const int32_t n = vnBoxes;
    if (vnAverageType == 1) {
        // The first simple average needs n data columns, so with n = 3 it stands at first + 2. A
        // missing middle anywhere in the window leaves that column at 0.
        for (int32_t k = first + n - 1; k <= upper; ++k) {
            float sum = 0;
            bool gap = false;
            for (int32_t j = k; j >= k - n + 1; --j) {
                const float m = middles[static_cast<size_t>(j)];
                if (m == 0) {
                    gap = true;
                    break;
                }
                sum += m;
            }
            if (!gap)
                averages[static_cast<size_t>(k)] = sum / static_cast<float>(n);
        }
    } else if (vnAverageType == 2) {
        // The exponential average starts from the simple mean of the first n columns and then
        // moves towards each new middle by w. With n = 3, w is 0.5, so an average of 12 and a
        // middle of 14 give 13.
        const double w = 2.0 / (n + 1);
        double sum = 0;
        for (int32_t k = first; k <= upper; ++k) {
            const size_t ks = static_cast<size_t>(k);
            if (k <= first + n - 1) {
                sum += middles[ks];
                if (k == first + n - 1)
                    averages[ks] = static_cast<float>(sum / n);
            } else {
                const double before = averages[ks - 1];
                averages[ks] = static_cast<float>((middles[ks] - before) * w + before);
            }
        }
    }
    return averages;
}

const ITradeCriteria &ChartPatternSearch::GetTradeCriteria(const ITradeCriteria &buy,
                                                           const ITradeCriteria &sell,
                                                           const clsPattern &pattern)
{
    return pattern.IsBuyCriterion() ? buy : sell;
}

bool ChartPatternSearch::IsTrendOK(const ITradeCriteria &buy, const ITradeCriteria &sell,
                                   int32_t column, const clsPattern &pattern) const
{
    const ITradeCriteria &criteria = GetTradeCriteria(buy, sell, pattern);
    const int32_t trending = criteria.Trending();
    if (trending == 1)
        return true;
    // A rule without a computed average (none asked for, or never filled) lets nothing through.
    const std::vector<float> &average = criteria.MovingAverage();
    // Positions outside the average count as 0, the mark for no average, so early columns and an
    // empty vector are refused below.
    auto entry = [&average](int32_t index) -> float {
        return index >= 1 && static_cast<size_t>(index) < average.size()
            ? average[static_cast<size_t>(index)] : 0.0f;
    };
    // Compares the averages of the two columns before this one, since the current column may still
    // grow. An unchanged average has no direction and is refused.
    const float previous = entry(column - 2);
    const float current = entry(column - 1);
    if (previous == 0 || current == 0 || previous == current)
        return false;
    if (trending == 2 || trending == 3) {
        const bool rising = previous < current;
        // Trending 2 wants the pattern to go with the trend, 3 against it. If the average rises
        // from 12 to 13, a bearish pattern fails under 2 and passes under 3.
        const bool agrees = rising == pattern.IsBullish();
        return trending == 3 ? !agrees : agrees;
    }
    if (trending == 4 || trending == 5) {
        // Without a layout the size is 0 and the gradient below would divide by it.
        if (m_grid.squareSize() == 0)
            return false;
        // Offsets get smaller as squares go up, so previous minus current is positive for a rise.
        // Dividing by the square size turns it into squares per column: from 12 to 13.5 is 1.5.
        const float gradient = static_cast<float>(
            (m_grid.GetTopFromSquareNo(previous) - m_grid.GetTopFromSquareNo(current)) / m_grid.squareSize());
        // Trending 5 swaps the sides, so the average must be steep against the pattern. With a
        // steepness of 1, the bullish side needs at least 1 and the bearish side at most -1.
        const bool bullish = trending == 5 ? !pattern.IsBullish() : pattern.IsBullish();
        const float steepness = criteria.TrendingGradientSteepness();
        return bullish ? gradient >= steepness : gradient <= -steepness;
    }
    // A trending code outside 1 to 5 lets nothing through.
    return false;
}
