#include "platform/metastock/MetaStockFile.h"

#include "platform/runtime/FileWrites.h"
#include "platform/runtime/WorkOwner.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QSysInfo>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <list>
#include <optional>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <utility>
#include <unistd.h>

namespace {

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

void noteCreated(const QString &path);

std::atomic<int64_t> lockWaitMs{10000};
std::atomic<int> failingLockCalls{0};
thread_local QString lastRefusal;
thread_local MetaStockFile::Refusal lastRefused;
QMutex stepHookMutex;
std::function<void(MetaStockFile::Step, const QString &)> stepHook;
QMutex noticeMutex;
std::function<void(const QString &)> noticeHook;
QSet<QString> unlockedFolders;
QMutex waitHookMutex;
std::function<bool(const QString &, bool)> waitHook;
std::thread::id waitHookThread;
// Who holds the file of each wait under way, on any thread, in the order the waits began, and
// whose work waits.
struct UnderWay
{
    QString heldBy;
    const void *owner;
};
QMutex waitsMutex;
std::list<UnderWay> waitsUnderWay;

// Lists a wait while it lasts.
class ListedWait
{
public:
    explicit ListedWait(const QString &heldBy)
    {
        QMutexLocker lock(&waitsMutex);
        m_entry = waitsUnderWay.insert(waitsUnderWay.end(), {heldBy, WorkOwner::current()});
    }
    ~ListedWait()
    {
        QMutexLocker lock(&waitsMutex);
        waitsUnderWay.erase(m_entry);
    }
    ListedWait(const ListedWait &) = delete;
    ListedWait &operator=(const ListedWait &) = delete;

private:
    std::list<UnderWay>::iterator m_entry;
};

// The program a process runs, by the name of its executable.
QString programOf(qint64 pid)
{
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    if (!exe.isEmpty())
        return QFileInfo(exe).fileName();
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
}

// Whether the process pid holds the file open (other than through this process's descriptor
// skipFd), through an open file that passes the check: 1 yes, 0 no, -1 when its open files
// cannot be looked at (another user's, or a system that hides them).
int fileOpenIn(const QByteArray &pid, const struct stat &file, int skipFd, bool lockedOnly)
{
    const QByteArray fds = "/proc/" + pid + "/fd";
    DIR *dir = ::opendir(fds.constData());
    if (!dir)
        return -1;
    const QByteArray skip = pid.toLongLong() == ::getpid() ? QByteArray::number(skipFd) : QByteArray();
    int found = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.startsWith('.') || name == skip)
            continue;
        struct stat info;
        if (::stat((fds + '/' + name).constData(), &info) != 0) {
            if (errno != ENOENT)
                found = -1;   // a descriptor closed meanwhile is no longer open; one not shown may be
            continue;
        }
        if (info.st_dev != file.st_dev || info.st_ino != file.st_ino)
            continue;
        // The system lists the locks of each open file beside it.
        QFile fdInfo(QString::fromLatin1("/proc/" + pid + "/fdinfo/" + name));
        if (!lockedOnly || (fdInfo.open(QIODevice::ReadOnly) && fdInfo.readAll().contains("lock:"))) {
            found = 1;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

// The first process with the file open (locked, when lockedOnly) through an open file other than
// this process's descriptor skipFd, among processes this user may look at; 0 when none is found.
qint64 processWithFileOpen(const struct stat &file, int skipFd, bool lockedOnly)
{
    const QStringList processes = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &pid : processes) {
        bool numeric = false;
        const qint64 number = pid.toLongLong(&numeric);
        if (numeric && fileOpenIn(pid.toLatin1(), file, skipFd, lockedOnly) == 1)
            return number;
    }
    return 0;
}

qint64 processWithFileLocked(const struct stat &file, int skipFd)
{
    return processWithFileOpen(file, skipFd, true);
}

// Whether a process of this machine that this user may look at has the file open.
bool openByAProcess(const QString &path)
{
    struct stat file;
    return ::stat(nativePath(path).constData(), &file) == 0 && processWithFileOpen(file, -1, false) != 0;
}

// The process whose open file holds a lock on the file fd names; 0 when none is found.
qint64 lockHolder(int fd)
{
    struct stat own;
    if (::fstat(fd, &own) != 0)
        return 0;
    return processWithFileLocked(own, fd);
}

// The first line of a small file of the system, empty when it cannot be read.
QByteArray systemLine(const QByteArray &path)
{
    QFile file(QString::fromLatin1(path));
    return file.open(QIODevice::ReadOnly) ? file.readLine(4096).trimmed() : QByteArray();
}

// When the process pid started, in clock ticks after the machine's start, with its state letter;
// -1 when it cannot be looked at.
qint64 startOf(qint64 pid, char &state)
{
    const QByteArray stat = systemLine("/proc/" + QByteArray::number(pid) + "/stat");
    // The program's name, in brackets, may hold spaces: the fields after it are counted.
    const qsizetype named = stat.lastIndexOf(')');
    const QList<QByteArray> fields = named < 0 ? QList<QByteArray>() : stat.mid(named + 2).split(' ');
    if (fields.size() < 20 || fields[0].isEmpty())
        return -1;
    state = fields[0][0];
    bool read = false;
    const qint64 started = fields[19].toLongLong(&read);
    return read ? started : -1;
}

// Who writes a journal: a record beside it (its name + "writer"), made before the journal and
// removed after it. The journal itself keeps the form older runs read back. Where the file
// system keeps no locks it tells a rewrite under way from a stopped one: the record names the
// writer's machine (by its name, its identity and the start it runs in), the processes it was
// one of (the process-number space) and the process, with the journal's length.
struct JournalWriter
{
    QByteArray host, machine, boot, processes;
    qint64 pid = 0;
    qint64 started = -1;
    qint64 journalLength = -1;

