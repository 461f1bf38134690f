#pragma once

#include "platform/metastock/MetaStockErrors.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>

// One file of a MetaStock folder, opened with the system's calls so reads and writes go
// straight to the page cache. Failures become library codes. Index and data files carry
// advisory locks of the open file (shared while reading, exclusive for the whole of a change)
// that every reader and writer of the folder honours, threads of one program included.
class MetaStockFile
{
public:
    enum class Mode { Read, ReadWrite, CreateTruncate, OpenOrCreate };
    enum class Lock { None, Shared, Exclusive };
    // The points between the steps of one change where a writer may be held up, and the moment
    // a reader or writer finds the file locked by another and begins to wait. FolderLocked is
    // passed (with the folder's path) by a writer that holds a folder's lock to add or delete
    // a security. CopyWritten is also passed by a text file's writer once the new file that is
    // to replace it is written whole, before it takes the file's place.
    enum class Step { RecordWritten, InPlaceChange, CopyWritten, LockWaitBegins, FolderLocked };

    MetaStockFile() = default;
    ~MetaStockFile() { Close(); }
    MetaStockFile(const MetaStockFile &) = delete;
    MetaStockFile &operator=(const MetaStockFile &) = delete;

    // 0 or a library code. A lock held elsewhere is waited for up to LockWait(), or until the
    // work of the thread's owner is cancelled (WorkOwner); then the file is left closed and
    // LockViolation given (LastLockRefusal says who held it). A file that
    // another writer replaced while this one waited is opened again under its name.
    int32_t Open(const QString &path, Mode mode, Lock lock = Lock::None);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    // Locks the open file as Open does, following a file that was replaced under its name (the
    // file is then opened again and its position is the start); 0 or a library code. Without
    // waiting, a lock held elsewhere gives LockViolation at once.
    int32_t LockOpenFile(Lock lock, bool wait = true);
    void Unlock();
    Lock HeldLock() const { return m_held; }
    // Whether the lock is held only in name, the file system keeping no locks: others may be
    // changing the file meanwhile.
    bool HeldWithoutLock() const { return m_lockless; }
    // Replaces everything the file holds with content, under the exclusive lock the caller
    // holds. The file keeps its identity, so a program of another maker that waits for its lock
    // gets the file under its name, as after an append. What the file held is first kept whole
    // beside it (path + "~", with a closing mark) and synced: a writer stopped while it writes
    // over the file leaves that journal, and whoever locks the file next puts the old content
    // back, so a reader meets the old content or the new one. Where the file system keeps no
    // locks, who wrote the journal is kept beside it (path + "~writer"), and whoever asks for a
    // lock puts it back only when that writer is known to be done with it (a process of this
    // machine that has ended or let the journal go); else the journal stays, a reader reads
    // the content it keeps and a writer waits for it as for a lock. A journal left by another
    // rewrite is never written over: the change then fails. 0, or failure with the file as it was.
    int32_t ReplaceContent(const QByteArray &content, int32_t failure);
    QString Path() const { return m_path; }
    // A file whose content is never replaced through a journal (a text quote file, which its
    // writers replace by renaming a new file over it): its locks look for none, so a file of the
    // user's that bears the journal's name beside it stays as it is.
    void KeepNoJournal() { m_journaled = false; }

    int64_t Read(void *buffer, int64_t count);              // bytes read, -1 on failure
    bool Write(const void *data, int64_t count);
    int64_t ReadAt(int64_t offset, void *buffer, int64_t count) const;
    bool WriteAt(int64_t offset, const void *data, int64_t count);
    int64_t Seek(int64_t offset);                            // from the start; -1 on failure
    int64_t SeekEnd(int64_t offsetFromEnd = 0);
    int64_t SeekCurrent(int64_t delta);
    int64_t Position() const;
    int64_t Length() const;
    bool SetLength(int64_t length);
    // Writes what the file holds through to the disk; a new file is renamed over an old one
    // only after this, so a crash leaves either the old or the new file whole.
    bool Sync();
    int32_t LastError() const { return m_lastError; }

