/*
 * Times GridPaper::RoundPoint on a table, a fixed and a logarithmic ladder. Each benchmark builds
 * its ladder and the same 4096 walk prices before timing, makes the ladder the current one, and
 * then rounds one price per iteration.
 */
#include "charting/chart/GridPaper.h"
#include "charting/chart/clsGridPaper.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

// Prices of a random walk, so the rung changes now and then as in a real chart.
std::vector<double> walk(double start, double step, size_t count)
{
    std::vector<double> prices;
    prices.reserve(count);
    double price = start;
    uint32_t seed = 12345;
    for (size_t i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // About one step in three goes down, so the walk tends to climb. The size is 0 to 6 thirds
        // of `step`: at most 0.6 for a step of 0.3.
        price += ((seed >> 16) % 3 == 0 ? -step : step) * double((seed >> 8) % 7) / 3.0;
        // Restarting from `start` keeps the prices positive.
        if (price < step)
            price = start;
        prices.push_back(price);
    }
    return prices;
}

void roundOn(benchmark::State &state, std::shared_ptr<clsGridPaper> ladder, const std::vector<double> &prices)
{
    // RoundPoint takes no ladder and works on the current one, so this must come first.
    GridPaper::SetCurGridPage(ladder);
    size_t i = 0;
    int direction = 1;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GridPaper::RoundPoint(prices[i], direction));
        // Alternates between 1 and 2, so both directions are timed equally.
        direction = 3 - direction;
        if (++i == prices.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_RoundPointTable(benchmark::State &state)
{
    // A long table: 40 ranges with stretched rungs between them.
    std::vector<GridIncrementRecord> rows;
    float start = 0;
    float box = 0.05f;
    for (int r = 0; r < 40; ++r) {
        // Each range is 13.5 boxes wide, not a whole number: the first runs from 0 to 0.675 with
        // box 0.05, the next starts there with box 0.0625.
        rows.push_back({start, box});
        start += box * 13.5f;
        box *= 1.25f;
    }
    auto ladder = std::make_shared<clsGridPaper>();
    ladder->SetupTableIncrements(rows);
    roundOn(state, ladder, walk(50.0, 0.3, 4096));
}

void BM_RoundPointFixed(benchmark::State &state)
{
    auto ladder = std::make_shared<clsGridPaper>();
    ladder->SetupSingleFixed(double(0.5f));
    roundOn(state, ladder, walk(50.0, 0.3, 4096));
}

void BM_RoundPointLogarithmic(benchmark::State &state)
{
    auto ladder = std::make_shared<clsGridPaper>();
    ladder->SetupLogarithmic(0.01);
    roundOn(state, ladder, walk(50.0, 0.3, 4096));
}

} // namespace

BENCHMARK(BM_RoundPointTable);
BENCHMARK(BM_RoundPointFixed);
BENCHMARK(BM_RoundPointLogarithmic);
