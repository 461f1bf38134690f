/*
 * Turns column descriptions into SQLite schema statements, runs them through JetDatabase, and
 * reads an existing table's schema back into the same descriptions. The type names written into a
 * table are the only record of most column types, so writing and reading them must stay in step.
 * Changes that SQLite's ALTER TABLE cannot make go through a rebuild: the current columns and key
 * are read, one description is replaced, and the rows are copied into a new table that takes the
 * old one's name. Functions that change the schema return the first error they meet from a
 * statement that builds or copies.
 */
#include "platform/jet/JetDdl.h"

#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetError.h"
#include "platform/jet/JetStatement.h"
#include "platform/jet/JetTransaction.h"

#include <QRegularExpression>

#include <sqlite3.h>

namespace JetDdl {

QString quoted(const QString &name)
{
    // Works on a copy because replace changes its string in place. Doubling inner quotes keeps any
    // name one identifier: a"b becomes "a""b".
    QString copy = name;
    return QLatin1Char('"') + copy.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

// Only Text uses width. A new type needs its name here and in typeFromDeclared, or a rebuild would
// read it back as Long and declare it INTEGER from then on.
QString declaredType(JetType type, int width)
{
    switch (type) {
    case JetType::Counter: return QStringLiteral("COUNTER");
    case JetType::Long: return QStringLiteral("INTEGER");
    case JetType::Integer: return QStringLiteral("SMALLINT");
    case JetType::Byte: return QStringLiteral("TINYINT");
    case JetType::Single: return QStringLiteral("FLOAT");
    case JetType::Double: return QStringLiteral("DOUBLE");
    case JetType::Date: return QStringLiteral("DATETIME");
    case JetType::Text: return QStringLiteral("VARCHAR(%1)").arg(width);
    case JetType::Memo: return QStringLiteral("TEXT");
    case JetType::YesNo: return QStringLiteral("BOOLEAN");
    }
    return QStringLiteral("INTEGER");
}

namespace {

// Reverses declaredType. Only the exact form with a length counts as Text: varchar(20) gives Text
// with width 20, while a bare VARCHAR falls through to Long with width 0, as does every other
// unlisted name.
JetType typeFromDeclared(const QString &declared, int *width)
{
    static const QRegularExpression varchar(QStringLiteral("^VARCHAR\\((\\d+)\\)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QString upper = declared.trimmed().toUpper();
    *width = 0;
    const auto m = varchar.match(upper);
    if (m.hasMatch()) {
        *width = m.captured(1).toInt();
        return JetType::Text;
    }
    if (upper == QLatin1String("COUNTER")) return JetType::Counter;
    if (upper == QLatin1String("SMALLINT")) return JetType::Integer;
    if (upper == QLatin1String("TINYINT")) return JetType::Byte;
    if (upper == QLatin1String("FLOAT")) return JetType::Single;
    if (upper == QLatin1String("DOUBLE")) return JetType::Double;
    if (upper == QLatin1String("DATETIME")) return JetType::Date;
    if (upper == QLatin1String("TEXT")) return JetType::Memo;
    if (upper == QLatin1String("BOOLEAN")) return JetType::YesNo;
    return JetType::Long;
}

QString definition(const JetColumn &column, bool rowidCounter)
{
    // SQLite accepts AUTOINCREMENT only on a column declared exactly INTEGER PRIMARY KEY, so the
    // COUNTER name is given up here; readColumns recovers the type from the autoincrement flag.
    if (rowidCounter)
        return quoted(column.name) + QLatin1String(" INTEGER PRIMARY KEY AUTOINCREMENT");
    QString sql = quoted(column.name) + QLatin1Char(' ') + declaredType(column.type, column.width);
    if (column.required)
        sql += QLatin1String(" NOT NULL");
    if (column.noCase)
        sql += QLatin1String(" COLLATE ") + JetDatabase::textCollation();
    // SQLite ignores the length in VARCHAR(n), so the check is what enforces it. A null passes,
    // since a check fails only on a false result. A required, case-free Text column Code of width
    // 20 becomes "Code" VARCHAR(20) NOT NULL COLLATE JETTEXT CHECK (length("Code") <= 20).
    if (column.type == JetType::Text)
        sql += QStringLiteral(" CHECK (length(%1) <= %2)").arg(quoted(column.name)).arg(column.width);
    return sql;
}

QString createTableSql(const QString &table, const QList<JetColumn> &columns, const QStringList &primaryKey,
                       bool withoutRowid)
{
    // True only for a rowid table whose single key column is a Counter; SQLite allows no
    // AUTOINCREMENT in a WITHOUT ROWID table. The size test comes first so that first() is never
    // called on an empty key.
    const bool rowidCounter = !withoutRowid && primaryKey.size() == 1 && [&] {
        for (const JetColumn &c : columns)
            if (c.name == primaryKey.first())
                return c.type == JetType::Counter;
        return false;
    }();
    QStringList parts;
    for (const JetColumn &c : columns)
        parts.append(definition(c, rowidCounter && c.name == primaryKey.first()));
    // A rowid counter already carries PRIMARY KEY in its own definition, and SQLite rejects a
    // table with two.
    if (!primaryKey.isEmpty() && !rowidCounter) {
        QStringList keys;
        for (const QString &k : primaryKey)
            keys.append(quoted(k));
        parts.append(QLatin1String("PRIMARY KEY (") + keys.join(QLatin1String(", ")) + QLatin1Char(')'));
    }
    QString sql = QLatin1String("CREATE TABLE ") + quoted(table) + QLatin1String(" (") + parts.join(QLatin1String(", "))
        + QLatin1Char(')');
    if (withoutRowid)
        sql += QLatin1String(" WITHOUT ROWID");
    return sql;
}

} // namespace

// Used for adding to an existing table, where SQLite cannot add a primary key, so a Counter is
// declared as plain COUNTER here.
QString columnDefinition(const JetColumn &column)
{
    return definition(column, false);
}

RtStatus createTable(JetDatabase &db, const QString &table, const QList<JetColumn> &columns,
                     const QStringList &primaryKey, bool withoutRowid)
{
    return db.execute(createTableSql(table, columns, primaryKey, withoutRowid));
}

RtStatus addColumn(JetDatabase &db, const QString &table, const JetColumn &column)
{
    if (!column.required)
        return db.execute(QLatin1String("ALTER TABLE ") + quoted(table) + QLatin1String(" ADD COLUMN ")
                          + columnDefinition(column));
    // SQLite adds no required column without a default: add it free, then make it required.
    if (db.columnExists(table, column.name))
        return JetError::make(JetError::FieldExists, column.name);
    // The nullable copy sends the nested call down the plain ALTER TABLE path, so the recursion
    // ends after one step.
    JetColumn free = column;
    free.required = false;
    if (RtStatus status = addColumn(db, table, free))
        return status;
    return alterColumn(db, table, column);
}

RtStatus dropColumn(JetDatabase &db, const QString &table, const QString &column)
{
    return db.execute(QLatin1String("ALTER TABLE ") + quoted(table) + QLatin1String(" DROP COLUMN ") + quoted(column));
}

RtStatus createIndex(JetDatabase &db, const QString &table, const QString &jetIndex, const QStringList &columns,
                     bool unique)
{
    QStringList cols;
    for (const QString &c : columns)
        cols.append(quoted(c));
    // The index name holds a dot, as in "Prices.Code"; quoting makes it one identifier instead of
    // a schema and a name. No collation is given, so each column's own applies: a unique index on
    // a JETTEXT column treats abc and ABC as duplicates.
    const QString sql = QLatin1String(unique ? "CREATE UNIQUE INDEX " : "CREATE INDEX ")
        + quoted(JetDatabase::sqliteIndexName(table, jetIndex)) + QLatin1String(" ON ") + quoted(table)
        + QLatin1String(" (") + cols.join(QLatin1String(", ")) + QLatin1Char(')');
    return db.execute(sql);
}

RtStatus dropIndex(JetDatabase &db, const QString &table, const QString &jetIndex)
{
    return db.execute(QLatin1String("DROP INDEX ") + quoted(JetDatabase::sqliteIndexName(table, jetIndex)));
}

QList<JetColumn> readColumns(JetDatabase &db, const QString &table)
{
    QList<JetColumn> columns;
    JetStatement info(db, u"SELECT name, type, \"notnull\" FROM pragma_table_info(?) ORDER BY cid");
    info.bindText(1, table);
    const QByteArray tableUtf8 = table.toUtf8();
    while (info.next()) {
        JetColumn c;
        c.name = info.columnText(0);
        c.type = typeFromDeclared(info.columnText(1), &c.width);
        c.required = info.columnInt64(2) != 0;
        const QByteArray name = c.name.toUtf8();
        const char *collation = nullptr;
        int autoinc = 0;
        // The declared type shows neither the collation nor the autoincrement flag. Without this
        // lookup a rebuild would lose case-free comparison and turn a rowid counter into a Long.
        if (sqlite3_table_column_metadata(db.handle(), nullptr, tableUtf8.constData(), name.constData(), nullptr,
                                          &collation, nullptr, nullptr, &autoinc) == SQLITE_OK) {
            c.noCase = collation && QString::fromUtf8(collation) == JetDatabase::textCollation();
            if (autoinc)
                c.type = JetType::Counter;
        }
        columns.append(c);
    }
    return columns;
}

QStringList primaryKey(JetDatabase &db, const QString &table)
{
    QStringList keys;
    // pk is the column's place within the key, counted from 1, and 0 outside it. Ordering by it
    // keeps a key of (b, a) in that order even when a comes first in the table.
    JetStatement pk(db, u"SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk");
    pk.bindText(1, table);
    while (pk.next())
        keys.append(pk.columnText(0));
    return keys;
}

// columns describes the new table, and sources names, at the same positions, the old column each
// one is filled from. An old column that no source names is dropped with its data.
RtStatus rebuildTable(JetDatabase &db, const QString &table, const QList<JetColumn> &columns,
                      const QStringList &sources, const QStringList &primaryKey)
{
    if (!db.tableExists(table))
        return JetError::make(JetError::TableNotFound, table);
    // One transaction (a savepoint inside the caller's): a failure half-way leaves the table as
    // it was, so that Retry can succeed and Ignore never keeps a half-rebuilt table.
    JetTransaction transaction(db);
    if (transaction.beginStatus())
        return transaction.beginStatus();
    bool withoutRowid = false;
    QStringList dependents;
    {
        // Indexes and triggers go with the old table, so their SQL is saved in creation order.
        // Indexes SQLite makes itself for keys have null sql and come back with the new table.
        JetStatement s(db, u"SELECT type, sql FROM sqlite_master WHERE tbl_name = ? COLLATE NOCASE AND sql IS NOT NULL ORDER BY rowid");
        s.bindText(1, table);
        while (s.next()) {
            if (s.columnText(0) == QLatin1String("table"))
                withoutRowid = s.columnText(1).contains(QLatin1String("WITHOUT ROWID"), Qt::CaseInsensitive);
            else
                dependents.append(s.columnText(1));
        }
    }
    qint64 sequence = -1;
    {
        // Must be read before the drop, which also deletes the table's row here. The statement
        // stops in mid-read, so its scope ends first: SQLite refuses to drop a table while a read
        // is pending on the connection.
        JetStatement s(db, u"SELECT seq FROM sqlite_sequence WHERE name = ?");
        s.bindText(1, table);
        if (s.next())
            sequence = s.columnInt64(0);
    }
    const QString temporary = table + QLatin1String("__rebuild");
    if (RtStatus status = db.execute(createTableSql(temporary, columns, primaryKey, withoutRowid)))
        return status;
    QStringList targets, froms;
    for (int i = 0; i < columns.size(); ++i) {
        // value() gives an empty string past the end of a shorter list, so a missing source counts
        // as none. Such a column stays out of the copy, and SQLite fills it itself.
        const QString source = sources.value(i);
        if (source.isEmpty())
            continue;
        targets.append(quoted(columns.at(i).name));
        froms.append(quoted(source));
    }
    if (!targets.isEmpty()) {
        if (RtStatus status = db.execute(QLatin1String("INSERT INTO ") + quoted(temporary) + QLatin1String(" (")
                                         + targets.join(QLatin1String(", ")) + QLatin1String(") SELECT ")
                                         + froms.join(QLatin1String(", ")) + QLatin1String(" FROM ") + quoted(table)))
            return status;
    }
    if (RtStatus status = db.execute(QLatin1String("DROP TABLE ") + quoted(table)))
        return status;
    if (RtStatus status = db.execute(QLatin1String("ALTER TABLE ") + quoted(temporary) + QLatin1String(" RENAME TO ")
                                     + quoted(table)))
        return status;
    // Only possible after the drop and the rename: index names are global, so the old ones had to
    // go first, and the saved SQL names the table by its final name. Triggers made this late do
    // not fire for the copied rows. SQL that no longer fits, such as an index on a removed column,
    // fails the rebuild.
    for (const QString &sql : dependents)
        if (RtStatus status = db.execute(sql))
            return status;
    if (sequence >= 0) {
        // Counters never go back, even when the newest rows were deleted before the rebuild.
        db.execute(u"DELETE FROM sqlite_sequence WHERE name = ? AND seq < ?", {table, sequence});
        // The copy leaves the counter at the highest copied value. With 12 saved and 9 the highest
        // row left, the row with 9 is deleted and 12 inserted, so the next value is 13. A row
        // already at 12 or more stays; a missing one is inserted.
        if (db.recordsAffected() > 0 || [&] {
                JetStatement s(db, u"SELECT 1 FROM sqlite_sequence WHERE name = ?");
                s.bindText(1, table);
                return !s.next();
            }())
            db.execute(u"INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)", {table, sequence});
    }
    return transaction.commit();
}

RtStatus alterColumn(JetDatabase &db, const QString &table, const JetColumn &column)
{
    QList<JetColumn> columns = readColumns(db, table);
    QStringList sources;
    bool found = false;
    for (JetColumn &c : columns) {
        // Taken before the description is replaced, so the copy reads from the column as the old
        // table names it.
        sources.append(c.name);
        if (c.name.compare(column.name, Qt::CaseInsensitive) == 0) {
            c = column;
            found = true;
        }
    }
    // Also the answer for a table that does not exist, since readColumns then gives an empty list.
    if (!found)
        return JetError::make(JetError::ItemNotFound, column.name);
    return rebuildTable(db, table, columns, sources, primaryKey(db, table));
}

} // namespace JetDdl
