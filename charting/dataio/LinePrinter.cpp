/*
 * Turns price bars into the bytes of delimited text lines. The set methods translate a format's
 * column words, separator, decimal character and date pattern once into field codes, date segments
 * and encoded bytes, so appendLine only walks ready lists for each bar. The date separator is
 * taken from the user's locale when the pattern is set, while day names, month names and the short
 * date are looked up as each date is printed. The printing methods are const, and each appended
 * line is complete with its line end.
 */
#include "charting/dataio/LinePrinter.h"

#include "charting/dataio/FieldText.h"
#include "charting/dataio/UserLocale.h"
#include "platform/runtime/AnsiText.h"

namespace {

// Digits are collected last first and then written out backwards: 7 in width 2 fills the buffer
// with "70" and prints "07". The sign goes before the padding and is not counted in the width, so
// -5 in width 2 prints "-05". A width must not exceed the 12 characters of the buffer.
void appendDigits(QByteArray &out, int value, int width)
{
    char buffer[12];
    int n = 0;
    unsigned v = static_cast<unsigned>(value < 0 ? -value : value);
    do {
        buffer[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v);
    while (n < width)
        buffer[n++] = '0';
    if (value < 0)
        out.append('-');
    while (n > 0)
        out.append(buffer[--n]);
}

} // namespace

// The tokens stay as given for the header, while a parallel list of fields drives the lines.
// Letter case does not matter, but blanks do: " Open" matches no word.
void LinePrinter::setColumns(const QStringList &tokens)
{
    m_tokens = tokens;
    m_fields.clear();
    for (const QString &token : tokens) {
        const QString word = token.toUpper();
        // An unknown word keeps its column as an empty field, so the values after it still stand
        // under their own titles.
        Field field = Field::Empty;
        if (word == u"CODE")
            field = Field::Code;
        else if (word == u"NAME")
            field = Field::Name;
        else if (word == u"DATE")
            field = Field::Date;
        else if (word == u"OPEN")
            field = Field::Open;
        else if (word == u"HIGH")
            field = Field::High;
        else if (word == u"LOW")
            field = Field::Low;
        else if (word == u"CLOSE")
            field = Field::Close;
        else if (word == u"VOLUME")
            field = Field::Volume;
        m_fields.append(field);
    }
}

void LinePrinter::setSeparator(const QString &separator)
{
    m_separator = AnsiText::encode(separator);
}

// Only the first encoded byte is kept, as numbers take a one-byte decimal mark; a character that
// encodes to nothing becomes a point.
void LinePrinter::setDecimal(QChar decimal)
{
    const QByteArray bytes = AnsiText::encode(QStringView(&decimal, 1));
    m_decimal = bytes.isEmpty() ? '.' : bytes.at(0);
}

// Splits the pattern into segments by runs of the same letter, in either case. "dd/mm/yyyy" gives
// Day2, Separator, Month2, Separator, Year4. With literalSlash a slash prints as itself; otherwise
// it stands for the user's date separator.
void LinePrinter::setDatePattern(const QString &pattern, bool literalSlash)
{
    m_pattern = pattern;
    m_date.clear();
    const UserLocale &user = UserLocale::current();
    m_dateSeparator = AnsiText::encode(QString(QChar(literalSlash ? u'/' : user.dateSeparator)));
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar letter = pattern[i].toLower();
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern[i + run].toLower() == letter)
            ++run;
        DateSegment segment;
        if (letter == u'd') {
            segment.part = run == 1 ? DatePart::Day : run == 2 ? DatePart::Day2
                         : run == 3 ? DatePart::DayName : DatePart::DayLongName;
        } else if (letter == u'm') {
            segment.part = run == 1 ? DatePart::Month : run == 2 ? DatePart::Month2
                         : run == 3 ? DatePart::MonthName : DatePart::MonthLongName;
        } else if (letter == u'y') {
            // A single y is the day of the year, not a short year; three or more give the full
            // year.
            segment.part = run == 1 ? DatePart::DayOfYear : run == 2 ? DatePart::Year2
                                                                     : DatePart::Year4;
        } else if (pattern[i] == u'/') {
            segment.part = DatePart::Separator;
            run = 1;
        } else {
            segment.literal = AnsiText::encode(QStringView(pattern).mid(i, 1));
            run = 1;
            // Other characters are taken one at a time and joined to a literal just before them,
            // so the ". " in "d. m" becomes one segment.
            if (!m_date.isEmpty() && m_date.last().part == DatePart::Literal) {
                m_date.last().literal += segment.literal;
                i += run;
                continue;
            }
        }
        m_date.append(segment);
        i += run;
    }
}

