/*
 * Walks own Charts rows and, for the current one, holds the matching chart of an outside source in
 * m_paired. Initialise reads the rows with the key columns that source names, and MoveFirst,
 * MoveNext and Find set m_index and then call setRecord to fetch the pair. The two must stay in
 * step, because GetData takes ids from the own row and other fields from the pair. Moving skips
 * rows without a pair, so an open list stands on a paired row or at its end.
 */
#include "charting/datasources/CVNRSForeignChartList.h"

#include "charting/core/Errors.h"
#include "charting/database/DBSchema.h"
#include "charting/datasources/CVNRSChartLIst.h"
#include "charting/datasources/DBGeneral.h"
#include "charting/datasources/IDirectDataSource.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetError.h"
#include "platform/jet/JetStatement.h"

#include <QRegularExpression>

namespace {

// A key column named by the outside source goes into the query text only when it is a plain
// name of an existing Charts column.
QString checkedColumn(JetDatabase &db, const QString &name)
{
    // The name is joined into the SQL unquoted, so its form is checked before the database is
    // asked for it: "Code_2" passes the pattern, while "2Code" and "a b" do not.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (name.isEmpty() || !plain.match(name).hasMatch() || !db.columnExists(DBSchema::Charts::Table, name))
        return QString();
    return name;
}

} // namespace

// Both the database and the outside source must be non-null, since the key column names are
// fetched and checked straight away.
void CVNRSForeignChartList::Initialise(std::shared_ptr<JetDatabase> db, std::shared_ptr<IDirectDataSource> outsideSource,
                                       const Variant &portfolioId, const Variant &chartId,
                                       const Variant &topLevelOnly)
{
    ErrorScope err(QStringLiteral("CVNRSForeignChartList.Initialise"));
    m_db = std::move(db);
    m_outside = std::move(outsideSource);
    m_idColumn = checkedColumn(*m_db, m_outside->ChartIDFieldName());
    m_codeColumn = checkedColumn(*m_db, m_outside->ChartCodeFieldName());

    QString columns = QStringLiteral("Charts.nChartID, Charts.nDirectDataSourceID");
    // A literal Null stands in for a key column that is not available, so keyId stays at position
    // 2 and keyCode at position 3 in the read loop below.
    columns += m_idColumn.isEmpty() ? QStringLiteral(", Null") : QStringLiteral(", Charts.") + m_idColumn;
    columns += m_codeColumn.isEmpty() ? QStringLiteral(", Null") : QStringLiteral(", Charts.") + m_codeColumn;
    const ChartListQuery query =
        DBGeneral::GetChartListSQL(*m_db, m_outside->SourceID(), portfolioId, chartId, topLevelOnly, columns);
    if (!query.isEmpty()) {
        JetStatement s;
        if (err.step(10, [&] { return s.prepare(*m_db, query.sql); })) {
            s.bindAll(query.values);
            while (s.next()) {
                Row row;
                row.chartId = static_cast<int32_t>(s.columnInt64(0));
                row.directDataSource = s.isNull(1) ? 0 : static_cast<int32_t>(s.columnInt64(1));
                row.keyId = Variant::fromQVariant(s.column(2));
                row.keyCode = Variant::fromQVariant(s.column(3));
                m_rows.push_back(std::move(row));
            }
            // Reported as its own step, since the loop also ends when reading fails; rows read up
            // to then stay in the list.
            err.step(20, [&] { return s.status(); });
        }
    }
    MoveFirst();
}

// Fetches the pair for the row at m_index and returns true when the outside source reports at
// least one chart for it.
bool CVNRSForeignChartList::setRecord()
{
    if (IsEOF())
        return false;
    const Row &row = m_rows[m_index];
    int32_t id = 0;
    QString code;
    if (!m_idColumn.isEmpty() && !row.keyId.isNull())
        id = row.keyId.toInt32();
    if (!m_codeColumn.isEmpty() && !row.keyCode.isNull())
        code = row.keyCode.toString();
    // Id 0 together with an empty code means the row has no key, so the outside source is not
    // asked.
    if (code.isEmpty() && id == 0)
        return false;
    m_paired = m_outside->GetChartsFromChartID(id, code);
    return m_paired && m_paired->RecordCount() > 0;
}

