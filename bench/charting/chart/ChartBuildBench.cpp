/*
 * Times the building of point-and-figure charts from generated bars and the pattern search over a
 * finished chart. Bars are generated once per series and shared; the first benchmark argument
 * picks the ladder that sets the box sizes. The build benchmarks repeat the whole build in the
 * timed loop, while the search benchmarks build one chart beforehand and time only the search.
 * Both count processed bars, so their rates can be set side by side.
 */
#include "charting/chart/ChartBuilder.h"
#include "charting/chart/ChartColumnLookup.h"
#include "charting/chart/ChartGridModel.h"
#include "charting/chart/ChartModelOptions.h"
#include "charting/chart/ChartPatternSearch.h"
#include "charting/chart/LadderCursor.h"
#include "charting/chart/PatternRecog.h"
#include "charting/chart/clsGridPaper.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

// High/low/close bars of a random walk: daily bars move about 2 %, intraday bars 0.2 %.
PriceBars makeBars(size_t count, double volatility, double dayStep)
{
    PriceBars bars;
    bars.reserve(count);
    double close = 50;
    double date = 40000;
    // A fixed seed gives the same bars in every run, so timings and point counts can be compared
    // between runs.
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    auto uniform = [&seed] {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        // Keeps the top 53 bits, as many as a double holds exactly, and divides by 2^53, which
        // gives a value from 0 up to but not including 1.
        return static_cast<double>(seed >> 11) / 9007199254740992.0;
    };
    for (size_t i = 0; i < count; ++i) {
        // Three uniform values less 1.5 have a standard deviation of 0.5; doubling makes it 1, so
        // a move has `volatility` as its standard deviation and cannot exceed three times that.
        // For 0.02 the limit is 6 %.
        const double move = (uniform() + uniform() + uniform() - 1.5) * 2 * volatility;
        // The floor of 1 keeps the price positive however long the walk falls.
        close = std::fmax(1, close * (1 + move));
        PriceBar bar;
        bar.date = date;
        bar.close = close;
        // The factor is at least 1 here and at most 1 for the low, so low <= close <= high holds
        // for each bar.
        bar.high = close * (1 + volatility * uniform());
        bar.low = close * (1 - volatility * uniform());
        bar.open = close;
        bar.volume = 1000;
        bars.push_back(bar);
        date += dayStep;
    }
    return bars;
}

const PriceBars &dailyBars()
{
    static const PriceBars bars = makeBars(5000, 0.02, 1);
    return bars;
}

const PriceBars &intradayBars()
{
    // A step of 1/390 puts 390 bars in a day, so the 500000 bars span about 1282 days.
    static const PriceBars bars = makeBars(500000, 0.002, 1.0 / 390);
    return bars;
}

// The values 0, 1 and 2 are the benchmark's ladder argument, so reordering them changes what a
// reported ladder number means.
enum LadderKind { Fixed, Log, Table };

std::shared_ptr<clsGridPaper> makeLadder(int kind)
{
    auto ladder = std::make_shared<clsGridPaper>();
    // Any kind other than Fixed and Log gets the table. Its rows pair a start price with a box:
    // from 20 up to 100 the box is 0.5, so at the walk's start price of 50 it matches the fixed
    // ladder.
    if (kind == Fixed)
        ladder->SetupSingleFixed(0.5);
    else if (kind == Log)
        ladder->SetupLogarithmic(0.01);
    else
        ladder->SetupTableIncrements({{0.0f, 0.0625f}, {1.0f, 0.125f}, {5.0f, 0.25f}, {20.0f, 0.5f},
                                      {100.0f, 1.0f}, {200.0f, 2.0f}, {500.0f, 5.0f},
                                      {1000.0f, 10.0f}});
    return ladder;
}

