/*
 * Converts dates and times between server or file spellings and the year-month-day and
 * hour-minute-second forms, and reads dates typed by a user. The pattern and server parsers pad
 * fields to two digits, cut them out and join the texts; fullYear supplies the century there, and
 * the month lookups turn names into numbers. ParseTypedDate works apart from them: it splits the
 * text into fields, takes their order from the system locale, and is the one that checks the
 * result against the calendar.
 */
#include "downloader/quotefiles/DateTimeTexts.h"

#include "downloader/quotefiles/TextHelpers.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/OleDate.h"

#include <QDate>
#include <QLocale>

namespace DateTimeTexts {

namespace {

// Two-digit years take their century from the sliding window every part of the program uses.
QString fullYear(const QString &twoDigits)
{
    return QString::number(OleDate::expandTwoDigitYear(TextHelpers::TextToInt(twoDigits)));
}

// Compares exactly, case included, with the English name first and the German one second; months
// spelled alike in both simply repeat. An unmatched name gives an empty text.
QString readMonthName(const QString &name)
{
    static const char16_t *const names[][2] = {
        {u"Jan", u"J\u00e4n"}, {u"Feb", u"Feb"}, {u"Mar", u"M\u00e4r"}, {u"Apr", u"Apr"}, {u"May", u"Mai"},
        {u"Jun", u"Jun"}, {u"Jul", u"Jul"}, {u"Aug", u"Aug"}, {u"Sep", u"Sep"}, {u"Oct", u"Okt"},
        {u"Nov", u"Nov"}, {u"Dec", u"Dez"},
    };
    for (int m = 0; m < 12; ++m) {
        if (name == QString::fromUtf16(names[m][0]) || name == QString::fromUtf16(names[m][1]))
            return TextHelpers::IntToText(m + 1, true);
    }
    return {};
}

} // namespace

// The date has to be eight digits, since its parts are taken by position. Each long token is
// tested before its short form, which would otherwise match inside it. "MM/DD/YYYY" with
// "20100510" gives "05/10/2010".
QString FormatDateByTokens(const QString &pattern, const QString &date)
{
    const QString year = date.left(4);
    const QString month = date.mid(4, 2);
    const QString day = date.right(2);
    QString text = pattern;
    if (text.contains(QLatin1String("YYYY")))
        text.replace(QLatin1String("YYYY"), year);
    else
        text.replace(QLatin1String("YY"), year.right(2));
    if (text.contains(QLatin1String("MMM")))
        text.replace(QLatin1String("MMM"), MonthAbbrev(month.toInt()));
    else
        text.replace(QLatin1String("MM"), month);
    text.replace(QLatin1String("DD"), day);
    return text;
}

// The time has to be six digits with its leading zero: "093000" under "HH:MM" gives "09:30", while
// "93000" would be cut in the wrong places.
QString FormatTimeByPattern(const QString &pattern, const QString &time)
{
    QString text = pattern;
    text.replace(QLatin1String("HH"), time.left(2));
    text.replace(QLatin1String("MM"), time.mid(2, 2));
    text.replace(QLatin1String("SS"), time.right(2));
    return text;
}

// The range test guards the table index. MonthNumberFromAbbrev searches through this method too,
// so a changed name changes reading as well as writing.
QString MonthAbbrev(int month)
{
    static const char *const names[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                        "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    return month >= 1 && month <= 12 ? QString::fromLatin1(names[month - 1]) : QStringLiteral("Unknown");
}

// A month given in digits matches no name and is returned unchanged, which lets the pattern
// parsers pass either kind.
QString MonthNumberFromAbbrev(const QString &text)
{
    const QString upper = text.toUpper();
    for (int m = 1; m <= 12; ++m) {
        if (upper == MonthAbbrev(m))
            return TextHelpers::IntToText(m, true);
    }
    return upper;
}

int ParseDdMmmYyDate(const QString &input)
{
    QString text = input;
    // Leading blanks go first because the length and position tests that follow count from the
    // start of the text.
    while (text.startsWith(u' '))
        text.remove(0, 1);
    if (text.indexOf(u'-') == 1)
        text.prepend(u'0');
    // Nine characters is the full layout: "5 Jan 10" gains a zero, and "Jan-10" gains "01 " to
    // become the first of that month. Then day, month and year sit at 0, 3 and the last two
    // places.
    if (text.size() == 8)
        text.prepend(u'0');
    else if (text.size() == 6)
        text.prepend(QStringLiteral("01 "));
    const QString year = fullYear(text.right(2));
    const QString month = readMonthName(text.mid(3, 3));
    const QString day = text.left(2);
    return TextHelpers::TextToInt(year + month + day);
}

int ParseUsDate(const QString &text)
{
    const qsizetype first = text.indexOf(u'/');
    const qsizetype second = first < 0 ? -1 : text.indexOf(u'/', first + 1);
    // The month needs one slash, the day and year both; a part whose slash is absent stays empty.
    // "5/1/10" is cut into "5", "1" and "10" and joined as 20100501.
    QString month = text.left(qMax<qsizetype>(first, 0));
    QString day = second < 0 ? QString() : text.mid(first + 1, second - first - 1);
    QString year = second < 0 ? QString() : text.mid(second + 1);
    if (year.size() == 2)
        year = fullYear(year);
    if (month.size() == 1)
        month.prepend(u'0');
    if (day.size() == 1)
        day.prepend(u'0');
    return TextHelpers::TextToInt(year + month + day);
}

int ParseAmPmTime(const QString &text)
{
    const qsizetype colon = text.indexOf(u':');
    QString hours = text.left(qMax<qsizetype>(colon, 0));
    const int hourValue = TextHelpers::TextToInt(hours);
    // Noon hours stay 12 after noon and are 0 after midnight: 12:30AM is half past midnight.
    // Servers write the mark in either case ("4:00pm").
    if (text.endsWith(QLatin1String("PM"), Qt::CaseInsensitive) && hourValue != 12)
        hours = QString::number(hourValue + 12);
    else if (text.endsWith(QLatin1String("AM"), Qt::CaseInsensitive) && hourValue == 12)
        hours = QStringLiteral("0");
    // Two characters only, which leaves the AM or PM mark out of the number.
    const QString minutes = text.mid(colon + 1, 2);
    return TextHelpers::TextToInt(hours + minutes + QStringLiteral("00"));
}

int ParseDateByPattern(const QString &input, const QString &patternText)
{
    QString pattern = patternText;
    if (pattern.isEmpty()) {
        pattern = QLocale::system().dateFormat(QLocale::ShortFormat).left(20);
        if (pattern.isEmpty())
            pattern = QStringLiteral("MM/dd/yyyy");
    }
    pattern = pattern.toLower();
    // Stays null when the pattern holds nothing but date letters; the input is then not padded.
    QChar separator;
    for (QChar c : pattern) {
        if (c != u'd' && c != u'm' && c != u'y') {
            separator = c;
            break;
        }
    }
    // Brings "d" and "dd" to the same two letters, and "m" and "mm" likewise, to line up with the
    // padded input. A pattern with "mmm" is left alone, as its month is a three-letter name.
    pattern.replace(QLatin1String("dd"), QLatin1String("d"));
    pattern.replace(QLatin1String("d"), QLatin1String("dd"));
    if (!pattern.contains(QLatin1String("mmm"))) {
        pattern.replace(QLatin1String("mm"), QLatin1String("m"));
        pattern.replace(QLatin1String("m"), QLatin1String("mm"));
    }
    QString text = input;
    if (!separator.isNull()) {
        const qsizetype first = text.indexOf(separator);
        if (first == 1) {
            text.prepend(u'0');
        }
        // Searched again because the added zero moves the separator by one. With "M/d/yyyy",
        // "1/5/2010" becomes "01/5/2010", then "01/05/2010", and the result is 20100105.
        const qsizetype firstAgain = text.indexOf(separator);
        const qsizetype second = firstAgain < 0 ? -1 : text.indexOf(separator, firstAgain + 1);
        if (firstAgain >= 0 && second - firstAgain - 1 == 1)
            text.insert(firstAgain + 1, u'0');
    }
    QString day, month, year;
    // Each pattern letter says where the character at the same place belongs; stopping at the
    // shorter length keeps both lookups in range.
    const qsizetype length = qMin(text.size(), pattern.size());
    for (qsizetype i = 0; i < length; ++i) {
        const QChar p = pattern.at(i);
        if (p == u'd')
            day += text.at(i);
        else if (p == u'm')
            month += text.at(i);
        else if (p == u'y')
            year += text.at(i);
    }
    if (year.size() == 2)
        year = fullYear(year);
    return TextHelpers::TextToInt(year + MonthNumberFromAbbrev(month) + day);
}

// Returns the joined year, month and day as text without checking them. A text shorter than the
// pattern is padded first, so that the tokens' positions in the pattern also fit the text.
QString ConvertDateByTokens(const QString &pattern, const QString &input)
{
    QString text = input;
    if (text.size() < pattern.size()) {
        qsizetype separatorAt = -1;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!text.at(i).isDigit()) {
                separatorAt = i;
                break;
            }
        }
        if (separatorAt < 0 || separatorAt <= 1) {
            text.prepend(u'0');
            // Keeps the position on the separator after the zero put in front of it.
            if (separatorAt >= 0)
                ++separatorAt;
        }
        if (separatorAt >= 0) {
            const QChar separator = text.at(separatorAt);
            const qsizetype second = text.indexOf(separator, separatorAt + 1);
            // A distance of 2 or less means a one-digit middle field. Under "YYYY-MM-DD",
            // "2010-1-5" becomes "2010-01-5", now nine characters, and the zero at index 8 makes
            // it "2010-01-05".
            if (second < 0 || second - separatorAt <= 2) {
                text.insert(separatorAt + 1, u'0');
                if (text.size() == 9)
                    text.insert(8, u'0');
            }
        }
        // "DD-MMM-YY" is already complete at nine characters; a zero at index 8 would split its
        // year.
        if (text.size() == 9 && pattern != u"DD-MMM-YY")
            text.insert(8, u'0');
    }
    QString year;
    const qsizetype yyyy = pattern.indexOf(QLatin1String("YYYY"));
    if (yyyy >= 0) {
        year = text.mid(yyyy, 4);
    } else {
        const qsizetype yy = pattern.indexOf(QLatin1String("YY"));
        year = fullYear(text.mid(yy, 2));
    }
    QString month;
    const qsizetype mmm = pattern.indexOf(QLatin1String("MMM"));
    if (mmm >= 0)
        month = MonthNumberFromAbbrev(text.mid(mmm, 3));
    else
        month = text.mid(pattern.indexOf(QLatin1String("MM")), 2);
    const QString day = text.mid(pattern.indexOf(QLatin1String("DD")), 2);
    return year + month + day;
}

