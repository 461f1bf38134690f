#pragma once

#include "platform/msfl/MsflCodes.h"
#include "platform/msfl/MsflTypes.h"

#include <cstdint>

// The MetaStock file library: reads MetaStock-format folders for the charting program. Texts
// pass as 8-bit strings (paths in the file system's encoding, names and symbols in
// Windows-1252). Every function answers a code of MsflCode. A security is read only while it is
// locked; the lock is the quote-file layer's shared advisory lock on its data file, so a writer
// of the folder and this library keep out of each other's way.
//
// Security handles stay valid while their folder is open; they grow with the security's place
// in the folder's index, so a walk continues after the last handle it saw. Another program may
// change the index meanwhile: a lock reads it again first when its files changed, so a handle
// keeps to its security (symbol, periodicity and interval) wherever its data file now is, a
// security removed answers SecurityGone, and one added gets a handle after the others.

int32_t MSFL1_Initialize(const char *displayName, const char *applicationName, int32_t version);
int32_t MSFL1_Shutdown();
int32_t MSFL1_GetDirectoryStatus(int32_t directoryNumber, const char *folder, MetaStockDirStatus *status);
int32_t MSFL1_OpenDirectory(const char *folder, uint8_t *directoryNumber, int32_t flags);
int32_t MSFL1_CloseDirectory(uint8_t directoryNumber);
int32_t MSFL2_GetSecurityHandles(uint8_t directoryNumber, int32_t after, int32_t maximum, int32_t *handles,
                                 int32_t *count);
int32_t MSFL1_GetSecurityInfo(int32_t handle, MetaStockSecurityInfo *info);
int32_t MSFL1_LockSecurity(int32_t handle, int32_t lockType);
int32_t MSFL1_UnlockSecurity(int32_t handle);
// mode 1: the first record at or after the key; mode 0: the last record at or before it.
int32_t MSFL1_FindDataDate(int32_t handle, const MetaStockDateTime *key, int32_t *recordNumber, int32_t mode);
// The record located (or following the one read last), then one on.
int32_t MSFL1_ReadDataRec(int32_t handle, MetaStockPriceRecord *record);
// The records from the start key to the end key, both inclusive; count is the capacity in and
// the number read out; start becomes the key of the last record read.
int32_t MSFL2_ReadMultipleRecsByDates(int32_t handle, MetaStockPriceRecord *records, MetaStockDateTime *start,
                                      const MetaStockDateTime *end, int16_t *count, int32_t mode);
int32_t MSFL1_GetRecordCountForDateRange(int32_t handle, const MetaStockDateTime *start,
                                         const MetaStockDateTime *end, int32_t *count);
// Counts are 32-bit: a security may hold more records than a 16-bit count can say.
int32_t MSFL1_GetDataRecordCount(int32_t handle, int32_t *count);
// A call of this library's own (MSFLX_, beside the MSFL1_ calls): the last change of a locked
// security's data file (nanoseconds since 1970) and its size, as the records were read; a
// rewrite that keeps the record count still changes it.
int32_t MSFLX_GetDataFileStamp(int32_t handle, int64_t *modified, int64_t *size);
// The holder of the last lock that failed: texts of MsflLimits::NameBuffer characters each.
int32_t MSFL1_GetLastFailedLockInfo(char *application, char *user, int32_t *users, int32_t *lockType);
int32_t MSFL1_GetSecurityLockedStatus(int32_t handle, int32_t *status, int32_t *lockType);
int32_t MSFL1_GetErrorMessage(int32_t code, char *buffer, int32_t size);
