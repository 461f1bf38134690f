#pragma once

#include "platform/runtime/RtError.h"

#include <QList>
#include <QString>
#include <QStringList>

class JetDatabase;

// Jet's column types. Each maps to one SQLite declaration (see declaredType), so the
// schema can be read back type by type and width by width.
enum class JetType { Counter, Long, Integer, Byte, Single, Double, Date, Text, Memo, YesNo };

// One column as a Jet schema declares it. Text widths are enforced on write with the
// engine's error 3163; noCase columns (codes and names) compare without case.
struct JetColumn
{
    QString name;
    JetType type = JetType::Long;
    int width = 0;
    bool required = false;
    bool noCase = false;
};

// Schema changes in Jet's terms, written once as SQLite statements. Table, column
// and index names come only from our own constants; values never appear here.
namespace JetDdl {

// INTEGER, SMALLINT, TINYINT, FLOAT, DOUBLE, DATETIME, VARCHAR(n), TEXT, BOOLEAN; a counter
// that is not the row id is declared COUNTER.
QString declaredType(JetType type, int width = 0);
QString columnDefinition(const JetColumn &column);
QString quoted(const QString &name);

// A table with its "PrimaryKey": a single Counter key becomes SQLite's AUTOINCREMENT row id;
// other keys become the table's PRIMARY KEY (clustered when withoutRowid).
RtStatus createTable(JetDatabase &db, const QString &table, const QList<JetColumn> &columns,
                     const QStringList &primaryKey, bool withoutRowid = false);
RtStatus addColumn(JetDatabase &db, const QString &table, const JetColumn &column);
RtStatus dropColumn(JetDatabase &db, const QString &table, const QString &column);
RtStatus createIndex(JetDatabase &db, const QString &table, const QString &jetIndex,
                     const QStringList &columns, bool unique);
RtStatus dropIndex(JetDatabase &db, const QString &table, const QString &jetIndex);

// The table's columns as declared (types, widths, case rule, required), in order.
QList<JetColumn> readColumns(JetDatabase &db, const QString &table);
QStringList primaryKey(JetDatabase &db, const QString &table);

// Makes the table again where SQLite cannot alter it: the new columns in order, each filled
// from the old column named in sources (same position; empty: Null), the primary key given,
// and the old indexes and triggers made again. Run it inside a transaction.
RtStatus rebuildTable(JetDatabase &db, const QString &table, const QList<JetColumn> &columns,
                      const QStringList &sources, const QStringList &primaryKey);
// Changes one column's declaration (type, width, required, case rule) keeping its values.
RtStatus alterColumn(JetDatabase &db, const QString &table, const JetColumn &column);

} // namespace JetDdl
