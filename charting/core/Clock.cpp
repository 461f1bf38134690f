#include "charting/core/Clock.h"

#include "platform/runtime/OleDate.h"

#include <limits>

namespace {

constexpr qint64 msecsPerDay = 86400000;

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

std::optional<QDateTime> &fixedNow()
{
    static std::optional<QDateTime> value;
    return value;
}

} // namespace

namespace Clock {

QDateTime now()
{
    return fixedNow() ? *fixedNow() : QDateTime::currentDateTime();
}

QDate today()
{
    if (fixedNow())
        return fixedNow()->date();
    QDate date;
    QTime time;
    localNow(date, time);
    return date;
}

double nowDay()
{
    if (fixedNow())
        return OleDate::fromDateTime(*fixedNow());
    QDate date;
    QTime time;
    localNow(date, time);
    return OleDate::fromDateTime(date, time);
}

void setFixed(std::optional<QDateTime> dateTime)
{
    fixedNow() = std::move(dateTime);
}

} // namespace Clock
