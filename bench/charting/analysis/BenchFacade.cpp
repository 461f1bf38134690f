/*
 * Opens a database for a benchmark and times bullish-percent runs over it. The constructor points
 * the settings at a temporary folder first, builds the file only if none exists, and then installs
 * the box scales and opens the facade; failure to open ends the process. The timing function works
 * on a facade already open, so opening is not part of the measured time.
 */
#include "bench/charting/analysis/BenchFacade.h"

#include "bench/support/BenchFigures.h"
#include "charting/analysis/ChartPipeline.h"
#include "charting/analysis/IBullishPWindows.h"
#include "charting/chart/BoxScaleStore.h"
#include "charting/chart/JetBoxScaleStore.h"

#include <QFile>

BenchFacade::BenchFacade(const QString &path, void (*build)(const QString &path))
{
    qputenv("XDG_CONFIG_HOME", settings.path().toUtf8());
    if (!QFile::exists(path))
        build(path);
    BoxScaleStore::setCurrent(std::make_shared<JetBoxScaleStore>(path));
    if (!facade.Initialise(path, {}, {}, settings.path(), {}))
        qFatal("benchmark database: cannot open %s", qPrintable(path));
}

QList<double> weeklyDates(double lastDay, int weeks)
{
    QList<double> dates;
    // Counting down gives ascending dates: lastDay 100 with 3 weeks yields 86, 93, 100. Zero weeks
    // give an empty list.
    for (int w = weeks - 1; w >= 0; --w)
        dates.append(lastDay - 7.0 * w);
    return dates;
}

void timeBullishPRuns(benchmark::State &state, CVNDatabase &facade, const QString &programFolder,
                      const BullishPRunSettings &settings, int threads, int charts, const std::string &key)
{
    IBullishPWindows windows;
    const BenchFigures figures;
    ChartModelOptions options;
    options.nBPIgnoreWeeks = 2;
    for (auto _ : state) {
        // A new run for each iteration, so nothing held in the run object carries over; its set-up
        // is timed too.
        BullishPRun run(facade, windows);
        run.setOptions(options);
        run.setProgramFolder(programFolder);
        run.setThreads(threads);
        if (run.Calculate(settings) != BullishPRun::Outcome::Completed)
            state.SkipWithError("the run did not complete");
    }
    state.counters["charts/s"] = benchmark::Counter(double(charts) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
    figures.report(state, key, threads > 0 ? threads : benchThreads(0));
}

int benchThreads(int64_t argument)
{
    return argument > 0 ? int(argument) : ChartPipelineThreads::count();
}
