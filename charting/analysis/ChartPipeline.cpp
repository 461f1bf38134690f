#include "charting/analysis/ChartPipeline.h"

#include <QThread>

#include <atomic>

namespace ChartPipelineThreads {

namespace {

std::atomic<int> forced{0};

} // namespace

int count()
{
    const int threads = forced.load();
    return threads > 0 ? threads : std::max(1, QThread::idealThreadCount());
}

void setForced(int threads)
{
    forced.store(std::max(0, threads));
}

} // namespace ChartPipelineThreads
