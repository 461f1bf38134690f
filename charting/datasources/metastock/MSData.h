#pragma once

#include "charting/datasources/IDirectDataSource.h"

#include <QString>

#include <cstdint>
#include <memory>

class IRSChartDataEditable;
class JetDatabase;

// Direct data source 1 ("Metastock") and 5 ("Online"): its charts and portfolios are the rows
// mirrored into the own database, read by the own list classes; its prices come from the
// MetaStock folders through MSRSChartData.
class MSData : public IDirectDataSource
{
public:
    MSData() = default;
    ~MSData() override;
    MSData(const MSData &) = delete;
    MSData &operator=(const MSData &) = delete;

    // True when the folders were initialised.
    bool Initialise(std::shared_ptr<JetDatabase> db, int32_t sourceId);
    // The source as a run's worker thread reads it, over the worker's read-only connection: it
    // reads the prices of charts whose folders the run holds open, and hands any other chart,
    // or one whose read fails, back to the calling thread, which opens its folder or shows the
    // error. It starts and ends nothing of the module.
    static std::shared_ptr<MSData> heldReader(std::shared_ptr<JetDatabase> db, int32_t sourceId);
    void RefreshMetastockCharts(bool quiet);
    std::unique_ptr<IRSChartDataEditable> GetEditableChartData(const std::shared_ptr<JetDatabase> &db);

    std::unique_ptr<IRSChartData> GetChartData(int32_t chartId, const QString &chartCode, const Variant &start = {},
                                               const Variant &end = {}) override;
    std::unique_ptr<IRSChart> GetCharts(const Variant &portfolioId = {}, const Variant &topLevelOnly = {}) override;
    std::unique_ptr<IRSChart> GetChartsFromChartID(int32_t chartId, const QString &chartCode) override;
    std::unique_ptr<IRSPortfolio> GetPortfolios() override;
    QString ChartCodeFieldName() override { return QString(); }
    QString ChartIDFieldName() override;
    int32_t SourceID() override { return m_sourceId; }
    QString SourceName() override { return m_sourceName; }

private:
    void name(int32_t sourceId);

    std::shared_ptr<JetDatabase> m_db;
    QString m_sourceName;
    int32_t m_sourceId = 0;
    bool m_heldOnly = false;
};
