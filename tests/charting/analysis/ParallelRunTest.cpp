/*
 * Runs the bullish-percent calculation, the pattern scan, the chart status report and the system
 * test on one thread and again on four, and compares the outcomes; one test instead looks at the
 * box scale reads of a four-thread run. Portfolios fills a test database with generated prices and
 * resets the stored values before each bullish-percent run, while ScanRuns builds on it and forces
 * the thread count for the other three. The window classes record what a run shows and press
 * Cancel by setting the global CorvaneGen::gbAbort, which run() and find() clear afterwards so
 * that the next run starts uncancelled.
 */
#include "charting/analysis/BullishP.h"
#include "charting/analysis/BullishPRun.h"
#include "charting/analysis/ChartPipeline.h"
#include "charting/analysis/IAnalysisWindows.h"
#include "charting/analysis/IBullishPWindows.h"
#include "charting/analysis/PatternRecogScan.h"
#include "charting/analysis/ReportGrid.h"
#include "charting/analysis/SystemTester.h"
#include "charting/analysis/SystemTesterParameters.h"
#include "charting/analysis/TradeCriteria.h"
#include "charting/chart/BoxScaleMessages.h"
#include "charting/chart/JetBoxScaleStore.h"
#include "charting/chart/PatternRecog.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Language.h"
#include "platform/jet/JetStatement.h"
#include "tests/charting/analysis/BullishPTestDatabase.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <mutex>

#include <gtest/gtest.h>

namespace {

constexpr double kDay0 = 38047;   // 1 March 2004
// Must stay above 100, because settings() counts back a hundred days from the end: 160 - 100 puts
// its first date on day 60.
constexpr int kDays = 160;
// The codes C00 to C23 follow from this count. The portfolio slices and the expressions that look
// for stored rows rely on that range, so they have to change with it.
constexpr int kCharts = 24;
constexpr int kManyThreads = 4;

// The progress window as a run sees it; Cancel is pressed while the chart of cancelAt is taken.
class RunWindows : public IBullishPWindows
{
public:
    void SetCurrentChart(const QString &code) override
    {
        charts.append(code);
        // The code is appended before the comparison, so cancelAt counts from one: with 7, the
        // seventh chart is still in the list when the flag goes up. The default 0 does not match,
        // as the list holds at least one entry here.
        if (charts.size() == cancelAt)
            CorvaneGen::gbAbort = true;
    }
    void showLoggedErrors(const QString &errors) override { loggedErrors = errors; }
    void SetAborted() override { ++aborted; }

    qsizetype cancelAt = 0;
    QStringList charts;
    QString loggedErrors;
    int aborted = 0;
};

// Closes wandering up and down by whole boxes, different for every seed.
QList<double> walk(uint32_t seed)
{
    QList<double> closes;
    double close = 50 + double(seed % 20);
    for (int day = 0; day < kDays; ++day) {
        // Unsigned arithmetic wraps around on overflow, so a seed gives the same closes each time
        // and both runs see identical prices.
        seed = seed * 1664525u + 1013904223u;
        // The top byte modulo 7 lies between 0 and 6, which makes the step -3 to 3. A top byte of
        // 200 leaves 4, so the close rises by 1.
        const int step = int((seed >> 24) % 7) - 3;
        // The floor of 5 keeps a long fall from reaching zero or negative prices.
        close = std::max(5.0, close + step);
        closes.append(close);
    }
    return closes;
}

// Three overlapping portfolios, each with a standard and a relative-strength bullish-percent
// chart, over charts of their own prices and a market average.
struct Portfolios
{
    Portfolios()
    {
        QString code = QStringLiteral("0409");
        Language::InitialiseLanguage(QString::fromUtf8(CORVANE_SOURCE_DIR) + QStringLiteral("/resources"), code);
        average = data.addChart(QStringLiteral("AVG"), walk(7), kDay0);
        QList<int32_t> charts;
        for (int i = 0; i < kCharts; ++i)
            charts.append(data.addChart(QStringLiteral("C%1").arg(i, 2, 10, QLatin1Char('0')), walk(uint32_t(i) * 97 + 3), kDay0));
        // The slices are C00 to C13, C08 to C19 and C04 to C23. Charts C08 to C13 belong to all
        // three, so one run meets the same member under several portfolios.
        const QList<QList<int32_t>> members = {charts.mid(0, 14), charts.mid(8, 12), charts.mid(4)};
        for (qsizetype p = 0; p < members.size(); ++p) {
            const int32_t bp = data.addBullishPChart(QStringLiteral("BP%1").arg(p));
            const int32_t rs = data.addBullishPChart(QStringLiteral("RS%1").arg(p));
            bullishCharts << bp << rs;
            data.addPortfolio(QStringLiteral("P%1").arg(p), members[p], bp, rs);
        }
    }

