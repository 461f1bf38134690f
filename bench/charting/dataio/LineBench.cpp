/*
 * Times the reading and printing of single price lines, once in the built-in format and once in a
 * format set up column by column. Sample lines and bars are generated before the loops, which
 * cycle through 1,000 of them, so one iteration is one line. The user locale is shared state, and
 * each benchmark sets it before its format is used.
 */
#include "charting/formats/clsFileFormat.h"
#include "charting/formats/UserLocale.h"

#include <benchmark/benchmark.h>

#include <QStringList>

namespace {

QStringList builtInLines()
{
    QStringList lines;
    for (int i = 0; i < 1000; ++i) {
        // The first line is XYZ0,"XYZ Ltd 0",01/01/2024,10.23,10.3,10.2,10.25,12345. Days stop at
        // 28, so every day and month pair is a real date.
        lines.append(QStringLiteral("XYZ%1,\"XYZ Ltd %1\",%2/%3/2024,%4.23,%4.3,%4.2,%4.25,%5")
                         .arg(i)
                         .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                         .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                         .arg(10 + i % 90)
                         .arg(12345 + i * 7));
    }
    return lines;
}

QStringList definitionLines()
{
    QStringList lines;
    for (int i = 0; i < 1000; ++i) {
        // The first line is
        // XYZ0;01/01/2024;09:00:00;1,100.50;1,100.75;1,100.25;1,100.60;1,234,100. Semicolons part
        // the fields because the numbers hold commas, and the values from 100 to 999 always fill a
        // group of three digits.
        lines.append(QStringLiteral("XYZ%1;%2/%3/2024;%4:%5:00;1,%6.50;1,%6.75;1,%6.25;1,%6.60;1,234,%7")
                         .arg(i)
                         .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                         .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                         .arg(9 + i % 8, 2, 10, QLatin1Char('0'))
                         .arg(i % 60, 2, 10, QLatin1Char('0'))
                         .arg(100 + i % 900)
                         .arg(100 + i % 900));
    }
    return lines;
}

clsFileFormat definitionFormat()
{
    // In the United States locale the comma groups thousands, as in the numbers of
    // definitionLines.
    UserLocale::setCurrent(QLocale(QLocale::English, QLocale::UnitedStates));
    clsFileFormat format;
    format.setColumns(QStringLiteral("Code,Date,Time,Open,High,Low,Close,Volume"));
    format.setSeparator(QStringLiteral(";"));
    format.setDateFormat(QStringLiteral("dd/mm/yyyy"));
    format.setTimeFormat(QStringLiteral("HH:NN:SS"));
    format.setDecimalSeparator(QStringLiteral("."));
    format.setAmountInCents(false);
    format.setVolumeUnits(1);
    return format;
}

// Needs at least one line, since lines[0] is read before the index is checked. One ParsedLine
// serves all iterations, so its construction is not measured.
void parseLines(benchmark::State &state, clsFileFormat &format, const QStringList &lines)
{
    ParsedLine line;
    qsizetype i = 0;
    for (auto _ : state) {
        format.parseText(lines[i], line);
        benchmark::DoNotOptimize(line.close);
        if (++i == lines.size())
            i = 0;
    }
    if (!line.error.isEmpty())
        state.SkipWithError("a line did not parse");
    state.SetItemsProcessed(state.iterations());
}

void BM_ParseBuiltInLine(benchmark::State &state)
{
    UserLocale::setCurrent(QLocale(QLocale::English, QLocale::UnitedStates));
    clsFileFormat format;
    format.CreateCVNFormat();
    parseLines(state, format, builtInLines());
}
BENCHMARK(BM_ParseBuiltInLine);

void BM_ParseDefinitionLine(benchmark::State &state)
{
    clsFileFormat format = definitionFormat();
    parseLines(state, format, definitionLines());
}
BENCHMARK(BM_ParseDefinitionLine);

QList<PrintBar> bars()
{
    QList<PrintBar> result;
    for (int i = 0; i < 1000; ++i) {
        PrintBar bar;
        bar.chartId = i;
        bar.code = QStringLiteral("XYZ%1").arg(i);
        bar.name = QStringLiteral("XYZ Ltd %1").arg(i);
        bar.date = QDate(2024, 1, 1).addDays(i);
        // Prices repeat every 50 bars, so opens run from 10.23 to 59.23 while code, date and
        // volume differ in every bar.
        bar.open = 10.23f + float(i % 50);
        bar.high = 10.3f + float(i % 50);
        bar.low = 10.2f + float(i % 50);
        bar.close = 10.25f + float(i % 50);
        bar.volume = 1234500 + i * 100;
        result.append(bar);
    }
    return result;
}

void printLines(benchmark::State &state, clsFileFormat &format)
{
    const QList<PrintBar> all = bars();
    QByteArray out;
    // Room is set aside up front so that growing the buffer does not disturb the timing.
    out.reserve(1 << 20);
    qsizetype i = 0;
    for (auto _ : state) {
        format.appendLine(out, all[i], {});
        if (++i == all.size()) {
            i = 0;
            // Unlike clear(), resize(0) keeps the reserved memory for the next round.
            out.resize(0);
        }
    }
    benchmark::DoNotOptimize(out.data());
    state.SetItemsProcessed(state.iterations());
}

void BM_PrintBuiltInLine(benchmark::State &state)
{
    UserLocale::setCurrent(QLocale(QLocale::English, QLocale::UnitedStates));
    clsFileFormat format;
    format.CreateCVNFormat();
    printLines(state, format);
}
BENCHMARK(BM_PrintBuiltInLine);

void BM_PrintDefinitionLine(benchmark::State &state)
{
    clsFileFormat format = definitionFormat();
    // Replaces the numeric date in this copy only, so printing uses a month name while the parsing
    // benchmark keeps dd/mm/yyyy.
    format.setDateFormat(QStringLiteral("dd-mmm-yyyy"));
    printLines(state, format);
}
BENCHMARK(BM_PrintDefinitionLine);

} // namespace
