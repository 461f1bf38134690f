/*
 * Reads and writes grid papers, their ladders and the box columns of the options row through SQL,
 * and lets a box setting work on a table's current row. Each store method opens its own
 * connection, and a status that tests true is an error and is handed straight back. The readers
 * empty their output before opening, so a failed open leaves nothing stale behind. The two writers
 * return before the commit when a step fails. The row adapter at the end opens nothing: it works
 * on a table its caller holds and keeps the first write error.
 */
#include "charting/chart/JetBoxScaleStore.h"

#include "charting/database/DBSchema.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/jet/JetTable.h"
#include "platform/jet/JetTransaction.h"

namespace {

namespace GP = DBSchema::GridPaper;
namespace GI = DBSchema::GridIncrements;

// The Options columns a box setting may ask for: only these are ever put into SQL text.
bool isBoxColumn(const QString &column)
{
    namespace O = DBSchema::Options;
    // Column names cannot be bound as values, so they are checked against this list instead. The
    // match is case-sensitive, and a new box column must be added here before readOptions accepts
    // it.
    static const QStringList columns = {
        O::nBoxGridPaperID,   O::nBoxValue,   O::nBoxLogValue,
        O::nRSBoxGridPaperID, O::nRSBoxValue, O::nRSBoxLogValue,
        O::nBPBoxGridPaperID, O::nBPBoxValue, O::nBPBoxLogValue,
    };
    return columns.contains(column);
}

// The columns of a GridPaper row, in the order paperOf reads them.
const QString &paperColumns()
{
    static const QString columns = QStringList{GP::nGridPaperID, GP::sName, GP::dblLogValue}.join(u", ");
    return columns;
}

// Reads the statement's current row, so call it only after next() has returned true. The indexes 0
// to 2 follow the order in paperColumns().
GridPaperRecord paperOf(const JetStatement &st)
{
    GridPaperRecord row;
    row.nGridPaperID = static_cast<int32_t>(st.columnInt64(0));
    row.sName = st.columnText(1);
    // A NULL Log Value leaves the field as the record starts out, so it is not mistaken for a
    // stored number.
    if (!st.isNull(2))
        row.dblLogValue = st.columnDouble(2);
    return row;
}

// The statements of a delete, in order, each with the grid paper id as its one value: the grid
// paper, its ladder, the trend lines and chart instances drawn on it; charts that named it fall
// back to their defaults, and the defaults to grid paper 1.
const QStringList &deleteStatements()
{
    namespace C = DBSchema::Charts;
    namespace CI = DBSchema::ChartInstance;
    namespace CL = DBSchema::ChartLines;
    namespace O = DBSchema::Options;
    // Built once, on the first call. The order matters for the trend lines: they are found through
    // their chart instances, so they must go before those instances do.
    static const QStringList statements = [] {
        const QString deleteWhere = QStringLiteral("DELETE FROM %1 WHERE %2 = ?");
        const QString toNull = QStringLiteral("UPDATE %1 SET %2 = NULL WHERE %2 = ?");
        // Each options column has its own statement, so a column that names another grid paper
        // keeps it. For id 1 this would only write 1 over 1, so callers must refuse that paper
        // first, as GridPaperEditor does.
        const QString toStandard = QStringLiteral("UPDATE %1 SET %2 = 1 WHERE %2 = ?");
        return QStringList{
            deleteWhere.arg(GP::Table, GP::nGridPaperID),
            deleteWhere.arg(GI::Table, GI::nGridPaperID),
            QStringLiteral("DELETE FROM %1 WHERE %2 IN (SELECT %3 FROM %4 WHERE %5 = ?)")
                .arg(CL::Table, CL::nChartInstanceID, CI::nChartInstanceID, CI::Table, CI::nBoxGridPaperID),
            deleteWhere.arg(CI::Table, CI::nBoxGridPaperID),
            toNull.arg(C::Table, C::nBoxGridPaperID),
            toNull.arg(C::Table, C::nRSBoxGridPaperID),
            toNull.arg(C::Table, C::nRS2BoxGridPaperID),
            toStandard.arg(O::Table, O::nBoxGridPaperID),
            toStandard.arg(O::Table, O::nRSBoxGridPaperID),
            toStandard.arg(O::Table, O::nBPBoxGridPaperID),
        };
    }();
    return statements;
}

} // namespace

RtStatus JetBoxScaleStore::readGridPaper(int32_t id, std::optional<GridPaperRecord> &row)
{
    row.reset();
    JetDatabase db;
    if (RtStatus s = db.open(m_path))
        return s;
    static const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                                   .arg(paperColumns(), GP::Table, GP::nGridPaperID);
    JetStatement st(db, sql);
    st.bind(1, id);
    // next() is false both for an unknown id and for a failed read; only the status tells them
    // apart. An unknown id gives an empty row and no error.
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
    static const QString sql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 = ? ORDER BY %1")
                                   .arg(GI::sngLookupPoint, GI::sngGridIncrement, GI::Table, GI::nGridPaperID);
    JetStatement st(db, sql);
    st.bind(1, id);
    while (st.next()) {
        rows.push_back({static_cast<float>(st.columnDouble(0)), static_cast<float>(st.columnDouble(1))});
    }
    // The loop also ends on an error, so rows may then hold just the first part of the ladder.
    return st.status();
}

