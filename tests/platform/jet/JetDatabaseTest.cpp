/*
 * Tests the database layer over SQLite: error numbers, name and value comparison, nested
 * transactions, the editable record set and table rebuilds. Each test gets a new file with an
 * empty Charts table and a unique index on its code column, and builds its rows from there. Calls
 * that can fail return a status that is true when it holds an error, so ASSERT_FALSE around a call
 * means that it must succeed. Schema changes to existing columns run inside a JetTransaction, and
 * the table is then read back to see what was kept.
 */
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetDdl.h"
#include "platform/jet/JetDynaset.h"
#include "platform/jet/JetError.h"
#include "platform/jet/JetStatement.h"
#include "platform/jet/JetTransaction.h"

#include "tests/support/QtPrinters.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The members are destroyed in reverse order, so m_db goes before m_dir removes the folder with
// the database file in it.
class JetDatabaseTest : public ::testing::Test
{
protected:
    // A fatal failure in here keeps the test body from running, so the tests can rely on the table
    // and its index.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_FALSE(m_db.create(m_dir.filePath(QStringLiteral("CVN.mdb"))));
        // After name and type come width, required and noCase, in that order: sCode is 5 wide,
        // required and compared without case, while sChartName is 20 wide and optional.
        ASSERT_FALSE(JetDdl::createTable(m_db, QStringLiteral("Charts"),
                                         {{QStringLiteral("nChartID"), JetType::Counter},
                                          {QStringLiteral("sCode"), JetType::Text, 5, true, true},
                                          {QStringLiteral("sChartName"), JetType::Text, 20, false, true},
                                          {QStringLiteral("sTEXTPath"), JetType::Text, 50},
                                          {QStringLiteral("sngVolume"), JetType::Single}},
                                         {QStringLiteral("nChartID")}));
        // The last argument makes the index unique. With the column's noCase, "BHP" and "bhp" are
        // one key.
        ASSERT_FALSE(JetDdl::createIndex(m_db, QStringLiteral("Charts"), QStringLiteral("sCode"),
                                         {QStringLiteral("sCode")}, true));
    }

    // Gives 0 for success, so one comparison covers both outcomes.
    int errorOf(const RtStatus &status) { return status ? status->number : 0; }

    QTemporaryDir m_dir;
    JetDatabase m_db;
};

