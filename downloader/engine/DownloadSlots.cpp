/*
 * Keeps a busy flag for each slot and lets threads sleep until one or all of them are free.
 * Freeing a slot and Wake both notify the same condition variable, and each wait then tests its
 * own condition again. The flags and the wake count are touched only with the mutex held.
 */
#include "downloader/engine/DownloadSlots.h"

#include <condition_variable>
#include <mutex>

namespace {

unsigned char g_slotBusy[20] = {};
std::mutex g_slotMutex;
std::condition_variable g_slotChanged;
unsigned g_wakeCount = 0;

bool valid(int slot)
{
    return slot >= 0 && slot < 20;
}

} // namespace

namespace DownloadSlots {

void SetBusy(int slot, bool busy)
{
    if (!valid(slot))
        return;
    {
        std::lock_guard lock(g_slotMutex);
        g_slotBusy[slot] = busy ? 1 : 0;
    }
    if (!busy)
        g_slotChanged.notify_all();
}

bool IsBusy(int slot)
{
    if (!valid(slot))
        return false;
    std::lock_guard lock(g_slotMutex);
    return g_slotBusy[slot] != 0;
}

// The caller holds g_slotMutex; locking it here would deadlock WaitForFree, whose predicate runs
// with it held.
static int findFreeLocked(int slotCount)
{
    for (int s = 0; s < slotCount && s < 20; ++s) {
        if (!g_slotBusy[s])
            return s;
    }
    return -1;
}

int FindFree(int slotCount)
{
    std::lock_guard lock(g_slotMutex);
    return findFreeLocked(slotCount);
}

void WaitForFree(int slotCount, std::chrono::milliseconds limit)
{
    std::unique_lock lock(g_slotMutex);
    const unsigned wakes = g_wakeCount;
    g_slotChanged.wait_for(lock, limit, [&] { return wakes != g_wakeCount || findFreeLocked(slotCount) != -1; });
}

void WaitForAllFree(int slotCount)
{
    std::unique_lock lock(g_slotMutex);
    // Wake only makes this test run again: the wait ends when the flags are clear, with no time
    // limit.
    g_slotChanged.wait(lock, [&] {
        for (int s = 0; s < slotCount && s < 20; ++s) {
            if (g_slotBusy[s])
                return false;
        }
        return true;
    });
}

void Wake()
{
    {
        std::lock_guard lock(g_slotMutex);
        ++g_wakeCount;
    }
    g_slotChanged.notify_all();
}

void ClearAll(int slotCount)
{
    std::lock_guard lock(g_slotMutex);
    for (int s = 0; s < slotCount && s < 20; ++s)
        g_slotBusy[s] = 0;
}

} // namespace DownloadSlots
