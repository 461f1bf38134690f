#pragma once

#include "platform/runtime/RtError.h"

#include <QString>

#include <cstdint>
#include <functional>

class JetDatabase;
class JetStatement;

// The large real-schema databases the benchmarks build once and reuse across runs: their
// sizes from the environment, their file under CORVANE_BENCH_DIR, the build itself and the
// week-day bars of each chart.
class BenchDatabase
{
public:
    // An environment variable's whole number, or the fallback when it is unset.
    static int envInt(const char *name, int fallback);
    // CORVANE_BENCH_DIR (the system's temporary folder) / corvane_<stem>_<charts>x<bars>.mdb
    static QString path(const QString &stem, int charts, int bars);
    // Stops the benchmark on a database failure.
    static void check(const RtStatus &status);
    // The day of bar b (from 0) counting week days only from firstDay, a Monday.
    static double barDay(double firstDay, int b);

    // Lays out a new installation's database beside path, lets fill add its rows inside one
    // transaction, then moves the finished file to path, so a broken build never stands there.
    static void build(const QString &path, const std::function<void(JetDatabase &)> &fill);

    // barCount week-day bars of one chart from firstDay, their ids reserved as one block and
    // written by the cached statement bar (insertBar()'s text); the close wanders from
    // startPrice by up to 1/swing a bar.
    static void addBars(JetDatabase &db, JetStatement &bar, int64_t chartId, int chartNo, int barCount,
                        double firstDay, double startPrice, double swing);
    static const char16_t *insertBar();
};
