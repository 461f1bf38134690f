// Price bars of the program database: reading one chart's bars by chart and date range, and
// inserting a chart's bars in one transaction, on a database of 5,000 charts × 2,500 bars that
// is built once per run in a temporary folder.
#include "charting/database/DBSchema.h"
#include "charting/database/DBUpdates.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/jet/JetTransaction.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSettings>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Must stay a multiple of 50, the batch size of the fill loop. With 5,020 the last batch would run
// from 5,001 to 5,050 and take ids beyond Charts, LongChart among them.
constexpr int Charts = 5000;
constexpr int BarsPerChart = 2500;
constexpr double FirstDay = 36528;   // 2000-01-03
// One chart with twice the history, for the warm read of 5,000 bars.
constexpr int LongChart = Charts + 1;
constexpr int LongChartBars = 5000;

const QString InsertBar = QStringLiteral(
    "INSERT INTO DataDaily (nDataDailyID, nChartID, dteData, sngOpen, sngHigh, sngLow, sngClose, sngVolume) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
const QString ReadBars = QStringLiteral(
    "SELECT dteData, sngOpen, sngHigh, sngLow, sngClose, sngVolume FROM DataDaily "
    "WHERE nChartID = ? AND dteData BETWEEN ? AND ? ORDER BY dteData");

// Reserves a block of ids, then runs one prepared statement per bar with ids counting up from the
// first. It opens no transaction: the caller holds one, and after false it must not commit, since
// some rows may already be inserted. A nonzero result from the database calls means failure.
bool insertChartBars(JetDatabase &db, int chartId, int bars = BarsPerChart)
{
    int64_t firstId = 0;
    if (db.reserveCounter(DBSchema::DataDaily::Table, DBSchema::DataDaily::nDataDailyID, bars, &firstId))
        return false;
    JetStatement insert(db, InsertBar);
    for (int i = 0; i < bars; ++i) {
        // Chart 100 at bar 51 closes at 10 + 3 + 0.01 = 13.01. The other prices stay within 0.1 of
        // the close, so high and low always enclose it.
        const double close = 10.0 + (chartId % 97) + (i % 50) * 0.01;
        insert.bindInt64(1, firstId + i);
        insert.bindInt64(2, chartId);
        // One bar for each calendar day without gaps, which lets the readers work out a date range
        // from a number of bars.
        insert.bindDouble(3, FirstDay + i);
        insert.bindDouble(4, close - 0.05);
        insert.bindDouble(5, close + 0.1);
        insert.bindDouble(6, close - 0.1);
        insert.bindDouble(7, close);
        insert.bindDouble(8, 100000.0 + i);
        if (insert.exec())
            return false;
    }
    return true;
}

// Creates and fills the database in its constructor and ends the process on failure, as no
// benchmark here can run without it. Members are destroyed in reverse order, so db goes before the
// folder that holds its file.
struct BenchDatabase
{
    QTemporaryDir dir;
    QString path;
    JetDatabase db;
    // Shared by both insert benchmarks and only ever raised, so no two iterations write bars for
    // the same chart. It starts at 5,002, after the long chart.
    int nextChart = LongChart + 1;

    BenchDatabase()
    {
        // Settings are pointed into the temporary folder before CreateDatabase runs, so what is
        // read or written there stays apart from the user's own.
        qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
        path = QDir(dir.path()).filePath(DBSchema::DatabaseFileName);
        QString error;
        if (!DBUpdates::CreateDatabase(path, &error) || db.open(path)) {
            std::fprintf(stderr, "cannot create the database: %s\n", qPrintable(error));
            std::exit(1);
        }
        QElapsedTimer timer;
        timer.start();
        for (int chart = 1; chart <= Charts; chart += 50) {
            // One transaction covers 50 charts, or 125,000 bars, giving 100 commits for the whole
            // table rather than one for each chart.
            JetTransaction tx(db);
            for (int c = chart; c < chart + 50; ++c) {
                if (db.execute(u"INSERT INTO Charts (nChartID, sCode) VALUES (?, ?)", {c, QStringLiteral("C%1").arg(c)})
                    || !insertChartBars(db, c)) {
                    std::fprintf(stderr, "cannot fill the database\n");
                    std::exit(1);
                }
            }
            if (tx.commit()) {
                std::fprintf(stderr, "cannot commit\n");
                std::exit(1);
            }
        }
        {
            // The block ends this transaction's life before the elapsed time is read.
            JetTransaction tx(db);
            if (db.execute(u"INSERT INTO Charts (nChartID, sCode) VALUES (?, 'LONG')", {LongChart})
                || !insertChartBars(db, LongChart, LongChartBars) || tx.commit()) {
                std::fprintf(stderr, "cannot add the long chart\n");
                std::exit(1);
            }
        }
        const double seconds = double(timer.elapsed()) / 1000.0;
        std::fprintf(stderr, "built %d charts x %d bars in %.1f s (%.0f bars/s)\n", Charts, BarsPerChart, seconds,
                     double(Charts) * BarsPerChart / seconds);
    }
};

// Built on the first call and then shared. The benchmarks call it ahead of their loops, so the
// long build never falls into a measured time.
BenchDatabase &bench()
{
    static BenchDatabase instance;
    return instance;
}

// Whole history (2,500 bars) or the last year (250 bars) of charts spread over the table.
void BM_ReadChartBars(benchmark::State &state)
{
    BenchDatabase &b = bench();
    const int days = int(state.range(0));
    JetStatement read(b.db, ReadBars);
    unsigned chart = 1;
    int64_t bars = 0;
    for (auto _ : state) {
        // Unsigned arithmetic wraps, which scatters the ids, and the remainder plus one keeps them
        // within 1 to 5,000. The first pass turns 1 into 762, and every call of the benchmark
        // follows the same sequence.
        chart = (chart * 2654435761u) % Charts + 1;
        // The statement was stepped to its end in the previous pass, so it is reset before new
        // values are bound.
        read.reset();
        read.bindInt64(1, chart);
        // BETWEEN includes both ends: for 250 days the range is FirstDay + 2250 to FirstDay +
        // 2499, exactly 250 bars.
        read.bindDouble(2, FirstDay + BarsPerChart - days);
        read.bindDouble(3, FirstDay + BarsPerChart - 1);
        double sum = 0;
        while (read.next()) {
            sum += read.columnDouble(0) + read.columnDouble(1) + read.columnDouble(2) + read.columnDouble(3)
                + read.columnDouble(4) + read.columnDouble(5);
            ++bars;
        }
        // The sum is used here so that the compiler cannot drop the column reads.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(bars);
}
BENCHMARK(BM_ReadChartBars)->Arg(BarsPerChart)->Arg(250)->Unit(benchmark::kMicrosecond);

// The same chart again and again: its pages stay in the connection's cache. The argument is
// the number of bars read: a whole chart of the table, or the long chart's 5,000.
void BM_ReadChartBarsWarm(benchmark::State &state)
{
    BenchDatabase &b = bench();
    const int bars = int(state.range(0));
    // Here 2500 is a chart id from the middle of the table, not a number of bars. The argument
    // 5,000 selects the long chart, since the others hold only 2,500 bars.
    const int chart = bars == LongChartBars ? LongChart : 2500;
    JetStatement read(b.db, ReadBars);
    int64_t barsRead = 0;
    for (auto _ : state) {
        read.reset();
        read.bindInt64(1, chart);
        read.bindDouble(2, FirstDay);
        read.bindDouble(3, FirstDay + bars - 1);
        double sum = 0;
        while (read.next()) {
            sum += read.columnDouble(0) + read.columnDouble(1) + read.columnDouble(2) + read.columnDouble(3)
                + read.columnDouble(4) + read.columnDouble(5);
            ++barsRead;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(barsRead);
}
BENCHMARK(BM_ReadChartBarsWarm)->Arg(BarsPerChart)->Arg(LongChartBars)->Unit(benchmark::kMicrosecond);

// One new chart's 2,500 bars in one transaction, ids reserved as one block.
void BM_InsertChartBars(benchmark::State &state)
{
    BenchDatabase &b = bench();
    for (auto _ : state) {
        JetTransaction tx(b.db);
        // The commit is tried only after every bar went in. The chart number moves on even when
        // the insert fails.
        if (!insertChartBars(b.db, b.nextChart++) || tx.commit()) {
            state.SkipWithError("insert failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * BarsPerChart);
}
BENCHMARK(BM_InsertChartBars)->Unit(benchmark::kMillisecond);

// The same through plain SQL without ids: the counter is given row by row by the trigger.
void BM_InsertChartBarsWithoutIds(benchmark::State &state)
{
    BenchDatabase &b = bench();
    for (auto _ : state) {
        JetTransaction tx(b.db);
        // Prepared inside the loop, as insertChartBars does with its own statement, so both
        // benchmarks pay for preparation in each iteration. Only chart, date and close are bound,
        // so a row carries fewer values than there.
        JetStatement insert(b.db, QStringLiteral("INSERT INTO DataDaily (nChartID, dteData, sngClose) VALUES (?, ?, ?)"));
        const int chart = b.nextChart++;
        for (int i = 0; i < BarsPerChart; ++i) {
            insert.bindInt64(1, chart);
            insert.bindDouble(2, FirstDay + i);
            insert.bindDouble(3, 10.0);
            if (insert.exec()) {
                state.SkipWithError("insert failed");
                return;
            }
        }
        if (tx.commit()) {
            state.SkipWithError("commit failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * BarsPerChart);
}
BENCHMARK(BM_InsertChartBarsWithoutIds)->Unit(benchmark::kMillisecond);

} // namespace
