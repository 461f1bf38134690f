/*
 * Checks the MetaStock chart source at two levels: MSData opened directly for one source number,
 * and the same data reached through CVNDatabase while MetaStockServices is installed. The direct
 * tests initialise an MSData on the fixture's database, then compare the rows its cursors yield
 * and the notices the prompts recorded. The composite test first shuts MS down and detaches its
 * database, lets the facade open that database by path, and initialises MS again at the end.
 */
#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/DataSourceIds.h"
#include "charting/datasources/IChartInfo.h"
#include "charting/datasources/IRSChart.h"
#include "charting/datasources/IRSChartData.h"
#include "charting/datasources/IRSChartDataEditable.h"
#include "charting/datasources/IRSPortfolio.h"
#include "charting/datasources/metastock/MS.h"
#include "charting/datasources/metastock/MSData.h"
#include "charting/datasources/metastock/MetaStockServices.h"
#include "tests/charting/datasources/metastock/MetaStockFixture.h"
#include "tests/support/QtPrinters.h"

namespace {

using SourceTest = MetaStockFixture;

// Reads from the cursor's current row to the end without rewinding, so it needs a freshly opened
// list and leaves it at EOF.
QStringList codes(IRSChart &list)
{
    QStringList all;
    for (; !list.IsEOF(); list.MoveNext())
        all << list.GetData(3).toString();
    return all;
}

TEST_F(SourceTest, TheSourceListsItsMirroredRowsOnly)
{
    // The folder is written as B, then A, while the list is expected as A, B, so the order of the
    // rows is checked along with their content.
    writeFolder(QString(), {{u"B"_qs, u"B"_qs, 2}, {u"A"_qs, u"A"_qs, 2}});
    // This chart belongs to the database itself, not to a folder. The source must leave it out of
    // its list and answer an empty cursor when asked for its id.
    const int32_t own = t.addChart(u"OWN"_qs);
    MSData source;
    ASSERT_TRUE(source.Initialise(t.db(), 1));
    EXPECT_EQ(source.SourceName(), u"Metastock"_qs);
    EXPECT_EQ(source.SourceID(), 1);
    EXPECT_EQ(source.ChartIDFieldName(), u"nChartID"_qs);
    EXPECT_TRUE(source.ChartCodeFieldName().isEmpty());
    EXPECT_EQ(codes(*source.GetCharts()), (QStringList{u"A"_qs, u"B"_qs}));
    EXPECT_TRUE(source.GetChartsFromChartID(own, QString())->IsEOF());
    EXPECT_EQ(codes(*source.GetChartsFromChartID(chartOf(u"B"_qs), QString())), QStringList{u"B"_qs});

    t.addPortfolio(u"Hidden"_qs, 1, true);
    auto portfolios = source.GetPortfolios();
    QStringList names;
    for (portfolios->MoveFirst(); !portfolios->IsEOF(); portfolios->MoveNext())
        names << portfolios->GetData(0).toString();
    EXPECT_EQ(names, QStringList{u"Metastock"_qs});
    EXPECT_EQ(source.GetEditableChartData(t.db()), nullptr);

    // The flag decides whether the user is told: true refreshes without a notice, false ends with
    // one.
    source.RefreshMetastockCharts(true);
    EXPECT_TRUE(prompts.notices.isEmpty());
    source.RefreshMetastockCharts(false);
    EXPECT_EQ(prompts.notices, QStringList{u"Refresh Metastock Data|Your Metastock charts have been refreshed."_qs});
}

TEST_F(SourceTest, TheOnlineSourceReadsItsOwnRoot)
{
    QTemporaryDir online;
    setRoot(online.path() + u'/', 5);
    MSData source;
    ASSERT_TRUE(source.Initialise(t.db(), 5));
    EXPECT_EQ(source.SourceName(), u"Online"_qs);
    // Initialise also switches the source number that MS shares, so later MS calls work on source
    // 5.
    EXPECT_EQ(MS::Source(), 5);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM MetastockDirectory"_qs).toInt(), 0);
}

TEST_F(SourceTest, InitialiseWithoutADatabaseShowsTheErrorAndAnswersFalse)
{
    MSData source;
    EXPECT_FALSE(source.Initialise(nullptr, 1));
    ASSERT_EQ(prompts.notices.size(), 1);
    EXPECT_TRUE(prompts.notices[0].startsWith(u"Metastock Error|An unexpected error"_qs));
}

// The data facade with the MetaStock services installed: its composite source sends ids from
// 10,000,000 on to this source.
TEST_F(SourceTest, TheCompositeRoutesOutsideIdsToTheFolders)
{
    writeFolder(QString(), {{u"MSX"_qs, u"Msx"_qs, 25}});
    const int32_t own = t.addChart(u"OWN"_qs);
    t.addBar(own, 43900, 10);
    MS::ShutDown();
    MS::SetCVNDatabase(nullptr);
    // execute returns something that tests true on failure, so ASSERT_FALSE means the statement
    // went through.
    ASSERT_FALSE(t.db()->execute(u"UPDATE Options SET nDirectDataSourceID = 1"));

    MetaStockServices services;
    DataSourceServices::install(&services);
    {
        CVNDatabase facade;
        ASSERT_TRUE(facade.Initialise(t.path(), u"CorvaneApp"_qs, u"CorvaneAppV40"_qs, env.programDir(), QString()));
        ASSERT_NE(facade.DirectDataSourceObject(), nullptr);
        const int32_t chart = chartOf(u"MSX"_qs);
        // A row that is not found reads as 0, and 0 plus the offset would still pass for an
        // outside id.
        ASSERT_NE(chart, 0);
        // Mirrored chart 7, for example, is asked for as 7 plus the offset; the database's own
        // chart below goes by its plain id.
        auto bars = facade.GetChartData(chart + DataSourceIds::CompositeOffset, QString());
        ASSERT_NE(bars, nullptr);
        PriceBars all;
        bars->ReadAllBars(all);
        EXPECT_EQ(all.size(), 25u);
        auto mine = facade.GetChartData(own, QString());
        PriceBars ownBars;
        mine->ReadAllBars(ownBars);
        EXPECT_EQ(ownBars.size(), 1u);

        // The composite list shows the mirrored row with the offset, and its watcher reads the data.
        auto list = facade.GetChartList();
        // Without this flag the test would pass when no row matched, because the checks sit inside
        // the loop.
        bool seen = false;
        for (; !list->IsEOF(); list->MoveNext()) {
            if (list->GetData(3).toString() != u"MSX"_qs)
                continue;
            seen = true;
            EXPECT_EQ(list->GetData(1).toInt32(), chart + DataSourceIds::CompositeOffset);
            auto info = list->GetChartInfoObject();
            ASSERT_NE(info, nullptr);
            EXPECT_GT(info->LastModified(), 0.0);
        }
        EXPECT_TRUE(seen);
    }
    // The facade is already gone here. The services object is local, so its pointer has to be
    // withdrawn before the test returns.
    DataSourceServices::install(nullptr);
    MS::Initialize();
}

} // namespace
