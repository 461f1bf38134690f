/*
 * Default bar reading built on the cursor calls alone. GetBar gathers the current row field by
 * field through GetData, ReadAllBars walks from MoveFirst to IsEOF and calls GetBar at each stop,
 * and SharedBars collects that walk into a new vector. A subclass that overrides GetBar or
 * ReadAllBars therefore changes the methods built on it too.
 */
#include "charting/datasources/IRSChartData.h"

namespace {

double nullableNumber(const Variant &value)
{
    // A missing or unconvertible value becomes NaN, so one bad field does not cost the rest of the
    // bar.
    if (value.isMissing())
        return PriceBar::Null;
    bool ok = false;
    const double number = value.toDouble(&ok);
    return ok ? number : PriceBar::Null;
}

} // namespace

PriceBar IRSChartData::GetBar()
{
    PriceBar bar;
    const Variant rowId = GetData(ChartDataField::RowId);
    bar.rowId = rowId.isMissing() ? 0 : rowId.toInt32();
    bar.open = nullableNumber(GetData(ChartDataField::Open));
    bar.high = nullableNumber(GetData(ChartDataField::High));
    bar.low = nullableNumber(GetData(ChartDataField::Low));
    bar.close = nullableNumber(GetData(ChartDataField::Close));
    bar.date = nullableNumber(GetData(ChartDataField::Date));
    bar.volume = nullableNumber(GetData(ChartDataField::Volume));
    return bar;
}

void IRSChartData::ReadAllBars(PriceBars &bars)
{
    const int32_t count = RecordCount();
    if (count > 0)
        bars.reserve(bars.size() + static_cast<size_t>(count));
    MoveFirst();
    while (!IsEOF()) {
        bars.push_back(GetBar());
        MoveNext();
    }
}

std::shared_ptr<const PriceBars> IRSChartData::SharedBars()
{
    auto bars = std::make_shared<PriceBars>();
    ReadAllBars(*bars);
    return bars;
}
