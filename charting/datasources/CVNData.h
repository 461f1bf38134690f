/*
 * Declares the source that CVNDatabase uses alone or joins with an outside one in a composite. The
 * constructor sets just the name, so Initialise has to follow before cursors are requested.
 */
#pragma once

#include "charting/datasources/IDirectDataSource.h"

#include <memory>

class IRSChartDataEditable;
class JetDatabase;

// The own database as a data source (id 0): a factory of cursors over the facade's connection.
class CVNData : public IDirectDataSource
{
public:
    CVNData();

    // Shared ownership keeps the connection object alive, but CVNDatabase may still close it.
    void Initialise(std::shared_ptr<JetDatabase> db) { m_db = std::move(db); }
    // Not an override, so callers need this concrete type, as CVNDatabase::GetEditableChartData
    // does.
    std::unique_ptr<IRSChartDataEditable> GetEditableChartData();

    std::unique_ptr<IRSChartData> GetChartData(int32_t chartId, const QString &chartCode,
                                               const Variant &start = {}, const Variant &end = {}) override;
    std::unique_ptr<IRSChart> GetCharts(const Variant &portfolioId = {},
                                        const Variant &topLevelOnly = {}) override;
    std::unique_ptr<IRSChart> GetChartsFromChartID(int32_t chartId, const QString &chartCode) override;
    std::unique_ptr<IRSPortfolio> GetPortfolios() override;
    QString ChartCodeFieldName() override { return QString(); }
    QString ChartIDFieldName() override;
    int32_t SourceID() override { return 0; }
    QString SourceName() override { return m_sourceName; }

private:
    std::shared_ptr<JetDatabase> m_db;
    QString m_sourceName;
};
