/*
 * Cuts delimited text into fields, turns fields into numbers and date parts, and writes numbers
 * and text out as bytes. A caller hands nextItem the same view again and again, which shrinks past
 * each item; an item keeps its quotes until removeQuotes takes them out. parseNumber and
 * digitsValue report failure by their result and then leave the caller's value as it was. No state
 * is kept between calls, but returned views point into the caller's text, which must outlive them.
 */
#include "charting/dataio/FieldText.h"

#include "platform/runtime/AnsiText.h"

#include <charconv>
#include <limits>
#include <string>

namespace FieldText {

// Returns the item at the front of rest and moves rest past its separator; if none is found, the
// item is all that remains. An empty rest gives an empty item, so a loop has to test rest itself.
// After "a," is read, rest is empty too: no last empty item shows.
QStringView nextItem(QStringView &rest, QStringView separator, bool collapse)
{
    if (rest.isEmpty())
        return rest;
    qsizetype start = 0;
    if (rest.front() == u'"') {
        const qsizetype close = rest.indexOf(u'"', 1);
        if (close < 0) {
            const QStringView field = rest;
            rest = QStringView();
            return field;
        }
        // The search starts at the closing quote, so a separator between the quotes does not
        // split: "a,b",c gives "a,b" with its quotes, then c.
        start = close;
    }
    if (separator.isEmpty()) {
        const QStringView field = rest;
        rest = QStringView();
        return field;
    }
    qsizetype found;
    if (separator.size() == 1) {
        const char16_t sep = separator.front().unicode();
        const char16_t *data = reinterpret_cast<const char16_t *>(rest.data());
        found = -1;
        for (qsizetype i = start; i < rest.size(); ++i) {
            if (data[i] == sep) {
                found = i;
                break;
            }
        }
    } else {
        found = rest.indexOf(separator, start);
    }
    if (found < 0) {
        const QStringView field = rest;
        rest = QStringView();
        return field;
    }
    qsizetype last = found;
    // A run of separators ends the item once, but only the last of them is cut off: for "a", three
    // blanks and "b", the item is "a" with two blanks behind it and rest is "b".
    if (collapse && separator.size() == 1) {
        while (last + 1 < rest.size() && rest[last + 1] == separator.front())
            ++last;
    }
    const QStringView field = rest.left(last);
    rest = rest.mid(last + separator.size());
    return field;
}

// Sizes into for the longest possible result, fills it and cuts it to length. field must not view
// into's own text, which the resize may move.
void removeQuotes(QStringView field, QString &into)
{
    into.resize(field.size());
    QChar *out = into.data();
    qsizetype n = 0;
    for (const QChar ch : field) {
        if (ch != u'"')
            out[n++] = ch;
    }
    into.resize(n);
}

QString removeQuotes(QStringView field)
{
    QString result;
    removeQuotes(field, result);
    return result;
}

QString RemoveChr(QChar character, QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (const QChar ch : text) {
        if (ch != character)
            result.append(ch);
    }
    return result;
}

QString ReplaceChr(QStringView text, QChar find, QChar replace)
{
    QString result = text.toString();
    result.replace(find, replace);
    return result;
}

QStringView trimBlanks(QStringView text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == u' ')
        ++begin;
    while (end > begin && text[end - 1] == u' ')
        --end;
    return text.mid(begin, end - begin);
}

