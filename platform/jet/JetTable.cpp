#include "platform/jet/JetTable.h"

#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetDdl.h"
#include "platform/jet/JetError.h"
#include "platform/jet/JetStatement.h"

#include <sqlite3.h>

namespace {

QString joined(const QStringList &names)
{
    QStringList parts;
    for (const QString &n : names)
        parts.append(n == QLatin1String("rowid") ? n : JetDdl::quoted(n));
    return parts.join(QLatin1String(", "));
}

constexpr int MaxSeekKeys = 8;

} // namespace

JetTable::JetTable(JetDatabase &db) : m_db(&db) {}

RtStatus JetTable::Open(const QString &table)
{
    Close();
    if (!m_db->tableExists(table))
        return JetError::make(JetError::TableNotFound, table);
    QStringList primaryKey;
    {
        JetStatement info(*m_db, u"SELECT name, type, pk FROM pragma_table_info(?) ORDER BY cid");
        info.bindText(1, table);
        QList<QPair<int, QString>> pk;
        while (info.next()) {
            m_columns.append(info.columnText(0));
            if (info.columnText(1).compare(QLatin1String("COUNTER"), Qt::CaseInsensitive) == 0)
                m_counterColumn = int(m_columns.size()) - 1;
            if (info.columnInt64(2) > 0)
                pk.append({int(info.columnInt64(2)), info.columnText(0)});
        }
        if (info.status())
            return info.status();
        std::sort(pk.begin(), pk.end());
        for (const auto &p : pk)
            primaryKey.append(p.second);
    }
    bool withoutRowid = false;
    {
        JetStatement master(*m_db, u"SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE");
        master.bindText(1, table);
        if (master.next())
            withoutRowid = master.columnText(0).contains(QLatin1String("WITHOUT ROWID"), Qt::CaseInsensitive);
    }
    m_table = table;
    if (withoutRowid) {
        m_identity = primaryKey;
    } else {
        m_identity = {QStringLiteral("rowid")};
        if (primaryKey.size() == 1) {
            int autoinc = 0;
            const QByteArray tableUtf8 = table.toUtf8(), columnUtf8 = primaryKey.first().toUtf8();
            const char *type = nullptr;
            if (sqlite3_table_column_metadata(m_db->handle(), nullptr, tableUtf8.constData(), columnUtf8.constData(),
                                              &type, nullptr, nullptr, nullptr, &autoinc) == SQLITE_OK
                && autoinc) {
                m_counterColumn = int(m_columns.indexOf(primaryKey.first()));
                m_counterIsRowid = true;
            }
        }
    }
    m_indexColumns = primaryKey.isEmpty() ? m_identity : primaryKey;
    m_seekSql.clear();
    m_index.clear();
    return MoveFirst();
}

void JetTable::Close()
{
    m_table.clear();
    m_columns.clear();
    m_identity.clear();
    m_counterColumn = -1;
    m_counterIsRowid = false;
    m_index.clear();
    m_indexColumns.clear();
    m_seekSql.clear();
    m_order.clear();
    m_orderLoaded = false;
    m_position = -1;
    m_positionedById = false;
    m_hasCurrent = false;
    m_currentDeleted = false;
    m_currentId.clear();
    m_current.clear();
    m_mode = Mode::None;
    m_buffer.clear();
    m_dirty.clear();
    m_lastModified.clear();
    m_noMatch = false;
}

RtStatus JetTable::SetIndex(const QString &jetIndex)
{
    if (!isOpen())
        return JetError::make(JetError::InvalidArgument);
    QStringList columns;
    JetStatement info(*m_db, u"SELECT name FROM pragma_index_info(?) ORDER BY seqno");
    info.bindText(1, JetDatabase::sqliteIndexName(m_table, jetIndex));
    while (info.next())
        columns.append(info.columnText(0));
    if (columns.isEmpty() && jetIndex == QLatin1String("PrimaryKey")) {
        JetStatement pk(*m_db, u"SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk");
        pk.bindText(1, m_table);
        while (pk.next())
            columns.append(pk.columnText(0));
    }
    if (columns.isEmpty())
        return JetError::make(JetError::ItemNotFound, m_table + QLatin1Char('.') + jetIndex);
    m_index = jetIndex;
    m_indexColumns = columns;
    m_seekSql.clear();
    m_orderLoaded = false;
    return MoveFirst();
}

