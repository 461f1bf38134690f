#pragma once

#include <chrono>

// The process-wide table of the 20 worker slots: a busy flag per slot under one mutex.
namespace DownloadSlots {

void SetBusy(int slot, bool busy);
bool IsBusy(int slot);
int FindFree(int slotCount);        // lowest free slot below the count, or -1
void ClearAll(int slotCount);
// Blocks until a slot below the count is free, Wake is called or the limit has passed: the
// dispatcher sleeps here instead of polling.
void WaitForFree(int slotCount, std::chrono::milliseconds limit);
// Blocks until every slot below the count is free.
void WaitForAllFree(int slotCount);
// Releases the waiters, as Skip and Cancel must be seen at once.
void Wake();

} // namespace DownloadSlots
