#pragma once

#include "charting/datasources/IDirectDataSource.h"

#include <memory>

class IRSChartDataEditable;
class JetDatabase;

// The own database joined with one outside source: lists show the own rows, then the outside
// rows with their soft ids raised by 10,000,000; ids coming in are routed back by that rule.
// It reports itself as the outside source (id, name and key columns).
class COMPData : public IDirectDataSource
{
public:
    // Creates the outside source of the id through the installed services and answers what
    // its initialiser answered; False as well when no source of that id is built.
    bool Initialise(std::shared_ptr<IDirectDataSource> ownSource, int32_t sourceId,
                    std::shared_ptr<JetDatabase> db);
    // Joins the own source with an outside source made elsewhere, running no initialiser.
    void Join(std::shared_ptr<IDirectDataSource> ownSource, std::shared_ptr<IDirectDataSource> outside,
              int32_t sourceId, std::shared_ptr<JetDatabase> db);
    std::unique_ptr<IRSChartDataEditable> GetEditableChartData();
    const std::shared_ptr<IDirectDataSource> &DataSourceObject() const { return m_outside; }

    std::unique_ptr<IRSChartData> GetChartData(int32_t chartId, const QString &chartCode,
                                               const Variant &start = {}, const Variant &end = {}) override;
    std::unique_ptr<IRSChart> GetCharts(const Variant &portfolioId = {},
                                        const Variant &topLevelOnly = {}) override;
    std::unique_ptr<IRSChart> GetChartsFromChartID(int32_t chartId, const QString &chartCode) override;
    std::unique_ptr<IRSPortfolio> GetPortfolios() override;
    QString ChartCodeFieldName() override;
    QString ChartIDFieldName() override;
    int32_t SourceID() override;
    QString SourceName() override;

private:
    std::shared_ptr<IDirectDataSource> m_own;
    std::shared_ptr<IDirectDataSource> m_outside;
    std::shared_ptr<JetDatabase> m_db;
    int32_t m_sourceId = 0;
};