QString JetTable::orderBy() const
{
    QStringList parts;
    for (const QString &c : m_indexColumns)
        parts.append(JetDdl::quoted(c));
    for (const QString &c : m_identity)
        if (!m_indexColumns.contains(c))
            parts.append(c == QLatin1String("rowid") ? c : JetDdl::quoted(c));
    return parts.join(QLatin1String(", "));
}

QString JetTable::whereIdentity() const
{
    QStringList parts;
    for (const QString &c : m_identity)
        parts.append((c == QLatin1String("rowid") ? c : JetDdl::quoted(c)) + QLatin1String(" = ?"));
    return parts.join(QLatin1String(" AND "));
}

RtStatus JetTable::loadOrder()
{
    m_order.clear();
    JetStatement s(*m_db, QStringLiteral("SELECT %1 FROM %2 ORDER BY %3").arg(joined(m_identity), JetDdl::quoted(m_table), orderBy()));
    const int n = int(m_identity.size());
    while (s.next()) {
        QVariantList id;
        id.reserve(n);
        for (int i = 0; i < n; ++i)
            id.append(s.column(i));
        m_order.append(id);
    }
    if (s.status())
        return s.status();
    m_orderLoaded = true;
    return std::nullopt;
}

RtStatus JetTable::loadByIdentity(const QVariantList &identity)
{
    JetStatement s(*m_db, QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(joined(m_columns), JetDdl::quoted(m_table), whereIdentity()));
    s.bindAll(identity);
    if (!s.next()) {
        m_hasCurrent = false;
        return s.status() ? s.status() : RtStatus(JetError::make(JetError::NoCurrentRecord));
    }
    m_current.clear();
    for (int i = 0; i < m_columns.size(); ++i)
        m_current.append(s.column(i));
    m_currentId = identity;
    m_hasCurrent = true;
    m_currentDeleted = false;
    return std::nullopt;
}

// The current row from a statement that selects the identity, then every column.
void JetTable::takeIdentityAndRow(const JetStatement &s)
{
    const int n = int(m_identity.size());
    m_currentId.clear();
    for (int i = 0; i < n; ++i)
        m_currentId.append(s.column(i));
    m_current.clear();
    for (int i = 0; i < m_columns.size(); ++i)
        m_current.append(s.column(n + i));
    m_hasCurrent = true;
}

RtStatus JetTable::loadRow(int position)
{
    m_position = position;
    m_positionedById = false;
    m_currentDeleted = false;
    if (position < 0 || position >= m_order.size()) {
        m_hasCurrent = false;
        return std::nullopt;
    }
    return loadByIdentity(m_order.at(position));
}

// After a seek or a write the current row is known only by its identity: find it in the order.
RtStatus JetTable::locateCurrent()
{
    if (!m_orderLoaded)
        if (RtStatus status = loadOrder())
            return status;
    if (m_positionedById) {
        m_positionedById = false;
        m_position = int(m_order.indexOf(m_currentId));
        if (m_position < 0)
            m_position = int(m_order.size());
    }
    return std::nullopt;
}

// Opening and moving to an end read one row only; the whole order is loaded when the
// recordset is walked, so a large table opened for seeks costs nothing more.
RtStatus JetTable::moveToEnd(bool last)
{
    if (!isOpen())
        return JetError::make(JetError::InvalidArgument);
    CancelUpdate();
    QString order = orderBy();
    if (last)
        order = order.replace(QLatin1String(", "), QLatin1String(" DESC, ")) + QLatin1String(" DESC");
    JetStatement s(*m_db, QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %4 LIMIT 1")
                              .arg(joined(m_identity), joined(m_columns), JetDdl::quoted(m_table), order));
    m_orderLoaded = false;
    m_order.clear();
    m_currentDeleted = false;
    if (!s.next()) {
        m_positionedById = false;
        m_hasCurrent = false;
        m_orderLoaded = true;
        m_position = 0;
        return s.status();
    }
    takeIdentityAndRow(s);
    m_positionedById = true;
    return std::nullopt;
}

