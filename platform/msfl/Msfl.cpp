#include "platform/msfl/Msfl.h"

#include "platform/metastock/CMetaStockFolder.h"
#include "platform/metastock/CMetaStockRecordReader.h"
#include "platform/metastock/MetaStockColumns.h"
#include "platform/metastock/MetaStockErrors.h"
#include "platform/metastock/MetaStockFields.h"
#include "platform/metastock/MetaStockFile.h"
#include "platform/metastock/MetaStockNames.h"
#include "platform/runtime/AnsiText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <pthread.h>
#include <sys/stat.h>
#include <time.h>

namespace {

constexpr int kMaxDirectories = 255;
constexpr int kHandleShift = 16;
// A security handle carries its folder's generation above the folder number, so a handle kept
// past its folder's close fails instead of reaching whatever folder takes the number next.
constexpr int kGenerationShift = 24;
constexpr int kGenerations = 127;   // keeps handles positive
constexpr int kWaitAttempts = 100;   // 2 s for a writer to let go of the index
constexpr std::chrono::milliseconds kWaitStep{20};
// Securities whose records stay parsed while their folder is open: enough for the readers of a
// run on every core, few enough that a run over a large folder does not keep all of it.
constexpr int kCachedSecurities = 64;
// Rows a folder's handles can name.
constexpr size_t kMaxRows = (size_t(1) << kHandleShift) - 1;
// A lock whose index keeps changing under it, each time it opens the data file, gives up.
constexpr int kIndexAttempts = 20;
// An index file changed this close to a look at it may change again within the file system's
// clock step, its times unmoved: it is read again at the next look.
constexpr int64_t kRecentChangeNs = 100'000'000;

struct Security
{
    QString symbol, name, dataPath, periodicity;
    int interval = 0;
    int fieldCount = 0;
    bool gone = false;   // no longer in the index: its handle says so rather than read another's file
};

// One index file as it was when the index was read: a writer replaces it (another file then
// stands under its name) or writes it in place (its size or times move).
struct IndexFileStamp
{
    bool exists = false;
    uint64_t device = 0, inode = 0;
    int64_t size = 0, modified = 0, changed = 0;
    bool operator==(const IndexFileStamp &) const = default;
};

struct IndexStamp
{
    std::array<IndexFileStamp, 3> files;
    bool recent = false;
    bool sameFiles(const IndexStamp &other) const { return files == other.files; }
};

struct Directory
{
    QString folder;
    int generation = 0;
    std::array<QByteArray, 3> indexFiles;   // MASTER, EMASTER, XMASTER, as the file system names them
    IndexStamp stamp;                       // of the index files the securities were read from
    std::vector<Security> securities;
};

// One security's records as last read, kept while the file is unchanged.
struct Records
{
    int64_t size = -1;
    int64_t modified = -1;
    std::vector<int64_t> keys;       // date * 10^7 + packed time, in date order
    MetaStockColumns columns;
};

// Parsed records kept for a security, and when they were last locked.
struct CachedRecords
{
    std::shared_ptr<const Records> records;
    uint64_t lastUse = 0;
};

// A security's lock: a read takes it under the library's lock and works on it (and on its
// records, which nothing changes once read) after letting that go, so the readers of a folder
// on several threads wait for each other only to look the lock up.
struct Lock
{
    std::shared_ptr<MetaStockFile> file;
    int depth = 0;
    std::shared_ptr<const Records> records;
    std::atomic<int64_t> position{-1};   // the record FindDataDate located, or the next to read
};

// The library's lock is held for short looks at its tables, by the readers on every core at
// once: a waiter spins a little before it sleeps, rather than being put to sleep and woken
// again for a wait shorter than the two switches.
class SpinningMutex
{
public:
    SpinningMutex()
    {
        pthread_mutexattr_t attributes;
        pthread_mutexattr_init(&attributes);
        pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_ADAPTIVE_NP);
        pthread_mutex_init(&m_mutex, &attributes);
        pthread_mutexattr_destroy(&attributes);
    }
    ~SpinningMutex() { pthread_mutex_destroy(&m_mutex); }
    SpinningMutex(const SpinningMutex &) = delete;
    SpinningMutex &operator=(const SpinningMutex &) = delete;

    void lock() { pthread_mutex_lock(&m_mutex); }
    bool try_lock() { return pthread_mutex_trylock(&m_mutex) == 0; }
    void unlock() { pthread_mutex_unlock(&m_mutex); }

private:
    pthread_mutex_t m_mutex;
};

struct Library
{
    SpinningMutex mutex;
    int sessions = 0;
    int lastNumber = 0;   // numbers are handed out in turn, so a stale handle rarely meets a new folder
    int lastGeneration = 0;
    std::array<std::unique_ptr<Directory>, kMaxDirectories + 1> directories;
    QHash<int32_t, std::shared_ptr<Lock>> locks;
    QHash<int32_t, CachedRecords> records;
    uint64_t uses = 0;
    QByteArray failedApplication, failedUser;
    int32_t failedUsers = 0, failedLockType = 0;
};

Library &library()
{
    static Library lib;
    return lib;
}

