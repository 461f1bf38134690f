/*
 * Converts between Qt dates and day numbers whose whole part counts days and whose fraction is the
 * time of day. Both directions treat the sign of the day and its fraction separately, so a change
 * to one needs the matching change in the other.
 */
#include "platform/runtime/OleDate.h"

#include "platform/runtime/Clock.h"

#include <cmath>

namespace OleDate {

namespace {

const QDate epoch(1899, 12, 30);
constexpr double secondsPerDay = 86400.0;

} // namespace

// Day 0 is 1899-12-30 and earlier dates are negative; an invalid date also gives 0, because daysTo
// does.
double fromDate(QDate date)
{
    return static_cast<double>(epoch.daysTo(date));
}

// 1899-12-29 at 06:00 is -1 - 0.25 = -1.25. An invalid time counts as midnight.
double fromDateTime(QDate date, QTime time)
{
    const double day = fromDate(date);
    const double fraction = time.isValid() ? time.msecsSinceStartOfDay() / (secondsPerDay * 1000.0) : 0.0;
    // Before the epoch the fraction counts away from zero, as stored dates hold it.
    return day < 0 ? day - fraction : day + fraction;
}

double fromDateTime(const QDateTime &dateTime)
{
    return fromDateTime(dateTime.date(), dateTime.time());
}

QDate toDate(double dayNumber)
{
    const double day = dayNumber < 0 ? std::ceil(dayNumber) : std::floor(dayNumber);
    // A time within half a second of midnight belongs to the next day.
    const double fraction = std::fabs(dayNumber - day);
    const int extra = std::lround(fraction * secondsPerDay) >= 86400 ? 1 : 0;
    return epoch.addDays(static_cast<qint64>(day) + (dayNumber < 0 ? -extra : extra));
}

QTime toTime(double dayNumber)
{
    const double day = dayNumber < 0 ? std::ceil(dayNumber) : std::floor(dayNumber);
    // 2.999999 rounds to 86400 seconds, which becomes 00:00 here while toDate moves on to day 3.
    long seconds = std::lround(std::fabs(dayNumber - day) * secondsPerDay);
    if (seconds >= 86400)
        seconds = 0;
    return QTime(0, 0).addSecs(static_cast<int>(seconds));
}

QDateTime toDateTime(double dayNumber)
{
    return QDateTime(toDate(dayNumber), toTime(dayNumber));
}

int expandTwoDigitYear(int year, int currentYear)
{
    if (year < 0 || year > 99)
        return year;
    // With 2024 as the current year, 34 gives 2034 and 35 gives 1935. In 2095, 3 first gives 2003,
    // more than 89 years back, and so becomes 2103.
    const int century = (currentYear / 100) * 100;
    int candidate = century + year;
    if (candidate > currentYear + 10)
        candidate -= 100;
    else if (candidate < currentYear + 10 - 99)
        candidate += 100;
    return candidate;
}

int expandTwoDigitYear(int year)
{
    return expandTwoDigitYear(year, Clock::now().date().year());
}

} // namespace OleDate
