// Reading every security of one MetaStock folder through the price cursor, and the start of
// the source over that folder (mirror, codes, portfolio). Sizes: CORVANE_BENCH_SECURITIES (2000)
// securities of CORVANE_BENCH_RECORDS (1000) daily records, written once per run into a
// temporary folder with a new installation's database beside it.
#include "bench/support/BenchDatabase.h"
#include "charting/database/DBUpdates.h"
#include "charting/datasources/metastock/MS.h"
#include "charting/datasources/metastock/MSRSChartData.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace {

const int securityCount = BenchDatabase::envInt("CORVANE_BENCH_SECURITIES", 2000);
const int recordCount = BenchDatabase::envInt("CORVANE_BENCH_RECORDS", 1000);

const auto check = BenchDatabase::check;

struct Setup
{
    QTemporaryDir dir;
    QString folder;
    std::shared_ptr<JetDatabase> db = std::make_shared<JetDatabase>();
    std::vector<int32_t> charts;
    int64_t bars = 0;

    Setup()
    {
        qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
        qputenv("CORVANE_PROGRAM_DIR", dir.filePath(QStringLiteral("program")).toUtf8());
        folder = dir.filePath(QStringLiteral("root/Data")) + u'/';
        QDir().mkpath(folder);
        CMetaStockWriter writer;
        if (writer.CreateDirectory(folder, false) != 0)
            qFatal("cannot create the MetaStock folder");
        MetaStockColumns columns;
        columns.resize(recordCount);
        QDate day(2000, 1, 3);
        for (int i = 0; i < recordCount; ++i, day = day.addDays(1)) {
            columns.dates[i] = day.year() * 10000 + day.month() * 100 + day.day();
            columns.times[i] = 0;
            columns.open[i] = columns.high[i] = columns.low[i] = columns.close[i] = 10.0f + float(i % 50);
            columns.volume[i] = 1000.0f;
            columns.openInterest[i] = 0.0f;
        }
        for (int s = 0; s < securityCount; ++s) {
            if (writer.CreateSecurity(QStringLiteral("S%1").arg(s, 5, 10, QLatin1Char('0')),
                                      QStringLiteral("Security %1").arg(s), 1) != 0 ||
                writer.AppendArrays(columns) != 0)
                qFatal("cannot write security %d", s);
        }
        writer.CloseDirectory();

        const QString path = dir.filePath(QStringLiteral("CVN.mdb"));
        QString error;
        if (!DBUpdates::CreateDatabase(path, &error))
            qFatal("benchmark database: %s", qPrintable(error));
        check(db->open(path));
        check(db->execute(u"UPDATE Options SET sMSRootDir = ?", {dir.filePath(QStringLiteral("root")) + u'/'}));
        MS::Initialize();
        MS::SetCVNDatabase(db);
        MS::SetSource(1);
        if (!MS::InitializeCharts())
            qFatal("the source did not start");
        JetStatement ids(*db, u"SELECT nChartID FROM Charts WHERE nMSDirID <> 0 ORDER BY nChartID");
        while (ids.next())
            charts.push_back(int32_t(ids.columnInt64(0)));
        if (int(charts.size()) != securityCount)
            qFatal("mirrored %d of %d securities", int(charts.size()), securityCount);
    }
};

Setup &setup()
{
    static Setup s;
    return s;
}

// Every security's records through the cursor, as a chart scan reads them. One user keeps the
// folder open, as the scan's chart list does, so each cursor only takes a reference.
void BM_ReadEverySecurity(benchmark::State &state)
{
    Setup &s = setup();
    int32_t dirId = 0;
    uint8_t dirNo = 0;
    MS::OpenChartsDirectory(s.charts.front(), dirId, dirNo);
    int64_t bars = 0;
    for (auto _ : state) {
        for (int32_t chart : s.charts) {
            MSRSChartData data;
            data.Initialise(s.db, chart);
            while (!data.IsEOF()) {
                benchmark::DoNotOptimize(data.GetBar());
                data.MoveNext();
                ++bars;
            }
        }
    }
    MS::CloseDirectory(dirNo, dirId);
    state.counters["bars/s"] = benchmark::Counter(double(bars), benchmark::Counter::kIsRate);
    state.SetItemsProcessed(bars);
}
BENCHMARK(BM_ReadEverySecurity)->Unit(benchmark::kMillisecond);

// The start of the source over the folder: scan, one open that mirrors every security,
// duplicate names, portfolio members.
void BM_InitializeCharts(benchmark::State &state)
{
    setup();
    for (auto _ : state)
        benchmark::DoNotOptimize(MS::InitializeCharts());
    state.counters["securities/s"] =
        benchmark::Counter(double(securityCount) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InitializeCharts)->Unit(benchmark::kMillisecond);

} // namespace
