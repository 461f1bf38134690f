/*
 * Serves bars from a shared, constant vector through an index of its own, so several series can
 * walk the same data independently. The constructors and setBars replace a null pointer with an
 * empty vector, which is why the other methods use m_bars without testing it.
 */
#include "charting/datasources/MemoryBarSeries.h"

#include "platform/runtime/RtError.h"

MemoryBarSeries::MemoryBarSeries(std::shared_ptr<const PriceBars> bars, bool editable)
    : m_bars(bars ? std::move(bars) : std::make_shared<const PriceBars>()), m_editable(editable)
{
}

void MemoryBarSeries::setBars(std::shared_ptr<const PriceBars> bars, bool editable)
{
    // The pointer is exchanged and the old vector left alone, so bars handed out earlier by
    // SharedBars do not change.
    m_bars = bars ? std::move(bars) : std::make_shared<const PriceBars>();
    m_editable = editable;
    m_index = 0;
}

Variant MemoryBarSeries::fieldOf(const PriceBar &bar, int32_t field)
{
    switch (field) {
    case ChartDataField::RowId:
        return Variant(bar.rowId);
    case ChartDataField::Open:
        return Variant::fromNullable(bar.open);
    case ChartDataField::High:
        return Variant::fromNullable(bar.high);
    case ChartDataField::Low:
        return Variant::fromNullable(bar.low);
    case ChartDataField::Close:
        return Variant::fromNullable(bar.close);
    case ChartDataField::Date:
    case ChartDataField::DateTime:
        // Both date fields give the same value, as the day number carries the time in its
        // fraction.
        return Variant::dateFromNullable(bar.date);
    case ChartDataField::Volume:
        return Variant::fromNullable(bar.volume);
    case ChartDataField::TimeText:
        return Variant(QString());
    default:
        return {};
    }
}

Variant MemoryBarSeries::GetData(int32_t field)
{
    if (IsEOF())
        return {};
    return fieldOf((*m_bars)[m_index], field);
}

void MemoryBarSeries::MoveNext()
{
    // The index stops at the size, so further moves at the end change nothing.
    if (m_index < m_bars->size())
        ++m_index;
}

PriceBar MemoryBarSeries::GetBar()
{
    return IsEOF() ? PriceBar() : (*m_bars)[m_index];
}

void MemoryBarSeries::ReadAllBars(PriceBars &bars)
{
    bars.insert(bars.end(), m_bars->begin(), m_bars->end());
    m_index = m_bars->size();
}

std::shared_ptr<const PriceBars> MemoryBarSeries::SharedBars()
{
    // The cursor goes to the end although nothing is walked, to leave the series as ReadAllBars
    // would.
    m_index = m_bars->size();
    return m_bars;
}
