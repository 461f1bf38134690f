#include "charting/datasources/DataSourceServices.h"
#include "charting/datasources/metastock/MS.h"
#include "charting/datasources/metastock/MSRSChartData.h"
#include "charting/datasources/metastock/MSState.h"
#include "charting/datasources/metastock/MetaStockServices.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "tests/charting/datasources/metastock/MetaStockFixture.h"
#include "tests/support/QtPrinters.h"

#include <map>
#include <thread>

namespace {

// What a run sees of a chart: every bar's date and close.
using Series = std::vector<std::pair<double, double>>;

struct RunReadTest : MetaStockFixture
{
    void SetUp() override
    {
        MetaStockFixture::SetUp();
        DataSourceServices::install(&services);
    }
    void TearDown() override
    {
        DataSourceServices::install(nullptr);
        MetaStockFixture::TearDown();
    }

    Series read(int32_t chartId)
    {
        MSRSChartData data;
        data.Initialise(t.db(), chartId);
        PriceBars bars;
        data.ReadAllBars(bars);
        Series series;
        for (const PriceBar &bar : bars)
            series.emplace_back(bar.date, bar.close);
        return series;
    }
    int handlesHeld() { return scalar(u"SELECT COUNT(*) FROM Charts WHERE nMShSecurity <> 0"_qs).toInt(); }

    MetaStockServices services;
};

TEST_F(RunReadTest, ARunReadsEveryChartAsBeforeWithEachFolderOpenedOnce)
{
    // Over a batch of 2,000 records, an empty security, and a second folder.
    writeFolder(QString(), {{u"A"_qs, u"A"_qs, 25}, {u"LONG"_qs, u"Long"_qs, 4500}, {u"NONE"_qs, u"None"_qs, 0}});
    writeFolder(u"Sub"_qs, {{u"D"_qs, u"D"_qs, 10}});
    ASSERT_TRUE(MS::InitializeCharts());
    std::map<int32_t, Series> alone;
    for (const QString &symbol : {u"A"_qs, u"LONG"_qs, u"NONE"_qs, u"D"_qs}) {
        const int32_t chart = chartOf(symbol);
        alone[chart] = read(chart);
        EXPECT_EQ(MS::OpenFolderCount(), 0) << "outside a run each read closes its folder";
    }
    EXPECT_EQ(alone[chartOf(u"LONG"_qs)].size(), 4500u);
    EXPECT_TRUE(alone[chartOf(u"NONE"_qs)].empty());
    {
        RunReadScope run;
        for (int pass = 0; pass < 2; ++pass) {
            for (const auto &[chart, series] : alone) {
                SCOPED_TRACE(chart);
                EXPECT_EQ(read(chart), series);
            }
            // Both folders stayed open between the charts, their handles with them.
            EXPECT_EQ(MS::OpenFolderCount(), 2);
            EXPECT_EQ(handlesHeld(), 4);
        }
    }
    EXPECT_EQ(MS::OpenFolderCount(), 0);
    EXPECT_EQ(handlesHeld(), 0);
    EXPECT_EQ(MS::AddDirectoryReference(dirOf(rootPath()), 0), 0);
}

TEST_F(RunReadTest, AFolderChangedBetweenRunsIsReadAfresh)
{
    writeFolder(QString(), {{u"A"_qs, u"A"_qs, 25}});
    ASSERT_TRUE(MS::InitializeCharts());
    const int32_t chart = chartOf(u"A"_qs);
    {
        RunReadScope run;
        EXPECT_EQ(read(chart).size(), 25u);
    }
    // The downloader adds records and a security while no run reads.
    {
        CMetaStockWriter writer;
        ASSERT_EQ(writer.OpenDirectory(rootPath()), 0);
        ASSERT_EQ(writer.FindSecurity(u"A"_qs), 0);
        for (int d = 1; d <= 5; ++d)
            writer.AppendRecord(20210100 + d, 0, 1, 2, 0.5f, float(100 + d), 100, 0);
        ASSERT_EQ(writer.CreateSecurity(u"NEW"_qs, u"New"_qs, 1), 0);
        writer.AppendRecord(20200101, 0, 1, 2, 0.5f, 7, 100, 0);
        writer.CloseDirectory();
    }
    {
        RunReadScope run;
        const Series series = read(chart);
        ASSERT_EQ(series.size(), 30u);
        EXPECT_EQ(series.back().second, 105.0);
        // The reopen mirrored the new security, and the run reads it from the held folder.
        const int32_t added = chartOf(u"NEW"_qs);
        ASSERT_NE(added, 0);
        EXPECT_EQ(read(added), (Series{{MS::ConvertMetastockDate(20200101), 7.0}}));
        EXPECT_EQ(MS::OpenFolderCount(), 1);
    }
}

TEST_F(RunReadTest, ARunHoldsOnlyAFewFoldersAtOnce)
{
    const int folders = MSLimits::FoldersHeldForRun + 2;
    for (int f = 0; f < folders; ++f)
        writeFolder(u"F%1"_qs.arg(f, 2, 10, QLatin1Char('0')), {{u"S%1"_qs.arg(f), u"S"_qs, 3}});
    ASSERT_TRUE(MS::InitializeCharts());
    {
        RunReadScope run;
        for (int f = 0; f < folders; ++f)
            EXPECT_EQ(read(chartOf(u"S%1"_qs.arg(f))).size(), 3u);
        EXPECT_EQ(MS::OpenFolderCount(), MSLimits::FoldersHeldForRun);
        // A folder let go early opens again when the run comes back to it.
        EXPECT_EQ(read(chartOf(u"S0"_qs)).size(), 3u);
    }
    EXPECT_EQ(MS::OpenFolderCount(), 0);
}

// The readers of a run on several threads: a held folder's charts bind without the database and
// each read runs alone in the library, so every thread sees every chart whole.
TEST_F(RunReadTest, ChartsOfAHeldFolderReadOnSeveralThreads)
{
    std::vector<TestSecurity> securities;
    for (int s = 0; s < 8; ++s)
        securities.push_back({u"T%1"_qs.arg(s), u"T"_qs, 300 * (s + 1)});
    writeFolder(QString(), securities);
    ASSERT_TRUE(MS::InitializeCharts());
    std::vector<int32_t> charts;
    for (const TestSecurity &s : securities)
        charts.push_back(chartOf(s.symbol));
    RunReadScope run;
    read(charts.front());   // opens the folder for the run
    const std::shared_ptr<JetDatabase> db = t.db();   // not read: the charts bind from memory
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                for (size_t c = 0; c < charts.size(); ++c) {
                    MSRSChartData data;
                    data.Initialise(db, charts[(c + size_t(t)) % charts.size()]);
                    PriceBars bars;
                    data.ReadAllBars(bars);
                    const size_t expected = 300 * ((c + size_t(t)) % charts.size() + 1);
                    if (bars.size() != expected || bars.back().close != double(expected))
                        ++wrong[size_t(t)];
                }
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
    EXPECT_EQ(MS::AddDirectoryReference(dirOf(rootPath()), 0), 1) << "only the run's own reference is left";
}

} // namespace
