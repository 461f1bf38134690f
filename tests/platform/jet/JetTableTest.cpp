/*
 * Drives a table cursor over database files made in a temporary folder: choosing an index,
 * seeking, walking and changing rows. Calls hand back an error that tests false when there is
 * none, so ASSERT_FALSE means success and ->number reads the code of a failure. A seek or a move
 * sets the current row; AddNew and Edit open a change that setValue fills and Update stores or
 * refuses.
 */
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetDdl.h"
#include "platform/jet/JetError.h"
#include "platform/jet/JetTable.h"

#include "tests/support/QtPrinters.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A table like the chart instances: a counter key and a non-unique lookup with Null members.
class JetTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_FALSE(m_db.create(m_dir.filePath(QStringLiteral("t.mdb"))));
        ASSERT_FALSE(JetDdl::createTable(m_db, QStringLiteral("Inst"),
                                         {{QStringLiteral("nID"), JetType::Counter},
                                          {QStringLiteral("nChartID"), JetType::Long},
                                          {QStringLiteral("nRSChartID"), JetType::Long},
                                          {QStringLiteral("sName"), JetType::Text, 20, false, true}},
                                         {QStringLiteral("nID")}));
        ASSERT_FALSE(JetDdl::createIndex(m_db, QStringLiteral("Inst"), QStringLiteral("Lookup"),
                                         {QStringLiteral("nChartID"), QStringLiteral("nRSChartID")}, false));
        // The counter is left out, so the rows are numbered as they come: b is 1, a is 2 and c is
        // 3. The tests below count on these numbers.
        ASSERT_FALSE(m_db.execute(u"INSERT INTO Inst (nChartID, nRSChartID, sName) VALUES (5, NULL, 'b'), (5, 7, 'a'), (3, NULL, 'c')"));
    }

    // Declared before the database because members are destroyed in reverse: the database goes
    // first, then the folder with its file.
    QTemporaryDir m_dir;
    JetDatabase m_db;
};

