#pragma once

#include "charting/datasources/IRSChartData.h"

#include <QString>

#include <memory>

class IDirectDataSource;
class MarketAverageCache;

// A chart's relative strength against a market average: on every date both series have, a
// close of multiplier × chart close ÷ market close.
class RelStrength : public IRSChartData
{
public:
    // With a cache, the market average's bars come from it (read once per run).
    void Initialise(IDirectDataSource &source, int32_t chartId, const QString &chartCode,
                    int32_t marketAverageChartId, const QString &marketAverageChartCode,
                    int32_t ratioMultiplier, const Variant &start = {}, const Variant &end = {},
                    MarketAverageCache *cache = nullptr);
    // Over two series already made (tests, and callers that hold both).
    void Initialise(std::unique_ptr<IRSChartData> chartSeries,
                    std::unique_ptr<IRSChartData> marketSeries, int32_t ratioMultiplier);

    bool IsEOF() override;
    Variant GetData(int32_t field) override;
    bool IsEditable() override { return false; }
    bool IsIntradayData() override { return false; }
    void MoveFirst() override;
    void MoveFirstDailyClose() override { MoveFirst(); }
    void MoveNext() override;
    void MoveNextDailyClose() override { MoveNext(); }
    // The smaller of the two inputs' counts: an upper bound, not the number of common dates.
    int32_t RecordCount() override;
    PriceBar GetBar() override;
    void ReadAllBars(PriceBars &bars) override;
    // The chart's data held, else the market average's.
    QString HeldBy() const override;
    // The same for the reason the data were not read.
    QString UnreadReason() const override;

    bool DisplayErrorMessages() const { return m_displayErrors; }
    void setDisplayErrorMessages(bool value) { m_displayErrors = value; }

private:
    void moveToEqualDates();
    double closeValue();

    std::unique_ptr<IRSChartData> m_chart;
    std::unique_ptr<IRSChartData> m_market;
    int32_t m_multiplier = 0;
    bool m_displayErrors = false;
};
