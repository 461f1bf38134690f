/*
 * Cuts delimited text lines into fields and turns the fields into numbers, date or time parts and
 * back into text. A line is consumed from the front, and a field then goes to the number parser or
 * to the layout walk, whose collected parts can be read as digits or as an English month. Numbers
 * take a fast route where double arithmetic is sure to round correctly and fall back to an exact
 * conversion elsewhere, both when reading and when writing. Writing follows the rules of %G but
 * takes its decimal symbol as an argument, as reading does, so the process locale plays no part.
 * The functions keep no state between calls; views returned from a text stay valid only while that
 * text lives.
 */
#include "charting/formats/FieldText.h"

#include "platform/runtime/AnsiText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace FieldText {

// Returns the text up to the separator and moves rest behind it. The quotes stay in the field for
// removeQuotes to strip: "a,b",c with a comma yields "a,b" with its quotes and leaves c. A
// separator at the very end leaves rest empty, just as the last field does, so a caller looking at
// rest alone cannot tell the two apart.
QStringView nextItem(QStringView &rest, QStringView separator, bool collapse)
{
    const qsizetype size = rest.size();
    if (size == 0)
        return rest;
    const char16_t *data = reinterpret_cast<const char16_t *>(rest.data());
    qsizetype start = 0;
    // Only a quote in the very first position protects separators; one further into the field is
    // an ordinary character.
    if (data[0] == u'"') {
        qsizetype close = 1;
        while (close < size && data[close] != u'"')
            ++close;
        // A quote that is never closed takes the remainder of the line as one field, separators
        // included.
        if (close == size) {
            const QStringView field = rest;
            rest = QStringView();
            return field;
        }
        // The search resumes at the closing quote, so characters between it and the next separator
        // still belong to the field.
        start = close;
    }
    const qsizetype sepSize = separator.size();
    qsizetype found = -1;
    if (sepSize == 1) {
        const char16_t sep = separator.front().unicode();
        for (qsizetype i = start; i < size; ++i) {
            if (data[i] == sep) {
                found = i;
                break;
            }
        }
        // Moving on to the last separator of a run makes rest begin at the next real character, so
        // no empty field arises between two values. This is done for one-character separators
        // only; longer ones ignore collapse.
        if (found >= 0 && collapse) {
            while (found + 1 < size && data[found + 1] == sep)
                ++found;
        }
    } else if (sepSize > 1) {
        found = rest.indexOf(separator, start);
    }
    // An empty separator also ends here, as nothing was searched for: the whole text is then one
    // field.
    if (found < 0) {
        const QStringView field = rest;
        rest = QStringView();
        return field;
    }
    const QStringView field = rest.first(found);
    rest = rest.sliced(found + sepSize);
    return field;
}

// Lets a caller reuse one string for many fields. The string is first sized for the case without
// quotes and then cut to what was written. The field must not be a view of the target, whose
// buffer the resize may change.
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

// Strips the space character only; tabs and other white space stay. The result is a view into the
// same text.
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

namespace {

// Exact powers of ten in double precision (10^22 is the last one).
constexpr double exactPowers[23] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

} // namespace

namespace {

// NotANumber is final, since without a digit the exact route would refuse the text too.
// NeedsExactPath only says that this route cannot decide, and value is then unwritten.
enum class QuickNumber { Done, NotANumber, NeedsExactPath };

// The common form (sign, digits with group symbols, decimal symbol, digits, up to 19 of them)
// straight to a double: a whole number and an exact power of ten give the correctly rounded
// value in one operation.
QuickNumber quickNumber(const char16_t *data, qsizetype i, qsizetype end,
                        NumberSymbols symbols, double &value)
{
    bool negative = false;
    if (i < end && (data[i] == u'-' || data[i] == u'+')) {
        negative = data[i] == u'-';
        ++i;
    }
    uint64_t mantissa = 0;
    int significant = 0;
    int digits = 0;
    int exponent10 = 0;
    // Leading zeros count as digits but not as significant ones. Group symbols are skipped
    // anywhere after the first digit, without a check of their spacing; a group symbol of 0 means
    // there is none. With comma and point, 1,234.50 gives mantissa 123450 and exponent10 -2, hence
    // 1234.5.
    for (; i < end; ++i) {
        const char16_t c = data[i];
        if (c >= u'0' && c <= u'9') {
            ++digits;
            if (mantissa != 0 || c != u'0') {
                mantissa = mantissa * 10 + (c - u'0');
                ++significant;
            }
        } else if (!(c == symbols.group && symbols.group && digits > 0)) {
            break;
        }
    }
    if (i < end && data[i] == symbols.decimal) {
        for (++i; i < end && data[i] >= u'0' && data[i] <= u'9'; ++i) {
            ++digits;
            --exponent10;
            if (mantissa != 0 || data[i] != u'0') {
                mantissa = mantissa * 10 + (data[i] - u'0');
                ++significant;
            }
        }
    }
    if (digits == 0)
        return QuickNumber::NotANumber;
    // Fifteen significant digits stay below 2^53, so the mantissa is exact as a double, and so is
    // the divisor up to 10^22; the single division is then the only rounding. A mantissa that
    // wrapped around on a very long number is discarded here as well, because its digit count is
    // over the limit.
    if (i != end || significant > 15 || exponent10 < -22)
        return QuickNumber::NeedsExactPath;
    const double m = static_cast<double>(mantissa);
    const double result = exponent10 == 0 ? m : m / exactPowers[-exponent10];
    value = negative ? -result : result;
    return QuickNumber::Done;
}

} // namespace

