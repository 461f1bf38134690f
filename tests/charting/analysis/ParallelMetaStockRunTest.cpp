#include "charting/analysis/BullishP.h"
#include "charting/analysis/BullishPRun.h"
#include "charting/analysis/ChartPipeline.h"
#include "charting/analysis/IAnalysisWindows.h"
#include "charting/analysis/IBullishPWindows.h"
#include "charting/analysis/PatternRecogScan.h"
#include "charting/analysis/ReportGrid.h"
#include "charting/chart/PatternRecog.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Language.h"
#include "charting/datasources/DataSourceIds.h"
#include "charting/datasources/IDirectDataSource.h"
#include "charting/datasources/IRSChart.h"
#include "charting/datasources/IRSChartData.h"
#include "charting/datasources/IRSPortfolio.h"
#include "charting/datasources/metastock/MS.h"
#include "charting/datasources/metastock/MetaStockServices.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/OleDate.h"
#include "tests/charting/analysis/BullishPTestDatabase.h"
#include "tests/charting/analysis/MetaStockFolders.h"
#include "tests/support/MetaStockLocks.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SecondProcess.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <QSet>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

constexpr int kDays = 160;
constexpr int kSecurities = 30;   // a folder's, beside one without records
constexpr int kThreads = 4;
const QDate kFirstDay(2020, 1, 1);

class RunWindows : public IBullishPWindows
{
public:
    void SetCurrentChart(const QString &code) override { charts.append(code); }
    void showLoggedErrors(const QString &errors) override { loggedErrors = errors; }
    void SetStatusText(const QString &text) override { statusTexts.append(text); }

    QStringList charts;
    QStringList statusTexts;
    QString loggedErrors;
};

// The MetaStock source's services, counting the charts its workers' side read and noting the
// charts they hand back to the calling thread.
class CountingServices : public MetaStockServices
{
public:
    std::shared_ptr<IDirectDataSource> createWorkerSource(int32_t sourceId,
                                                          const std::shared_ptr<JetDatabase> &db) override
    {
        std::shared_ptr<IDirectDataSource> source = MetaStockServices::createWorkerSource(sourceId, db);
        return source ? std::make_shared<Counted>(source, *this) : nullptr;
    }

    QSet<int32_t> handedBack()
    {
        const std::lock_guard lock(m_mutex);
        return m_handedBack;
    }

    std::atomic<int> readOnWorkers{0};

private:
    struct Counted : IDirectDataSource
    {
        Counted(std::shared_ptr<IDirectDataSource> source, CountingServices &services)
            : source(std::move(source)), services(services)
        {
        }
        std::unique_ptr<IRSChartData> GetChartData(int32_t chartId, const QString &chartCode, const Variant &start,
                                                   const Variant &end) override
        {
            std::unique_ptr<IRSChartData> data;
            try {
                data = source->GetChartData(chartId, chartCode, start, end);
            } catch (...) {
                const std::lock_guard lock(services.m_mutex);
                services.m_handedBack.insert(chartId);
                throw;
            }
            ++services.readOnWorkers;
            return data;
        }
        std::unique_ptr<IRSChart> GetCharts(const Variant &portfolioId, const Variant &topLevelOnly) override
        {
            return source->GetCharts(portfolioId, topLevelOnly);
        }
        std::unique_ptr<IRSChart> GetChartsFromChartID(int32_t chartId, const QString &chartCode) override
        {
            return source->GetChartsFromChartID(chartId, chartCode);
        }
        std::unique_ptr<IRSPortfolio> GetPortfolios() override { return source->GetPortfolios(); }
        QString ChartCodeFieldName() override { return source->ChartCodeFieldName(); }
        QString ChartIDFieldName() override { return source->ChartIDFieldName(); }
        int32_t SourceID() override { return source->SourceID(); }
        QString SourceName() override { return source->SourceName(); }

        std::shared_ptr<IDirectDataSource> source;
        CountingServices &services;
    };

