#pragma once

#include "charting/core/Errors.h"
#include "platform/runtime/WorkOwner.h"

#include <QThreadPool>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// How many threads an analysis run works its charts on.
namespace ChartPipelineThreads {

// QThread::idealThreadCount(), or the count forced by setForced.
int count();
// 0 goes back to the machine's count; tests and benchmarks force 1 to compare with.
void setForced(int threads);

// While a run works on many threads the memory allocator keeps what a worker frees for its
// next chart: handed back to the system at once it would be faulted in again chart by chart,
// and every hand-back stops all the run's cores to change the address space. The first call
// sets that for the process.
void holdWorkerMemory();

} // namespace ChartPipelineThreads

// Works the items of an analysis run (one chart each) on worker threads and hands the results to
// the calling thread strictly in item order, so that what the calling thread sums, stores and
// reports comes out as in a run on one thread. Every worker makes its own context (a read-only
// connection and chart services) on its own thread. An item that must stay on the calling thread,
// or whose work met an error report or threw on a worker, is worked again on the calling thread
// with its context: error windows, their answers and collected errors happen there, in order.
template <typename Context, typename Result>
class ChartPipeline
{
public:
    struct Steps
    {
        // On a worker thread; nullptr hands every item of that worker back.
        std::function<std::unique_ptr<Context>()> makeContext;
        // On any thread; must read nothing the calling thread writes while the run works.
        std::function<Result(Context &, qsizetype item)> work;
        // Items a worker leaves alone (the calling thread works them); none when empty.
        std::function<bool(qsizetype item)> callingThreadOnly;
        // On the calling thread, in item order; false stops the run.
        std::function<bool(qsizetype item, Result &result)> take;
        // On the calling thread while it waits for a worker: lets the window's messages run.
        std::function<void()> waiting;
    };

    // Works items 0 to count - 1; local is the calling thread's context. False when take
    // stopped the run.
    static bool run(qsizetype count, int threads, Context &local, const Steps &steps)
    {
        if (threads <= 1 || count <= 1) {
            for (qsizetype i = 0; i < count; ++i) {
                Result result = steps.work(local, i);
                done(local);
                if (!steps.take(i, result))
                    return false;
            }
            return true;
        }
        return Parallel(count, threads, steps).run(local);
    }

private:
    // A context that keeps something per item (pages read, say) lets it go between items.
    static void done(Context &context)
    {
        if constexpr (requires { context.chartDone(); })
            context.chartDone();
    }

    class Parallel
    {
    public:
        Parallel(qsizetype count, int threads, const Steps &steps)
            : m_count(count), m_threads(threads), m_window(qsizetype(threads) * WindowPerThread),
              m_batch(qsizetype(threads)), m_steps(steps), m_slots(size_t(m_window))
        {
        }

        bool run(Context &local)
        {
            ChartPipelineThreads::holdWorkerMemory();
            QThreadPool pool;
            pool.setMaxThreadCount(m_threads);
            // However the calling thread leaves (even by an exception of take), the workers
            // stop before the pool waits for them.
            struct Stopper
            {
                Parallel &p;
                ~Stopper() { p.stop(); }
            } stopper{*this};
            // The workers work for the run: their waits are told in its window.
            const void *owner = WorkOwner::current();
            for (int t = 0; t < m_threads; ++t)
                pool.start([this, owner] {
                    const WorkOwner::Scope working(owner);
                    workerLoop();
                });
            for (qsizetype i = 0; i < m_count; ++i) {
                std::optional<Result> result = next(i);
                if (!result) {
                    result.emplace(m_steps.work(local, i));
                    done(local);
                }
                if (!m_steps.take(i, *result))
                    return false;
            }
            return true;
        }

    private:
        // Charts in flight per worker. A worker the system holds up for a time slice of a few
        // milliseconds holds the calling thread at its chart; the others must find room to go
        // on meanwhile, and the results held stay small beside a run's own.
        static constexpr qsizetype WindowPerThread = 64;

        struct Slot
        {
            bool ready = false;
            std::optional<Result> result;   // empty: worked again on the calling thread
        };

        void stop()
        {
            {
                const std::lock_guard lock(m_mutex);
                m_stop = true;
            }
            m_room.notify_all();
        }

        // The result of item i once a worker is done with it.
        std::optional<Result> next(qsizetype i)
        {
            using namespace std::chrono_literals;
            std::unique_lock lock(m_mutex);
            Slot &slot = m_slots[size_t(i % m_window)];
            auto lastEvents = std::chrono::steady_clock::now();
            // Woken once a run of charts is done rather than for each: every wake-up takes a
            // core from a worker. Should a later chart of the run be done first, the wait is
            // for this one.
            qsizetype target = std::min(i + m_batch, m_count) - 1;
            while (!slot.ready) {
                if (target != i && m_slots[size_t(target % m_window)].ready)
                    target = i;
                m_waitingFor = target;
                m_ready.wait_for(lock, 10ms);
                if (!slot.ready && m_steps.waiting
                    && std::chrono::steady_clock::now() - lastEvents >= 10ms) {
                    lock.unlock();
                    m_steps.waiting();
                    lastEvents = std::chrono::steady_clock::now();
                    lock.lock();
                }
            }
            m_waitingFor = -1;
            std::optional<Result> result = std::move(slot.result);
            slot = Slot();
            m_taken = i + 1;
            // Wakes only a worker that waits for room: waking every thread per chart costs more
            // than the chart.
            const bool wake = m_blocked > 0;
            lock.unlock();
            if (wake)
                m_room.notify_one();
            return result;
        }

        void workerLoop()
        {
            std::unique_ptr<Context> context;
            try {
                context = m_steps.makeContext();
            } catch (...) {
                context.reset();
            }
            for (;;) {
                qsizetype item = 0;
                {
                    std::unique_lock lock(m_mutex);
                    // A bounded window ahead of the calling thread caps the results held.
                    ++m_blocked;
                    m_room.wait(lock, [&] {
                        return m_stop || m_next >= m_count || m_next < m_taken + m_window;
                    });
                    --m_blocked;
                    if (m_stop || m_next >= m_count)
                        return;
                    item = m_next++;
                }
                std::optional<Result> result;
                if (context && !(m_steps.callingThreadOnly && m_steps.callingThreadOnly(item))) {
                    ErrorTrap trap;
                    try {
                        result.emplace(m_steps.work(*context, item));
                    } catch (...) {
                        result.reset();
                    }
                    if (trap.reports() > 0)
                        result.reset();
                    done(*context);
                }
                bool wake = false;
                {
                    const std::lock_guard lock(m_mutex);
                    Slot &slot = m_slots[size_t(item % m_window)];
                    slot.result = std::move(result);
                    slot.ready = true;
                    wake = item == m_waitingFor;
                }
                if (wake)
                    m_ready.notify_one();
            }
        }

        const qsizetype m_count;
        const int m_threads;
        const qsizetype m_window;
        const qsizetype m_batch;   // charts the calling thread waits for at once
        const Steps &m_steps;
        std::mutex m_mutex;
        std::condition_variable m_ready;   // the calling thread's item is done
        std::condition_variable m_room;    // the window has room for another item
        std::vector<Slot> m_slots;
        qsizetype m_next = 0;    // the next item a worker takes
        qsizetype m_taken = 0;   // items the calling thread has taken
        qsizetype m_waitingFor = -1;   // the item the calling thread waits for
        int m_blocked = 0;             // workers waiting for room
        bool m_stop = false;
    };
};
