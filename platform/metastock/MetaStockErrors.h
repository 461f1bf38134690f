#pragma once

#include <QString>

#include <cstdint>

// The numbered results of the MetaStock file library: 0 or more is success, a failure is
// 0x800A0000 plus a number from 1601 up, negative as a signed 32-bit integer.
namespace MsError {

constexpr int32_t code(uint32_t value) { return static_cast<int32_t>(value); }

inline constexpr int32_t FileNameMissing = code(0x800A0641);
inline constexpr int32_t SymbolMissing = code(0x800A0642);
inline constexpr int32_t NameMissing = code(0x800A0643);
inline constexpr int32_t DateMissing = code(0x800A0644);
inline constexpr int32_t InvalidDate = code(0x800A0645);
inline constexpr int32_t CreateDirectoryFailed = code(0x800A0646);
inline constexpr int32_t RecordExists = code(0x800A0647);
inline constexpr int32_t NoDirectory = code(0x800A0648);
inline constexpr int32_t DirectoryMissing = code(0x800A0649);
inline constexpr int32_t InvalidName = code(0x800A064A);
inline constexpr int32_t InvalidSymbol = code(0x800A064B);
inline constexpr int32_t FolderFull = code(0x800A064C);
inline constexpr int32_t FileInUse = code(0x800A064D);
inline constexpr int32_t InvalidTimeFrame = code(0x800A064E);
inline constexpr int32_t InvalidTime = code(0x800A064F);
inline constexpr int32_t NoMetaStockFiles = code(0x800A0651);
inline constexpr int32_t DeleteRecordFailed = code(0x800A0652);
inline constexpr int32_t ArraySizes = code(0x800A0654);
inline constexpr int32_t DeleteSecurityFailed = code(0x800A0658);
inline constexpr int32_t SplitFailed = code(0x800A0659);
inline constexpr int32_t LargeGap = code(0x800A0660);
inline constexpr int32_t DiskFull = code(0x800A0672);
inline constexpr int32_t TooManyFiles = code(0x800A0673);
inline constexpr int32_t AccessDenied = code(0x800A0674);
inline constexpr int32_t LockViolation = code(0x800A0675);
inline constexpr int32_t SharingViolation = code(0x800A0676);
inline constexpr int32_t HardwareError = code(0x800A0677);
inline constexpr int32_t InvalidFile = code(0x800A0678);
inline constexpr int32_t FileNotFound = code(0x800A0679);
inline constexpr int32_t InvalidPath = code(0x800A067A);
inline constexpr int32_t BadSeek = code(0x800A067B);
inline constexpr int32_t UnknownFileError = code(0x800A067C);

// Causes of a failed file operation, as the platform's file exceptions named them.
enum class FileCause { None, Generic, FileNotFound, BadPath, TooManyOpenFiles, AccessDenied,
                       InvalidFile, RemoveCurrentDir, DirectoryFull, BadSeek, HardIO,
                       SharingViolation, LockViolation, DiskFull, EndOfFile };

} // namespace MsError

QString MetaStockErrorText(int32_t code);
// The code's text; for a lock another writer kept past the wait, in its place, which file of
// which folder and, where the system tells, which process held it.
QString MetaStockFailureText(int32_t code);
// Whether a change to a folder's security (a rename, a deletion) failed with the security there
// to change: false for success, and for a folder or security that is not there.
bool MetaStockChangeRefused(int32_t code);
int32_t FileCauseToError(MsError::FileCause cause);
// The cause of a failed system call by its errno.
MsError::FileCause FileCauseFromErrno(int error);