namespace {

// Any other form (more digits, an exponent) as text for the exact conversion. A value beyond
// the range of a double reads as infinity, one too small for it as 0.
bool exactNumber(const char16_t *data, qsizetype i, qsizetype end, NumberSymbols symbols,
                 double &value)
{
    char buffer[80];
    std::string longBuffer;
    char *out = buffer;
    // At most one character is written for each one read, so 70 characters fit the local buffer;
    // longer text goes to the heap.
    if (end - i > 70) {
        longBuffer.resize(static_cast<size_t>(end - i) + 2);
        out = longBuffer.data();
    }
    char *const begin = out;
    // The sign is kept out of the buffer because from_chars accepts no leading plus; it is applied
    // to the result at the end.
    bool negative = false;
    if (i < end && (data[i] == u'-' || data[i] == u'+')) {
        negative = data[i] == u'-';
        ++i;
    }
    int digits = 0;
    // Serves only to tell overflow from underflow when from_chars reports out of range. 123.4
    // gives 3 and 0.00123 gives -2; the written exponent is added, so 1e400 ends at 401 and reads
    // as infinity, while 1e-400 ends at -399 and reads as 0.
    int64_t magnitude = 0;     // decimal exponent of the first significant digit, plus one
    bool significant = false;
    for (; i < end; ++i) {
        const char16_t c = data[i];
        if (c >= u'0' && c <= u'9') {
            *out++ = static_cast<char>(c);
            ++digits;
            significant = significant || c != u'0';
            if (significant)
                ++magnitude;
        } else if (!(c == symbols.group && symbols.group && digits > 0)) {
            break;
        }
    }
    if (i < end && data[i] == symbols.decimal) {
        *out++ = '.';
        for (++i; i < end && data[i] >= u'0' && data[i] <= u'9'; ++i) {
            *out++ = static_cast<char>(data[i]);
            ++digits;
            if (!significant && data[i] == u'0')
                --magnitude;
            significant = significant || data[i] != u'0';
        }
    }
    if (digits == 0)
        return false;
    if (i < end && (data[i] == u'e' || data[i] == u'E')) {
        *out++ = 'e';
        ++i;
        bool negativeExponent = false;
        if (i < end && (data[i] == u'-' || data[i] == u'+')) {
            negativeExponent = data[i] == u'-';
            *out++ = static_cast<char>(data[i++]);
        }
        int exponentDigits = 0;
        int64_t exponent = 0;
        for (; i < end && data[i] >= u'0' && data[i] <= u'9'; ++i) {
            *out++ = static_cast<char>(data[i]);
            ++exponentDigits;
            // The cap keeps an absurdly long exponent from overflowing the integer. The digits
            // still go to the buffer in full, so the conversion itself is not affected.
            if (exponent < 100000)
                exponent = exponent * 10 + (data[i] - u'0');
        }
        if (exponentDigits == 0)
            return false;
        magnitude += negativeExponent ? -exponent : exponent;
    }
    // Anything left over after the number, such as a unit or a second decimal symbol, rejects the
    // whole text rather than yielding its leading part.
    if (i != end)
        return false;
    double result = 0;
    const auto [ptr, ec] = std::from_chars(begin, out, result);
    if (ptr != out || (ec != std::errc() && ec != std::errc::result_out_of_range))
        return false;
    // from_chars leaves the value as it was when the number is out of range.
    if (ec == std::errc::result_out_of_range)
        result = significant && magnitude > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    value = negative ? -result : result;
    return true;
}

} // namespace