    // The entry of the folder whose name equals name without regard to case; when there is
    // none, folder + "/" + name as given (so new files get the capitals the caller chose).
    static QString Resolve(const QString &folder, const QString &name);
    static bool Exists(const QString &folder, const QString &name);
    static bool FileExists(const QString &path);
    // True when another open file holds a lock on the file, or the file cannot be opened.
    static bool IsFileLocked(const QString &path);
    // True when a record lock of a process holds the file (as a program of another maker
    // takes it), rather than the lock of an open file that this system's readers and writers take.
    static bool HeldByProcessLock(const QString &path);
    // Whether a process of this machine that this user may look at has the file open. A writer
    // on another machine, or of another user, is not seen.
    static bool OpenByAProcess(const QString &path);

    // How long a lock held elsewhere is waited for.
    static std::chrono::milliseconds LockWait();
    static void SetLockWait(std::chrono::milliseconds wait);
    // The file and folder of this thread's last refused lock, with the process that held it
    // when the system tells.
    static QString LastLockRefusal();
    // Who holds the file of the earliest wait for a lock under way on any thread of this
    // process, named as a refusal names it; empty while nothing waits.
    static QString WaitingFor();
    // The same for the waits of the threads working for owner alone (WorkOwner).
    static QString WaitingFor(const void *owner);
    // The file and the lock of this thread's last lock of a file that was not got in time.
    struct Refusal
    {
        QString path;
        Lock lock = Lock::None;
    };
    static Refusal LastRefused();
    // Who holds the file now with a lock in the way of the refused one, named as the refusal
    // named its holder; empty when nobody does (also where the file system keeps no locks).
    static QString HolderNow(const Refusal &refusal);
    // Notes that the lock on the open file fd (named path) was not got in time; LockViolation.
    static int32_t RefuseLock(int fd, const QString &path);
    // Whether a failed lock call (its errno) means another holds the file; any other failure
    // is the file system's.
    static bool LockRefusedByHolder(int error);
    // Whether a failed lock call means the file system keeps no locks (NFS without its lock
    // service, some FUSE mounts): its folders are then read and written without them.
    static bool LocksUnsupported(int error);
    // Says once per folder, through the notice hook, that the folder holding path is not locked.
    static void NoteUnlockable(const QString &path, int error);
    // Where the program's log takes such notices; none drops them.
    static void SetNoticeHook(std::function<void(const QString &notice)> hook);
    // A thread that must not sleep through a wait for a lock held elsewhere (a window's): set
    // by that thread, the hook runs at every pause of its waits with who holds the file, and
    // answers whether to go on waiting; it runs once more with refused true when the wait ends
    // without the lock. Other threads sleep through their waits as before. Empty removes it.
    static void SetWaitHook(std::function<bool(const QString &heldBy, bool refused)> hook);
    // Tests: every lock call fails with this errno (0 lets them work again).
    static void FailLockCallsForTesting(int error);
    // The errno the lock calls fail with for tests; 0 when they work.
    static int LockCallFailure();
    // Called by writers between the steps of a change, with the lock held; tests hold a writer there.
    static void SetStepHook(std::function<void(Step, const QString &path)> hook);
    static void PassStep(Step step, const QString &path);

private:
    // What a lock just taken found of a journal: none left, or one put back or dropped; a whole
    // one to put back with the exclusive lock; or one left to its writer, who may still be writing.
    enum class JournalState { Settled, ToPutBack, LeftToWriter };

    bool fail();
    int32_t lockFd(Lock lock);
    JournalState settleJournal(bool owned);
    void readJournalInstead();
    int32_t waitForLock(Lock lock, std::chrono::milliseconds wait);
    static QString refusalText(int fd, const QString &path);
    static std::function<bool(const QString &, bool)> threadWaitHook();

    int m_fd = -1;
    int m_reopenFlags = 0;
    QString m_path;
    int32_t m_lastError = 0;
    Lock m_held = Lock::None;
    bool m_journaled = true;
    bool m_lockless = false;   // held where the file system keeps no locks
    bool m_readsJournal = false;   // reads a journal's content in place of the file's
};
