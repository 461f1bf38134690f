#pragma once

#include <condition_variable>
#include <mutex>

// An event that stays signalled until it is reset, releasing every waiter meanwhile.
class ManualResetEvent
{
public:
    void Set();
    void Reset();
    void Wait();
    bool IsSet();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_set = false;
};
