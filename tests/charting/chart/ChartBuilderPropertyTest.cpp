#include "ChartTestSupport.h"

#include "charting/chart/GridPaper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>

using namespace ChartTest;

namespace {

// Random-walk bars with highs, lows and now and then a missing value.
PriceBars walk(uint64_t seed, size_t count, double start, double volatility, double step)
{
    PriceBars bars;
    double close = start;
    double date = day(2020, 1, 1);
    auto uniform = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(seed >> 11) / 9007199254740992.0;
    };
    for (size_t i = 0; i < count; ++i) {
        close = std::fmax(0.05, close * (1 + (uniform() - 0.5) * 2 * volatility));
        PriceBar bar;
        bar.date = date;
        bar.close = close;
        bar.high = uniform() < 0.03 ? PriceBar::Null : close * (1 + volatility * uniform());
        bar.low = uniform() < 0.03 ? PriceBar::Null : close * (1 - volatility * uniform());
        bar.volume = 100;
        bars.push_back(bar);
        date += uniform() < 0.01 ? 20 : step;
    }
    return bars;
}

// Bars whose prices, once the chart's offset is added, sit on a line of the ladder, a hair off
// it (within and beyond the rounding tolerance and the four decimals), or a hair short of the
// next line: the prices where rounding, the reversal reach and the top of a box decide.
// Large moves make bars that reverse the column with one price and extend the new one with the
// other.
PriceBars edgeWalk(uint64_t seed, size_t count, double start, double volatility,
                   clsGridPaper &ladder, int64_t offset)
{
    static const double hairs[] = {0, 0.0001, -0.0001, 0.00005, -0.00005, 0.00012, -0.00013, 0.00007, -0.00016};
    static const double fractions[] = {0.99, 0.998, 0.999, 0.9985, 0.5};
    const double shift = static_cast<double>(offset) / 10000.0;
    auto uniform = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(seed >> 11) / 9007199254740992.0;
    };
    auto pick = [&uniform](const auto &table) {
        const size_t size = std::size(table);
        return table[std::min(size - 1, static_cast<size_t>(uniform() * static_cast<double>(size)))];
    };
    auto onEdge = [&](double v) {
        const double line = GridPaper::RoundPointOn(ladder, v, 1);
        const double price = uniform() < 0.6 ? line + pick(hairs)
                                             : line + pick(fractions) * ladder.LookupIncrement(line);
        return price - shift;
    };
    PriceBars bars;
    double close = start;
    double date = day(2020, 1, 1);
    for (size_t i = 0; i < count; ++i) {
        // Kept within a factor of four of the start, where the ladder was chosen for.
        close = std::clamp(close * (1 + (uniform() - 0.5) * 2 * volatility), start / 4, start * 4);
        PriceBar bar;
        bar.date = date;
        bar.close = onEdge(close);
        const double a = onEdge(close * (1 + volatility * uniform()));
        const double b = onEdge(close * (1 - volatility * uniform()));
        bar.high = uniform() < 0.02 ? PriceBar::Null : std::fmax(a, b);
        bar.low = uniform() < 0.02 ? PriceBar::Null : std::fmin(a, b);
        bar.volume = 100;
        bars.push_back(bar);
        date += uniform() < 0.01 ? 20 : 1;
    }
    return bars;
}

struct LadderCase
{
    const char *name;
    std::function<void(clsGridPaper &)> build;
    double start;
};

const LadderCase ladders[] = {
    {"fixed 0.5", [](clsGridPaper &l) { l.SetupSingleFixed(0.5); }, 40},
    {"fixed 0.01", [](clsGridPaper &l) { l.SetupSingleFixed(static_cast<double>(0.01f)); }, 3},
    {"fixed 0.002", [](clsGridPaper &l) { l.SetupSingleFixed(0.002); }, 0.5},
    {"1 % logarithmic", [](clsGridPaper &l) { l.SetupLogarithmic(0.01); }, 40},
    {"1 % logarithmic across its top", [](clsGridPaper &l) { l.SetupLogarithmic(0.01); }, 90000},
    // Prices across the foot of the rungs far wider than the tolerance (about 0.2 on this ladder).
    {"1 % logarithmic across its fine foot", [](clsGridPaper &l) { l.SetupLogarithmic(0.01); }, 0.25},
    {"0.1 % logarithmic", [](clsGridPaper &l) { l.SetupLogarithmic(0.001); }, 2.5},
    {"table", [](clsGridPaper &l) {
         l.SetupTableIncrements({{0.0f, 0.0625f}, {1.0f, 0.125f}, {5.0f, 0.25f}, {20.0f, 0.5f},
                                 {100.0f, 1.0f}, {200.0f, 2.0f}, {0.75f * 1000, 5.0f}});
     }, 18},
    {"table with stretched rungs", [](clsGridPaper &l) {
         l.SetupTableIncrements({{0.0f, 0.25f}, {1.1f, 0.5f}, {5.3f, 1.0f}, {20.0f, 2.0f}});
     }, 4},
};

