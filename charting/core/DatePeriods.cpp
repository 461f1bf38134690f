/*
 * Turns the from and to choices of a date period into date texts and checks them. parseDate reads
 * typed text, by month name or by the locale's order of day and month, and formatDate writes the
 * form used for results. determineDate resolves one choice, whether typed, counted back from today
 * or based on a stored last date, into such a text. checkDates looks at both choices and then
 * compares the two resulting texts, which its caller must supply.
 */
#include "charting/core/DatePeriods.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/OleDate.h"
#include "platform/runtime/VbNumbers.h"

#include <QLocale>
#include <QRegularExpression>

namespace {

enum class Order { DayMonthYear, MonthDayYear, YearMonthDay };

Order localeOrder()
{
    const QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // Only the places of the letters count: "dd.MM.yyyy" has d before M and gives DayMonthYear;
    // "M/d/yyyy" gives MonthDayYear, which also serves when d or M is missing.
    const qsizetype d = format.indexOf(u'd'), m = format.indexOf(u'M'), y = format.indexOf(u'y');
    if (y >= 0 && y < m && y < d)
        return Order::YearMonthDay;
    return (d >= 0 && m >= 0 && d < m) ? Order::DayMonthYear : Order::MonthDayYear;
}

// 1 to 12 for a month name or abbreviation of the user's locale or of English.
int monthFromName(const QString &name)
{
    const QLocale locales[] = {QLocale(), QLocale(QLocale::English)};
    for (const QLocale &locale : locales) {
        for (int m = 1; m <= 12; ++m) {
            const QString shortName = locale.monthName(m, QLocale::ShortFormat);
            const QString longName = locale.monthName(m, QLocale::LongFormat);
            // parseDate splits at full stops, so an abbreviation such as "Sept." arrives without
            // its own and is compared that way too.
            if (name.compare(longName, Qt::CaseInsensitive) == 0
                || name.compare(shortName, Qt::CaseInsensitive) == 0
                || (shortName.endsWith(u'.') && name.compare(shortName.chopped(1), Qt::CaseInsensitive) == 0))
                return m;
        }
    }
    return 0;
}

int fullYear(const QString &text)
{
    const int year = text.toInt();
    // The number of digits decides, not the value: "08" is expanded with the help of the current
    // year, "0008" stays the year 8.
    if (text.size() <= 2)
        return OleDate::expandTwoDigitYear(year, Clock::now().date().year());
    return year;
}

} // namespace

namespace Data {

QString formatDate(const QDate &date)
{
    return QLocale().toString(date, QStringLiteral("dd-MMM-yyyy"));
}

std::optional<QDate> parseDate(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("[/\\-.,\\s]+"));
    QStringList parts = text.trimmed().split(separators, Qt::SkipEmptyParts);
    if (parts.size() < 2 || parts.size() > 3)
        return std::nullopt;
    int day = 0, month = 0, year = Clock::now().date().year();
    const auto isNumber = [](const QString &p) {
        static const QRegularExpression digits(QStringLiteral("^\\d{1,4}$"));
        return digits.match(p).hasMatch();
    };
    // A month written as a name: "05-Mar-08", "Mar 5 2008".
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (isNumber(parts[i]))
            continue;
        month = monthFromName(parts[i]);
        if (month == 0)
            return std::nullopt;
        // Removing a part inside the loop works because this pass always returns. Two numbers left
        // are day and year, unless the first has four digits, as in "2008 Mar 5"; a single one is
        // the day, so "Mar 2008" asks for day 2008 and gives nullopt.
        parts.removeAt(i);
        for (const QString &p : parts) {
            if (!isNumber(p))
                return std::nullopt;
        }
        if (parts.size() == 2 && parts[0].size() == 4) {
            year = parts[0].toInt();
            day = parts[1].toInt();
        } else {
            day = parts[0].toInt();
            if (parts.size() == 2)
                year = fullYear(parts[1]);
        }
        const QDate date(year, month, day);
        return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
    }
    Order order = localeOrder();
    // Four leading digits are taken as a year whatever the locale. Otherwise "3/5/08" is 3 May
    // with the day first and 5 March with the month first.
    if (parts[0].size() == 4)
        order = Order::YearMonthDay;
    QString d, m, y;
    if (order == Order::YearMonthDay) {
        if (parts.size() == 3) {
            y = parts[0];
            m = parts[1];
            d = parts[2];
        } else {
            m = parts[0];
            d = parts[1];
        }
    } else {
        d = order == Order::DayMonthYear ? parts[0] : parts[1];
        m = order == Order::DayMonthYear ? parts[1] : parts[0];
        if (parts.size() == 3)
            y = parts[2];
    }
    if (!y.isEmpty())
        year = fullYear(y);
    const QDate date(year, m.toInt(), d.toInt());
    return date.isValid() ? std::optional<QDate>(date) : std::nullopt;
}

