/*
 * Keeps the last few series read, each under its source object, chart id, code and date bounds. A
 * request that matches an entry in all of these shares its bars; any other reads the source and
 * stores the result. Entries stay until they are pushed out, forgotten or cleared.
 */
#include "charting/datasources/MarketAverageCache.h"

#include "charting/datasources/IDirectDataSource.h"
#include "charting/datasources/IRSChartData.h"

namespace {

// A run compares its charts with one or two market averages; a few entries are plenty.
constexpr size_t maxEntries = 4;

} // namespace

std::shared_ptr<const PriceBars> MarketAverageCache::bars(IDirectDataSource &source, int32_t chartId,
                                                          const QString &chartCode,
                                                          const Variant &start, const Variant &end)
{
    for (const Entry &e : m_entries) {
        if (e.source == &source && e.chartId == chartId && e.chartCode == chartCode
            && e.start == start && e.end == end)
            return e.bars;
    }
    auto bars = std::make_shared<PriceBars>();
    if (std::unique_ptr<IRSChartData> series = source.GetChartData(chartId, chartCode, start, end)) {
        if (series->IsIntradayData()) {
            // Relative strength compares daily closes only.
            series->MoveFirstDailyClose();
            while (!series->IsEOF()) {
                bars->push_back(series->GetBar());
                series->MoveNextDailyClose();
            }
        } else {
            series->ReadAllBars(*bars);
        }
    }
    // The entry stored first goes first, however recently it was used. Callers that still hold its
    // bars keep them, since the vector is shared.
    if (m_entries.size() >= maxEntries)
        m_entries.erase(m_entries.begin());
    // A source that hands out no series is stored as an empty vector, so it is not asked again for
    // the same key.
    m_entries.push_back({&source, chartId, chartCode, start, end, bars});
    return bars;
}

void MarketAverageCache::forget(const IDirectDataSource &source, int32_t chartId, const QString &chartCode)
{
    std::erase_if(m_entries, [&](const Entry &e) {
        // The date bounds are not compared, so every range read of this chart goes.
        return e.source == &source && e.chartId == chartId && e.chartCode == chartCode;
    });
}
