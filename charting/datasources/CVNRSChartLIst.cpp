/*
 * Serves a chart list from rows copied into memory, so moving and reading touch no database
 * cursor. Initialise builds the query and keeps it, load runs it into m_rows, and Find runs it
 * again before it searches. m_index is the current row and equals the row count at the end, while
 * m_position only feeds GetStatus. Members that need a row check for the end first, and GetData,
 * MoveNext and SetValid report an error there.
 */
#include "charting/datasources/CVNRSChartLIst.h"

#include "charting/core/Errors.h"
#include "charting/database/DBSchema.h"
#include "charting/datasources/DataSourceIds.h"
#include "charting/datasources/DataSourceServices.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetError.h"
#include "platform/jet/JetMapping.h"
#include "platform/jet/JetStatement.h"

#include <optional>

namespace {

// load reads these columns by position, from 0 for nChartID to 8 for nMSDirID, so a change of
// order here needs the same change there.
const QString listColumns = QStringLiteral(
    "Charts.nChartID, Charts.nDirectDataSourceID, Charts.sChartName, Charts.sCode, Charts.nBullishValue,"
    " Charts.nRSBullishValue, Charts.dblDataOffset, Charts.nMShSecurity, Charts.nMSDirID");

Variant columnValue(const JetStatement &s, int column)
{
    return Variant::fromQVariant(s.column(column));
}

// Null becomes 0, so callers cannot tell the two apart.
int32_t columnInt(const JetStatement &s, int column)
{
    return s.isNull(column) ? 0 : static_cast<int32_t>(s.columnInt64(column));
}

} // namespace

// The stored number is the left operand: stored 5, "<" and key 7 give true. Spaces around the
// operator are trimmed first, so " >= " works like ">=".
bool compareByText(double stored, const QString &comparison, double key)
{
    const QString c = comparison.trimmed();
    if (c == u"=")
        return stored == key;
    if (c == u"<>")
        return stored != key;
    if (c == u"<")
        return stored < key;
    if (c == u"<=")
        return stored <= key;
    if (c == u">")
        return stored > key;
    if (c == u">=")
        return stored >= key;
    return false;
}

void CVNRSChartLIst::Initialise(std::shared_ptr<JetDatabase> db, int32_t sourceId, const QString &sourceName,
                                const Variant &portfolioId, const Variant &chartId, const Variant &topLevelOnly)
{
    ErrorScope err(QStringLiteral("CVNRSChartLIst.Initialise"));
    m_db = std::move(db);
    m_sourceId = sourceId;
    m_sourceName = sourceName;
    // Has to be set before load runs, because load chooses its way of reading by it.
    m_oneChart = !chartId.isEmpty();
    m_query = DBGeneral::GetChartListSQL(*m_db, sourceId, portfolioId, chartId, topLevelOnly, listColumns);
    if (!m_query.isEmpty())
        err.step(10, [&] { return load(); });
    m_index = 0;
    m_position = 1;
    // Taken once at opening, so a later Find that reads more rows does not change the total
    // GetStatus divides by.
    m_countAtOpen = RecordCount();
    m_chartInfo.reset();
}

// Returns an empty status on success and an error otherwise, so a caller can test the result as a
// failure flag. The old rows are cleared first, which leaves the list empty if the statement
// cannot be prepared.
RtStatus CVNRSChartLIst::load()
{
    m_rows.clear();
    // The charts of a list lie scattered over the file; the row of one chart looked up is read
    // as any other, without giving up the mapping the reads around it use.
    std::optional<JetMapping::UnmappedReads> unmapped;
    // The optional sits outside the if so that the unmapped reads last through the row loop and
    // end when load returns.
    if (!m_oneChart)
        unmapped.emplace(*m_db);
    JetStatement s;
    if (RtStatus status = s.prepare(*m_db, m_query.sql))
        return status;
    s.bindAll(m_query.values);
    while (s.next()) {
        Row row;
        row.chartId = columnInt(s, 0);
        row.directDataSource = columnInt(s, 1);
        row.name = columnValue(s, 2);
        row.code = columnValue(s, 3);
        row.bullishValue = columnValue(s, 4);
        row.rsBullishValue = columnValue(s, 5);
        row.dataOffset = columnValue(s, 6);
        row.msSecurity = columnInt(s, 7);
        row.msDirectory = columnInt(s, 8);
        m_rows.push_back(std::move(row));
    }
    // next gives false both at the end of the rows and on a failure; the status tells the two
    // apart.
    return s.status();
}

