#include "charting/analysis/ChartPipeline.h"

#include <QThread>

#include <atomic>
#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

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

void holdWorkerMemory()
{
#if defined(__GLIBC__)
    static std::once_flag once;
    std::call_once(once, [] {
        // A chart's prices and ladder stay well below these: they are taken from and given
        // back to the thread's own heap, which keeps up to the trim size free between charts
        // (no more than the allocator's own sliding limits let it keep). Handing back the
        // rest after a run would cost more than a run's tail on many cores.
        constexpr int ChartSizedBlocks = 4 * 1024 * 1024;
        constexpr int FreeKeptPerHeap = 16 * 1024 * 1024;
        mallopt(M_MMAP_THRESHOLD, ChartSizedBlocks);
        mallopt(M_TRIM_THRESHOLD, FreeKeptPerHeap);
    });
#endif
}

} // namespace ChartPipelineThreads
