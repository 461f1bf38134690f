/*
 * Measures whole download runs against a local server with a fixed delay, then stores the same
 * answers one after another without the network. The settings must name the loopback server before
 * a run is set up. Each iteration uses a new work folder, so no run finds the files of an earlier
 * one. Only the download run counts as the benchmark's time; the storing pass is timed separately
 * and feeds one counter.
 */
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/CSymbolList.h"
#include "downloader/engine/IDownloadReport.h"
#include "downloader/engine/IDownloadView.h"
#include "downloader/engine/QuoteSources.h"
#include "downloader/engine/QuoteStoring.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/quotefiles/QuoteListFields.h"

#include "tests/downloader/engine/LoopbackServer.h"
#include "bench/downloader/engine/NullRunWindows.h"
#include "bench/downloader/engine/YearAnswer.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

// state.range(0) symbols at 20 slots against a loopback server that waits state.range(1) ms
// before each answer. "ideal/run" is N·L/20 over the run's time (near 1 when the slots are
// kept busy); "storing share" the time the same answers take to store, one after another,
// over the run's time (well below 1 when storing is not the bottleneck).
void BM_DownloadRunAtTwentySlots(benchmark::State &state)
{
    const int symbols = int(state.range(0));
    const auto delay = std::chrono::milliseconds(state.range(1));
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    const QByteArray answer = YearAnswer().toLatin1();
    // The handler holds answer by reference, so answer is declared first and outlives the server.
    LoopbackServer server([&answer](const QString &) { return answer; }, 1000000);
    server.SetDelay(delay);
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, QStringLiteral("m_strHistoryServer"), server.base());
    TickhaulProfile::WriteProfileString(QStringLiteral("DownloadOptions"), QStringLiteral("m_strSimDownloads"),
                                        QStringLiteral("20"));
    double runSeconds = 0, storeSeconds = 0;
    for (auto _ : state) {
        QTemporaryDir work;
        const QString listPath = work.path() + QStringLiteral("/bench.tkh");
        // Creates an empty file, just so that the path exists. The securities come from OneList,
        // whatever the file holds.
        QFile(listPath).open(QIODevice::WriteOnly);
        NullView view;
        NullReport report;
        OneList lists(symbols, work.path() + QStringLiteral("/MS"));
        CDownloadRun run(view, report, lists);
        run.m_listFiles << listPath;
        run.m_bDateRange = true;
        run.m_bAdjust = false;
        run.m_strFrom = QStringLiteral("20090101");
        run.m_strTo = QStringLiteral("20091231");
        // The clock covers SetUp as well as the wait, since the run is finished only when
        // WaitForRun returns.
        const auto start = std::chrono::steady_clock::now();
        run.SetUp();
        run.WaitForRun();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        // Manual time is needed because the storing pass below lies in the same iteration and must
        // not count.
        state.SetIterationTime(took.count());
        runSeconds += took.count();

        // The same answers stored one after another into a fresh folder.
        CDownloadRun storing(view, report, lists);
        storing.m_bAsciiFormat = 0;
        storing.SetSource(QuoteSources::Yahoo);
        storing.m_bAdjust = false;
        // A folder apart from the run's own MS, so that storing does not meet the data just
        // downloaded.
        const QString folder = work.path() + QStringLiteral("/MS2");
        storing.m_msStore.OpenEntryFolder(folder, false);
        QStringList lines = QString::fromLatin1(answer).split(u'\n');
        CStringArrayEx oldestFirst;
        for (qsizetype j = lines.size() - 1; j >= 1; --j)
            oldestFirst.append(lines.at(j));
        QuoteListFields list;
        list.m_strListFile = listPath;
        const auto storeStart = std::chrono::steady_clock::now();
        for (int i = 0; i < symbols; ++i) {
            const QString symbol = QStringLiteral("S%1").arg(i);
            // Each security is opened, stored and finished in that order before the next one
            // begins.
            storing.m_msStore.OpenFolderFor(symbol, symbol);
            QuoteStoring::StoreSeriesLines(oldestFirst, storing, symbol, symbol, symbol, list, nullptr);
            storing.m_msStore.FinishSecurity();
        }
        storeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - storeStart).count();
    }
    // The least time the delays alone allow with 20 slots: 200 symbols at 50 ms give 200 * 0.05 /
    // 20 = 0.5 s, and 200 at 200 ms give 2 s.
    const double ideal = double(symbols) * std::chrono::duration<double>(delay).count() / 20.0;
    const double iterations = double(state.iterations());
    // Uses the mean time of a run. With an ideal of 0.5 s and a mean of 0.625 s this is 0.8, and
    // its inverse below is 1.25.
    state.counters["ideal/run"] = ideal / (runSeconds / iterations);
    state.counters["run/ideal"] = (runSeconds / iterations) / ideal;
    // Both sums cover the same iterations, so their ratio needs no averaging.
    state.counters["storing share"] = storeSeconds / runSeconds;
}
BENCHMARK(BM_DownloadRunAtTwentySlots)
    ->Args({200, 50})
    ->Args({400, 50})
    ->Args({200, 200})
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
