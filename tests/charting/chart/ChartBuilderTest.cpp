/*
 * Feeds short hand-made price series through a chart build and compares the store and the grid
 * with numbers that can be worked out on paper. A test sets up a BuiltChart, changes its settings,
 * calls build and only then reads the result, the points and the axis labels, since build fills
 * them. With the default settings a box is one unit and a reversal takes three, so a rise from 10
 * to 13 is just enough for a chart, and its first column has number 6. The latest move waits as a
 * pending point and can be replaced by a further one, which is why some closes never appear among
 * the stored values.
 */
#include "ChartTestSupport.h"

#include "charting/chart/ChartCodes.h"

#include <QLocale>

#include <gtest/gtest.h>

using namespace ChartTest;

namespace {

// The start phase holds back until the price is three boxes away from a candidate. 11 and 12 are
// one and two boxes above 10, so only 13 fixes the X column, which then covers the boxes 10, 11,
// 12 and 13.
TEST(ChartBuilderTest, RisingClosesFixTheFirstColumnAtTheReversalDistance)
{
    BuiltChart chart;
    chart.build(closes({10, 11, 12, 13}));
    ASSERT_TRUE(chart.result.found);
    ASSERT_EQ(chart.store.pointCount(), 2);
    const ChartPoint &first = chart.store.point(1);
    EXPECT_EQ(first.dblValue, 10);
    EXPECT_EQ(first.dtePoint, day(2024, 1, 2));
    EXPECT_EQ(first.sChar, QStringLiteral("1"));     // January's period text
    EXPECT_EQ(chart.store.point(2).dblValue, 13);    // the pending point, stored at the end
    EXPECT_EQ(chart.store.curColumn, 6);
    EXPECT_EQ(chart.store.columnStart[6], 1);
    EXPECT_EQ(chart.store.boxesInColumn, 4);
    EXPECT_EQ(chart.store.chartMin, 10);
    EXPECT_EQ(chart.store.chartMax, 13);
    ASSERT_FALSE(chart.grid.axisLabels().empty());
    // A label stands one column to the right of the column in which its period begins: column 6 is
    // current, so the year goes to 7.
    EXPECT_EQ(chart.grid.axisLabels().front().column, 7);
    EXPECT_EQ(chart.grid.axisLabels().front().text, QStringLiteral("2024"));
    EXPECT_EQ(chart.store.lastBoxValue, 13.0f);
    EXPECT_EQ(chart.store.lastBoxSize, 1.0f);
}

// The closes span 10 to 12, two boxes, and turn back before a third, so no direction is ever
// fixed. The store has to stay empty, and column 0 means that there is no column.
TEST(ChartBuilderTest, TooLittleMovementBuildsNothing)
{
    BuiltChart chart;
    chart.build(closes({10, 11, 12, 11, 10}));
    EXPECT_FALSE(chart.result.found);
    EXPECT_EQ(chart.store.pointCount(), 0);
    EXPECT_EQ(chart.store.curColumn, 0);
}

// From a top of 15 a reversal has to reach 15 - 3 = 12. A falling price counts only for boxes it
// has reached in full, so 12.01 counts as 13, two boxes down, and column 6 stays current.
TEST(ChartBuilderTest, ReversalNeedsEveryBoxOfTheDistance)
{
    struct Case { const char *name; double close; int columns; };
    const Case cases[] = {
        {"a close of 12 reverses", 12, 7},
        {"12.01 rounds up to 13 and does not", 12.01, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BuiltChart chart;
        chart.build(closes({10, 15, c.close}));
        EXPECT_EQ(chart.store.curColumn, c.columns);
    }
}

TEST(ChartBuilderTest, HighLowBarsLookAtTheColumnsOwnSideFirst)
{
    const double d = day(2024, 1, 2);
    {
        SCOPED_TRACE("X column at 20: a High that extends hides the Low");
        BuiltChart chart;
        chart.settings.dataSeries = DataSeriesCode::WhateverAvailable;
        // 21.5 fills the box at 21 and extends the column, so the Low of 15 is not looked at,
        // although it lies six boxes below. The first two bars carry one price in all fields, so
        // the start phase gets the same value whichever field it takes.
        chart.build({highLow(d, 10, 10, 10), highLow(d + 1, 20, 20, 20), highLow(d + 2, 21.5, 15)});
        EXPECT_EQ(chart.store.curColumn, 6);
        EXPECT_EQ(chart.store.chartMax, 21);
    }
    {
        SCOPED_TRACE("X column at 20: a High in the top box lets the Low reverse");
        BuiltChart chart;
        chart.settings.dataSeries = DataSeriesCode::WhateverAvailable;
        // 20.5 rounds down to the box at 20 and adds nothing, so the Low gets its turn: 20 - 17 =
        // 3 boxes, just enough to reverse.
        chart.build({highLow(d, 10, 10, 10), highLow(d + 1, 20, 20, 20), highLow(d + 2, 20.5, 17)});
        EXPECT_EQ(chart.store.curColumn, 7);
        EXPECT_EQ(chart.values().back(), 17);
    }
    {
        SCOPED_TRACE("O column at 10: the Low first, then the High");
        BuiltChart chart;
        chart.settings.dataSeries = DataSeriesCode::DailyHighLow;
        chart.build({highLow(d, 20, 20), highLow(d + 1, 10, 10), highLow(d + 2, 14, 9),
                     highLow(d + 3, 13, 9.5)});
        // 14 was ignored once 9 extended; 9.5 stays in the 9 box and 13 then reverses.
        EXPECT_EQ(chart.values(), (std::vector<double>{20, 9, 13}));
        EXPECT_EQ(chart.store.curColumn, 7);
    }
}

// With a one-box reversal a column can hold both directions. 14 opens column 7 with a single box;
// the turn back to 15 finds only that box and stays in column 7 as its second; the next 14 has to
// open column 8.
TEST(ChartBuilderTest, OneBoxReversalKeepsTheFirstTurnInItsColumn)
{
    struct Step { double close; int column; int boxes; };
    const Step steps[] = {{15, 6, 6}, {14, 7, 1}, {15, 7, 2}, {14, 8, 1}};
    std::vector<double> values = {10};
    // Each round adds one close and builds the whole series anew, so a step sees the state right
    // after its own close.
    for (const Step &s : steps) {
        values.push_back(s.close);
        SCOPED_TRACE(s.close);
        BuiltChart chart;
        chart.settings.reversalBoxes = 1;
        chart.settings.oneBox = true;
        chart.build(closes(values));
        EXPECT_EQ(chart.store.curColumn, s.column);
        EXPECT_EQ(chart.store.boxesInColumn, s.boxes);
    }
}

TEST(ChartBuilderTest, ColumnLimitStopsThePass)
{
    std::vector<double> values;
    // The first two closes make column 6, and each later one lies three boxes away and opens
    // another: 31995 closes end in column 6 + 31993 = 31999, the last one allowed.
    for (int i = 0; i < 31995; ++i)
        values.push_back(i % 2 == 0 ? 10 : 13);
    BuiltChart last;
    last.build(closes(values));
    EXPECT_EQ(last.store.curColumn, 31999);
    EXPECT_FALSE(last.store.tooManyColumns);

    // One more close in the same alternation would need column 32000. The build then gives up as a
    // whole: points and column number are cleared, so no chart cut off at the limit is left
    // behind.
    values.push_back(values.size() % 2 == 0 ? 10 : 13);
    BuiltChart over;
    over.build(closes(values));
    EXPECT_TRUE(over.store.tooManyColumns);
    EXPECT_TRUE(over.result.stopped);
    EXPECT_EQ(over.store.pointCount(), 0);
    EXPECT_EQ(over.store.curColumn, 0);
}

TEST(ChartBuilderTest, NegativePriceStopsThePassAndTheStartPhase)
{
    struct Case { const char *name; std::vector<double> closes; };
    const Case cases[] = {
        {"in the pass", {20, 30, 25, 10}},
        {"in the start phase", {20, 21, 10}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BuiltChart chart;
        // In the pass the closes become 5, 15, 10 and -5, so columns already exist when the last
        // one fails. In the start phase they become 5, 6 and -5, with no column yet. Both have to
        // end with an empty store.
        chart.settings.dataOffset = -150000;   // -15 in ten-thousandths
        chart.build(closes(c.closes));
        EXPECT_TRUE(chart.store.negativePrice);
        EXPECT_TRUE(chart.result.stopped);
        EXPECT_EQ(chart.store.pointCount(), 0);
        EXPECT_EQ(chart.store.curColumn, 0);
    }
}

// The second argument is an offset in ten-thousandths, added to the price: 25000 stands for 2.5,
// so 10 becomes 12.5.
TEST(ChartBuilderTest, PricesEnterWithFourDecimals)
{
    EXPECT_EQ(ChartBuilder::convertPrice(10.12346, 0), 10.1235);
    EXPECT_EQ(ChartBuilder::convertPrice(10.12345, 0), 10.1234);   // halves to even
    EXPECT_EQ(ChartBuilder::convertPrice(10, 25000), 12.5);
}

TEST(ChartBuilderTest, StartPhasePassesBarsWithoutAPrice)
{
    PriceBars bars = closes({0, 10, 11, 13});
    // The 0 only gives the bar its place and date. If it were taken as a price, the chart's low
    // would be 0 instead of 10.
    bars[0].close = PriceBar::Null;
    BuiltChart chart;
    chart.build(bars);
    ASSERT_TRUE(chart.result.found);
    EXPECT_EQ(chart.store.point(1).dblValue, 10);
    EXPECT_EQ(chart.store.chartMin, 10);

    // The candidates start at the first field holding a price: the Low here, though the
    // bar itself then offers its Close alone.
    const double d = day(2024, 1, 2);
    BuiltChart whatever;
    whatever.settings.dataSeries = DataSeriesCode::WhateverAvailable;
    // 13 is three boxes above the Low of 10 but only one above the Close of 12, so a chart can
    // only come about if 10 was kept as a candidate.
    whatever.build({highLow(d, PriceBar::Null, 10, 12), highLow(d + 1, 13, 13, 13)});
    ASSERT_TRUE(whatever.result.found);
    EXPECT_EQ(whatever.store.point(1).dblValue, 10);
}

TEST(ChartBuilderTest, GapMarkersFollowLongBreaksExceptInMonthlyData)
{
    const double march1 = day(2024, 3, 1);
    PriceBars bars = closes({10, 13}, march1);
    // The bar of 13 lies on 2 March and this one on 20 March, a break of 18 days.
    bars.push_back(closes({16}, day(2024, 3, 20)).front());
    {
        SCOPED_TRACE("daily");
        BuiltChart chart;
        chart.build(bars);
        // The waiting 13 gives way to 16, so the store holds 10, the marker and 16.
        ASSERT_EQ(chart.store.pointCount(), 3);
        // The marker takes a place among the points but has neither price nor date, so bIsPoint
        // has to be looked at before its zeros are used as data.
        const ChartPoint &marker = chart.store.point(2);
        EXPECT_EQ(marker.sChar, QStringLiteral("?"));
        EXPECT_EQ(marker.dblValue, 0);
        EXPECT_EQ(marker.dtePoint, 0);
        EXPECT_FALSE(marker.bIsPoint);
        EXPECT_EQ(chart.store.point(3).dblValue, 16);
    }
    {
        SCOPED_TRACE("monthly");
        BuiltChart chart;
        chart.settings.dataSeries = DataSeriesCode::Monthly;
        // The last bar is more than nine months old here, so this covers the marker after the last
        // bar as well as the one between bars.
        chart.settings.now = day(2025, 1, 1);
        chart.build(bars);
        for (const ChartPoint &p : chart.store.points)
            EXPECT_NE(p.sChar, QStringLiteral("?"));
    }
    {
        SCOPED_TRACE("the last bar 14 days old");
        BuiltChart chart;
        // From 20 March to 3 April is exactly 14 days, which is already enough for a marker at the
        // end.
        chart.settings.now = day(2024, 4, 3);
        chart.build(bars);
        EXPECT_EQ(chart.store.points.back().sChar, QStringLiteral("?"));
    }
}

TEST(ChartBuilderTest, MarkerBeforeAWaitingPointNeverStartsAColumn)
{
    BuiltChart chart;
    chart.settings.allPoints = false;
    // Up to 15 in March, a reversal to 12 on 10 March that waits, then a bar 15 days later.
    PriceBars bars = closes({10, 15, 12}, day(2024, 3, 1));
    bars.push_back(closes({11}, day(2024, 3, 25)).front());
    chart.build(bars);
    ASSERT_EQ(chart.store.curColumn, 7);
    // 11 carries the falling column on and replaces the waiting 12, and the marker is stored ahead
    // of it. The column start has to be the index of the 11; if it pointed at the marker, the
    // column would begin with a price of 0.
    const int32_t start = chart.store.columnStart[7];
    EXPECT_TRUE(chart.store.point(start).bIsPoint);
    EXPECT_EQ(chart.store.point(start).dblValue, 11);
    EXPECT_EQ(chart.store.point(start - 1).sChar, QStringLiteral("?"));
}

// With allPoints off, a rising column keeps its first point, the first point of each new month and
// its top; the closes in between only move the pending point.
TEST(ChartBuilderTest, WithoutAllPointsAColumnKeepsItsPeriodFirstsAndTop)
{
    {
        SCOPED_TRACE("ten boxes in one month");
        BuiltChart chart;
        chart.settings.allPoints = false;
        chart.build(closes({10, 13, 14, 15, 16, 17, 18, 19, 20}, day(2024, 3, 1)));
        EXPECT_EQ(chart.values(), (std::vector<double>{10, 20}));
    }
    {
        SCOPED_TRACE("a new month during the rise");
        BuiltChart chart;
        chart.settings.allPoints = false;
        chart.build(closes({10, 13, 14, 15, 16, 17, 18, 19, 20}, day(2024, 3, 26)));
        // 1 April falls on the bar of 18.
        EXPECT_EQ(chart.values(), (std::vector<double>{10, 18, 20}));
    }
    {
        SCOPED_TRACE("all points");
        BuiltChart chart;
        chart.build(closes({10, 13, 14, 15}, day(2024, 3, 1)));
        // The start phase's 13 still waits when 14 replaces it.
        EXPECT_EQ(chart.values(), (std::vector<double>{10, 14, 15}));
    }
}

TEST(ChartBuilderTest, IntradayPeriodsAreDaysAndLabelsAreMonths)
{
    BuiltChart chart;
    // Fractions of a day are times: 0.5 is noon, and a step of 0.01 puts the 13 about 14 minutes
    // later.
    const double t = day(2024, 1, 31) + 0.5;
    PriceBars bars = closes({10, 13}, t, 0.01);
    bars.push_back(closes({14}, day(2024, 2, 1) + 0.4).front());
    bars.push_back(closes({11}, day(2024, 2, 1) + 0.5).front());
    bars.push_back(closes({15}, day(2025, 1, 2) + 0.5).front());
    chart.settings.now = bars.back().date;
    chart.build(bars, true);
    // For intraday data the period text is the day of the month, where daily data has the number
    // of the month.
    EXPECT_EQ(chart.store.point(1).sChar, QStringLiteral("31"));
    // The year label of column 7 gives way to the new month's; January shows the year.
    const auto &labels = chart.grid.axisLabels();
    // 14 on 1 February still extends column 6, so its month goes to column 7 and replaces the year
    // there. 11 then opens column 7 and 15 opens column 8, which puts the label for January 2025
    // at 9.
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0].column, 7);
    EXPECT_EQ(labels[0].text, QLocale().monthName(2, QLocale::ShortFormat));
    EXPECT_EQ(labels[1].column, 9);
    EXPECT_EQ(labels[1].text, QStringLiteral("2025"));
}

TEST(ChartBuilderTest, BullishPercentBoxesAtZeroAreBoxesExceptTheFirst)
{
    BuiltChart chart;
    chart.settings.bullishP = true;
    // The same price gives two outcomes: the opening 0 is stored without counting as a point,
    // while the 0 that ends the fall from 3 does count. The value alone cannot tell them apart.
    chart.build(closes({0, 3, 0}));
    ASSERT_EQ(chart.store.pointCount(), 3);
    EXPECT_FALSE(chart.store.point(1).bIsPoint);
    EXPECT_EQ(chart.store.point(1).dblValue, 0);
    EXPECT_TRUE(chart.store.point(3).bIsPoint);
    EXPECT_EQ(chart.store.point(3).dblValue, 0);
}

// The list holds starts and ends in turn, an end lying the tracked weeks after a bar. A bar on day
// 15 comes after the end on day 14 and opens a second pair, 15 to 29. A bar on day 14 still
// belongs to the first pair, whose end moves to 28. Without weeks there is a start and no end.
TEST(ChartBuilderTest, InactivePeriodsPairUpAroundLongBreaks)
{
    const double d0 = day(2024, 1, 1);
    struct Case { const char *name; int weeks; double second; std::vector<double> expected; };
    const Case cases[] = {
        {"two weeks, bars on day 0 and 15", 2, 15, {d0, d0 + 14, d0 + 15, d0 + 29}},
        {"two weeks, bars on day 0 and 14", 2, 14, {d0, d0 + 28}},
        {"no tracking weeks", 0, 15, {d0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        BuiltChart chart;
        chart.settings.trackInactivePeriods = true;
        chart.settings.bpIgnoreWeeks = c.weeks;
        // 10 and 11 are one box apart and make no column, so the periods have to be recorded even
        // when no chart results.
        PriceBars bars = closes({10}, d0);
        bars.push_back(closes({11}, d0 + c.second).front());
        chart.build(bars);
        EXPECT_EQ(std::vector<double>(chart.store.inactivePeriods.begin(), chart.store.inactivePeriods.end()),
                  c.expected);
    }
}

TEST(ChartBuilderTest, VolumeGoesToTheColumnCurrentAfterTheBar)
{
    PriceBars bars = closes({10, 13, 14, 10});
    // The volumes are 100, 200, 300 and 400. The start phase uses up 10 and 13, 14 extends column
    // 6, and the last 10, four boxes down, opens column 7 and counts there, not in the column it
    // ends.
    for (size_t i = 0; i < bars.size(); ++i)
        bars[i].volume = 100.0 * static_cast<double>(i + 1);
    BuiltChart chart;
    chart.build(bars);
    EXPECT_EQ(chart.store.columnVolume[6], 300);   // the start phase adds none
    EXPECT_EQ(chart.store.columnVolume[7], 400);
    EXPECT_EQ(chart.store.maxColumnVolume, 400);
    EXPECT_TRUE(chart.store.hasVolume);
}

} // namespace
