#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/quotefiles/CTextFormat.h"

#include "tests/downloader/engine/LoopbackServer.h"
#include "bench/downloader/engine/NullRunWindows.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QUrlQuery>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// The weekdays of the histories: two years and a bit, up to the run's last day.
const QDate FirstDay(2022, 1, 3);
const QDate LastDay(2024, 3, 29);

// Each security's daily history as the history server answers it, newest day first.
QByteArray historyOf(int security)
{
    QByteArray text = "Date,Open,High,Low,Close,Volume,Adj Close\n";
    int n = 0;
    for (QDate day = LastDay; day >= FirstDay; day = day.addDays(-1)) {
        if (day.dayOfWeek() > 5)
            continue;
        const QByteArray close = QByteArray::number(10 + security % 90 + (n++ % 40) / 4.0, 'f', 2);
        text += day.toString(Qt::ISODate).toLatin1() + ',' + close + ',' + close + ',' + close + ',' + close + ','
                + QByteArray::number(1000 + n) + ',' + close + '\n';
    }
    return text;
}

// A scheduled history run (the dates set, text files only, adjusted as the settings default)
// of state.range(1) securities from the loopback server into the layout state.range(0) of
// TextLayouts, into a fresh folder (state.range(2) 0) or over the same download stored already
// (1). Each shared layout is to take at most 1.31 times the run into one file per security into a
// fresh folder, and at most 1.5 times over the same download stored already. Timed on the clock,
// the run alone: the first run of the same download is not counted.
void BM_HistoryRunInEachLayout(benchmark::State &state)
{
    const QString &nameTemplate = TextLayouts[state.range(0)];
    const int securities = int(state.range(1));
    const bool again = state.range(2) != 0;
    FreshSettings settings;
    QHash<QString, QByteArray> answers;
    for (int s = 0; s < securities; ++s)
        answers.insert(QStringLiteral("S%1").arg(s), historyOf(s));
    LoopbackServer server(
        [&answers](const QString &path) {
            return answers.value(QUrlQuery(path.section(u'?', 1)).queryItemValue(QStringLiteral("s")));
        },
        1 << 30);
    for (const char *key : {"m_strSnapshotSite_us", "m_strHistoryServer", "m_strReferenceServer"})
        TickhaulProfile::WriteProfileString(ServiceHosts::Section, QString::fromLatin1(key), server.base());
    TickhaulProfile::WriteProfileString(QStringLiteral("DownloadOptions"), QStringLiteral("m_strSimDownloads"),
                                        QStringLiteral("20"));
    TickhaulProfile::WriteProfileInt(QStringLiteral("DownloadOptions"), QStringLiteral("m_bAsciiFormat"), 1);
    TickhaulProfile::WriteProfileInt(QStringLiteral("DownloadOptions"), QStringLiteral("m_bMetaStockFormat"), 0);
    CTextFormat format;
    format.SetDefaults();
    format.m_strFileName = nameTemplate;
    // Lines of one security among others' are told by its symbol.
    format.m_bSymbol = 1;
    format.m_strSymbol = QStringLiteral("7");
    const QString formatPath = settings.folder.path() + QStringLiteral("/layout.cfg");
    format.Save(formatPath);
    TickhaulProfile::WriteProfileString(QStringLiteral("DownloadOptions"), QStringLiteral("m_strOutputFormatFile"),
                                        formatPath);

    const auto runOnce = [securities](const QString &root) {
        const QString listPath = root + QStringLiteral("/bench.tkh");
        QFile(listPath).open(QIODevice::WriteOnly);
        NullView view;
        NullReport report;
        OneList lists(securities, QString(), root + QStringLiteral("/Text"));
        CDownloadRun run(view, report, lists);
        run.m_listFiles << listPath;
        run.m_bDateRange = true;
        run.m_strFrom = FirstDay.toString(QStringLiteral("yyyyMMdd"));
        run.m_strTo = LastDay.toString(QStringLiteral("yyyyMMdd"));
        run.SetUp();
        run.WaitForRun();
        return run.m_errors.Errors().size();
    };
    qsizetype errors = 0;
    for (auto _ : state) {
        QTemporaryDir work;
        if (again)
            errors += runOnce(work.path());
        const auto start = std::chrono::steady_clock::now();
        errors += runOnce(work.path());
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    if (errors != 0)
        state.SkipWithError("the run listed errors");
    state.SetLabel(nameTemplate.toStdString() + (again ? " again" : " fresh"));
}
BENCHMARK(BM_HistoryRunInEachLayout)
    ->ArgNames({"layout", "securities", "again"})
    ->ArgsProduct({{0, 1, 2, 3}, {300}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