TEST_F(JetDatabaseTest, MapsSqliteAnswersToTheEngineNumbers)
{
    EXPECT_EQ(errorOf(JetDdl::createTable(m_db, QStringLiteral("Charts"), {{QStringLiteral("x"), JetType::Long}}, {})),
              JetError::TableExists);
    EXPECT_EQ(errorOf(JetDdl::addColumn(m_db, QStringLiteral("Charts"), {QStringLiteral("sCode"), JetType::Text, 5})),
              JetError::FieldExists);
    EXPECT_EQ(errorOf(m_db.execute(u"INSERT INTO Charts (sCode) VALUES (?)", {QStringLiteral("BHP")})), 0);
    // Differs from the stored "BHP" only in case, which the unique index treats as a duplicate.
    EXPECT_EQ(errorOf(m_db.execute(u"INSERT INTO Charts (sCode) VALUES (?)", {QStringLiteral("bhp")})),
              JetError::DuplicateKey);
    // Seven characters for a column of width 5: the width is enforced, which SQLite does not do by
    // itself for a declared text length.
    EXPECT_EQ(errorOf(m_db.execute(u"INSERT INTO Charts (sCode) VALUES (?)", {QStringLiteral("TOOLONG")})),
              JetError::FieldTooSmall);
    // Leaves out sCode, the required column.
    EXPECT_EQ(errorOf(m_db.execute(u"INSERT INTO Charts (sChartName) VALUES (?)", {QStringLiteral("x")})),
              JetError::FieldRequired);
    // A trigger's refusal is no duplicate; its own words are kept.
    ASSERT_FALSE(m_db.executeScript(QStringLiteral(
        "CREATE TRIGGER Refuse BEFORE INSERT ON Charts WHEN NEW.sCode = 'NO' BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    // "NO" fits the width and is no duplicate, so only the trigger can refuse it. SQLite reports
    // trigger refusals and duplicates alike as constraint failures, and only the extended code
    // tells them apart.
    const RtStatus refused = m_db.execute(u"INSERT INTO Charts (sCode) VALUES ('NO')");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->number, JetError::ValidationRule);
    EXPECT_TRUE(refused->description.contains(QStringLiteral("refused"))) << refused->description.toStdString();
    EXPECT_EQ(errorOf(JetDdl::dropIndex(m_db, QStringLiteral("Charts"), QStringLiteral("Missing"))),
              JetError::ConstraintNotFound);
    // Opening must not create the file, or a wrong path would pass as an empty database.
    JetDatabase missing;
    EXPECT_EQ(errorOf(missing.open(m_dir.filePath(QStringLiteral("none.mdb")))), JetError::CouldNotFindFile);
}

TEST_F(JetDatabaseTest, NamesCompareWithoutCaseAndValuesKeepTheirText)
{
    // SQLite's own NOCASE folds only ASCII letters, so matching "Ä" with "ä" needs a wider
    // comparison. The apostrophe goes through a bound parameter and needs no quoting.
    const QString name = QStringLiteral("O'Brien Ärzte");
    ASSERT_FALSE(m_db.execute(u"INSERT INTO Charts (sCode, sChartName, sngVolume) VALUES (?, ?, ?)",
                              {QStringLiteral("OB"), name, 16777217.0}));
    JetDynaset rs(m_db);
    ASSERT_FALSE(rs.Open(QStringLiteral("SELECT sChartName, sngVolume FROM Charts WHERE sChartName = ?"),
                         {QStringLiteral("o'brien ärzte")}));
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.value(QStringLiteral("sChartName")).toString(), name);
    // 16777217 is 2^24 + 1, the first whole number a 32-bit float cannot hold; it would come back
    // as 16777216 if the Single column narrowed its values.
    EXPECT_EQ(rs.value(QStringLiteral("sngVolume")).toDouble(), 16777217.0);
}

TEST_F(JetDatabaseTest, TransactionGuardRollsBackAndNestsAsSavepoints)
{
    {
        JetTransaction outer(m_db);
        ASSERT_FALSE(m_db.execute(u"INSERT INTO Charts (sCode) VALUES ('A')"));
        {
            // The guard rolls back in its destructor unless commit() was called. As the inner one
            // it undoes only "B" and leaves the outer transaction open, hence depth 1 afterwards.
            JetTransaction inner(m_db);
            ASSERT_FALSE(m_db.execute(u"INSERT INTO Charts (sCode) VALUES ('B')"));
        }   // inner rolled back only
        EXPECT_EQ(m_db.transactionDepth(), 1);
        ASSERT_FALSE(outer.commit());
    }
    {
        // Never committed, so "C" is gone when the block ends; only "A" is left for the count
        // below.
        JetTransaction dropped(m_db);
        ASSERT_FALSE(m_db.execute(u"INSERT INTO Charts (sCode) VALUES ('C')"));
    }
    JetDynaset rs(m_db);
    ASSERT_FALSE(rs.Open(QStringLiteral("SELECT sCode FROM Charts ORDER BY sCode")));
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.value(0).toString(), QStringLiteral("A"));
    EXPECT_EQ(m_db.transactionDepth(), 0);
}

TEST_F(JetDatabaseTest, DynasetWritesBackByKeyAndFindsByPredicate)
{
    for (const char *code : {"AAA", "BBB", "CCC"})
        ASSERT_FALSE(m_db.execute(u"INSERT INTO Charts (sCode) VALUES (?)", {QString::fromLatin1(code)}));
    JetDynaset rs(m_db);
    ASSERT_FALSE(rs.Open(QStringLiteral("SELECT nChartID, sCode, sChartName FROM Charts ORDER BY sCode")));
    EXPECT_EQ(rs.RecordCount(), 3);
    // A successful find makes the matching record the current one, and Edit, setValue and Update
    // then work on that record.
    ASSERT_TRUE(rs.FindFirst([](const JetDynaset &r) { return r.value(QStringLiteral("sCode")).toString() == QLatin1String("BBB"); }));
    ASSERT_FALSE(rs.Edit());
    ASSERT_FALSE(rs.setValue(QStringLiteral("sChartName"), QStringLiteral("Bee")));
    ASSERT_FALSE(rs.Update());
    // The search goes on after the current record, so only "CCC" is left to look at and "BBB" is
    // not found again.
    EXPECT_FALSE(rs.FindNext([](const JetDynaset &r) { return r.value(1).toString() == QLatin1String("BBB"); }));
    EXPECT_TRUE(rs.NoMatch());
    // Reads the rows from the database again, so finding "Bee" shows that Update wrote to the
    // table and not just to the record set's own copy.
    ASSERT_FALSE(rs.Requery());
    ASSERT_TRUE(rs.FindFirst([](const JetDynaset &r) { return r.value(2).toString() == QLatin1String("Bee"); }));
    EXPECT_EQ(rs.value(1).toString(), QStringLiteral("BBB"));
    ASSERT_FALSE(rs.Delete());
    ASSERT_FALSE(rs.Requery());
    EXPECT_EQ(rs.RecordCount(), 2);
}

