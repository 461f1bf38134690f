#pragma once

#include "charting/datasources/PriceBar.h"
#include "charting/datasources/Variant.h"

#include <QString>

#include <memory>
#include <vector>

class IDirectDataSource;

// The market averages' bars read once for a whole run (bullish percent, pattern scan, system
// test), so that the relative strength of every chart reuses them instead of reading them again.
// A caller makes one per run and drops it at the end; it never sees later changes of the data.
class MarketAverageCache
{
public:
    // The daily closes of the chart, from the source on the first request, from memory after.
    std::shared_ptr<const PriceBars> bars(IDirectDataSource &source, int32_t chartId,
                                          const QString &chartCode, const Variant &start,
                                          const Variant &end);
    void clear() { m_entries.clear(); }
    // Drops what was read of the chart: a read another program held kept nothing worth reusing.
    void forget(const IDirectDataSource &source, int32_t chartId, const QString &chartCode);

private:
    struct Entry
    {
        const IDirectDataSource *source = nullptr;
        int32_t chartId = 0;
        QString chartCode;
        Variant start, end;
        std::shared_ptr<const PriceBars> bars;
    };
    std::vector<Entry> m_entries;
};
