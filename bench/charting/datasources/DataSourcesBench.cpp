// Reading every chart of a large portfolio through the own-database cursor, with its
// relative-strength and weekly series. Sizes: CORVANE_BENCH_CHARTS (5000) charts of
// CORVANE_BENCH_BARS (2500) bars; the database is built once under CORVANE_BENCH_DIR (the
// system's temporary folder) and reused by later runs.
#include "bench/support/BenchDatabase.h"
#include "charting/datasources/CVNData.h"
#include "charting/datasources/IRSChart.h"
#include "charting/datasources/IRSChartData.h"
#include "charting/datasources/MEMRSChartData.h"
#include "charting/datasources/MarketAverageCache.h"
#include "charting/datasources/RelStrength.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/OleDate.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

const int chartCount = BenchDatabase::envInt("CORVANE_BENCH_CHARTS", 5000);
const int barCount = BenchDatabase::envInt("CORVANE_BENCH_BARS", 2500);
const QString portfolioName = QStringLiteral("Benchmark");

QString databasePath()
{
    return BenchDatabase::path(QStringLiteral("datasources_bench_schema419"), chartCount, barCount);
}

// The database a new installation gets, with charts in one portfolio and their daily bars on
// week days; each chart's bar ids are reserved as one block and written by one cached statement.
void buildDatabase(const QString &path)
{
    // The upgrade steps read and write settings: keep the user's own untouched.
    QTemporaryDir settings;
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    BenchDatabase::build(path, [](JetDatabase &db) {
        const auto check = BenchDatabase::check;
        check(db.execute(u"INSERT INTO Portfolio (sName, nDirectDataSourceID, bInvisible) VALUES (?, 0, 0)",
                         {portfolioName}));
        const int64_t portfolio = db.lastInsertId();
        JetStatement chart(db, u"INSERT INTO Charts (sCode, sChartName, nDirectDataSourceID, bDeleted) VALUES (?, ?, 0, 0)");
        JetStatement member(db, u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)");
        JetStatement bar(db, BenchDatabase::insertBar());
        const double firstDay = OleDate::fromDate(QDate(2000, 1, 3));   // a Monday
        for (int c = 1; c <= chartCount; ++c) {
            chart.bindText(1, QStringLiteral("C%1").arg(c, 5, 10, QLatin1Char('0')));
            chart.bindText(2, QStringLiteral("Chart %1").arg(c));
            check(chart.exec());
            const int64_t chartId = db.lastInsertId();
            member.bindInt64(1, portfolio);
            member.bindInt64(2, chartId);
            check(member.exec());
            BenchDatabase::addBars(db, bar, chartId, c, barCount, firstDay, 10.0 + c % 90, 10000.0);
        }
    });
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

std::shared_ptr<JetDatabase> database()
{
    static std::shared_ptr<JetDatabase> db = [] {
        const QString path = databasePath();
        if (!QFile::exists(path))
            buildDatabase(path);
        auto opened = std::make_shared<JetDatabase>();
        BenchDatabase::check(opened->open(path));
        return opened;
    }();
    return db;
}

// The benchmark portfolio, and its first chart standing as the market average.
int32_t scalarOf(const QString &sql)
{
    JetStatement s(*database(), sql);
    s.bindText(1, portfolioName);
    if (!s.next())
        qFatal("benchmark database: no %s", qPrintable(portfolioName));
    return static_cast<int32_t>(s.columnInt64(0));
}

int32_t portfolioId()
{
    static const int32_t id = scalarOf(QStringLiteral("SELECT nPortfolioID FROM Portfolio WHERE sName = ?"));
    return id;
}

int32_t marketAverageId()
{
    static const int32_t id = scalarOf(QStringLiteral(
        "SELECT Min(PortfolioCharts.nChartID) FROM PortfolioCharts INNER JOIN Portfolio"
        " ON Portfolio.nPortfolioID = PortfolioCharts.nPortfolioID WHERE Portfolio.sName = ?"));
    return id;
}

// Every bar of every chart straight from SQLite, the floor the cursor is measured against.
void BM_RawSqliteRead(benchmark::State &state)
{
    sqlite3 *db = database()->handle();
    sqlite3_stmt *stmt = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT dteData, sngOpen, sngHigh, sngLow, sngClose, sngVolume, nDataDailyID FROM DataDaily"
                       " WHERE nChartID = ?1 AND dteData >= ?2 AND dteData <= ?3 ORDER BY dteData",
                       -1, &stmt, nullptr);
    int64_t bars = 0;
    const int32_t first = marketAverageId();   // the charts' ids follow one another
    for (auto _ : state) {
        double sum = 0;
        for (int32_t c = first; c < first + chartCount; ++c) {
            sqlite3_bind_int64(stmt, 1, c);
            sqlite3_bind_double(stmt, 2, -1e9);
            sqlite3_bind_double(stmt, 3, 1e9);
            while (sqlite3_step(stmt) == SQLITE_ROW) {
                for (int i = 0; i < 6; ++i)
                    sum += sqlite3_column_double(stmt, i);
                sum += sqlite3_column_int64(stmt, 6);
                ++bars;
            }
            sqlite3_reset(stmt);
        }
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(stmt);
    state.SetItemsProcessed(bars);
}

// The chart list of the portfolio and every chart's bars through the cursor, typed.
void BM_CursorReadTyped(benchmark::State &state)
{
    CVNData source;
    source.Initialise(database());
    int64_t bars = 0;
    PriceBars series;
    for (auto _ : state) {
        double sum = 0;
        auto list = source.GetCharts(Variant(portfolioId()));
        for (; !list->IsEOF(); list->MoveNext()) {
            auto data = source.GetChartData(list->GetData(ChartField::HardId).toInt32(), QString());
            series.clear();
            data->ReadAllBars(series);
            for (const PriceBar &b : series)
                sum += b.close;
            bars += static_cast<int64_t>(series.size());
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(bars);
}

// The same through GetData, one Variant per field, as the contract's callers read.
void BM_CursorReadFields(benchmark::State &state)
{
    CVNData source;
    source.Initialise(database());
    int64_t bars = 0;
    for (auto _ : state) {
        double sum = 0;
        auto list = source.GetCharts(Variant(portfolioId()));
        for (; !list->IsEOF(); list->MoveNext()) {
            auto data = source.GetChartData(list->GetData(ChartField::HardId).toInt32(), QString());
            for (; !data->IsEOF(); data->MoveNext()) {
                for (int32_t f = ChartDataField::Open; f <= ChartDataField::Volume; ++f)
                    sum += data->GetData(f).toDouble();
                ++bars;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(bars);
}

// Every chart's relative strength against the market average (read once for the run) and
// its weekly bars, each read whole; items are the daily bars going in.
void BM_RelativeStrengthAndWeekly(benchmark::State &state)
{
    CVNData source;
    source.Initialise(database());
    int64_t bars = 0;
    PriceBars out;
    for (auto _ : state) {
        MarketAverageCache cache;
        double sum = 0;
        auto list = source.GetCharts(Variant(portfolioId()));
        for (; !list->IsEOF(); list->MoveNext()) {
            const int32_t id = list->GetData(ChartField::HardId).toInt32();
            RelStrength rs;
            rs.Initialise(source, id, QString(), marketAverageId(), QString(), 1000, {}, {}, &cache);
            bars += rs.RecordCount();
            out.clear();
            rs.ReadAllBars(out);
            sum += out.empty() ? 0 : out.back().close;

            MEMRSChartData weekly;
            weekly.Initialise(source.GetChartData(id, QString()), true, false);
            bars += weekly.RecordCount() > 0 ? barCount : 0;
            out.clear();
            weekly.ReadAllBars(out);
            sum += out.empty() ? 0 : out.back().close;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(bars);
}

} // namespace

BENCHMARK(BM_RawSqliteRead)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_CursorReadTyped)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_CursorReadFields)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_RelativeStrengthAndWeekly)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
