#pragma once

#include "charting/datasources/MemoryBarSeries.h"

class JetDatabase;

// The own database's daily bars of one chart, oldest first, optionally cut to a date range.
// The rows are fetched whole into plain bars when the cursor opens, through one prepared
// statement that every cursor shares, so RecordCount is exact from the start.
class CVNRSChartData : public MemoryBarSeries
{
public:
    CVNRSChartData() = default;

    // A start or end that is missing, Null or the zero date sets no bound; the time of day of
    // a bound is dropped.
    void Initialise(JetDatabase &db, int32_t chartId, const Variant &start = {}, const Variant &end = {});

    Variant GetData(int32_t field) override;
    void MoveNext() override;
};
