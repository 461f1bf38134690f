#pragma once

#include "platform/runtime/RtError.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <cstdint>
#include <memory>

struct sqlite3;
struct JetConnection;

// One connection to the program's database file, standing in for a Jet database opened through
// DAO: SQL with bound values, transactions (savepoints when nested), and the engine's error
// numbers. Text columns of codes and names compare without case through the collation
// "JETTEXT"; the functions UCase and LCase are registered as well.
class JetDatabase
{
public:
    JetDatabase();
    ~JetDatabase();
    JetDatabase(JetDatabase &&other) noexcept;
    JetDatabase &operator=(JetDatabase &&other) noexcept;
    JetDatabase(const JetDatabase &) = delete;
    JetDatabase &operator=(const JetDatabase &) = delete;

    // An existing file, shared, read and write (3024 when it is missing).
    RtStatus open(const QString &path);
    // An existing file for reading only, beside a writing connection (WAL lets them run together).
    RtStatus openReadOnly(const QString &path);
    // A new empty file (an existing one is opened as it is).
    RtStatus create(const QString &path);
    void close();
    bool isOpen() const;
    QString path() const { return m_path; }

    // One statement, its values bound in order; nothing is ever pasted into the text.
    RtStatus execute(QStringView sql, const QVariantList &values = {});
    // Several statements without values (schema scripts of our own).
    RtStatus executeScript(const QString &sql);
    int64_t recordsAffected() const { return m_recordsAffected; }
    int64_t lastInsertId() const;

    // Nested calls become savepoints. A flushed commit waits until the data is on the disk.
    RtStatus beginTrans();
    RtStatus commitTrans(bool flush = false);
    RtStatus rollback();
    int transactionDepth() const { return m_depth; }
    // False when the engine itself ended the transaction (after a disk-full or I/O error).
    bool isInTransaction() const;

    // Reserves count consecutive values of a table's counter column and gives the first: bulk
    // inserts write them explicitly instead of asking the engine row by row. Counters are
    // never handed out twice, even after the newest rows were deleted.
    RtStatus reserveCounter(const QString &table, const QString &column, int64_t count, int64_t *first);

    // Triggers of this connection's statements prepared from now on. A bulk writer that fills
    // every column a trigger would fill turns them off to spare the engine a call per row.
    void setTriggersEnabled(bool enabled);

    bool tableExists(const QString &table) const;
    bool columnExists(const QString &table, const QString &column) const;
    bool indexExists(const QString &table, const QString &jetIndex) const;
    QStringList tableNames() const;
    QStringList columnNames(const QString &table) const;

    // The SQLite name of a table's Jet index (index names are global in SQLite).
    static QString sqliteIndexName(const QString &table, const QString &jetIndex);
    // The collation that codes and names use.
    static QString textCollation() { return QStringLiteral("JETTEXT"); }

    sqlite3 *handle() const;
    const std::shared_ptr<JetConnection> &connection() const { return m_connection; }

private:
    RtStatus openWith(const QString &path, int flags, bool writes);
    // Makes what the log holds reach the disk.
    RtStatus syncLog();

    std::shared_ptr<JetConnection> m_connection;
    QString m_path;
    int64_t m_recordsAffected = 0;
    int m_depth = 0;
};
