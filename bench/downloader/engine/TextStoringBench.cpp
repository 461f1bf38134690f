#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/QuoteSources.h"
#include "downloader/engine/QuoteStoring.h"
#include "downloader/quotefiles/CQuoteSeries.h"
#include "downloader/quotefiles/QuoteListFields.h"
#include "platform/runtime/FileWrites.h"
#include "bench/downloader/engine/NullRunWindows.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include <benchmark/benchmark.h>

namespace {

const QString lineBreak = QStringLiteral("\r\n");

// A folder of N securities' text files, each holding one day with its last-date file, as a
// list's earlier downloads left them.
void fillFolder(const QString &folder, int securities, const QDate &day)
{
    QDir().mkpath(folder + QStringLiteral("/tk_ld"));
    const QString date = day.toString(QStringLiteral("yyyyMMdd"));
    const QString line = date + QStringLiteral(",10.00,11.00,9.00,10.50,1000");
    for (int i = 0; i < securities; ++i) {
        const QString name = QStringLiteral("S%1.TXT").arg(i);
        QFile file(folder + u'/' + name);
        file.open(QIODevice::WriteOnly);
        file.write((line + lineBreak).toLatin1());
        QFile lastDate(folder + QStringLiteral("/tk_ld/") + name + QStringLiteral(".ld"));
        lastDate.open(QIODevice::WriteOnly);
        lastDate.write((date + lineBreak + u'0' + lineBreak + QString::number(line.size() + 1) + lineBreak).toLatin1());
    }
}

// The daily update of a list whose text files share one folder: one new day stored into each
// of state.range(0) files, one security after another as a download stores them (the file
// opened for the security, its record stored, the file finished). "per security" must not grow
// with the folder's size. Timed on the clock: most of it is the file system's.
void BM_StoreADayIntoTextFiles(benchmark::State &state)
{
    const int securities = int(state.range(0));
    NullRun null;
    CDownloadRun &run = null.run;
    run.m_bAsciiFormat = 1;
    run.m_bMetaStockFormat = 0;
    run.SetSource(QuoteSources::Yahoo);
    run.m_bAdjust = false;
    CTextFormat &format = run.m_textFile.m_format;
    format.SetDefaults();
    format.m_iDelimeter = 2;
    format.DeriveSeparator();
    format.m_strFileName = QStringLiteral("<SYMBOL>.txt");
    run.m_textFile.m_strSavedStartLine = format.m_strStartLine;

    QTemporaryDir work;
    QuoteListFields list;
    list.m_strTextFolder = work.path() + QStringLiteral("/Text");
    list.m_strListFile = QStringLiteral("l.tkh");
    for (int i = 0; i < securities; ++i)
        list.m_storeSymbols.append(QStringLiteral("S%1").arg(i));
    QDate day(2024, 1, 2);
    fillFolder(list.m_strTextFolder, securities, day);

    for (auto _ : state) {
        day = day.addDays(1);
        CStringArrayEx lines;
        lines.append(day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(",10,11,9,10.5,1000,10.5"));
        for (int i = 0; i < securities; ++i) {
            const QString symbol = list.m_storeSymbols.at(i);
            QString error;
            if (!run.m_textFile.OpenForList(list, i, error, false)) {
                state.SkipWithError(error.toStdString().c_str());
                return;
            }
            QuoteStoring::StoreSeriesLines(lines, run, symbol, symbol, symbol, list, nullptr);
            run.m_textFile.Finish(true);
        }
    }
    state.counters["per security"] = benchmark::Counter(double(securities),
                                                        benchmark::Counter::kIsIterationInvariantRate
                                                            | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StoreADayIntoTextFiles)->Arg(500)->Arg(2000)->Arg(8000)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The adjusted daily history of a security over the given weekdays, its prices its own.
CQuoteSeries historyOf(int security, const QList<QDate> &days)
{
    CQuoteSeries series;
    for (qsizetype d = 0; d < days.size(); ++d) {
        QuoteRecord record;
        record.strDate = days.at(d).toString(QStringLiteral("yyyyMMdd"));
        record.fClose = float(10 + security) + float(d % 100) / 4;
        record.fOpen = record.fClose - 0.5f;
        record.fHigh = record.fClose + 1;
        record.fLow = record.fClose - 1;
        record.nVolume = 1000 + d;
        series.m_records.append(record);
    }
    return series;
}

// count weekdays, the first of them after from.
QList<QDate> weekdays(QDate from, int count)
{
    QList<QDate> days;
    for (QDate day = from.addDays(1); days.size() < count; day = day.addDays(1)) {
        if (day.dayOfWeek() <= 5)
            days << day;
    }
    return days;
}

// A download run storing adjusted histories into text files only, laid out by the template.
struct TextRun
{
    explicit TextRun(const QString &nameTemplate, const QString &folder, int securities)
    {
        run.m_bAsciiFormat = 1;
        run.m_bMetaStockFormat = 0;
        run.m_bAdjust = true;
        run.SetSource(QuoteSources::Yahoo);
        CTextFormat &format = run.m_textFile.m_format;
        format.SetDefaults();
        format.m_strFileName = nameTemplate;
        // Lines of one security among others' are told by its symbol.
        format.m_bSymbol = 1;
        format.m_strSymbol = QStringLiteral("7");
        run.m_textFile.m_strSavedStartLine = format.m_strStartLine;
        list.m_strTextFolder = folder;
        list.m_strListFile = QStringLiteral("l.tkh");
        list.m_bDownload = true;
        for (int s = 0; s < securities; ++s) {
            const QString symbol = QStringLiteral("S%1").arg(s);
            list.m_storeNames << symbol + QStringLiteral(" Corp");
            list.m_storeSymbols << symbol;
            list.m_symbols << symbol;
        }
    }
    // Every security's history over the days, one security after another as the workers of a run
    // store them, until the run's end has what waits written.
    void store(const QList<QDate> &days)
    {
        list.m_results.clear();
        list.m_results.resize(size_t(list.m_storeSymbols.size()));
        QuoteStoring::DeferDayRecords(run);
        for (int s = 0; s < list.m_storeSymbols.size(); ++s) {
            CQuoteSeries series = historyOf(s, days);
            list.m_results[size_t(s)] = std::make_unique<CStringArrayEx>(QStringList{QStringLiteral("answered")});
            QuoteStoring::StoreSymbolResult(run, list, s, &series, QuoteSources::Yahoo);
        }
        QuoteStoring::FlushDayRecords(run);
    }

    NullRun null;
    CDownloadRun &run = null.run;
    CDownloadList list;
};

// The same histories stored in each layout (state.range(0), an index of TextLayouts): state.range(1)
// securities of state.range(2) days each (a few long histories, or many short ones), into new
// files (state.range(3) 0), as older days below the 20 newer ones each file holds already (1), or
// once more over the same days stored already (2). "per record" of every layout is to stay within
// twice the per-security one, and none may grow with the folder's size. Timed on the clock: much
// of it is the file system's.
void BM_StoreHistoriesInEachLayout(benchmark::State &state)
{
    const QString &nameTemplate = TextLayouts[state.range(0)];
    const int securities = int(state.range(1));
    const int dayCount = int(state.range(2));
    const int64_t mode = state.range(3);
    constexpr int storedDays = 20;
    const QList<QDate> added = weekdays(QDate(2018, 1, 1), dayCount);
    const QList<QDate> stored = mode == 2 ? added : weekdays(added.last(), storedDays);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir work;
        TextRun text(nameTemplate, work.path() + QStringLiteral("/Text"), securities);
        if (mode != 0)
            text.store(stored);
        state.ResumeTiming();
        text.store(added);
        state.PauseTiming();
        work.remove();
        state.ResumeTiming();
    }
    state.SetLabel(nameTemplate.toStdString());
    state.counters["per record"] = benchmark::Counter(double(securities) * dayCount,
                                                      benchmark::Counter::kIsIterationInvariantRate
                                                          | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StoreHistoriesInEachLayout)
    ->ArgNames({"layout", "securities", "days", "stored"})
    ->ArgsProduct({{0, 1, 2, 3}, {30}, {200}, {0, 1, 2}})
    ->ArgsProduct({{0, 1, 2, 3}, {5}, {9000}, {0, 1, 2}})
    ->ArgsProduct({{0, 1, 2, 3}, {300}, {800}, {0, 1, 2}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same histories (30 securities of 523 days) stored in each layout (state.range(0), an index
// of layouts) into new files with room (state.range(1) 0), and onto a disk that holds half of what
// they take (1): each security's store ends at its first failed write, so the run onto the full
// disk is to take at most about twice the time of the run with room. Timed on the clock.
void BM_StoreHistoriesOntoAFullDisk(benchmark::State &state)
{
    const QString &nameTemplate = TextLayouts[state.range(0)];
    const bool full = state.range(1) != 0;
    constexpr int securities = 30;
    const QList<QDate> days = weekdays(QDate(2018, 1, 1), 523);
    int64_t written = 0;
    {
        QTemporaryDir work;
        TextRun text(nameTemplate, work.path() + QStringLiteral("/Text"), securities);
        FileWrites::TraceForTesting([&written](const QString &, int64_t count) { written += count; });
        text.store(days);
        FileWrites::TraceForTesting({});
    }
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir work;
        TextRun text(nameTemplate, work.path() + QStringLiteral("/Text"), securities);
        FileWrites::LimitForTesting(full ? written / 2 : -1);
        state.ResumeTiming();
        text.store(days);
        state.PauseTiming();
        FileWrites::LimitForTesting(-1);
        work.remove();
        state.ResumeTiming();
    }
    state.SetLabel(nameTemplate.toStdString() + (full ? ", the disk full half-way" : ", with room"));
}
BENCHMARK(BM_StoreHistoriesOntoAFullDisk)
    ->ArgNames({"layout", "full"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
