/*
 * Checks that CDate reads text, moves through the calendar and formats itself as expected. The
 * tests build dates from literals and compare them as yyyymmdd numbers or as formatted text. The
 * sliding window for two-digit years and the count of full years depend on the current day, so a
 * FixedClock is put in force before those dates are built.
 */
#include "downloader/base/CDate.h"

#include "tests/support/FixedClock.h"
#include "tests/support/QtPrinters.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

TEST(CDateTest, ReadsEightDigitText)
{
    const CDate date(u"20070102"_qs);
    ASSERT_TRUE(date.IsValid());
    EXPECT_EQ(date.ToInt(), 20070102);
    EXPECT_EQ(date.ToText(), u"20070102"_qs);
    EXPECT_EQ(date.DayOfWeek(), 2);
    EXPECT_EQ(date.GetDayNumber(), 2454103);
    EXPECT_EQ(date.FormatLong(), u"Tue Jan 02 2007"_qs);
    EXPECT_EQ(date.FormatLongFull(), u"Tuesday January 02 2007"_qs);
    EXPECT_EQ(date.FormatUrlDate(), u"02%2F01%2F2007"_qs);
    EXPECT_EQ(date.GetDayText(), u"02"_qs);
    // With seven digits the last one alone is the day, so 2007013 is 3 January. Six digits are
    // refused, and the invalid date then answers with 0, "0" and false.
    EXPECT_EQ(CDate(u"2007013"_qs).ToInt(), 20070103);
    EXPECT_FALSE(CDate(u"200713"_qs).IsValid());
    EXPECT_EQ(CDate(u"200713"_qs).GetDayText(), u"0"_qs);
    EXPECT_EQ(CDate(u"200713"_qs).ToInt(), 0);
    EXPECT_FALSE(CDate(u"200713"_qs).IsWeekend());
}

TEST(CDateTest, Arithmetic)
{
    CDate a(u"20070131"_qs);
    // February 2007 has no day 31, so the day is cut back to 28 instead of running over into
    // March.
    a.AddMonths(1);
    EXPECT_EQ(a.ToInt(), 20070228);
    CDate b(u"20080229"_qs);
    b.AddYears(1);
    EXPECT_EQ(b.ToInt(), 20090228);
    CDate c(u"20070315"_qs);
    c.SubtractMonths(14);
    EXPECT_EQ(c.ToInt(), 20060115);
    CDate d(u"20000301"_qs);
    d.SubtractDays(1);
    EXPECT_EQ(d.ToInt(), 20000229);
    CDate e(u"19000301"_qs);
    e.SubtractDays(1);
    EXPECT_EQ(e.ToInt(), 19000228);
    // Two-digit years follow the sliding window both ways.
    EXPECT_EQ(CDate(u"1/2/07"_qs, CDate::MonthDayYear).ToInt(), 20070102);
    {
        // In 2024 the window reaches ten years ahead: 34 is 2034, 35 is 1935.
        const FixedClock clock(QDateTime(QDate(2024, 6, 1), QTime(12, 0)));
        EXPECT_EQ(CDate(u"1/2/34"_qs, CDate::MonthDayYear).GetYear(), 2034);
        EXPECT_EQ(CDate(u"1/2/35"_qs, CDate::MonthDayYear).GetYear(), 1935);
    }
    EXPECT_EQ(CDate(u"01/02/07"_qs, CDate::MonthDayYY).FormatByMode(), u"01/02/07"_qs);
    EXPECT_EQ(CDate(u"1/2/1950"_qs, CDate::DayMonthYY).FormatByMode(), u"01/02/50"_qs);
    // A year outside the 1900s and 2000s keeps its four digits, since 50 already stands for 1950.
    EXPECT_EQ(CDate(u"1/2/1850"_qs, CDate::DayMonthYY).FormatByMode(), u"01/02/1850"_qs);
    EXPECT_TRUE(CDate(u"20070106"_qs).IsWeekend());
    EXPECT_TRUE(CDate(u"20070102"_qs).IsAfter(u"1/1/2007"_qs));
}

TEST(CDateTest, YearsSince)
{
    const FixedClock clock(QDateTime(QDate(2024, 3, 1), QTime(8, 30)));
    const CDate today;
    EXPECT_EQ(today.ToInt(), 20240301);
    // 29 February 2024 lies in between, so 365 days back is 2 March 2023, one day short of a full
    // year; 366 days back is 1 March 2023.
    EXPECT_EQ(CDate::FromDayNumber(today.GetDayNumber() - 365).YearsSince(), 0);
    EXPECT_EQ(CDate::FromDayNumber(today.GetDayNumber() - 366).YearsSince(), 1);
}

} // namespace