void expectSameStore(const ChartPointStore &a, const ChartPointStore &b)
{
    ASSERT_EQ(a.points.size(), b.points.size());
    for (size_t i = 0; i < a.points.size(); ++i) {
        ASSERT_EQ(a.points[i].dblValue, b.points[i].dblValue) << "point " << i + 1;
        ASSERT_EQ(a.points[i].dtePoint, b.points[i].dtePoint) << "point " << i + 1;
        ASSERT_EQ(a.points[i].sChar, b.points[i].sChar) << "point " << i + 1;
        ASSERT_EQ(a.points[i].bIsPoint, b.points[i].bIsPoint) << "point " << i + 1;
    }
    EXPECT_EQ(a.columnStart, b.columnStart);
    EXPECT_EQ(a.curColumn, b.curColumn);
    EXPECT_EQ(a.boxesInColumn, b.boxesInColumn);
    EXPECT_EQ(a.chartMin, b.chartMin);
    EXPECT_EQ(a.chartMax, b.chartMax);
    EXPECT_EQ(a.columnVolume, b.columnVolume);
    EXPECT_EQ(a.lastBoxValue, b.lastBoxValue);
    EXPECT_EQ(a.lastBoxSize, b.lastBoxSize);
}

// The pass with its shortcuts (rung cursor, reversal reach, box limits, counts by rungs) builds
// exactly the chart of the box-by-box rules.
TEST(ChartBuilderPropertyTest, ShortcutsBuildTheBoxByBoxChart)
{
    int charts = 0;
    for (const LadderCase &l : ladders) {
        for (uint64_t seed = 1; seed <= 12; ++seed) {
            for (int series : {0, 1, 2}) {
                const bool intraday = seed % 3 == 0;
                const double volatility = seed % 2 == 0 ? 0.03 : 0.004;
                const PriceBars bars = walk(seed * 7919 + static_cast<uint64_t>(series), 1500, l.start,
                                            volatility, intraday ? 1.0 / 390 : 1);
                SCOPED_TRACE(testing::Message() << l.name << " seed " << seed << " series " << series);
                BuiltChart fast(std::make_shared<clsGridPaper>());
                BuiltChart reference(std::make_shared<clsGridPaper>());
                l.build(*fast.ladder);
                l.build(*reference.ladder);
                for (BuiltChart *chart : {&fast, &reference}) {
                    chart->grid.setLadder(chart->ladder);
                    chart->settings.dataSeries = series;
                    chart->settings.reversalBoxes = seed % 4 == 1 ? 1 : 3;
                    chart->settings.oneBox = seed % 4 == 1;
                    chart->settings.allPoints = seed % 5 != 0;
                }
                reference.settings.boxByBox = true;
                fast.build(bars, intraday);
                reference.build(bars, intraday);
                expectSameStore(fast.store, reference.store);
                ++charts;
                if (HasFatalFailure())
                    return;
            }
        }
    }
    EXPECT_EQ(charts, 324);
}

// The same with every price at or next to a deciding edge, and the chart's offset (which moves
// the prices after they are read) up, down or none.
TEST(ChartBuilderPropertyTest, ShortcutsBuildTheBoxByBoxChartAtTheEdgesOfBoxes)
{
    for (const LadderCase &l : ladders) {
        clsGridPaper edges;
        l.build(edges);
        for (const int64_t offset : {int64_t(0), int64_t(12345), int64_t(-2500)}) {
            for (uint64_t seed = 1; seed <= 4; ++seed) {
                for (int series : {0, 1, 2}) {
                    // Moves of half a box a bar, one and a half, and four (at most 8 %).
                    const double box = edges.LookupIncrement(l.start) / l.start;
                    const double volatility = std::fmin(0.08, box * (seed == 1 ? 0.5 : seed == 2 ? 1.5 : 4));
                    const PriceBars bars = edgeWalk(seed * 104729 + static_cast<uint64_t>(series), 1200,
                                                    l.start, volatility, edges, offset);
                    SCOPED_TRACE(testing::Message() << l.name << " offset " << offset << " seed " << seed
                                                    << " series " << series);
                    BuiltChart fast(std::make_shared<clsGridPaper>());
                    BuiltChart reference(std::make_shared<clsGridPaper>());
                    l.build(*fast.ladder);
                    l.build(*reference.ladder);
                    for (BuiltChart *chart : {&fast, &reference}) {
                        chart->grid.setLadder(chart->ladder);
                        chart->settings.dataSeries = series;
                        chart->settings.dataOffset = offset;
                        chart->settings.reversalBoxes = seed == 3 ? 1 : 3;
                        chart->settings.oneBox = seed == 3;
                        chart->settings.allPoints = seed != 4;
                    }
                    reference.settings.boxByBox = true;
                    fast.build(bars);
                    reference.build(bars);
                    ASSERT_GT(reference.store.points.size(), 20u) << "too little movement to test";
                    expectSameStore(fast.store, reference.store);
                    if (HasFatalFailure())
                        return;
                }
            }
        }
    }
}

} // namespace
