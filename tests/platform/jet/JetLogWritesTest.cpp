#include "platform/jet/JetLogWrites.h"

#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"

#include "tests/support/FailingDisk.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Connections that write their log through the gathering file system: what they commit is in
// the log for others at once and survives the program's end without a close, and nothing else
// does.
class JetLogWritesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("CVN.mdb"));
        ASSERT_FALSE(m_db.create(m_path));
        // Everything stays in the log: nothing is copied into the file behind the test's back.
        ASSERT_FALSE(m_db.executeScript(QStringLiteral(
            "CREATE TABLE Bars (n INTEGER PRIMARY KEY, b BLOB); PRAGMA wal_autocheckpoint=0")));
    }

    // Rows of size bytes, one transaction.
    void commitRows(int rows, int size)
    {
        ASSERT_FALSE(m_db.beginTrans());
        JetStatement add(m_db, u"INSERT INTO Bars (b) VALUES (zeroblob(?))");
        for (int k = 0; k < rows; ++k) {
            add.bindInt64(1, size);
            ASSERT_FALSE(add.exec());
        }
        ASSERT_FALSE(m_db.commitTrans());
    }

    static int64_t single(JetDatabase &db, QStringView sql)
    {
        JetStatement s(db, sql);
        return s.next() ? s.columnInt64(0) : -1;
    }

    // The rows another connection reads while the writer is open.
    int64_t rowsSeen()
    {
        JetDatabase reader;
        if (reader.openReadOnly(m_path))
            return -1;
        return single(reader, u"SELECT count(*) FROM Bars");
    }

    // The files as the program's end leaves them, opened afresh: the log is read back from
    // the disk, checked page by page.
    int64_t rowsAfterAnEnd(QString *check = nullptr)
    {
        const QString copy = m_dir.filePath(QStringLiteral("copy%1.mdb").arg(++m_copies));
        if (!QFile::copy(m_path, copy) || !QFile::copy(m_path + QStringLiteral("-wal"), copy + QStringLiteral("-wal")))
            return -1;
        JetDatabase db;
        if (db.open(copy))
            return -1;
        if (check) {
            JetStatement s(db, u"PRAGMA integrity_check");
            *check = s.next() ? s.columnText(0) : QString();
        }
        return single(db, u"SELECT count(*) FROM Bars");
    }

    QTemporaryDir m_dir;
    QString m_path;
    JetDatabase m_db;
    int m_copies = 0;
};

TEST_F(JetLogWritesTest, CommitsSmallAndLargerThanOneWriteOfTheDiskAreWholeForOthersAndAfterAnEnd)
{
    // Small commits of a page or two, then one of about 600 KB, more than the file system
    // writes at once, then small ones again behind it.
    for (int k = 0; k < 50; ++k)
        commitRows(3, 1000);
    ASSERT_NO_FATAL_FAILURE(commitRows(150, 4000));
    for (int k = 0; k < 50; ++k)
        commitRows(3, 1000);
    EXPECT_EQ(rowsSeen(), 450);
    QString check;
    EXPECT_EQ(rowsAfterAnEnd(&check), 450);
    EXPECT_EQ(check, QStringLiteral("ok"));
}

// A connection whose first write goes into a log others have written (its frame's header lands
// where they left off) still makes its commit whole before others read it.
TEST_F(JetLogWritesTest, ACommitIntoALogOthersWroteIsWholeForOthers)
{
    JetDatabase late;
    ASSERT_FALSE(late.open(m_path));
    commitRows(3, 100);
    ASSERT_FALSE(late.execute(u"INSERT INTO Bars (b) VALUES (zeroblob(10))"));
    EXPECT_EQ(rowsSeen(), 4);
    JetDatabase other;
    ASSERT_FALSE(other.open(m_path));
    EXPECT_EQ(single(other, u"SELECT count(*) FROM Bars"), 4);
}

TEST_F(JetLogWritesTest, ATransactionLargerThanTheCacheKeepsOnlyWhatIsCommitted)
{
    // A cache of a few pages spills a large transaction into the log before its commit, and
    // writes some of its pages again there.
    ASSERT_FALSE(m_db.executeScript(QStringLiteral("PRAGMA cache_size=8")));
    ASSERT_NO_FATAL_FAILURE(commitRows(10, 100));
    ASSERT_FALSE(m_db.beginTrans());
    JetStatement add(m_db, u"INSERT INTO Bars (b) VALUES (zeroblob(3000))");
    for (int k = 0; k < 400; ++k)
        ASSERT_FALSE(add.exec());
    JetStatement change(m_db, u"UPDATE Bars SET b = zeroblob(2000) WHERE n % 7 = 0");
    ASSERT_FALSE(change.exec());
    // Not committed: neither others nor the next start see it.
    EXPECT_EQ(rowsSeen(), 10);
    EXPECT_EQ(rowsAfterAnEnd(), 10);
    ASSERT_FALSE(m_db.commitTrans());
    EXPECT_EQ(rowsSeen(), 410);
    QString check;
    EXPECT_EQ(rowsAfterAnEnd(&check), 410);
    EXPECT_EQ(check, QStringLiteral("ok"));
    EXPECT_EQ(single(m_db, u"SELECT count(*) FROM Bars WHERE length(b) = 2000"), 58);
}

TEST(JetLogWritesFailure, ACommitTheDiskRefusesFailsAndLeavesTheEarlierOnesWhole)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("CVN.mdb"));
    FailingDisk disk;
    JetDatabase db;
    ASSERT_FALSE(db.create(path));
    ASSERT_FALSE(db.executeScript(QStringLiteral("CREATE TABLE Bars (n INTEGER PRIMARY KEY, b BLOB)")));
    const auto commit = [&](int rows) {
        if (RtStatus s = db.beginTrans())
            return s;
        for (int k = 0; k < rows; ++k) {
            if (RtStatus s = db.execute(u"INSERT INTO Bars (b) VALUES (zeroblob(3000))"))
                return s;
        }
        return db.commitTrans();
    };
    ASSERT_FALSE(commit(5));
    // The commit's pages reach the disk in one write, which fails as a whole.
    disk.failLogWrites(1);
    const RtStatus failed = commit(5);
    ASSERT_TRUE(failed);
    EXPECT_EQ(disk.failures(), 1);
    EXPECT_FALSE(db.isInTransaction());
    ASSERT_FALSE(commit(5));
    JetDatabase reader;
    ASSERT_FALSE(reader.openReadOnly(path));
    JetStatement rows(reader, u"SELECT count(*) FROM Bars");
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.columnInt64(0), 10);
}

// A flushed commit waits until its log is on the disk; an ordinary one leaves that to the engine.
TEST(JetLogWritesFailure, OnlyAFlushedCommitSyncsItsLog)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    FailingDisk disk;
    JetDatabase db;
    ASSERT_FALSE(db.create(dir.filePath(QStringLiteral("CVN.mdb"))));
    ASSERT_FALSE(db.executeScript(QStringLiteral("CREATE TABLE Bars (n INTEGER PRIMARY KEY, b BLOB)")));
    for (const bool flush : {false, true}) {
        SCOPED_TRACE(flush);
        const int before = disk.logSyncs();
        ASSERT_FALSE(db.beginTrans());
        ASSERT_FALSE(db.execute(u"INSERT INTO Bars (b) VALUES (zeroblob(100))"));
        ASSERT_FALSE(db.commitTrans(flush));
        EXPECT_EQ(disk.logSyncs() > before, flush);
    }
}

} // namespace