// Ignores blanks and tabs around the number. On false, value keeps what it held before, so a
// caller may preset a default. A text such as 1e3 stops the quick route at the e and is settled by
// the exact one.
bool parseNumber(QStringView text, NumberSymbols symbols, double &value)
{
    const char16_t *data = reinterpret_cast<const char16_t *>(text.data());
    qsizetype i = 0;
    qsizetype end = text.size();
    while (i < end && (data[i] == u' ' || data[i] == u'\t'))
        ++i;
    while (end > i && (data[end - 1] == u' ' || data[end - 1] == u'\t'))
        --end;
    switch (quickNumber(data, i, end, symbols, value)) {
    case QuickNumber::Done:
        return true;
    case QuickNumber::NotANumber:
        return false;
    case QuickNumber::NeedsExactPath:
        break;
    }
    return exactNumber(data, i, end, symbols, value);
}

namespace {

// Both the layout and the text pass through this, which makes the match independent of case. The
// ASCII branches spare the Unicode lookup for nearly all characters.
char16_t upperLayoutChar(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return char16_t(c - 32);
    if (c < 0x80)
        return c;
    return QChar(c).toUpper().unicode();
}

} // namespace

// Marks each layout character with the part it stands for (0 to 2), or -1 for a literal. The
// letters and the alias are compared with upper-cased characters, so they must be given in upper
// case. The alias is a second letter for the middle part and counts only where none of the three
// letters matches. Characters past MaxSize are left out of the walk.
void compileLayout(QStringView layout, const char16_t (&letters)[3], CompiledLayout &into,
                   char16_t alias)
{
    into.source = layout.toString();
    into.size = std::min(layout.size(), CompiledLayout::MaxSize);
    for (qsizetype k = 0; k < into.size; ++k) {
        const char16_t f = upperLayoutChar(layout[k].unicode());
        into.chars[k] = f;
        int8_t part = -1;
        for (int8_t p = 0; p < 3; ++p) {
            if (letters[p] == f)
                part = p;
        }
        if (part < 0 && alias != 0 && f == alias)
            part = 1;
        into.parts[k] = part;
    }
}

// Compiles the layout on every call; where one layout serves many texts, compile it once and use
// the overload below.
void walkLayout(QStringView text, QStringView layout, const char16_t (&letters)[3],
                const bool (&takesLetters)[3], LayoutParts &parts, char16_t alias)
{
    CompiledLayout compiled;
    compileLayout(layout, letters, compiled, alias);
    walkLayout(text, compiled, takesLetters, parts);
}

// Sorts the characters of text into three parts by walking the layout beside it. With D/M/Y,
// 15/12/2024 gives 15, 12 and 2024: the 5 meets the literal slash and goes to the part before it,
// and the year's later digits reuse the last layout letter. Unexpected characters are passed over
// without an error, so the caller has to judge the parts.
void walkLayout(QStringView text, const CompiledLayout &layout, const bool (&takesLetters)[3],
                LayoutParts &parts)
{
    parts.size[0] = parts.size[1] = parts.size[2] = 0;
    parts.tooLong = false;
    const char16_t *layoutChar = layout.chars;
    const int8_t *layoutPart = layout.parts;
    const qsizetype layoutSize = layout.size;
    // A longer layout than any real one keeps its last looked-up character, as the walk does
    // past the end of a layout.
    const auto append = [&](int part, char16_t c) {
        // A part holds at most 23 characters; further ones are dropped and only the flag tells of
        // it.
        if (parts.size[part] >= 23) {
            parts.tooLong = true;
            return;
        }
        parts.text[part][parts.size[part]++] = c;
    };
    qsizetype k = 0;
    char16_t f = 0;
    int part = -1;
    int previousPart = -1;
    const char16_t *data = reinterpret_cast<const char16_t *>(text.data());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = upperLayoutChar(data[i]);
        // Past the end of the layout f and part keep their last values. With an empty layout they
        // stay at 0 and -1, so nothing is collected.
        if (k < layoutSize) {
            f = layoutChar[k];
            part = layoutPart[k];
        }
        const bool digit = c >= u'0' && c <= u'9';
        if (part >= 0) {
            // The layout advances only when a character is taken, so a stray character in the text
            // does not use up a layout position.
            if (digit || (takesLetters[part] && c >= u'A' && c <= u'Z')) {
                append(part, c);
                ++k;
            }
        } else if (c == f && f != 0) {
            ++k;
        } else if (digit && previousPart >= 0) {
            // Only one extra digit is taken this way: previousPart becomes -1 right after it, so a
            // further digit before the literal is dropped.
            append(previousPart, c);
        }
        previousPart = part;
    }
}