    // Both sets, on every fifth day of the last hundred, clearing the period first.
    BullishPRunSettings settings() const
    {
        BullishPRunSettings s;
        s.selection = BullishP::kSelectAll;
        // Gives the twenty dates on days 60, 65 and so on up to 155, all inside the period that is
        // cleared first.
        for (int day = kDays - 100; day < kDays; day += 5)
            s.dates.append(kDay0 + day);
        s.clearExisting = true;
        s.periodFrom = kDay0;
        s.periodTo = kDay0 + kDays;
        s.marketAverageId = average;
        s.marketAverageCode = QStringLiteral("AVG");
        return s;
    }

    BullishPRun::Outcome run(RunWindows &windows, int threads)
    {
        // Every run starts from the same database.
        EXPECT_FALSE(data.db().execute(u"UPDATE Charts SET nBullishValue = NULL, nRSBullishValue = NULL"));
        // The series of the six bullish-percent charts go as well. Otherwise the second run could
        // pass on values the first one left behind.
        for (int32_t bp : bullishCharts)
            EXPECT_FALSE(data.db().execute(u"DELETE FROM DataDaily WHERE nChartID = ?", {bp}));
        BullishPRun run(data.facade(), windows);
        ChartModelOptions options;
        options.nBPIgnoreWeeks = 2;
        run.setOptions(options);
        run.setProgramFolder(data.env().programDir());
        run.setThreads(threads);
        const BullishPRun::Outcome outcome = run.Calculate(settings());
        // A cancelled run leaves the global flag set, and the next run in the same test would find
        // it.
        CorvaneGen::gbAbort = false;
        return outcome;
    }

    QStringList stored() { return data.storedValues(); }

