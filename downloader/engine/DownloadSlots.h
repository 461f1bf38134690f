#pragma once

// The process-wide table of the 20 worker slots: a busy flag per slot under one mutex.
namespace DownloadSlots {

void SetBusy(int slot, bool busy);
bool IsBusy(int slot);
int FindFree(int slotCount);        // lowest free slot below the count, or -1
void ClearAll(int slotCount);

} // namespace DownloadSlots
