#pragma once

#include "charting/datasources/IDirectDataSource.h"

#include <QString>

#include <memory>

class JetDatabase;

// Direct data source 4: a folder tree of price text files under the root folder of the
// options, read through the format of the options. It hands out the lists and cursors and
// reads no file itself.
class TEXTData : public IDirectDataSource
{
public:
    TEXTData();

    // True when both the root folder and the format are set; otherwise (or on an error) it
    // has shown its own message.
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

    const QString &rootFolder() const { return m_root; }
    const QString &formatName() const { return m_format; }

private:
    std::shared_ptr<JetDatabase> m_db;
    QString m_root;
    QString m_format;
    QString m_sourceName;
};
