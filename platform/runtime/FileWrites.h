#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// What the quote files' writers share about the disk under them: a stand-in for a disk that
// fills up, so tests reach the failure paths without a small file system, the folder sync
// that makes a rename last through a power cut, and the names of the files they keep beside
// the quote files, which readers of a quote folder leave out.
namespace FileWrites {

// Of count bytes about to be written to the file at path, how many still fit; takes them from
// what is left. Without a limit every byte fits.
int64_t Allowed(int64_t count, const QString &path);
// The bytes free for writing below folder (or its nearest existing parent); no more than the
// test limit when one is set.
int64_t FreeSpace(const QString &folder);
// Tests: after this many more bytes every write stops with "no space left"; -1 lifts the limit.
void LimitForTesting(int64_t bytes);
// Tests: told of every write Allowed weighs (the file and its bytes), in order, before it is
// weighed, so that a limit can be set at any write of a run; an empty trace tells no more.
void TraceForTesting(std::function<void(const QString &path, int64_t count)> trace);

// What tells a file changed or replaced since it was looked at: its device, inode, size and the
// time of its last change; every member -1 where there is no file.
struct Identity
{
    int64_t device = -1, inode = -1, size = -1, modified = -1;
    bool operator==(const Identity &) const = default;
};
Identity IdentityOf(const QString &path);

// The file a write to path must replace: where path is a symbolic link (or a chain of them),
// the file it finally names, so that a new file written beside that one and renamed over it
// updates what the link points at and keeps the link; else path itself. A link to a file not
// there yet names the file to create.
QString WriteTarget(const QString &path);

// Writes the folder's entries through to the disk, so a rename into it is not lost in a crash.
bool SyncFolder(const QString &folder);
// The same for the folder that holds path.
bool SyncFolderOf(const QString &path);

// A file rewritten whole is written first to a new file beside it, named path + "_new." and six
// letters, which is renamed over it once written whole. A writer that holds the file's lock
// names its new files by slot (0 the file's new content, 1 the records it gathers for it), so
// that what a stopped writer left is found by name, at the same cost in any folder.
QString ReplacementName(const QString &path, int slot);
// Makes the new empty file of the slot for path. Where that name is taken (its writer still has
// it open, or writers write at the same time where the file system keeps no locks) the file gets
// random letters, and its name is first noted in a list beside path, itself named as a new file,
// so that a writer stopped at any moment leaves a file that ReplacementsOf finds as it finds a
// slot's. The name made; empty when none could be made.
QString CreateReplacement(const QString &path, int slot);
// Whether a file's name (without its folder) has that form: such a file is no file of the
// user's, but one a writer is writing or one left by a writer that stopped, or the list of them.
bool IsReplacementName(const QString &fileName);
// The files named by slot for path that are there, and those of the list beside it that are
// there; the folder is not listed.
QStringList ReplacementsOf(const QString &path);
// Removes the list beside path once none of the files it names is there.
void ForgetGoneReplacements(const QString &path);

// The folder beside text quote files that holds the date of the last record written to each.
// It stands for a hidden folder: the only hidden mark here is a leading dot, and a new name would
// leave the last dates kept in existing quote folders behind. Listings of quote folders leave it
// out, and everything below it, as they leave out a folder named with a dot.
QString LastDateFolder();
bool IsLastDateFolderName(const QString &folderName);
// A text file a split rewrites is first copied whole beside it, to path + "_old", and the copy
// stays: it holds the prices as they were before the split.
QString SplitCopyOf(const QString &path);
// Whether a file's name (without its folder) has that form.
bool IsSplitCopyName(const QString &fileName);

} // namespace FileWrites
