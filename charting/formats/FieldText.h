#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <cstdint>

// The small text routines under the line parser and printer: splitting a field off a line,
// numbers in a locale's form, dates and times read by a layout, numbers and dates written.
// They work on views and fixed buffers, so parsing a line allocates nothing per field.
namespace FieldText {

// GetNextItem: cuts the next field off the front of rest. A field that begins with a double
// quote runs to the next quote before the separator is sought; with collapse a run of a
// one-character separator counts as one and leaves all but its last in the field. Quotes are
// left in the field (removeQuotes takes them out). An empty separator makes the rest one field.
QStringView nextItem(QStringView &rest, QStringView separator, bool collapse);
inline bool hasQuote(QStringView field)
{
    for (const QChar ch : field) {
        if (ch.unicode() == u'"')
            return true;
    }
    return false;
}
QString removeQuotes(QStringView field);                     // RemoveChr of the double quote
void removeQuotes(QStringView field, QString &into);         // into a reused buffer

// RemoveChr and ReplaceChr: every occurrence of one character removed or replaced.
QString RemoveChr(QChar character, QStringView text);
QString ReplaceChr(QStringView text, QChar find, QChar replace);
// Trim as the program's text functions have it: blanks only, not tabs.
QStringView trimBlanks(QStringView text);

// A number as the locale writes it: blanks around, a leading sign, group symbols between the
// digits of the whole part, the decimal symbol, an exponent. group 0 allows no grouping.
struct NumberSymbols
{
    char16_t decimal = u'.';
    char16_t group = u',';
};
bool parseNumber(QStringView text, NumberSymbols symbols, double &value);

// Walks a text along a layout (GetDateValue, GetTime): each layout letter of letters gathers
// the characters of its part (digits; letters A to Z too where takesLetters says so), other
// layout characters are literals to be matched, and a digit met where a literal was expected
// joins the part of the step before. Parts longer than 23 characters mark the walk too long.
struct LayoutParts
{
    char16_t text[3][24] = {};
    uint8_t size[3] = {0, 0, 0};
    bool tooLong = false;
    QStringView part(int i) const { return QStringView(text[i], size[i]); }
};
// alias, when not 0, is a second layout letter for part 1.
void walkLayout(QStringView text, QStringView layout, const char16_t (&letters)[3],
                const bool (&takesLetters)[3], LayoutParts &parts, char16_t alias = 0);
// A layout looked up once: its characters upper-cased and the part each names (-1 a literal),
// so that a parser walks many texts along it without looking it up again. A layout longer
// than MaxSize keeps its first MaxSize characters.
struct CompiledLayout
{
    static constexpr qsizetype MaxSize = 64;
    QString source;                // the layout it was made from
    char16_t chars[MaxSize] = {};
    int8_t parts[MaxSize] = {};
    qsizetype size = 0;
};
void compileLayout(QStringView layout, const char16_t (&letters)[3], CompiledLayout &into,
                   char16_t alias = 0);
void walkLayout(QStringView text, const CompiledLayout &layout, const bool (&takesLetters)[3],
                LayoutParts &parts);

// The value of a text of digits only; false for an empty text, any other character or a value
// beyond 64 bits.
bool digitsValue(QStringView text, int64_t &value);
// EnglishMonth: 1 to 12 for JAN ... DEC in any letter case, else 0.
int englishMonth(QStringView text);

// The general number form: at most `precision` significant digits (7 for single, 15 for
// double precision), no trailing zeros, scientific as 1.234568E+07 beyond the precision or
// below 1E-4. decimal is written in place of ".".
// A precision of 7 formats the value as a single-precision number.
QString generalNumber(double value, int precision, QChar decimal);
int formatGeneralNumber(char *buffer, double value, int precision, char decimal);   // 64 bytes
void appendGeneralNumber(QByteArray &out, double value, int precision, char decimal);
void appendGeneralNumber(QByteArray &out, float value, char decimal);

// Text appended as UTF-8; ASCII goes straight through.
void appendUtf8(QByteArray &out, QStringView text);
// Printed UTF-8 text as Windows-1252, for a device that takes it line by line (characters it
// lacks become '?'); ASCII stays as it is.
QByteArray ansiOfUtf8(const QByteArray &utf8);

} // namespace FieldText
