#pragma once

#include "charting/datasources/IDirectDataSource.h"

#include <QString>

#include <memory>

class IBrokerApplication;
class JetDatabase;

// Direct data source 3 over the AmiBroker program: opens AmiBroker's automation server on the
// workspace of the options, mirrors its groupings, and hands out chart lists and price cursors
// that read AmiBroker live through the one application object.
class ABData : public IDirectDataSource
{
public:
    ABData();
    ~ABData() override;

    // True when AmiBroker is open on the chosen database; otherwise it has shown its message.
    bool Initialise(const std::shared_ptr<JetDatabase> &db);

    std::unique_ptr<IRSChartData> GetChartData(int32_t chartId, const QString &chartCode, const Variant &start = {},
                                               const Variant &end = {}) override;
    std::unique_ptr<IRSChart> GetCharts(const Variant &portfolioId = {}, const Variant &topLevelOnly = {}) override;
    std::unique_ptr<IRSChart> GetChartsFromChartID(int32_t chartId, const QString &chartCode) override;
    std::unique_ptr<IRSPortfolio> GetPortfolios() override;
    QString ChartCodeFieldName() override;
    QString ChartIDFieldName() override { return {}; }
    int32_t SourceID() override;
    QString SourceName() override { return m_sourceName; }

    // The workspace folder of a stored workspace path: everything before "\broker.workspace"
    // (any case, either separator), with "/" separators; empty when the path names no
    // workspace file.
    static QString WorkspaceFolder(const QString &workspacePath);

private:
    std::unique_ptr<IRSChart> newList(const Variant &portfolioId, const QString &chartCode, const QString &where);

    std::shared_ptr<JetDatabase> m_db;
    std::shared_ptr<IBrokerApplication> m_app;
    QString m_sourceName;
};