RtStatus JetTable::MoveFirst()
{
    return moveToEnd(false);
}

RtStatus JetTable::MoveLast()
{
    return moveToEnd(true);
}

RtStatus JetTable::MoveNext()
{
    CancelUpdate();
    if (RtStatus status = locateCurrent())
        return status;
    if (m_position >= m_order.size())
        return JetError::make(JetError::NoCurrentRecord);
    if (m_currentDeleted)
        return loadRow(m_position);
    return loadRow(m_position + 1);
}

RtStatus JetTable::MovePrevious()
{
    CancelUpdate();
    if (RtStatus status = locateCurrent())
        return status;
    if (m_position < 0)
        return JetError::make(JetError::NoCurrentRecord);
    return loadRow(m_position - 1);
}

bool JetTable::Eof() const
{
    if (m_positionedById)
        return !m_hasCurrent;
    return m_position >= m_order.size() || (!m_hasCurrent && !m_currentDeleted && m_position >= 0);
}

bool JetTable::Bof() const
{
    if (m_positionedById)
        return !m_hasCurrent;
    return m_position < 0 || m_order.isEmpty();
}

int64_t JetTable::RecordCount() const
{
    JetStatement s(*m_db, QStringLiteral("SELECT count(*) FROM %1").arg(JetDdl::quoted(m_table)));
    return s.next() ? s.columnInt64(0) : 0;
}

RtStatus JetTable::Seek(const QVariantList &keys)
{
    if (!isOpen())
        return JetError::make(JetError::InvalidArgument);
    if (m_index.isEmpty())
        return JetError::make(JetError::OperationInvalidWithoutIndex);
    if (keys.isEmpty() || keys.size() > MaxSeekKeys || keys.size() > m_indexColumns.size())
        return JetError::make(JetError::InvalidArgument);
    CancelUpdate();
    // A mirror pass seeks once per row: the text is built once, not for every seek.
    if (m_seekSql.size() <= keys.size())
        m_seekSql.resize(keys.size() + 1);
    QString &sql = m_seekSql[keys.size()];
    if (sql.isEmpty()) {
        QStringList conditions;
        for (int i = 0; i < keys.size(); ++i)
            conditions.append(JetDdl::quoted(m_indexColumns.at(i)) + QLatin1String(" IS ?"));
        sql = QStringLiteral("SELECT %1, %2 FROM %3 WHERE %4 ORDER BY %5 LIMIT 1")
                  .arg(joined(m_identity), joined(m_columns), JetDdl::quoted(m_table),
                       conditions.join(QLatin1String(" AND ")), orderBy());
    }
    JetStatement s(*m_db, sql);
    s.bindAll(keys);
    m_positionedById = true;
    m_currentDeleted = false;
    if (!s.next()) {
        m_noMatch = true;
        m_hasCurrent = false;
        return s.status();
    }
    takeIdentityAndRow(s);
    m_noMatch = false;
    return std::nullopt;
}

