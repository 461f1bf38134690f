#pragma once

#include "platform/runtime/RtError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <cstdint>

class JetDatabase;
class JetStatement;

// A table recordset: the rows of one table in the order of a named Jet index, with Seek for
// equality on the index's leading columns (a Null key matches a Null value, as a Jet seek has
// it), and AddNew / Edit / Update / Delete. A new row's counter is readable right after
// AddNew, before Update, as a Jet recordset gives it.
class JetTable
{
public:
    explicit JetTable(JetDatabase &db);

    RtStatus Open(const QString &table);
    void Close();
    bool isOpen() const { return !m_table.isEmpty(); }
    QString tableName() const { return m_table; }

    // A Jet index name of the table ("PrimaryKey", "SecondaryKey", "Lookup" ...); 3265 when
    // the table has none of that name. The recordset moves to its first row in that order.
    RtStatus SetIndex(const QString &jetIndex);
    QString Index() const { return m_index; }
    // Equality on the first keys.size() columns of the current index (at most 8).
    RtStatus Seek(const QVariantList &keys);
    bool NoMatch() const { return m_noMatch; }

    RtStatus MoveFirst();
    RtStatus MoveLast();
    RtStatus MoveNext();
    RtStatus MovePrevious();
    bool Eof() const;
    bool Bof() const;
    int64_t RecordCount() const;

    RtStatus AddNew();
    RtStatus Edit();
    RtStatus Update();
    void CancelUpdate();
    RtStatus Delete();
    // Makes the row last added or changed the current one.
    RtStatus MoveToLastModified();

    QStringList fieldNames() const { return m_columns; }
    int fieldIndex(const QString &field) const;
    // The current row's value, or the edit buffer's during AddNew and Edit; Null without a row.
    QVariant value(const QString &field) const;
    QVariant value(int field) const;
    RtStatus setValue(const QString &field, const QVariant &value);

private:
    enum class Mode { None, Add, Edit };

    RtStatus moveToEnd(bool last);
    RtStatus loadOrder();
    RtStatus locateCurrent();
    RtStatus loadRow(int position);
    RtStatus loadByIdentity(const QVariantList &identity);
    void takeIdentityAndRow(const JetStatement &s);
    QString whereIdentity() const;
    QString orderBy() const;
    QVariantList identityOfBuffer() const;
    RtStatus reserveCounter(int64_t *value);

    JetDatabase *m_db;
    QString m_table;
    QStringList m_columns;
    QStringList m_identity;         // "rowid", or the primary key of a table without rowid
    int m_counterColumn = -1;
    bool m_counterIsRowid = false;
    QString m_index;
    QStringList m_indexColumns;
    QStringList m_seekSql;          // the seek's statement by number of keys, made once per index

    QList<QVariantList> m_order;    // identities in index order, loaded on first move
    bool m_orderLoaded = false;
    int m_position = -1;            // in m_order; -1 before the first; m_order.size() after the last
    bool m_positionedById = false;  // current row known by identity only (after Seek or a write)
    bool m_hasCurrent = false;
    bool m_currentDeleted = false;
    QVariantList m_currentId;
    QVariantList m_current;

    Mode m_mode = Mode::None;
    QVariantList m_buffer;
    QList<bool> m_dirty;
    QVariantList m_lastModified;
    bool m_noMatch = false;
};
