/*
 * Runs four ways of deleting a chart against a newly created database and checks that each leaves
 * no row naming it. addChart gives a chart a row in every table that can refer to it, a case's
 * remove function deletes it through one caller, and hanging counts what is left. A second chart,
 * marked as a bullish % chart, has to survive each time. The callers reach the database
 * differently, by connection, by path or through MSState, so some cases must hand it over before
 * the call and take it back afterwards.
 */
#include "charting/database/CleanDB.h"
#include "charting/database/DBUpdates.h"
#include "charting/database/StatusWindow.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/IRSPortfolio.h"
#include "charting/datasources/metastock/MS.h"
#include "charting/datasources/metastock/MSState.h"
#include "charting/maintenance/ChartDeletion.h"
#include "charting/portfolios/PortfolioRowStore.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "tests/charting/datasources/ScriptedPresenter.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Gives the clean-up the window it asks for and discards all it shows, error messages included, so
// a failure there shows only in the return value and the rows.
class QuietStatus : public StatusWindow
{
public:
    void SetStatus(float) override {}
    void SetStatusText(const QString &) override {}
    void FormBusy(bool) override {}
    void ShowErrorMessage(const QString &, const QString &) override {}
};

// Every way a chart leaves the database ends the same: nothing hangs on it and no portfolio
// keeps it as a bullish % chart of either kind.
class ChartDeletionCallersTest : public testing::Test
{
public:
    void SetUp() override
    {
        path = QDir(env.programDir()).filePath(QStringLiteral("CVN.mdb"));
        ASSERT_TRUE(DBUpdates::CreateDatabase(path));
        db = std::make_shared<JetDatabase>();
        // JetDatabase returns its error, so false means success, here and in exec. The connection
        // is shared because MSState holds it too in the MetaStock case.
        ASSERT_FALSE(db->open(path));
    }
    // MSState outlives the test, so its share of the connection must not be carried into the next
    // one.
    void TearDown() override { MSState::get().db.reset(); }

    int64_t addChart(const QString &code, bool bullishP = false, QVariant msFolder = {})
    {
        exec(u"INSERT INTO Charts (sCode, sChartName, bBullishPChart, nMSDirID) VALUES (?, ?, ?, ?)",
             {code, code, bullishP, msFolder});
        // Read before the next insert, after which lastInsertId would belong to another row.
        const int64_t id = db->lastInsertId();
        const QVariant chart = QVariant::fromValue(id);
        // The bar's id is supplied by the statement: one above the highest, or 1 when the table is
        // empty.
        exec(u"INSERT INTO DataDaily (nDataDailyID, nChartID, dteData, sngClose)"
             u" VALUES ((SELECT COALESCE(MAX(nDataDailyID), 0) + 1 FROM DataDaily), ?, 40000, 1)", {chart});
        exec(u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (1, ?)", {chart});
        exec(u"INSERT INTO ChartInstance (nChartID) VALUES (?)", {chart});
        // Lines hang on the chart instance and not on the chart, so the id of the row just
        // inserted is needed.
        exec(u"INSERT INTO ChartLines (nChartInstanceID) VALUES (?)", {QVariant::fromValue(db->lastInsertId())});
        exec(u"INSERT INTO ChartNotes (nChartID) VALUES (?)", {chart});
        exec(u"INSERT INTO BullishPercentWeightings (nPortfolioID, nChartID, sngWeighting) VALUES (1, ?, 0.5)", {chart});
        // One portfolio names the chart in both columns, so clearing only one of them still leaves
        // a row for hanging to find.
        exec(u"INSERT INTO Portfolio (sName, nBullishPChartID, nRSBullishPChartID) VALUES (?, ?, ?)",
             {QStringLiteral("Of ") + code, chart, chart});
        return id;
    }
    void exec(QStringView sql, const QVariantList &values = {})
    {
        // A failed assertion leaves only this function; the caller goes on with its next
        // statement.
        ASSERT_FALSE(db->execute(sql, values)) << sql.toString().toStdString();
    }
    int64_t count(QStringView sql, int64_t chartId)
    {
        JetStatement q(*db, sql);
        // Binds the chart id to every question mark: none in the ChartLines query, one in most,
        // two in the Portfolio query. The -1 for a query without a row differs from any real
        // count.
        q.bindAll(QVariantList(QString(sql.toString()).count(u'?'), QVariant::fromValue(chartId)));
        return q.next() ? q.columnInt64(0) : -1;
    }
    // Rows of every table that still name the chart.
    int64_t hanging(int64_t chartId)
    {
        int64_t rows = 0;
        for (const char16_t *table : {u"Charts", u"DataDaily", u"PortfolioCharts", u"ChartInstance", u"ChartNotes",
                                      u"BullishPercentWeightings"})
            rows += count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE nChartID = ?").arg(QString::fromUtf16(table)),
                          chartId);
        // Once the instance is gone nothing leads from a line back to its chart, so lines without
        // an instance are counted over the whole table.
        rows += count(u"SELECT COUNT(*) FROM ChartLines WHERE nChartInstanceID NOT IN"
                      u" (SELECT nChartInstanceID FROM ChartInstance)", chartId);
        rows += count(u"SELECT COUNT(*) FROM Portfolio WHERE nBullishPChartID = ? OR nRSBullishPChartID = ?", chartId);
        return rows;
    }

