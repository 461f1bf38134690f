#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/CSymbolList.h"
#include "downloader/engine/DownloadWorker.h"
#include "downloader/engine/QuoteSources.h"
#include "downloader/engine/QuoteStoring.h"
#include "downloader/quotefiles/CQuoteSeries.h"
#include "downloader/quotefiles/QuoteListFields.h"
#include "bench/downloader/engine/NullRunWindows.h"
#include "bench/downloader/engine/YearAnswer.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int Securities = 200;

// What a worker hands over for one security: the answer's lines oldest first and, with
// adjustment on, the series adjusted from them; without the year's last day or with it only.
struct Download
{
    CStringArrayEx lines;
    CQuoteSeries series;
};

Download download(CDownloadRun &run, bool lastDayOnly, bool withoutLastDay)
{
    QStringList answer = YearAnswer().split(u'\n', Qt::SkipEmptyParts);
    if (lastDayOnly)
        answer = QStringList{answer.first(), answer.at(1)};
    else if (withoutLastDay)
        answer.removeAt(1);
    Download d;
    WorkerRequests::ConvertAnswer(run, answer.join(u'\n'), QString(), d.lines, d.series);
    return d;
}

void storeAll(CDownloadRun &run, const QString &folder, Download &d)
{
    QuoteListFields list;
    list.m_strListFile = QStringLiteral("l.tkh");
    run.m_msStore.OpenEntryFolder(folder, false);
    for (int i = 0; i < Securities; ++i) {
        const QString symbol = QStringLiteral("S%1").arg(i);
        run.m_msStore.OpenFolderFor(symbol, symbol);
        QuoteStoring::StoreSeriesLines(d.lines, run, symbol, symbol, symbol, list, &d.series, QuoteSources::Yahoo);
        run.m_msStore.FinishSecurity();
    }
    run.m_msStore.Writer().CloseDirectory();
}

// Storing one security after another, as the workers do under their lock. state.range(0): 1
// stores adjusted series (the default), 0 the answer lines. state.range(1): 0 a year into a new
// folder (a data file made per security), 1 the year's last day onto the stored rest (the daily
// update). "per security" is what a download of 20 slots must stay well above, per answer, for
// storing not to hold the slots up: 20 × it below the server's delay.
void BM_StoreSecurities(benchmark::State &state)
{
    NullRun null;
    CDownloadRun &run = null.run;
    run.m_bAsciiFormat = 0;
    run.SetSource(QuoteSources::Yahoo);
    run.m_bAdjust = state.range(0) != 0;
    const bool daily = state.range(1) != 0;
    Download stored = download(run, false, daily);
    Download lastDay = download(run, true, false);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir work;
        const QString folder = work.path() + QStringLiteral("/MS");
        if (daily)
            storeAll(run, folder, stored);
        state.ResumeTiming();
        storeAll(run, folder, daily ? lastDay : stored);
        state.PauseTiming();
        work.remove();
        state.ResumeTiming();
    }
    state.counters["per security"] = benchmark::Counter(double(Securities),
                                                        benchmark::Counter::kIsIterationInvariantRate
                                                            | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StoreSecurities)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