int JetTable::fieldIndex(const QString &field) const
{
    for (int i = 0; i < m_columns.size(); ++i)
        if (m_columns.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant JetTable::value(const QString &field) const
{
    return value(fieldIndex(field));
}

QVariant JetTable::value(int field) const
{
    if (field < 0 || field >= m_columns.size())
        return QVariant();
    if (m_mode != Mode::None)
        return m_buffer.value(field);
    return m_hasCurrent ? m_current.value(field) : QVariant();
}

RtStatus JetTable::setValue(const QString &field, const QVariant &value)
{
    if (m_mode == Mode::None)
        return JetError::make(JetError::UpdateWithoutAddNewOrEdit);
    const int i = fieldIndex(field);
    if (i < 0)
        return JetError::make(JetError::ItemNotFound, field);
    m_buffer[i] = value;
    m_dirty[i] = true;
    return std::nullopt;
}

RtStatus JetTable::reserveCounter(int64_t *value)
{
    return m_db->reserveCounter(m_table, m_columns.at(m_counterColumn), 1, value);
}

RtStatus JetTable::AddNew()
{
    if (!isOpen())
        return JetError::make(JetError::InvalidArgument);
    CancelUpdate();
    m_buffer = QVariantList(m_columns.size());
    m_dirty = QList<bool>(m_columns.size(), false);
    if (m_counterColumn >= 0) {
        int64_t id = 0;
        if (RtStatus status = reserveCounter(&id))
            return status;
        m_buffer[m_counterColumn] = QVariant(qlonglong(id));
        m_dirty[m_counterColumn] = true;
    }
    m_mode = Mode::Add;
    return std::nullopt;
}

RtStatus JetTable::Edit()
{
    if (!m_hasCurrent)
        return JetError::make(JetError::NoCurrentRecord);
    m_buffer = m_current;
    m_dirty = QList<bool>(m_columns.size(), false);
    m_mode = Mode::Edit;
    return std::nullopt;
}

void JetTable::CancelUpdate()
{
    m_mode = Mode::None;
    m_buffer.clear();
    m_dirty.clear();
}

QVariantList JetTable::identityOfBuffer() const
{
    QVariantList id;
    for (const QString &c : m_identity)
        id.append(m_buffer.value(fieldIndex(c)));
    return id;
}

RtStatus JetTable::Update()
{
    if (m_mode == Mode::None)
        return JetError::make(JetError::UpdateWithoutAddNewOrEdit);
    QStringList names;
    QVariantList values;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_dirty.at(i)) {
            names.append(m_columns.at(i));
            values.append(m_buffer.at(i));
        }
    }
    if (m_mode == Mode::Add) {
        QString sql;
        if (names.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(JetDdl::quoted(m_table));
        } else {
            QStringList marks(names.size(), QStringLiteral("?"));
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(JetDdl::quoted(m_table), joined(names), marks.join(QLatin1String(", ")));
        }
        if (RtStatus status = m_db->execute(sql, values))
            return status;
        if (m_identity == QStringList{QStringLiteral("rowid")})
            m_lastModified = {QVariant(qlonglong(m_db->lastInsertId()))};
        else
            m_lastModified = identityOfBuffer();
        m_orderLoaded = false;
        if (!m_positionedById && m_hasCurrent)
            m_positionedById = true;
    } else {
        if (!names.isEmpty()) {
            QStringList sets;
            for (const QString &n : names)
                sets.append(JetDdl::quoted(n) + QLatin1String(" = ?"));
            values.append(m_currentId);
            const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                                    .arg(JetDdl::quoted(m_table), sets.join(QLatin1String(", ")), whereIdentity());
            if (RtStatus status = m_db->execute(sql, values))
                return status;
        }
        if (m_identity != QStringList{QStringLiteral("rowid")})
            m_currentId = identityOfBuffer();
        m_lastModified = m_currentId;
        m_current = m_buffer;
        m_orderLoaded = false;
        m_positionedById = true;
    }
    CancelUpdate();
    return std::nullopt;
}

RtStatus JetTable::Delete()
{
    if (!m_hasCurrent)
        return JetError::make(JetError::NoCurrentRecord);
    CancelUpdate();
    if (RtStatus status = locateCurrent())
        return status;
    if (RtStatus status = m_db->execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(JetDdl::quoted(m_table), whereIdentity()),
                                        m_currentId))
        return status;
    if (m_position >= 0 && m_position < m_order.size())
        m_order.removeAt(m_position);
    m_hasCurrent = false;
    m_currentDeleted = true;
    return std::nullopt;
}

RtStatus JetTable::MoveToLastModified()
{
    if (m_lastModified.isEmpty())
        return JetError::make(JetError::NoCurrentRecord);
    CancelUpdate();
    m_positionedById = true;
    return loadByIdentity(m_lastModified);
}