void build(benchmark::State &state, const PriceBars &bars, bool intraday)
{
    const std::shared_ptr<clsGridPaper> ladder = makeLadder(static_cast<int>(state.range(0)));
    ChartBuilder::Settings settings;
    // 0: High and Low, in the column's order; 2: the Close alone, on the same bars.
    settings.dataSeries = static_cast<int32_t>(state.range(1));
    settings.reversalBoxes = 3;
    // Taken from the data rather than the clock, so the result does not depend on the day of the
    // run. The bars must not be empty.
    settings.now = bars.back().date;
    ChartGridModel grid;
    grid.setLadder(ladder);
    size_t points = 0;
    for (auto _ : state) {
        // Store, cursor and builder are new in each iteration, but the grid is shared, so its
        // labels are cleared to keep one build's labels out of the next.
        ChartPointStore store;
        LadderCursor cursor(*ladder);
        grid.clearAxisLabels();
        ChartBuilder builder(settings, cursor, grid, store);
        benchmark::DoNotOptimize(builder.run(bars.data(), bars.size(), intraday));
        points = store.points.size();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(bars.size()));
    state.counters["points"] = static_cast<double>(points);
}

void BM_BuildDaily(benchmark::State &state) { build(state, dailyBars(), false); }
void BM_BuildIntraday(benchmark::State &state) { build(state, intradayBars(), true); }

// The scan with every visible price pattern over a chart built from the bars.
void scan(benchmark::State &state, const PriceBars &bars, bool intraday)
{
    const std::shared_ptr<clsGridPaper> ladder = makeLadder(static_cast<int>(state.range(0)));
    ChartBuilder::Settings settings;
    settings.dataSeries = 0;
    settings.now = bars.back().date;
    ChartGridModel grid;
    grid.setLadder(ladder);
    // Built once, outside the timed loop; the search object below keeps working on this same store
    // and grid.
    ChartPointStore store;
    LadderCursor cursor(*ladder);
    ChartBuilder(settings, cursor, grid, store).run(bars.data(), bars.size(), intraday);
    // Copies, so whatever the set-up call does with its arguments, the store's own extremes stay
    // as they are.
    double low = store.chartMin;
    double high = store.chartMax;
    grid.SetupWithoutInterface(low, high);
    PatternArray patterns;
    for (const auto &entry : PatternRecog::GetPatternList())
        if (!entry.pattern->IsRSPattern())
            patterns.push_back(entry.pattern);
    // Sorted once before the loop, so the cost of sorting is not part of the search time.
    PatternRecog::SortPatternArray(patterns);
    ChartModelOptions options;
    ChartPatternSearch::Results results;
    ChartColumnLookup columns(store, store.curColumn, grid, ladder.get(), false);
    ChartPatternSearch search(store, columns, grid, options, 3, results);
    for (auto _ : state)
        benchmark::DoNotOptimize(search.FindPattern(patterns, 0, false));
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(bars.size()));
    state.counters["points"] = static_cast<double>(store.points.size());
    // `results` was handed to the search when it was constructed, so this is what the last search
    // left in it.
    state.counters["found"] = static_cast<double>(results.patterns->size());
}

void BM_FindPatternDaily(benchmark::State &state) { scan(state, dailyBars(), false); }
void BM_FindPatternIntraday(benchmark::State &state) { scan(state, intradayBars(), true); }

} // namespace

// Ladders: 0 a fixed box of 0.5, 1 a 1 % logarithmic ladder, 2 a table grid paper; the chart
// builds of each from High and Low (series 0) and from the Close (series 2).
BENCHMARK(BM_BuildDaily)
    ->ArgsProduct({{Fixed, Log, Table}, {0, 2}})
    ->ArgNames({"ladder", "series"});
// The product gives six runs, each ladder with each series; range(0) is the ladder and range(1)
// the series.
BENCHMARK(BM_BuildIntraday)
    ->ArgsProduct({{Fixed, Log, Table}, {0, 2}})
    ->ArgNames({"ladder", "series"})
    ->Unit(benchmark::kMillisecond);
// Only the ladder varies, since scan() fixes the series at 0.
BENCHMARK(BM_FindPatternDaily)->Arg(Fixed)->Arg(Log)->Arg(Table);
BENCHMARK(BM_FindPatternIntraday)->Arg(Fixed)->Arg(Log)->Arg(Table)->Unit(benchmark::kMillisecond);
