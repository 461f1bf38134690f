/*
 * Builds the benchmarks' database files and fills them with repeatable price bars. A build creates
 * the schema, hands the open database to the caller's fill function inside one transaction, and
 * renames the result into place. The bar helpers compute dates and prices from indexes and start
 * values alone. Failures go through qFatal, which ends the process.
 */
#include "bench/support/BenchDatabase.h"

#include "charting/database/DBSchema.h"
#include "charting/database/DBUpdates.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"

#include <QDir>
#include <QFile>

int BenchDatabase::envInt(const char *name, int fallback)
{
    const QByteArray v = qgetenv(name);
    // Unset and empty both give the fallback; text that is no whole number gives 0, as toInt does.
    return v.isEmpty() ? fallback : v.toInt();
}

QString BenchDatabase::path(const QString &stem, int charts, int bars)
{
    QString dir = QString::fromLocal8Bit(qgetenv("CORVANE_BENCH_DIR"));
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QStringLiteral("/corvane_%1_%2x%3.mdb").arg(stem).arg(charts).arg(bars);
}

void BenchDatabase::check(const RtStatus &status)
{
    if (status)
        qFatal("benchmark database: %d %s", status->number, qPrintable(status->description));
}

double BenchDatabase::barDay(double firstDay, int b)
{
    // Bar 7 falls 1 * 7 + 2 = 9 days after firstDay, the Wednesday of the second week.
    return firstDay + (b / 5) * 7 + b % 5;
}

void BenchDatabase::build(const QString &path, const std::function<void(JetDatabase &)> &fill)
{
    const QString building = path + QStringLiteral(".building");
    QFile::remove(building);
    QString error;
    if (!DBUpdates::CreateDatabase(building, &error))
        qFatal("benchmark database: %s", qPrintable(error));
    JetDatabase db;
    check(db.open(building));
    // Has to come before beginTrans, since SQLite does not change this setting inside a
    // transaction.
    check(db.execute(u"PRAGMA synchronous=OFF"));
    check(db.beginTrans());
    fill(db);   // its cached statements are gone before the commit
    check(db.commitTrans());
    db.close();
    // QFile::rename does not overwrite, so an older file at path has to go first.
    QFile::remove(path);
    if (!QFile::rename(building, path))
        qFatal("benchmark database: cannot rename %s", qPrintable(building));
}

const char16_t *BenchDatabase::insertBar()
{
    return u"INSERT INTO DataDaily (nDataDailyID, nChartID, dteData, sngOpen, sngHigh, sngLow,"
           u" sngClose, sngVolume) VALUES (?, ?, ?, ?, ?, ?, ?, ?)";
}

void BenchDatabase::addBars(JetDatabase &db, JetStatement &bar, int64_t chartId, int chartNo, int barCount,
                            double firstDay, double startPrice, double swing)
{
    int64_t rowId = 0;
    check(db.reserveCounter(DBSchema::DataDaily::Table, DBSchema::DataDaily::nDataDailyID, barCount, &rowId));
    double price = startPrice;
    for (int b = 0; b < barCount; ++b) {
        // The step lies between -100 / swing and +100 / swing: with swing 10000, bar 0 of chartNo
        // 0 takes a price of 50 to 49.5.
        price *= 1.0 + ((b * 7919 + chartNo * 104729) % 201 - 100) / swing;
        bar.bindInt64(1, rowId + b);
        bar.bindInt64(2, chartId);
        bar.bindDouble(3, barDay(firstDay, b));
        bar.bindDouble(4, price);
        bar.bindDouble(5, price * 1.01);
        bar.bindDouble(6, price * 0.99);
        bar.bindDouble(7, price * 1.002);
        bar.bindDouble(8, 1000.0 + (b * 31 + chartNo) % 50000);
        check(bar.exec());
    }
}