    std::mutex m_mutex;
    QSet<int32_t> m_handedBack;
};

// Two folders of the "Online" source read by bullish-percent runs over the program's facade:
// a run on several threads reads the charts of folders it holds open on its workers and hands
// the charts it takes before the calling thread has opened their folder back to it, as it does
// a chart whose read fails (A05's file is gone). A folder holds more charts than the workers
// take ahead, so that some are read on the workers.
struct MetaStockRun
{
    MetaStockRun()
    {
        DataSourceServices::install(&services);
        QString code = QStringLiteral("0409");
        Language::InitialiseLanguage(QString::fromUtf8(CORVANE_SOURCE_DIR) + QStringLiteral("/resources"), code);
        // The last security of each folder has no records.
        MetaStockFolders::writeWandering(root.path() + u'/', QStringLiteral("A"), 0, kSecurities + 1, kSecurities,
                                         kDays, kFirstDay);
        MetaStockFolders::writeWandering(root.path() + QStringLiteral("/Sub/"), QStringLiteral("B"), 100,
                                         kSecurities + 1, kSecurities, kDays, kFirstDay);
        MetaStockFolders::useAsOnlineSource(data, root.path());
        // A security whose data file went after the mirror: its reads fail.
        EXPECT_TRUE(QFile::remove(root.path() + QStringLiteral("/F6.DAT")));
        JetStatement portfolios(data.db(), u"SELECT nPortfolioID FROM Portfolio WHERE nDirectDataSourceID = ?");
        portfolios.bindAll({DataSourceIds::Online});
        QList<int32_t> ids;
        while (portfolios.next())
            ids.append(int32_t(portfolios.columnInt64(0)));
        portfolioIds = ids;
        for (int32_t id : ids) {
            const int32_t bp = data.addBullishPChart(QStringLiteral("BP%1").arg(id));
            const int32_t rs = data.addBullishPChart(QStringLiteral("RS%1").arg(id));
            EXPECT_FALSE(data.db().execute(u"UPDATE Portfolio SET nBullishPChartID = ?, nRSBullishPChartID = ?"
                                           u" WHERE nPortfolioID = ?",
                                           {bp, rs, id}));
            bullishCharts << bp << rs;
            bullishCodes << QStringLiteral("BP%1").arg(id) << QStringLiteral("RS%1").arg(id);
        }
        JetStatement average(data.db(), u"SELECT nChartID FROM Charts WHERE sMSSymbol = 'A00'");
        EXPECT_TRUE(average.next());
        averageId = int32_t(average.columnInt64(0)) + DataSourceIds::CompositeOffset;
    }
    ~MetaStockRun() { DataSourceServices::install(nullptr); }

    BullishPRun::Outcome run(RunWindows &windows, int threads)
    {
        EXPECT_FALSE(data.db().execute(u"UPDATE Charts SET nBullishValue = NULL, nRSBullishValue = NULL"));
        for (int32_t bp : bullishCharts)
            EXPECT_FALSE(data.db().execute(u"DELETE FROM DataDaily WHERE nChartID = ?", {bp}));
        BullishPRunSettings s;
        s.selection = BullishP::kSelectAll;
        const double first = OleDate::fromDate(kFirstDay);
        for (int day = kDays - 100; day < kDays; day += 5)
            s.dates.append(first + day);
        s.marketAverageId = averageId;
        s.marketAverageCode = QStringLiteral("A00");
        BullishPRun run(data.facade(), windows);
        ChartModelOptions options;
        options.nBPIgnoreWeeks = 2;
        run.setOptions(options);
        run.setProgramFolder(data.env().programDir());
        run.setThreads(threads);
        const BullishPRun::Outcome outcome = run.Calculate(s);
        CorvaneGen::gbAbort = false;
        return outcome;
    }

    QStringList stored() { return data.storedValues(); }

