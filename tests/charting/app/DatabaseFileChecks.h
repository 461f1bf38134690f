#pragma once

#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"

#include <QFile>
#include <QString>

#include <sys/stat.h>

#include <cstdint>

#include <gtest/gtest.h>

// What a test reads of the program's database file from outside the program.
namespace DatabaseFileChecks {

// The number the query counts, on a connection of its own.
inline int64_t count(const QString &databasePath, const QString &query)
{
    JetDatabase db;
    EXPECT_FALSE(db.open(databasePath));
    JetStatement counted(db, query);
    EXPECT_TRUE(counted.next());
    return counted.columnInt64(0);
}

// The file's identity: the compaction writes a new file in the old one's place.
inline ino_t fileOf(const QString &databasePath)
{
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(databasePath).constData(), &info), 0);
    return info.st_ino;
}

} // namespace DatabaseFileChecks
