#pragma once

#include "platform/metastock/MetaStockFile.h"

#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>

// How long a MetaStock lock held elsewhere is waited for, for the length of a test.
class LockWaitFor
{
public:
    explicit LockWaitFor(std::chrono::milliseconds wait) : m_before(MetaStockFile::LockWait())
    {
        MetaStockFile::SetLockWait(wait);
    }
    ~LockWaitFor() { MetaStockFile::SetLockWait(m_before); }
    LockWaitFor(const LockWaitFor &) = delete;
    LockWaitFor &operator=(const LockWaitFor &) = delete;

private:
    std::chrono::milliseconds m_before;
};

// Holds the first writer that passes one step of a change on a file of that name (without
// regard to case) there, its lock kept, until the test lets it go, or until another reader or
// writer of the file begins to wait for it when ReleaseWhenWaitedFor was asked (or the pause ends).
class WriterPause
{
public:
    WriterPause(MetaStockFile::Step step, const QString &fileName) : m_step(step), m_fileName(fileName.toUpper())
    {
        MetaStockFile::SetStepHook([this](MetaStockFile::Step passed, const QString &path) {
            if (!path.toUpper().endsWith(u'/' + m_fileName))
                return;
            std::unique_lock lock(m_mutex);
            if (passed == MetaStockFile::Step::LockWaitBegins) {
                if (m_releaseWhenWaited && m_reached && !m_released) {
                    m_released = true;
                    m_waitedFor = true;
                    m_changed.notify_all();
                }
                return;
            }
            if (passed != m_step)
                return;
            if (m_reached)
                return;
            m_reached = true;
            m_changed.notify_all();
            m_changed.wait(lock, [this] { return m_released; });
        });
    }
    ~WriterPause()
    {
        Release();
        MetaStockFile::SetStepHook({});
    }
    WriterPause(const WriterPause &) = delete;
    WriterPause &operator=(const WriterPause &) = delete;

    // Whether a writer is held there (waits for one to arrive, up to the time given).
    bool Reached(std::chrono::milliseconds within = std::chrono::seconds(20))
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, within, [this] { return m_reached; });
    }
    // Whether a reader or writer waited for the held writer and so let it go.
    bool WaitedFor()
    {
        std::lock_guard lock(m_mutex);
        return m_waitedFor;
    }
    void ReleaseWhenWaitedFor()
    {
        std::lock_guard lock(m_mutex);
        m_releaseWhenWaited = true;
    }
    void Release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    MetaStockFile::Step m_step;
    QString m_fileName;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_reached = false;
    bool m_released = false;
    bool m_releaseWhenWaited = false;
    bool m_waitedFor = false;
};

// A file system that keeps no locks (NFS without its lock service, some FUSE mounts), for the
// length of a test: every lock call of the MetaStock files fails with the errno given.
class LockCallsFail
{
public:
    explicit LockCallsFail(int error) { MetaStockFile::FailLockCallsForTesting(error); }
    ~LockCallsFail() { MetaStockFile::FailLockCallsForTesting(0); }
    LockCallsFail(const LockCallsFail &) = delete;
    LockCallsFail &operator=(const LockCallsFail &) = delete;
};
