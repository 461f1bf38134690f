/*
 * Serves chart prices, chart lists and portfolios of one MetaStock source. A normal instance
 * starts the MS module in Initialise and stops it in its destructor. One made by heldReader does
 * neither and reads prices only from folders a run already holds open. Lists come from the
 * database in both cases, while prices go through MSRSChartData, and a worker that cannot read a
 * chart leaves by an exception.
 */
#include "charting/datasources/metastock/MSData.h"

#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/database/DBSchema.h"
#include "charting/datasources/CVNRSChartLIst.h"
#include "charting/datasources/CVNRSPortfolioList.h"
#include "charting/datasources/DataSourceIds.h"
#include "charting/datasources/IRSChartDataEditable.h"
#include "charting/datasources/metastock/MS.h"
#include "charting/datasources/metastock/MSRSChartData.h"
#include "charting/datasources/metastock/MSState.h"
#include "charting/datasources/metastock/MetaStockPrompts.h"
#include "platform/jet/JetDatabase.h"

namespace {

// Leaves a worker's work on a chart it may not read.
struct ChartHandedBack
{
};

} // namespace

MSData::~MSData()
{
    // An exception leaving a destructor would end the program, so a failure in the shutdown is
    // swallowed here.
    try {
        if (m_db && !m_heldOnly)
            MS::ShutDownCharts();
    } catch (...) {
    }
    m_db.reset();
}

std::shared_ptr<MSData> MSData::heldReader(std::shared_ptr<JetDatabase> db, int32_t sourceId)
{
    // Initialise is bypassed on purpose: it would set the module's current source and clear folder
    // numbers that the running program still uses.
    auto source = std::make_shared<MSData>();
    source->m_db = std::move(db);
    source->m_heldOnly = true;
    source->name(sourceId);
    return source;
}

void MSData::name(int32_t sourceId)
{
    m_sourceId = sourceId;
    m_sourceName = sourceId == DataSourceIds::Online
                       ? Language::GetString(MSText::OnlineSource, QStringLiteral("Online"))
                       : Language::GetString(MSText::RootPortfolio, QStringLiteral("Metastock"));
}

bool MSData::Initialise(std::shared_ptr<JetDatabase> db, int32_t sourceId)
{
    try {
        m_db = std::move(db);
        name(sourceId);
        // The module's current source must be set before the charts are initialised, since the
        // folder queries filter on it.
        MS::SetSource(m_sourceId);
        if (!m_db || !m_db->isOpen())
            throw RtException(RtError::fromNumber(RtErrorNumber::ObjectVariableNotSet));
        // Folder numbers hold only while the library has the folder open. A number left in a row
        // would make OpenChartsDirectory take a closed folder for an open one, so they are cleared
        // before any folder is opened; Null reads as 0 there.
        if (const RtStatus status =
                m_db->execute(u"UPDATE MetastockDirectory SET nDirNo = NULL WHERE nDirectDataSourceID = ?", {sourceId}))
            throw RtException(*status);
        return MS::InitializeCharts();
    } catch (const RtException &) {
        MetaStockPrompts::current().notify(
            Language::GetString(MSText::MetastockError, QStringLiteral("Metastock Error")),
            Language::GetString(MSText::UnexpectedError,
                                QStringLiteral("An unexpected error has occurred while trying to access your Metastock "
                                               "data. Please ensure that your Metastock software is installed "
                                               "correctly, that your data exists and that it is not corrupted.")),
            MetaStockPrompts::Icon::Error);
        return false;
    }
}

void MSData::RefreshMetastockCharts(bool quiet)
{
    // The shutdown comes first so that the folders are opened and mirrored afresh.
    MS::ShutDownCharts();
    MS::InitializeCharts();
    if (!quiet)
        MetaStockPrompts::current().notify(
            Language::GetString(MSText::RefreshTitle, QStringLiteral("Refresh Metastock Data")),
            Language::GetString(MSText::Refreshed, QStringLiteral("Your Metastock charts have been refreshed.")),
            MetaStockPrompts::Icon::Information);
}

std::unique_ptr<IRSChartDataEditable> MSData::GetEditableChartData(const std::shared_ptr<JetDatabase> &)
{
    // This source offers no editable prices, so callers must expect a null pointer.
    return nullptr;
}

std::unique_ptr<IRSChartData> MSData::GetChartData(int32_t chartId, const QString &, const Variant &start,
                                                   const Variant &end)
{
    auto data = std::make_unique<MSRSChartData>();
    // The normal instance hands out the data whatever its load error; only a worker's instance
    // examines it below.
    if (!m_heldOnly) {
        data->Initialise(m_db, chartId, start, end);
        return data;
    }
    // A chart another program held was waited for already: the run leaves it out rather than
    // wait for it again on the calling thread.
    const bool read = data->InitialiseHeld(chartId, start, end);
    // Two outcomes pass: no error, and a file held by another program. A chart that could not be
    // bound from memory, or any other load error, goes back to the calling thread.
    if (!read || (data->loadError() != MSRSChartData::NoError && data->loadError() != MSRSChartData::Held)) {
        // Counted on the worker's trap and thrown out of the chart's work, so the pipeline works
        // the chart again on the calling thread.
        if (ErrorTrap *trap = ErrorTrap::active())
            trap->count();
        // The thrown type has no base class, so a handler for RtException on the way does not
        // catch it.
        throw ChartHandedBack();
    }
    return data;
}

std::unique_ptr<IRSChart> MSData::GetCharts(const Variant &portfolioId, const Variant &topLevelOnly)
{
    auto list = std::make_unique<CVNRSChartLIst>();
    list->Initialise(m_db, m_sourceId, m_sourceName, portfolioId, Variant(), topLevelOnly);
    return list;
}

std::unique_ptr<IRSChart> MSData::GetChartsFromChartID(int32_t chartId, const QString &)
{
    auto list = std::make_unique<CVNRSChartLIst>();
    // Portfolio 0 with a chart id selects by the chart; GetCharts does the reverse and leaves the
    // chart id Empty.
    list->Initialise(m_db, m_sourceId, m_sourceName, Variant(int32_t(0)), Variant(chartId), Variant());
    return list;
}

std::unique_ptr<IRSPortfolio> MSData::GetPortfolios()
{
    auto list = std::make_unique<CVNRSPortfolioList>();
    list->Initialise(m_db, m_sourceName, m_sourceId, true);
    return list;
}

QString MSData::ChartIDFieldName()
{
    return DBSchema::Charts::nChartID;
}
