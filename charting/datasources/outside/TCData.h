#pragma once

#include "charting/datasources/IDirectDataSource.h"

#include <QString>

#include <memory>

class ITC2000Server;
class JetDatabase;

// Direct data source 2 over the TC2000 program: opens its automation server once and hands
// out chart lists, portfolio lists and price cursors that read from it.
class TCData : public IDirectDataSource
{
public:
    TCData();
    ~TCData() override;

    // True when the server was created and declares itself enabled; otherwise it has shown
    // its own message.
    bool Initialise(const std::shared_ptr<JetDatabase> &db);

    std::unique_ptr<IRSChartData> GetChartData(int32_t chartId, const QString &chartCode, const Variant &start = {},
                                               const Variant &end = {}) override;
    std::unique_ptr<IRSChart> GetCharts(const Variant &portfolioId = {}, const Variant &topLevelOnly = {}) override;
    std::unique_ptr<IRSChart> GetChartsFromChartID(int32_t chartId, const QString &chartCode) override;
    std::unique_ptr<IRSPortfolio> GetPortfolios() override;
    QString ChartCodeFieldName() override { return {}; }
    QString ChartIDFieldName() override;
    int32_t SourceID() override;
    QString SourceName() override { return m_sourceName; }

    // The ProgID the options and CorvaneApp.cfg choose.
    static QString ChooseProgId(const QString &iniObjectString, const QVariant &tc2000Type);

private:
    std::unique_ptr<IRSChart> newList(const Variant &portfolioId, const Variant &chartId, const QString &where);

    std::shared_ptr<ITC2000Server> m_server;
    std::shared_ptr<JetDatabase> m_db;
    QString m_sourceName;
};