TEST_F(JetDatabaseTest, RebuildChangesAColumnKeepingValuesIndexesAndCounter)
{
    ASSERT_FALSE(m_db.execute(u"INSERT INTO Charts (sCode, sChartName) VALUES ('X1', 'One')"));
    ASSERT_FALSE(m_db.execute(u"INSERT INTO Charts (sCode, sChartName) VALUES ('X2', 'Two')"));
    // Leaves the counter at 2 while the highest id in the table is 1. A rebuild that set the
    // counter from the remaining rows would hand out 2 again.
    ASSERT_FALSE(m_db.execute(u"DELETE FROM Charts WHERE sCode = 'X2'"));
    {
        JetTransaction tx(m_db);
        ASSERT_FALSE(JetDdl::alterColumn(m_db, QStringLiteral("Charts"), {QStringLiteral("sChartName"), JetType::Text, 150, false, true}));
        ASSERT_FALSE(tx.commit());
    }
    const QList<JetColumn> columns = JetDdl::readColumns(m_db, QStringLiteral("Charts"));
    ASSERT_EQ(columns.size(), 5);
    EXPECT_EQ(columns.at(0).type, JetType::Counter);
    EXPECT_EQ(columns.at(2).width, 150);
    EXPECT_TRUE(columns.at(2).noCase);
    EXPECT_TRUE(columns.at(1).required);
    EXPECT_TRUE(m_db.indexExists(QStringLiteral("Charts"), QStringLiteral("sCode")));
    // One refusal shows three things: the row "X1" was copied, the index is still unique, and the
    // column still ignores case.
    EXPECT_EQ(errorOf(m_db.execute(u"INSERT INTO Charts (sCode) VALUES ('x1')")), JetError::DuplicateKey);
    ASSERT_FALSE(m_db.execute(u"INSERT INTO Charts (sCode) VALUES ('X3')"));
    // The insert refused just before has used up no number either.
    EXPECT_EQ(m_db.lastInsertId(), 3);   // id 2 is never used again
}

TEST_F(JetDatabaseTest, ARebuildFailingHalfWayLeavesTheTableAsItWas)
{
    ASSERT_FALSE(m_db.execute(u"INSERT INTO Charts (sCode, sChartName) VALUES ('X1', 'One')"));
    QList<JetColumn> columns = JetDdl::readColumns(m_db, QStringLiteral("Charts"));
    // Entry i names the old column whose values fill new column i; an empty entry means there is
    // no source.
    QStringList sources;
    for (const JetColumn &c : columns)
        sources.append(c.name);
    // A required column filled from nothing: the copy of the rows fails after the new table is made.
    QList<JetColumn> failing = columns;
    failing[2].required = true;
    sources[2].clear();
    // The second round would trip over a work table or a lost index left behind by the first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        JetTransaction tx(m_db);
        EXPECT_TRUE(JetDdl::rebuildTable(m_db, QStringLiteral("Charts"), failing, sources,
                                         JetDdl::primaryKey(m_db, QStringLiteral("Charts"))));
        EXPECT_FALSE(m_db.tableExists(QStringLiteral("Charts__rebuild")));
        EXPECT_TRUE(m_db.indexExists(QStringLiteral("Charts"), QStringLiteral("sCode")));
        // Committing after the failure is deliberate: the rebuild must have undone its own steps,
        // since no outer rollback hides what it left.
        ASSERT_FALSE(tx.commit());
    }
    // With the source back and the unchanged columns, the same call must now succeed, so the
    // failures have not blocked later rebuilds.
    sources[2] = columns[2].name;
    JetTransaction tx(m_db);
    EXPECT_FALSE(JetDdl::rebuildTable(m_db, QStringLiteral("Charts"), columns, sources,
                                      JetDdl::primaryKey(m_db, QStringLiteral("Charts"))));
    ASSERT_FALSE(tx.commit());
    // The row has come through two failed rebuilds and a successful one with its text intact.
    JetStatement names(m_db, u"SELECT sChartName FROM Charts");
    ASSERT_TRUE(names.next());
    EXPECT_EQ(names.columnText(0), QStringLiteral("One"));
}

} // namespace