QString folderOf(const char *path)
{
    QString folder = QFile::decodeName(path ? QByteArray(path) : QByteArray());
    folder.replace(u'\\', u'/');
    return folder;
}

bool holdsIndex(const QString &folder)
{
    return MetaStockFile::Exists(folder, MetaStockNames::Master) ||
           MetaStockFile::Exists(folder, MetaStockNames::Xmaster);
}

// An index file present is not enough to call a folder MetaStock data: a file that merely
// carries the name (a version-control branch named "master") must not get a folder registered.
// The index must hold its whole header, read without damage, and every security it lists must
// have its data file.
bool readsAsIndex(const QString &folder)
{
    if (!holdsIndex(folder))
        return false;
    for (const auto &[name, header] : {std::pair{MetaStockNames::Master, qint64(53)},
                                       std::pair{MetaStockNames::Xmaster, qint64(150)}}) {
        const QString path = MetaStockFile::Resolve(folder, name);
        if (MetaStockFile::FileExists(path) && QFileInfo(path).size() < header)
            return false;
    }
    CMetaStockFolder index;
    if (index.LoadIndex(folder) != 0)
        return false;
    for (const QString &number : index.FileNumbers()) {
        const int fileNumber = number.toInt();
        if (fileNumber < 1 || !MetaStockFile::Exists(folder, MetaStockFields::DataFileName(fileNumber)))
            return false;
    }
    return true;
}

// The packed time of a record from the quote-file layer's HHMMSS.
int32_t packTime(int32_t hhmmss)
{
    if (hhmmss <= 0)
        return 0;
    return (hhmmss / 100) * 1000 + hhmmss % 100;
}

int64_t keyOf(int32_t date, int32_t time)
{
    return int64_t(date) * 10'000'000 + time;
}

int64_t keyOf(const MetaStockDateTime &key)
{
    return keyOf(key.date, key.time);
}

Directory *directoryOf(Library &lib, int number)
{
    if (number < 1 || number > kMaxDirectories)
        return nullptr;
    return lib.directories[size_t(number)].get();
}

int directoryNumberOf(int32_t handle)
{
    return (handle >> kHandleShift) & 0xFF;
}

int generationOf(int32_t handle)
{
    return handle >> kGenerationShift;
}

const Security *securityOf(Library &lib, int32_t handle)
{
    if (handle <= 0)
        return nullptr;
    Directory *dir = directoryOf(lib, directoryNumberOf(handle));
    const int row = (handle & ((1 << kHandleShift) - 1)) - 1;
    if (!dir || dir->generation != generationOf(handle) || row < 0 || row >= int(dir->securities.size()))
        return nullptr;
    return &dir->securities[size_t(row)];
}

int32_t handleOf(int directory, int generation, size_t row)
{
    return int32_t((generation << kGenerationShift) | (directory << kHandleShift) | int(row + 1));
}

// Drops the parsed records of the security used longest ago that nobody has locked; they are
// handed back to be freed once the library's lock is let go.
std::shared_ptr<const Records> forgetOldestRecords(Library &lib, int32_t keep)
{
    auto oldest = lib.records.end();
    for (auto it = lib.records.begin(); it != lib.records.end(); ++it) {
        if (it.key() == keep || lib.locks.contains(it.key()))
            continue;
        if (oldest == lib.records.end() || it->lastUse < oldest->lastUse)
            oldest = it;
    }
    if (oldest == lib.records.end())
        return nullptr;
    std::shared_ptr<const Records> forgotten = std::move(oldest->records);
    lib.records.erase(oldest);
    return forgotten;
}

