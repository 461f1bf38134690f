#pragma once

#include <cstdint>

// The return codes of the MetaStock file library: 0 success, positive a notice, negative an
// error. The texts are MSFL1_GetErrorMessage's.
namespace MsflCode {
constexpr int32_t Ok = 0;
constexpr int32_t NoFolderGiven = 1;          // an empty folder path
constexpr int32_t DateNotExact = 25;          // located a record of another date
constexpr int32_t BeforeFirstRecord = 52;     // the key lies before the first record
constexpr int32_t AfterLastRecord = 53;       // the key lies after the last record

constexpr int32_t NotInitialized = -100;
constexpr int32_t BadArgument = -101;
constexpr int32_t BadBlockSize = -102;
constexpr int32_t BadDirectoryNumber = -110;
constexpr int32_t TooManyDirectories = -111;
constexpr int32_t BadSecurityHandle = -120;
constexpr int32_t SecurityNotLocked = -121;
constexpr int32_t SecurityLocked = -122;      // another program holds the security
constexpr int32_t SecurityGone = -123;        // another program removed the security from its folder
constexpr int32_t RecordNotFound = -130;
constexpr int32_t ReadFailed = -140;
constexpr int32_t BufferFull = -146;          // more records in the range than the buffer holds
constexpr int32_t FolderBusy = -199;          // another program writes the folder's index
constexpr int32_t AccessDenied = -247;
constexpr int32_t FolderReadOnly = -365;
constexpr int32_t FolderMissing = -373;
constexpr int32_t NotMetaStockFolder = -374;
} // namespace MsflCode

// Flags of MSFL1_OpenDirectory.
namespace MsflOpenFlag {
constexpr int32_t ReadOnlyAccepted = 4;       // open a folder without write access
constexpr int32_t WaitForIndex = 8;           // wait for a writer to release the index
constexpr int32_t Shared = 64;                // share the folder with other programs
} // namespace MsflOpenFlag

// The lock type of MSFL1_LockSecurity.
namespace MsflLockType {
constexpr int32_t SharedRead = 16;
} // namespace MsflLockType
