/*
 * Builds a small chart in memory so that a test can feed in a few prices and query the result.
 * Bars made by the price helpers pass through a builder that works with a ladder of box sizes and
 * fills a point store and a grid. The build has to run before the queries, which read what it
 * stored, and any change to the settings belongs before it too.
 */
#pragma once

#include "charting/chart/ChartBuilder.h"
#include "charting/chart/ChartColumnLookup.h"
#include "charting/chart/ChartGridModel.h"
#include "charting/chart/ChartModelOptions.h"
#include "charting/chart/ChartPatternSearch.h"
#include "charting/chart/ChartPointStore.h"
#include "charting/chart/LadderCursor.h"
#include "charting/chart/clsGridPaper.h"
#include "platform/runtime/OleDate.h"

#include <QDate>

#include <memory>
#include <vector>

namespace ChartTest {

inline double day(int year, int month, int dayOfMonth)
{
    return OleDate::fromDate(QDate(year, month, dayOfMonth));
}

inline std::shared_ptr<clsGridPaper> fixedLadder(double box)
{
    auto ladder = std::make_shared<clsGridPaper>();
    ladder->SetupSingleFixed(box);
    return ladder;
}

// Closes only, one bar a day from the first date (weekends included: dates only order bars).
inline PriceBars closes(const std::vector<double> &values, double firstDay = day(2024, 1, 2),
                        double step = 1)
{
    // The bar at index i is dated firstDay + i * step, so with a step of 7 three closes fall on 2,
    // 9 and 16 January 2024.
    PriceBars bars;
    double date = firstDay;
    for (double v : values) {
        PriceBar bar;
        bar.date = date;
        bar.close = v;
        bars.push_back(bar);
        date += step;
    }
    return bars;
}

inline PriceBar highLow(double date, double high, double low, double close = PriceBar::Null)
{
    PriceBar bar;
    bar.date = date;
    bar.high = high;
    bar.low = low;
    bar.close = close;
    return bar;
}

// One chart built in memory on a ladder, with its grid laid out over 0 .. 200, ready to query
// and scan.
struct BuiltChart
{
    std::shared_ptr<clsGridPaper> ladder;
    ChartPointStore store;
    ChartGridModel grid;
    ChartBuilder::Settings settings;
    ChartBuilder::Result result;
    ChartModelOptions options;
    ChartPatternSearch::Results results;
    int32_t reversalCode = 3;

    explicit BuiltChart(std::shared_ptr<clsGridPaper> ladderToUse = fixedLadder(1))
        : ladder(std::move(ladderToUse))
    {
        // The parameter has been moved from by now, so the body must use the member ladder.
        settings.dataSeries = 2;
        settings.reversalBoxes = 3;
        grid.setLadder(ladder);
    }

    void build(const PriceBars &bars, bool intraday = false)
    {
        // Zero means not set, and the date of the last bar stands in. A second build keeps the
        // date of the first, as now is no longer zero.
        if (settings.now == 0)
            settings.now = bars.empty() ? 0 : bars.back().date;
        LadderCursor cursor(*ladder);
        ChartBuilder builder(settings, cursor, grid, store);
        result = builder.run(bars.data(), bars.size(), intraday);
        // Cuts start entries past the last column: with curColumn at 4, entries 0 to 4 remain.
        if (store.curColumn > 0 && store.columnUpperBound() > store.curColumn)
            store.columnStart.resize(static_cast<size_t>(store.curColumn) + 1);
        grid.layOut(0, 200, 20000);
    }

    int32_t lastColumn() const { return store.curColumn; }
    ChartColumnLookup lookup()
    {
        // Takes the last column as it stands now, so ask for a new lookup after another build.
        return ChartColumnLookup(store, lastColumn(), grid, ladder.get(), settings.oneBox);
    }
    // Values of the stored points that are boxes, in order.
    std::vector<double> values() const
    {
        std::vector<double> v;
        for (const ChartPoint &p : store.points)
            if (p.bIsPoint)
                v.push_back(p.dblValue);
        return v;
    }
};

} // namespace ChartTest
