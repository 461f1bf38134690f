#pragma once

#include <QSignalSpy>
#include <QTimer>

#include <functional>

// How a test lets a window's timer act instead of calling its handler: the event loop runs until
// the timer's own timeout has been delivered and its handlers have returned. False when the timer
// was not running or did not fire within the (generous) limit.
[[nodiscard]] inline bool waitForTick(QTimer *timer, int milliseconds = 30000)
{
    if (!timer->isActive())
        return false;
    QSignalSpy ticks(timer, &QTimer::timeout);
    return ticks.wait(milliseconds);
}

// Lets the timer fire as long as it is asked for again, up to that many times; false when a tick
// that was due did not come.
[[nodiscard]] inline bool waitWhileTicking(QTimer *timer, int times = 5)
{
    for (int i = 0; i < times && timer->isActive(); ++i)
        if (!waitForTick(timer))
            return false;
    return true;
}

// Runs what the user does, which starts the timer, and lets the timer fire: its tick may come
// during the action's own events or after them. False when it never came.
[[nodiscard]] inline bool tickAfter(QTimer *timer, const std::function<void()> &action)
{
    QSignalSpy ticks(timer, &QTimer::timeout);
    action();
    return !ticks.isEmpty() || waitForTick(timer);
}
