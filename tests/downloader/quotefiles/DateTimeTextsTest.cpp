/*
 * Checks the conversions between date and time texts and the packed values they stand for, such as
 * 20100510 for a day and 160500 for a time. Both directions are covered, by pattern and for a few
 * fixed server forms. Expected values are literals wherever the century is settled; where it
 * shifts with the current date, windowed() builds them through OleDate, so those checks don't
 * expire.
 */
#include "downloader/quotefiles/DateTimeTexts.h"

#include "platform/runtime/OleDate.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace DateTimeTexts;

namespace {

// The year that the sliding window gives a two-digit year today.
int windowed(int twoDigits, int restOfDate)
{
    // restOfDate is month * 100 + day without a leading zero: 5 January is 105, because 0105 would
    // be an octal literal in C++. If 25 expands to 2025, the result is 20250105.
    return OleDate::expandTwoDigitYear(twoDigits) * 10000 + restOfDate;
}

TEST(DateTimeTextsTest, FormatsDatesAndTimesByPattern)
{
    struct Case { const char *pattern, *expected; };
    const Case cases[] = {
        {"DD-MMM-YYYY", "10-MAY-2010"}, {"MM/DD/YY", "05/10/10"}, {"YYMMDD", "100510"},
        {"DD.MM.YYYY", "10.05.2010"}, {"YYYYMMDD", "20100510"}, {"MMM-DD-YYYY", "MAY-10-2010"},
        {"", ""},
    };
    // The trace adds the pattern to a failure message, as all cases share one EXPECT line.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(FormatDateByTokens(QString::fromLatin1(c.pattern), u"20100510"_qs), QString::fromLatin1(c.expected));
    }
    // MM means minutes here but months in the date patterns. Seconds that the pattern doesn't ask
    // for are dropped.
    EXPECT_EQ(FormatTimeByPattern(u"HH:MM"_qs, u"093000"_qs), u"09:30"_qs);
    EXPECT_EQ(FormatTimeByPattern(u"HHMMSS"_qs, u"160500"_qs), u"160500"_qs);
    EXPECT_EQ(FormatTimeByPattern(u"HH:MM:SS"_qs, u"160507"_qs), u"16:05:07"_qs);
}

TEST(DateTimeTextsTest, MonthNamesBothWays)
{
    EXPECT_EQ(MonthAbbrev(1), u"JAN"_qs);
    EXPECT_EQ(MonthAbbrev(12), u"DEC"_qs);
    // Numbers just outside 1 to 12 must give a text, not a read beyond the names.
    EXPECT_EQ(MonthAbbrev(0), u"Unknown"_qs);
    EXPECT_EQ(MonthAbbrev(13), u"Unknown"_qs);
    EXPECT_EQ(MonthNumberFromAbbrev(u"may"_qs), u"05"_qs);
    // A text that is no known month name comes back in upper case, so a month already given in
    // digits passes through.
    EXPECT_EQ(MonthNumberFromAbbrev(u"07"_qs), u"07"_qs);
    EXPECT_EQ(MonthNumberFromAbbrev(u"xyz"_qs), u"XYZ"_qs);
}

TEST(DateTimeTextsTest, ServerDateForms)
{
    EXPECT_EQ(ParseDdMmmYyDate(u"5-Jan-10"_qs), 20100105);
    EXPECT_EQ(ParseDdMmmYyDate(u"  05-Jan-10"_qs), 20100105);
    // German month names count as well, here März and below Oktober.
    EXPECT_EQ(ParseDdMmmYyDate(u"05-M\u00e4r-99"_qs), 19990305);
    // Without a day the date falls on the first of the month.
    EXPECT_EQ(ParseDdMmmYyDate(u"Jan-10"_qs), 20100101);
    EXPECT_EQ(ParseDdMmmYyDate(u"1-Okt-09"_qs), 20091001);
    // The sliding window, not a fixed limit of 20.
    EXPECT_EQ(ParseDdMmmYyDate(u"5-Jan-25"_qs), windowed(25, 105));
    EXPECT_EQ(ParseUsDate(u"12/31/2009"_qs), 20091231);
    EXPECT_EQ(ParseUsDate(u"1/2/2010"_qs), 20100102);
    // Two-digit years by the sliding window too.
    EXPECT_EQ(ParseUsDate(u"5/10/10"_qs), 20100510);
    EXPECT_EQ(ParseUsDate(u"12/31/99"_qs), 19991231);
    EXPECT_EQ(ParseUsDate(u"1/2/31"_qs), windowed(31, 102));
}