// Returns the date as the integer YYYYMMDD, or 0 when the text is not three fields, a name is
// unknown or the day does not exist.
int ParseTypedDate(const QString &text)
{
    // The order of the fields: that of the locale's short-date pattern.
    const QString pattern = QLocale::system().dateFormat(QLocale::ShortFormat).toLower();
    // Keeps the first appearance of each letter, so "dd.MM.yyyy" becomes "dmy". If the locale's
    // pattern does not yield all three, month-day-year is assumed.
    QString order;
    for (const QChar c : pattern) {
        if ((c == u'd' || c == u'm' || c == u'y') && !order.contains(c))
            order += c;
    }
    if (order.size() != 3)
        order = QStringLiteral("mdy");
    // Runs of digits or of letters; anything else separates them.
    QStringList fields;
    QString run;
    // The added blank closes the last run. A change between digits and letters also ends a run, so
    // "5Jan2010" splits into "5", "Jan" and "2010".
    for (const QChar c : text + u' ') {
        if (!run.isEmpty() && (c.isDigit() != run.front().isDigit() || !c.isLetterOrNumber())) {
            fields << run;
            run.clear();
        }
        if (c.isLetterOrNumber())
            run += c;
    }
    if (fields.size() != 3)
        return 0;
    int day = 0, month = 0, year = 0;
    // A month given by its name takes the month's place, whatever the order says.
    int named = -1;
    for (int i = 0; i < 3; ++i) {
        if (fields.at(i).front().isDigit())
            continue;
        // Only one field can be the month name; a second word makes the text unreadable.
        if (named >= 0)
            return 0;
        named = i;
        for (int m = 1; m <= 12 && month == 0; ++m) {
            // English names are accepted beside those of the system locale, in full or short form
            // and in either case.
            for (const QLocale &locale : {QLocale::system(), QLocale(QLocale::English)}) {
                if (fields.at(i).compare(locale.monthName(m, QLocale::LongFormat), Qt::CaseInsensitive) == 0
                    || fields.at(i).compare(locale.monthName(m, QLocale::ShortFormat), Qt::CaseInsensitive) == 0)
                    month = m;
            }
        }
        if (month == 0)
            return 0;
    }
    QString numbered = order;
    if (named >= 0)
        numbered.remove(u'm');
    // Counts only the numeric fields. For "5 Jan 2010" in the order "mdy" the "m" is removed, so 5
    // takes "d" and 2010 takes "y".
    int next = 0;
    for (int i = 0; i < 3; ++i) {
        if (i == named)
            continue;
        const QChar field = numbered.at(next++);
        const int value = fields.at(i).toInt();
        if (field == u'd') {
            day = value;
        } else if (field == u'm') {
            month = value;
        } else if (fields.at(i).size() <= 2) {
            const int now = Clock::now().date().year();
            // The century is settled here by the clock, not by fullYear: a year up to ten ahead
            // belongs to the 2000s. If the clock says 2025, 35 gives 2035 and 36 gives 1936.
            year = 2000 + value <= now + 10 ? 2000 + value : 1900 + value;
        } else {
            year = value;
        }
    }
    // Refuses days such as 31 April, and also a zero day, month or year, which is what toInt
    // leaves for a number too large.
    if (!QDate(year, month, day).isValid())
        return 0;
    return year * 10000 + month * 100 + day;
}

} // namespace DateTimeTexts