// Copies the number into plain form for from_chars, which knows only '.' as decimal and no
// grouping. With ',' as group and '.' as decimal, "-1,234.5" is copied as 1234.5 and negated at
// the end. Anything left over after the number makes it fail.
bool parseNumber(QStringView text, NumberSymbols symbols, double &value)
{
    char buffer[80];
    std::string longBuffer;
    char *out = buffer;
    const qsizetype size = text.size();
    const char16_t *data = reinterpret_cast<const char16_t *>(text.data());
    qsizetype i = 0;
    while (i < size && (data[i] == u' ' || data[i] == u'\t'))
        ++i;
    qsizetype end = size;
    while (end > i && (data[end - 1] == u' ' || data[end - 1] == u'\t'))
        --end;
    // At most one character is written for each one read, so the fixed buffer does for 70 and
    // longer text gets a buffer of its own length.
    if (end - i > 70) {
        longBuffer.resize(static_cast<size_t>(end - i) + 2);
        out = longBuffer.data();
    }
    char *const begin = out;
    bool negative = false;
    // The sign stays out of the buffer because from_chars accepts no leading plus.
    if (i < end && (data[i] == u'-' || data[i] == u'+')) {
        negative = data[i] == u'-';
        ++i;
    }
    int digits = 0;
    for (; i < end; ++i) {
        const char16_t c = data[i];
        if (c >= u'0' && c <= u'9') {
            *out++ = static_cast<char>(c);
            ++digits;
        } else if (c == symbols.group && symbols.group && digits > 0) {
            continue;
        } else {
            break;
        }
    }
    if (i < end && data[i] == symbols.decimal) {
        *out++ = '.';
        for (++i; i < end && data[i] >= u'0' && data[i] <= u'9'; ++i) {
            *out++ = static_cast<char>(data[i]);
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (i < end && (data[i] == u'e' || data[i] == u'E')) {
        *out++ = 'e';
        ++i;
        if (i < end && (data[i] == u'-' || data[i] == u'+'))
            *out++ = static_cast<char>(data[i++]);
        int exponentDigits = 0;
        for (; i < end && data[i] >= u'0' && data[i] <= u'9'; ++i) {
            *out++ = static_cast<char>(data[i]);
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    if (i != end)
        return false;
    double result = 0;
    const auto [ptr, ec] = std::from_chars(begin, out, result);
    if (ptr != out || (ec != std::errc() && ec != std::errc::result_out_of_range))
        return false;
    if (ec == std::errc::result_out_of_range && result != 0)
        result = std::numeric_limits<double>::infinity();
    value = negative ? -result : result;
    return true;
}

// Sorts the characters of text into three parts by the letters of layout. Both are compared in
// upper case, so letters and alias must be given in upper case; alias stands for the middle part.
// A character that fits nothing is passed over without moving the layout on.
void walkLayout(QStringView text, QStringView layout, const char16_t (&letters)[3],
                const bool (&takesLetters)[3], LayoutParts &parts, char16_t alias)
{
    parts.size[0] = parts.size[1] = parts.size[2] = 0;
    parts.tooLong = false;
    const auto partOf = [&](char16_t f) {
        for (int p = 0; p < 3; ++p) {
            if (letters[p] == f)
                return p;
        }
        return alias != 0 && f == alias ? 1 : -1;
    };
    const auto append = [&](int part, char16_t c) {
        if (parts.size[part] >= 23) {
            parts.tooLong = true;
            return;
        }
        parts.text[part][parts.size[part]++] = c;
    };
    const auto upper = [](char16_t c) -> char16_t {
        if (c >= u'a' && c <= u'z')
            return char16_t(c - 32);
        if (c < 0x80)
            return c;
        return QChar(c).toUpper().unicode();
    };
    qsizetype k = 0;
    char16_t f = 0;
    int previousPart = -1;
    for (const QChar ch : text) {
        const char16_t c = upper(ch.unicode());
        // Past the layout's end f keeps its last letter, so "YY" still takes all four digits of
        // 2024.
        if (k < layout.size())
            f = upper(layout[k].unicode());
        const int part = partOf(f);
        const bool digit = c >= u'0' && c <= u'9';
        if (part >= 0) {
            if (digit || (takesLetters[part] && c >= u'A' && c <= u'Z')) {
                append(part, c);
                ++k;
            }
        } else if (c == f && f != 0) {
            // For layout D/M/YY and text 12/3/24, the 2 meets the first slash and joins the 1 of
            // its part; the layout waits at the slash for the text's own.
            ++k;
        } else if (digit && previousPart >= 0) {
            append(previousPart, c);
        }
        previousPart = part;
    }
}

// Eighteen digits stay below the largest int64_t, so the sum cannot overflow. Signs and blanks
// fail.
bool digitsValue(QStringView text, int64_t &value)
{
    if (text.isEmpty() || text.size() > 18)
        return false;
    int64_t result = 0;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c < u'0' || c > u'9')
            return false;
        result = result * 10 + (c - u'0');
    }
    value = result;
    return true;
}

int englishMonth(QStringView text)
{
    static const char *const names[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                          "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    if (text.size() != 3)
        return 0;
    for (int m = 0; m < 12; ++m) {
        if (text.compare(QLatin1StringView(names[m]), Qt::CaseInsensitive) == 0)
            return m + 1;
    }
    return 0;
}

namespace {

// Writes %.<precision>G into buffer with "E" and the given decimal; answers the length.
int formatGeneral(char *buffer, int capacity, double value, int precision, char decimal)
{
    // to_chars ignores the locale, so the point is always '.' here. Text too long for the buffer
    // gives length 0, and the callers then add nothing.
    const auto [ptr, ec] =
        std::to_chars(buffer, buffer + capacity, value, std::chars_format::general, precision);
    if (ec != std::errc())
        return 0;
    const int length = static_cast<int>(ptr - buffer);
    for (int i = 0; i < length; ++i) {
        if (buffer[i] == 'e')
            buffer[i] = 'E';
        else if (buffer[i] == '.')
            buffer[i] = decimal;
    }
    return length;
}

} // namespace

void appendGeneralNumber(QByteArray &out, double value, int precision, char decimal)
{
    char buffer[64];
    const int length = formatGeneral(buffer, sizeof buffer, value, precision, decimal);
    out.append(buffer, length);
}

// Seven digits hide the float's widening to double: 0.1f gives 0.1, where nine would give
// 0.100000001.
void appendGeneralNumber(QByteArray &out, float value, char decimal)
{
    appendGeneralNumber(out, static_cast<double>(value), 7, decimal);
}

QString generalNumber(double value, int precision, QChar decimal)
{
    char buffer[64];
    // Formatted with '.' first, since the decimal is a QChar and may not fit the buffer's char.
    const int length = formatGeneral(buffer, sizeof buffer, value, precision, '.');
    QString text = QString::fromLatin1(buffer, length);
    if (decimal != u'.')
        text.replace(u'.', decimal);
    return text;
}

void appendAnsi(QByteArray &out, QStringView text)
{
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char *dest = out.data() + start;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // ASCII is copied byte for byte; at the first other character the array is cut back to
        // what was copied and the whole remainder is encoded at once.
        if (c >= 0x80) {
            out.resize(start + i);
            out.append(AnsiText::encode(text.mid(i)));
            return;
        }
        dest[i] = static_cast<char>(c);
    }
}

} // namespace FieldText
