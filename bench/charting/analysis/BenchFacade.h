#pragma once

#include "charting/analysis/BullishPRun.h"
#include "charting/datasources/CVNDatabase.h"

#include <benchmark/benchmark.h>

#include <QList>

#include <QString>
#include <QTemporaryDir>

#include <string>

// The data facade over a benchmark database, built first when it is not there yet, with the
// box scales read from it and settings kept out of the user's own.
class BenchFacade
{
public:
    BenchFacade(const QString &path, void (*build)(const QString &path));

    QTemporaryDir settings;
    CVNDatabase facade;
};

// The days of `weeks` weekly runs, the last on lastDay.
QList<double> weeklyDates(double lastDay, int weeks);

// Times bullish-percent runs with these settings as the Calculate window starts them (ignoring
// the last two weeks), counting `charts` charts a run; threads 0 is every core. Prints the
// speed-up over the one-core run of the same key and the peak memory.
void timeBullishPRuns(benchmark::State &state, CVNDatabase &facade, const QString &programFolder,
                      const BullishPRunSettings &settings, int threads, int charts, const std::string &key);

// The threads a benchmark's threads argument stands for: 0 is every core.
int benchThreads(int64_t argument);
