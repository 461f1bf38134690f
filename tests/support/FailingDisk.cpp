/*
 * Puts a layer over SQLite's default file system that can make writes to write-ahead logs fail and
 * counts the syncs of those logs. The constructor registers the layer as the default, so
 * connections opened later without naming a file system go through shimOpen, which wraps each real
 * file. Calls on a wrapped file are passed to the real one, apart from the log writes chosen to
 * fail. The counters and tables are shared by the whole program, so constructing another instance
 * resets them.
 */
#include "tests/support/FailingDisk.h"

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace {

std::atomic<int> toFail{0};
std::atomic<int> failed{0};
std::atomic<int> syncedLogs{0};
sqlite3_vfs *real = nullptr;
sqlite3_vfs shim;
sqlite3_io_methods shimMethods;

// SQLite hands back a pointer to base, which is cast to this type, so base must stay the first
// member. The real file's own data follows directly behind the struct.
struct ShimFile
{
    sqlite3_file base;
    sqlite3_file *inner;
    bool log;
};

sqlite3_file *innerOf(sqlite3_file *f)
{
    return reinterpret_cast<ShimFile *>(f)->inner;
}

int shimClose(sqlite3_file *f)
{
    sqlite3_file *inner = innerOf(f);
    // The real file has no methods if its open failed early, and then there is nothing to close.
    // Its memory is part of SQLite's own block and is not freed here.
    const int rc = inner->pMethods ? inner->pMethods->xClose(inner) : SQLITE_OK;
    inner->pMethods = nullptr;
    return rc;
}

int shimWrite(sqlite3_file *f, const void *data, int amount, sqlite3_int64 offset)
{
    if (reinterpret_cast<ShimFile *>(f)->log) {
        int left = toFail.load();
        while (left > 0) {
            // Each failing write takes exactly one from the count, even with several threads
            // writing: with 2 armed, two writes fail and the third goes through. A lost exchange
            // reloads left and tries again.
            if (toFail.compare_exchange_weak(left, left - 1)) {
                ++failed;
                return SQLITE_FULL;
            }
        }
    }
    sqlite3_file *inner = innerOf(f);
    return inner->pMethods->xWrite(inner, data, amount, offset);
}

int shimOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    auto *file = reinterpret_cast<ShimFile *>(f);
    file->inner = reinterpret_cast<sqlite3_file *>(file + 1);
    file->log = (flags & SQLITE_OPEN_WAL) != 0;
    const int rc = real->xOpen(real, name, file->inner, flags, outFlags);
    // The methods decide, not the result code: SQLite closes a file whose methods are set even
    // when opening it failed.
    if (file->inner->pMethods) {
        // One method table serves every file: the default file system has one for all.
        const sqlite3_io_methods *m = file->inner->pMethods;
        shimMethods = *m;
        shimMethods.xClose = shimClose;
        shimMethods.xWrite = shimWrite;
// The real methods expect their own file, not the wrapper, so each call has to swap the pointer.
// The lambdas capture nothing and so convert to plain function pointers.
#define FORWARD(member, ...) \
    shimMethods.member = [](sqlite3_file *g, auto... args) { \
        sqlite3_file *i = innerOf(g); \
        return i->pMethods->member(i, args...); \
    }
        FORWARD(xRead);
        FORWARD(xTruncate);
        shimMethods.xSync = [](sqlite3_file *g, int flags) {
            if (reinterpret_cast<ShimFile *>(g)->log)
                ++syncedLogs;
            sqlite3_file *i = innerOf(g);
            return i->pMethods->xSync(i, flags);
        };
        FORWARD(xFileSize);
        FORWARD(xLock);
        FORWARD(xUnlock);
        FORWARD(xCheckReservedLock);
        FORWARD(xFileControl);
        FORWARD(xSectorSize);
        FORWARD(xDeviceCharacteristics);
        // The shared-memory members exist only from version 2 of the table and the fetch members
        // from version 3.
        if (m->iVersion >= 2) {
            FORWARD(xShmMap);
            FORWARD(xShmLock);
            FORWARD(xShmUnmap);
            shimMethods.xShmBarrier = [](sqlite3_file *g) {
                sqlite3_file *i = innerOf(g);
                i->pMethods->xShmBarrier(i);
            };
        }
        if (m->iVersion >= 3) {
            FORWARD(xFetch);
            FORWARD(xUnfetch);
        }
#undef FORWARD
        f->pMethods = &shimMethods;
    } else {
        f->pMethods = nullptr;
    }
    return rc;
}

} // namespace

FailingDisk::FailingDisk()
{
    real = sqlite3_vfs_find(nullptr);
    shim = *real;
    shim.zName = "failing-disk";
    // SQLite allocates this many bytes per file, enough for the wrapper and the real file behind
    // it.
    shim.szOsFile = int(sizeof(ShimFile)) + real->szOsFile;
    shim.xOpen = shimOpen;
    shim.pNext = nullptr;
    toFail = 0;
    failed = 0;
    syncedLogs = 0;
    sqlite3_vfs_register(&shim, 1);
}

FailingDisk::~FailingDisk()
{
    // The real file system is made the default again, and clearing the count stops failures on
    // connections still open.
    sqlite3_vfs_unregister(&shim);
    sqlite3_vfs_register(real, 1);
    toFail = 0;
}

void FailingDisk::failLogWrites(int count)
{
    // Replaces what is left of an earlier count rather than adding to it.
    toFail = count;
}

int FailingDisk::failures() const
{
    return failed;
}

int FailingDisk::logSyncs() const
{
    return syncedLogs;
}
