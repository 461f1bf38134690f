#pragma once

#include "platform/jet/JetDatabase.h"

#include <condition_variable>
#include <mutex>
#include <thread>

struct sqlite3;

// Copies the log of a connection that commits often back into the database file from a thread
// and connection of its own, so that the committing thread does not stop for the copy and its
// two waits for the disk. The log starts over only when a transaction begins with all of it
// copied: once it is long, the writer copies between two transactions the few pages committed
// during the last background copy, which keeps the log from growing without end.
class JetLogCheckpoint
{
public:
    // From now on writer's own copying is off; a copy starts once pages have gathered in the
    // log since the last one started, and the log starts over once it holds restartPages.
    JetLogCheckpoint(JetDatabase &writer, int pages, int restartPages);
    // Waits for a copy under way and gives the writer back its own copying.
    ~JetLogCheckpoint();
    JetLogCheckpoint(const JetLogCheckpoint &) = delete;
    JetLogCheckpoint &operator=(const JetLogCheckpoint &) = delete;

    // On the writer's thread, outside a transaction: when the log is long and no background copy
    // is asked for or under way, copies what was committed since the last one, so that the
    // next transaction restarts the log.
    void betweenTransactions();
    // Background copies started so far.
    int copies() const;
    // Returns once no background copy is asked for or under way.
    void waitForCopy();

private:
    static int committed(void *self, sqlite3 *db, const char *name, int frames);
    void run();

    JetDatabase &m_writer;
    const int m_pages;
    const int m_restartPages;
    int m_ownCopying = 0;      // the writer's automatic copy, in pages, given back at the end
    JetDatabase m_copier;      // opened by the thread
    bool m_copierOpen = false; // guarded: the copier may be interrupted
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    int m_lastStart = 0;       // log pages when the last copy was asked for
    int m_logPages = 0;        // after the last commit
    int m_copies = 0;
    bool m_asked = false;
    bool m_copying = false;
    bool m_copied = false;     // a copy ended; the log has not started over since
    bool m_stop = false;
};