// True means the error has already been reported and the caller has to leave without touching
// m_rows.
bool CVNRSChartLIst::reportNoCurrentRecord(const char *member)
{
    if (!IsEOF())
        return false;
    ErrorScope err(QStringLiteral("CVNRSChartLIst.") + QLatin1String(member));
    err.report(10, JetError::make(JetError::NoCurrentRecord));
    return true;
}

int32_t CVNRSChartLIst::DirectDataSource()
{
    // The bullish-percent list answers the chart row's source too, as every list selects it.
    return IsEOF() ? 0 : m_rows[m_index].directDataSource;
}

// Only key1, the chart id, is compared; the other keys are ignored.
bool CVNRSChartLIst::Find(const QString &comparison, const Variant &key1, const Variant &, const Variant &,
                          const Variant &, const Variant &)
{
    // An error status from load converts to true, so a failed read ends as not found.
    if (m_query.isEmpty() || load())
        return false;
    bool ok = false;
    const double key = key1.toDouble(&ok);
    // A key that is empty or not a number puts the list at its end, the same state a search
    // without a match leaves.
    if (!ok || key1.isEmpty()) {
        m_index = m_rows.size();
        return false;
    }
    // The search starts at the first row and stops at the first match in list order, which need
    // not be the nearest id. With ids 8, 3, 12 and ">" 3 it stops at index 0; with "=" 5 it runs
    // to index 3, the end.
    for (m_index = 0; m_index < m_rows.size(); ++m_index) {
        if (compareByText(m_rows[m_index].chartId, comparison, key))
            return true;
    }
    return false;
}

Variant CVNRSChartLIst::GetData(int32_t field)
{
    // Relies on the field numbers running from HardId to DataOffset; a number outside that range
    // gives an empty value without an error, even at the end of the list.
    if (field < ChartField::HardId || field > ChartField::DataOffset)
        return {};
    if (reportNoCurrentRecord("IRSChart_GetData"))
        return {};
    const Row &row = m_rows[m_index];
    switch (field) {
    case ChartField::HardId:
    case ChartField::SoftId:
        return Variant(row.chartId);
    case ChartField::Name:
        return row.name;
    case ChartField::Code:
        return row.code;
    case ChartField::BullishValue:
        return row.bullishValue;
    case ChartField::RSBullishValue:
        return row.rsBullishValue;
    case ChartField::SourceName:
        return Variant(m_sourceName);
    default:
        return row.dataOffset;
    }
}

// The share of the list passed so far: position 3 of 12 gives 0.25. The cap at 1 matters because
// MoveNext keeps counting at the end of the list.
float CVNRSChartLIst::GetStatus()
{
    if (m_countAtOpen <= 0)
        return 0.0f;
    const float status = static_cast<float>(m_position) / static_cast<float>(m_countAtOpen);
    return status > 1.0f ? 1.0f : status;
}

void CVNRSChartLIst::MoveFirst()
{
    m_position = 1;
    m_index = 0;
    m_chartInfo.reset();
}

void CVNRSChartLIst::MoveNext()
{
    ++m_position;
    m_chartInfo.reset();
    if (reportNoCurrentRecord("IRSChart_MoveNext"))
        return;
    ++m_index;
}

void CVNRSChartLIst::SetValid()
{
    if (reportNoCurrentRecord("IRSChart_SetValid"))
        return;
    DBGeneral::SetValid(*m_db, DBSchema::Charts::Table, DBSchema::Charts::nChartID, DBSchema::Charts::bValid,
                        m_rows[m_index].chartId, QStringLiteral("CVNRSChartLIst.IRSChart_SetValid"));
}

// Gives null for sources not in MetaStock format and at the end of the list, without reporting an
// error.
std::shared_ptr<IChartInfo> CVNRSChartLIst::GetChartInfoObject()
{
    if (!DataSourceIds::isMetaStockFormat(m_sourceId) || IsEOF())
        return nullptr;
    // The watcher is the current row's: the chart window finds each chart it shows in one list,
    // and a watcher kept from another row would watch that chart's data file instead.
    if (!m_chartInfo || m_chartInfoIndex != m_index) {
        const Row &row = m_rows[m_index];
        m_chartInfo = DataSourceServices::current().createMetaStockChartInfo(
            {row.chartId, row.msSecurity, row.msDirectory});
        m_chartInfoIndex = m_index;
    }
    return m_chartInfo;
}