    ScriptedPresenter presenter{ErrorAction::Abort};
    TestEnvironment env;
    QString path;
    // Declared after env, so the connection is released before the environment is torn down.
    std::shared_ptr<JetDatabase> db;
};

TEST_F(ChartDeletionCallersTest, EveryCallerLeavesNothingOnTheDeletedChart)
{
    struct Case
    {
        const char *name;
        QVariant msFolder;
        // The lambdas capture nothing and work through the fixture passed in. Two of them ignore
        // the chart id, since their callers choose the charts themselves.
        std::function<void(ChartDeletionCallersTest &, int64_t chart)> remove;
    };
    const Case cases[] = {
        {"Chart Details", {},
         [](ChartDeletionCallersTest &t, int64_t chart) {
             EXPECT_EQ(ChartDeletion::DeleteChartFromDatabase(*t.db, chart), ChartDeletion::Outcome::Deleted);
         }},
        {"the clean-up", {},
         [](ChartDeletionCallersTest &t, int64_t) {
             QuietStatus status;
             // The clean-up is given the path and not the connection, so the fixture's own is
             // closed for it and opened again for the checks.
             t.db->close();
             EXPECT_TRUE(CleanDB::DeleteCharts(status, -1, 1.0f, false, t.path));
             ASSERT_FALSE(t.db->open(t.path));
         }},
        {"a portfolio's bullish % chart", {},
         [](ChartDeletionCallersTest &t, int64_t chart) {
             CVNDatabase facade;
             ASSERT_TRUE(facade.Initialise(t.path, {}, {}, t.env.programDir(), {}));
             std::unique_ptr<IRSPortfolio> portfolios = facade.GetPortfolioList();
             ASSERT_NE(portfolios, nullptr);
             // The store is built on the portfolio list and the list comes from the facade;
             // declared in this order, they go away in reverse.
             PortfolioRowStore store(*t.db, t.path, *portfolios);
             EXPECT_TRUE(store.DeleteBullishPChart(int32_t(chart)));
         }},
        {"a MetaStock folder", 7,
         [](ChartDeletionCallersTest &t, int64_t) {
             t.exec(u"INSERT INTO MetastockDirectory (nMSDirID, sDir) VALUES (7, 'folder')");
             // DeleteMSDirectory takes only the folder's id and finds the database through
             // MSState. The 7 matches the folder id given to the chart by the case.
             MSState::get().db = t.db;
             MS::DeleteMSDirectory(7);
             MSState::get().db.reset();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The address gives the case's index, so the codes run GONE0, GONE1 and so on. This needs
        // the loop variable to be a reference; a copy would not lie in the array.
        const int64_t gone = addChart(QStringLiteral("GONE%1").arg(&c - cases), false, c.msFolder);
        const int64_t bullish = addChart(QStringLiteral("BP%1").arg(&c - cases), true);
        c.remove(*this, gone);
        EXPECT_EQ(hanging(gone), 0);
        // The clean-up keeps a bullish % chart's row; the others leave it alone.
        EXPECT_EQ(count(u"SELECT COUNT(*) FROM Charts WHERE nChartID = ?", bullish), 1);
        // Takes the surviving bullish % chart away, so that the next case starts without charts.
        exec(u"DELETE FROM Charts");
    }
    // Catches errors that were reported to the presenter while the caller returned as usual; the
    // MetaStock call, for one, has no result checked here.
    EXPECT_TRUE(presenter.locations.isEmpty()) << presenter.locations.join(u',').toStdString();
}

} // namespace
