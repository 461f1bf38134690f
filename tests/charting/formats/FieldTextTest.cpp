/*
 * Compares FieldText's number formatting and parsing with the C library, and its field splitting
 * with a fixed table. printfGeneral and ours wrap the two formatters so that a test can compare
 * their strings directly. printf and strtod use the C library's current decimal point, so these
 * comparisons need that point to be '.'. The random tests use fixed seeds, which lets a failing
 * value be met again on the next run.
 */
#include "charting/formats/FieldText.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

namespace {

std::string printfGeneral(double value, int precision)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*G", precision, value);
    return buffer;
}

// The text is cut by the returned length, so the buffer need not end in a zero byte.
std::string ours(double value, int precision)
{
    char buffer[64];
    const int length = FieldText::formatGeneralNumber(buffer, value, precision, '.');
    return std::string(buffer, size_t(length));
}

// The fast general form must agree with printf's digit for digit, ties and carries included.
TEST(FieldTextTest, GeneralNumberFormMatchesPrintf)
{
    // 1.0078125 is exact in binary and at seven digits lies halfway between 1.007812 and 1.007813,
    // so it tests the tie rule. Values from 1e15 up make the fifteen-digit form switch to an
    // exponent.
    const double fixed[] = {1.23, 1.3, 123.45, 0.5, 12345678, 1234567.5, 12345675, 1.0078125,
                            9.9999997, 0.0001, 0.00001234, 1e-30, 3.4e38, 100, 999999.94,
                            -0.25, 1e15, 123456789012345678.0, 1.0 / 3.0};
    for (const double v : fixed) {
        SCOPED_TRACE(v);
        EXPECT_EQ(ours(v, 7), printfGeneral(double(float(v)), 7));
        EXPECT_EQ(ours(v, 15), printfGeneral(v, 15));
    }
    std::mt19937_64 random(12345);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    // With %G, seven digits switch to E form below 1E-04 and from 1E+07 up, and this range crosses
    // both limits.
    std::uniform_int_distribution<int> exponent(-12, 12);
    for (int i = 0; i < 200000; ++i) {
        const double v = mantissa(random) * std::pow(10.0, exponent(random));
        const float f = float(v);
        ASSERT_EQ(ours(f, 7), printfGeneral(double(f), 7)) << v;
        // Prices as typed: few decimals, in single precision.
        const float typed = float(std::round(v * 100) / 100);
        ASSERT_EQ(ours(typed, 7), printfGeneral(double(typed), 7)) << v;
        ASSERT_EQ(ours(v, 15), printfGeneral(v, 15)) << v;
    }
}

TEST(FieldTextTest, NumbersReadLikeStrtod)
{
    std::mt19937_64 random(54321);
    std::uniform_int_distribution<int> digits(1, 18);
    std::uniform_int_distribution<int> digit(0, 9);
    for (int i = 0; i < 100000; ++i) {
        std::string text;
        const int whole = digits(random);
        for (int d = 0; d < whole; ++d)
            text += char('0' + digit(random));
        // Odd rounds add a fraction, so up to 36 digits arrive, more than a double can hold, and
        // they must still round as strtod rounds them.
        if (i % 2) {
            text += '.';
            const int fraction = digits(random);
            for (int d = 0; d < fraction; ++d)
                text += char('0' + digit(random));
        }
        double value = 0;
        ASSERT_TRUE(FieldText::parseNumber(QString::fromLatin1(text.c_str()), {u'.', 0}, value)) << text;
        ASSERT_EQ(value, std::strtod(text.c_str(), nullptr)) << text;
    }
}

struct NumberCase
{
    const char *text;
    char16_t decimal, group;
    bool ok;
    double value;
};

// A number too large for a double is accepted as infinity and one too small as 0, while a form
// that breaks off, such as 1e, is refused. A group of 0 means no grouping, so 10,50 fails there.
const NumberCase numberCases[] = {
    {" 10.5 ", u'.', u',', true, 10.5},
    {"-1,234.5", u'.', u',', true, -1234.5},
    {"+3", u'.', u',', true, 3},
    {"1.234,5", u',', u'.', true, 1234.5},
    {",5", u'.', u',', false, 0},
    {"1e3", u'.', u',', true, 1000},
    {"1e", u'.', u',', false, 0},
    {"12abc", u'.', u',', false, 0},
    {"", u'.', u',', false, 0},
    {"-", u'.', u',', false, 0},
    {".5", u'.', u',', true, 0.5},
    {"10,50", u'.', 0, false, 0},
    {"1.5e400", u'.', u',', true, std::numeric_limits<double>::infinity()},
    {"-1e400", u'.', u',', true, -std::numeric_limits<double>::infinity()},
    {"1e-400", u'.', u',', true, 0},
    {"0.00e999", u'.', u',', true, 0},
    {"12345678901234567890", u'.', u',', true, 12345678901234567890.0},
};

TEST(FieldTextTest, NumbersInALocaleForm)
{
    for (const NumberCase &c : numberCases) {
        SCOPED_TRACE(c.text);
        double value = 0;
        EXPECT_EQ(FieldText::parseNumber(QString::fromLatin1(c.text), {c.decimal, c.group}, value), c.ok);
        if (c.ok) {
            EXPECT_EQ(value, c.value);
        }
    }
}

TEST(FieldTextTest, NextItem)
{
    // With collapse the last blank of a run separates, so a field followed by three blanks keeps
    // two of them. Quotes hide separators and stay in the field; an unclosed quote takes the rest.
    const struct { const char *text, *separator; bool collapse; const char *field, *rest; } cases[] = {
        {"a,b", ",", false, "a", "b"},
        {"\"a,b\",c", ",", false, "\"a,b\"", "c"},
        {"\"a,b", ",", false, "\"a,b", ""},
        {"a   b", " ", true, "a  ", "b"},
        {"a::b", "::", false, "a", "b"},
        {"ab", "", false, "ab", ""},
        {"a,", ",", false, "a", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // field and rest are views into this string, so it must outlive them.
        const QString text = QString::fromLatin1(c.text);
        QStringView rest = text;
        const QStringView field = FieldText::nextItem(rest, QString::fromLatin1(c.separator), c.collapse);
        EXPECT_EQ(field.toString(), QString::fromLatin1(c.field));
        EXPECT_EQ(rest.toString(), QString::fromLatin1(c.rest));
    }
}

} // namespace
