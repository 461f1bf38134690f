#pragma once

#include "charting/datasources/IRSChartData.h"

#include <memory>

// A daily price series held in memory: the market average reused across a run, and the
// stand-in series of tests. Bars are shared, never copied, between series over the same data.
class MemoryBarSeries : public IRSChartData
{
public:
    explicit MemoryBarSeries(std::shared_ptr<const PriceBars> bars, bool editable = false);

    bool IsEOF() override { return m_index >= m_bars->size(); }
    Variant GetData(int32_t field) override;
    bool IsEditable() override { return m_editable; }
    bool IsIntradayData() override { return false; }
    void MoveFirst() override { m_index = 0; }
    void MoveFirstDailyClose() override { m_index = 0; }
    void MoveNext() override;
    void MoveNextDailyClose() override { MoveNext(); }
    int32_t RecordCount() override { return static_cast<int32_t>(m_bars->size()); }
    PriceBar GetBar() override;
    void ReadAllBars(PriceBars &bars) override;
    std::shared_ptr<const PriceBars> SharedBars() override;

    // Answers a field of a bar by the contract's numbers, for every series that keeps PriceBars.
    static Variant fieldOf(const PriceBar &bar, int32_t field);

protected:
    MemoryBarSeries() : m_bars(std::make_shared<const PriceBars>()) {}
    void setBars(std::shared_ptr<const PriceBars> bars, bool editable);

private:
    std::shared_ptr<const PriceBars> m_bars;
    size_t m_index = 0;
    bool m_editable = false;
};