    // Bullish % runs on one thread and on many leave A03 out, name it and store it as left out
    // in both sets; only the chart whose file went before the mirror tells of its failed reads,
    // once a set.
    void expectRunsLeaveOutA03()
    {
        for (const int threads : {1, kThreads}) {
            SCOPED_TRACE(threads);
            prompts.notices.clear();
            RunWindows windows;
            EXPECT_EQ(run(windows, threads), BullishPRun::Outcome::Completed);
            const QString report = windows.statusTexts.value(windows.statusTexts.size() - 1);
            EXPECT_TRUE(report.contains(kA03LeftOut)) << report.toStdString();
            EXPECT_EQ(stored().filter(QRegularExpression(QStringLiteral("^A03 "))),
                      QStringList{QStringLiteral("A03 -2 -2")});
            EXPECT_EQ(stored().filter(QRegularExpression(QStringLiteral("^A04 [01] [01]$"))).size(), 1);
            EXPECT_EQ(prompts.notices.size(), 2) << prompts.notices.join(u'\n').toStdString();
        }
    }
    static inline const QString kA03LeftOut = QStringLiteral(
        "1 chart(s) were left out: another program held their data, or removed their security, when they were read "
        "(A03).");

    CountingServices services;
    MetaStockFolders::RecordedPrompts prompts;
    QTemporaryDir root;
    BullishPTestDatabase data;
    QList<int32_t> bullishCharts;
    QStringList bullishCodes;
    QList<int32_t> portfolioIds;
    int32_t averageId = 0;
};

TEST(ParallelMetaStockRunTest, BullishPercentRunOverFoldersStoresTheSameOnOneThreadAndOnMany)
{
    MetaStockRun f;
    ASSERT_EQ(f.bullishCharts.size(), 4) << "a portfolio for each folder";
    RunWindows one;
    ASSERT_EQ(f.run(one, 1), BullishPRun::Outcome::Completed);
    EXPECT_EQ(f.services.readOnWorkers, 0);
    const QStringList expected = f.stored();
    const QStringList noticesOnOne = f.prompts.notices;
    f.prompts.notices.clear();
    EXPECT_EQ(MS::OpenFolderCount(), 0) << "the run let its folders go";

    RunWindows many;
    ASSERT_EQ(f.run(many, kThreads), BullishPRun::Outcome::Completed);
    EXPECT_EQ(f.stored(), expected);
    EXPECT_EQ(many.charts, one.charts);
    EXPECT_EQ(many.loggedErrors, one.loggedErrors);
    EXPECT_GT(f.services.readOnWorkers, 0);
    // The failed reads' notices (one a set) come from the calling thread, as on one thread.
    EXPECT_EQ(f.prompts.notices, noticesOnOne);
    EXPECT_EQ(noticesOnOne.size(), 2);
    EXPECT_EQ(MS::OpenFolderCount(), 0);
    // Something worth comparing: the folders' charts got states and every bullish chart a series.
    EXPECT_EQ(one.charts.size(), 2 * (kSecurities + 1));
    EXPECT_EQ(expected.filter(QRegularExpression(QStringLiteral("^[AB]\\d\\d [01] (-1|[01])$"))).size(),
              2 * kSecurities - 1);
    for (const QString &chart : f.bullishCodes)
        EXPECT_FALSE(expected.filter(QRegularExpression(u'^' + chart + QStringLiteral(" \\d"))).isEmpty()) << chart.toStdString();
}

// The workers start on the charts of folders the calling thread has not reached yet: they read
// them all, and hand back only the chart whose read fails.
TEST(ParallelMetaStockRunTest, WorkersReadEveryFolderFromTheFirstChart)
{
    MetaStockRun f;
    JetStatement gone(f.data.db(), u"SELECT nChartID FROM Charts WHERE sMSSymbol = 'A05'");
    ASSERT_TRUE(gone.next());
    const auto goneId = int32_t(gone.columnInt64(0));
    RunWindows many;
    ASSERT_EQ(f.run(many, kThreads), BullishPRun::Outcome::Completed);
    const QSet<int32_t> handedBack = f.services.handedBack();
    EXPECT_EQ(handedBack.size(), 1);
    EXPECT_TRUE(handedBack.contains(goneId) || handedBack.contains(goneId + DataSourceIds::CompositeOffset));
    EXPECT_GT(f.services.readOnWorkers, 0);
    EXPECT_EQ(MS::OpenFolderCount(), 0) << "the run let its folders go";
}