// Tests the row at m_index before moving, so callers set the index first. If rows 0 and 1 have no
// pair and row 2 has one, MoveFirst ends on row 2. Each row with a key costs a request to the
// outside source.
void CVNRSForeignChartList::moveNextValid()
{
    while (!IsEOF()) {
        if (setRecord())
            return;
        ++m_index;
    }
}

void CVNRSForeignChartList::MoveFirst()
{
    m_position = 1;
    m_index = 0;
    moveNextValid();
}

void CVNRSForeignChartList::MoveNext()
{
    // Counts moves, not row numbers, so rows passed over do not add to it.
    ++m_position;
    if (!IsEOF())
        ++m_index;
    moveNextValid();
}

int32_t CVNRSForeignChartList::DirectDataSource()
{
    return IsEOF() ? 0 : m_rows[m_index].directDataSource;
}

// Searches the rows already read, from the first one, by id when the source has a usable id column
// and otherwise by code. With neither column nothing can match.
bool CVNRSForeignChartList::Find(const QString &comparison, const Variant &key1, const Variant &key2,
                                 const Variant &, const Variant &, const Variant &)
{
    // The row count stands for "not found"; the loops also test it, so they stop at the first
    // match.
    size_t found = m_rows.size();
    if (!m_idColumn.isEmpty()) {
        bool ok = false;
        const double key = key1.toDouble(&ok);
        if (!ok || key1.isEmpty())
            return false;
        for (size_t i = 0; i < m_rows.size() && found == m_rows.size(); ++i) {
            const Variant &id = m_rows[i].keyId;
            if (!id.isNull() && compareByText(id.toDouble(), comparison, key))
                found = i;
        }
    } else if (!m_codeColumn.isEmpty()) {
        // Codes compare without case, as the database compares them; without a code nothing matches.
        if (key2.isMissing() || comparison.trimmed() != u"=")
            return false;
        const QString key = key2.toString();
        for (size_t i = 0; i < m_rows.size() && found == m_rows.size(); ++i) {
            const Variant &code = m_rows[i].keyCode;
            if (!code.isNull() && code.toString().compare(key, Qt::CaseInsensitive) == 0)
                found = i;
        }
    } else {
        return false;
    }
    if (found == m_rows.size())
        return false;
    // The index changes only after a match, so a miss leaves the current row and its pair as they
    // were. setRecord then replaces the pair, without which GetData would answer from the previous
    // row's chart.
    m_index = found;
    return setRecord();
}

Variant CVNRSForeignChartList::GetData(int32_t field)
{
    if (IsEOF()) {
        ErrorScope err(QStringLiteral("CVNRSForeignChartList.IRSChart_GetData"));
        err.report(10, JetError::make(JetError::NoCurrentRecord));
        return {};
    }
    if (field == ChartField::HardId)
        return Variant(m_rows[m_index].chartId);
    // A source that keys charts by code has no numeric id of its own to give here, so the own
    // chart id serves. For a source without a code column the pair answers SoftId.
    if (field == ChartField::SoftId && !m_codeColumn.isEmpty())
        return Variant(m_rows[m_index].chartId);
    return m_paired ? m_paired->GetData(field) : Variant();
}

// The check for an empty list avoids a division by zero.
float CVNRSForeignChartList::GetStatus()
{
    if (m_rows.empty())
        return 0.0f;
    return static_cast<float>(m_position) / static_cast<float>(m_rows.size());
}

// Does nothing at the end of the list, where GetData reports an error.
void CVNRSForeignChartList::SetValid()
{
    if (IsEOF())
        return;
    DBGeneral::SetValid(*m_db, DBSchema::Charts::Table, DBSchema::Charts::nChartID, DBSchema::Charts::bValid,
                        m_rows[m_index].chartId, QStringLiteral("CVNRSForeignChartList.IRSChart_SetValid"));
}

std::shared_ptr<IChartInfo> CVNRSForeignChartList::GetChartInfoObject()
{
    return m_paired ? m_paired->GetChartInfoObject() : nullptr;
}