void LinePrinter::appendDate(QByteArray &out, QDate date) const
{
    if (!date.isValid())
        return;
    const UserLocale &user = UserLocale::current();
    // No segments means the pattern was empty: the date then prints in the user's short format. An
    // invalid date has already left the field empty.
    if (m_date.isEmpty()) {
        FieldText::appendAnsi(out, user.locale.toString(date, QLocale::ShortFormat));
        return;
    }
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    for (const DateSegment &segment : m_date) {
        switch (segment.part) {
        case DatePart::Literal:
            out.append(segment.literal);
            break;
        case DatePart::Separator:
            out.append(m_dateSeparator);
            break;
        case DatePart::Day:
            appendDigits(out, day, 1);
            break;
        case DatePart::Day2:
            appendDigits(out, day, 2);
            break;
        case DatePart::DayName:
            FieldText::appendAnsi(out, user.locale.dayName(date.dayOfWeek(), QLocale::ShortFormat));
            break;
        case DatePart::DayLongName:
            FieldText::appendAnsi(out, user.locale.dayName(date.dayOfWeek(), QLocale::LongFormat));
            break;
        case DatePart::Month:
            appendDigits(out, month, 1);
            break;
        case DatePart::Month2:
            appendDigits(out, month, 2);
            break;
        case DatePart::MonthName:
            FieldText::appendAnsi(out, user.locale.monthName(month, QLocale::ShortFormat));
            break;
        case DatePart::MonthLongName:
            FieldText::appendAnsi(out, user.locale.monthName(month, QLocale::LongFormat));
            break;
        case DatePart::Year2:
            // 2005 gives 5, padded to "05".
            appendDigits(out, year % 100, 2);
            break;
        case DatePart::Year4:
            appendDigits(out, year, 4);
            break;
        case DatePart::DayOfYear:
            appendDigits(out, date.dayOfYear(), 1);
            break;
        }
    }
}

// The first line holds the column titles, unquoted, and further header lines are blank: 3 gives
// the titles and two empty lines. A count of 0 still gives the title line, so the caller decides
// whether a header is wanted.
QByteArray LinePrinter::header(int32_t headerLines) const
{
    QByteArray out;
    for (qsizetype i = 0; i < m_tokens.size(); ++i) {
        if (i > 0)
            out += m_separator;
        FieldText::appendAnsi(out, m_tokens[i]);
    }
    for (int32_t i = 1; i < headerLines; ++i)
        out += "\r\n";
    out += "\r\n";
    return out;
}

// Every field is followed by the separator, even an empty one, so an absent price or volume does
// not shift the columns behind it.
void LinePrinter::appendLine(QByteArray &out, const PriceBar &bar, bool scaleToCents) const
{
    const auto price = [&](const std::optional<float> &value) {
        if (!value)
            return;
        // Scaled in single precision, as the stored prices are.
        const float printed = scaleToCents ? *value * 100.0f : *value;
        FieldText::appendGeneralNumber(out, printed, m_decimal);
    };
    for (const Field field : m_fields) {
        switch (field) {
        case Field::Code:
            FieldText::appendAnsi(out, bar.code);
            break;
        case Field::Name:
            // The name is quoted even when absent, which prints as two quotes; the code is printed
            // without quotes.
            out.append('"');
            if (bar.name)
                FieldText::appendAnsi(out, *bar.name);
            out.append('"');
            break;
        case Field::Date:
            appendDate(out, bar.date);
            break;
        case Field::Open:
            price(bar.open);
            break;
        case Field::High:
            price(bar.high);
            break;
        case Field::Low:
            price(bar.low);
            break;
        case Field::Close:
            price(bar.close);
            break;
        case Field::Volume:
            // The volume is printed in units: 250000 with a unit of 100 prints 2500. A unit of 0
            // leaves the field empty instead of dividing.
            if (bar.volume && m_volumeUnits != 0)
                FieldText::appendGeneralNumber(out, *bar.volume / m_volumeUnits, 15, m_decimal);
            break;
        case Field::Empty:
            break;
        }
        out.append(m_separator);
    }
    // Takes off the separator after the last field, by its size in bytes. Without columns nothing
    // was appended, and bytes already in out must not be cut.
    if (!m_fields.isEmpty())
        out.chop(m_separator.size());
    out.append("\r\n", 2);
}
