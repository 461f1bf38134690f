#include "charting/database/DBUpdates.h"
#include "charting/dataio/clsImportFile.h"
#include "charting/dataio/ctlDataExport.h"
#include "charting/dataio/ctlDataImport.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int Charts = 1000;
constexpr int Days = 1000;
constexpr int64_t Lines = int64_t(Charts) * Days;

// One file of the built-in format: every chart's weekday bars in turn, as a data vendor's
// history file comes.
QString writeDataFile(const QString &folder)
{
    const QString path = folder + QStringLiteral("/history.CVD");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return {};
    QList<QByteArray> dates;
    for (QDate d(2015, 1, 5); dates.size() < Days; d = d.addDays(1)) {
        if (d.dayOfWeek() <= 5)
            dates.append(d.toString(QStringLiteral("dd/MM/yyyy")).toLatin1());
    }
    QByteArray chunk;
    for (int c = 0; c < Charts; ++c) {
        const QByteArray code = "C" + QByteArray::number(c);
        for (int d = 0; d < Days; ++d) {
            const QByteArray price = QByteArray::number(10 + (c % 50) + (d % 20) * 0.25);
            chunk += code + ",Company " + code + "," + dates[d] + "," + price + "," + price + ","
                + price + "," + price + ",1234\r\n";
        }
        if (chunk.size() > (1 << 20)) {
            out.write(chunk);
            chunk.clear();
        }
    }
    out.write(chunk);
    return path;
}

struct Fixture
{
    QTemporaryDir dir;
    QString dataFile;
    QString database;

    Fixture()
    {
        dataFile = writeDataFile(dir.path());
        database = dir.path() + QStringLiteral("/CVN.mdb");
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_ImportBuiltInFormat(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(f.database);
        if (!DBUpdates::CreateDatabase(f.database)) {
            state.SkipWithError("no database");
            return;
        }
        ctlDataImport ctl;
        ctl.LoadFormats(f.dir.path() + u'/');
        clsImportFile file;
        file.SetFile(f.dataFile);
        int32_t records = 0;
        state.ResumeTiming();
        if (!ctl.ImportNew(f.database, {&file}, 1, true, records) || records != Lines)
            state.SkipWithError("import failed");
    }
    state.counters["lines/s"] = benchmark::Counter(double(Lines) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImportBuiltInFormat)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Reads the database the import benchmark left behind.
void BM_ExportBuiltInFormat(benchmark::State &state)
{
    Fixture &f = fixture();
    ctlDataExport ctl;
    ctl.LoadFormats(f.dir.path() + u'/');
    for (auto _ : state) {
        QString name = QStringLiteral("export.CVD");
        if (!ctl.Export(f.database, ctlDataExport::AllCharts, {}, {}, 1, ctlDataExport::OneFile,
                        true, f.dir.path(), name))
            state.SkipWithError("export failed");
    }
    state.counters["lines/s"] = benchmark::Counter(double(Lines) * state.iterations(),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExportBuiltInFormat)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
