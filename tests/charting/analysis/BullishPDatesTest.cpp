/*
 * Checks how BullishP::GenerateDates turns a period, a frequency and a weekday or day of month
 * into a list of dates, and what the user is told or asked when that list is empty. Dates go in as
 * OLE date doubles, and the table test turns the results back into QDate before comparing.
 * AnsweringWindows takes the place of the message boxes: it records the texts and gives a fixed
 * yes or no, so a test can tell an offer from a plain message.
 */
#include "charting/analysis/BullishP.h"
#include "charting/analysis/IBullishPWindows.h"
#include "charting/core/Language.h"
#include "platform/runtime/OleDate.h"
#include "tests/support/QtPrinters.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

class AnsweringWindows : public IBullishPWindows
{
public:
    explicit AnsweringWindows(bool yes = false) : m_yes(yes) {}
    void showMessage(const QString &text, const QString &title, Icon icon) override
    {
        messages.append(text);
        titles.append(title);
        lastIcon = icon;
    }
    bool askYesNo(const QString &text, const QString &title) override
    {
        questions.append(text);
        titles.append(title);
        return m_yes;
    }
    QStringList messages, questions, titles;
    // Starts as Warning, so a Critical seen by a test can only have come from a showMessage call.
    Icon lastIcon = Icon::Warning;

private:
    bool m_yes;
};

double day(int y, int m, int d)
{
    return OleDate::fromDate(QDate(y, m, d));
}

QList<QDate> asDates(const QList<double> &days)
{
    QList<QDate> out;
    for (double d : days)
        out.append(OleDate::toDate(d));
    return out;
}

struct DatesCase
{
    const char *name;
    QDate from, to;
    // Frequency 1 is daily, 2 weekly and 3 monthly. Weekdays run from 1 for Sunday to 7 for
    // Saturday.
    int frequency, weekday, dayOfMonth;
    QList<QDate> expected;
};

TEST(BullishPDatesTest, BuildsDailyWeeklyAndMonthlyDates)
{
    // A day past the month's end becomes its last day, and a weekend then moves back to Friday:
    // the 31st in February 2004 becomes Sunday the 29th, then Friday the 27th. That move may leave
    // the period, as From on Sunday 30 April 2006 yields 28 April. Starting on 10 January with day
    // 3 gives 3 February alone, although 3 March also lies before To.
    const DatesCase cases[] = {
        {"daily skips the weekend", {2004, 3, 5}, {2004, 3, 8}, 1, 0, 0, {{2004, 3, 5}, {2004, 3, 8}}},
        {"weekly on Wednesday", {2004, 3, 1}, {2004, 3, 14}, 2, 4, 0, {{2004, 3, 3}, {2004, 3, 10}}},
        {"weekly on Sunday", {2004, 3, 1}, {2004, 3, 31}, 2, 1, 0, {}},
        {"weekly on Saturday", {2004, 3, 1}, {2004, 3, 31}, 2, 7, 0, {}},
        {"monthly on the 31st", {2004, 1, 1}, {2004, 5, 31}, 3, 0, 31,
         {{2004, 1, 30}, {2004, 2, 27}, {2004, 3, 31}, {2004, 4, 30}, {2004, 5, 31}}},
        {"monthly cursor starts next month", {2004, 1, 10}, {2004, 3, 5}, 3, 0, 3, {{2004, 2, 3}}},
        {"monthly weekend moved back before From", {2006, 4, 30}, {2006, 5, 31}, 3, 0, 30,
         {{2006, 4, 28}, {2006, 5, 30}}},
        {"unknown frequency", {2004, 3, 1}, {2004, 3, 31}, 4, 0, 1, {}},
        {"To before From", {2004, 3, 8}, {2004, 3, 1}, 1, 0, 0, {}},
    };
    for (const DatesCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QList<double> dates = BullishP::GenerateDates(
            OleDate::fromDate(c.from), OleDate::fromDate(c.to), c.frequency, int16_t(c.weekday),
            int16_t(c.dayOfMonth), true, nullptr);
        EXPECT_EQ(asDates(dates), c.expected);
    }
}

TEST(BullishPDatesTest, OffersTheLastWeekdayBeforeAnEmptyDailyPeriod)
{
    QString code = QStringLiteral("0409");
    ASSERT_TRUE(Language::InitialiseLanguage(QString::fromUtf8(CORVANE_SOURCE_DIR) + QStringLiteral("/resources"), code));
    const double saturday = day(2004, 3, 6);
    for (bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        AnsweringWindows windows(yes);
        const QList<double> dates = BullishP::GenerateDates(saturday, saturday, 1, 0, 0, false, &windows);
        ASSERT_EQ(windows.questions.size(), 1);
        EXPECT_TRUE(windows.questions.first().contains(QStringLiteral("Friday, 05 March")));
        EXPECT_EQ(windows.titles.first(), QStringLiteral("No Dates to be Calculated"));
        EXPECT_EQ(dates, yes ? QList<double>{day(2004, 3, 5)} : QList<double>{});
    }

    AnsweringWindows quiet(true);
    // With the sixth argument true the same empty period passes in silence, even though this
    // window would answer yes.
    EXPECT_TRUE(BullishP::GenerateDates(saturday, saturday, 1, 0, 0, true, &quiet).isEmpty());
    EXPECT_TRUE(quiet.questions.isEmpty());

    // Weekly offers the weekday before From too, whatever weekday was asked for.
    AnsweringWindows weekly(true);
    EXPECT_EQ(BullishP::GenerateDates(day(2004, 3, 8), day(2004, 3, 9), 2, 4, 0, false, &weekly),
              QList<double>{day(2004, 3, 5)});
}

TEST(BullishPDatesTest, TellsOfNoMonthlyDatesWithoutAnOffer)
{
    // Day 5 misses 10 to 20 March in the monthly case, and 0 is no known frequency. The window
    // would say yes, so a date that was offered would show up in the result.
    for (int frequency : {3, 0}) {
        SCOPED_TRACE(frequency);
        AnsweringWindows windows(true);
        EXPECT_TRUE(BullishP::GenerateDates(day(2004, 3, 10), day(2004, 3, 20), frequency, 0, 5,
                                            false, &windows).isEmpty());
        EXPECT_TRUE(windows.questions.isEmpty());
        ASSERT_EQ(windows.messages.size(), 1);
        EXPECT_TRUE(windows.messages.first().startsWith(QStringLiteral("There are no dates")));
        EXPECT_EQ(windows.lastIcon, IBullishPWindows::Icon::Critical);
    }
}

} // namespace
