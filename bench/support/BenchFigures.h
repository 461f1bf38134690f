#pragma once

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

// The figures an analysis benchmark prints beside its time: the cores it ran on, its speed-up
// over the same run on one core (the threads:1 case runs first under the same key) and the
// peak resident memory of the run itself, in MB.
class BenchFigures
{
public:
    // Starts the clock and the peak afresh: the kernel's high-water mark of the resident set
    // is set back to the memory resident now.
    BenchFigures();

    // Sets the counters "cores", "peak_MB" and, after a one-core run of the same key,
    // "speedup". threads is the count the run worked on (1 for the one-core run).
    void report(benchmark::State &state, const std::string &key, int threads) const;

    // The peak resident set since the last reset, in bytes; 0 where the system does not say.
    static double peakBytes();

private:
    std::chrono::steady_clock::time_point m_start;
};