// A folder gone after the mirror: its charts say so as they are read, as often and in the same
// order on many threads as on one, and the other folder's charts still read on the workers.
TEST(ParallelMetaStockRunTest, FolderThatDoesNotOpenSaysSoAsOnOneThread)
{
    MetaStockRun f;
    ASSERT_TRUE(QDir(f.root.path() + QStringLiteral("/Sub")).removeRecursively());
    RunWindows one;
    ASSERT_EQ(f.run(one, 1), BullishPRun::Outcome::Completed);
    const QStringList expected = f.stored();
    const QStringList noticesOnOne = f.prompts.notices;
    f.prompts.notices.clear();
    RunWindows many;
    ASSERT_EQ(f.run(many, kThreads), BullishPRun::Outcome::Completed);
    EXPECT_EQ(f.stored(), expected);
    EXPECT_EQ(many.charts, one.charts);
    EXPECT_EQ(f.prompts.notices, noticesOnOne);
    EXPECT_GT(noticesOnOne.filter(QStringLiteral("Sub")).size(), 0) << noticesOnOne.join(u'\n').toStdString();
    EXPECT_GT(f.services.readOnWorkers, 0);
    EXPECT_EQ(MS::OpenFolderCount(), 0);
}

// The downloader holds A03's data file for the whole of the runs: a run on one thread and one on
// many leave out only that chart, without its load-failure message, and name it in their report.
TEST(ParallelMetaStockRunTest, ARunLeavesOutAChartTheDownloaderHoldsAndNamesIt)
{
    MetaStockRun f;
    const LockWaitFor brief(std::chrono::milliseconds(300));
    WriterPause pause(MetaStockFile::Step::RecordWritten, QStringLiteral("F4.DAT"));
    std::thread store([&f] {
        CMetaStockWriter writer;
        if (writer.OpenDirectory(f.root.path()) == 0 && writer.FindSecurity(QStringLiteral("A03")) == 0)
            writer.AppendRecord(20300101, 0, 1, 1, 1, 1, 1, 0);
        writer.CloseDirectory();
    });
    ASSERT_TRUE(pause.Reached());
    f.expectRunsLeaveOutA03();
    pause.Release();
    store.join();
}

// The windows of a Pattern Recognizer search, keeping what it tells.
class SearchWindows : public IAnalysisWindows
{
public:
    void SetStatusText(const QString &text) override { texts.append(text); }

    QStringList texts;
};

