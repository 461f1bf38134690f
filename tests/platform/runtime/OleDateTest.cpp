/*
 * Pins the conversion between dates and day numbers, whose fraction is the time of day, and the
 * century chosen for two-digit years.
 */
#include "platform/runtime/OleDate.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(OleDateTest, DayNumbersCountFromTheEpoch)
{
    EXPECT_DOUBLE_EQ(OleDate::fromDate(QDate(1899, 12, 30)), 0.0);
    EXPECT_DOUBLE_EQ(OleDate::fromDate(QDate(2000, 1, 1)), 36526.0);
    EXPECT_DOUBLE_EQ(OleDate::fromDateTime(QDate(2000, 1, 1), QTime(18, 0)), 36526.75);
    EXPECT_EQ(OleDate::toDate(36526.75), QDate(2000, 1, 1));
    EXPECT_EQ(OleDate::toTime(36526.75), QTime(18, 0));
    // This is 8.64 ms before midnight, so it rounds up into the next day.
    EXPECT_EQ(OleDate::toDate(36526.9999999), QDate(2000, 1, 2));
}

TEST(OleDateTest, TwoDigitYearsSlideTenYearsAhead)
{
    // 2026 + 10 = 2036 is the last year ahead; 37 falls back to 1937.
    EXPECT_EQ(OleDate::expandTwoDigitYear(36, 2026), 2036);
    EXPECT_EQ(OleDate::expandTwoDigitYear(37, 2026), 1937);
    EXPECT_EQ(OleDate::expandTwoDigitYear(0, 2026), 2000);
    EXPECT_EQ(OleDate::expandTwoDigitYear(99, 2026), 1999);
}

} // namespace
