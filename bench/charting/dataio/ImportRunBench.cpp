/*
 * Times a complete import run with its window, from Begin until it returns. The data file is
 * written once, while the database, control, selection and window are made anew in each iteration
 * with the clock stopped. The number of records the run reports decides whether the result counts.
 */
#include "bench/charting/dataio/HistoryFile.h"
#include "charting/database/DBUpdates.h"
#include "charting/dataio/ImportRun.h"
#include "charting/dataio/ImportSelection.h"
#include "charting/dataio/ctlDataImport.h"
#include "charting/dataio/ui/frmImport.h"
#include "platform/jet/JetDatabase.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int64_t Lines = HistoryFile::Lines;

// The whole import as File > Import runs it: the selection, the import window shown
// (offscreen) as the run's host with its own import control, a fresh database.
void BM_ImportRunBuiltInFormat(benchmark::State &state)
{
    QTemporaryDir dir;
    const QString program = dir.path() + u'/';
    const QString dataFile = HistoryFile::write(dir.path());
    const QString database = program + QStringLiteral("CVN.mdb");
    for (auto _ : state) {
        state.PauseTiming();
        // The previous iteration's database is removed, so each import starts with no bars stored.
        QFile::remove(database);
        if (!DBUpdates::CreateDatabase(database)) {
            state.SkipWithError("no database");
            return;
        }
        ctlDataImport control;
        ImportSelection selection;
        selection.AddToSelectedFiles({dataFile});
        frmImport window(control, program, {});
        window.show();
        // Handles the events that showing the window has queued, so they do not fall into the
        // measured time.
        QCoreApplication::processEvents();
        // Declared after the control, selection and window it is given, so it is destroyed before
        // them.
        ImportRun run(control, selection, window);
        // The program's own connection, open throughout as the main window keeps it.
        JetDatabase own;
        if (own.open(database)) {
            state.SkipWithError("no connection");
            return;
        }
        state.ResumeTiming();
        run.Begin(1, program, database, {});
        if (run.records() != Lines)
            state.SkipWithError("import failed");
        state.PauseTiming();
        own.close();
        state.ResumeTiming();
    }
    state.counters["lines/s"] = benchmark::Counter(double(Lines) * double(state.iterations()),
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImportRunBuiltInFormat)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is only a default here: a value already set in the environment is
    // kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Initialize has taken out the options it knows, so an argument left over stops the program
    // before a long run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