// The downloader removes A03 from folder A while a chart of the folder keeps it open (as the
// chart window does): a bullish % run, on one thread and on many, and a Pattern Recognizer
// search leave A03 out and name it, store nothing for it and tell of no failed read.
TEST(ParallelMetaStockRunTest, RunsLeaveOutAndNameASecurityAnotherProgramRemoved)
{
    if (const QString folder = SecondProcess::ChangeAsked(); !folder.isEmpty()) {
        CMetaStockWriter writer;
        ASSERT_EQ(writer.OpenDirectory(folder), 0);
        ASSERT_EQ(writer.DeleteSecurity(QStringLiteral("A03")), 0);
        writer.CloseDirectory();
        return;
    }
    MetaStockRun f;
    const auto chartOf = [&f](const QString &symbol) {
        JetStatement chart(f.data.db(), u"SELECT nChartID FROM Charts WHERE sMSSymbol = ?");
        chart.bindAll({symbol});
        EXPECT_TRUE(chart.next()) << symbol.toStdString();
        return int32_t(chart.columnInt64(0));
    };
    const int32_t removed = chartOf(QStringLiteral("A03"));
    int32_t dirId = 0;
    uint8_t dirNo = 0;
    MS::OpenChartsDirectory(chartOf(QStringLiteral("A01")), dirId, dirNo);
    ASSERT_NE(dirNo, 0);
    ASSERT_TRUE(SecondProcess::Change(f.root.path()));

    f.expectRunsLeaveOutA03();

    JetStatement folderA(f.data.db(), u"SELECT nPortfolioID FROM PortfolioCharts WHERE nChartID = ?");
    folderA.bindAll({removed});
    ASSERT_TRUE(folderA.next());
    f.prompts.notices.clear();
    PatternRecogCriteria c;
    c.bFind = true;
    c.nSearchPortfolioID = int32_t(folderA.columnInt64(0));
    c.nOutputPortfolioID = f.data.addPortfolio(QStringLiteral("Found"), {}, 0);
    c.nSaveTo = 2;
    c.nReversalChoice = -2;
    c.oPatterns.push_back(PatternRecog::CreatePattern(PatternRecog::DoubleTop));
    c.dteFrom = OleDate::fromDate(kFirstDay) + 60;
    SearchWindows search;
    PatternRecog::Calculate(c, f.data.facade(), &search);
    CorvaneGen::gbAbort = false;
    EXPECT_TRUE(search.texts.value(search.texts.size() - 1).contains(MetaStockRun::kA03LeftOut))
        << search.texts.join(u'\n').toStdString();
    EXPECT_FALSE(f.data.members(c.nOutputPortfolioID).contains(removed));
    EXPECT_EQ(f.prompts.notices.size(), 1) << f.prompts.notices.join(u'\n').toStdString();
    MS::CloseDirectory(dirNo, dirId);
    EXPECT_EQ(MS::OpenFolderCount(), 0);
}

// The chart status report over a folder's portfolio: a worker keeps its chart models from
// chart to chart, also past a chart handed back.
TEST(ParallelMetaStockRunTest, ChartStatusReportOverAFolderIsTheSameOnOneThreadAndOnMany)
{
    MetaStockRun f;
    ASSERT_FALSE(f.portfolioIds.isEmpty());
    const auto report = [&](int threads) {
        ChartPipelineThreads::setForced(threads);
        PatternRecogCriteria c;
        c.bReport = true;
        c.nSearchPortfolioID = f.portfolioIds.back();
        c.nReversalChoice = -2;
        c.nMarketAverageID = f.averageId;
        c.sMarketAverageCode = QStringLiteral("A00");
        for (int id : {PatternRecog::DoubleTop, PatternRecog::DoubleBottom})
            c.oPatterns.push_back(PatternRecog::CreatePattern(id));
        c.oRSPatterns.push_back(PatternRecog::CreatePattern(PatternRecog::RSBullish));
        c.dteFrom = OleDate::fromDate(kFirstDay) + 60;
        c.nReportSort = PatternRecog::SortByChart;
        c.nReportInclude = PatternRecog::IncludeAll;
        IAnalysisWindows windows;
        std::shared_ptr<ReportGrid> grid;
        EXPECT_FALSE(PatternRecog::ChartStatusReport(c, f.data.facade(), &windows, &grid));
        ChartPipelineThreads::setForced(0);
        QStringList rows;
        for (int32_t row = 0; grid && row <= grid->maxRows(); ++row) {
            QStringList line;
            for (int32_t col = 0; col <= grid->maxCols(); ++col)
                line << grid->text(col, row);
            rows << line.join(u'|');
        }
        return rows;
    };
    const QStringList one = report(1);
    const int readOnOne = f.services.readOnWorkers;
    const QStringList many = report(kThreads);
    EXPECT_EQ(many, one);
    EXPECT_GT(f.services.readOnWorkers, readOnOne);
    EXPECT_GE(one.size(), kSecurities) << one.join(u'\n').toStdString();
}

} // namespace
