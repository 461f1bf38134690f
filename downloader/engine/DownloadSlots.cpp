#include "downloader/engine/DownloadSlots.h"

#include <mutex>

namespace {

unsigned char g_slotBusy[20] = {};
std::mutex g_slotMutex;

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
    std::lock_guard lock(g_slotMutex);
    g_slotBusy[slot] = busy ? 1 : 0;
}

bool IsBusy(int slot)
{
    if (!valid(slot))
        return false;
    std::lock_guard lock(g_slotMutex);
    return g_slotBusy[slot] != 0;
}

int FindFree(int slotCount)
{
    std::lock_guard lock(g_slotMutex);
    for (int s = 0; s < slotCount && s < 20; ++s) {
        if (!g_slotBusy[s])
            return s;
    }
    return -1;
}

void ClearAll(int slotCount)
{
    std::lock_guard lock(g_slotMutex);
    for (int s = 0; s < slotCount && s < 20; ++s)
        g_slotBusy[s] = 0;
}

} // namespace DownloadSlots