    BullishPTestDatabase data;
    int32_t average = 0;
    QList<int32_t> bullishCharts;
};

// The one-thread run comes first and supplies the expected rows, messages, chart order and logged
// errors. Two disturbances are set up beforehand, so the comparison also covers the paths on which
// a member fails.
TEST(ParallelRunTest, BullishPercentRunStoresTheSameOnOneThreadAndOnMany)
{
    Portfolios f;
    // The latest state of one member cannot be recorded: the collected errors must match too.
    ASSERT_FALSE(f.data.db().execute(QStringLiteral(
        "CREATE TRIGGER RefuseC05 BEFORE UPDATE OF nBullishValue ON Charts "
        "WHEN OLD.sCode = 'C05' AND NEW.nBullishValue IS NOT NULL "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    // This empty file lies in the folder that run() hands over through setProgramFolder(), so it
    // has to exist before the first run.
    QFile marker(f.data.env().programDir() + QStringLiteral("/IgnoreB%Errors.dat"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    // Another member names a box scale that is not there: its message must show on this
    // thread, as often as on one thread.
    ASSERT_FALSE(f.data.db().execute(u"UPDATE Charts SET nBoxGridPaperID = 999 WHERE sCode = 'C11'"));
    QStringList messages;
    QThread *const calling = QThread::currentThread();
    // A message raised on another thread gets a suffix. The one-thread list has none, so a message
    // from a worker makes the two lists differ even when its title and its place are right.
    BoxScaleMessages::setPresenter([&](const BoxScaleMessages::Message &message) {
        messages << message.title + (QThread::currentThread() == calling ? QString() : QStringLiteral(" elsewhere"));
    });

    RunWindows one;
    // The reset inside run() writes NULL, which the trigger lets through because it fires for a
    // new value that is not NULL. C05 is therefore refused when its state is stored, not when it
    // is cleared.
    ASSERT_EQ(f.run(one, 1), BullishPRun::Outcome::Completed);
    const QStringList expected = f.stored();
    const QStringList expectedMessages = messages;
    messages.clear();
    RunWindows many;
    ASSERT_EQ(f.run(many, kManyThreads), BullishPRun::Outcome::Completed);
    // The presenter refers to local variables of this test, so it is taken out before they go.
    BoxScaleMessages::setPresenter({});
    EXPECT_EQ(messages, expectedMessages);
    EXPECT_FALSE(expectedMessages.isEmpty());

    EXPECT_EQ(f.stored(), expected);
    EXPECT_EQ(many.charts, one.charts);
    EXPECT_EQ(many.loggedErrors, one.loggedErrors);
    // The two error texts were found equal above, so this one check shows that both runs reported
    // the refused chart.
    EXPECT_TRUE(one.loggedErrors.contains(QStringLiteral("C05")));
    // The run stored something worth comparing: states of both kinds and every series.
    EXPECT_FALSE(expected.filter(QRegularExpression(QStringLiteral("^C\\d\\d 1 "))).isEmpty());
    // A stored row of a member is its code followed by its two states, as in "C03 0 1". This looks
    // for a first state of 0, the line above for a 1.
    EXPECT_FALSE(expected.filter(QRegularExpression(QStringLiteral("^C\\d\\d 0 "))).isEmpty());
    for (const char *chart : {"BP0", "RS0", "BP1", "RS1", "BP2", "RS2"})
        EXPECT_FALSE(expected.filter(QRegularExpression(QLatin1String("^%1 ").arg(QLatin1String(chart)))).isEmpty()) << chart;
}

// Cancels both runs at the same chart. With several threads, later charts may already be in work
// when Cancel comes, and nothing of them may reach the database or the window.
TEST(ParallelRunTest, BullishPercentRunCancelledHalfWayLeavesWhatOneThreadLeaves)
{
    Portfolios f;
    RunWindows one;
    // The first portfolio has fourteen members, so Cancel falls in the middle of it, on C06.
    one.cancelAt = 7;
    ASSERT_EQ(f.run(one, 1), BullishPRun::Outcome::Aborted);
    const QStringList expected = f.stored();
    RunWindows many;
    many.cancelAt = 7;
    ASSERT_EQ(f.run(many, kManyThreads), BullishPRun::Outcome::Aborted);

    EXPECT_EQ(f.stored(), expected);
    EXPECT_EQ(many.charts, one.charts);
    EXPECT_EQ(many.aborted, 1);
    // The members taken up to Cancel keep their states; no series is written, no later chart
    // is touched.
    EXPECT_EQ(many.charts.size(), 7);
    // C00 to C06 carry both of their states.
    EXPECT_EQ(expected.filter(QRegularExpression(QStringLiteral("^C0[0-6] [01] [01]$"))).size(), 7);
    // The other 24 - 7 = 17 charts show two empty values, which leaves just the two separating
    // spaces after the code.
    EXPECT_EQ(expected.filter(QRegularExpression(QStringLiteral("^C(0[7-9]|1\\d|2\\d)  $"))).size(), kCharts - 7);
    // A digit after the code of a bullish-percent chart would mean that a value of its series had
    // been written.
    EXPECT_TRUE(expected.filter(QRegularExpression(QStringLiteral("^(BP|RS)\\d \\d"))).isEmpty());
}

// The box scale of the test database, noting every read by what it reads.
class NotedBoxScales : public JetBoxScaleStore
{
public:
    using JetBoxScaleStore::JetBoxScaleStore;

    // Each override notes the read before passing it on, so a read that fails is counted too.
    RtStatus readGridPaper(int32_t id, std::optional<GridPaperRecord> &row) override
    {
        note(QStringLiteral("paper %1").arg(id));
        return JetBoxScaleStore::readGridPaper(id, row);
    }
    RtStatus readIncrements(int32_t id, std::vector<GridIncrementRecord> &rows) override
    {
        note(QStringLiteral("increments %1").arg(id));
        return JetBoxScaleStore::readIncrements(id, rows);
    }
    RtStatus readGridPapers(std::vector<GridPaperRecord> &rows) override
    {
        note(QStringLiteral("papers"));
        return JetBoxScaleStore::readGridPapers(rows);
    }
    RtStatus readOptions(const QStringList &columns, QVariantList &values) override
    {
        // The column names are part of the note, so reading different options does not count as a
        // repeated read.
        note(QStringLiteral("options ") + columns.join(u','));
        return JetBoxScaleStore::readOptions(columns, values);
    }

    QStringList reads()
    {
        // Returns a copy made under the lock, which the caller can go through without holding it.
        const std::lock_guard guard(m_lock);
        return m_reads;
    }

private:
    // Reads can come from several threads at once. The lock covers the append alone, so the
    // database reads themselves are not forced into a sequence.
    void note(const QString &read)
    {
        const std::lock_guard guard(m_lock);
        m_reads.append(read);
    }

    std::mutex m_lock;
    QStringList m_reads;
};

TEST(ParallelRunTest, BullishPercentRunOnManyThreadsReadsEachBoxScaleRowOnce)
{
    Portfolios f;
    auto boxScales = std::make_shared<NotedBoxScales>(f.data.path());
    // Set after the fixture has built its data and before the run. The test keeps its own pointer
    // to ask for the notes afterwards.
    BoxScaleStore::setCurrent(boxScales);
    RunWindows many;
    ASSERT_EQ(f.run(many, kManyThreads), BullishPRun::Outcome::Completed);

    // The relative-strength charts stand on the default table ladder of the new database.
    const QStringList reads = boxScales->reads();
    // Without this check, a run that read no increments at all could pass the comparison below.
    EXPECT_FALSE(reads.filter(QRegularExpression(QStringLiteral("^increments \\d+$"))).isEmpty());
    // A set drops duplicates, so equal sizes mean that no read was repeated. On failure the whole
    // list is printed.
    EXPECT_EQ(QSet<QString>(reads.cbegin(), reads.cend()).size(), reads.size())
        << reads.join(QStringLiteral(" | ")).toStdString();
}

// The scan's and the tester's windows: the status texts, the report, Cancel after a number of
// charts.
class ScanWindows : public IAnalysisWindows
{
public:
    void SetStatusText(const QString &text) override { texts << text; }
    void SetAborted() override { aborted = true; }
    void DoEvents() override
    {
        // The count starts at one, so the default of -1 does not match and the run goes to its
        // end.
        if (++events == cancelAfter)
            CorvaneGen::gbAbort = true;
    }
    void showReport(const std::shared_ptr<ReportGrid> &grid) override { report = grid; }

    int cancelAfter = -1;
    int events = 0;
    bool aborted = false;
    QStringList texts;
    std::shared_ptr<ReportGrid> report;
};

// Every cell of a report, row by row.
QStringList cells(const ReportGrid &grid)
{
    QStringList all;
    // Both limits are inclusive and row 0 holds the headings, so a report without data still gives
    // one line.
    for (int32_t row = 0; row <= grid.maxRows(); ++row) {
        QStringList line;
        for (int32_t col = 0; col <= grid.maxCols(); ++col)
            line << grid.text(col, row);
        all << line.join(u'|');
    }
    return all;
}

PatternArray patterns(std::initializer_list<int> ids)
{
    PatternArray list;
    for (int id : ids)
        list.push_back(PatternRecog::CreatePattern(id));
    return list;
}

// The scan, the chart status report and the system test over one portfolio of the charts, each
// run with the thread count forced.
struct ScanRuns : Portfolios
{
    ScanRuns()
    {
        QList<int32_t> charts;
        // The pattern takes the generated members and leaves out the market average and the BP and
        // RS charts. Sorting by id fixes the order of the portfolio.
        JetStatement q(data.db(), u"SELECT nChartID FROM Charts WHERE sCode LIKE 'C%' ORDER BY nChartID");
        while (q.next())
            charts.append(int32_t(q.columnInt64(0)));
        search = data.addPortfolio(QStringLiteral("Search"), charts, 0);
        output = data.addPortfolio(QStringLiteral("Output"), {}, 0);
    }
    // The forced count is not tied to this object, so it is taken back here for the tests that
    // follow.
    ~ScanRuns() { ChartPipelineThreads::setForced(0); }

    // One set of criteria serves both kinds of run, with exactly one of bFind and bReport set.
    // Since bAnd is on, a match needs the double top and the bullish relative strength together.
    PatternRecogCriteria criteria(bool find) const
    {
        PatternRecogCriteria c;
        c.bFind = find;
        c.bReport = !find;
        c.nSearchPortfolioID = search;
        c.nOutputPortfolioID = output;
        c.nSaveTo = 1;
        c.nReversalChoice = -2;
        c.nMarketAverageID = average;
        c.sMarketAverageCode = QStringLiteral("AVG");
        c.oPatterns = patterns({PatternRecog::DoubleTop});
        c.oRSPatterns = patterns({PatternRecog::RSBullish});
        c.bAnd = true;
        c.dteFrom = kDay0 + 60;
        c.nReportSort = PatternRecog::SortByChart;
        c.nReportInclude = PatternRecog::IncludeAll;
        return c;
    }

    // What the Find scan left: its count, the output portfolio's members in order, the texts.
    QStringList find(int threads, ScanWindows &windows)
    {
        ChartPipelineThreads::setForced(threads);
        PatternRecogCriteria c = criteria(true);
        const int32_t matches = PatternRecog::Calculate(c, data.facade(), &windows);
        CorvaneGen::gbAbort = false;
        // The count comes first, then the members, then the texts. The tests read the list by
        // position.
        QStringList result{QString::number(matches)};
        for (int32_t member : data.members(output))
            result << QString::number(member);
        return result + windows.texts;
    }

    QStringList report(int threads)
    {
        ChartPipelineThreads::setForced(threads);
        PatternRecogCriteria c = criteria(false);
        ScanWindows windows;
        std::shared_ptr<ReportGrid> grid;
        EXPECT_FALSE(PatternRecog::ChartStatusReport(c, data.facade(), &windows, &grid));
        // Without a grid the list is empty. Two empty lists would compare equal, which is why the
        // test also checks the size.
        return grid ? cells(*grid) : QStringList();
    }

    QStringList systemTest(int threads)
    {
        ChartPipelineThreads::setForced(threads);
        TradeCriteria buy, sell;
        for (TradeCriteria *rule : {&buy, &sell}) {
            rule->setTiming(1);
            rule->setTrending(1);
            rule->setRSPatterns({});
        }
        buy.setPatterns(patterns({PatternRecog::DoubleTop}));
        sell.setPatterns(patterns({PatternRecog::DoubleBottom}));
        SystemTesterParameters parameters;
        parameters.PortfolioID = search;
        parameters.PortfolioName = QStringLiteral("Search");
        parameters.ReversalBoxes = -2;
        parameters.RSChartID = -1;
        parameters.TradeValue = *Money::fromDouble(1000);
        parameters.ClosePositions = true;
        ScanWindows windows;
        SystemTester tester(data.facade(), &windows);
        const auto results = tester.Calculate(buy, sell, parameters, true, true);
        EXPECT_TRUE(results);
        if (!results || !tester.report())
            return {};
        return cells(*tester.report())
            << QString::number(results->TotalTrades) << QString::number(Money::toDouble(results->AverageProfitLoss));
    }

    // The system test's rows with their total-row marks, as the report, detailed or not, keeps them.
    QStringList systemTestRows(int threads, bool detailed)
    {
        ChartPipelineThreads::setForced(threads);
        TradeCriteria buy, sell;
        for (TradeCriteria *rule : {&buy, &sell}) {
            rule->setTiming(1);
            rule->setTrending(1);
            rule->setRSPatterns({});
        }
        buy.setPatterns(patterns({PatternRecog::DoubleTop, PatternRecog::TripleTop}));
        sell.setPatterns(patterns({PatternRecog::DoubleBottom}));
        SystemTesterParameters parameters;
        parameters.PortfolioID = search;
        parameters.ReversalBoxes = -2;
        parameters.RSChartID = -1;
        parameters.TradeValue = *Money::fromDouble(1000);
        parameters.Brokerage = *Money::fromDouble(15);
        parameters.ShortSelling = true;
        ScanWindows windows;
        SystemTester tester(data.facade(), &windows);
        EXPECT_TRUE(tester.Calculate(buy, sell, parameters, true, detailed));
        if (!tester.report())
            return {};
        const ReportGrid &grid = *tester.report();
        QStringList rows = cells(grid);
        // cells() starts at row 0, so an index into the list is also the row number in the grid.
        for (int32_t row = 0; row < rows.size(); ++row)
            if (grid.totalRow(row))
                rows[row].prepend(QStringLiteral("total:"));
        return rows;
    }

    int32_t search = 0;
    int32_t output = 0;
};

TEST(ParallelRunTest, ScanReportAndSystemTestGiveTheSameOnOneThreadAndOnMany)
{
    ScanRuns f;
    ScanWindows one, many;
    const QStringList found = f.find(1, one);
    EXPECT_EQ(f.find(kManyThreads, many), found);
    EXPECT_GT(found.first().toInt(), 0);

    const QStringList report = f.report(1);
    EXPECT_EQ(f.report(kManyThreads), report);
    EXPECT_GT(report.size(), kCharts / 2);

    const QStringList tested = f.systemTest(1);
    EXPECT_EQ(f.systemTest(kManyThreads), tested);
    // The detailed report has at least one row for each chart, even for one without trades, so a
    // shorter list means charts were lost.
    EXPECT_GT(tested.size(), kCharts);
}

TEST(ParallelRunTest, SystemTestReportsOfBothKindsKeepTheirRowsAndTotalsOnManyThreads)
{
    ScanRuns f;
    for (const bool detailed : {true, false}) {
        const QStringList rows = f.systemTestRows(1, detailed);
        EXPECT_EQ(f.systemTestRows(kManyThreads, detailed), rows) << "detailed " << detailed;
        // Detailed, every chart with trades has a total row of its own above the grand total.
        EXPECT_GT(rows.filter(QStringLiteral("total:")).size(), detailed ? 2 : 0);
    }
}

TEST(ParallelRunTest, ScanCancelledHalfWayStopsThereAndSavesNoMatch)
{
    ScanRuns f;
    ScanWindows one, many;
    // Both runs stop at the twelfth of the 24 charts.
    one.cancelAfter = many.cancelAfter = kCharts / 2;
    const QStringList found = f.find(1, one);
    EXPECT_TRUE(one.aborted);
    // The count of matches before the Cancel, then no member.
    EXPECT_GT(found.value(0).toInt(), 0);
    // No member number stands between the count and the first status text, so the output portfolio
    // is empty.
    EXPECT_EQ(found.value(1), QStringLiteral("Initializing..."));
    EXPECT_EQ(f.find(kManyThreads, many), found);
    EXPECT_TRUE(many.aborted);
    EXPECT_EQ(many.texts.last(), QStringLiteral("Operation Aborted"));
    // Four threads must not call DoEvents() again once Cancel has been pressed.
    EXPECT_EQ(many.events, kCharts / 2);
}

} // namespace