TEST(DateTimeTextsTest, AmPmTimes)
{
    struct Case { const char *text; int expected; };
    // Hour 12 is the special case: 12:30AM is hour 0, so 0 * 10000 + 30 * 100 = 3000, while
    // 12:30PM stays at 12. Other PM hours gain 12, so 4:05PM gives 160500.
    const Case cases[] = {
        {"4:05PM", 160500}, {"12:30PM", 123000}, {"12:30AM", 3000}, {"9:30AM", 93000}, {"12:00AM", 0},
        {"11:59PM", 235900}, {"4:00pm", 160000}, {"12:30am", 3000}, {"9:30am", 93000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseAmPmTime(QString::fromLatin1(c.text)), c.expected);
    }
}

TEST(DateTimeTextsTest, DatesByLetterPattern)
{
    // Fields may be shorter than their letters, so the separators must end them, not fixed
    // positions. Pattern letters work in either case.
    EXPECT_EQ(ParseDateByPattern(u"5.3.2010"_qs, u"dd.MM.yyyy"_qs), 20100305);
    EXPECT_EQ(ParseDateByPattern(u"05-JAN-10"_qs, u"dd-mmm-yy"_qs), 20100105);
    EXPECT_EQ(ParseDateByPattern(u"05-jan-10"_qs, u"dd-mmm-yy"_qs), 20100105);
    EXPECT_EQ(ParseDateByPattern(u"01/02/31"_qs, u"mm/dd/yy"_qs), windowed(31, 102));
    EXPECT_EQ(ParseDateByPattern(u"01/02/99"_qs, u"mm/dd/yy"_qs), 19990102);
    EXPECT_EQ(ParseDateByPattern(u"2010-05-10"_qs, u"YYYY-MM-DD"_qs), 20100510);
    EXPECT_EQ(ParseDateByPattern(u"20100510"_qs, u"YYYYMMDD"_qs), 20100510);
    // A text longer than its pattern stops at the pattern's end.
    EXPECT_EQ(ParseDateByPattern(u"10.05.2010 extra"_qs, u"dd.mm.yyyy"_qs), 20100510);
}

TEST(DateTimeTextsTest, DatesByTokenPattern)
{
    struct Case { const char *pattern, *text, *expected; };
    // The last case has no separators and lacks its leading zero: 51210 is read as 051210, which
    // is month 05, day 12, year 10.
    const Case cases[] = {
        {"MM/DD/YYYY", "5/3/2010", "20100503"},
        {"MM/DD/YYYY", "12/5/2010", "20101205"},
        {"MM/DD/YYYY", "5/12/2010", "20100512"},
        {"DD-MMM-YY", "5-Jan-10", "20100105"},
        {"DD-MMM-YY", "05-JAN-10", "20100105"},
        {"DD-MMM-YYYY", "05-MAY-2010", "20100505"},
        {"YYYY-MM-DD", "2010-05-10", "20100510"},
        {"YYYYMMDD", "20100510", "20100510"},
        {"DD.MM.YY", "10.05.99", "19990510"},
        {"MMDDYY", "51210", "20100512"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ConvertDateByTokens(QString::fromLatin1(c.pattern), QString::fromLatin1(c.text)),
                  QString::fromLatin1(c.expected));
    }
    // This conversion returns text, hence the number is turned into a string for comparison.
    EXPECT_EQ(ConvertDateByTokens(u"YYMMDD"_qs, u"400101"_qs), QString::number(windowed(40, 101)));
}

} // namespace
