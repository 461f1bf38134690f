// A bullish-percent run over one MetaStock folder of CORVANE_BENCH_SECURITIES (2000) securities
// of CORVANE_BENCH_BARS (2500) daily records, read through the "Online" source the way the
// program reads the downloader's folders, beside the own-database run of BullishPBench. The
// folder is written once by the downloader's MetaStock writer under CORVANE_BENCH_DIR (the
// system's temporary folder) and reused; the database that mirrors it is made afresh. Nothing
// here keeps the folder open: the run itself must. Each runs on one thread and on every core
// (threads:0), as the own-database runs do.
#include "bench/charting/analysis/BenchFacade.h"
#include "bench/support/BenchDatabase.h"
#include "charting/analysis/BullishP.h"
#include "charting/analysis/BullishPRun.h"
#include "charting/chart/BoxScaleStore.h"
#include "charting/chart/JetBoxScaleStore.h"
#include "charting/chart/PatternRecog.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/DataSourceIds.h"
#include "charting/datasources/metastock/MetaStockServices.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/OleDate.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

const int securityCount = BenchDatabase::envInt("CORVANE_BENCH_SECURITIES", 2000);
const int barCount = BenchDatabase::envInt("CORVANE_BENCH_BARS", 2500);
const QDate firstDay(2000, 1, 3);   // a Monday

QString folderPath()
{
    QString dir = QString::fromLocal8Bit(qgetenv("CORVANE_BENCH_DIR"));
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QStringLiteral("/corvane_msfolder_%1x%2/").arg(securityCount).arg(barCount);
}

QDate barDate(int b)
{
    return firstDay.addDays((b / 5) * 7 + b % 5);
}

// Week-day records whose close wanders like the own-database benchmark's; a marker file tells
// a finished folder from one a broken build left behind.
void writeFolder(const QString &folder)
{
    const QString done = folder + QStringLiteral("complete");
    if (QFile::exists(done))
        return;
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    CMetaStockWriter writer;
    if (writer.CreateDirectory(folder, false) != 0)
        qFatal("MetaStock benchmark: cannot create %s", qPrintable(folder));
    MetaStockColumns columns;
    columns.resize(barCount);
    for (int b = 0; b < barCount; ++b) {
        const QDate d = barDate(b);
        columns.dates[b] = d.year() * 10000 + d.month() * 100 + d.day();
        columns.times[b] = 0;
        columns.openInterest[b] = 0;
    }
    for (int s = 1; s <= securityCount; ++s) {
        const QString symbol = QStringLiteral("S%1").arg(s, 5, 10, QLatin1Char('0'));
        if (writer.CreateSecurity(symbol, symbol, 1) != 0)
            qFatal("MetaStock benchmark: cannot create security %s", qPrintable(symbol));
        double price = 20.0 + s % 80;
        for (int b = 0; b < barCount; ++b) {
            price *= 1.0 + ((b * 7919 + s * 104729) % 201 - 100) / 5000.0;
            columns.open[b] = float(price);
            columns.high[b] = float(price * 1.01);
            columns.low[b] = float(price * 0.99);
            columns.close[b] = float(price * 1.002);
            columns.volume[b] = float(1000 + (b * 31 + s) % 50000);
        }
        if (writer.AppendArrays(columns) != 0)
            qFatal("MetaStock benchmark: cannot write %s", qPrintable(symbol));
    }
    writer.CloseDirectory();
    QFile marker(done);
    if (!marker.open(QIODevice::WriteOnly))
        qFatal("MetaStock benchmark: cannot mark %s", qPrintable(folder));
}

// A database whose "Online" root is the folder, with one bullish-percent chart of its own; the
// facade mirrors the folder when it opens, and the mirror portfolio then owns the chart.
struct Fixture
{
    Fixture() : services(nullptr)
    {
        const QString folder = folderPath();
        writeFolder(folder);
        qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
        const QString path = work.path() + QStringLiteral("/online.mdb");
        BenchDatabase::build(path, [&](JetDatabase &db) {
            BenchDatabase::check(db.execute(u"UPDATE Options SET sTKHRootDir = ?, nDirectDataSourceID = ?",
                                            {folder, DataSourceIds::Online}));
            BenchDatabase::check(db.execute(u"INSERT INTO Charts (sCode, sChartName, nDirectDataSourceID, bDeleted,"
                                            u" nReversalBoxes, bBullishPChart) VALUES ('BP', 'BP', 0, 0, 3, 1)"));
            bpChart = db.lastInsertId();
        });
        BoxScaleStore::setCurrent(std::make_shared<JetBoxScaleStore>(path));
        DataSourceServices::install(&services);
        if (!facade.Initialise(path, {}, {}, settings.path(), {}))
            qFatal("MetaStock benchmark: cannot open %s", qPrintable(path));
        // Every chart gets the box of the own-database benchmark, and the mirror portfolio the
        // bullish-percent chart.
        JetDatabase &db = *facade.Database();
        BenchDatabase::check(db.execute(u"UPDATE Charts SET nBoxValue = 5000, nReversalBoxes = 3"
                                        u" WHERE nDirectDataSourceID = ?",
                                        {DataSourceIds::Online}));
        BenchDatabase::check(db.execute(u"UPDATE Portfolio SET nBullishPChartID = ? WHERE nDirectDataSourceID = ?",
                                        {QVariant::fromValue(bpChart), DataSourceIds::Online}));
        JetStatement q(db, u"SELECT COUNT(*) FROM Charts WHERE nDirectDataSourceID = ?");
        q.bindAll({DataSourceIds::Online});
        if (!q.next() || q.columnInt64(0) != securityCount)
            qFatal("MetaStock benchmark: the folder's securities were not mirrored");
    }
    ~Fixture() { DataSourceServices::install(nullptr); }

    QTemporaryDir settings;
    QTemporaryDir work;
    MetaStockServices services;
    CVNDatabase facade;
    int64_t bpChart = 0;
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void runBullishP(benchmark::State &state, int weeks, int threads)
{
    Fixture &f = fixture();
    BullishPRunSettings settings;
    settings.selection = BullishP::kSelectStandard;
    settings.dates = weeklyDates(OleDate::fromDate(barDate(barCount - 1)), weeks);
    timeBullishPRuns(state, f.facade, f.settings.path(), settings, threads, securityCount,
                     "metastock/" + std::to_string(weeks));
}

void BM_MetaStockBullishPRunOneDate(benchmark::State &state)
{
    runBullishP(state, 1, int(state.range(0)));
}

void BM_MetaStockBullishPRunWeekly(benchmark::State &state)
{
    runBullishP(state, int(state.range(0)), int(state.range(1)));
}

// On the wall clock: on every core the calling thread mostly waits for the workers.
BENCHMARK(BM_MetaStockBullishPRunOneDate)->ArgName("threads")->Arg(1)->Arg(0)->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MetaStockBullishPRunWeekly)->ArgNames({"weeks", "threads"})->Args({52, 1})->Args({52, 0})
    ->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
