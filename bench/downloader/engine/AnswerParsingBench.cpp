#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/CSymbolList.h"
#include "downloader/engine/DownloadWorker.h"
#include "downloader/engine/IDownloadReport.h"
#include "downloader/engine/IDownloadView.h"
#include "downloader/engine/QuoteSources.h"
#include "downloader/quotefiles/CQuoteSeries.h"
#include "bench/downloader/engine/NullRunWindows.h"

#include <QDate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

class NoLists : public ISymbolListFiles
{
public:
    bool Read(const QString &, bool, bool, CSymbolList &) override { return false; }
    bool Write(const QString &, const CSymbolList &) override { return false; }
};

// A year of daily history as the chart server answers it: header, then weekdays newest first.
QString yearAnswer(int seed)
{
    QString text = QStringLiteral("Date,Open,High,Low,Close,Volume,Adj Close\n");
    QDate day(2009, 12, 31);
    double close = 20.0 + seed % 50;
    for (int n = 0; n < 252; day = day.addDays(-1)) {
        if (day.dayOfWeek() > 5)
            continue;
        close += ((n * 7 + seed) % 11 - 5) * 0.01;
        text += day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(",%1,%2,%3,%4,%5,%4\n")
                                                                   .arg(close - 0.1, 0, 'f', 2)
                                                                   .arg(close + 0.3, 0, 'f', 2)
                                                                   .arg(close - 0.4, 0, 'f', 2)
                                                                   .arg(close, 0, 'f', 2)
                                                                   .arg(100000 + n * 37);
        ++n;
    }
    return text;
}

// state.range(0): 1 adjusts the series for dividends and splits, 0 keeps the lines as they are.
void BM_ParseYearOfDailyAnswers(benchmark::State &state)
{
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    NullView view;
    NullReport report;
    NoLists lists;
    CDownloadRun run(view, report, lists);
    run.SetSource(QuoteSources::Yahoo);
    run.m_bAdjust = state.range(0) != 0;
    QStringList answers;
    for (int s = 0; s < 1000; ++s)
        answers << yearAnswer(s);
    for (auto _ : state) {
        for (const QString &answer : answers) {
            CStringArrayEx lines;
            CQuoteSeries series;
            WorkerRequests::ConvertAnswer(run, answer, QString(), lines, series);
            benchmark::DoNotOptimize(series.m_records.size());
        }
    }
    state.counters["symbols/s"] = benchmark::Counter(double(state.iterations()) * 1000, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseYearOfDailyAnswers)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

} // namespace