    QByteArray Text() const
    {
        return "host=" + host + "\nmachine=" + machine + "\nboot=" + boot + "\nprocesses=" + processes
               + "\npid=" + QByteArray::number(pid) + "\nstarted=" + QByteArray::number(started)
               + "\njournal=" + QByteArray::number(journalLength) + '\n';
    }
    static std::optional<JournalWriter> Read(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        JournalWriter writer;
        for (const QByteArray &line : file.read(4096).split('\n')) {
            const qsizetype equals = line.indexOf('=');
            const QByteArray key = line.left(equals), value = line.mid(equals + 1);
            if (equals < 0)
                continue;
            if (key == "host")
                writer.host = value;
            else if (key == "machine")
                writer.machine = value;
            else if (key == "boot")
                writer.boot = value;
            else if (key == "processes")
                writer.processes = value;
            else if (key == "pid")
                writer.pid = value.toLongLong();
            else if (key == "started")
                writer.started = value.toLongLong();
            else if (key == "journal")
                writer.journalLength = value.toLongLong();
        }
        return writer;
    }
};

// This process, as a journal's record names it (the journal's length aside).
const JournalWriter &thisWriter()
{
    static const JournalWriter self = [] {
        JournalWriter writer;
        writer.host = QSysInfo::machineHostName().toUtf8();
        writer.machine = QSysInfo::machineUniqueId();
        writer.boot = systemLine("/proc/sys/kernel/random/boot_id");
        writer.processes = QFile::encodeName(QFileInfo(QStringLiteral("/proc/self/ns/pid")).symLinkTarget());
        writer.pid = ::getpid();
        char state = 0;
        writer.started = startOf(writer.pid, state);
        return writer;
    }();
    return self;
}

// When this machine started, in seconds of the calendar; 0 when the system does not tell.
int64_t machineStart()
{
    QFile stat(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    for (QByteArray line = stat.readLine(); !line.isEmpty(); line = stat.readLine()) {
        if (line.startsWith("btime "))
            return line.mid(6).trimmed().toLongLong();
    }
    return 0;
}

// Whether the journal's writer is known to be done with it where the file system keeps no locks:
// its record names a process of this machine's present start, among the processes this one
// sees, that has ended or no longer holds the journal open; or a writer of this machine that
// wrote it before the machine's present start. A writer of another machine, one among processes
// this one cannot see, one whose open files cannot be looked at, and a journal without a record
// of its own (an older run's) may still be writing: that journal is left to one who can tell.
bool writerDone(const QString &record, const struct stat &journal)
{
    const std::optional<JournalWriter> writer = JournalWriter::Read(record);
    const JournalWriter &self = thisWriter();
    if (!writer || writer->boot.isEmpty() || self.boot.isEmpty())
        return false;
    if (S_ISREG(journal.st_mode) && writer->journalLength >= 0 && writer->journalLength < journal.st_size)
        return false;   // a journal longer than its record says is another's
    if (writer->boot != self.boot) {
        const int64_t started = machineStart();
        return !self.machine.isEmpty() && writer->machine == self.machine && writer->host == self.host
               && started > 0 && journal.st_mtime < started;
    }
    if (writer->processes.isEmpty() || writer->processes != self.processes || writer->pid <= 0)
        return false;
    if (::kill(pid_t(writer->pid), 0) != 0 && errno == ESRCH)
        return true;
    char state = 0;
    const qint64 started = startOf(writer->pid, state);
    if (started < 0)
        return false;
    if (started != writer->started || state == 'Z' || state == 'X')
        return true;   // ended (its number may since be another process's)
    // The writer keeps its journal open until its rewrite is done.
    return fileOpenIn(QByteArray::number(writer->pid), journal, -1, false) == 0;
}

// Who a rewrite under way belongs to, for the refusal of a writer that waited for it.
QString rewriterText(const QString &path, const QString &record)
{
    const std::optional<JournalWriter> writer = JournalWriter::Read(record);
    QString who = QStringLiteral("another program");
    if (writer && writer->pid > 0) {
        who = QStringLiteral("process %1").arg(writer->pid);
        if (writer->boot != thisWriter().boot || writer->processes != thisWriter().processes)
            who += QStringLiteral(" of %1").arg(QString::fromUtf8(writer->host));
    }
    const QFileInfo info(path);
    return QStringLiteral("%1 in the folder %2 is being rewritten by %3")
        .arg(info.fileName(), QDir::toNativeSeparators(info.path()), who);
}

// The closing mark of a replacement's journal: a tag, then the length of the content before it
// (64 bits, least significant byte first). A journal without it was cut short.
constexpr char journalTag[8] = {'T', 'K', 'H', 'R', 'E', 'P', 'L', '1'};
constexpr int64_t journalMarkSize = 16;

QString journalOf(const QString &path)
{
    return path + u'~';
}

// Moves count bytes between data and the file at offset with pread or pwrite, through short
// transfers and interruptions; false when the file ends or fails first.
template<typename Buffer, typename Transfer>
bool transferAll(int fd, int64_t offset, Buffer *data, int64_t count, Transfer transfer)
{
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = transfer(fd, data + done, size_t(count - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

bool writeAllAt(int fd, int64_t offset, const char *data, int64_t count)
{
    return transferAll(fd, offset, data, count, ::pwrite);
}

bool readAllAt(int fd, int64_t offset, char *data, int64_t count)
{
    return transferAll(fd, offset, data, count, ::pread);
}

// The content of a whole journal; false when the journal was cut short or cannot be read.
bool readJournal(const QString &journal, QByteArray &content)
{
    const int fd = ::open(nativePath(journal).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool whole = false;
    struct stat info;
    char mark[journalMarkSize];
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size >= journalMarkSize
        && readAllAt(fd, info.st_size - journalMarkSize, mark, journalMarkSize)
        && std::memcmp(mark, journalTag, sizeof journalTag) == 0) {
        uint64_t length = 0;
        for (int i = 7; i >= 0; --i)
            length = length << 8 | uint8_t(mark[8 + i]);
        if (int64_t(length) == info.st_size - journalMarkSize) {
            content.resize(qsizetype(length));
            whole = readAllAt(fd, 0, content.data(), int64_t(length));
        }
    }
    ::close(fd);
    return whole;
}

QString writerRecordOf(const QString &path)
{
    return journalOf(path) + QStringLiteral("writer");
}

// A journal gone for good, then its record.
void removeJournal(const QString &path)
{
    QFile::remove(journalOf(path));
    QFile::remove(writerRecordOf(path));
    FileWrites::SyncFolderOf(path);
}

// Who writes a journal, written through to the disk before the journal is made.
bool writeRecord(const QString &path, const QByteArray &text)
{
    const int fd = ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = writeAllAt(fd, 0, text.constData(), text.size()) && ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    errno = error;
    return written;
}

// A file descriptor reading content and nothing else (sealed against writes), for a reader of a
// file that a rewrite under way is writing over; -1 when the system has none to give.
int contentOnly(const QByteArray &content)
{
    const int fd = ::memfd_create("journal", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    if (!writeAllAt(fd, 0, content.constData(), content.size())
        || ::fcntl(fd, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

int32_t MetaStockFile::Open(const QString &path, Mode mode, Lock lock)
{
    Close();
    int flags = O_CLOEXEC;
    bool truncate = false;
    switch (mode) {
    // A change needs the file open for writing to be locked against others.
    case Mode::Read: flags |= lock == Lock::Exclusive ? O_RDWR : O_RDONLY; break;
    case Mode::ReadWrite: flags |= O_RDWR; break;
    // A file that is locked is emptied only once the lock is ours.
    case Mode::CreateTruncate: flags |= O_RDWR | O_CREAT; truncate = true; break;
    case Mode::OpenOrCreate: flags |= O_RDWR | O_CREAT; break;
    }
    const int fd = ::open(nativePath(path).constData(), flags | (truncate && lock == Lock::None ? O_TRUNC : 0), 0644);
    if (fd < 0) {
        m_lastError = FileCauseToError(FileCauseFromErrno(errno));
        return m_lastError;
    }
    // A folder under a file's name is no file of the folder (and could not be locked as one).
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        m_lastError = FileCauseToError(FileCauseFromErrno(EISDIR));
        return m_lastError;
    }
    m_fd = fd;
    m_path = path;
    m_reopenFlags = flags;
    if (lock != Lock::None) {
        const int32_t locked = waitForLock(lock, LockWait());
        if (locked == 0 && truncate && ::ftruncate(m_fd, 0) != 0)
            fail();
        else
            m_lastError = locked;
        if (m_lastError != 0) {
            const int32_t failure = m_lastError;
            Close();
            m_lastError = failure;
            return failure;
        }
    }
    if (mode == Mode::CreateTruncate || mode == Mode::OpenOrCreate)
        noteCreated(path);
    // Once open, the file is followed under its name by later locks but never made again: one
    // that went meanwhile (deleted, or moved up to another number) is gone for this handle too.
    m_reopenFlags &= ~O_CREAT;
    m_lastError = 0;
    return 0;
}

void MetaStockFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);   // closing the file releases its lock
    m_fd = -1;
    m_held = Lock::None;
    m_lockless = false;
    m_readsJournal = false;
}

int32_t MetaStockFile::lockFd(Lock lock)
{
    struct flock range = {};
    range.l_type = short(lock == Lock::Exclusive ? F_WRLCK : lock == Lock::Shared ? F_RDLCK : F_UNLCK);
    range.l_whence = SEEK_SET;   // the whole file, however long it grows
    for (;;) {
        if (const int failing = failingLockCalls.load(); failing != 0)
            return failing;
        if (::fcntl(m_fd, F_OFD_SETLK, &range) == 0)
            return 0;
        if (errno != EINTR)
            return errno;
    }
}

bool MetaStockFile::LockRefusedByHolder(int error)
{
    return error == EAGAIN || error == EACCES;   // EWOULDBLOCK is EAGAIN here
}

int MetaStockFile::LockCallFailure()
{
    return failingLockCalls.load();
}

void MetaStockFile::FailLockCallsForTesting(int error)
{
    failingLockCalls = error;
}

void MetaStockFile::NoteUnlockable(const QString &path, int error)
{
    const QFileInfo info(path);
    const QString folder = QDir::cleanPath(info.isDir() ? info.absoluteFilePath() : info.absolutePath());
    std::function<void(const QString &)> hook;
    {
        QMutexLocker lock(&noticeMutex);
        if (unlockedFolders.contains(folder))
            return;
        unlockedFolders.insert(folder);
        hook = noticeHook;
    }
    if (hook)
        hook(QStringLiteral("The folder %1 cannot be locked (%2): its files are read and written without locks, "
                            "so a program that writes them while another reads them is not waited for")
                 .arg(QDir::toNativeSeparators(folder), qt_error_string(error)));
}

void MetaStockFile::SetNoticeHook(std::function<void(const QString &)> hook)
{
    QMutexLocker lock(&noticeMutex);
    noticeHook = std::move(hook);
    unlockedFolders.clear();
}

void MetaStockFile::SetWaitHook(std::function<bool(const QString &, bool)> hook)
{
    QMutexLocker lock(&waitHookMutex);
    waitHook = std::move(hook);
    waitHookThread = std::this_thread::get_id();
}

// The wait hook when the calling thread set it; else none, and the thread sleeps through its waits.
std::function<bool(const QString &, bool)> MetaStockFile::threadWaitHook()
{
    QMutexLocker lock(&waitHookMutex);
    return waitHookThread == std::this_thread::get_id() ? waitHook : std::function<bool(const QString &, bool)>();
}

// Waits for the lock, up to LockWait(). A writer that held the file may have renamed a new one
// over it meanwhile: the lock then belongs to a file nobody reads any more, so the name is
// opened again and the new file locked. A thread with a wait hook lets it run at every pause.
int32_t MetaStockFile::waitForLock(Lock lock, std::chrono::milliseconds wait)
{
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::milliseconds(1);
    const std::function<bool(const QString &, bool)> hook = wait.count() > 0 ? threadWaitHook()
                                                                             : std::function<bool(const QString &, bool)>();
    QString heldBy;
    std::optional<ListedWait> listed;
    bool journalTried = false;
    for (;;) {
        const int error = lockFd(lock);
        // A file system without locks (NFS without its lock service, some FUSE mounts): its
        // folders are read and written as before locks existed, and the log says so once.
        const bool lockless = error != 0 && lock != Lock::None && LocksUnsupported(error);
        // A reader that read a journal's content goes back to the file under its name.
        if (error == 0 || m_readsJournal) {
            struct stat held, named;
            if (::fstat(m_fd, &held) != 0) {
                fail();
                return m_lastError;
            }
            if (::stat(nativePath(m_path).constData(), &named) != 0 || named.st_dev != held.st_dev
                || named.st_ino != held.st_ino) {
                const int fd = ::open(nativePath(m_path).constData(), m_reopenFlags, 0644);
                if (fd < 0) {
                    fail();
                    return m_lastError;
                }
                ::close(m_fd);
                m_fd = fd;
                m_readsJournal = false;
                continue;
            }
        }
        if (lockless)
            NoteUnlockable(m_path, error);
        // A rewrite under way that this one cannot see the end of (where the file system keeps
        // no locks) holds the file for a writer as a lock would.
        bool rewriteUnderWay = false;
        if (error == 0 || lockless) {
            m_held = lock;
            m_lockless = lockless;
            // A rewrite stopped half-way is undone whether or not the file system locks: a
            // rewrite after it would otherwise write over the journal holding the old content.
            const JournalState journal = settleJournal(!lockless);
            if (journal == JournalState::Settled)
                return 0;
            if (journal == JournalState::LeftToWriter || (journal == JournalState::ToPutBack && journalTried)) {
                if (lock == Lock::Exclusive) {
                    m_held = Lock::None;
                    rewriteUnderWay = true;
                } else {
                    // A reader meets the content as it was before; where locks hold the file, a
                    // file it may not write is read as it stands.
                    if (lockless)
                        readJournalInstead();
                    return 0;
                }
            } else {
                // A reader cannot put the old content back: it lets go, has an exclusive
                // handle of its own do it, and locks the file again (once).
                journalTried = true;
                if (!lockless)
                    lockFd(Lock::None);
                m_held = Lock::None;
                {
                    MetaStockFile writer;
                    writer.Open(m_path, Mode::ReadWrite, Lock::Exclusive);
                }
                continue;
            }
        }
        if (!rewriteUnderWay && !LockRefusedByHolder(error)) {
            m_lastError = FileCauseToError(FileCauseFromErrno(error));
            return m_lastError;
        }
        const bool late = std::chrono::steady_clock::now() >= deadline;
        if (late && wait.count() == 0) {
            // A caller that would not wait only asks whether the file is free.
            m_lastError = MsError::LockViolation;
            return m_lastError;
        }
        if (pause == std::chrono::milliseconds(1) && !late)
            PassStep(Step::LockWaitBegins, m_path);
        const auto holder = [&] {
            return rewriteUnderWay ? rewriterText(m_path, writerRecordOf(m_path)) : refusalText(m_fd, m_path);
        };
        if (!late && !listed)
            listed.emplace(heldBy.isEmpty() ? holder() : heldBy);
        if (hook && heldBy.isEmpty())
            heldBy = holder();
        // A run its user cancelled does not wait out the holder, on whatever thread it waits.
        if (late || WorkOwner::cancelled() || (hook && !hook(heldBy, false))) {
            lastRefusal = heldBy.isEmpty() ? holder() : heldBy;
            lastRefused = {m_path, lock};
            if (hook)
                hook(lastRefusal, true);
            m_lastError = MsError::LockViolation;
            return m_lastError;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
}

bool MetaStockFile::OpenByAProcess(const QString &path)
{
    return openByAProcess(path);
}

bool MetaStockFile::LocksUnsupported(int error)
{
    return error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS || error == EINVAL;
}

QString MetaStockFile::refusalText(int fd, const QString &path)
{
    const QFileInfo info(path);
    const qint64 holder = lockHolder(fd);
    QString who = QStringLiteral("another program");
    if (holder > 0) {
        const QString program = programOf(holder);
        who = program.isEmpty() ? QStringLiteral("process %1").arg(holder)
                                : QStringLiteral("process %1 (%2)").arg(QString::number(holder), program);
    }
    return info.isDir() ? QStringLiteral("The folder %1 is being changed by %2").arg(QDir::toNativeSeparators(path), who)
                        : QStringLiteral("%1 in the folder %2 is in use by %3")
                              .arg(info.fileName(), QDir::toNativeSeparators(info.path()), who);
}

int32_t MetaStockFile::RefuseLock(int fd, const QString &path)
{
    lastRefusal = refusalText(fd, path);
    return MsError::LockViolation;
}

// Called with a lock of the file just taken, when no writer can be in the middle of replacing
// its content: a whole journal means its writer stopped while the file was being written over,
// so the file takes back the content the journal kept (which needs the exclusive lock); a
// journal cut short is dropped (the file was not touched yet). Without the lock (owned false: a
// file system without locks) that holds only for a journal whose writer is known to be done
// with it; any other is left to its writer, or to one who can tell.
MetaStockFile::JournalState MetaStockFile::settleJournal(bool owned)
{
    if (!m_journaled)
        return JournalState::Settled;
    const QString journal = journalOf(m_path);
    struct stat info;
    if (::stat(nativePath(journal).constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        // A record without its journal: its writer stopped between the two (a lock held says it is
        // not writing now), or a run that knows no records put the journal back.
        if (owned && FileExists(writerRecordOf(m_path)))
            QFile::remove(writerRecordOf(m_path));
        return JournalState::Settled;
    }
    if (!owned && !writerDone(writerRecordOf(m_path), info))
        return JournalState::LeftToWriter;
    QByteArray content;
    if (!readJournal(journal, content)) {
        removeJournal(m_path);
        return JournalState::Settled;
    }
    if (m_held != Lock::Exclusive)
        return JournalState::ToPutBack;
    if (writeAllAt(m_fd, 0, content.constData(), content.size()) && ::ftruncate(m_fd, off_t(content.size())) == 0
        && ::fsync(m_fd) == 0)
        removeJournal(m_path);
    return JournalState::Settled;
}

// A reader of a file whose journal stays (where the file system keeps no locks) reads the content
// the journal keeps: the file itself may be half written over. A journal cut short was made
// before the file was touched, which is then read as it stands.
void MetaStockFile::readJournalInstead()
{
    QByteArray content;
    if (!readJournal(journalOf(m_path), content))
        return;
    if (const int fd = contentOnly(content); fd >= 0) {
        ::close(m_fd);
        m_fd = fd;
        m_readsJournal = true;
    }
}

int32_t MetaStockFile::ReplaceContent(const QByteArray &content, int32_t failure)
{
    if (m_fd < 0 || m_held != Lock::Exclusive)
        return MsError::InvalidFile;
    const int64_t length = Length();
    QByteArray before(qsizetype(qMax<int64_t>(length, 0)), '\0');
    if (length < 0 || !readAllAt(m_fd, 0, before.data(), before.size())) {
        fail();
        return failure;
    }
    const QString journal = journalOf(m_path);
    // A journal left now is another rewrite's (one under way where the file system keeps no
    // locks, or one whose old content could not be put back): it is never written over.
    settleJournal(!m_lockless);
    struct stat left;
    if (::lstat(nativePath(journal).constData(), &left) == 0 && S_ISREG(left.st_mode))
        return failure;
    // Who writes the journal is on the disk before the journal is.
    JournalWriter writer = thisWriter();
    writer.journalLength = before.size() + journalMarkSize;
    if (!writeRecord(writerRecordOf(m_path), writer.Text())) {
        fail();
        QFile::remove(writerRecordOf(m_path));
        return failure;
    }
    // The journal stays open until the rewrite is done: that tells it from a stopped one.
    MetaStockFile copy;
    if (const int32_t opened = copy.Open(journal, Mode::CreateTruncate); opened != 0) {
        QFile::remove(writerRecordOf(m_path));
        return opened;
    }
    char mark[journalMarkSize];
    std::memcpy(mark, journalTag, sizeof journalTag);
    for (int i = 0; i < 8; ++i)
        mark[8 + i] = char(uint64_t(before.size()) >> (8 * i) & 0xFF);
    // The content reaches the disk before the mark that says it is whole.
    if (!copy.Write(before.constData(), before.size()) || !copy.Sync() || !copy.Write(mark, journalMarkSize)
        || !copy.Sync()) {
        copy.Close();
        removeJournal(m_path);
        return failure;
    }
    FileWrites::SyncFolderOf(journal);
    PassStep(Step::CopyWritten, m_path);
    // Room for what the file grows by is taken first; the bytes it has are written over in place.
    const int64_t growth = content.size() - length;
    if (growth > 0) {
        const int reserved = FileWrites::Allowed(growth, m_path) < growth ? ENOSPC : ::posix_fallocate(m_fd, length, growth);
        if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
            removeJournal(m_path);
            errno = reserved;
            fail();
            return failure;
        }
    }
    if (!writeAllAt(m_fd, 0, content.constData(), content.size()) || ::ftruncate(m_fd, off_t(content.size())) != 0
        || ::fsync(m_fd) != 0) {
        // The old content goes back at once, or when the file is next locked.
        fail();
        settleJournal(true);
        return failure;
    }
    // Only a journal that is gone for good lets the change stand through a power cut.
    removeJournal(m_path);
    return 0;
}

int32_t MetaStockFile::LockOpenFile(Lock lock, bool wait)
{
    if (m_fd < 0)
        return MsError::InvalidFile;
    if (lock == Lock::None) {
        Unlock();
        return 0;
    }
    return waitForLock(lock, wait ? LockWait() : std::chrono::milliseconds(0));
}

void MetaStockFile::Unlock()
{
    if (m_fd >= 0 && m_held != Lock::None)
        lockFd(Lock::None);
    m_held = Lock::None;
}

std::chrono::milliseconds MetaStockFile::LockWait()
{
    return std::chrono::milliseconds(lockWaitMs.load());
}

void MetaStockFile::SetLockWait(std::chrono::milliseconds wait)
{
    lockWaitMs = wait.count();
}

QString MetaStockFile::LastLockRefusal()
{
    return lastRefusal;
}

QString MetaStockFile::WaitingFor()
{
    QMutexLocker lock(&waitsMutex);
    return waitsUnderWay.empty() ? QString() : waitsUnderWay.front().heldBy;
}

QString MetaStockFile::WaitingFor(const void *owner)
{
    QMutexLocker lock(&waitsMutex);
    for (const UnderWay &wait : waitsUnderWay)
        if (wait.owner == owner)
            return wait.heldBy;
    return {};
}

MetaStockFile::Refusal MetaStockFile::LastRefused()
{
    return lastRefused;
}

QString MetaStockFile::HolderNow(const Refusal &refusal)
{
    if (refusal.path.isEmpty() || refusal.lock == Lock::None || failingLockCalls.load() != 0)
        return {};
    const int fd = ::open(nativePath(refusal.path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct flock range = {};
    range.l_type = refusal.lock == Lock::Exclusive ? F_WRLCK : F_RDLCK;
    range.l_whence = SEEK_SET;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &range) == 0 && range.l_type != F_UNLCK;
    const QString holder = held ? refusalText(fd, refusal.path) : QString();
    ::close(fd);
    return holder;
}

void MetaStockFile::SetStepHook(std::function<void(Step, const QString &)> hook)
{
    QMutexLocker lock(&stepHookMutex);
    stepHook = std::move(hook);
}

void MetaStockFile::PassStep(Step step, const QString &path)
{
    std::function<void(Step, const QString &)> hook;
    {
        QMutexLocker lock(&stepHookMutex);
        hook = stepHook;
    }
    if (hook)
        hook(step, path);
}

bool MetaStockFile::fail()
{
    m_lastError = FileCauseToError(FileCauseFromErrno(errno));
    return false;
}

int64_t MetaStockFile::Read(void *buffer, int64_t count)
{
    char *out = static_cast<char *>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(m_fd, out + done, size_t(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail();
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

bool MetaStockFile::Write(const void *data, int64_t count)
{
    const char *in = static_cast<const char *>(data);
    int64_t done = 0;
    const int64_t room = FileWrites::Allowed(count, m_path);
    while (done < count) {
        if (done >= room) {
            errno = ENOSPC;
            return fail();
        }
        const ssize_t n = ::write(m_fd, in + done, size_t(room - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail();
        }
        done += n;
    }
    return true;
}

int64_t MetaStockFile::ReadAt(int64_t offset, void *buffer, int64_t count) const
{
    char *out = static_cast<char *>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(m_fd, out + done, size_t(count - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

bool MetaStockFile::WriteAt(int64_t offset, const void *data, int64_t count)
{
    const char *in = static_cast<const char *>(data);
    int64_t done = 0;
    const int64_t room = FileWrites::Allowed(count, m_path);
    while (done < count) {
        if (done >= room) {
            errno = ENOSPC;
            return fail();
        }
        const ssize_t n = ::pwrite(m_fd, in + done, size_t(room - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail();
        }
        done += n;
    }
    return true;
}

int64_t MetaStockFile::Seek(int64_t offset)
{
    const off_t result = ::lseek(m_fd, off_t(offset), SEEK_SET);
    if (result < 0)
        fail();
    return result;
}

int64_t MetaStockFile::SeekEnd(int64_t offsetFromEnd)
{
    const off_t result = ::lseek(m_fd, off_t(offsetFromEnd), SEEK_END);
    if (result < 0)
        fail();
    return result;
}

int64_t MetaStockFile::SeekCurrent(int64_t delta)
{
    const off_t result = ::lseek(m_fd, off_t(delta), SEEK_CUR);
    if (result < 0)
        fail();
    return result;
}

int64_t MetaStockFile::Position() const
{
    return ::lseek(m_fd, 0, SEEK_CUR);
}

bool MetaStockFile::Sync()
{
    if (m_fd < 0)
        return false;
    return ::fsync(m_fd) == 0 || fail();
}

int64_t MetaStockFile::Length() const
{
    struct stat info;
    if (::fstat(m_fd, &info) != 0)
        return -1;
    return info.st_size;
}

bool MetaStockFile::SetLength(int64_t length)
{
    if (::ftruncate(m_fd, off_t(length)) != 0)
        return fail();
    return true;
}

namespace {

// Folder listings by lower-case name, kept while the folder's modification time stays the same,
// so names in mixed case cost one listing per change of the folder, not one per lookup.
struct FolderListing
{
    int64_t modified = -1;
    QHash<QString, QString> names;
};

QMutex listingMutex;
QHash<QString, FolderListing> listings;

int64_t modifiedNanoseconds(const QString &folder)
{
    struct stat info;
    if (::stat(nativePath(folder).constData(), &info) != 0)
        return -1;
    return int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

QString findInListing(const QString &folder, const QString &name)
{
    const int64_t modified = modifiedNanoseconds(folder);
    if (modified < 0)
        return {};
    QMutexLocker lock(&listingMutex);
    FolderListing &listing = listings[folder];
    if (listing.modified != modified) {
        listing.names.clear();
        const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System
                                                           | QDir::NoDotAndDotDot);
        for (const QString &entry : entries)
            listing.names.insert(entry.toLower(), entry);
        listing.modified = modified;
    }
    return listing.names.value(name.toLower());
}

// A file we created ourselves joins a listing that was current, so the next lookup of a name
// that does not exist needs no new listing.
void noteCreated(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = info.path();
    QMutexLocker lock(&listingMutex);
    const auto found = listings.find(folder);
    if (found == listings.end())
        return;
    found->names.insert(info.fileName().toLower(), info.fileName());
    found->modified = modifiedNanoseconds(folder);
}

} // namespace

QString MetaStockFile::Resolve(const QString &folder, const QString &name)
{
    // The capitals the library writes, then lower case, then any other mix.
    const QString direct = folder + u'/' + name;
    if (FileExists(direct))
        return direct;
    const QString upper = folder + u'/' + name.toUpper();
    if (upper != direct && FileExists(upper))
        return upper;
    const QString lower = folder + u'/' + name.toLower();
    if (lower != direct && FileExists(lower))
        return lower;
    QString entry = findInListing(folder, name);
    // Folder times are coarse: a listing made in the same tick as a later change is checked.
    if (!entry.isEmpty() && !FileExists(folder + u'/' + entry)) {
        {
            QMutexLocker lock(&listingMutex);
            listings.remove(folder);
        }
        entry = findInListing(folder, name);
    }
    return entry.isEmpty() ? direct : folder + u'/' + entry;
}

bool MetaStockFile::Exists(const QString &folder, const QString &name)
{
    return FileExists(Resolve(folder, name));
}

bool MetaStockFile::FileExists(const QString &path)
{
    struct stat info;
    return ::stat(nativePath(path).constData(), &info) == 0;
}

namespace {

// The lock that would keep a writer of the whole file out (l_type F_UNLCK when none): opened
// false when the file cannot be opened; error 0 or the failure of the lock call.
struct flock lockInTheWay(const QString &path, bool &opened, int &error)
{
    struct flock range = {};
    range.l_type = F_WRLCK;
    range.l_whence = SEEK_SET;
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    opened = fd >= 0;
    error = failingLockCalls.load();
    if (opened && error == 0 && ::fcntl(fd, F_OFD_GETLK, &range) != 0)
        error = errno;
    if (opened)
        ::close(fd);
    return range;
}

} // namespace

bool MetaStockFile::HeldByProcessLock(const QString &path)
{
    bool opened = false;
    int error = 0;
    const struct flock range = lockInTheWay(path, opened, error);
    // An open file's lock is told by no process (-1); a record lock names its process.
    return opened && error == 0 && range.l_type != F_UNLCK && range.l_pid > 0;
}

bool MetaStockFile::IsFileLocked(const QString &path)
{
    bool opened = false;
    int error = 0;
    const struct flock range = lockInTheWay(path, opened, error);
    if (!opened)
        return true;
    // A file system that cannot lock cannot hold a file either.
    return error != 0 ? !LocksUnsupported(error) : range.l_type != F_UNLCK;
}
