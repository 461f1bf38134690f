// A bullish-percent run over one portfolio of CORVANE_BENCH_CHARTS (1000) charts of
// CORVANE_BENCH_BARS (2500) daily bars on the shipped schema, beside the reading and building
// of the same charts alone, so the run's own overhead shows. The database is built once under
// CORVANE_BENCH_DIR (the system's temporary folder) and reused by later runs. Each runs on one
// thread and on every core (threads:0).
#include "bench/charting/analysis/BenchFacade.h"
#include "bench/support/BenchDatabase.h"
#include "bench/support/BenchFigures.h"
#include "charting/analysis/AnalysisWorker.h"
#include "charting/analysis/ChartPipeline.h"
#include "charting/analysis/BullishP.h"
#include "charting/analysis/BullishPRun.h"
#include "charting/chart/BoxScaleStore.h"
#include "charting/chart/ChartDataServices.h"
#include "charting/chart/PatternRecog.h"
#include "charting/chart/clsChart.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/IRSChart.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/OleDate.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const int chartCount = BenchDatabase::envInt("CORVANE_BENCH_CHARTS", 1000);
const int barCount = BenchDatabase::envInt("CORVANE_BENCH_BARS", 2500);
const double firstDay = OleDate::fromDate(QDate(2000, 1, 3));   // a Monday

QString databasePath()
{
    // A file already at this path is used as it is, so a change to what buildDatabase writes has
    // no effect until the file is deleted or the name here changes.
    return BenchDatabase::path(QStringLiteral("bullishp_bench_schema419"), chartCount, barCount);
}

double lastBarDay()
{
    // Bars are numbered from 0, so the last one is barCount - 1.
    return BenchDatabase::barDay(firstDay, barCount - 1);
}

// Charts with box 0.5 and 3-box reversal, their week-day bars, one portfolio owning a standard
// and a relative-strength bullish-percent chart.
void buildDatabase(const QString &path)
{
    BenchDatabase::build(path, [](JetDatabase &db) {
        const auto check = BenchDatabase::check;
        JetStatement chart(db, u"INSERT INTO Charts (sCode, sChartName, nDirectDataSourceID, bDeleted, nBoxValue,"
                               u" nReversalBoxes, bBullishPChart) VALUES (?, ?, 0, 0, ?, 3, ?)");
        // One prepared statement serves all the charts, hence the reset before each bind. A
        // boxValue of 0 is bound as null, which leaves the bullish-percent charts without a box of
        // their own. The id is read straight after the insert, before another insert can replace
        // it.
        auto addChart = [&](const QString &code, int boxValue, bool bullishP) {
            chart.reset();
            chart.bindAll({code, code, boxValue ? QVariant(boxValue) : QVariant(), bullishP});
            check(chart.exec());
            return db.lastInsertId();
        };
        // Both bullish-percent charts go in before the portfolio, because the portfolio's row
        // stores their ids.
        const int64_t bp = addChart(QStringLiteral("BP"), 0, true);
        const int64_t rsBp = addChart(QStringLiteral("RSBP"), 0, true);
        check(db.execute(u"INSERT INTO Portfolio (sName, nDirectDataSourceID, bInvisible, nBullishPChartID,"
                         u" nRSBullishPChartID) VALUES ('Benchmark', 0, 0, ?, ?)",
                         {QVariant::fromValue(bp), QVariant::fromValue(rsBp)}));
        // Must be read before the loop below inserts more rows, or it would no longer be the
        // portfolio's id.
        const int64_t portfolio = db.lastInsertId();
        JetStatement member(db, u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)");
        JetStatement bar(db, BenchDatabase::insertBar());
        for (int c = 1; c <= chartCount; ++c) {
            // The number is padded to five digits, so chart 1 is C00001, the code the fixture
            // looks up as the market average. The 5000 is the box of 0.5.
            const int64_t chartId = addChart(QStringLiteral("C%1").arg(c, 5, 10, QLatin1Char('0')), 5000, false);
            member.bindInt64(1, portfolio);
            member.bindInt64(2, chartId);
            check(member.exec());
            // Start prices run from 20 to 99 and repeat every 80 charts: chart 1 starts at 21,
            // chart 79 at 99, chart 80 at 20.
            BenchDatabase::addBars(db, bar, chartId, c, barCount, firstDay, 20.0 + c % 80, 5000.0);
        }
    });
}

// The facade over the benchmark database, with settings kept out of the user's own.
struct Fixture : BenchFacade
{
    Fixture() : BenchFacade(databasePath(), buildDatabase)
    {
        // The base class has built and opened the database by the time this body runs, so the
        // query can use the facade at once. With no matching row marketAverage stays 0.
        JetStatement q(*facade.Database(), u"SELECT nChartID FROM Charts WHERE sCode = ?");
        q.bindAll({QStringLiteral("C00001")});
        if (q.next())
            marketAverage = int32_t(q.columnInt64(0));
    }
    int32_t marketAverage = 0;
};

Fixture &fixture()
{
    // Built on the first call and shared by the benchmarks of this file. Callers fetch it before
    // their timing loop, so building and opening the database is not measured.
    static Fixture f;
    return f;
}

