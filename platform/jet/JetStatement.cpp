#include "platform/jet/JetStatement.h"

#include "platform/jet/JetConnection.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetError.h"
#include "platform/runtime/OleDate.h"

#include <QDate>
#include <QDateTime>

#include <sqlite3.h>

JetStatement::JetStatement(JetDatabase &db, QStringView sql)
{
    prepare(db, sql);
}

JetStatement::~JetStatement()
{
    release();
}

JetStatement::JetStatement(JetStatement &&other) noexcept
    : m_connection(std::move(other.m_connection)), m_stmt(other.m_stmt), m_sql(std::move(other.m_sql)),
      m_status(std::move(other.m_status))
{
    other.m_stmt = nullptr;
}

JetStatement &JetStatement::operator=(JetStatement &&other) noexcept
{
    if (this != &other) {
        release();
        m_connection = std::move(other.m_connection);
        m_stmt = other.m_stmt;
        m_sql = std::move(other.m_sql);
        m_status = std::move(other.m_status);
        other.m_stmt = nullptr;
    }
    return *this;
}

void JetStatement::release()
{
    if (m_stmt) {
        if (m_connection)
            m_connection->giveBack(m_sql, m_stmt);
        else
            sqlite3_finalize(m_stmt);
    }
    m_stmt = nullptr;
    m_connection.reset();
}

RtStatus JetStatement::prepare(JetDatabase &db, QStringView sql)
{
    release();
    m_status.reset();
    if (!db.isOpen()) {
        m_status = JetError::make(JetError::InvalidArgument, QStringLiteral("database not open"));
        return m_status;
    }
    m_connection = db.connection();
    m_sql = sql.toString();
    int rc = SQLITE_OK;
    m_stmt = m_connection->acquire(m_sql, &rc);
    if (!m_stmt) {
        m_status = JetError::fromConnection(m_connection->db, rc);
        m_connection.reset();
    }
    return m_status;
}

void JetStatement::bind(int position, const QVariant &value)
{
    if (!m_stmt)
        return;
    if (!value.isValid() || value.isNull()) {
        sqlite3_bind_null(m_stmt, position);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::Bool:
        sqlite3_bind_int64(m_stmt, position, value.toBool() ? 1 : 0);
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::ULong:
        sqlite3_bind_int64(m_stmt, position, value.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(m_stmt, position, value.toDouble());
        break;
    case QMetaType::QDate:
        sqlite3_bind_double(m_stmt, position, OleDate::fromDate(value.toDate()));
        break;
    case QMetaType::QDateTime:
        sqlite3_bind_double(m_stmt, position, OleDate::fromDateTime(value.toDateTime()));
        break;
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        sqlite3_bind_blob64(m_stmt, position, bytes.constData(), sqlite3_uint64(bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
        bindText(position, value.toString());
        break;
    }
}

void JetStatement::bindAll(const QVariantList &values)
{
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
}

void JetStatement::bindInt64(int position, int64_t value)
{
    if (m_stmt)
        sqlite3_bind_int64(m_stmt, position, value);
}

void JetStatement::bindDouble(int position, double value)
{
    if (m_stmt)
        sqlite3_bind_double(m_stmt, position, value);
}

void JetStatement::bindText(int position, const QString &value)
{
    if (!m_stmt)
        return;
    const QByteArray utf8 = value.toUtf8();
    sqlite3_bind_text64(m_stmt, position, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                        SQLITE_UTF8);
}

void JetStatement::bindNull(int position)
{
    if (m_stmt)
        sqlite3_bind_null(m_stmt, position);
}

RtStatus JetStatement::exec()
{
    while (next()) {
    }
    RtStatus status = m_status;
    reset();
    return status;
}

bool JetStatement::next()
{
    if (!m_stmt)
        return false;
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE && !m_status)
        m_status = JetError::fromConnection(m_connection->db, rc);
    return false;
}

void JetStatement::reset()
{
    if (m_stmt)
        sqlite3_reset(m_stmt);
}

int JetStatement::columnCount() const
{
    return m_stmt ? sqlite3_column_count(m_stmt) : 0;
}

QString JetStatement::columnName(int column) const
{
    return m_stmt ? QString::fromUtf8(sqlite3_column_name(m_stmt, column)) : QString();
}

bool JetStatement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

int64_t JetStatement::columnInt64(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

double JetStatement::columnDouble(int column) const
{
    return sqlite3_column_double(m_stmt, column);
}

QString JetStatement::columnText(int column) const
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column)) : QString();
}

QVariant JetStatement::column(int column) const
{
    switch (sqlite3_column_type(m_stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(m_stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(m_stmt, column));
    case SQLITE_TEXT:
        return QVariant(columnText(column));
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(m_stmt, column)));
    }
    default:
        return QVariant();
    }
}
