/*
 * Searches small hand-made charts for patterns and compares the ids, dates and values found with
 * those read off the price series. A Scan builds the chart, then the column lookup, then the
 * search, and the outcome lands in the chart's results, which the tests read after FindPattern or
 * FindPatternNew. The first call looks for patterns alone; the second also asks a buy and a sell
 * rule when to enter and whether the trend allows it. The state left behind is 1 after an upward
 * signal, 0 after a downward one and -1 when the chart has no columns.
 */
#include "ChartTestSupport.h"

#include "charting/chart/ITradeCriteria.h"
#include "charting/chart/PatternRecog.h"

#include <gtest/gtest.h>

using namespace ChartTest;

namespace {

// A rule side with fixed answers, standing in for the system tester's.
class StandInCriteria : public ITradeCriteria
{
public:
    // The defaults mean entry at the breakout (timing 1) and no trend condition (trending 1), so a
    // test sets only the fields it is about.
    int32_t timing = 1;
    int32_t trending = 1;
    int32_t timingBoxes = 0;
    int32_t averageColumns = 0;
    float steepness = 0;
    std::vector<float> average;
    bool keepAverage = false;       // the search's own average is not taken

    int32_t Timing() const override { return timing; }
    int32_t Trending() const override { return trending; }
    int32_t TimingBoxes() const override { return timingBoxes; }
    int32_t TrendingMovingAvgColumns() const override { return averageColumns; }
    float TrendingGradientSteepness() const override { return steepness; }
    const std::vector<float> &MovingAverage() const override { return average; }
    // The search hands over the average it has computed. Storing it lets a test see that it
    // arrived; with keepAverage set, the numbers given by the test stay in force.
    void setMovingAverage(std::vector<float> values) override
    {
        if (!keepAverage)
            average = std::move(values);
    }
};

// The patterns are sorted before the search gets them, so a test can list its ids out of order,
// such as 21, 19, 20, 17.
PatternArray sorted(std::initializer_list<int> ids)
{
    PatternArray patterns;
    for (int id : ids)
        patterns.push_back(PatternRecog::CreatePattern(id));
    PatternRecog::SortPatternArray(patterns);
    return patterns;
}

struct Scan
{
    BuiltChart chart;
    ChartColumnLookup columns;
    ChartPatternSearch search;

    // Members are initialised in the order of their declaration, not of this list, so chart has to
    // stay first and search last. The comma expression builds the chart before the lookup is
    // taken; a lookup taken earlier would describe a chart without points.
    explicit Scan(const std::vector<double> &values, std::shared_ptr<clsGridPaper> ladder = fixedLadder(1))
        : chart(std::move(ladder)),
          columns((chart.build(closes(values)), chart.lookup())),
          search(chart.store, columns, chart.grid, chart.options, chart.reversalCode, chart.results)
    {
    }