// Accepts bare digits only, no sign or blanks. The limit of 18 digits keeps the result below
// 10^18, which fits the integer without an overflow check. On false, value is unchanged.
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

// Returns 1 to 12, or 0 for anything but an exact three-letter abbreviation; case does not matter.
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

// Lays out significant digits (no trailing zeros) whose first digit has the decimal exponent
// `exponent` as %G does: scientific below 1E-4 and from 10^precision on.
int layoutGeneral(char *out, bool negative, const char *digits, int count, int exponent,
                  int precision, char decimal)
{
    // Returns the length and writes no terminator. With digits 15 and precision 7, exponent 2
    // gives 150, exponent -3 gives 0.0015 and exponent 7 gives 1.5E+07.
    char *p = out;
    if (negative)
        *p++ = '-';
    if (exponent < -4 || exponent >= precision) {
        *p++ = digits[0];
        if (count > 1) {
            *p++ = decimal;
            for (int i = 1; i < count; ++i)
                *p++ = digits[i];
        }
        *p++ = 'E';
        *p++ = exponent < 0 ? '-' : '+';
        int e = exponent < 0 ? -exponent : exponent;
        char exp[6];
        // The exponent's digits come out lowest first, are padded to two as printf does, and are
        // then copied in reverse.
        int n = 0;
        do {
            exp[n++] = static_cast<char>('0' + e % 10);
            e /= 10;
        } while (e);
        if (n < 2)
            exp[n++] = '0';
        while (n)
            *p++ = exp[--n];
    } else if (exponent >= 0) {
        for (int i = 0; i <= exponent; ++i)
            *p++ = i < count ? digits[i] : '0';
        if (count > exponent + 1) {
            *p++ = decimal;
            for (int i = exponent + 1; i < count; ++i)
                *p++ = digits[i];
        }
    } else {
        *p++ = '0';
        *p++ = decimal;
        for (int i = -1; i > exponent; --i)
            *p++ = '0';
        for (int i = 0; i < count; ++i)
            *p++ = digits[i];
    }
    return static_cast<int>(p - out);
}

// Powers up to 22 take one operation with an exact factor, hence one rounding at most. Larger ones
// go in steps of 22, each of which may round again.
double scaleByPowerOfTen(double value, int power)
{
    while (power > 22) {
        value *= 1e22;
        power -= 22;
    }
    while (power < -22) {
        value /= 1e22;
        power += 22;
    }
    return power >= 0 ? value * exactPowers[power] : value / exactPowers[-power];
}

// %.7G of a single-precision value. A float has 24 bits, so the value times a power of ten up
// to 10^12 is exact in double precision and ties round as printf rounds them (to even); beyond
// that no float lies on a tie and the double's error is far below the floats' spacing.
int formatSingle(char *buffer, double value, char decimal)
{
    // Zero, the infinities and NaN are all written as a plain 0, which also drops the sign of a
    // negative zero.
    if (value == 0 || !std::isfinite(value)) {
        buffer[0] = '0';
        return 1;
    }
    const bool negative = value < 0;
    const double magnitude = negative ? -value : value;
    // 1233/4096 approximates log10(2), so this estimates the decimal exponent from the binary one
    // and may be one off. For 1000 it gives 2; scaling then yields 10^7, and the loop below
    // corrects the exponent to 3.
    int exponent = (std::ilogb(magnitude) * 1233) >> 12;
    double scaled = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Aims at a whole number of exactly seven digits, from 10^6 up to but not including 10^7;
        // the rounding to seven places happens here.
        scaled = std::nearbyint(scaleByPowerOfTen(magnitude, 6 - exponent));
        if (scaled >= 1e7)
            ++exponent;
        else if (scaled < 1e6)
            --exponent;
        else
            break;
    }
    if (scaled >= 1e7) {   // rounded up to the next power of ten
        scaled = 1e6;
        ++exponent;
    }
    auto whole = static_cast<uint32_t>(scaled);
    char digits[8];
    for (int i = 6; i >= 0; --i) {
        digits[i] = static_cast<char>('0' + whole % 10);
        whole /= 10;
    }
    // %G writes no trailing zeros; at least one digit must remain.
    int count = 7;
    while (count > 1 && digits[count - 1] == '0')
        --count;
    return layoutGeneral(buffer, negative, digits, count, exponent, 7, decimal);
}

