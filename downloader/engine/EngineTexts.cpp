/*
 * Turns YYYYMMDD integers into short dates, shortens texts, rounds prices upwards and reads
 * numbers written with a decimal comma. The locale version only finds the system's pattern and
 * separator and hands them to the pattern version, which builds the date from the letters standing
 * next to the separators. Nothing is kept between calls.
 */
#include "downloader/engine/EngineTexts.h"

#include "downloader/quotefiles/TextHelpers.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace EngineTexts {

namespace {

QString piece(QChar letter, int day, int month, int year, bool first)
{
    switch (letter.toLatin1()) {
    case 'd':
        return TextHelpers::IntToText(day, true);
    case 'm':
        return first ? TextHelpers::IntToText(month) : TextHelpers::IntToText(month, true);
    case 'y':
        return TextHelpers::IntToText(year);
    default:
        return {};
    }
}

} // namespace

QString FormatDateLocale(int date)
{
    const QLocale locale = QLocale::system();
    QString pattern = locale.dateFormat(QLocale::ShortFormat);
    QChar separator = QLatin1Char('/');
    for (const QChar c : pattern) {
        if (!c.isLetter()) {
            separator = c;
            break;
        }
    }
    return FormatDateByLocalePattern(date, pattern, separator);
}

// Only the letter beside a separator decides which part is written, so "dd" and "d" give the same
// result. For 20241125 with "M/d/yyyy" and "/", the first separator gives "11/", the second gives
// "25/" and "2024/", and the final chop leaves "11/25/2024".
QString FormatDateByLocalePattern(int date, const QString &localePattern, QChar separator)
{
    if (date == 0)
        return {};
    const int day = date % 100;
    const int month = (date / 100) % 100;
    const int year = date / 10000;
    QString pattern = localePattern.left(19).toLower();
    if (!pattern.contains(QLatin1String("yyyy")))
        pattern.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    if (pattern.isEmpty())
        return {};

    QString out;
    qsizetype p = pattern.indexOf(separator);
    if (p < 0) {
        out = piece(pattern.at(0), day, month, year, true) + separator;
    } else {
        if (p > 0)
            out += piece(pattern.at(p - 1), day, month, year, true) + separator;
        // Every further separator adds the pieces of the letters on both of its sides.
        for (p = pattern.indexOf(separator, p + 1); p >= 0; p = pattern.indexOf(separator, p + 1)) {
            out += piece(pattern.at(p - 1), day, month, year, false) + separator;
            if (p + 1 < pattern.size())
                out += piece(pattern.at(p + 1), day, month, year, false) + separator;
        }
    }
    out.chop(1);
    return out;
}

QString ShortenText(const QString &text, int n)
{
    if (text.size() <= n)
        return text;
    // A negative count would make QString::right return the whole text, so for n below 5 the tail
    // is held at zero characters.
    return text.left(3) + QLatin1String("...") + text.right(std::max(0, n - 5));
}

// With two decimals 1.231 becomes 123.1 steps and gives 1.24, while -1.239 becomes -123.9 steps
// and gives -1.23. Decimals outside 0 to 10 are clamped to stay inside the table.
double RoundUp(double x, int decimals)
{
    static const double powers[] = {1.0, 10.0, 100.0, 1000.0, 10000.0, 100000.0, 1000000.0, 10000000.0,
                                    100000000.0, 1000000000.0, 10000000000.0};
    const double f = powers[std::clamp(decimals, 0, 10)];
    const double b = x * f;
    // Binary fractions put 1.10 at 110.00000000000001 hundredths: a value that close to a
    // whole step is that step and is not rounded up.
    const double nearest = std::round(b);
    // Must come before the last return, where floor(b + 1) would push an exact step up by one. The
    // tolerance grows with values above 1, as their binary error does.
    if (std::abs(b - nearest) <= 1e-9 * std::max(1.0, std::abs(b)))
        return nearest / f;
    // Negative values go towards zero: a truncating conversion, plus one for positive ones.
    return b > 0 ? std::floor(b + 1.0) / f : std::trunc(b) / f;
}

double TextToFloat(QStringView text)
{
    if (!text.contains(u','))
        return TextHelpers::TextToDouble(text);
    QString copy = text.toString();
    copy.replace(QLatin1Char(','), QLatin1Char('.'));
    return TextHelpers::TextToDouble(copy);
}

double TextToFloat(const QString &text)
{
    return TextToFloat(QStringView(text));
}

// Removes one zero at most: "007" gives "07" and "0" gives an empty text.
QString DropLeadingZero(const QString &text)
{
    return text.startsWith(QLatin1Char('0')) ? text.mid(1) : text;
}

} // namespace EngineTexts
