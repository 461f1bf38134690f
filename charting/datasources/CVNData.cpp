/*
 * Makes a new cursor for each request, initialises it over the shared connection and hands its
 * ownership to the caller. The connection must have been supplied through Initialise before a
 * cursor is asked for. Chart codes play no part here, as charts are looked up by number.
 */
#include "charting/datasources/CVNData.h"

#include "charting/core/Language.h"
#include "charting/database/DBSchema.h"
#include "charting/datasources/CVNRSChartData.h"
#include "charting/datasources/CVNRSChartDataEditable.h"
#include "charting/datasources/CVNRSChartLIst.h"
#include "charting/datasources/CVNRSPortfolioList.h"
#include "charting/datasources/DataSourceIds.h"

// The name is looked up once, when the object is made, so a language loaded later does not reach
// an existing source.
CVNData::CVNData() : m_sourceName(Language::GetString(654, QStringLiteral("CorvaneApp"))) {}

std::unique_ptr<IRSChartDataEditable> CVNData::GetEditableChartData()
{
    auto editable = std::make_unique<CVNRSChartDataEditable>();
    editable->Initialise(m_db);
    return editable;
}

std::unique_ptr<IRSChartData> CVNData::GetChartData(int32_t chartId, const QString &, const Variant &start,
                                                    const Variant &end)
{
    auto data = std::make_unique<CVNRSChartData>();
    // The connection is dereferenced here, so a source without one cannot serve bars.
    data->Initialise(*m_db, chartId, start, end);
    return data;
}

std::unique_ptr<IRSChart> CVNData::GetCharts(const Variant &portfolioId, const Variant &topLevelOnly)
{
    auto list = std::make_unique<CVNRSChartLIst>();
    list->Initialise(m_db, DataSourceIds::OwnDatabase, m_sourceName, portfolioId, Variant(), topLevelOnly);
    return list;
}

std::unique_ptr<IRSChart> CVNData::GetChartsFromChartID(int32_t chartId, const QString &)
{
    auto list = std::make_unique<CVNRSChartLIst>();
    // Portfolio 0 goes with the chart id, and topLevelOnly is left to its default because the
    // caller has no such choice to pass on.
    list->Initialise(m_db, DataSourceIds::OwnDatabase, m_sourceName, Variant(int32_t(0)), Variant(chartId));
    return list;
}

std::unique_ptr<IRSPortfolio> CVNData::GetPortfolios()
{
    auto list = std::make_unique<CVNRSPortfolioList>();
    list->Initialise(m_db, m_sourceName, DataSourceIds::OwnDatabase, true);
    return list;
}

QString CVNData::ChartIDFieldName()
{
    return DBSchema::Charts::nChartID;
}
