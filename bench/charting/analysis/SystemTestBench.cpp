// The pattern recognizer's Find scan and a system test over one portfolio of
// CORVANE_BENCH_CHARTS (1000) charts of CORVANE_BENCH_BARS (2500) daily bars on the shipped
// schema. The database is built once under CORVANE_BENCH_DIR (the system's temporary folder)
// and reused by later runs. Each runs on one thread and on every core (threads:0).
#include "bench/charting/analysis/BenchFacade.h"
#include "bench/support/BenchDatabase.h"
#include "bench/support/BenchFigures.h"
#include "charting/analysis/ChartPipeline.h"
#include "charting/analysis/IAnalysisWindows.h"
#include "charting/analysis/PatternRecogScan.h"
#include "charting/analysis/SystemTester.h"
#include "charting/analysis/SystemTesterParameters.h"
#include "charting/analysis/TradeCriteria.h"
#include "charting/chart/BoxScaleStore.h"
#include "charting/chart/PatternRecog.h"
#include "charting/datasources/CVNDatabase.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/OleDate.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Read during static initialisation, so the variables must be set before the program starts.
const int chartCount = BenchDatabase::envInt("CORVANE_BENCH_CHARTS", 1000);
const int barCount = BenchDatabase::envInt("CORVANE_BENCH_BARS", 2500);

double firstDay()
{
    return OleDate::fromDate(QDate(2000, 1, 3)); // a Monday
}

double dayOfBar(int b)
{
    return BenchDatabase::barDay(firstDay(), b);
}

QString databasePath()
{
    // The file is reused if it exists, with no check of its contents; after a change to
    // buildDatabase, delete it or change the name here.
    return BenchDatabase::path(QStringLiteral("systest_bench"), chartCount, barCount);
}

// Charts of week-day bars that wander up and down around their start price, box 0.5 and
// 3-box reversal; the portfolio "Search" holds them all, "Found" receives the scan's matches.
void buildDatabase(const QString &path)
{
    BenchDatabase::build(path, [](JetDatabase &db) {
        const auto check = BenchDatabase::check;
        check(db.execute(
            u"INSERT INTO Portfolio (sName, nDirectDataSourceID, bInvisible) VALUES (?, 0, 0)",
            {QStringLiteral("Search")}));
        // Read before "Found" is inserted. Taken later, it would be the id of "Found", and the
        // charts would land in the output portfolio instead of the searched one.
        const int64_t portfolio = db.lastInsertId();
        check(db.execute(
            u"INSERT INTO Portfolio (sName, nDirectDataSourceID, bInvisible) VALUES (?, 0, 0)",
            {QStringLiteral("Found")}));
        JetStatement chart(
            db, u"INSERT INTO Charts (sCode, sChartName, nDirectDataSourceID, bDeleted, nBoxValue,"
                u" nReversalBoxes) VALUES (?, ?, 0, 0, 5000, 3)");
        JetStatement member(db, u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)");
        JetStatement bar(db, BenchDatabase::insertBar());
        for (int c = 1; c <= chartCount; ++c) {
            const QString code = QStringLiteral("S%1").arg(c, 5, 10, QLatin1Char('0'));
            // The statement is reused for every chart, so it is reset before new values are bound.
            chart.reset();
            chart.bindAll({code, code});
            check(chart.exec());
            // Taken before the membership insert below, which would replace the last id; both that
            // row and the bars need it.
            const int64_t chartId = db.lastInsertId();
            member.reset();
            member.bindInt64(1, portfolio);
            member.bindInt64(2, chartId);
            check(member.exec());
            // The start price depends on the chart number and lies between 20 and 99: chart 5
            // starts at 25, and so does chart 85.
            BenchDatabase::addBars(db, bar, chartId, c, barCount, firstDay(), 20.0 + c % 80, 5000.0);
        }
    });
}

struct Fixture : BenchFacade
{
    Fixture() : BenchFacade(databasePath(), buildDatabase)
    {
        // One statement looks up both portfolios, with a reset between the two. An id stays 0 if
        // its portfolio is not there.
        JetStatement q(*facade.Database(), u"SELECT nPortfolioID FROM Portfolio WHERE sName = ?");
        q.bindAll({QStringLiteral("Search")});
        if (q.next())
            search = int32_t(q.columnInt64(0));
        q.reset();
        q.bindAll({QStringLiteral("Found")});
        if (q.next())
            found = int32_t(q.columnInt64(0));
    }
    int32_t search = 0;
    int32_t found = 0;
};

Fixture &fixture()
{
    // Created by the first benchmark that asks for it, before its timing loop starts, and kept
    // until the process ends.
    static Fixture f;
    return f;
}

