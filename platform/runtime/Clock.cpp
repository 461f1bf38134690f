#include "platform/runtime/Clock.h"

#include "platform/runtime/OleDate.h"

#include <atomic>
#include <limits>
#include <mutex>

namespace {

constexpr qint64 msecsPerDay = 86400000;

struct FixedNow
{
    // Read first without the lock: the real clock is asked on many threads at once and must not
    // queue behind a lock that only tests use.
    std::atomic<bool> set{false};
    std::mutex mutex;
    std::optional<QDateTime> value;
};

FixedNow &fixedNow()
{
    static FixedNow fixed;
    return fixed;
}

std::optional<QDateTime> fixedValue()
{
    FixedNow &fixed = fixedNow();
    if (!fixed.set.load(std::memory_order_acquire))
        return std::nullopt;
    std::lock_guard lock(fixed.mutex);
    return fixed.value;
}

// The local date and time at one moment of a UTC second. Within that second the offset from
// UTC cannot change, so later reads in the same second add the milliseconds instead of asking
// the time zone, which takes a lock of the whole process and looks at the zone's file.
struct LocalSecond
{
    qint64 second = std::numeric_limits<qint64>::min();
    qint64 utcMsecs = 0;
    QDate date;
    qint64 msecsOfDay = 0;
};

void localNow(QDate &date, QTime &time)
{
    thread_local LocalSecond held;
    const qint64 utc = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = utc >= 0 ? utc / 1000 : (utc - 999) / 1000;
    if (second != held.second || utc < held.utcMsecs) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(utc, Qt::LocalTime);
        held = {second, utc, local.date(), local.time().msecsSinceStartOfDay()};
    }
    const qint64 msecs = held.msecsOfDay + (utc - held.utcMsecs);
    if (msecs >= msecsPerDay) {
        // Midnight fell inside the second.
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(utc, Qt::LocalTime);
        date = local.date();
        time = local.time();
        return;
    }
    date = held.date;
    time = QTime::fromMSecsSinceStartOfDay(int(msecs));
}

} // namespace

namespace Clock {

QDateTime now()
{
    if (std::optional<QDateTime> fixed = fixedValue())
        return *fixed;
    return QDateTime::currentDateTime();
}

QDate today()
{
    if (std::optional<QDateTime> fixed = fixedValue())
        return fixed->date();
    QDate date;
    QTime time;
    localNow(date, time);
    return date;
}

double nowDay()
{
    if (std::optional<QDateTime> fixed = fixedValue())
        return OleDate::fromDateTime(*fixed);
    QDate date;
    QTime time;
    localNow(date, time);
    return OleDate::fromDateTime(date, time);
}

void setFixed(std::optional<QDateTime> dateTime)
{
    FixedNow &fixed = fixedNow();
    std::lock_guard lock(fixed.mutex);
    fixed.set.store(dateTime.has_value(), std::memory_order_release);
    fixed.value = std::move(dateTime);
}

} // namespace Clock
