#include "platform/jet/JetLogCheckpoint.h"

#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

constexpr int Pages = 32;
constexpr int Commits = 400;

int64_t single(JetDatabase &db, QStringView sql)
{
    JetStatement s(db, sql);
    return s.next() ? s.columnInt64(0) : -1;
}

// A fresh database with one table of rows a page or so long.
class JetLogCheckpointTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("CVN.mdb"));
        ASSERT_FALSE(db.create(path));
        ASSERT_FALSE(db.executeScript(QStringLiteral("CREATE TABLE Bars (n INTEGER PRIMARY KEY, b BLOB)")));
    }

    QTemporaryDir dir;
    QString path;
    JetDatabase db;
};

// A writer committing a page or more at a time, as an import does, with its log copied by the
// helper's thread: the copies happen, the log starts over instead of growing with every commit,
// all rows are there for another connection, and the writer gets its own copying back.
TEST_F(JetLogCheckpointTest, CopiesInTheBackgroundAndKeepsTheLogShort)
{
    ASSERT_FALSE(db.executeScript(QStringLiteral("PRAGMA wal_autocheckpoint=500")));
    const QString wal = path + QStringLiteral("-wal");
    qint64 longest = 0;
    {
        JetLogCheckpoint checkpoint(db, Pages, 2 * Pages);
        JetStatement add(db, u"INSERT INTO Bars (b) VALUES (zeroblob(5000))");
        for (int k = 0; k < Commits; ++k) {
            ASSERT_FALSE(db.beginTrans());
            // A busy writer's next transaction begins while the copy runs; here the copy ends
            // within it however slow the helper's thread is, and so leaves its pages behind.
            checkpoint.waitForCopy();
            ASSERT_FALSE(add.exec());
            ASSERT_FALSE(db.commitTrans());
            checkpoint.betweenTransactions();
            longest = std::max(longest, QFileInfo(wal).size());
        }
        EXPECT_GE(checkpoint.copies(), Commits * 2 / Pages / 2);
    }
    // Without the restarts the log would hold every page written: two or more a commit.
    EXPECT_LT(longest, qint64(4) * Pages * 4096 + 100000);
    EXPECT_EQ(single(db, u"PRAGMA wal_autocheckpoint"), 500);
    JetDatabase reader;
    ASSERT_FALSE(reader.open(path));
    EXPECT_EQ(single(reader, u"SELECT count(*) FROM Bars"), Commits);
}

// Ending while a long copy is under way cuts it short: nothing committed is lost and the file
// stays sound for the next connection, which copies the rest.
TEST_F(JetLogCheckpointTest, EndingDuringACopyLosesNothing)
{
    {
        JetLogCheckpoint checkpoint(db, Pages, 1 << 20);
        JetStatement add(db, u"INSERT INTO Bars (b) VALUES (randomblob(3000))");
        for (int k = 0; k < Commits; ++k) {
            ASSERT_FALSE(db.beginTrans());
            ASSERT_FALSE(add.exec());
            ASSERT_FALSE(db.commitTrans());
        }
    }
    db.close();
    JetDatabase reader;
    ASSERT_FALSE(reader.open(path));
    EXPECT_EQ(single(reader, u"SELECT count(*) FROM Bars"), Commits);
    JetStatement check(reader, u"PRAGMA integrity_check");
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.columnText(0), QStringLiteral("ok"));
}

} // namespace