// Creates new pattern objects on each call, in the order of the ids, so two iterations do not
// share a list.
PatternArray patterns(std::initializer_list<int> ids)
{
    PatternArray list;
    for (int id : ids)
        list.push_back(PatternRecog::CreatePattern(id));
    return list;
}

// Price breakouts of the last year, as a user looks for them.
void BM_PatternScanFind(benchmark::State &state)
{
    Fixture &f = fixture();
    // PatternRecog::Calculate takes no thread count, so the number is forced through a
    // process-wide setting. It has to be put back to 0 after the loop, or later benchmarks would
    // inherit it.
    ChartPipelineThreads::setForced(int(state.range(0)));
    IAnalysisWindows windows;
    int32_t matches = 0;
    const BenchFigures figures;
    for (auto _ : state) {
        // Filled in afresh for each iteration, so nothing that a scan changes in the criteria
        // reaches the next one.
        PatternRecogCriteria criteria;
        criteria.bFind = true;
        criteria.nSearchPortfolioID = f.search;
        criteria.nOutputPortfolioID = f.found;
        criteria.nSaveTo = 2;
        // These are calendar days, so the window covers about 260 week-day bars of each chart,
        // whatever the length of its history.
        criteria.dteFrom = dayOfBar(barCount - 1) - 365;
        criteria.nReversalChoice = -2;
        criteria.nMarketAverageID = -1;
        criteria.oPatterns = patterns(
            {PatternRecog::DoubleTop, PatternRecog::TripleTop, PatternRecog::BullishCatapult});
        criteria.bAnd = true;
        // Overwritten, not added up: the counter shows the matches of the last scan, however many
        // iterations ran.
        matches = PatternRecog::Calculate(criteria, f.facade, &windows);
    }
    figures.report(state, "scan", benchThreads(state.range(0)));
    ChartPipelineThreads::setForced(0);
    state.counters["matches"] = matches;
    state.counters["charts/s"] = benchmark::Counter(double(chartCount) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

// Double and triple tops buy, double and triple bottoms sell, over the whole history; the
// report variant also fills the detailed results grid.
void runSystemTest(benchmark::State &state, bool report)
{
    Fixture &f = fixture();
    // The tester is given no thread count either, so it is forced here and released after the
    // report, as in the scan.
    ChartPipelineThreads::setForced(int(state.range(0)));
    IAnalysisWindows windows;
    int32_t trades = 0;
    const BenchFigures figures;
    for (auto _ : state) {
        TradeCriteria buy, sell;
        // Both rules get the same timing and trending and no relative-strength patterns; only
        // their price patterns, set below, tell buying from selling.
        for (TradeCriteria *rule : {&buy, &sell}) {
            rule->setTiming(1);
            rule->setTrending(1);
            rule->setRSPatterns({});
        }
        buy.setPatterns(patterns({PatternRecog::DoubleTop, PatternRecog::TripleTop}));
        sell.setPatterns(patterns({PatternRecog::DoubleBottom, PatternRecog::TripleBottom}));
        SystemTesterParameters parameters;
        parameters.PortfolioID = f.search;
        parameters.ReversalBoxes = -2;
        parameters.RSChartID = -1;
        parameters.TradeValue = *Money::fromDouble(10000);
        parameters.Brokerage = *Money::fromDouble(20);
        parameters.ClosePositions = true;
        SystemTester tester(f.facade, &windows);
        // The one `report` flag sets both of the last two arguments, so the two variants differ in
        // nothing else.
        const auto results = tester.Calculate(buy, sell, parameters, report, report);
        // An empty result marks the benchmark as failed and leaves `trades` at its earlier value,
        // 0 if no test completed.
        if (!results)
            state.SkipWithError("the test did not complete");
        else
            trades = results->TotalTrades;
    }
    // Separate keys keep the two variants apart, so each is compared with its own one-thread run.
    figures.report(state, report ? "report" : "test", benchThreads(state.range(0)));
    ChartPipelineThreads::setForced(0);
    state.counters["trades"] = trades;
    state.counters["charts/s"] = benchmark::Counter(double(chartCount) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}

void BM_SystemTest(benchmark::State &state)
{
    runSystemTest(state, false);
}

void BM_SystemTestDetailedReport(benchmark::State &state)
{
    runSystemTest(state, true);
}

} // namespace

// Iterations(1) fixes each benchmark at a single pass instead of letting the library repeat it
// until the time is stable, so a reported time is one sample. The one-thread run comes first to
// give the every-core run its base for the speed-up.
BENCHMARK(BM_PatternScanFind)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SystemTest)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_SystemTestDetailedReport)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
