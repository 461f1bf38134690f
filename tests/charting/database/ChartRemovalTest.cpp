/*
 * Checks ChartRemoval::DeleteChart on a new database made by DBUpdates, so the deletion meets the
 * tables the program itself creates. addChart fills the tables that refer to a chart and returns
 * its id, DeleteChart runs on the same open connection, and count then asks table by table what is
 * left. One test compares the rows left under different Keep flags, the other checks that the
 * deletion stays within a transaction begun by the caller.
 */
#include "charting/database/ChartRemoval.h"

#include "charting/database/DBUpdates.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

class ChartRemovalTest : public testing::Test
{
protected:
    void SetUp() override
    {
        const QString path = QDir(env.programDir()).filePath(QStringLiteral("CVN.mdb"));
        ASSERT_TRUE(DBUpdates::CreateDatabase(path));
        // CreateDatabase answers true when it works, while open answers an error, so success reads
        // as false here and in the execute calls below.
        ASSERT_FALSE(db.open(path));
    }

    // One chart with a row in every table that hangs on it, held by a portfolio both ways.
    int64_t addChart(const QString &code)
    {
        exec(u"INSERT INTO Charts (sCode, sChartName) VALUES (?, ?)", {code, code});
        // Read at once, because the inserts that follow replace the connection's last id.
        const int64_t id = db.lastInsertId();
        const QVariantList chart{QVariant::fromValue(id)};
        exec(u"INSERT INTO DataDaily (nChartID, dteData, sngClose) VALUES (?, 40000, 1)", chart);
        exec(u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (1, ?)", chart);
        exec(u"INSERT INTO ChartInstance (nChartID) VALUES (?)", chart);
        // The last id is now that of the ChartInstance row, so this insert has to come directly
        // after it.
        exec(u"INSERT INTO ChartLines (nChartInstanceID) VALUES (?)", {QVariant::fromValue(db.lastInsertId())});
        exec(u"INSERT INTO ChartNotes (nChartID) VALUES (?)", chart);
        exec(u"INSERT INTO BullishPercentWeightings (nPortfolioID, nChartID, sngWeighting) VALUES (1, ?, 0.5)", chart);
        exec(u"INSERT INTO Portfolio (sName, nBullishPChartID, nRSBullishPChartID) VALUES (?, ?, ?)",
             {code, chart.first(), chart.first()});
        return id;
    }
    void exec(QStringView sql, const QVariantList &values)
    {
        ASSERT_FALSE(db.execute(sql, values)) << sql.toString().toStdString();
    }
    int64_t count(const QString &table, int64_t chartId)
    {
        // Lines are found through the instances of the chart. A portfolio can name the chart in
        // either of two columns, so its condition has two placeholders and needs the id bound
        // twice.
        const QString column = table == u"ChartLines" ? QStringLiteral("nChartInstanceID IN (SELECT nChartInstanceID"
                                                                        " FROM ChartInstance WHERE nChartID = ?)")
                               : table == u"Portfolio" ? QStringLiteral("nBullishPChartID = ? OR nRSBullishPChartID = ?")
                                                       : QStringLiteral("nChartID = ?");
        JetStatement q(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, column));
        q.bindAll(table == u"Portfolio" ? QVariantList{QVariant::fromValue(chartId), QVariant::fromValue(chartId)}
                                        : QVariantList{QVariant::fromValue(chartId)});
        // -1 equals none of the expected counts, so a query without a result row fails the
        // comparison instead of passing for an empty table.
        return q.next() ? q.columnInt64(0) : -1;
    }

    TestEnvironment env;
    JetDatabase db;
};

TEST_F(ChartRemovalTest, RemovesWhatHangsOnTheChartAndKeepsWhatTheCallerAsks)
{
    const QStringList tables{QStringLiteral("Charts"), QStringLiteral("DataDaily"), QStringLiteral("PortfolioCharts"),
                             QStringLiteral("ChartInstance"), QStringLiteral("ChartLines"), QStringLiteral("ChartNotes"),
                             QStringLiteral("BullishPercentWeightings"), QStringLiteral("Portfolio")};
    struct Case
    {
        const char *name;
        // The first flag keeps the chart row with its notes, weightings and portfolio references,
        // the second keeps the price rows.
        ChartRemoval::Keep keep;
        QList<int64_t> left; // rows left per table, in the order above
    };
    const Case cases[] = {
        {"everything goes", {}, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"a bullish % chart keeps its row, notes, weightings and references", {true, false}, {1, 0, 0, 0, 0, 1, 1, 1}},
        {"an outside chart keeps its prices", {false, true}, {0, 1, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The pointer difference is the index of the case: the second case adds GONE1 and KEPT1,
        // apart from the rows of the first.
        const int64_t gone = addChart(QStringLiteral("GONE%1").arg(&c - cases));
        const int64_t kept = addChart(QStringLiteral("KEPT%1").arg(&c - cases));
        EXPECT_FALSE(ChartRemoval::DeleteChart(db, gone, c.keep));
        for (qsizetype t = 0; t < tables.size(); ++t) {
            EXPECT_EQ(count(tables[t], gone), c.left[t]) << tables[t].toStdString();
            // The neighbour chart shows that the deletion is bound to one id. Its portfolio names
            // it twice but is one row, so 1 holds for that table too.
            EXPECT_EQ(count(tables[t], kept), 1) << tables[t].toStdString();
        }
    }
}

TEST_F(ChartRemovalTest, RunsInsideTheCallersTransaction)
{
    const int64_t chart = addChart(QStringLiteral("AAA"));
    ASSERT_FALSE(db.beginTrans());
    EXPECT_FALSE(ChartRemoval::DeleteChart(db, chart));
    EXPECT_EQ(count(QStringLiteral("Charts"), chart), 0);
    ASSERT_FALSE(db.rollback());
    // Had DeleteChart committed by itself, the rollback could not bring these rows back.
    EXPECT_EQ(count(QStringLiteral("Charts"), chart), 1);
    EXPECT_EQ(count(QStringLiteral("DataDaily"), chart), 1);
}

} // namespace
