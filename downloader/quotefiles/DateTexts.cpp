/*
 * Turns the date and time spellings of quote servers and text files into year-month-day and
 * hour-minute-second values, and writes such values back by a token pattern. The date parsers pad
 * one-digit fields with zeros, cut out the year, month and day texts and join them in that order.
 * Two-digit years go through ExpandYear, and month names through one of two tables. The joined
 * result is not checked against the calendar.
 */
#include "downloader/quotefiles/DateTexts.h"

#include "downloader/quotefiles/TextHelpers.h"
#include "platform/runtime/OleDate.h"

#include <QLocale>

namespace DateTexts {

namespace {

// The index is the month minus 1. The table serves both directions, number to name and name to
// number.
const char *const monthAbbreviations[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                             "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// The name is UTF-16 because two German months have an umlaut; the number is ready-made two-digit
// text to paste between year and day.
struct ServerMonth { const char16_t *name; const char *number; };

// Month abbreviations of English and German quote servers, compared exactly.
const ServerMonth serverMonths[] = {
    {u"Jan", "01"}, {u"J\u00e4n", "01"}, {u"Feb", "02"}, {u"Mar", "03"}, {u"M\u00e4r", "03"},
    {u"Apr", "04"}, {u"May", "05"}, {u"Mai", "05"}, {u"Jun", "06"}, {u"Jul", "07"},
    {u"Aug", "08"}, {u"Sep", "09"}, {u"Oct", "10"}, {u"Okt", "10"}, {u"Nov", "11"},
    {u"Dec", "12"}, {u"Dez", "12"},
};

// Only a single character is padded: "5" becomes "05", while "12" and an empty text stay as they
// are.
QString twoDigits(const QString &text)
{
    return text.size() == 1 ? u'0' + text : text;
}

// Knows lower case only, so the pattern has to be lowered before it is tested.
bool isPatternLetter(QChar c)
{
    return c == u'd' || c == u'm' || c == u'y';
}

} // namespace

QString ExpandYear(const QString &twoDigits)
{
    const int year = TextHelpers::TextToInt(twoDigits);
    return QString::number(OleDate::expandTwoDigitYear(year));
}

// The long tokens are looked for first because the short ones also match inside them: replacing
// "YY" in "YYYY" would turn 2010 into "1010". With "DD-MMM-YY", the date "20100105" gives
// "05-JAN-10".
QString FormatDateByTokens(const QString &pattern, const QString &date)
{
    const QString year = date.left(4);
    const QString month = date.mid(4, 2);
    const QString day = date.right(2);
    QString text = pattern;
    if (text.contains(u"YYYY"))
        text.replace(u"YYYY"_qs, year);
    else
        text.replace(u"YY"_qs, year.right(2));
    if (text.contains(u"MMM"))
        text.replace(u"MMM"_qs, MonthAbbrev(TextHelpers::TextToInt(month)));
    else
        text.replace(u"MM"_qs, month);
    text.replace(u"DD"_qs, day);
    return text;
}

QString FormatTimeByPattern(const QString &pattern, const QString &time)
{
    QString text = pattern;
    text.replace(u"HH"_qs, time.left(2));
    text.replace(u"MM"_qs, time.mid(2, 2));
    text.replace(u"SS"_qs, time.right(2));
    return text;
}

QString MonthAbbrev(int month)
{
    if (month < 1 || month > 12)
        return QStringLiteral("Unknown");
    return QString::fromLatin1(monthAbbreviations[month - 1]);
}

// Text that is no abbreviation comes back as it is apart from its case, so a month already written
// as "05" passes through. ParseDateByPattern relies on this to treat names and numbers alike.
QString MonthNumberFromAbbrev(const QString &text)
{
    const QString upper = text.toUpper();
    for (int i = 0; i < 12; ++i) {
        if (upper == QLatin1String(monthAbbreviations[i]))
            return TextHelpers::IntToText(i + 1, true);
    }
    return upper;
}

int ParseDdMmmYyDate(const QString &input)
{
    QString text = input;
    qsizetype blanks = 0;
    while (blanks < text.size() && text.at(blanks) == u' ')
        ++blanks;
    text.remove(0, blanks);
    // The fields are cut at fixed positions below, day at 0, month at 3 and the year at the end,
    // so a one-digit day needs its zero: "5-Jan-10" becomes "05-Jan-10".
    if (text.indexOf(u'-') == 1)
        text.prepend(u'0');
    // Catches a one-digit day followed by something other than a hyphen, as in "5 Jan 10"; a text
    // padded above already has nine characters.
    if (text.size() == 8)
        text.prepend(u'0');
    // A month and year alone, such as "Jan-10", stands for the first of the month.
    if (text.size() == 6)
        text.prepend(u"01 "_qs);
    const QString year = ExpandYear(text.right(2));
    const QString monthText = text.mid(3, 3);
    QString month;
    for (const ServerMonth &entry : serverMonths) {
        if (monthText == QStringView(entry.name)) {
            month = QString::fromLatin1(entry.number);
            break;
        }
    }
    return TextHelpers::TextToInt(year + month + text.left(2));
}

int ParseUsDate(const QString &text)
{
    const qsizetype first = text.indexOf(u'/');
    const qsizetype second = first < 0 ? -1 : text.indexOf(u'/', first + 1);
    QString year = second < 0 ? QString() : text.mid(second + 1);
    // A two-digit year would make a six-digit date: give it its century like every other reader.
    if (year.size() == 2)
        year = ExpandYear(year);
    const QString month = twoDigits(first < 0 ? text : text.left(first));
    // Without a second slash the day runs to the end of the text and the year stays empty. For
    // "5/10/2010" the slashes are at 1 and 4, so the day has 4 - 1 - 1 = 2 characters.
    const QString day = twoDigits(first < 0 ? QString() : text.mid(first + 1, (second < 0 ? text.size() : second) - first - 1));
    return TextHelpers::TextToInt(year + month + day);
}

int ParseAmPmTime(const QString &text)
{
    const qsizetype colon = text.indexOf(u':');
    QString hours = colon < 0 ? text : text.left(colon);
    const QString minutes = colon < 0 ? QString() : text.mid(colon + 1, 2);
    const QString trimmed = text.trimmed().toUpper();
    if (trimmed.endsWith(u"PM")) {
        // Noon hours already count as 12; other afternoon hours move up, so "4:05PM" gives 16,
        // "05" and "00", that is 160500.
        if (text.left(2) != u"12")
            hours = QString::number(TextHelpers::TextToInt(hours) + 12);
    } else if (trimmed.endsWith(u"AM") && TextHelpers::TextToInt(hours) == 12) {
        // Half past midnight is 003000, not the noon hour.
        hours = QStringLiteral("0");
    }
    return TextHelpers::TextToInt(hours + minutes + u"00"_qs);
}

int ParseDateByPattern(const QString &input, const QString &patternIn)
{
    QString pattern = patternIn;
    if (pattern.isEmpty()) {
        pattern = QLocale::system().dateFormat(QLocale::ShortFormat).left(20);
        if (pattern.isEmpty())
            pattern = QStringLiteral("yyyy-MM-dd");
    }
    pattern = pattern.toLower();
    // A null separator means the pattern is letters only, such as ddMMyyyy, and the padding of the
    // input is skipped.
    QChar separator;
    for (const QChar c : pattern) {
        if (!isPatternLetter(c)) {
            separator = c;
            break;
        }
    }
    // Runs of "d" shrink to one letter and are then doubled, so "d" and "dd" both end as "dd" and
    // match the zero-padded input. Months get the same below unless "mmm" asks for a three-letter
    // name.
    while (pattern.contains(u"dd"))
        pattern.replace(u"dd"_qs, u"d"_qs);
    pattern.replace(u"d"_qs, u"dd"_qs);
    if (!pattern.contains(u"mmm")) {
        while (pattern.contains(u"mm"))
            pattern.replace(u"mm"_qs, u"m"_qs);
        pattern.replace(u"m"_qs, u"mm"_qs);
    }

    QString text = input;
    if (!separator.isNull()) {
        if (text.indexOf(separator) == 1)
            text.prepend(u'0');
        const qsizetype first = text.indexOf(separator);
        const qsizetype second = first < 0 ? -1 : text.indexOf(separator, first + 1);
        // With no second separator the difference is negative, so nothing is inserted. For
        // "d.M.yyyy", "5.1.2010" becomes "05.1.2010" and then "05.01.2010".
        if (first >= 0 && second - first - 1 == 1)
            text.insert(first + 1, u'0');
    }

    QString day, month, year;
    // Pattern and text are walked side by side, so the shorter one sets the limit.
    const qsizetype length = qMin(text.size(), pattern.size());
    for (qsizetype i = 0; i < length; ++i) {
        const QChar letter = pattern.at(i);
        if (letter == u'd')
            day += text.at(i);
        else if (letter == u'm')
            month += text.at(i);
        else if (letter == u'y')
            year += text.at(i);
    }
    if (year.size() == 2)
        year = ExpandYear(year);
    return TextHelpers::TextToInt(year + MonthNumberFromAbbrev(month) + day);
}

QString ConvertDateByTokens(const QString &pattern, const QString &input)
{
    QString text = input;
    // Only a text shorter than its pattern is taken to lack zeros; the tokens' positions in the
    // pattern are then used to cut the text.
    if (text.size() < pattern.size()) {
        QChar separator;
        for (const QChar c : text) {
            if (!c.isDigit()) {
                separator = c;
                break;
            }
        }
        const qsizetype first = separator.isNull() ? -1 : text.indexOf(separator);
        if (first < 0 || first <= 1)
            text.prepend(u'0');
        if (!separator.isNull()) {
            const qsizetype firstNow = text.indexOf(separator);
            const qsizetype second = text.indexOf(separator, firstNow + 1);
            if (second < 0 || second - firstNow <= 2) {
                text.insert(firstNow + 1, u'0');
                if (text.size() == 9)
                    text.insert(8, u'0');
            }
        }
        // In a nine-character text index 8 is the day of a year-first date: "2010-01-5" becomes
        // "2010-01-05". DD-MMM-YY is nine characters when complete, so it is left out.
        if (text.size() == 9 && pattern != u"DD-MMM-YY")
            text.insert(8, u'0');
    }

    QString year;
    // "YYYY" is tried before "YY", which would also be found inside it and yield only the first
    // two digits.
    const qsizetype yyyy = pattern.indexOf(u"YYYY");
    if (yyyy >= 0) {
        year = text.mid(yyyy, 4);
    } else {
        const qsizetype yy = pattern.indexOf(u"YY");
        year = ExpandYear(yy < 0 ? QString() : text.mid(yy, 2));
    }
    QString month;
    const qsizetype mmm = pattern.indexOf(u"MMM");
    if (mmm >= 0) {
        month = MonthNumberFromAbbrev(text.mid(mmm, 3));
    } else {
        const qsizetype mm = pattern.indexOf(u"MM");
        month = mm < 0 ? QString() : text.mid(mm, 2);
    }
    const qsizetype dd = pattern.indexOf(u"DD");
    const QString day = dd < 0 ? QString() : text.mid(dd, 2);
    return year + month + day;
}

} // namespace DateTexts
