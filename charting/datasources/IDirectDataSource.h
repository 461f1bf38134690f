#pragma once

#include "charting/datasources/Variant.h"

#include <QString>

#include <cstdint>
#include <memory>

class IRSChart;
class IRSChartData;
class IRSPortfolio;

// One data source: the own database, an outside source, or the composite of the two. Every
// list and series it answers is a new object that the caller owns.
class IDirectDataSource
{
public:
    virtual ~IDirectDataSource() = default;

    // The bars of one chart (soft id and code as the source's lists give them), from start to
    // end inclusive where given (Empty, Null or the zero date: no bound), oldest first.
    virtual std::unique_ptr<IRSChartData> GetChartData(int32_t chartId, const QString &chartCode,
                                                       const Variant &start = {},
                                                       const Variant &end = {}) = 0;
    // The charts of a portfolio (missing or 1: all; 1,000,000: the bullish-percent charts);
    // unless topLevelOnly is true, with the charts of the portfolios linked below it.
    virtual std::unique_ptr<IRSChart> GetCharts(const Variant &portfolioId = {},
                                                const Variant &topLevelOnly = {}) = 0;
    // A list of the one chart with this soft id (or code); empty when there is none.
    virtual std::unique_ptr<IRSChart> GetChartsFromChartID(int32_t chartId,
                                                           const QString &chartCode) = 0;
    virtual std::unique_ptr<IRSPortfolio> GetPortfolios() = 0;
    virtual QString ChartCodeFieldName() = 0;
    virtual QString ChartIDFieldName() = 0;
    virtual int32_t SourceID() = 0;
    virtual QString SourceName() = 0;
};
