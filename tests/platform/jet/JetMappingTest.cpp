#include "platform/jet/JetMapping.h"

#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

// The file pages mapped into the process, in kB, as the kernel counts its resident set.
double residentFileKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("RssFile:"))
            return line.mid(8).trimmed().split(' ').value(0).toDouble();
    }
    return -1;
}

// The bytes the connection's page cache holds.
int cacheBytes(const JetDatabase &db)
{
    int used = -1;
    int highWater = 0;
    if (sqlite3_db_status(db.handle(), SQLITE_DBSTATUS_CACHE_USED, &used, &highWater, 0) != SQLITE_OK)
        return -1;
    return used;
}

constexpr int Rows = 200000;

// A file of about 16 MB of rows, with nothing left in its log.
void writeRows(const QString &path)
{
    {
        JetDatabase writer;
        ASSERT_FALSE(writer.create(path));
        ASSERT_FALSE(writer.executeScript(QStringLiteral("CREATE TABLE Bars (n INTEGER, t TEXT)")));
        ASSERT_FALSE(writer.beginTrans());
        JetStatement insert(writer, u"INSERT INTO Bars VALUES (?, ?)");
        for (int i = 0; i < Rows; ++i) {
            insert.reset();
            insert.bindInt64(1, i);
            insert.bindText(2, QString(64, QChar(u'a' + i % 26)));
            ASSERT_FALSE(insert.exec());
        }
        insert = JetStatement();
        ASSERT_FALSE(writer.commitTrans());
        // Closing the last connection copies the log into the file, where the mapping reads.
    }
}

void readAll(JetDatabase &db)
{
    JetStatement sum(db, u"SELECT sum(n), sum(length(t)) FROM Bars");
    ASSERT_TRUE(sum.next());
    EXPECT_EQ(sum.columnInt64(0), int64_t(Rows) * (Rows - 1) / 2);
    EXPECT_EQ(sum.columnInt64(1), int64_t(Rows) * 64);
}

class JetMappingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (residentFileKb() < 0)
            GTEST_SKIP() << "the system does not say its resident file pages";
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("CVN.mdb"));
        ASSERT_NO_FATAL_FAILURE(writeRows(m_path));
    }

    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(JetMappingTest, ReleasedPagesLeaveTheResidentSetAndAreReadAgain)
{
    JetDatabase db;
    ASSERT_FALSE(db.open(m_path));
    const double before = residentFileKb();
    readAll(db);
    const double read = residentFileKb();
    ASSERT_GT(read - before, 8 * 1024) << "the rows were not read through the mapping";

    JetMapping::releasePages(db);
    EXPECT_LT(residentFileKb() - before, 2 * 1024);
    // The next read maps the file again and answers as before.
    readAll(db);
    EXPECT_GT(residentFileKb() - before, 8 * 1024);
}

// A file larger than the mapping is read past it into the page cache: released, those pages
// leave the cache too, and the rows read again as before.
TEST_F(JetMappingTest, PagesReadPastTheMappingLeaveTheCache)
{
    JetDatabase db;
    ASSERT_FALSE(db.open(m_path));
    ASSERT_FALSE(db.executeScript(QStringLiteral("PRAGMA mmap_size=1048576")));
    readAll(db);
    ASSERT_GT(cacheBytes(db), 8 * 1024 * 1024) << "the rows past the mapping were not cached";

    JetMapping::releasePages(db);
    EXPECT_LT(cacheBytes(db), 1024 * 1024);
    readAll(db);
}

// Pages changed by a write not yet committed stay: the commit still needs them.
TEST_F(JetMappingTest, AnOpenWriteKeepsItsChangedPages)
{
    JetDatabase db;
    ASSERT_FALSE(db.open(m_path));
    ASSERT_FALSE(db.beginTrans());
    ASSERT_FALSE(db.executeScript(QStringLiteral("UPDATE Bars SET n = n + 1 WHERE n < 50000")));
    JetMapping::releasePages(db);
    ASSERT_FALSE(db.commitTrans());
    JetStatement sum(db, u"SELECT sum(n) FROM Bars");
    ASSERT_TRUE(sum.next());
    EXPECT_EQ(sum.columnInt64(0), int64_t(Rows) * (Rows - 1) / 2 + 50000);
}

// Rows read one by one go through the page cache while the scope lives; after it the file is
// mapped again and read through its mapping.
TEST_F(JetMappingTest, UnmappedReadsLeaveTheFileUnmappedUntilTheyEnd)
{
    JetDatabase db;
    ASSERT_FALSE(db.open(m_path));
    const double before = residentFileKb();
    {
        const JetMapping::UnmappedReads unmapped(db);
        readAll(db);
        EXPECT_LT(residentFileKb() - before, 2 * 1024);
        EXPECT_GT(cacheBytes(db), 8 * 1024 * 1024);
    }
    JetMapping::releasePages(db);
    readAll(db);
    EXPECT_GT(residentFileKb() - before, 8 * 1024);
}

// A reader beside the program's connection reads the whole file without keeping it resident.
TEST_F(JetMappingTest, AReaderReadsWithoutMappingTheFile)
{
    JetDatabase reader;
    ASSERT_FALSE(reader.openReadOnly(m_path));
    const double before = residentFileKb();
    readAll(reader);
    EXPECT_LT(residentFileKb() - before, 2 * 1024);
    JetMapping::releasePages(reader);
    readAll(reader);
}

} // namespace
