/*
 * Keeps a calendar date in two forms, year/month/day and a serial day number, and converts between
 * them. Every change alters one form and then rebuilds the other with ComputeDayNumber or
 * ComputeDate; comparisons and weekdays rely on the two agreeing. Input that is no real date is
 * kept but fails IsValid, and the getters, arithmetic and formatters then return zero, an empty
 * text or leave things unchanged. The clock fields are separate and are filled by ReadClock.
 */
#include "downloader/base/CDate.h"

#include "platform/runtime/Clock.h"
#include "platform/runtime/OleDate.h"

#include <QDate>
#include <QTime>

#include <cstdlib>

namespace {

// Indexed by DayOfWeek, so Sunday comes first; the month tables are indexed by m_month - 1.
const char *const shortDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char *const longDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char *const shortMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const longMonths[] = {"January", "February", "March", "April", "May", "June", "July",
                                  "August", "September", "October", "November", "December"};

bool isLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

QString printf2(const char *format, int a, int b, int c)
{
    return QString::asprintf(format, a, b, c);
}

} // namespace

CDate::CDate(int mode)
    : m_mode(mode)
{
    SetToday();
    ReadClock();
}

CDate::CDate(const QString &text, int mode)
    : m_mode(mode)
{
    SetFromText(text);
    ReadClock();
}

// Slashes are inserted so that ParseText can split the digits: 20070102 becomes 2007/0102 and then
// 2007/01/02. The second position, 7, already counts the first slash.
CDate::CDate(const QString &yyyymmdd)
    : m_mode(YearMonthDay)
{
    QString text = yyyymmdd;
    if (text.size() >= 4)
        text.insert(4, u'/');
    if (text.size() >= 7)
        text.insert(7, u'/');
    SetFromText(text);
    ReadClock();
}

// Sets the fields as given and leaves the day number and clock at zero; FromDayNumber fills them
// afterwards.
CDate::CDate(int year, int month, int day, int mode, bool)
    : m_year(year), m_month(month), m_day(day), m_mode(mode)
{
}

CDate CDate::FromDayNumber(int dayNumber, int mode)
{
    CDate date(0, 0, 0, mode, true);
    date.m_dayNumber = dayNumber;
    date.ComputeDate();
    date.ReadClock();
    return date;
}

// Takes the difference of two running day totals, for March 90 - 59 = 31. The month must be 1 to
// 12, since it indexes the table; IsValid and ClampDay test that before calling.
int CDate::MonthLength(int year, int month)
{
    static const int before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
    int length = before[month] - before[month - 1];
    if (month == 2 && isLeap(year))
        ++length;
    return length;
}

bool CDate::IsValid() const
{
    return m_month >= 1 && m_month <= 12 && m_day >= 1 && m_year >= 0
        && m_day <= MonthLength(m_year, m_month);
}

// Whole years from this date to today, 0 for today, a future date or an invalid one. The factor is
// 1 / 365.2425, the mean Gregorian year, and the fraction is cut off: 365 days give 0, 366 give 1.
int CDate::YearsSince() const
{
    if (!IsValid())
        return 0;
    const CDate today;
    if (m_dayNumber >= today.m_dayNumber)
        return 0;
    return int((today.m_dayNumber - m_dayNumber) * 0.002737907006988508);
}

// Day number 0 falls on a Monday, so adding 1 puts Sunday at 0. For 2 January 2007, (2454103 + 1)
// % 7 is 2, a Tuesday. An invalid date also gives 0, so a caller that must tell it from Sunday
// needs IsValid.
int CDate::DayOfWeek() const
{
    return IsValid() ? (m_dayNumber + 1) % 7 : 0;
}

int CDate::GetDay() const { return IsValid() ? m_day : 0; }
int CDate::GetMonth() const { return IsValid() ? m_month : 0; }
int CDate::GetYear() const { return IsValid() ? m_year : 0; }

QString CDate::GetDayText() const
{
    if (!IsValid())
        return QStringLiteral("0");
    return QString::asprintf("%02d", m_day);
}

// Leaves the caller's variables untouched when the date is invalid.
void CDate::GetDate(int &month, int &day, int &year) const
{
    if (!IsValid())
        return;
    month = m_month;
    day = m_day;
    year = m_year;
}

int CDate::GetHour() const { return IsValid() ? m_hour + 12 * m_pm : 0; }
int CDate::GetMinute() const { return IsValid() ? m_minute : 0; }
int CDate::GetSecond() const { return IsValid() ? m_second : 0; }

// Reads the clock afresh, so the text shows the time of the call and not the time the object was
// made; this is why the method is not const.
QString CDate::GetTimeText(bool withAmPm)
{
    ReadClock();
    if (!IsValid())
        return {};
    const int hour = m_hour == 0 ? 12 : m_hour;
    return QString::asprintf("%02d:%02d:%02d   ", hour, m_minute, m_second)
        + (withAmPm ? QString::fromLatin1(m_pm ? "PM" : "AM") : QString());
}

