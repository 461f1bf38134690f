#include "charting/chart/JetBoxScaleStore.h"

#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/jet/JetTable.h"
#include "platform/jet/JetTransaction.h"

namespace {

// The Options columns a box setting may ask for: only these are ever put into SQL text.
bool isBoxColumn(const QString &column)
{
    static const QStringList columns = {
        BoxColumns::nBoxGridPaperID,   BoxColumns::nBoxValue,   BoxColumns::nBoxLogValue,
        BoxColumns::nRSBoxGridPaperID, BoxColumns::nRSBoxValue, BoxColumns::nRSBoxLogValue,
        BoxColumns::nBPBoxGridPaperID, BoxColumns::nBPBoxValue, BoxColumns::nBPBoxLogValue,
    };
    return columns.contains(column);
}

GridPaperRecord paperOf(const JetStatement &st)
{
    GridPaperRecord row;
    row.nGridPaperID = static_cast<int32_t>(st.columnInt64(0));
    row.sName = st.columnText(1);
    if (!st.isNull(2))
        row.dblLogValue = st.columnDouble(2);
    return row;
}

// The statements of a delete, in order, each with the grid paper id as its one value.
const char16_t *const deleteStatements[] = {
    u"DELETE FROM GridPaper WHERE nGridPaperID = ?",
    u"DELETE FROM GridIncrements WHERE nGridPaperID = ?",
    u"DELETE FROM ChartLines WHERE nChartInstanceID IN "
    u"(SELECT nChartInstanceID FROM ChartInstance WHERE nBoxGridPaperID = ?)",
    u"DELETE FROM ChartInstance WHERE nBoxGridPaperID = ?",
    u"UPDATE Charts SET nBoxGridPaperID = NULL WHERE nBoxGridPaperID = ?",
    u"UPDATE Charts SET nRSBoxGridPaperID = NULL WHERE nRSBoxGridPaperID = ?",
    u"UPDATE Charts SET nRS2BoxGridPaperID = NULL WHERE nRS2BoxGridPaperID = ?",
    u"UPDATE Options SET nBoxGridPaperID = 1 WHERE nBoxGridPaperID = ?",
    u"UPDATE Options SET nRSBoxGridPaperID = 1 WHERE nRSBoxGridPaperID = ?",
    u"UPDATE Options SET nBPBoxGridPaperID = 1 WHERE nBPBoxGridPaperID = ?",
};

} // namespace

RtStatus JetBoxScaleStore::readGridPaper(int32_t id, std::optional<GridPaperRecord> &row)
{
    row.reset();
    JetDatabase db;
    if (RtStatus s = db.open(m_path))
        return s;
    JetStatement st(db, u"SELECT nGridPaperID, sName, dblLogValue FROM GridPaper WHERE nGridPaperID = ?");
    st.bind(1, id);
    if (st.next())
        row = paperOf(st);
    return st.status();
}

RtStatus JetBoxScaleStore::readIncrements(int32_t id, std::vector<GridIncrementRecord> &rows)
{
    rows.clear();
    JetDatabase db;
    if (RtStatus s = db.open(m_path))
        return s;
    JetStatement st(db, u"SELECT sngLookupPoint, sngGridIncrement FROM GridIncrements "
                        u"WHERE nGridPaperID = ? ORDER BY sngLookupPoint");
    st.bind(1, id);
    while (st.next()) {
        rows.push_back({static_cast<float>(st.columnDouble(0)), static_cast<float>(st.columnDouble(1))});
    }
    return st.status();
}

RtStatus JetBoxScaleStore::readGridPapers(std::vector<GridPaperRecord> &rows)
{
    rows.clear();
    JetDatabase db;
    if (RtStatus s = db.open(m_path))
        return s;
    JetStatement st(db, u"SELECT nGridPaperID, sName, dblLogValue FROM GridPaper ORDER BY nGridPaperID");
    while (st.next())
        rows.push_back(paperOf(st));
    return st.status();
}

RtStatus JetBoxScaleStore::readOptions(const QStringList &columns, QVariantList &values)
{
    values.clear();
    for (const QString &column : columns) {
        if (!isBoxColumn(column))
            return RtError{3265, QStringLiteral("Item not found in this collection.")};
    }
    JetDatabase db;
    if (RtStatus s = db.open(m_path))
        return s;
    const QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "))
        + QStringLiteral(" FROM Options LIMIT 1");
    JetStatement st(db, sql);
    if (st.next()) {
        for (int i = 0; i < columns.size(); ++i)
            values.append(st.column(i));
    } else {
        for (int i = 0; i < columns.size(); ++i)
            values.append(QVariant());
    }
    return st.status();
}

RtStatus JetBoxScaleStore::gridPaperNameExists(const QString &name, int32_t excludingId, bool &exists)
{
    exists = false;
    JetDatabase db;
    if (RtStatus s = db.open(m_path))
        return s;
    JetStatement st(db, u"SELECT 1 FROM GridPaper WHERE sName = ? COLLATE JETTEXT AND nGridPaperID <> ?");
    st.bind(1, name);
    st.bind(2, excludingId);
    exists = st.next();
    return st.status();
}

RtStatus JetBoxScaleStore::saveGridPaper(int32_t &id, const QString &name, std::optional<double> logValue,
                                         const std::vector<GridIncrementRecord> &rows)
{
    JetDatabase db;
    if (RtStatus s = db.open(m_path))
        return s;
    JetTransaction transaction(db);
    if (transaction.beginStatus())
        return transaction.beginStatus();
    const QVariant log = logValue ? QVariant(*logValue) : QVariant();
    int32_t stored = id;
    if (stored != 0) {
        if (RtStatus s = db.execute(u"UPDATE GridPaper SET sName = ?, dblLogValue = ? WHERE nGridPaperID = ?",
                                    {name, log, stored}))
            return s;
    } else {
        if (RtStatus s = db.execute(u"INSERT INTO GridPaper (sName, dblLogValue) VALUES (?, ?)", {name, log}))
            return s;
        stored = static_cast<int32_t>(db.lastInsertId());
    }
    if (RtStatus s = db.execute(u"DELETE FROM GridIncrements WHERE nGridPaperID = ?", {stored}))
        return s;
    JetStatement insert(db, u"INSERT INTO GridIncrements (nGridPaperID, sngLookupPoint, sngGridIncrement) "
                            u"VALUES (?, ?, ?)");
    for (const GridIncrementRecord &row : rows) {
        insert.reset();
        insert.bind(1, stored);
        insert.bindDouble(2, static_cast<double>(row.sngLookupPoint));
        insert.bindDouble(3, static_cast<double>(row.sngGridIncrement));
        if (RtStatus s = insert.exec())
            return s;
    }
    if (RtStatus s = transaction.commit())
        return s;
    id = stored;
    return {};
}

RtStatus JetBoxScaleStore::deleteGridPaper(int32_t id)
{
    JetDatabase db;
    if (RtStatus s = db.open(m_path))
        return s;
    JetTransaction transaction(db);
    if (transaction.beginStatus())
        return transaction.beginStatus();
    for (const char16_t *sql : deleteStatements) {
        if (RtStatus s = db.execute(QStringView(sql), {id}))
            return s;
    }
    return transaction.commit();
}

QVariant JetBoxSettingRow::value(const QString &column) const
{
    return m_table.value(column);
}

void JetBoxSettingRow::setValue(const QString &column, const QVariant &value)
{
    RtStatus s = m_table.setValue(column, value);
    if (s && !m_status)
        m_status = std::move(s);
}
