#include "platform/jet/JetLogWrites.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <type_traits>
#include <vector>

namespace {

// The log's layout: a header of its own, then each page behind a header of its frame, whose
// second word is the database's size for the last page of a commit and 0 for any other.
constexpr int LogHeaderBytes = 32;
constexpr int FrameHeaderBytes = 24;
// The most the default file system writes in one call (it cuts any longer write short).
constexpr size_t MostGathered = 0x1ffff;

struct Gathered
{
    std::vector<char> bytes;
    sqlite3_int64 start = 0;
    // The end of the furthest write since the log last started over: only writes that go on
    // from there gather; a write back into the log (a page written again, checksums mended)
    // goes to the file at once, after what was gathered.
    sqlite3_int64 end = 0;
    bool commitPageNext = false;
};

struct LogFile
{
    sqlite3_file base;
    sqlite3_file *inner;
    Gathered *gathered;
};

// Plain data with the engine's record first, so that the record leads back to it.
struct FileSystem
{
    sqlite3_vfs vfs;
    sqlite3_vfs *inner;
    char name[64];
    sqlite3_io_methods methods;
    bool methodsSet;
};

static_assert(std::is_standard_layout_v<FileSystem>);

std::mutex registry;

LogFile *logOf(sqlite3_file *f)
{
    return reinterpret_cast<LogFile *>(f);
}

sqlite3_file *innerOf(sqlite3_file *f)
{
    return logOf(f)->inner;
}

int writeGathered(LogFile *file)
{
    Gathered &g = *file->gathered;
    if (g.bytes.empty())
        return SQLITE_OK;
    const int rc = file->inner->pMethods->xWrite(file->inner, g.bytes.data(), int(g.bytes.size()), g.start);
    // A failed write leaves what the engine wrote past its last commit unknown, as its own
    // failed writes do: it writes those pages again.
    g.bytes.clear();
    return rc;
}

// Whether a write is the header of a commit's last frame.
bool commitHeader(const void *data, int amount)
{
    const auto *bytes = static_cast<const unsigned char *>(data);
    return amount == FrameHeaderBytes && (bytes[4] | bytes[5] | bytes[6] | bytes[7]) != 0;
}

// What was gathered goes first, then the write itself. A commit's header written so (where
// another connection left the log) still has its page written at once after it.
int writeThrough(LogFile *file, const void *data, int amount, sqlite3_int64 offset)
{
    Gathered &g = *file->gathered;
    if (const int rc = writeGathered(file))
        return rc;
    if (offset + amount > g.end)
        g.end = offset + amount;
    g.commitPageNext = commitHeader(data, amount);
    return file->inner->pMethods->xWrite(file->inner, data, amount, offset);
}

int logWrite(sqlite3_file *f, const void *data, int amount, sqlite3_int64 offset)
{
    LogFile *file = logOf(f);
    Gathered &g = *file->gathered;
    const bool startsOver = offset == 0 && amount == LogHeaderBytes;
    if ((!startsOver && offset != g.end) || size_t(amount) > MostGathered)
        return writeThrough(file, data, amount, offset);
    if (startsOver || g.bytes.size() + size_t(amount) > MostGathered) {
        if (const int rc = writeGathered(file))
            return rc;
    }
    if (g.bytes.empty())
        g.start = offset;
    const auto *bytes = static_cast<const char *>(data);
    try {
        g.bytes.insert(g.bytes.end(), bytes, bytes + amount);
    } catch (const std::bad_alloc &) {
        return writeThrough(file, data, amount, offset);
    }
    g.end = offset + amount;
    if (amount == FrameHeaderBytes) {
        g.commitPageNext = commitHeader(data, amount);
        return SQLITE_OK;
    }
    if (g.commitPageNext) {
        g.commitPageNext = false;
        return writeGathered(file);
    }
    return SQLITE_OK;
}

int logClose(sqlite3_file *f)
{
    LogFile *file = logOf(f);
    const int written = writeGathered(file);
    delete file->gathered;
    file->gathered = nullptr;
    sqlite3_file *inner = file->inner;
    const int rc = inner->pMethods ? inner->pMethods->xClose(inner) : SQLITE_OK;
    inner->pMethods = nullptr;
    return written ? written : rc;
}

// Anything else done with the log sees it as written so far.
#define AFTER_GATHERED(member, ...)                                                               \
    [](sqlite3_file *g, auto... args) {                                                           \
        if (const int rc = writeGathered(logOf(g)))                                               \
            return rc;                                                                            \
        sqlite3_file *i = innerOf(g);                                                             \
        return i->pMethods->member(i, args...);                                                   \
    }
#define FORWARD(member)                                                                           \
    [](sqlite3_file *g, auto... args) {                                                           \
        sqlite3_file *i = innerOf(g);                                                             \
        return i->pMethods->member(i, args...);                                                   \
    }

void setLogMethods(FileSystem &fs, const sqlite3_io_methods &inner)
{
    sqlite3_io_methods &m = fs.methods;
    m = inner;
    m.xClose = logClose;
    m.xWrite = logWrite;
    m.xRead = AFTER_GATHERED(xRead);
    m.xTruncate = AFTER_GATHERED(xTruncate);
    m.xSync = AFTER_GATHERED(xSync);
    m.xFileSize = AFTER_GATHERED(xFileSize);
    m.xFileControl = AFTER_GATHERED(xFileControl);
    m.xLock = FORWARD(xLock);
    m.xUnlock = FORWARD(xUnlock);
    m.xCheckReservedLock = FORWARD(xCheckReservedLock);
    m.xSectorSize = FORWARD(xSectorSize);
    m.xDeviceCharacteristics = FORWARD(xDeviceCharacteristics);
    if (inner.iVersion >= 2) {
        m.xShmMap = FORWARD(xShmMap);
        m.xShmLock = FORWARD(xShmLock);
        m.xShmUnmap = FORWARD(xShmUnmap);
        m.xShmBarrier = [](sqlite3_file *g) {
            sqlite3_file *i = innerOf(g);
            i->pMethods->xShmBarrier(i);
        };
    }
    if (inner.iVersion >= 3) {
        m.xFetch = FORWARD(xFetch);
        m.xUnfetch = FORWARD(xUnfetch);
    }
    fs.methodsSet = true;
}

#undef AFTER_GATHERED
#undef FORWARD

int openFile(sqlite3_vfs *vfs, sqlite3_filename name, sqlite3_file *f, int flags, int *outFlags)
{
    auto *fs = reinterpret_cast<FileSystem *>(vfs);
    if (!(flags & SQLITE_OPEN_WAL)) {
        // Any other file is the wrapped file system's own, in the same room.
        return fs->inner->xOpen(fs->inner, name, f, flags, outFlags);
    }
    LogFile *file = logOf(f);
    file->inner = reinterpret_cast<sqlite3_file *>(file + 1);
    file->gathered = nullptr;
    f->pMethods = nullptr;
    const int rc = fs->inner->xOpen(fs->inner, name, file->inner, flags, outFlags);
    if (!file->inner->pMethods)
        return rc;
    {
        std::lock_guard lock(registry);
        // The wrapped file system has one table of methods for its files.
        if (!fs->methodsSet)
            setLogMethods(*fs, *file->inner->pMethods);
    }
    file->gathered = new (std::nothrow) Gathered;
    if (!file->gathered) {
        file->inner->pMethods->xClose(file->inner);
        file->inner->pMethods = nullptr;
        return SQLITE_NOMEM;
    }
    f->pMethods = &fs->methods;
    return rc;
}

} // namespace

const char *JetLogWrites::fileSystem()
{
    std::lock_guard lock(registry);
    // Kept for the program's life: a connection may outlive any owner of them.
    static std::deque<FileSystem> systems;
    sqlite3_vfs *inner = sqlite3_vfs_find(nullptr);
    if (!inner)
        return nullptr;
    for (FileSystem &fs : systems) {
        if (fs.inner == inner || &fs.vfs == inner)
            return fs.name;
    }
    FileSystem &fs = systems.emplace_back();
    std::memset(&fs, 0, sizeof fs);
    fs.inner = inner;
    std::snprintf(fs.name, sizeof fs.name, "jet-log-%zu-%s", systems.size(), inner->zName);
    // The wrapped file system's own methods serve the rest, with its own data.
    fs.vfs = *inner;
    fs.vfs.pNext = nullptr;
    fs.vfs.zName = fs.name;
    fs.vfs.szOsFile = int(sizeof(LogFile)) + inner->szOsFile;
    fs.vfs.xOpen = openFile;
    sqlite3_vfs_register(&fs.vfs, 0);
    return fs.name;
}
