#include "platform/jet/JetLogCheckpoint.h"

#include "platform/jet/JetStatement.h"

#include <sqlite3.h>

#include <pthread.h>

JetLogCheckpoint::JetLogCheckpoint(JetDatabase &writer, int pages, int restartPages)
    : m_writer(writer), m_pages(pages), m_restartPages(restartPages)
{
    if (!m_writer.isOpen())
        return;
    JetStatement own(m_writer, u"PRAGMA wal_autocheckpoint");
    m_ownCopying = own.next() ? int(own.columnInt64(0)) : 0;
    own.reset();
    // The hook replaces the engine's own copying.
    sqlite3_wal_hook(m_writer.handle(), &JetLogCheckpoint::committed, this);
    m_thread = std::thread([this] { run(); });
}

JetLogCheckpoint::~JetLogCheckpoint()
{
    if (!m_thread.joinable())
        return;
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        // A copy under way is cut short: whatever it leaves, the next connection to copy the
        // log takes on, and the writer's work ends now rather than after the disk's waits.
        if (m_copying && m_copierOpen)
            sqlite3_interrupt(m_copier.handle());
    }
    m_wake.notify_one();
    m_thread.join();
    if (sqlite3 *db = m_writer.handle()) {
        sqlite3_wal_hook(db, nullptr, nullptr);
        sqlite3_wal_autocheckpoint(db, m_ownCopying);
    }
}

int JetLogCheckpoint::committed(void *self, sqlite3 *, const char *, int frames)
{
    auto *checkpoint = static_cast<JetLogCheckpoint *>(self);
    {
        std::lock_guard lock(checkpoint->m_mutex);
        // A shorter log has started over.
        if (frames < checkpoint->m_logPages) {
            checkpoint->m_lastStart = 0;
            checkpoint->m_copied = false;
        }
        checkpoint->m_logPages = frames;
        if (checkpoint->m_asked || checkpoint->m_copying
            || frames - checkpoint->m_lastStart < checkpoint->m_pages)
            return SQLITE_OK;
        checkpoint->m_lastStart = frames;
        checkpoint->m_asked = true;
    }
    checkpoint->m_wake.notify_one();
    return SQLITE_OK;
}

void JetLogCheckpoint::betweenTransactions()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_copied || m_asked || m_copying || m_logPages < m_restartPages)
            return;
        m_copied = false;
    }
    // A failed copy leaves the log as it was; the next one takes it on.
    sqlite3_wal_checkpoint_v2(m_writer.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

int JetLogCheckpoint::copies() const
{
    std::lock_guard lock(m_mutex);
    return m_copies;
}

void JetLogCheckpoint::waitForCopy()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return !m_asked && !m_copying; });
}

void JetLogCheckpoint::run()
{
    pthread_setname_np(pthread_self(), "log checkpoint");
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stop || m_asked; });
        if (m_stop)
            break;
        m_asked = false;
        m_copying = true;
        ++m_copies;
        lock.unlock();
        bool done = m_copierOpen;
        if (!done) {
            done = !m_copier.open(m_writer.path());
            lock.lock();
            m_copierOpen = done;
            done = done && !m_stop;
            lock.unlock();
        }
        if (done) {
            // Passive: copies what no reader still needs and never waits for the writer.
            done = sqlite3_wal_checkpoint_v2(m_copier.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE,
                                             nullptr, nullptr)
                == SQLITE_OK;
        }
        if (done) {
            // The engine makes the copied pages durable only once a copy reaches the log's end,
            // which a copy beside a busy writer never does: left to gather, they would all be
            // waited for by the writer's own copy before the log starts over.
            sqlite3_file *file = nullptr;
            if (sqlite3_file_control(m_copier.handle(), "main", SQLITE_FCNTL_FILE_POINTER, &file)
                    == SQLITE_OK
                && file && file->pMethods)
                file->pMethods->xSync(file, SQLITE_SYNC_NORMAL);
        }
        lock.lock();
        m_copying = false;
        m_copied = done;
        m_idle.notify_all();
    }
    m_copierOpen = false;
    lock.unlock();
    m_copier.close();
}
