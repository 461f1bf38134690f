/*
 * Measures a benchmark run's wall time and peak memory and turns them into counters. Constructing
 * the object starts the measurement and report reads it, while one-core times stay in a static map
 * for later runs of the same key in the process.
 */
#include "bench/support/BenchFigures.h"

#include <QFile>

#include <map>

namespace {

// Seconds a run of each key took on one core.
std::map<std::string, double> &oneCoreSeconds()
{
    static std::map<std::string, double> seconds;
    return seconds;
}

} // namespace

BenchFigures::BenchFigures()
{
    // "5" resets the peak resident set of the process (Linux 4.0 and later).
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly))
        refs.write("5");
    m_start = std::chrono::steady_clock::now();
}

double BenchFigures::peakBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return 0;
    // An empty read marks the end, since a blank line still carries its newline.
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        // A value of 1234 kB becomes 1234 * 1024 = 1,263,616 bytes.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() * 1024.0;
    }
    return 0;
}

void BenchFigures::report(benchmark::State &state, const std::string &key, int threads) const
{
    const double iterations = state.iterations() > 0 ? double(state.iterations()) : 1.0;
    const double seconds
        = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count() / iterations;
    state.counters["cores"] = threads;
    state.counters["peak_MB"] = peakBytes() / (1024.0 * 1024.0);
    if (threads == 1) {
        oneCoreSeconds()[key] = seconds;
    } else if (const auto one = oneCoreSeconds().find(key); one != oneCoreSeconds().end() && seconds > 0) {
        // 8 s on one core and 2 s here give 4.
        state.counters["speedup"] = one->second / seconds;
    }
}
