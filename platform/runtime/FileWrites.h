#pragma once

#include <QString>

#include <cstdint>

// What the quote files' writers share about the disk under them: a stand-in for a disk that
// fills up, so tests reach the failure paths without a small file system, and the folder sync
// that makes a rename last through a power cut.
namespace FileWrites {

// Of count bytes about to be written, how many still fit; takes them from what is left. Without
// a limit every byte fits.
int64_t Allowed(int64_t count);
// The bytes free for writing below folder (or its nearest existing parent); no more than the
// test limit when one is set.
int64_t FreeSpace(const QString &folder);
// Tests: after this many more bytes every write stops with "no space left"; -1 lifts the limit.
void LimitForTesting(int64_t bytes);

// Writes the folder's entries through to the disk, so a rename into it is not lost in a crash.
bool SyncFolder(const QString &folder);
// The same for the folder that holds path.
bool SyncFolderOf(const QString &path);

} // namespace FileWrites