// The size and change time of a security's data file, in nanoseconds: one stat, no date object
// for every lock of every security. False when the file cannot be read.
bool fileStamp(const QString &path, int64_t &size, int64_t &modified)
{
    struct stat info;
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return false;
    size = info.st_size;
    modified = int64_t(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    return true;
}

int64_t nanoseconds(const timespec &t)
{
    return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::array<QByteArray, 3> indexFilesOf(const QString &folder)
{
    return {QFile::encodeName(MetaStockFile::Resolve(folder, MetaStockNames::Master)),
            QFile::encodeName(MetaStockFile::Resolve(folder, MetaStockNames::Emaster)),
            QFile::encodeName(MetaStockFile::Resolve(folder, MetaStockNames::Xmaster))};
}

// The index files as they are now: three stats, the cost of a look before every lock.
IndexStamp stampIndex(const std::array<QByteArray, 3> &files)
{
    IndexStamp stamp;
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    for (size_t i = 0; i < files.size(); ++i) {
        struct stat info;
        if (::stat(files[i].constData(), &info) != 0)
            continue;
        IndexFileStamp &file = stamp.files[i];
        file.exists = true;
        file.device = uint64_t(info.st_dev);
        file.inode = uint64_t(info.st_ino);
        file.size = info.st_size;
        file.modified = nanoseconds(info.st_mtim);
        file.changed = nanoseconds(info.st_ctim);
        if (std::max(file.modified, file.changed) > nanoseconds(now) - kRecentChangeNs)
            stamp.recent = true;
    }
    return stamp;
}

std::vector<Security> securitiesOf(const CMetaStockFolder &index)
{
    const int rows = index.RowCount();
    auto securities = std::vector<Security>(size_t(rows));
    for (int i = 0; i < rows; ++i) {
        Security &s = securities[size_t(i)];
        s.symbol = index.Symbols().at(i);
        s.name = index.Names().at(i);
        s.dataPath = index.DataPaths().at(i);
        s.periodicity = MetaStockFields::PeriodicityLetter(index.Periodicities().at(i));
        s.interval = index.Intervals().at(i).toInt();
        s.fieldCount = index.FieldCounts().at(i).toInt();
    }
    return securities;
}

QString identityOf(const Security &s)
{
    return s.symbol + u'\n' + s.periodicity + u'\n' + QString::number(s.interval);
}

void sortByKey(Records &r)
{
    std::vector<qsizetype> order(r.keys.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::stable_sort(order.begin(), order.end(), [&r](qsizetype a, qsizetype b) { return r.keys[size_t(a)] < r.keys[size_t(b)]; });
    std::vector<int64_t> keys(order.size());
    for (size_t i = 0; i < order.size(); ++i)
        keys[i] = r.keys[size_t(order[i])];
    r.keys = std::move(keys);
    r.columns = r.columns.reordered(order);
}

// Reads and parses a security's data file; runs outside the library's lock.
std::shared_ptr<Records> readRecords(const QString &path, int fieldCount, const QString &periodicity, int64_t size,
                                     int64_t modified)
{
    CMetaStockRecordReader reader;
    reader.SetFieldCount(fieldCount);
    reader.SetPeriodicity(periodicity);
    if (reader.Open(path) != 0)
        return nullptr;
    auto fresh = std::make_shared<Records>();
    fresh->columns.resize(reader.GetRecordCount());
    const int read = reader.ReadRecords(reader.GetRecordCount(), fresh->columns, 0, 1.0f);
    fresh->columns.resize(read);
    fresh->keys.resize(size_t(read));
    for (int i = 0; i < read; ++i) {
        fresh->columns.times[i] = packTime(fresh->columns.times[i]);
        fresh->keys[size_t(i)] = keyOf(fresh->columns.dates[i], fresh->columns.times[i]);
    }
    // Every read searches the keys by halves: a file out of date order is held in date order
    // (equal keys in file order), so each record is found, and walked over, exactly once.
    if (!std::is_sorted(fresh->keys.begin(), fresh->keys.end()))
        sortByKey(*fresh);
    fresh->size = size;
    fresh->modified = modified;
    return fresh;
}

// Keeps a security's records (fresh, or those cached when still current) for its lock; answers
// the records this lets go of, to be freed once the library's lock is let go.
std::array<std::shared_ptr<const Records>, 2> keepRecords(Library &lib, int32_t handle,
                                                          std::shared_ptr<const Records> records)
{
    std::array<std::shared_ptr<const Records>, 2> forgotten;
    if (!lib.records.contains(handle) && lib.records.size() >= kCachedSecurities)
        forgotten[0] = forgetOldestRecords(lib, handle);
    CachedRecords &cached = lib.records[handle];
    forgotten[1] = std::exchange(cached.records, std::move(records));
    cached.lastUse = ++lib.uses;
    return forgotten;
}

// The lock of a locked security, with its records, or the code that refuses the read.
int32_t heldLock(int32_t handle, std::shared_ptr<Lock> &lock)
{
    Library &lib = library();
    std::lock_guard guard(lib.mutex);
    if (lib.sessions == 0)
        return MsflCode::NotInitialized;
    if (!securityOf(lib, handle))
        return MsflCode::BadSecurityHandle;
    lock = lib.locks.value(handle);
    if (!lock)
        return MsflCode::SecurityNotLocked;
    return lock->records ? MsflCode::Ok : MsflCode::ReadFailed;
}

// The security of a handle while the session lasts and the folder's index lists it; else the
// code that says why not.
int32_t listedSecurity(Library &lib, int32_t handle, const Security *&s)
{
    if (lib.sessions == 0)
        return MsflCode::NotInitialized;
    s = securityOf(lib, handle);
    if (!s)
        return MsflCode::BadSecurityHandle;
    return s->gone ? MsflCode::SecurityGone : MsflCode::Ok;
}

// A lock that needs no file opened: the code that refuses it, or Ok when the security was
// locked already and is locked once more; none when its file is to be opened.
std::optional<int32_t> lockWithoutFile(Library &lib, int32_t handle)
{
    // The folder may have closed meanwhile, or another reader locked the security.
    const Security *s = nullptr;
    if (const int32_t code = listedSecurity(lib, handle, s); code != MsflCode::Ok)
        return code;
    if (auto it = lib.locks.find(handle); it != lib.locks.end()) {
        ++it.value()->depth;
        return MsflCode::Ok;
    }
    return std::nullopt;
}

// The end of a lock: the security's file opened (or not) and its records read, under the
// library's lock again. A lock not kept, and what it lets go of, stay with the caller.
int32_t admitLock(Library &lib, int32_t handle, int32_t opened, bool stamped, std::shared_ptr<Lock> &lock,
                  const std::shared_ptr<const Records> &records,
                  std::array<std::shared_ptr<const Records>, 2> &forgotten)
{
    if (opened == MsError::SharingViolation || opened == MsError::LockViolation) {
        // A writer holds the file; who it is cannot be learnt from an advisory lock.
        lib.failedApplication.clear();
        lib.failedUser.clear();
        lib.failedUsers = 1;
        lib.failedLockType = 0;
        return MsflCode::SecurityLocked;
    }
    if (!stamped || !records)
        return MsflCode::ReadFailed;
    if (const std::optional<int32_t> code = lockWithoutFile(lib, handle))
        return *code;
    lock->records = records;
    forgotten = keepRecords(lib, handle, records);
    lock->depth = 1;
    lib.locks.insert(handle, std::move(lock));
    return MsflCode::Ok;
}

MetaStockPriceRecord recordAt(const Records &r, int64_t i)
{
    MetaStockPriceRecord rec;
    const auto n = qsizetype(i);
    rec.date = r.columns.dates[n];
    rec.time = r.columns.times[n];
    rec.open = r.columns.open[n];
    rec.high = r.columns.high[n];
    rec.low = r.columns.low[n];
    rec.close = r.columns.close[n];
    rec.volume = r.columns.volume[n];
    rec.openInterest = r.columns.openInterest[n];
    return rec;
}

void copyText(char *target, size_t size, const QString &text)
{
    const QByteArray bytes = AnsiText::encode(text);
    std::memset(target, 0, size);
    std::memcpy(target, bytes.constData(), std::min(size - 1, size_t(bytes.size())));
}

int32_t clampCount(int64_t n)
{
    return int32_t(std::clamp<int64_t>(n, 0, INT32_MAX));
}

QString errorText(int32_t code)
{
    switch (code) {
    case MsflCode::Ok: return QStringLiteral("No error");
    case MsflCode::NoFolderGiven: return QStringLiteral("No folder was given");
    case MsflCode::DateNotExact: return QStringLiteral("A record of another date was located");
    case MsflCode::BeforeFirstRecord: return QStringLiteral("The date lies before the first record");
    case MsflCode::AfterLastRecord: return QStringLiteral("The date lies after the last record");
    case MsflCode::NotInitialized: return QStringLiteral("The library has not been initialized");
    case MsflCode::BadArgument: return QStringLiteral("Invalid argument");
    case MsflCode::BadBlockSize: return QStringLiteral("Invalid structure size");
    case MsflCode::BadDirectoryNumber: return QStringLiteral("Invalid directory number");
    case MsflCode::TooManyDirectories: return QStringLiteral("Too many directories are open");
    case MsflCode::BadSecurityHandle: return QStringLiteral("Invalid security handle");
    case MsflCode::SecurityNotLocked: return QStringLiteral("The security is not locked");
    case MsflCode::SecurityLocked: return QStringLiteral("The security is locked by another application");
    case MsflCode::SecurityGone: return QStringLiteral("The security is no longer in its directory");
    case MsflCode::RecordNotFound: return QStringLiteral("No record was found");
    case MsflCode::ReadFailed: return QStringLiteral("The security's data could not be read");
    case MsflCode::BufferFull: return QStringLiteral("More records exist than the buffer holds");
    case MsflCode::FolderBusy: return QStringLiteral("The directory is being updated by another application");
    case MsflCode::AccessDenied: return QStringLiteral("Access to the directory was denied");
    case MsflCode::FolderReadOnly: return QStringLiteral("The directory is read-only");
    case MsflCode::FolderMissing: return QStringLiteral("The directory does not exist");
    case MsflCode::NotMetaStockFolder: return QStringLiteral("The directory does not contain MetaStock data");
    default: return QStringLiteral("Unknown error %1").arg(code);
    }
}

int32_t loadIndex(CMetaStockFolder &index, const QString &folder, int32_t flags)
{
    for (int attempt = 0;; ++attempt) {
        const int32_t result = index.LoadIndex(folder);
        if (result == 0)
            return MsflCode::Ok;
        // The index files' locks were waited for already: a writer that kept one past that is busy.
        if (result == MsError::LockViolation)
            return MsflCode::FolderBusy;
        if (result == MsError::SharingViolation) {
            if (!(flags & MsflOpenFlag::WaitForIndex))
                return MsflCode::FolderBusy;
            if (attempt >= kWaitAttempts)
                return MsflCode::FolderBusy;
            std::this_thread::sleep_for(kWaitStep);
            continue;
        }
        if (result == MsError::AccessDenied)
            return MsflCode::AccessDenied;
        return MsflCode::ReadFailed;
    }
}

using Forgotten = std::vector<std::shared_ptr<const Records>>;

// The index read again over the rows already handed out: a security keeps its row (so its
// handle) wherever its data file went, a row whose security the index no longer lists is gone,
// and securities new to the index take rows after the others. Of duplicates of one symbol,
// periodicity and interval, each keeps its own data file where it still can.
void takeIndex(Library &lib, int number, Directory &dir, std::vector<Security> fresh, Forgotten &forgotten)
{
    QHash<QString, std::vector<size_t>> unmatched;
    for (size_t j = 0; j < fresh.size(); ++j)
        unmatched[identityOf(fresh[j])].push_back(j);
    std::vector<int64_t> matched(dir.securities.size(), -1);
    for (const bool samePath : {true, false}) {
        for (size_t i = 0; i < dir.securities.size(); ++i) {
            const Security &old = dir.securities[i];
            if (old.gone || matched[i] >= 0)
                continue;
            const auto found = unmatched.find(identityOf(old));
            if (found == unmatched.end())
                continue;
            std::vector<size_t> &rows = found.value();
            const auto row = std::find_if(rows.begin(), rows.end(), [&](size_t j) {
                return !samePath || fresh[j].dataPath == old.dataPath;
            });
            if (row == rows.end())
                continue;
            matched[i] = int64_t(*row);
            rows.erase(row);
        }
    }
    const auto forget = [&](size_t row) {
        if (auto cached = lib.records.find(handleOf(number, dir.generation, row)); cached != lib.records.end()) {
            forgotten.push_back(std::move(cached->records));
            lib.records.erase(cached);
        }
    };
    std::vector<bool> placed(fresh.size(), false);
    for (size_t i = 0; i < dir.securities.size(); ++i) {
        Security &old = dir.securities[i];
        if (old.gone)
            continue;
        if (matched[i] < 0) {
            old.gone = true;
            forget(i);
            continue;
        }
        Security &now = fresh[size_t(matched[i])];
        placed[size_t(matched[i])] = true;
        // Records read from another file, or with other fields, are not this file's.
        if (now.dataPath != old.dataPath || now.fieldCount != old.fieldCount)
            forget(i);
        old = std::move(now);
    }
    for (size_t j = 0; j < fresh.size() && dir.securities.size() < kMaxRows; ++j)
        if (!placed[j])
            dir.securities.push_back(std::move(fresh[j]));
}

// Reads the folder's index again when its files changed since it was read. Called with the
// library's lock, which it lets go while it looks (and reads). An index that cannot be read
// answers its code, so that no read goes by an index that may be out of date.
int32_t followIndex(Library &lib, std::unique_lock<SpinningMutex> &guard, int number, Forgotten &forgotten)
{
    Directory *dir = directoryOf(lib, number);
    if (!dir)
        return MsflCode::BadDirectoryNumber;
    const int generation = dir->generation;
    const IndexStamp known = dir->stamp;
    const std::array<QByteArray, 3> files = dir->indexFiles;
    const QString folder = dir->folder;
    guard.unlock();
    IndexStamp now = stampIndex(files);
    if (now.sameFiles(known) && !known.recent) {
        guard.lock();
        return MsflCode::Ok;
    }
    // The names are looked up again: a file missing before (XMASTER) may be there now. The stamp
    // is taken before the read, so a change during it is seen at the next look.
    const std::array<QByteArray, 3> freshFiles = indexFilesOf(folder);
    now = stampIndex(freshFiles);
    CMetaStockFolder index;
    const int32_t loaded = loadIndex(index, folder, MsflOpenFlag::WaitForIndex);
    std::vector<Security> fresh;
    if (loaded == MsflCode::Ok)
        fresh = securitiesOf(index);
    guard.lock();
    if (loaded != MsflCode::Ok)
        return loaded;
    dir = directoryOf(lib, number);
    if (!dir || dir->generation != generation)
        return MsflCode::BadSecurityHandle;
    // Another reader may have taken a newer index meanwhile.
    if (dir->stamp.sameFiles(known) && dir->stamp.recent == known.recent) {
        takeIndex(lib, number, *dir, std::move(fresh), forgotten);
        dir->indexFiles = freshFiles;
        dir->stamp = now;
    }
    return MsflCode::Ok;
}

} // namespace

int32_t MSFL1_Initialize(const char *, const char *, int32_t)
{
    Library &lib = library();
    std::lock_guard guard(lib.mutex);
    ++lib.sessions;
    return MsflCode::Ok;
}

int32_t MSFL1_Shutdown()
{
    Library &lib = library();
    std::lock_guard guard(lib.mutex);
    if (lib.sessions == 0)
        return MsflCode::NotInitialized;
    // The last session releases every folder and lock its callers left behind.
    if (--lib.sessions == 0) {
        for (const std::shared_ptr<Lock> &lock : std::as_const(lib.locks))
            lock->file.reset();
        lib.locks.clear();
        lib.records.clear();
        for (auto &dir : lib.directories)
            dir.reset();
    }
    return MsflCode::Ok;
}

int32_t MSFL1_GetDirectoryStatus(int32_t, const char *path, MetaStockDirStatus *status)
{
    Library &lib = library();
    std::lock_guard guard(lib.mutex);
    if (lib.sessions == 0)
        return MsflCode::NotInitialized;
    if (!status)
        return MsflCode::BadArgument;
    if (status->size != int32_t(sizeof(MetaStockDirStatus)))
        return MsflCode::BadBlockSize;
    const QString folder = folderOf(path);
    if (folder.isEmpty())
        return MsflCode::NoFolderGiven;
    if (!QFileInfo(folder).isDir())
        return MsflCode::FolderMissing;
    status->isMetaStockDir = readsAsIndex(folder) ? 1 : 0;
    return MsflCode::Ok;
}

int32_t MSFL1_OpenDirectory(const char *path, uint8_t *directoryNumber, int32_t flags)
{
    Library &lib = library();
    std::unique_lock checking(lib.mutex);
    if (lib.sessions == 0)
        return MsflCode::NotInitialized;
    if (!directoryNumber)
        return MsflCode::BadArgument;
    *directoryNumber = 0;
    const QString folder = folderOf(path);
    if (folder.isEmpty())
        return MsflCode::NoFolderGiven;
    const QFileInfo info(folder);
    if (!info.isDir())
        return MsflCode::FolderMissing;
    if (!info.isReadable() || !info.isExecutable())
        return MsflCode::AccessDenied;
    if (!holdsIndex(folder))
        return MsflCode::NotMetaStockFolder;
    if (!info.isWritable() && !(flags & MsflOpenFlag::ReadOnlyAccepted))
        return MsflCode::FolderReadOnly;
    const auto freeNumber = [&lib] {
        for (int step = 1; step <= kMaxDirectories; ++step) {
            const int candidate = (lib.lastNumber + step - 1) % kMaxDirectories + 1;
            if (!lib.directories[size_t(candidate)])
                return candidate;
        }
        return 0;
    };
    if (freeNumber() == 0)
        return MsflCode::TooManyDirectories;
    checking.unlock();

    // The index is read (and a writer of it waited for) without the library's lock: readers of
    // the folders already open go on meanwhile.
    auto dir = std::make_unique<Directory>();
    dir->folder = folder;
    // Taken before the read, so that a change during it is seen at the first lock.
    dir->indexFiles = indexFilesOf(folder);
    dir->stamp = stampIndex(dir->indexFiles);
    CMetaStockFolder index;
    const int32_t loaded = loadIndex(index, folder, flags);
    if (loaded != MsflCode::Ok)
        return loaded;
    dir->securities = securitiesOf(index);
    const std::lock_guard guard(lib.mutex);
    // The last session may have ended meanwhile, or other folders taken the numbers left.
    if (lib.sessions == 0)
        return MsflCode::NotInitialized;
    const int number = freeNumber();
    if (number == 0)
        return MsflCode::TooManyDirectories;
    lib.lastGeneration = lib.lastGeneration % kGenerations + 1;
    dir->generation = lib.lastGeneration;
    lib.directories[size_t(number)] = std::move(dir);
    lib.lastNumber = number;
    *directoryNumber = uint8_t(number);
    return MsflCode::Ok;
}

int32_t MSFL1_CloseDirectory(uint8_t directoryNumber)
{
    Library &lib = library();
    std::lock_guard guard(lib.mutex);
    if (lib.sessions == 0)
        return MsflCode::NotInitialized;
    if (!directoryOf(lib, directoryNumber))
        return MsflCode::BadDirectoryNumber;
    // Locks and cached records of the folder's securities end with it.
    for (auto it = lib.locks.begin(); it != lib.locks.end();) {
        if (directoryNumberOf(it.key()) != directoryNumber) {
            ++it;
            continue;
        }
        // Its file is let go now, though a read on another thread may still hold the lock.
        it.value()->file.reset();
        it = lib.locks.erase(it);
    }
    for (auto it = lib.records.begin(); it != lib.records.end();)
        it = directoryNumberOf(it.key()) == directoryNumber ? lib.records.erase(it) : std::next(it);
    lib.directories[directoryNumber].reset();
    return MsflCode::Ok;
}

int32_t MSFL2_GetSecurityHandles(uint8_t directoryNumber, int32_t after, int32_t maximum, int32_t *handles,
                                 int32_t *count)
{
    Library &lib = library();
    std::lock_guard guard(lib.mutex);
    if (lib.sessions == 0)
        return MsflCode::NotInitialized;
    if (!handles || !count || maximum < 0)
        return MsflCode::BadArgument;
    *count = 0;
    Directory *dir = directoryOf(lib, directoryNumber);
    if (!dir)
        return MsflCode::BadDirectoryNumber;
    size_t row = 0;
    if (after > 0) {
        if (directoryNumberOf(after) != directoryNumber || generationOf(after) != dir->generation)
            return MsflCode::BadSecurityHandle;
        row = size_t(after & ((1 << kHandleShift) - 1));
    }
    for (; row < dir->securities.size() && *count < maximum; ++row)
        if (!dir->securities[row].gone)
            handles[(*count)++] = handleOf(directoryNumber, dir->generation, row);
    return MsflCode::Ok;
}

int32_t MSFL1_GetSecurityInfo(int32_t handle, MetaStockSecurityInfo *info)
{
    Library &lib = library();
    std::lock_guard guard(lib.mutex);
    if (lib.sessions == 0)
        return MsflCode::NotInitialized;
    if (!info)
        return MsflCode::BadArgument;
    if (info->size != int32_t(sizeof(MetaStockSecurityInfo)))
        return MsflCode::BadBlockSize;
    const Security *s = nullptr;
    if (const int32_t code = listedSecurity(lib, handle, s); code != MsflCode::Ok)
        return code;
    copyText(info->name, sizeof info->name, s->name);
    copyText(info->symbol, sizeof info->symbol, s->symbol);
    info->periodicity = char(s->periodicity.isEmpty() ? 'D' : s->periodicity.at(0).toLatin1());
    info->interval = int16_t(s->interval);
    // The quote-file index carries no composites.
    info->compositeOperator = 0;
    return MsflCode::Ok;
}

int32_t MSFL1_LockSecurity(int32_t handle, int32_t lockType)
{
    Library &lib = library();
    Forgotten forgotten;   // records let go of, freed after the library's lock
    std::unique_lock guard(lib.mutex);
    if (lib.sessions == 0)
        return MsflCode::NotInitialized;
    if (!securityOf(lib, handle))
        return MsflCode::BadSecurityHandle;
    if (lockType != MsflLockType::SharedRead)
        return MsflCode::BadArgument;
    const int number = directoryNumberOf(handle);
    for (int attempt = 1;; ++attempt) {
        // Another program may have removed, moved or added securities since the index was read.
        if (const int32_t followed = followIndex(lib, guard, number, forgotten); followed != MsflCode::Ok)
            return followed;
        if (const std::optional<int32_t> code = lockWithoutFile(lib, handle))
            return *code;
        const Security *s = securityOf(lib, handle);
        // The file is opened, read and parsed without the library's lock, so readers of other
        // securities on other threads go on meanwhile; the shared lock on the file keeps writers out.
        const Directory &dir = *directoryOf(lib, number);
        const IndexStamp seen = dir.stamp;
        const std::array<QByteArray, 3> indexFiles = dir.indexFiles;
        const QFileInfo info(s->dataPath);
        const int fieldCount = s->fieldCount;
        const QString periodicity = s->periodicity;
        std::shared_ptr<const Records> records = lib.records.value(handle).records;
        guard.unlock();
        auto lock = std::make_shared<Lock>();
        lock->file = std::make_shared<MetaStockFile>();
        const QString dataPath = MetaStockFile::Resolve(info.path(), info.fileName());
        // A writer holds a data file only while it stores that security: the open waits for it, so
        // a chart shown meanwhile gets the records as they are once the change is whole.
        const int32_t opened = lock->file->Open(dataPath, MetaStockFile::Mode::Read, MetaStockFile::Lock::Shared);
        // A writer that moves a security into a freed data file renames the file before the
        // index: the file opened belongs to this security only if the index is still the one read.
        if (opened == 0 && !stampIndex(indexFiles).sameFiles(seen)) {
            lock->file.reset();
            guard.lock();
            if (attempt < kIndexAttempts)
                continue;
            return MsflCode::FolderBusy;
        }
        int64_t size = 0, modified = 0;
        const bool stamped = opened == 0 && fileStamp(lock->file->Path(), size, modified);
        if (stamped && (!records || records->size != size || records->modified != modified))
            records = readRecords(lock->file->Path(), fieldCount, periodicity, size, modified);
        guard.lock();
        std::array<std::shared_ptr<const Records>, 2> let;
        const int32_t code = admitLock(lib, handle, opened, stamped, lock, records, let);
        // A lock not taken after all, and records let go of, end without the library's lock.
        guard.unlock();
        return code;
    }
}

int32_t MSFL1_UnlockSecurity(int32_t handle)
{
    Library &lib = library();
    std::shared_ptr<MetaStockFile> closing;   // closed after the library's lock is let go
    const std::lock_guard guard(lib.mutex);
    if (lib.sessions == 0)
        return MsflCode::NotInitialized;
    auto it = lib.locks.find(handle);
    if (it == lib.locks.end())
        return MsflCode::SecurityNotLocked;
    // The file is let go now, though a read on another thread may still hold the lock.
    if (--it.value()->depth == 0) {
        closing = std::move(it.value()->file);
        lib.locks.erase(it);
    }
    return MsflCode::Ok;
}

int32_t MSFL1_FindDataDate(int32_t handle, const MetaStockDateTime *key, int32_t *recordNumber, int32_t mode)
{
    std::shared_ptr<Lock> lock;
    if (const int32_t code = heldLock(handle, lock); code != MsflCode::Ok)
        return code;
    const Records *r = lock->records.get();
    if (!key)
        return MsflCode::BadArgument;
    const int64_t k = keyOf(*key);
    const auto &keys = r->keys;
    std::atomic<int64_t> &position = lock->position;
    position.store(-1);
    if (keys.empty())
        return MsflCode::RecordNotFound;
    int64_t at = 0;
    int32_t code = MsflCode::Ok;
    if (mode == 1) {
        at = std::lower_bound(keys.begin(), keys.end(), k) - keys.begin();
        if (at == int64_t(keys.size()))
            return MsflCode::RecordNotFound;
        if (at == 0 && keys.front() > k)
            code = MsflCode::BeforeFirstRecord;
    } else {
        at = (std::upper_bound(keys.begin(), keys.end(), k) - keys.begin()) - 1;
        if (at < 0)
            return MsflCode::RecordNotFound;
        if (at == int64_t(keys.size()) - 1 && keys.back() < k && r->columns.dates.last() != key->date)
            code = MsflCode::AfterLastRecord;
    }
    if (code == MsflCode::Ok && r->columns.dates[qsizetype(at)] != key->date)
        code = MsflCode::DateNotExact;
    position.store(at);
    if (recordNumber)
        *recordNumber = int32_t(at + 1);
    return code;
}

int32_t MSFL1_ReadDataRec(int32_t handle, MetaStockPriceRecord *record)
{
    std::shared_ptr<Lock> lock;
    if (const int32_t code = heldLock(handle, lock); code != MsflCode::Ok)
        return code;
    const Records *r = lock->records.get();
    if (!record)
        return MsflCode::BadArgument;
    std::atomic<int64_t> &position = lock->position;
    int64_t at = position.load();
    do {
        if (at < 0 || at >= int64_t(r->keys.size()))
            return MsflCode::RecordNotFound;
    } while (!position.compare_exchange_weak(at, at + 1));
    *record = recordAt(*r, at);
    return MsflCode::Ok;
}

int32_t MSFL2_ReadMultipleRecsByDates(int32_t handle, MetaStockPriceRecord *records, MetaStockDateTime *start,
                                      const MetaStockDateTime *end, int16_t *count, int32_t)
{
    std::shared_ptr<Lock> lock;
    if (const int32_t code = heldLock(handle, lock); code != MsflCode::Ok)
        return code;
    const Records *r = lock->records.get();
    if (!records || !start || !end || !count || *count < 0)
        return MsflCode::BadArgument;
    const auto &keys = r->keys;
    const int64_t from = std::lower_bound(keys.begin(), keys.end(), keyOf(*start)) - keys.begin();
    const int64_t to = std::upper_bound(keys.begin(), keys.end(), keyOf(*end)) - keys.begin();
    const int64_t available = std::max<int64_t>(0, to - from);
    const int64_t n = std::min<int64_t>(available, *count);
    for (int64_t i = 0; i < n; ++i)
        records[i] = recordAt(*r, from + i);
    *count = int16_t(n);
    if (n > 0) {
        start->date = records[n - 1].date;
        start->time = records[n - 1].time;
    }
    lock->position.store(from + n);
    if (available > n)
        return MsflCode::BufferFull;
    return n == 0 ? MsflCode::AfterLastRecord : MsflCode::Ok;
}

int32_t MSFL1_GetRecordCountForDateRange(int32_t handle, const MetaStockDateTime *start,
                                         const MetaStockDateTime *end, int32_t *count)
{
    std::shared_ptr<Lock> lock;
    if (const int32_t code = heldLock(handle, lock); code != MsflCode::Ok)
        return code;
    const Records *r = lock->records.get();
    if (!start || !end || !count)
        return MsflCode::BadArgument;
    const auto &keys = r->keys;
    const int64_t from = std::lower_bound(keys.begin(), keys.end(), keyOf(*start)) - keys.begin();
    const int64_t to = std::upper_bound(keys.begin(), keys.end(), keyOf(*end)) - keys.begin();
    *count = clampCount(to - from);
    return MsflCode::Ok;
}

int32_t MSFL1_GetDataRecordCount(int32_t handle, int32_t *count)
{
    std::shared_ptr<Lock> lock;
    if (const int32_t code = heldLock(handle, lock); code != MsflCode::Ok)
        return code;
    const Records *r = lock->records.get();
    if (!count)
        return MsflCode::BadArgument;
    *count = clampCount(int64_t(r->keys.size()));
    return MsflCode::Ok;
}

int32_t MSFLX_GetDataFileStamp(int32_t handle, int64_t *modified, int64_t *size)
{
    std::shared_ptr<Lock> lock;
    if (const int32_t code = heldLock(handle, lock); code != MsflCode::Ok)
        return code;
    const Records *r = lock->records.get();
    if (!modified)
        return MsflCode::BadArgument;
    *modified = r->modified;
    if (size)
        *size = r->size;
    return MsflCode::Ok;
}

int32_t MSFL1_GetLastFailedLockInfo(char *application, char *user, int32_t *users, int32_t *lockType)
{
    Library &lib = library();
    std::lock_guard guard(lib.mutex);
    if (lib.sessions == 0)
        return MsflCode::NotInitialized;
    if (application)
        copyText(application, MsflLimits::NameBuffer, AnsiText::decodeWindows1252(lib.failedApplication));
    if (user)
        copyText(user, MsflLimits::NameBuffer, AnsiText::decodeWindows1252(lib.failedUser));
    if (users)
        *users = lib.failedUsers;
    if (lockType)
        *lockType = lib.failedLockType;
    return MsflCode::Ok;
}

int32_t MSFL1_GetSecurityLockedStatus(int32_t handle, int32_t *status, int32_t *lockType)
{
    Library &lib = library();
    std::lock_guard guard(lib.mutex);
    const Security *s = nullptr;
    if (const int32_t code = listedSecurity(lib, handle, s); code != MsflCode::Ok)
        return code;
    const bool ours = lib.locks.contains(handle);
    if (status)
        *status = ours ? 1 : (MetaStockFile::IsFileLocked(s->dataPath) ? 2 : 0);
    if (lockType)
        *lockType = ours ? MsflLockType::SharedRead : 0;
    return MsflCode::Ok;
}

int32_t MSFL1_GetErrorMessage(int32_t code, char *buffer, int32_t size)
{
    if (!buffer || size <= 0)
        return MsflCode::BadArgument;
    copyText(buffer, size_t(size), errorText(code));
    return MsflCode::Ok;
}