// The market average is set for both selections, so the standard and the relative-strength runs
// differ only in `selection`. The dates end on the last bar's day, so the newest date has data
// behind it.
void runBullishP(benchmark::State &state, int32_t selection, int weeks, int threads, const std::string &key)
{
    Fixture &f = fixture();
    BullishPRunSettings settings;
    settings.selection = selection;
    settings.dates = weeklyDates(lastBarDay(), weeks);
    settings.marketAverageId = f.marketAverage;
    settings.marketAverageCode = QStringLiteral("C00001");
    timeBullishPRuns(state, f.facade, f.settings.path(), settings, threads, chartCount, key);
}

void BM_BullishPRunStandardOneDate(benchmark::State &state)
{
    // The only argument here is the thread count; the weekly benchmarks take the weeks first and
    // the threads second.
    runBullishP(state, BullishP::kSelectStandard, 1, int(state.range(0)), "standard/1");
}

void BM_BullishPRunStandardWeekly(benchmark::State &state)
{
    // The key holds the weeks but not the threads, so the one-thread and every-core runs share it
    // and can be compared: 52 weeks give "standard/52" for both.
    runBullishP(state, BullishP::kSelectStandard, int(state.range(0)), int(state.range(1)),
                "standard/" + std::to_string(state.range(0)));
}

void BM_BullishPRunRelStrengthWeekly(benchmark::State &state)
{
    runBullishP(state, BullishP::kSelectRelStrength, int(state.range(0)), int(state.range(1)),
                "rs/" + std::to_string(state.range(0)));
}

// Reading and building alone: what the standard weekly run costs without the run around it,
// on the run's own workers and pipeline, the results taken in order and dropped.
void BM_ReadAndBuildOnly(benchmark::State &state)
{
    Fixture &f = fixture();
    ChartModelOptions options;
    options.nBPIgnoreWeeks = 2;
    const QList<double> dates = weeklyDates(lastBarDay(), int(state.range(0)));
    // Turned into a real thread count here, as both the pipeline and the report below are given
    // this number.
    const int threads = benchThreads(state.range(1));
    // The dates ascend, so first() is the oldest one; loading from the date worked out for it lets
    // one load of a chart serve all the weeks up to last().
    const double loadStart = PatternRecog::GetLoadDate(dates.first(), true, options.nBPIgnoreWeeks);
    int32_t portfolio = 0;
    {
        JetStatement q(*f.facade.Database(), u"SELECT nPortfolioID FROM Portfolio WHERE sName = 'Benchmark'");
        if (q.next())
            portfolio = int32_t(q.columnInt64(0));
    }
    const PatternArray patterns = {PatternRecog::CreatePattern(PatternRecog::DoubleTop),
                                   PatternRecog::CreatePattern(PatternRecog::DoubleBottom)};
    const QString path = f.facade.Database()->path();
    const BenchFigures figures;
    for (auto _ : state) {
        // The chart list is read again in each iteration, so its cost counts as part of the
        // reading.
        std::unique_ptr<IRSChart> charts = f.facade.GetChartList(Variant(portfolio));
        std::vector<ChartListEntry> entries = AnalysisRun::listedCharts(*charts);
        std::unique_ptr<AnalysisWorker> local = AnalysisWorker::calling(f.facade);
        // The steps capture locals by reference, among them `entries`, which lives for one
        // iteration only; they must not be kept beyond it.
        ChartPipeline<AnalysisWorker, bool>::Steps steps;
        steps.makeContext = [&] { return AnalysisWorker::reading(path, options); };
        // Runs once per listed chart. The chart object is local, so no bars or columns pass from
        // one item to the next, while the services come from the worker and outlive the chart that
        // points to them. The entry is copied so that whatever InitialiseChart does with it, the
        // list shared by the workers stays as it was.
        steps.work = [&](AnalysisWorker &worker, qsizetype item) {
            clsChart chart;
            chart.setServices(worker.services.get(), worker.services.get());
            chart.setOptions(options);
            chart.Initialise(false, 0, true);
            int32_t rsId = 0;
            QString rsCode;
            ChartListEntry entry = entries[size_t(item)];
            chart.InitialiseChart(entry, nullptr, -1, 0, 0, rsId, rsCode, false);
            chart.LoadChartForAnalysis(loadStart, dates.last(), true, true, true);
            return chart.FindPattern(patterns, 0, true, dates.first());
        };
        // DoNotOptimize keeps the search result in use, so the compiler cannot drop the work that
        // leads to it.
        steps.take = [](qsizetype, bool &found) {
            benchmark::DoNotOptimize(found);
            return true;
        };
        ChartPipeline<AnalysisWorker, bool>::run(qsizetype(entries.size()), threads, *local, steps);
    }
    // kIsRate divides the total by the elapsed time: 1000 charts over 3 iterations in 6 seconds
    // show as 500 charts/s.
    state.counters["charts/s"] = benchmark::Counter(double(chartCount) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
    figures.report(state, "readbuild/" + std::to_string(state.range(0)), threads);
}

// The one-thread run is registered before the every-core run, so its time is known when the
// speed-up for the same key is printed. Real time is needed because the calling thread's CPU time
// leaves out the work done on other threads.
BENCHMARK(BM_BullishPRunStandardOneDate)->ArgName("threads")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BullishPRunStandardWeekly)->ArgNames({"weeks", "threads"})->Args({52, 1})->Args({52, 0})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadAndBuildOnly)->ArgNames({"weeks", "threads"})->Args({52, 1})->Args({52, 0})
    ->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BullishPRunRelStrengthWeekly)->ArgNames({"weeks", "threads"})->Args({52, 1})->Args({52, 0})
    ->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
