/*
 * Turns price bars into delimited text lines. The setters do the slow work beforehand: column
 * words become kinds, the separator becomes UTF-8 and the date pattern becomes a list of segments,
 * so that appendLine only walks these lists for each bar. Its pieces go through a LineSink, which
 * gathers them on the stack and appends them to the caller's array when it fills up or goes out of
 * scope. The setters therefore have to run before the lines they are meant to shape. Text stays
 * UTF-8 until write converts it for a device.
 */
#include "charting/formats/LinePrinter.h"

#include "charting/core/Errors.h"

#include "charting/formats/FieldText.h"
#include "charting/formats/FormatKeys.h"
#include "charting/formats/UserLocale.h"

#include <QIODevice>

#include <cstring>

namespace {

// Gathers a line in a fixed buffer and hands it to the output in few appends: the printer's
// speed is mostly the cost of moving bytes.
class LineSink
{
public:
    explicit LineSink(QByteArray &out) : m_out(out) {}
    // The last bytes reach the output only here, so the array must outlive the sink and is
    // incomplete while the sink exists.
    ~LineSink() { flush(); }

    void put(char c)
    {
        if (m_size == Capacity)
            flush();
        m_buffer[m_size++] = c;
    }
    void put(const char *data, qsizetype length)
    {
        // Flushing first keeps the order: a piece longer than the whole buffer is appended
        // directly and must land behind what was gathered before it.
        if (m_size + length > Capacity) {
            flush();
            if (length > Capacity) {
                m_out.append(data, length);
                return;
            }
        }
        std::memcpy(m_buffer + m_size, data, size_t(length));
        m_size += length;
    }
    void put(const QByteArray &bytes) { put(bytes.constData(), bytes.size()); }
    void putText(QStringView text)
    {
        // After this the text fits behind the gathered bytes, unless it is longer than the buffer
        // itself; that case goes straight to the output below.
        if (m_size + text.size() > Capacity)
            flush();
        if (text.size() <= Capacity) {
            char *dest = m_buffer + m_size;
            for (qsizetype i = 0; i < text.size(); ++i) {
                const char16_t c = text[i].unicode();
                // ASCII is copied one byte per character until the first other character. The
                // prefix already copied is counted in and flushed, then the rest is converted
                // straight into the output. Since everything before i is ASCII, the cut cannot
                // split a surrogate pair.
                if (c >= 0x80) {
                    m_size += i;
                    flush();
                    FieldText::appendUtf8(m_out, text.mid(i));
                    return;
                }
                dest[i] = static_cast<char>(c);
            }
            m_size += text.size();
            return;
        }
        flush();
        FieldText::appendUtf8(m_out, text);
    }
    // Width is a minimum, filled with zeros: 5 with width 2 gives "05", while 12 with width 1
    // stays "12". Digits are produced lowest first and reversed at the end; the sign is put before
    // the zeros, so -5 with width 2 gives "-05".
    void putDigits(int value, int width)
    {
        char digits[12];
        int n = 0;
        unsigned v = static_cast<unsigned>(value < 0 ? -value : value);
        // The test comes last so that 0 still yields one digit.
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v);
        while (n < width)
            digits[n++] = '0';
        if (value < 0)
            put('-');
        char ordered[12];
        for (int i = 0; i < n; ++i)
            ordered[i] = digits[n - 1 - i];
        put(ordered, n);
    }
    void putNumber(double value, int precision, char decimal)
    {
        char text[64];
        put(text, FieldText::formatGeneralNumber(text, value, precision, decimal));
    }
    void flush()
    {
        if (m_size) {
            m_out.append(m_buffer, m_size);
            m_size = 0;
        }
    }

private:
    static constexpr qsizetype Capacity = 480;
    QByteArray &m_out;
    char m_buffer[Capacity];
    qsizetype m_size = 0;
};

} // namespace

bool LinePrinter::write(ErrorScope &err, int line, QIODevice &out, const QByteArray &bytes)
{
    return err.step(line, [&]() -> RtStatus {
        // The length is compared with the converted bytes, not the UTF-8 ones: "é" is two bytes
        // before and one after.
        const QByteArray ansi = FieldText::ansiOfUtf8(bytes);
        if (out.write(ansi) != ansi.size())
            return RtError::fromNumber(RtErrorNumber::BadFileNameOrNumber);
        return std::nullopt;
    }) && !err.failed();
}

void LinePrinter::setColumns(const QStringList &tokens)
{
    // The words are kept beside their kinds, in the same order: header prints the words as
    // spelled, appendLine switches on the kinds.
    m_tokens = tokens;
    m_fields.clear();
    for (const QString &token : tokens)
        m_fields.append(FormatKeys::columnToken(token));

}

void LinePrinter::setSeparator(const QString &separator)
{
    m_separator = separator.toUtf8();
}

void LinePrinter::setDecimal(QChar decimal)
{
    // One byte among the printed UTF-8: a decimal character beyond ASCII prints as a point.
    m_decimal = decimal.unicode() < 0x80 ? static_cast<char>(decimal.unicode()) : '.';
}