QString CDate::GetShortTimeText(bool withAmPm)
{
    ReadClock();
    if (!IsValid())
        return {};
    const int hour = m_hour == 0 ? 12 : m_hour;
    return QString::asprintf("%02d:%02d ", hour, m_minute)
        + (withAmPm ? QString::fromLatin1(m_pm ? "PM" : "AM") : QString());
}

void CDate::SetToday()
{
    const QDate today = Clock::now().date();
    m_year = today.year();
    m_month = today.month();
    m_day = today.day();
    ComputeDayNumber();
}

void CDate::SetFromText(const QString &text)
{
    ParseText(text, m_mode, m_month, m_day, m_year);
    ComputeDayNumber();
}

// Splits at slash, dot or hyphen into up to three numbers and assigns them in the order of the
// mode. Missing or non-numeric parts count as 0, so a text without a month or day ends up invalid.
// In MonthDayYY, 1/2/07 gives month 1, day 2 and year 7, which is then widened to 2007.
void CDate::ParseText(const QString &text, int mode, int &month, int &day, int &year)
{
    int numbers[3] = {0, 0, 0};
    int token = 0;
    QString current;
    // Runs one step past the last character, so that the end of the text closes the last number as
    // a separator would.
    for (qsizetype i = 0; i <= text.size() && token < 3; ++i) {
        const bool end = i == text.size();
        const QChar c = end ? QChar() : text.at(i);
        if (end || c == u'/' || c == u'.' || c == u'-') {
            numbers[token++] = std::atoi(current.toLatin1().constData());
            current.clear();
        } else {
            current += c;
        }
    }
    switch (mode) {
    case MonthDayYY:
    case MonthDayYear:
        month = numbers[0]; day = numbers[1]; year = numbers[2];
        break;
    case DayMonthYY:
    case DayMonthYear:
        day = numbers[0]; month = numbers[1]; year = numbers[2];
        break;
    case YYMonthDay:
    case YearMonthDay:
        year = numbers[0]; month = numbers[1]; day = numbers[2];
        break;
    // An unknown mode returns before the year is widened; the zero month and day make the date
    // invalid.
    default:
        month = day = year = 0;
        return;
    }
    // Two-digit years follow the program-wide sliding window (up to ten years ahead is 20xx).
    if (year >= 0 && year < 100)
        year = OleDate::expandTwoDigitYear(year);
}

// January and February count as months 13 and 14 of the year before, which puts the leap day at
// the end of the counted year. For 2 January 2007, month 13 of 2006: 2 + 306 + 732190 + 501 - 20 +
// 5 + 1721119 = 2454103. Nothing is range-checked here, so an invalid date yields a number too.
int CDate::DayNumberFromDate(int month, int day, int year)
{
    if (month < 3) {
        month += 12;
        year -= 1;
    }
    return day + (153 * month - 457) / 5 + 365 * year + year / 4 - year / 100 + year / 400 + 1721119;
}

// Integer-only inverse of DayNumberFromDate. For 2454103, n is 69 (the century step), i is 6
// (years within it) and j is 11, which lead to day 2, month 1 and year 100 * 20 + 6 + 1 = 2007.
// The order matters, as l is reused for a new remainder at each step.
void CDate::DateFromDayNumber(int dayNumber, int &month, int &day, int &year)
{
    long long l = dayNumber + 68569LL;
    const long long n = 4 * l / 146097;
    l = l - (146097 * n + 3) / 4;
    const long long i = 4000 * (l + 1) / 1461001;
    l = l - 1461 * i / 4 + 31;
    const long long j = 80 * l / 2447;
    day = int(l - 2447 * j / 80);
    l = j / 11;
    month = int(j + 2 - 12 * l);
    year = int(100 * (n - 49) + i + l);
}

void CDate::ComputeDayNumber()
{
    m_dayNumber = DayNumberFromDate(m_month, m_day, m_year);
}

void CDate::ComputeDate()
{
    DateFromDayNumber(m_dayNumber, m_month, m_day, m_year);
}

// Cuts the day back to the month's last one after a month or year change, so 31 January plus one
// month is 28 or 29 February. It must run before ComputeDayNumber, which would otherwise count the
// surplus days into the next month.
void CDate::ClampDay()
{
    if (m_month >= 1 && m_month <= 12 && m_day > MonthLength(m_year, m_month))
        m_day = MonthLength(m_year, m_month);
}

void CDate::ReadClock()
{
    const QTime now = Clock::now().time();
    m_minute = now.minute();
    m_second = now.second();
    const int hour = now.hour();
    // 12:00 to 12:59 stays 12 with the after-noon flag clear; GetHour gives 12 either way.
    if (hour >= 13) {
        m_hour = hour - 12;
        m_pm = 1;
    } else {
        m_hour = hour;
        m_pm = 0;
    }
}

bool CDate::IsWeekend() const
{
    if (!IsValid())
        return false;
    const int day = DayOfWeek();
    return day == 0 || day == 6;
}

void CDate::AddDays(int n)
{
    if (!IsValid())
        return;
    m_dayNumber += n;
    ComputeDate();
}