TEST_F(JetTableTest, SeeksNullKeysAsValuesAndWalksIndexOrder)
{
    JetTable rs(m_db);
    ASSERT_FALSE(rs.Open(QStringLiteral("Inst")));
    EXPECT_EQ(rs.Seek({5}).has_value(), true);   // no index chosen: 3019
    ASSERT_FALSE(rs.SetIndex(QStringLiteral("Lookup")));
    // An empty QVariant is a Null key part and finds the row whose nRSChartID is Null, which a
    // plain equals in SQL would never match.
    ASSERT_FALSE(rs.Seek({5, QVariant()}));
    ASSERT_FALSE(rs.NoMatch());
    EXPECT_EQ(rs.value(QStringLiteral("sName")).toString(), QStringLiteral("b"));
    ASSERT_FALSE(rs.Seek({5, 7}));
    EXPECT_EQ(rs.value(QStringLiteral("sName")).toString(), QStringLiteral("a"));
    // Chart 3 has only a Null beside it, so (3, 7) finds nothing. A miss is no error: Seek still
    // succeeds and NoMatch tells.
    ASSERT_FALSE(rs.Seek({3, 7}));
    EXPECT_TRUE(rs.NoMatch());

    // Nulls sort first, as Jet orders them.
    QStringList order;
    for (rs.MoveFirst(); !rs.Eof(); rs.MoveNext())
        order.append(rs.value(QStringLiteral("sName")).toString());
    EXPECT_EQ(order, (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(rs.RecordCount(), 3);
    EXPECT_EQ(rs.MoveNext()->number, JetError::NoCurrentRecord);
    // With only the first column given, the seek stops at the first row of chart 5, which is b, so
    // one move on reaches a.
    ASSERT_FALSE(rs.Seek({5}));
    ASSERT_FALSE(rs.MoveNext());
    EXPECT_EQ(rs.value(QStringLiteral("sName")).toString(), QStringLiteral("a"));

    // Another index seeks its own columns.
    ASSERT_FALSE(rs.SetIndex(QStringLiteral("PrimaryKey")));
    ASSERT_FALSE(rs.Seek({2}));
    ASSERT_FALSE(rs.NoMatch());
    EXPECT_EQ(rs.value(QStringLiteral("sName")).toString(), QStringLiteral("a"));
}

TEST_F(JetTableTest, AddNewGivesTheCounterBeforeUpdate)
{
    JetTable rs(m_db);
    ASSERT_FALSE(rs.Open(QStringLiteral("Inst")));
    ASSERT_FALSE(rs.AddNew());
    const qlonglong id = rs.value(QStringLiteral("nID")).toLongLong();
    EXPECT_EQ(id, 4);
    ASSERT_FALSE(rs.setValue(QStringLiteral("nChartID"), 9));
    ASSERT_FALSE(rs.Update());
    ASSERT_FALSE(rs.MoveToLastModified());
    EXPECT_EQ(rs.value(QStringLiteral("nID")).toLongLong(), id);
    EXPECT_EQ(rs.value(QStringLiteral("nChartID")).toInt(), 9);
    ASSERT_FALSE(rs.Edit());
    // These 23 characters pass setValue; it is Update that measures them against the 20 of the
    // column.
    ASSERT_FALSE(rs.setValue(QStringLiteral("sName"), QStringLiteral("far too long for twenty")));
    EXPECT_EQ(rs.Update()->number, JetError::FieldTooSmall);
    rs.CancelUpdate();
    ASSERT_FALSE(rs.Delete());
    ASSERT_FALSE(rs.AddNew());   // a deleted newest id is not handed out again
    EXPECT_EQ(rs.value(QStringLiteral("nID")).toLongLong(), id + 1);
    EXPECT_EQ(rs.setValue(QStringLiteral("nothing"), 1)->number, JetError::ItemNotFound);
}

TEST_F(JetTableTest, DeleteWhileWalkingMovesOnToTheNextRow)
{
    JetTable rs(m_db);
    ASSERT_FALSE(rs.Open(QStringLiteral("Inst")));
    ASSERT_FALSE(rs.SetIndex(QStringLiteral("PrimaryKey")));
    QStringList kept;
    // Delete must leave the cursor where MoveNext can step from. If it moved on by itself,
    // deleting row 1 would land on row 2 and MoveNext would skip it, leaving two rows instead of
    // one.
    for (; !rs.Eof(); rs.MoveNext()) {
        if (rs.value(QStringLiteral("nChartID")).toInt() == 5)
            ASSERT_FALSE(rs.Delete());
        else
            kept.append(rs.value(QStringLiteral("sName")).toString());
    }
    EXPECT_EQ(kept, QStringList{QStringLiteral("c")});
    EXPECT_EQ(rs.RecordCount(), 1);
    EXPECT_EQ(rs.Edit()->number, JetError::NoCurrentRecord);
}

} // namespace

namespace {

// Bars clustered by chart and date, with a counter of their own, as the price table keeps them.
TEST(JetTableClusteredTest, SeeksByKeyAndCountsWithoutRowIds)
{
    QTemporaryDir dir;
    JetDatabase db;
    ASSERT_FALSE(db.create(dir.filePath(QStringLiteral("bars.mdb"))));
    ASSERT_FALSE(JetDdl::createTable(db, QStringLiteral("Seed"), {{QStringLiteral("nID"), JetType::Counter}}, {QStringLiteral("nID")}));
    ASSERT_FALSE(JetDdl::createTable(db, QStringLiteral("Bars"),
                                     {{QStringLiteral("nBarID"), JetType::Counter},
                                      {QStringLiteral("nChartID"), JetType::Long, 0, true},
                                      {QStringLiteral("dteData"), JetType::Date, 0, true},
                                      {QStringLiteral("sngClose"), JetType::Single}},
                                     {QStringLiteral("nChartID"), QStringLiteral("dteData")}, true));
    // The counter is no part of the key here, so an index of its own keeps it unique.
    ASSERT_FALSE(JetDdl::createIndex(db, QStringLiteral("Bars"), QStringLiteral("nBarID"), {QStringLiteral("nBarID")}, true));

    JetTable bars(db);
    ASSERT_FALSE(bars.Open(QStringLiteral("Bars")));
    EXPECT_TRUE(bars.Eof());
    ASSERT_FALSE(bars.SetIndex(QStringLiteral("PrimaryKey")));
    // The later day goes in first, so 40001 gets bar 1 and 40000 gets bar 2: key order and counter
    // order run opposite, and the checks below can tell them apart.
    for (const double day : {40001.0, 40000.0}) {
        ASSERT_FALSE(bars.AddNew());
        bars.setValue(QStringLiteral("nChartID"), 7);
        bars.setValue(QStringLiteral("dteData"), day);
        // 2^24 + 1 is the first whole number a 32-bit float cannot hold. It is read back whole
        // below, so a Single column must not round to float.
        bars.setValue(QStringLiteral("sngClose"), 16777217.0);
        ASSERT_FALSE(bars.Update());
    }
    int64_t first = 0;
    // Bars 1 and 2 were taken by AddNew from the same counter, so the ten reserved begin at 3.
    ASSERT_FALSE(db.reserveCounter(QStringLiteral("Bars"), QStringLiteral("nBarID"), 10, &first));
    EXPECT_EQ(first, 3);

    ASSERT_FALSE(bars.Seek({7, 40000.0}));
    ASSERT_FALSE(bars.NoMatch());
    EXPECT_EQ(bars.value(QStringLiteral("nBarID")).toInt(), 2);
    ASSERT_FALSE(bars.Edit());
    bars.setValue(QStringLiteral("sngClose"), 1.5);
    ASSERT_FALSE(bars.Update());
    // The edited row is still the current one after Update, so the next in key order is 40001.
    ASSERT_FALSE(bars.MoveNext());
    EXPECT_EQ(bars.value(QStringLiteral("dteData")).toDouble(), 40001.0);
    EXPECT_EQ(bars.value(QStringLiteral("sngClose")).toDouble(), 16777217.0);
    ASSERT_FALSE(bars.Seek({7, 40000.0}));
    EXPECT_EQ(bars.value(QStringLiteral("sngClose")).toDouble(), 1.5);
    ASSERT_FALSE(bars.AddNew());
    bars.setValue(QStringLiteral("nChartID"), 7);
    bars.setValue(QStringLiteral("dteData"), 40000.0);
    // The key (7, 40000) is taken: the clash shows at Update, and the refused row is not counted.
    EXPECT_EQ(bars.Update()->number, JetError::DuplicateKey);
    EXPECT_EQ(bars.RecordCount(), 2);
}

} // namespace
