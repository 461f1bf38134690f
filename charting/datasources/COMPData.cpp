/*
 * Presents the own database and one outside source as a single data source. Chart ids at or above
 * CompositeOffset belong to the outside source and are lowered before they reach it; smaller ids
 * go to the own one. Lists come back as composite objects that walk both sides. While there is no
 * outside source, lists come from the own source alone, so Initialise or Join must have supplied
 * one before any are requested.
 */
#include "charting/datasources/COMPData.h"

#include "charting/core/Errors.h"
#include "charting/datasources/COMPRSChartList.h"
#include "charting/datasources/COMPRSPortfolioList.h"
#include "charting/datasources/CVNRSChartDataEditable.h"
#include "charting/datasources/CVNRSForeignChartList.h"
#include "charting/datasources/DataSourceIds.h"
#include "charting/datasources/DataSourceServices.h"
#include "charting/datasources/EmptyLists.h"
#include "charting/datasources/IRSChartData.h"

using DataSourceIds::CompositeOffset;

bool COMPData::Initialise(std::shared_ptr<IDirectDataSource> ownSource, int32_t sourceId,
                          std::shared_ptr<JetDatabase> db)
{
    m_own = std::move(ownSource);
    m_db = std::move(db);
    m_sourceId = sourceId;
    bool ok = false;
    // Ids outside this range create nothing, and ok stays false.
    if (sourceId >= DataSourceIds::MetaStock && sourceId <= DataSourceIds::Online)
        m_outside = DataSourceServices::current().createOutsideSource(sourceId, m_db, ok);
    // An id without a source built for it opens nothing, so the facade stays on its own data.
    return ok && m_outside;
}

void COMPData::Join(std::shared_ptr<IDirectDataSource> ownSource, std::shared_ptr<IDirectDataSource> outside,
                    int32_t sourceId, std::shared_ptr<JetDatabase> db)
{
    m_own = std::move(ownSource);
    m_outside = std::move(outside);
    m_db = std::move(db);
    m_sourceId = sourceId;
}

std::unique_ptr<IRSChartDataEditable> COMPData::GetEditableChartData()
{
    auto editable = std::make_unique<CVNRSChartDataEditable>();
    editable->Initialise(m_db);
    return editable;
}

// With the offset of 10,000,000, id 10,000,025 asks the outside source for chart 25, while 25 goes
// to the own source. An outside id gives null when no outside source is joined.
std::unique_ptr<IRSChartData> COMPData::GetChartData(int32_t chartId, const QString &chartCode,
                                                     const Variant &start, const Variant &end)
{
    if (chartId >= CompositeOffset)
        return m_outside ? m_outside->GetChartData(chartId - CompositeOffset, chartCode, start, end) : nullptr;
    return m_own->GetChartData(chartId, chartCode, start, end);
}

std::unique_ptr<IRSChart> COMPData::GetCharts(const Variant &portfolioId, const Variant &topLevelOnly)
{
    if (!m_outside)
        return m_own->GetCharts(portfolioId, topLevelOnly);
    auto list = std::make_unique<COMPRSChartList>();
    // Called only while the list initialises, so the captured this is not kept. It serves requests
    // for one of the own portfolios.
    const auto foreign = [this](const Variant &portfolio, const Variant &top) -> std::unique_ptr<IRSChart> {
        auto foreignList = std::make_unique<CVNRSForeignChartList>();
        foreignList->Initialise(m_db, m_outside, portfolio, Variant(), top);
        return foreignList;
    };
    list->Initialise(*m_own, *m_outside, foreign, portfolioId, Variant(), QString(), topLevelOnly);
    return list;
}

std::unique_ptr<IRSChart> COMPData::GetChartsFromChartID(int32_t chartId, const QString &chartCode)
{
    // An outside id cannot be answered here; it becomes 0, which names no own chart, so the result
    // is an empty list.
    if (!m_outside)
        return m_own->GetChartsFromChartID(chartId >= CompositeOffset ? 0 : chartId, chartCode);
    auto list = std::make_unique<COMPRSChartList>();
    // With a chart id given, the list ignores the portfolio and never calls the foreign list
    // maker, hence the placeholders.
    list->Initialise(*m_own, *m_outside, {}, Variant(int32_t(0)), Variant(chartId), chartCode, Variant());
    return list;
}

std::unique_ptr<IRSPortfolio> COMPData::GetPortfolios()
{
    if (!m_outside)
        return m_own->GetPortfolios();
    auto list = std::make_unique<COMPRSPortfolioList>();
    list->Initialise(*m_own, *m_outside);
    return list;
}

QString COMPData::ChartCodeFieldName()
{
    return m_outside ? m_outside->ChartCodeFieldName() : QString();
}

QString COMPData::ChartIDFieldName()
{
    return m_outside ? m_outside->ChartIDFieldName() : QString();
}

int32_t COMPData::SourceID()
{
    // Without an outside source this is the id last asked for, even if nothing was built for it.
    return m_outside ? m_outside->SourceID() : m_sourceId;
}

QString COMPData::SourceName()
{
    return m_outside ? m_outside->SourceName() : QString();
}