void CDate::SubtractDays(int n)
{
    AddDays(-n);
}

// The loop carries months above 12 into the year: November 2006 plus 3 is month 14, then February
// 2007. Going back is the task of SubtractMonths.
void CDate::AddMonths(int n)
{
    if (!IsValid())
        return;
    m_month += n;
    while (m_month > 12) {
        m_month -= 12;
        ++m_year;
    }
    ClampDay();
    ComputeDayNumber();
}

void CDate::SubtractMonths(int n)
{
    if (!IsValid())
        return;
    // Whole years come off first, so at most 12 months remain and a single borrow below is enough.
    // March 2007 minus 26 months: year 2005, 2 months left, January 2005.
    if (n > 12) {
        m_year -= n / 12;
        n %= 12;
    }
    m_month -= n;
    if (m_month < 1) {
        m_month += 12;
        --m_year;
    }
    ClampDay();
    ComputeDayNumber();
}

// 29 February plus one year becomes 28 February through ClampDay.
void CDate::AddYears(int n)
{
    if (!IsValid())
        return;
    m_year += n;
    ClampDay();
    ComputeDayNumber();
}

void CDate::SubtractYears(int n)
{
    AddYears(-n);
}

// An invalid date on the left makes all six comparisons false, IsOtherDay included. The other date
// is not tested here; the text overloads below do test it.
bool CDate::IsAfter(const CDate &o) const { return IsValid() && m_dayNumber > o.m_dayNumber; }
bool CDate::IsOnOrAfter(const CDate &o) const { return IsValid() && m_dayNumber >= o.m_dayNumber; }
bool CDate::IsBefore(const CDate &o) const { return IsValid() && m_dayNumber < o.m_dayNumber; }
bool CDate::IsOnOrBefore(const CDate &o) const { return IsValid() && m_dayNumber <= o.m_dayNumber; }
bool CDate::IsSameDay(const CDate &o) const { return IsValid() && m_dayNumber == o.m_dayNumber; }
bool CDate::IsOtherDay(const CDate &o) const { return IsValid() && m_dayNumber != o.m_dayNumber; }

// The inner call passes a CDate and so picks the overload above instead of calling itself. Text
// that is no valid date gives false.
#define CDATE_TEXT_COMPARE(name) \
    bool CDate::name(const QString &mdy) const \
    { \
        const CDate other(mdy, MonthDayYear); \
        return other.IsValid() && name(other); \
    }
CDATE_TEXT_COMPARE(IsAfter)
CDATE_TEXT_COMPARE(IsOnOrAfter)
CDATE_TEXT_COMPARE(IsBefore)
CDATE_TEXT_COMPARE(IsOnOrBefore)
CDATE_TEXT_COMPARE(IsSameDay)
CDATE_TEXT_COMPARE(IsOtherDay)
#undef CDATE_TEXT_COMPARE

QString CDate::ToText() const
{
    if (!IsValid())
        return {};
    return printf2("%04d%02d%02d", m_year, m_month, m_day);
}

int CDate::ToInt() const
{
    return IsValid() ? m_year * 10000 + m_month * 100 + m_day : 0;
}

QString CDate::ToMMDDYYYY() const
{
    if (!IsValid())
        return {};
    return printf2("%02d%02d%02d", m_month, m_day, m_year);
}

QString CDate::FormatLong() const
{
    if (!IsValid())
        return {};
    return QString::asprintf("%s %s %02d %04d", shortDays[DayOfWeek()], shortMonths[m_month - 1], m_day, m_year);
}

QString CDate::FormatLongFull() const
{
    if (!IsValid())
        return {};
    return QString::asprintf("%s %s %02d %04d", longDays[DayOfWeek()], longMonths[m_month - 1], m_day, m_year);
}

QString CDate::FormatUrlDate() const
{
    if (!IsValid())
        return {};
    // The escaped slash is passed as an argument, because a % written in the format string would
    // be taken as a conversion.
    return QString::asprintf("%02d%s%02d%s%04d", m_day, "%2F", m_month, "%2F", m_year);
}

QString CDate::FormatByMode() const
{
    if (!IsValid())
        return {};
    // Two digits wherever they read back as the same year; other years keep all their digits.
    const int shortYear = OleDate::expandTwoDigitYear(m_year % 100) == m_year ? m_year % 100 : m_year;
    switch (m_mode) {
    case MonthDayYY: return printf2("%02d/%02d/%02d", m_month, m_day, shortYear);
    case DayMonthYY: return printf2("%02d/%02d/%02d", m_day, m_month, shortYear);
    case YYMonthDay: return printf2("%02d/%02d/%02d", shortYear, m_month, m_day);
    case MonthDayYear: return printf2("%02d/%02d/%04d", m_month, m_day, m_year);
    case DayMonthYear: return printf2("%02d/%02d/%04d", m_day, m_month, m_year);
    // No separators in this mode, so the text reads back through the eight-digit constructor and
    // not through ParseText with the same mode.
    case YearMonthDay: return printf2("%04d%02d%02d", m_year, m_month, m_day);
    default: return {};
    }
}
