// Reading every chart of a text-file tree through the price cursor. Sizes: CORVANE_BENCH_FILES
// (1000) files in ten folders, each of CORVANE_BENCH_LINES (250) daily lines of the built-in
// format, written once per run into a temporary folder with a new installation's database.
#include "bench/support/BenchDatabase.h"
#include "charting/database/DBUpdates.h"
#include "charting/datasources/outside/TEXTRSChartData.h"
#include "charting/datasources/outside/TEXTRSChartList.h"
#include "platform/jet/JetDatabase.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

// Both sizes are fixed during static initialisation, before main runs, so the environment
// variables must be set before the program starts.
const int fileCount = BenchDatabase::envInt("CORVANE_BENCH_FILES", 1000);
const int lineCount = BenchDatabase::envInt("CORVANE_BENCH_LINES", 250);

// The data that both benchmarks share. dir is declared first and so destroyed last: this struct's
// hold on db, whose file lies inside the folder, is given up before the folder is removed.
struct Setup
{
    QTemporaryDir dir;
    QString root;
    std::shared_ptr<JetDatabase> db = std::make_shared<JetDatabase>();
    std::vector<int32_t> charts;

    Setup()
    {
        // Set before the database and the list are touched, so that settings looked up through
        // these variables stay inside the temporary folder.
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        qputenv("CORVANE_PROGRAM_DIR", dir.filePath(QStringLiteral("program")).toUtf8());
        // The closing slash is needed because folder names are appended straight to root. File
        // 123, for example, becomes F3/C123.csv.
        root = dir.filePath(QStringLiteral("root")) + u'/';
        for (int f = 0; f < fileCount; ++f) {
            const QString folder = root + QStringLiteral("F%1/").arg(f % 10);
            QDir().mkpath(folder);
            QFile file(folder + QStringLiteral("C%1.csv").arg(f));
            if (!file.open(QIODevice::WriteOnly))
                qFatal("cannot write a data file");
            QDate day(2000, 1, 3);
            QByteArray text;
            // Days run on through weekends: 250 lines from 3 January 2000 end on 8 September 2000.
            for (int i = 0; i < lineCount; ++i, day = day.addDays(1)) {
                const double close = 10 + (i % 50) * 0.25;
                text += QStringLiteral("C%1,Chart,%2,%3,%4,%5,%6,12500\r\n")
                            .arg(f)
                            .arg(day.toString(QStringLiteral("dd/MM/yyyy")))
                            .arg(close)
                            .arg(close + 1)
                            .arg(close - 1)
                            .arg(close)
                            .toUtf8();
            }
            file.write(text);
        }
        const QString path = dir.filePath(QStringLiteral("CVN.mdb"));
        QString error;
        // The two results have opposite senses: CreateDatabase returns true on success, while open
        // returns a true value on failure.
        if (!DBUpdates::CreateDatabase(path, &error) || db->open(path))
            qFatal("cannot lay out the database: %s", qPrintable(error));
        TEXTRSChartList list;
        list.Initialise(db, QStringLiteral("Text Files"), root, QStringLiteral("CorvaneApp"), {}, 0);
        // Column 1 holds the chart number that BM_ReadEveryTextChart later passes to the price
        // cursor.
        for (; !list.IsEOF(); list.MoveNext())
            charts.push_back(list.GetData(1).toInt32());
    }
};

// The first caller pays for building the files and the database, and does so before its timed
// loop. Later callers get the same object.
Setup &setup()
{
    static Setup s;
    return s;
}

void BM_ReadEveryTextChart(benchmark::State &state)
{
    Setup &s = setup();
    int64_t bars = 0;
    for (auto _ : state) {
        for (const int32_t chart : s.charts) {
            // A new cursor for each chart keeps the cost of opening it in the measurement.
            TEXTRSChartData data;
            data.Initialise(s.db, s.root, QStringLiteral("CorvaneApp"), chart, {}, {});
            for (; !data.IsEOF(); data.MoveNext()) {
                benchmark::DoNotOptimize(data.GetData(5));
                ++bars;
            }
        }
    }
    // The rate is in bars, counted as they are read: 250,000 a pass at the default sizes if each
    // line yields a bar.
    state.SetItemsProcessed(bars);
    state.counters["charts"] = double(s.charts.size());
}
BENCHMARK(BM_ReadEveryTextChart)->Unit(benchmark::kMillisecond);

void BM_WalkTextChartList(benchmark::State &state)
{
    Setup &s = setup();
    for (auto _ : state) {
        TEXTRSChartList list;
        list.Initialise(s.db, QStringLiteral("Text Files"), s.root, QStringLiteral("CorvaneApp"), {}, 0);
        int n = 0;
        for (; !list.IsEOF(); list.MoveNext())
            ++n;
        benchmark::DoNotOptimize(n);
    }
    // The rate is in charts listed. It uses the count gathered by the setup, not n, so it assumes
    // each walk finds the same charts.
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(s.charts.size()));
}
BENCHMARK(BM_WalkTextChartList)->Unit(benchmark::kMillisecond);

} // namespace