QString determineDate(std::optional<int> itemValue, const QString &typedText)
{
    ErrorScope err(QStringLiteral("Data.DetermineDate"));
    if (!itemValue || *itemValue == kTypedDate) {
        const auto date = parseDate(typedText);
        return date ? formatDate(*date) : QString();
    }
    if (*itemValue == kLastBullishPDate) {
        const QString last = General::ReadIni(QStringLiteral("BullishP"), QStringLiteral("LastDate"));
        const auto date = parseDate(last);
        // The answer is the day after the stored date; a stored text that cannot be parsed is
        // returned as it is, a case checkDates reports.
        return date ? formatDate(date->addDays(1)) : last;
    }
    QDateTime now = Clock::now();
    const QString shift = General::ReadIni(QStringLiteral("General"), QStringLiteral("HourTimeDiff"));
    if (!shift.isEmpty()) {
        bool ok = false;
        const double hours = QLocale().toDouble(shift.trimmed(), &ok);
        const double invariant = ok ? hours : QLocale::c().toDouble(shift.trimmed(), &ok);
        if (!ok) {
            // Ignore goes on with the unshifted time.
            if (err.report(30, RtError::fromNumber(RtErrorNumber::TypeMismatch)) != ErrorAction::Ignore)
                return {};
        } else {
            const double minutes = CorvaneGen::SafeVal(invariant * 60);
            // The shift comes before the date is taken, so 23:30 with 1.5 hours (90 minutes)
            // already counts as tomorrow. Widening before the multiplication keeps the seconds
            // from overflowing 32 bits.
            now = now.addSecs(qint64(VbNumbers::toInt32Clamped(minutes)) * 60);
        }
    }
    const QDate today = now.date();
    // addMonths stops at the last day of a shorter month: 31 March goes back to 28 or 29 February.
    // Any other value is a number of days back.
    const QDate date = *itemValue == kLastMonth ? today.addMonths(-1) : today.addDays(-*itemValue);
    return formatDate(date);
}

std::optional<DateProblem> checkDates(const ComboChoice &from, const ComboChoice &to,
                                      const QString &fromDate, const QString &toDate)
{
    const QString fromTitle = Language::GetString(464, QStringLiteral("Invalid Date From"));
    const QString toTitle = Language::GetString(466, QStringLiteral("Invalid Date To"));
    const auto badTyped = [](const ComboChoice &c) {
        const QString t = c.text.trimmed();
        return !c.itemValue && !t.isEmpty() && !parseDate(t);
    };
    // The checks stop at the first problem; the leading flag of the answer is true for From and
    // false for To.
    if (badTyped(from))
        return DateProblem{true, Language::GetString(463, QStringLiteral("The Date From you have specified is invalid.")), fromTitle};
    if (badTyped(to))
        return DateProblem{false, Language::GetString(465, QStringLiteral("The Date To you have specified is invalid.")), toTitle};
    const auto noLastDate = [](const ComboChoice &c) {
        return c.itemValue == kLastBullishPDate
            && !parseDate(General::ReadIni(QStringLiteral("BullishP"), QStringLiteral("LastDate")));
    };
    if (noLastDate(from))
        return DateProblem{true, Language::GetMessage(467, {from.entryText}), fromTitle};
    if (noLastDate(to))
        return DateProblem{false, Language::GetMessage(467, {to.entryText}), toTitle};
    // An empty date on either side skips the comparison, and equal dates pass.
    if (!fromDate.isEmpty() && !toDate.isEmpty()) {
        const auto a = parseDate(fromDate), b = parseDate(toDate);
        if (a && b && *a > *b)
            return DateProblem{false, Language::GetString(468, QStringLiteral("The Date To value cannot be less than the Date From value.")), toTitle};
    }
    return std::nullopt;
}

} // namespace Data
