/*
 * Checks number conversions with two rounding rules, half to even and half away from zero, along
 * with integer conversions that return no value on overflow and the reading of a number at the
 * start of a text. Half-away rounding is also compared with a slower reference that goes through
 * decimal text.
 */
#include "platform/runtime/VbNumbers.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

namespace {

TEST(VbNumbersTest, ConversionsRoundHalfToEvenAndFormatHalfAway)
{
    struct Case { double value; int digits; double even, away; };
    // The rules differ only on a half whose lower neighbour is even: 2.5 gives 2 or 3, while 1.5
    // gives 2 under both.
    const Case cases[] = {
        {0.5, 0, 0, 1},   {1.5, 0, 2, 2},     {2.5, 0, 2, 3},   {-2.5, 0, -2, -3},
        {1.25, 1, 1.2, 1.3}, {1.35, 1, 1.4, 1.4}, {123.456, 2, 123.46, 123.46},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_DOUBLE_EQ(VbNumbers::roundHalfEven(c.value, c.digits), c.even);
        EXPECT_DOUBLE_EQ(VbNumbers::roundHalfAway(c.value, c.digits), c.away);
    }
    // Format's halves are those of the shown decimal digits, also where the binary value
    // lies just below them.
    struct Shown { double value; int digits; double away; };
    for (const Shown &c : {Shown{2.675, 2, 2.68}, Shown{1.005, 2, 1.01}, Shown{-1.005, 2, -1.01},
                           Shown{12.34565, 4, 12.3457}, Shown{0.285, 2, 0.29},
                           Shown{1.0049999, 2, 1.0}, Shown{1234.5, 0, 1235}}) {
        SCOPED_TRACE(c.value);
        EXPECT_DOUBLE_EQ(VbNumbers::roundHalfAway(c.value, c.digits), c.away);
    }
}

// Values far from a half are rounded without the decimal text; they must round as the text
// of 15 significant digits does, over the magnitudes and places reports format.
TEST(VbNumbersTest, HalfAwayAgreesWithTheShownDigitsEverywhere)
{
    const auto shown = [](double value, int digits) {
        const double scale = std::pow(10.0, digits);
        // From 2^52 on a double has no fraction bits, so there is nothing to round.
        if (std::fabs(value * scale) >= 4503599627370496.0)
            return value;
        char text[40];
        // Fifteen digits hide the binary error: 1.005 * 100 is just below 100.5 but prints as
        // 100.5, which rounds to 101 and gives 1.01.
        std::snprintf(text, sizeof text, "%.15g", value * scale);
        return std::round(std::strtod(text, nullptr)) / scale;
    };
    // The fixed seed repeats the same values on each run, so a failure can be reproduced.
    std::mt19937_64 random(20261214);
    for (int i = 0; i < 200000; ++i) {
        const int digits = int(random() % 7);
        const double magnitude = std::pow(10.0, double(random() % 1600) / 100.0 - 5.0);
        double value = magnitude * (1.0 + double(random() % 1000000) / 1.0e6);
        if (i % 3 == 0)
            value = std::round(value * 10000.0) / 10000.0;   // ten-thousandths, as money is held
        if (random() % 2)
            value = -value;
        ASSERT_EQ(VbNumbers::roundHalfAway(value, digits), shown(value, digits))
            << value << " to " << digits << " places";
    }
}

TEST(VbNumbersTest, IntegerConversionsReportOverflow)
{
    // Rounding comes before the range check: 32767.4 fits, but 32767.5 goes to the even 32768, one
    // above the limit.
    EXPECT_EQ(VbNumbers::toInt16(32767.4), int16_t(32767));
    EXPECT_FALSE(VbNumbers::toInt16(32767.5).has_value());
    EXPECT_EQ(VbNumbers::toInt32(-2.5), -2);
    EXPECT_FALSE(VbNumbers::toInt32(3e9).has_value());
    EXPECT_EQ(VbNumbers::toInt64(3e9 + 0.5), int64_t(3000000000));
    EXPECT_EQ(VbNumbers::toInt64(-3e9 - 1.5), int64_t(-3000000002));
    EXPECT_FALSE(VbNumbers::toInt64(1e19).has_value());
}

TEST(VbNumbersTest, ValReadsTheLeadingNumber)
{
    struct Case { const char *text; double expected; };
    // Blanks are skipped, so " 1 2" reads as 12, and a comma ends the number; &H and &O introduce
    // hexadecimal and octal.
    const Case cases[] = {
        {"12abc", 12}, {" 1 2", 12}, {"&H1F", 31}, {"", 0}, {"abc", 0},
        {"-3.5e2x", -350}, {"1,5", 1}, {".5", 0.5}, {"&O17", 15},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(VbNumbers::val(QString::fromLatin1(c.text)), c.expected);
    }
}

} // namespace
