/*
 * Times the two ways of saving a report, as CSV text and as a workbook, on the same generated
 * table. The rows are built before the timed loop, so only the saving is measured. The CSV case
 * stays in memory, while the workbook case also writes to disk, so the two times are not a
 * like-for-like comparison of formatting.
 */
#include "charting/windows/ReportFile.h"
#include "platform/spreadsheet/XlsxWriter.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A large report as the system tester leaves it: a heading row and many rows of codes,
// names, dates and numbers.
QList<QStringList> reportRows(int rows)
{
    QList<QStringList> table;
    table.append({QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Date"), QStringLiteral("Entry"),
                  QStringLiteral("Exit"), QStringLiteral("Gain %"), QStringLiteral("Days"), QStringLiteral("Signal")});
    // Row 100 is dated 2008-03-17, with entry 10.75, exit 16.5, gain -2.5 and 100 days. The
    // remainder by 28 keeps each date valid for March.
    for (int r = 1; r <= rows; ++r) {
        table.append({QStringLiteral("C%1").arg(r), QStringLiteral("Company number %1 Ltd").arg(r),
                      QStringLiteral("2008-03-%1").arg(r % 28 + 1, 2, 10, QLatin1Char('0')),
                      QString::number(10 + r % 97 * 0.25), QString::number(11 + r % 89 * 0.5),
                      QString::number((r % 41) - 20.5), QString::number(r % 300), QStringLiteral("Double Top")});
    }
    return table;
}

void BM_ReportCsv(benchmark::State &state)
{
    const QList<QStringList> rows = reportRows(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(ReportFile::csvText(rows));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReportCsv)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_ReportWorkbook(benchmark::State &state)
{
    const QList<QStringList> rows = reportRows(static_cast<int>(state.range(0)));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.xlsx"));
    // Each pass writes to the same path, so passes after the first meet the file already there.
    for (auto _ : state)
        benchmark::DoNotOptimize(XlsxWriter::write(path, QStringLiteral("CorvaneApp"), rows));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReportWorkbook)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
