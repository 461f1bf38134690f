#pragma once

#include <QHash>
#include <QList>
#include <QString>

struct sqlite3;
struct sqlite3_stmt;

// The state a connection shares with its statements, so that a statement that outlives its
// database object finalizes safely. Internal to the jet layer.
struct JetConnection
{
    sqlite3 *db = nullptr;
    QHash<QString, QList<sqlite3_stmt *>> idle;   // prepared statements ready for reuse

    sqlite3_stmt *acquire(const QString &sql, int *resultCode);
    void giveBack(const QString &sql, sqlite3_stmt *stmt);
    void closeAll();
};
