#pragma once

#include "platform/runtime/RtError.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <functional>

class JetDatabase;

// A dynaset: the rows of a query, fetched whole when it opens so that RecordCount is exact at
// once, with fields by name. Rows of a query over one table (its primary key among the
// columns) write back to that table by key. Finds take a predicate in place of criteria text.
class JetDynaset
{
public:
    explicit JetDynaset(JetDatabase &db);

    RtStatus Open(const QString &sql, const QVariantList &values = {});
    RtStatus Requery();
    void Close();
    bool isOpen() const { return m_open; }

    int64_t RecordCount() const { return m_rows.size(); }
    bool Eof() const { return m_position >= m_rows.size() || m_rows.isEmpty(); }
    bool Bof() const { return m_position < 0 || m_rows.isEmpty(); }
    int AbsolutePosition() const { return m_position; }
    RtStatus MoveFirst();
    RtStatus MoveLast();
    RtStatus MoveNext();
    RtStatus MovePrevious();

    int fieldCount() const { return int(m_names.size()); }
    QString fieldName(int field) const { return m_names.value(field); }
    int fieldIndex(const QString &field) const;
    QVariant value(const QString &field) const;
    QVariant value(int field) const;

    // Finds from the first row, or from the row after the current one; NoMatch() tells.
    using Predicate = std::function<bool(const JetDynaset &)>;
    bool FindFirst(const Predicate &matches);
    bool FindNext(const Predicate &matches);
    bool NoMatch() const { return m_noMatch; }

    RtStatus Edit();
    RtStatus AddNew();
    RtStatus setValue(const QString &field, const QVariant &value);
    RtStatus Update();
    void CancelUpdate();
    RtStatus Delete();

private:
    enum class Mode { None, Add, Edit };
    RtStatus findBaseKey();

    JetDatabase *m_db;
    QString m_sql;
    QVariantList m_values;
    bool m_open = false;
    QStringList m_names;
    QStringList m_origins;          // base-table column of each field, empty for expressions
    QString m_baseTable;
    QList<int> m_keyFields;         // fields holding the base table's primary key
    QList<QVariantList> m_rows;
    int m_position = 0;
    bool m_noMatch = false;
    Mode m_mode = Mode::None;
    QVariantList m_buffer;
    QList<bool> m_dirty;
};
