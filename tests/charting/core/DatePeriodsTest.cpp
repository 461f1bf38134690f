/*
 * Pins down how a period number or a typed text becomes a date written like 12-Mar-2008, and how a
 * From and To pair is checked. The clock is fixed first wherever today's date matters, and
 * settings such as the hour shift go through General::WriteIni before determineDate reads them.
 * Failure shows in two ways: determineDate gives an empty string, while checkDates gives a problem
 * naming the side, text and title. CoreFixture stands in each test for the surroundings, including
 * the presenter that answers error questions.
 */
#include "charting/core/DatePeriods.h"

#include "charting/core/General.h"
#include "tests/charting/core/CoreTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Utf16Text.h"

#include <gtest/gtest.h>

namespace {

TEST(DatePeriodsTest, PeriodsFromAFixedClock)
{
    CoreFixture f;
    Clock::setFixed(QDateTime(QDate(2008, 3, 12), QTime(5, 0)));
    EXPECT_EQ(Data::determineDate(0, QString()), s(u"12-Mar-2008"));
    // Ten hours before 05:00 on 12 March is 19:00 on 11 March, so period 0 becomes the 11th and
    // period 1 the 10th.
    General::WriteIni(s(u"General"), s(u"HourTimeDiff"), s(u"-10"));
    EXPECT_EQ(Data::determineDate(0, QString()), s(u"11-Mar-2008"));
    EXPECT_EQ(Data::determineDate(1, QString()), s(u"10-Mar-2008"));
    General::WriteIni(s(u"General"), s(u"HourTimeDiff"), QString());

    Clock::setFixed(QDateTime(QDate(2008, 3, 31), QTime(12, 0)));
    // February has no 31st, so a month back from 31 March stops at its last day, the 29th in the
    // leap year 2008.
    EXPECT_EQ(Data::determineDate(Data::kLastMonth, QString()), s(u"29-Feb-2008"));
    EXPECT_EQ(Data::determineDate(14, QString()), s(u"17-Mar-2008"));
    EXPECT_EQ(Data::determineDate(7, QString()), s(u"24-Mar-2008"));
}

TEST(DatePeriodsTest, BadHourShiftIsReported)
{
    CoreFixture f;
    General::WriteIni(s(u"General"), s(u"HourTimeDiff"), s(u"ten"));
    // The shift "ten" is not a number and raises error 13. The scripted Abort then leaves the
    // caller with an empty date instead of an unshifted one.
    f.presenter.answers = {ErrorAction::Abort};
    EXPECT_EQ(Data::determineDate(0, QString()), QString());
    ASSERT_EQ(f.presenter.asked.size(), 1u);
    EXPECT_TRUE(f.presenter.asked[0].startsWith(s(u"Data.DetermineDate#13")));
}

TEST(DatePeriodsTest, TypedDatesFollowTheLocaleOrder)
{
    CoreFixture f;
    // The month comes first here, so 3/4 is 4 March; under the British locale set below the same
    // text is 3 April.
    EXPECT_EQ(Data::determineDate(std::nullopt, s(u"3/4/2008")), s(u"04-Mar-2008"));
    // An entry mask nobody has filled in counts as no date, just as blanks do.
    EXPECT_EQ(Data::determineDate(Data::kTypedDate, s(u"__/__/__")), QString());
    EXPECT_EQ(Data::determineDate(std::nullopt, s(u"  ")), QString());
    // This fails in either order: there is no month 30 and no 30 February.
    EXPECT_EQ(Data::determineDate(std::nullopt, s(u"30/02/2008")), QString());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    EXPECT_EQ(Data::determineDate(std::nullopt, s(u"3/4/2008")), s(u"03-Apr-2008"));
    EXPECT_EQ(Data::determineDate(std::nullopt, s(u"05-Mar-08")), s(u"05-Mar-2008"));
}

TEST(DatePeriodsTest, DayAfterTheLastBullishPercentRun)
{
    CoreFixture f;
    // Without a stored run there is no day to count from, so the result is empty. The From and To
    // test relies on this for its lastCalc choice.
    EXPECT_EQ(Data::determineDate(Data::kLastBullishPDate, QString()), QString());
    General::WriteIni(s(u"BullishP"), s(u"LastDate"), s(u"05-Mar-08"));
    EXPECT_EQ(Data::determineDate(Data::kLastBullishPDate, QString()), s(u"06-Mar-2008"));
}

TEST(DatePeriodsTest, ChecksOfAFromToPair)
{
    CoreFixture f;
    const Data::ComboChoice none;
    const Data::ComboChoice typedBad{std::nullopt, QString(), s(u"30/02/2008")};
    const Data::ComboChoice lastCalc{Data::kLastBullishPDate, s(u"Last Bullish % Calculation"), QString()};

    auto problem = Data::checkDates(typedBad, none, QString(), QString());
    ASSERT_TRUE(problem);
    EXPECT_TRUE(problem->from);
    EXPECT_EQ(problem->text, s(u"The Date From you have specified is invalid."));
    EXPECT_EQ(problem->title, s(u"Invalid Date From"));

    problem = Data::checkDates(none, typedBad, QString(), QString());
    ASSERT_TRUE(problem);
    EXPECT_FALSE(problem->from);
    EXPECT_EQ(problem->title, s(u"Invalid Date To"));

    problem = Data::checkDates(lastCalc, none, QString(), QString());
    ASSERT_TRUE(problem);
    EXPECT_TRUE(problem->from);
    EXPECT_EQ(problem->title, s(u"Invalid Date From"));

    problem = Data::checkDates(none, none, s(u"12-Mar-2008"), s(u"11-Mar-2008"));
    ASSERT_TRUE(problem);
    EXPECT_EQ(problem->text, s(u"The Date To value cannot be less than the Date From value."));
    // Equal dates form a valid one-day range, and an empty From text is not compared at all.
    EXPECT_FALSE(Data::checkDates(none, none, s(u"12-Mar-2008"), s(u"12-Mar-2008")));
    EXPECT_FALSE(Data::checkDates(none, none, QString(), s(u"12-Mar-2008")));
}

} // namespace
