#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/QuoteSources.h"
#include "downloader/engine/QuoteStoring.h"
#include "downloader/quotefiles/QuoteListFields.h"
#include "bench/downloader/engine/NullRunWindows.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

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