void LinePrinter::setDatePattern(const QString &pattern, bool literalSlash)
{
    // Splits the pattern into runs of one letter, ignoring case, so "M" and "m" both mean the
    // month. "dd/MM/yyyy" becomes Day2, Separator, Month2, Separator, Year4, and 5 March 2024
    // prints as 05/03/2024 when the separator is "/".
    m_pattern = pattern;
    m_date.clear();
    // Separator and month names are taken from the locale here, once; day names are asked for at
    // each date. A changed locale reaches the former only through another call.
    const UserLocale &user = UserLocale::current();
    m_dateSeparator = QString(QChar(literalSlash ? u'/' : user.dateSeparator)).toUtf8();
    for (int m = 1; m <= 12; ++m) {
        m_monthNames[m - 1] = user.locale.monthName(m, QLocale::ShortFormat);
        m_monthLongNames[m - 1] = user.locale.monthName(m, QLocale::LongFormat);
    }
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
            segment.part = run == 1 ? DatePart::DayOfYear : run == 2 ? DatePart::Year2
                                                                     : DatePart::Year4;
        } else if (pattern[i] == u'/') {
            segment.part = DatePart::Separator;
            run = 1;
        } else {
            // Taken from the pattern, not from the lower-cased letter, so literals keep their
            // case. Neighbouring literals merge into one segment: "d. m" gives Day, ". ", Month.
            segment.literal = QStringView(pattern).mid(i, 1).toUtf8();
            run = 1;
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
    LineSink sink(out);
    writeDate(sink, date);
}

// A template because LineSink is local to this file and the header cannot name it.
template <typename Sink>
void LinePrinter::writeDate(Sink &sink, QDate date) const
{
    // An invalid date writes nothing, which leaves an empty field in a line.
    if (!date.isValid())
        return;
    const UserLocale &user = UserLocale::current();
    // No segments means an empty or unset pattern: the locale's short date form is used.
    if (m_date.isEmpty()) {
        sink.putText(user.locale.toString(date, QLocale::ShortFormat));
        return;
    }
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    for (const DateSegment &segment : m_date) {
        switch (segment.part) {
        case DatePart::Literal:
            sink.put(segment.literal);
            break;
        case DatePart::Separator:
            sink.put(m_dateSeparator);
            break;
        case DatePart::Day:
            sink.putDigits(day, 1);
            break;
        case DatePart::Day2:
            sink.putDigits(day, 2);
            break;
        case DatePart::DayName:
            sink.putText(user.locale.dayName(date.dayOfWeek(), QLocale::ShortFormat));
            break;
        case DatePart::DayLongName:
            sink.putText(user.locale.dayName(date.dayOfWeek(), QLocale::LongFormat));
            break;
        case DatePart::Month:
            sink.putDigits(month, 1);
            break;
        case DatePart::Month2:
            sink.putDigits(month, 2);
            break;
        case DatePart::MonthName:
            sink.putText(m_monthNames[month - 1]);
            break;
        case DatePart::MonthLongName:
            sink.putText(m_monthLongNames[month - 1]);
            break;
        case DatePart::Year2:
            // The width keeps the leading zero: 2005 gives 5, printed as "05".
            sink.putDigits(year % 100, 2);
            break;
        case DatePart::Year4:
            sink.putDigits(year, 4);
            break;
        case DatePart::DayOfYear:
            sink.putDigits(date.dayOfYear(), 1);
            break;
        }
    }
}

QByteArray LinePrinter::header(int32_t headerLines) const
{
    QByteArray out;
    for (qsizetype i = 0; i < m_tokens.size(); ++i) {
        if (i > 0)
            out += m_separator;
        FieldText::appendUtf8(out, m_tokens[i]);
    }
    // Counts from 1 because the column line is the first header line: 3 gives that line and two
    // empty ones, while 0 and 1 both give the column line alone.
    for (int32_t i = 1; i < headerLines; ++i)
        out += "\r\n";
    out += "\r\n";
    return out;
}

void LinePrinter::appendLine(QByteArray &out, const PrintBar &bar, bool scaleToCents) const
{
    LineSink sink(out);
    const auto price = [&](const std::optional<float> &value) {
        // A missing price prints nothing, but its separator is still written, so later columns
        // keep their place.
        if (!value)
            return;
        // Scaled in single precision, as the stored prices are.
        const float printed = scaleToCents ? *value * 100.0f : *value;
        sink.putNumber(static_cast<double>(printed), 7, m_decimal);
    };
    // The separator goes before every field but the first: the same line as one after every
    // field with the last cut off.
    bool first = true;
    for (const FormatKeys::ColumnToken field : m_fields) {
        if (!first)
            sink.put(m_separator);
        first = false;
        switch (field) {
        case FormatKeys::ColumnToken::Code:
            sink.putText(bar.code);
            break;
        case FormatKeys::ColumnToken::Name:
            // The quotes are written even without a name, giving "" in the field.
            sink.put('"');
            if (bar.name)
                sink.putText(*bar.name);
            sink.put('"');
            break;
        case FormatKeys::ColumnToken::Date:
            writeDate(sink, bar.date);
            break;
        case FormatKeys::ColumnToken::Open:
            price(bar.open);
            break;
        case FormatKeys::ColumnToken::High:
            price(bar.high);
            break;
        case FormatKeys::ColumnToken::Low:
            price(bar.low);
            break;
        case FormatKeys::ColumnToken::Close:
            price(bar.close);
            break;
        case FormatKeys::ColumnToken::Volume:
            // A unit of 0 leaves the field empty instead of dividing. With units of 1000, a volume
            // of 2000 prints as 2.
            if (bar.volume && m_volumeUnits != 0)
                sink.putNumber(*bar.volume / m_volumeUnits, 15, m_decimal);
            break;
        default:   // TIME, DATEANDTIME, DATECODE, STEXTYPEID and other words: an empty field
            break;
        }
    }
    sink.put("\r\n", 2);
}
