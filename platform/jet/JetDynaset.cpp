/*
 * Runs a query, keeps its rows in memory and lets a caller walk, search and change them one at a
 * time. Open fills the field names, their base columns and m_rows; moves and finds then only shift
 * m_position over that list. A write takes steps: Edit or AddNew fills m_buffer, setValue changes
 * it and marks the field in m_dirty, and Update turns the marked fields into one statement and
 * mirrors the result in m_rows. Edit and Delete first resolve the primary key through findBaseKey,
 * since their WHERE clause is built from it. Changes made to the table elsewhere show up only
 * after Requery.
 */
#include "platform/jet/JetDynaset.h"

#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetError.h"
#include "platform/jet/JetStatement.h"

#include <sqlite3.h>

namespace {

// Doubles the quotes inside a name, as an SQL identifier needs: a"b becomes "a""b". The copy is
// there because replace() changes the string it is called on.
QString quoted(const QString &name)
{
    QString copy = name;
    return QLatin1Char('"') + copy.replace(QLatin1Char('"'), QLatin1String("\"\"")) + QLatin1Char('"');
}

} // namespace

JetDynaset::JetDynaset(JetDatabase &db) : m_db(&db) {}

RtStatus JetDynaset::Open(const QString &sql, const QVariantList &values)
{
    Close();
    m_sql = sql;
    m_values = values;
    JetStatement s(*m_db, sql);
    if (s.status())
        return s.status();
    s.bindAll(values);
    const int n = s.columnCount();
    for (int i = 0; i < n; ++i) {
        m_names.append(s.columnName(i));
        // SQLite gives null for both names when a field is an expression, so its origin stays
        // empty and setValue refuses it. The first field with a table settles m_baseTable, so in a
        // join the order of the selected columns decides it.
        const char *table = sqlite3_column_table_name(s.handle(), i);
        const char *origin = sqlite3_column_origin_name(s.handle(), i);
        m_origins.append(origin ? QString::fromUtf8(origin) : QString());
        if (table && m_baseTable.isEmpty())
            m_baseTable = QString::fromUtf8(table);
    }
    while (s.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row.append(s.column(i));
        m_rows.append(row);
    }
    // A failure ends the loop just as the last row does, so the status is checked afterwards;
    // Close() then drops the rows read so far.
    if (s.status()) {
        Close();
        return s.status();
    }
    m_open = true;
    m_position = 0;
    return std::nullopt;
}

RtStatus JetDynaset::Requery()
{
    const QString sql = m_sql;
    const QVariantList values = m_values;
    return Open(sql, values);
}

void JetDynaset::Close()
{
    m_open = false;
    m_names.clear();
    m_origins.clear();
    m_baseTable.clear();
    m_keyFields.clear();
    m_rows.clear();
    m_position = 0;
    m_noMatch = false;
    CancelUpdate();
}

RtStatus JetDynaset::MoveFirst()
{
    CancelUpdate();
    if (m_rows.isEmpty())
        return JetError::make(JetError::NoCurrentRecord);
    m_position = 0;
    return std::nullopt;
}

RtStatus JetDynaset::MoveLast()
{
    CancelUpdate();
    if (m_rows.isEmpty())
        return JetError::make(JetError::NoCurrentRecord);
    m_position = int(m_rows.size()) - 1;
    return std::nullopt;
}

// The position may step one past the end: with 3 rows, a move from 2 gives 3 and Eof(), and the
// move after that fails. A pending edit is dropped even when the move fails.
RtStatus JetDynaset::MoveNext()
{
    CancelUpdate();
    if (Eof())
        return JetError::make(JetError::NoCurrentRecord);
    ++m_position;
    return std::nullopt;
}

RtStatus JetDynaset::MovePrevious()
{
    CancelUpdate();
    if (m_position < 0 || m_rows.isEmpty())
        return JetError::make(JetError::NoCurrentRecord);
    --m_position;
    return std::nullopt;
}