RtStatus JetBoxScaleStore::readGridPapers(std::vector<GridPaperRecord> &rows)
{
    rows.clear();
    JetDatabase db;
    if (RtStatus s = db.open(m_path))
        return s;
    // The table's own order is that of its counter.
    static const QString sql = QStringLiteral("SELECT %1 FROM %2 ORDER BY %3")
                                   .arg(paperColumns(), GP::Table, GP::nGridPaperID);
    JetStatement st(db, sql);
    while (st.next())
        rows.push_back(paperOf(st));
    return st.status();
}

RtStatus JetBoxScaleStore::readOptions(const QStringList &columns, QVariantList &values)
{
    values.clear();
    // All names are checked before the file is opened, so one unknown column refuses the whole
    // request.
    for (const QString &column : columns) {
        if (!isBoxColumn(column))
            return RtError{3265, QStringLiteral("Item not found in this collection.")};
    }
    JetDatabase db;
    if (RtStatus s = db.open(m_path))
        return s;
    // Not static like the other statements, because its text depends on the columns asked for.
    const QString sql = QStringLiteral("SELECT %1 FROM %2 LIMIT 1")
                            .arg(columns.join(QStringLiteral(", ")), DBSchema::Options::Table);
    JetStatement st(db, sql);
    if (st.next()) {
        for (int i = 0; i < columns.size(); ++i)
            values.append(st.column(i));
    } else {
        // Without an options row the caller still gets one null value per column, so values line
        // up with columns by index.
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
    // Names compare without case, as the engine's text comparison did, and with an apostrophe
    // and a grave accent alike: older databases stored every apostrophe of a name as a grave
    // accent.
    static const QString sql =
        QStringLiteral("SELECT 1 FROM %1 WHERE REPLACE(%2, '`', '''') = ? COLLATE JETTEXT AND %3 <> ?")
            .arg(GP::Table, GP::sName, GP::nGridPaperID);
    JetStatement st(db, sql);
    // The statement folds the stored name and this folds the one asked for; both must change
    // together. A stored Bob`s is thus found by Bob's, and the other way round.
    st.bind(1, QString(name).replace(u'`', u'\''));
    st.bind(2, excludingId);
    // A failed query also leaves this false, so check the status before taking the name as free.
    exists = st.next();
    return st.status();
}

RtStatus JetBoxScaleStore::saveGridPaper(int32_t &id, const QString &name, std::optional<double> logValue,
                                         const std::vector<GridIncrementRecord> &rows)
{
    static const QString updatePaper = QStringLiteral("UPDATE %1 SET %2 = ?, %3 = ? WHERE %4 = ?")
                                           .arg(GP::Table, GP::sName, GP::dblLogValue, GP::nGridPaperID);
    static const QString insertPaper = QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (?, ?)")
                                           .arg(GP::Table, GP::sName, GP::dblLogValue);
    static const QString deleteLadder = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(GI::Table, GI::nGridPaperID);
    static const QString insertRung = QStringLiteral("INSERT INTO %1 (%2, %3, %4) VALUES (?, ?, ?)")
                                          .arg(GI::Table, GI::nGridPaperID, GI::sngLookupPoint, GI::sngGridIncrement);
    JetDatabase db;
    if (RtStatus s = db.open(m_path))
        return s;
    // Declared after db, so it is destroyed before the connection on every return.
    JetTransaction transaction(db);
    if (transaction.beginStatus())
        return transaction.beginStatus();
    const QVariant log = logValue ? QVariant(*logValue) : QVariant();
    // The work is done on a copy: id changes only after the commit, so a failed save of a new
    // paper leaves it at 0 and can be tried again as an insert.
    int32_t stored = id;
    if (stored != 0) {
        if (RtStatus s = db.execute(updatePaper, {name, log, stored}))
            return s;
    } else {
        if (RtStatus s = db.execute(insertPaper, {name, log}))
            return s;
        // Read before the rungs go in, since those inserts can move the last id on.
        stored = static_cast<int32_t>(db.lastInsertId());
    }
    // The ladder is replaced as a whole: rungs missing from rows disappear, and empty rows leave
    // the paper without a ladder.
    if (RtStatus s = db.execute(deleteLadder, {stored}))
        return s;
    JetStatement insert(db, insertRung);
    for (const GridIncrementRecord &row : rows) {
        // One prepared statement serves all rungs and must be reset before it takes the next
        // values.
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
    for (const QString &sql : deleteStatements()) {
        // Every statement takes the same single id; the first failure returns before the commit.
        if (RtStatus s = db.execute(sql, {id}))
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
    // The interface returns nothing here, so the error is kept for status(). Later errors do not
    // replace it and a later success does not clear it, so check it before updating the table.
    if (s && !m_status)
        m_status = std::move(s);
}
