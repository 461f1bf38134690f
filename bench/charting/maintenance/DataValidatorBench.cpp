/*
 * Times DataValidator::Run over one portfolio in a database that makePortfolio fills before the
 * timed loop. makePortfolio returns the number of the new portfolio, or 0 when the database could
 * not be set up, and then the benchmark is skipped. Its own connection ends with the function, so
 * the validator is given only the path. Progress goes to an object that ignores it, which keeps
 * display work out of the timing.
 */
#include "charting/core/CorvaneGen.h"
#include "charting/database/DBUpdates.h"
#include "charting/maintenance/DataValidator.h"
#include "charting/maintenance/ValidatorProgress.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/jet/JetTransaction.h"
#include "platform/runtime/OleDate.h"

#include <QDate>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

class SilentProgress : public ValidatorProgress
{
public:
    void SetStatusText(const QString &) override {}
    void SetStatus(float) override {}
    void pumpMessages() override {}
};

constexpr int kCharts = 1000;
constexpr int kWeekdays = 260;   // about a year of bars per chart

// A portfolio of 1,000 charts with a year of weekday bars each, a jump now and then.
int32_t makePortfolio(const QString &path)
{
    if (!DBUpdates::CreateDatabase(path))
        return 0;
    JetDatabase db;
    if (db.open(path))
        return 0;
    // One transaction covers all 260,000 bars, so they are committed once and not row by row.
    JetTransaction transaction(db);
    db.execute(u"INSERT INTO Portfolio (sName) VALUES ('Bench')");
    // Must be read before the next insert, which would replace the last number.
    const int32_t portfolio = int32_t(db.lastInsertId());
    JetStatement chart(db, u"INSERT INTO Charts (sCode, sChartName) VALUES (?, ?)");
    JetStatement member(db, u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)");
    JetStatement bar(db, u"INSERT INTO DataDaily (nDataDailyID, nChartID, dteData, sngOpen, sngHigh, sngLow,"
                         u" sngClose) VALUES (?, ?, ?, ?, ?, ?, ?)");
    // Counts on across charts, since restarting it for each chart would repeat nDataDailyID
    // values.
    int64_t rowId = 0;
    for (int c = 0; c < kCharts; ++c) {
        chart.bindAll({QStringLiteral("B%1").arg(c, 4, 10, QChar(u'0')), QStringLiteral("Bench %1").arg(c)});
        chart.exec();
        chart.reset();
        const int64_t chartId = db.lastInsertId();
        member.bindAll({portfolio, QVariant::fromValue(chartId)});
        member.exec();
        member.reset();
        QDate day(2023, 1, 2);
        for (int b = 0; b < kWeekdays; ++b) {
            // Every 37th bar closes at 26, the others between 20 and 24. Bars 36, 37 and 38 close
            // at 21, 26 and 23.
            const double close = 20.0 + (b % 37 == 0 ? 6.0 : double(b % 5));
            bar.bindAll({QVariant::fromValue(++rowId), QVariant::fromValue(chartId), OleDate::fromDate(day),
                         close, close + 0.5, close - 0.5, close});
            bar.exec();
            bar.reset();
            // A Friday steps three days to Monday. Starting on Monday 2 January 2023, 260 bars end
            // on Friday 29 December, the last day of the validated range.
            day = day.addDays(day.dayOfWeek() == 5 ? 3 : 1);
        }
    }
    // commit returns a true value on failure, which becomes 0 here.
    return transaction.commit() ? 0 : portfolio;
}

void BM_DataValidatorPortfolio(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("CVN.mdb"));
    const int32_t portfolio = makePortfolio(path);
    if (portfolio == 0) {
        state.SkipWithError("could not lay out the database");
        return;
    }
    SilentProgress progress;
    for (auto _ : state) {
        CorvaneGen::gbAbort = false;
        // The portfolio number is passed negated, so portfolio 1 goes in as -1.
        const ValidatorResult result =
            DataValidator::Run(path, -portfolio, QDate(2023, 3, 1), QDate(2023, 12, 29), 14, progress);
        benchmark::DoNotOptimize(result.warnings.size());
    }
    state.counters["charts"] = kCharts;
}
BENCHMARK(BM_DataValidatorPortfolio)->Unit(benchmark::kMillisecond);

} // namespace
