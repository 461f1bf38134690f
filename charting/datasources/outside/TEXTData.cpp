/*
 * Reads the text-file settings from the options and hands them to the lists and cursors it
 * creates. Initialise has to succeed first, because the database, root folder and format it stores
 * are passed on to those objects. Each getter builds and initialises a new object that the caller
 * owns, so cursors do not share a position.
 */
#include "charting/datasources/outside/TEXTData.h"

#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/database/DBSchema.h"
#include "charting/datasources/DataSourceIds.h"
#include "charting/datasources/outside/OutsidePrompts.h"
#include "charting/datasources/outside/OutsideTexts.h"
#include "charting/datasources/outside/TextFolders.h"
#include "charting/datasources/outside/TEXTRSChartData.h"
#include "charting/datasources/outside/TEXTRSChartList.h"
#include "charting/datasources/outside/TEXTRSPortfolioList.h"
#include "platform/jet/JetTable.h"

namespace O = DBSchema::Options;

TEXTData::TEXTData()
    : m_sourceName(Language::GetString(OutsideTexts::TextFiles, OutsideTexts::TextFilesText))
{
}

bool TEXTData::Initialise(const std::shared_ptr<JetDatabase> &db)
{
    m_db = db;
    const QString title = Language::GetString(OutsideTexts::TextSourceTitle, OutsideTexts::TextSourceTitleText);
    // Handles its own errors: one message box, no report and no log line.
    RtStatus failure;
    // Each step runs only while failure is empty, so the first error is the one kept. An empty
    // options table is turned into an error as well, since there would be no row to read the
    // fields from.
    if (!m_db) {
        failure = RtError::fromNumber(RtErrorNumber::ObjectVariableNotSet);
    } else {
        JetTable options(*m_db);
        failure = options.Open(O::Table);
        if (!failure)
            failure = options.MoveFirst();
        if (!failure && options.Eof())
            failure = RtError::fromNumber(3021);   // no current record
        if (!failure) {
            m_root = TextFolders::rootFolder(options.value(O::sTEXTPath).toString());
            m_format = options.value(O::sTEXTDataFormat).toString();
        }
        options.Close();
    }
    if (failure) {
        OutsidePrompts::current().notify(
            title, Language::GetString(OutsideTexts::TextSourceError, OutsideTexts::TextSourceErrorText),
            OutsidePrompts::Icon::Critical);
        return false;
    }
    // Readable options with a blank root or format are a matter of setup, not an error, so they
    // get a message of their own.
    if (m_root.isEmpty() || m_format.isEmpty()) {
        OutsidePrompts::current().notify(
            title, Language::GetString(OutsideTexts::TextSourceSetup, OutsideTexts::TextSourceSetupText),
            OutsidePrompts::Icon::Critical);
        return false;
    }
    return true;
}

// The result is never null, even when the file could not be read. Such a cursor is at its end at
// once, and any reason is held for DisplayErrorMessage.
std::unique_ptr<IRSChartData> TEXTData::GetChartData(int32_t chartId, const QString &, const Variant &start,
                                                     const Variant &end)
{
    auto data = std::make_unique<TEXTRSChartData>();
    data->Initialise(m_db, m_root, m_format, chartId, start, end);
    return data;
}

std::unique_ptr<IRSChart> TEXTData::GetCharts(const Variant &portfolioId, const Variant &)
{
    // A folder's sub-folders always belong to it, so the top-level choice has no meaning here.
    auto list = std::make_unique<TEXTRSChartList>();
    // Chart id 0 goes with a choice by portfolio; GetChartsFromChartID does the reverse, with a
    // missing portfolio and a chart id.
    list->Initialise(m_db, m_sourceName, m_root, m_format, portfolioId, 0);
    return list;
}

std::unique_ptr<IRSChart> TEXTData::GetChartsFromChartID(int32_t chartId, const QString &)
{
    auto list = std::make_unique<TEXTRSChartList>();
    list->Initialise(m_db, m_sourceName, m_root, m_format, Variant(), chartId);
    return list;
}

std::unique_ptr<IRSPortfolio> TEXTData::GetPortfolios()
{
    auto list = std::make_unique<TEXTRSPortfolioList>();
    list->Initialise(m_db, m_sourceName, m_root);
    return list;
}

QString TEXTData::ChartIDFieldName()
{
    return DBSchema::Charts::nChartID;
}

int32_t TEXTData::SourceID()
{
    return DataSourceIds::TextFiles;
}