int JetDynaset::fieldIndex(const QString &field) const
{
    for (int i = 0; i < m_names.size(); ++i)
        if (m_names.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant JetDynaset::value(const QString &field) const
{
    return value(fieldIndex(field));
}

// While an edit or a new row is pending, reads come from m_buffer, so a caller sees what it has
// just set. An unknown field (-1) or a position off the rows gives an empty QVariant, not an
// error.
QVariant JetDynaset::value(int field) const
{
    if (field < 0 || field >= m_names.size())
        return QVariant();
    if (m_mode != Mode::None)
        return m_buffer.value(field);
    if (m_position < 0 || m_position >= m_rows.size())
        return QVariant();
    return m_rows.at(m_position).at(field);
}

bool JetDynaset::FindFirst(const Predicate &matches)
{
    for (int i = 0; i < m_rows.size(); ++i) {
        // The predicate reads through value(), which follows m_position, so the position has to
        // move before each test.
        m_position = i;
        if (matches(*this)) {
            m_noMatch = false;
            return true;
        }
    }
    m_noMatch = true;
    m_position = m_rows.isEmpty() ? 0 : 0;
    return false;
}

bool JetDynaset::FindNext(const Predicate &matches)
{
    const int start = m_position;
    for (int i = start + 1; i < m_rows.size(); ++i) {
        m_position = i;
        if (matches(*this)) {
            m_noMatch = false;
            return true;
        }
    }
    m_position = start;
    m_noMatch = true;
    return false;
}

RtStatus JetDynaset::findBaseKey()
{
    if (!m_keyFields.isEmpty())
        return std::nullopt;
    if (m_baseTable.isEmpty())
        return JetError::make(JetError::OperationNotSupported);
    JetStatement pk(*m_db, u"SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk");
    pk.bindText(1, m_baseTable);
    while (pk.next()) {
        const int field = int(m_origins.indexOf(pk.columnText(0)));
        if (field < 0)
            return JetError::make(JetError::OperationNotSupported, QStringLiteral("key not selected"));
        m_keyFields.append(field);
    }
    // A table that declares no primary key ends here: nothing would tell its rows apart in a WHERE
    // clause.
    if (m_keyFields.isEmpty())
        return JetError::make(JetError::OperationNotSupported);
    return std::nullopt;
}

RtStatus JetDynaset::Edit()
{
    if (Eof() || Bof())
        return JetError::make(JetError::NoCurrentRecord);
    if (RtStatus status = findBaseKey())
        return status;
    m_buffer = m_rows.at(m_position);
    m_dirty = QList<bool>(m_names.size(), false);
    m_mode = Mode::Edit;
    return std::nullopt;
}

RtStatus JetDynaset::AddNew()
{
    if (m_baseTable.isEmpty())
        return JetError::make(JetError::OperationNotSupported);
    // Fields start empty and unmarked. Update names only marked ones in the INSERT, so the table's
    // own defaults apply to the rest.
    m_buffer = QVariantList(m_names.size());
    m_dirty = QList<bool>(m_names.size(), false);
    m_mode = Mode::Add;
    return std::nullopt;
}

RtStatus JetDynaset::setValue(const QString &field, const QVariant &value)
{
    if (m_mode == Mode::None)
        return JetError::make(JetError::UpdateWithoutAddNewOrEdit);
    const int i = fieldIndex(field);
    if (i < 0 || m_origins.at(i).isEmpty())
        return JetError::make(JetError::ItemNotFound, field);
    m_buffer[i] = value;
    m_dirty[i] = true;
    return std::nullopt;
}

void JetDynaset::CancelUpdate()
{
    m_mode = Mode::None;
    m_buffer.clear();
    m_dirty.clear();
}

RtStatus JetDynaset::Update()
{
    if (m_mode == Mode::None)
        return JetError::make(JetError::UpdateWithoutAddNewOrEdit);
    QStringList names;
    QVariantList values;
    for (int i = 0; i < m_names.size(); ++i) {
        if (m_dirty.at(i)) {
            names.append(quoted(m_origins.at(i)));
            values.append(m_buffer.at(i));
        }
    }
    if (m_mode == Mode::Edit) {
        if (!names.isEmpty()) {
            QStringList sets, keys;
            for (const QString &n : names)
                sets.append(n + QLatin1String(" = ?"));
            // The key is taken from m_rows, not m_buffer, so an edit that changes the key still
            // finds its row. Placeholders bind by position, so key values must follow the SET
            // values: renaming row 7 binds the new name first, then 7.
            for (int field : m_keyFields) {
                keys.append(quoted(m_origins.at(field)) + QLatin1String(" = ?"));
                values.append(m_rows.at(m_position).at(field));
            }
            if (RtStatus status = m_db->execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                                    .arg(quoted(m_baseTable), sets.join(QLatin1String(", ")),
                                                         keys.join(QLatin1String(" AND "))),
                                                values))
                return status;
        }
        // Reached only when the database took the change. On a failure the mode and buffer stay,
        // so the caller can correct a value and call Update again, or cancel.
        m_rows[m_position] = m_buffer;
    } else {
        // One mark for each name keeps columns and values in step; with no field set, SQLite needs
        // DEFAULT VALUES, as it accepts no empty column list.
        QStringList marks(names.size(), QStringLiteral("?"));
        const QString sql = names.isEmpty()
            ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(m_baseTable))
            : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                  .arg(quoted(m_baseTable), names.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
        if (RtStatus status = m_db->execute(sql, values))
            return status;
        m_rows.append(m_buffer);
    }
    CancelUpdate();
    return std::nullopt;
}

RtStatus JetDynaset::Delete()
{
    if (Eof() || Bof())
        return JetError::make(JetError::NoCurrentRecord);
    if (RtStatus status = findBaseKey())
        return status;
    QStringList keys;
    QVariantList values;
    for (int field : m_keyFields) {
        keys.append(quoted(m_origins.at(field)) + QLatin1String(" = ?"));
        values.append(m_rows.at(m_position).at(field));
    }
    if (RtStatus status = m_db->execute(
            QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoted(m_baseTable), keys.join(QLatin1String(" AND "))), values))
        return status;
    // The position stays, so it now points at the row that followed: deleting at position 1 of 3
    // rows leaves it on the former row 2. After the last row goes, Eof() is true.
    m_rows.removeAt(m_position);
    return std::nullopt;
}
