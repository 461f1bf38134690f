#pragma once

#include "charting/datasources/IRSChartData.h"

#include <memory>
#include <vector>

// Weekly or monthly bars compressed in memory from any price series, read once when made.
// A week runs Saturday to Friday and its bar is dated the Friday; a month's bar is dated its
// last day. The period still open at the end of the source gives no bar.
class MEMRSChartData : public IRSChartData
{
public:
    // Weekly wins when both are asked for, and is the default when neither is.
    void Initialise(std::unique_ptr<IRSChartData> source, bool weekly, bool monthly,
                    const Variant &start = {}, const Variant &end = {});

    bool IsEOF() override { return m_index >= m_bars.size(); }
    Variant GetData(int32_t field) override;
    bool IsEditable() override { return false; }
    bool IsIntradayData() override { return false; }
    void MoveFirst() override { m_index = 0; }
    void MoveFirstDailyClose() override { m_index = 0; }
    void MoveNext() override { ++m_index; }
    void MoveNextDailyClose() override { ++m_index; }
    int32_t RecordCount() override { return static_cast<int32_t>(m_bars.size()); }
    PriceBar GetBar() override;
    void ReadAllBars(PriceBars &bars) override;
    QString HeldBy() const override { return m_source ? m_source->HeldBy() : QString(); }
    QString UnreadReason() const override
    {
        return m_source ? m_source->UnreadReason() : QString();
    }

    bool DisplayErrorMessages() const { return m_displayErrors; }
    void setDisplayErrorMessages(bool value) { m_displayErrors = value; }

private:
    // Prices as the currency type: whole ten-thousandths; 0 stands for a missing value.
    struct Bar
    {
        double date = 0.0;
        int64_t open = 0, high = 0, low = 0, close = 0;
        double volume = 0.0;
    };

    void loadData();
    static PriceBar toPriceBar(const Bar &bar);

    std::unique_ptr<IRSChartData> m_source;
    bool m_monthly = false;
    std::vector<Bar> m_bars;
    size_t m_index = 0;
    Variant m_start, m_end;
    bool m_displayErrors = false;
};
