/*
 * Times turning downloaded answers into quote series, without any network or storing. A thousand
 * answers are made before the timed loop, and each pass converts them all through
 * WorkerRequests::ConvertAnswer, using the source and adjustment set on an idle run.
 */
#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/CSymbolList.h"
#include "downloader/engine/DownloadWorker.h"
#include "downloader/engine/IDownloadReport.h"
#include "downloader/engine/IDownloadView.h"
#include "downloader/engine/QuoteSources.h"
#include "downloader/quotefiles/CQuoteSeries.h"
#include "bench/downloader/engine/NullRunWindows.h"
#include "bench/downloader/engine/YearAnswer.h"

#include <benchmark/benchmark.h>

namespace {

// state.range(0): 1 adjusts the series for dividends and splits, 0 keeps the lines as they are.
void BM_ParseYearOfDailyAnswers(benchmark::State &state)
{
    NullRun null;
    CDownloadRun &run = null.run;
    run.SetSource(QuoteSources::Yahoo);
    run.m_bAdjust = state.range(0) != 0;
    QStringList answers;
    for (int s = 0; s < 1000; ++s)
        answers << YearAnswer(s);
    for (auto _ : state) {
        for (const QString &answer : answers) {
            // Fresh for each answer, so one security's lines and records never mix with the next
            // one's.
            CStringArrayEx lines;
            CQuoteSeries series;
            WorkerRequests::ConvertAnswer(run, answer, QString(), lines, series);
            benchmark::DoNotOptimize(series.m_records.size());
        }
    }
    // The 1000 must match the number of answers built above.
    state.counters["symbols/s"] = benchmark::Counter(double(state.iterations()) * 1000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseYearOfDailyAnswers)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
