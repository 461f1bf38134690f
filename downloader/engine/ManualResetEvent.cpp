/*
 * Keeps a flag under a mutex and wakes all waiters when it is set.
 */
#include "downloader/engine/ManualResetEvent.h"

void ManualResetEvent::Set()
{
    {
        std::lock_guard lock(m_mutex);
        m_set = true;
    }
    m_changed.notify_all();
}

void ManualResetEvent::Reset()
{
    std::lock_guard lock(m_mutex);
    m_set = false;
}

void ManualResetEvent::Wait()
{
    std::unique_lock lock(m_mutex);
    // Testing the flag lets a late caller straight through and sends spurious wake-ups back to
    // sleep.
    m_changed.wait(lock, [this] { return m_set; });
}

bool ManualResetEvent::IsSet()
{
    std::lock_guard lock(m_mutex);
    return m_set;
}