// %.<precision>G of a double: its shortest exact form is that rounding whenever it has no
// more digits than the precision (half an ulp is below half a unit of the 15th digit).
int formatDouble(char *buffer, int capacity, double value, int precision, char decimal)
{
    if (value == 0 || !std::isfinite(value)) {
        buffer[0] = '0';
        return 1;
    }
    const bool negative = value < 0;
    const double magnitude = negative ? -value : value;
    char text[40];
    // The shortest form that reads back to the same double supplies the digits, so 0.1 yields the
    // single digit 1 with exponent -1 and not the long tail of its binary value.
    const auto [ptr, ec] = std::to_chars(text, text + sizeof text, magnitude,
                                         std::chars_format::scientific);
    if (ec == std::errc()) {
        char digits[24];
        int count = 0;
        const char *p = text;
        for (; p < ptr && *p != 'e'; ++p) {
            if (*p != '.')
                digits[count++] = *p;
        }
        int exponent = 0;
        // from_chars takes a minus but no plus, so only the plus is stepped over.
        if (p < ptr)
            std::from_chars(p + (p[1] == '+' ? 2 : 1), ptr, exponent);
        while (count > 1 && digits[count - 1] == '0')
            --count;
        if (count <= precision)
            return layoutGeneral(buffer, negative, digits, count, exponent, precision, decimal);
    }
    // Reached when the shortest form has more digits than allowed: one third at precision 15 is
    // rounded to 0.333333333333333. The library writes a point and a small e, which are replaced
    // below.
    const auto [end, error] = std::to_chars(buffer, buffer + capacity, value,
                                            std::chars_format::general, precision);
    // A length of 0 means that the text did not fit the buffer; callers then append nothing.
    if (error != std::errc())
        return 0;
    const int length = static_cast<int>(end - buffer);
    for (int i = 0; i < length; ++i) {
        if (buffer[i] == 'e')
            buffer[i] = 'E';
        else if (buffer[i] == '.')
            buffer[i] = decimal;
    }
    return length;
}

int formatGeneral(char *buffer, int capacity, double value, int precision, char decimal)
{
    // Precision 7 stands for single precision: the value is narrowed to float before its digits
    // are taken. Other precisions work on the full double.
    if (precision == 7)
        return formatSingle(buffer, static_cast<double>(static_cast<float>(value)), decimal);
    return formatDouble(buffer, capacity, value, precision, decimal);
}

} // namespace

// The buffer must have room for 64 characters, the capacity passed on here. The text is not
// terminated; only the returned length marks its end.
int formatGeneralNumber(char *buffer, double value, int precision, char decimal)
{
    return formatGeneral(buffer, 64, value, precision, decimal);
}

void appendGeneralNumber(QByteArray &out, double value, int precision, char decimal)
{
    char buffer[64];
    const int length = formatGeneral(buffer, sizeof buffer, value, precision, decimal);
    out.append(buffer, length);
}

void appendGeneralNumber(QByteArray &out, float value, char decimal)
{
    appendGeneralNumber(out, static_cast<double>(value), 7, decimal);
}

QString generalNumber(double value, int precision, QChar decimal)
{
    char buffer[64];
    // Formatted with a point first, because the wanted symbol is a QChar and may not fit a char;
    // the text holds one point at most, so the replacement is unambiguous.
    const int length = formatGeneral(buffer, sizeof buffer, value, precision, '.');
    QString text = QString::fromLatin1(buffer, length);
    if (decimal != u'.')
        text.replace(u'.', decimal);
    return text;
}

// Assumes one byte per character and copies directly. At the first character beyond ASCII the
// output is cut back to what was copied and the remainder is converted in one go; both halves of a
// surrogate pair lie above 0x80, so a pair is never split.
void appendUtf8(QByteArray &out, QStringView text)
{
    const qsizetype start = out.size();
    out.resize(start + text.size());
    char *dest = out.data() + start;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80) {
            out.resize(start + i);
            out.append(text.mid(i).toUtf8());
            return;
        }
        dest[i] = static_cast<char>(c);
    }
}

// Pure ASCII is the same in both encodings and is returned as it stands; the first higher byte
// sends the whole text through decoding and encoding.
QByteArray ansiOfUtf8(const QByteArray &utf8)
{
    for (const char c : utf8) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return AnsiText::encode(QString::fromUtf8(utf8));
    }
    return utf8;
}

} // namespace FieldText
