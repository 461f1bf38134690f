#pragma once

#include "platform/runtime/Clock.h"

#include <QDateTime>

// "Now" held at a moment of the test's choosing for as long as the object lives; moving it on
// stands for the time passing during a run.
class FixedClock
{
public:
    explicit FixedClock(const QDateTime &now) { Clock::setFixed(now); }
    ~FixedClock() { Clock::setFixed(std::nullopt); }
    FixedClock(const FixedClock &) = delete;
    FixedClock &operator=(const FixedClock &) = delete;

    void set(const QDateTime &now) { Clock::setFixed(now); }
};
