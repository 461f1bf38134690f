#pragma once

#include "platform/runtime/RtError.h"

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <cstdint>
#include <memory>

struct sqlite3_stmt;
class JetDatabase;
struct JetConnection;

// One prepared SQL statement of a connection, with bound values; the hot paths use it directly
// so that reading bars costs no more than SQLite itself. Prepared statements are reused through
// the connection's cache, so preparing the same text again is cheap.
class JetStatement
{
public:
    JetStatement() = default;
    JetStatement(JetDatabase &db, QStringView sql);   // prepare; check status()
    ~JetStatement();
    JetStatement(JetStatement &&other) noexcept;
    JetStatement &operator=(JetStatement &&other) noexcept;
    JetStatement(const JetStatement &) = delete;
    JetStatement &operator=(const JetStatement &) = delete;

    RtStatus prepare(JetDatabase &db, QStringView sql);
    bool isValid() const { return m_stmt != nullptr; }
    const RtStatus &status() const { return m_status; }    // the first error met, if any

    // Positions count from 1. A null QVariant binds Null; bool binds 0 or 1; QDate and
    // QDateTime bind their day numbers.
    void bind(int position, const QVariant &value);
    void bindAll(const QVariantList &values);
    void bindInt64(int position, int64_t value);
    void bindDouble(int position, double value);
    void bindText(int position, const QString &value);
    void bindNull(int position);

    // Runs a statement without rows; the engine's error when it fails.
    RtStatus exec();
    // The next row: false at the end or on an error (status() tells which).
    bool next();
    // Back to the start, keeping the bound values.
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    bool isNull(int column) const;
    int64_t columnInt64(int column) const;
    double columnDouble(int column) const;
    QString columnText(int column) const;
    QVariant column(int column) const;   // Null as an invalid QVariant, numbers as qlonglong or double

    sqlite3_stmt *handle() const { return m_stmt; }

private:
    void release();

    std::shared_ptr<JetConnection> m_connection;
    sqlite3_stmt *m_stmt = nullptr;
    QString m_sql;
    RtStatus m_status;
};
