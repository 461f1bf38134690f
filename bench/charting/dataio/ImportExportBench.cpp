#include "charting/database/DBUpdates.h"
#include "charting/dataio/ctlDataExport.h"
#include "charting/dataio/ctlDataImport.h"
#include "bench/charting/dataio/HistoryFile.h"
#include "charting/formats/clsImportFile.h"
#include "platform/jet/JetDatabase.h"

#include <QDate>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int64_t Lines = HistoryFile::Lines;

struct Fixture
{
    QTemporaryDir dir;
    QString dataFile;
    QString database;

    Fixture()
    {
        dataFile = HistoryFile::write(dir.path());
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
        // The program's own connection stays open while it imports, as the main window keeps
        // it: the import's connection is not the last to close, and the copy of the log back
        // into the file and the log's removal are left to the program's end.
        JetDatabase program;
        if (program.open(f.database)) {
            state.SkipWithError("no connection");
            return;
        }
        state.ResumeTiming();
        if (!ctl.ImportNew(f.database, {&file}, 1, true, records) || records != Lines)
            state.SkipWithError("import failed");
        state.PauseTiming();
        program.close();
        state.ResumeTiming();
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