    // A search starts a new list, so this shows the findings of the latest one and not a sum over
    // several.
    const PatternInstances &found() const { return *chart.results.patterns; }
    std::vector<int> foundIds() const
    {
        std::vector<int> ids;
        for (const auto &i : found())
            ids.push_back(i->Pattern->PatternID());
        return ids;
    }
    // Points count from 1: point 6 of tripleTop is the breakout at 16.
    double dateOf(int point) const { return chart.store.point(point).dtePoint; }
};

// Points 10, 15, 12, 15, 12, 16 in columns 6 to 10: the breakout at 16 passes two equal tops.
const std::vector<double> tripleTop = {10, 15, 12, 15, 12, 16};

TEST(ChartPatternSearchTest, TripleTopWinsOverTheDoubleTopAndIsMeasured)
{
    Scan scan(tripleTop);
    // The move to 16 satisfies the double top (1) as well as the triple top (3). One breakout
    // gives one instance, that of the more specific pattern, so 1 must not turn up beside 3.
    scan.search.FindPattern(sorted({1, 3, 9}), 0, false);
    ASSERT_EQ(scan.foundIds(), (std::vector<int>{3}));
    const clsPatternInstance &i = *scan.found().front();
    EXPECT_EQ(i.InstanceDate, scan.dateOf(6));
    EXPECT_EQ(i.Value, 16);
    EXPECT_EQ(i.ValueExact, 16);
    // The width counts the columns 6 to 10, both ends included.
    EXPECT_EQ(i.PatternWidth, 5);
    EXPECT_EQ(i.HorizontalCountStartPoint, 10);
    EXPECT_EQ(i.VerticalCountStartPoint, 13);
    EXPECT_EQ(scan.chart.results.state, 1);
    EXPECT_EQ(scan.chart.results.lastSignal, scan.dateOf(6));
    EXPECT_TRUE(scan.chart.results.patternFound);
}

TEST(ChartPatternSearchTest, EachBreakoutIsReportedAsItsMostSpecificFamily)
{
    // All price patterns of the display, sorted; every breakout of these charts records one.
    const PatternArray all = sorted({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    struct Case {
        const char *name;
        std::vector<double> closes;
        std::vector<int> ids;
        std::vector<double> values;
    };
    // In the catapult case 17 breaks the tops at 15, the pull-back to 14 stays above the earlier
    // low of 12, and 18 then breaks 17, which gives the second id. In the bullish triangle the
    // tops fall from 20 over 18 to 16 while the lows rise from 5 to 12; the signal at 17 has to
    // pass only the latest top, 16, and not the higher ones.
    const Case cases[] = {
        {"double top over a single top", {10, 15, 12, 16}, {1}, {16}},
        {"double bottom under a single bottom", {20, 15, 18, 14}, {2}, {14}},
        {"triple top, then a catapult after a higher pull-back",
         {10, 15, 12, 15, 12, 17, 14, 18}, {3, 11}, {17, 18}},
        {"bearish catapult", {20, 15, 18, 15, 18, 13, 16, 12}, {4, 12}, {13, 12}},
        {"bullish signal on a rising bottom", {10, 20, 12, 18, 14, 21}, {9}, {21}},
        {"bearish signal on a falling top", {30, 15, 28, 18, 26, 14}, {10}, {14}},
        {"bullish triangle", {5, 20, 8, 18, 10, 16, 12, 17}, {7}, {17}},
        {"bearish triangle", {25, 10, 22, 12, 20, 14, 18, 13}, {8}, {13}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scan scan(c.closes);
        scan.search.FindPattern(all, 0, false);
        EXPECT_EQ(scan.foundIds(), c.ids);
        std::vector<double> values;
        for (const auto &i : scan.found())
            values.push_back(i->Value);
        EXPECT_EQ(values, c.values);
    }
    // Patterns of the other side are never tested at a breakout.
    Scan scan(tripleTop);
    scan.search.FindPattern(sorted({2, 4, 6, 8, 10, 12}), 0, false);
    EXPECT_TRUE(scan.found().isEmpty());
    // The state follows the breakout itself, even when none of the patterns asked for fits it.
    EXPECT_EQ(scan.chart.results.state, 1);
}

TEST(ChartPatternSearchTest, ResultRuleSaysWhetherTheRangeWasConclusive)
{
    Scan scan(tripleTop);
    const PatternArray patterns = sorted({3});
    EXPECT_TRUE(scan.search.FindPattern({}, 0, true));                  // nothing asked for
    // Without the state rule the result says whether the chart was long enough to settle the
    // question, not whether something was found: the triple top is there, yet the answer is false.
    EXPECT_FALSE(scan.search.FindPattern(patterns, 0, false));          // 4 turning points of 9
    EXPECT_TRUE(scan.search.FindPattern(patterns, 0, true));            // state based, found
    EXPECT_TRUE(scan.search.FindPattern(patterns, 0, true, scan.dateOf(6)));
    // Point 6 is the signal and point 5 the low before it. Of these two dates only the signal's
    // own gives a true result.
    EXPECT_FALSE(scan.search.FindPattern(patterns, 0, true, scan.dateOf(5)));
    // Breakouts before the from-date are not searched, but the state follows them.
    EXPECT_FALSE(scan.search.FindPattern(patterns, scan.dateOf(6) + 1, true));
    EXPECT_EQ(scan.chart.results.state, 1);
    // The search sees the chart's options as they are at the call, so this change works without a
    // new Scan. With a limit of 5 the five columns of the chart are enough for an answer.
    scan.chart.options.nSpreadTrippleMaxCols = 5;
    EXPECT_TRUE(scan.search.FindPattern(patterns, 0, false));
}

TEST(ChartPatternSearchTest, ChartsWithoutColumnsHaveNoState)
{
    Scan empty({10, 11});
    // 10 and 11 are one box apart, so no column was built. Without the state rule an empty chart
    // counts as settled; with it, a pattern that is not there gives false.
    EXPECT_TRUE(empty.search.FindPattern(sorted({1}), 0, false));
    EXPECT_EQ(empty.chart.results.state, -1);
    EXPECT_FALSE(empty.search.FindPattern(sorted({1}), 0, true));
    EXPECT_TRUE(empty.search.FindPattern({}, 0, true));
    EXPECT_EQ(empty.chart.results.lastSignal, 0);
}

TEST(ChartPatternSearchTest, FirstMovementAndEndOfChartPatterns)
{
    Scan scan({10, 13});
    scan.search.FindPattern(sorted({21, 19, 20, 17}), 0, false);
    // The first point reported as an X reversal, the last entry an X; no signal for 17.
    EXPECT_EQ(scan.foundIds(), (std::vector<int>{21, 19}));
    EXPECT_EQ(scan.found()[0]->InstanceDate, scan.dateOf(1));
    EXPECT_EQ(scan.found()[1]->ValueExact, 0);

    Scan triple(tripleTop);
    triple.search.FindPattern(sorted({17, 18, 19, 20}), 0, false);
    // 17 as a breakout at the signal and again at the end; 19 at the last point.
    EXPECT_EQ(triple.foundIds(), (std::vector<int>{17, 17, 19}));
    // The exact value separates the two entries for 17: the one at the breakout has a price, the
    // repeat for the end of the chart has 0.
    EXPECT_NE(triple.found()[0]->ValueExact, 0);
    EXPECT_EQ(triple.found()[1]->ValueExact, 0);
}

TEST(ChartPatternSearchTest, PoleWarningsNeedTheirRetracementInTheNextColumn)
{
    struct Case { const char *name; int id; std::vector<double> closes; int warnings; double exact; };
    // In the third case the pull-back alone would do: the pole from 12 to 17 needs Int(2.5 +
    // 0.9999) = 3 boxes back and gets 4, so only its height above the top at 15 rules it out. In
    // the second case the height is enough, but the fall stops after 3 of the 4 boxes needed, and
    // the turn to 20 opens another column, which ends the chance.
    const Case cases[] = {
        // Pole from 12 to 20 (8 boxes, 5 beyond the top at 15): 4 boxes back complete it.
        {"retraced to 16", 15, {10, 15, 12, 20, 17, 16}, 1, 16},
        {"only to 17, then turned", 15, {10, 15, 12, 20, 17, 20}, 0, 0},
        {"top only 2 boxes beyond", 15, {10, 15, 12, 17, 14, 13}, 0, 0},
        // A pole of 9 boxes (11 to 20) needs Int(4.5 + 0.9999) = 5 boxes back.
        {"9 boxes, 4 back", 15, {10, 15, 11, 20, 17, 16}, 0, 0},
        {"9 boxes, 5 back", 15, {10, 15, 11, 20, 17, 15}, 1, 15},
        // The low pole mirrors it: from 28 down to 20, 5 boxes under the bottom at 25.
        {"low pole retraced to 24", 16, {30, 25, 28, 20, 23, 24}, 1, 24},
        {"low pole seen only by its own pattern", 15, {30, 25, 28, 20, 23, 24}, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scan scan(c.closes);
        scan.search.FindPattern(sorted({c.id}), 0, false);
        // A wrong count has to end the test here, since front() must not be called on an empty
        // list.
        ASSERT_EQ(scan.found().size(), c.warnings);
        if (c.warnings) {
            EXPECT_EQ(scan.found().front()->ValueExact, c.exact);
        }
        // The search with trade criteria finds the same warnings when its filter lets all pass.
        StandInCriteria buy;
        StandInCriteria sell;
        double low = scan.chart.store.chartMin;
        double high = scan.chart.store.chartMax;
        scan.search.FindPatternNew(sorted({c.id}), buy, sell, 0, true, low, high);
        ASSERT_EQ(scan.found().size(), c.warnings);
        if (c.warnings) {
            EXPECT_EQ(scan.found().front()->ValueExact, c.exact);
        }
    }
}

TEST(ChartPatternSearchTest, LongTailAfterALongFall)
{
    // The price falls 30 boxes and then reverses by three to 23. FindPattern reports 23 as the
    // value but 21 as the exact one, the first box above the low of 20.
    Scan scan({50, 20, 23});
    scan.search.FindPattern(sorted({13, 14}), 0, false);
    ASSERT_EQ(scan.foundIds(), (std::vector<int>{13}));
    EXPECT_EQ(scan.found().front()->ValueExact, 21);
    EXPECT_EQ(scan.found().front()->Value, 23);

    // With trade criteria the tail is marked at the reversal point's own value.
    StandInCriteria buy;
    StandInCriteria sell;
    double low = scan.chart.store.chartMin;
    double high = scan.chart.store.chartMax;
    scan.search.FindPatternNew(sorted({13, 14}), buy, sell, 0, true, low, high);
    ASSERT_EQ(scan.foundIds(), (std::vector<int>{13}));
    EXPECT_EQ(scan.found().front()->ValueExact, 23);
}

TEST(ChartPatternSearchTest, EntryTimingOfBreakouts)
{
    struct Case {
        const char *name;
        std::vector<double> closes;
        int timing;
        int timingBoxes;
        int entries;
        double value;
        double exact;
    };
    // Timing 2 needs the next column, which the fall of three boxes from 16 to 13 opens. Timing 3
    // is measured here from 12, the last low before the breakout: 13 lies one box above it and
    // passes when one box is allowed, but with none the price has to come down to 12 itself. An
    // entry at the breakout has 0 as its exact value in this search, whereas FindPattern gives 16
    // for the same signal.
    const Case cases[] = {
        {"1: at the breakout", tripleTop, 1, 0, 1, 16, 0},
        {"2: at the next reversal", {10, 15, 12, 15, 12, 16, 13}, 2, 0, 1, 13, 13},
        {"2: never in the last column", tripleTop, 2, 0, 0, 0, 0},
        {"3: on the pull-back within one box", {10, 15, 12, 15, 12, 16, 13}, 3, 1, 1, 13, 13},
        {"3: no box allowed, at the level", {10, 15, 12, 15, 12, 16, 13, 12}, 3, 0, 1, 12, 12},
        {"3: no box allowed, not reached", {10, 15, 12, 15, 12, 16, 13}, 3, 0, 0, 0, 0},
        {"4: never", {10, 15, 12, 15, 12, 16, 13}, 4, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scan scan(c.closes);
        StandInCriteria buy;
        StandInCriteria sell;
        buy.timing = c.timing;
        buy.timingBoxes = c.timingBoxes;
        double low = scan.chart.store.chartMin;
        double high = scan.chart.store.chartMax;
        scan.search.FindPatternNew(sorted({3}), buy, sell, 0, true, low, high);
        ASSERT_EQ(scan.found().size(), c.entries);
        // Cases without an entry have no front() to look at; their value and exact columns are
        // only fillers.
        if (c.entries != 0) {
            EXPECT_EQ(scan.found().front()->Value, c.value);
            EXPECT_EQ(scan.found().front()->ValueExact, c.exact);
        }
    }
}

TEST(ChartPatternSearchTest, SellPatternsFollowTheSellCriteria)
{
    Scan scan({20, 15, 18, 15, 18, 14});
    StandInCriteria buy;
    StandInCriteria sell;
    // Timing 4 never enters, so if the search asked the buy side about the bearish pattern 4,
    // nothing would be found. The chart breaks two equal lows at 15 with its move to 14, which
    // also leaves the state at 0.
    buy.timing = 4;
    sell.timing = 1;
    double low = 0;
    double high = 0;
    scan.search.FindPatternNew(sorted({3, 4}), buy, sell, 0, true, low, high);
    EXPECT_EQ(scan.foundIds(), (std::vector<int>{4}));
    EXPECT_EQ(scan.chart.results.state, 0);
}

TEST(ChartPatternSearchTest, SpreadTripleInAnAlreadySignalledColumn)
{
    // X tops 12, 12 and 10; the column that breaks 10 at 11 goes on to 13 and 14.
    const std::vector<double> closes = {5, 12, 8, 12, 7, 10, 7, 11, 13, 14};
    // The column gives its first signal at 11, above the nearest top of 10. Its later points still
    // have to be examined, since the two tops at 12 are passed only at 13. FindPattern reports
    // that crossing once, although the column goes on to 14.
    Scan scan(closes);
    scan.search.FindPattern(sorted({1, 5}), 0, false);
    // The double top at the signal; the spread triple only where the move crossed 12.
    ASSERT_EQ(scan.foundIds(), (std::vector<int>{1, 5}));
    EXPECT_EQ(scan.found()[0]->Value, 11);
    EXPECT_EQ(scan.found()[1]->Value, 13);
    EXPECT_EQ(scan.found()[1]->ValueExact, 13);

    StandInCriteria buy;
    StandInCriteria sell;
    double low = 0;
    double high = 0;
    scan.search.FindPatternNew(sorted({5}), buy, sell, 0, true, low, high);
    // With entry at the breakout it is recorded again at every further point of the column.
    ASSERT_EQ(scan.foundIds(), (std::vector<int>{5, 5}));
    EXPECT_EQ(scan.found()[0]->Value, 13);
    EXPECT_EQ(scan.found()[1]->Value, 14);
}

TEST(ChartPatternSearchTest, ColumnMiddlesAveragedSimplyAndExponentially)
{
    Scan scan(tripleTop);
    // Middles in grid squares (value + 1): 13, 13.5, 14.5, 13.5, 15 for columns 6 to 10.
    const std::vector<float> simple = scan.search.SetupMovingAverage(2, 1);
    // The result is indexed by chart column, hence 11 entries for a last column of 10. An average
    // over two columns has no value at column 6, which has no column before it; column 7 gets (13
    // + 13.5) / 2 = 13.25.
    ASSERT_EQ(simple.size(), 11u);
    EXPECT_EQ(simple[6], 0.0f);
    EXPECT_FLOAT_EQ(simple[7], 13.25f);
    EXPECT_FLOAT_EQ(simple[8], 14.0f);
    EXPECT_FLOAT_EQ(simple[10], 14.25f);
    const std::vector<float> exponential = scan.search.SetupMovingAverage(2, 2);
    EXPECT_FLOAT_EQ(exponential[7], 13.25f);
    // The exponential average starts from the simple one, 13.25, and then moves by 2 / (2 + 1) of
    // the distance to the new middle, which gives about 14.08.
    EXPECT_NEAR(exponential[8], (14.5 - 13.25) * 2 / 3 + 13.25, 1e-5);
    // A length of 0, the unknown kind 3 and a length of 6 on five columns give zeros at full size,
    // so the result can still be indexed by column.
    EXPECT_EQ(scan.search.SetupMovingAverage(0, 1), std::vector<float>(11, 0.0f));
    EXPECT_EQ(scan.search.SetupMovingAverage(2, 3), std::vector<float>(11, 0.0f));
    EXPECT_EQ(scan.search.SetupMovingAverage(6, 1), std::vector<float>(11, 0.0f));
}

TEST(ChartPatternSearchTest, TrendFilterReadsTheTwoColumnsBefore)
{
    Scan scan(tripleTop);
    const PatternPtr bullish = PatternRecog::CreatePattern(3);
    const PatternPtr bearish = PatternRecog::CreatePattern(4);
    StandInCriteria buy;
    StandInCriteria sell;
    struct Case { const char *name; int trending; std::vector<float> average; float steep; bool bull, bear; };
    // For column 10 the averages at 8 and 9 count; the vectors end there, so an entry for column
    // 10 itself is not needed. Rule 4 compares the change with the steepness: 12 - 10 = 2 just
    // passes, 1.5 does not. With a steepness of -1 a change of 0 would be steep enough, yet a flat
    // line has no direction and is refused. Rule 5 turns the direction round, so a fall of 2
    // speaks for the bullish pattern.
    const Case cases[] = {
        {"no rule", 1, {}, 0, true, true},
        {"rule without an average", 2, {}, 0, false, false},
        {"rising average agrees with the bullish", 2, {0, 0, 0, 0, 0, 0, 0, 0, 10, 11}, 0, true, false},
        {"opposite rule", 3, {0, 0, 0, 0, 0, 0, 0, 0, 10, 11}, 0, false, true},
        {"flat average lets nothing through", 4, {0, 0, 0, 0, 0, 0, 0, 0, 10, 10}, -1, false, false},
        {"steep enough", 4, {0, 0, 0, 0, 0, 0, 0, 0, 10, 12}, 2, true, false},
        {"not steep enough", 4, {0, 0, 0, 0, 0, 0, 0, 0, 10, 11.5f}, 2, false, false},
        {"against the trend", 5, {0, 0, 0, 0, 0, 0, 0, 0, 12, 10}, 2, true, false},
        {"unknown rule", 7, {0, 0, 0, 0, 0, 0, 0, 0, 10, 11}, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        buy.trending = sell.trending = c.trending;
        buy.average = sell.average = c.average;
        buy.steepness = sell.steepness = c.steep;
        EXPECT_EQ(scan.search.IsTrendOK(buy, sell, 10, *bullish), c.bull);
        EXPECT_EQ(scan.search.IsTrendOK(buy, sell, 10, *bearish), c.bear);
    }
}

TEST(ChartPatternSearchTest, TrendFilterJudgesAColumnOnTheTwoBeforeIt)
{
    // The triple top breaks out in chart column 10, the scan's column 9: the averages of chart
    // columns 7 and 8 decide.
    struct Case { const char *name; std::vector<float> average; size_t entries; };
    // The next pair, columns 8 and 9, runs the other way in both cases: 11 to 9 in the first, 10
    // to 12 in the second. Reading one column too far would therefore turn both results round.
    const Case cases[] = {
        {"rising from 7 to 8", {0, 0, 0, 0, 0, 0, 0, 10, 11, 9, 9}, 1},
        {"rising only from 8 to 9", {0, 0, 0, 0, 0, 0, 0, 11, 10, 12, 12}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Scan scan(tripleTop);
        StandInCriteria buy;
        StandInCriteria sell;
        buy.trending = 2;
        buy.averageColumns = 1;
        // Otherwise the search would replace the numbers of the case with an average computed from
        // the chart.
        buy.keepAverage = true;
        buy.average = c.average;
        double low = 0;
        double high = 0;
        scan.search.FindPatternNew(sorted({3}), buy, sell, 0, true, low, high);
        EXPECT_EQ(static_cast<size_t>(scan.found().size()), c.entries);
    }
}

TEST(ChartPatternSearchTest, TrendRuleRefusesTheFirstMovement)
{
    // The rise from 10 to 13 is the chart's only column, so there are no two columns before it
    // from which a trend could be read. A trend rule then refuses the pattern instead of letting
    // it pass.
    Scan scan({10, 13});
    StandInCriteria buy;
    StandInCriteria sell;
    buy.trending = sell.trending = 2;
    buy.averageColumns = sell.averageColumns = 1;
    double low = 0;
    double high = 0;
    scan.search.FindPatternNew(sorted({21}), buy, sell, 0, true, low, high);
    EXPECT_TRUE(scan.found().isEmpty());
    // An average was handed over all the same, so the refusal does not come from a calculation
    // that was skipped.
    EXPECT_FALSE(buy.average.empty());
    // With the trend rule switched off, the same chart and pattern give one instance, which shows
    // that nothing else had stopped it.
    buy.trending = sell.trending = 1;
    scan.search.FindPatternNew(sorted({21}), buy, sell, 0, true, low, high);
    EXPECT_EQ(scan.found().size(), 1);
}

} // namespace
