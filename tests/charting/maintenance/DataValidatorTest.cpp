/*
 * Tests the data validator in two layers. Tables of plain values feed its two static checks, one
 * for the jump between two values and one for the high and low of a bar. The fixture tests store
 * charts and bars, run the validator on the database file and compare the warnings by number,
 * text, date and order: 101 for a jump, 100 for a contradiction within a bar, 102 for a gap. A
 * recording progress object receives the validator's callbacks, and one test uses it to raise the
 * global abort flag in the middle of a walk.
 */
#include "charting/maintenance/DataValidator.h"

#include "charting/core/CorvaneGen.h"
#include "charting/maintenance/ValidatorProgress.h"
#include "tests/charting/datasources/ScriptedPresenter.h"
#include "tests/charting/maintenance/MaintenanceFixture.h"
#include "tests/support/QtPrinters.h"

#include <functional>

namespace {

// Keeps the reported texts and fractions in call order, so that a test can look at the last one.
class RecordingProgress : public ValidatorProgress
{
public:
    void SetStatusText(const QString &text) override { texts.append(text); }
    void SetStatus(float fraction) override { fractions.append(fraction); }
    void pumpMessages() override
    {
        // The count goes up before the callback runs, so a callback that sees pumps == 2 is inside
        // the second pump.
        ++pumps;
        if (onPump)
            onPump();
    }
    QStringList texts;
    QList<float> fractions;
    int pumps = 0;
    std::function<void()> onPump;
};

QVariant v(double value) { return value; }

TEST(DataValidatorTest, JumpThresholdGrowsBelowTen)
{
    struct Case { const char *name; QVariant previous, current; bool acceptable; };
    // The limit is 20 % for a previous value of 10 and 40 % for 5, and a change equal to the limit
    // passes: 10 to 12 is 20 %, 5 to 7 is 40 %. A fall is measured by its size, so 10 to 7.9, down
    // 21 %, is refused. A previous value of 0 or Null, or a current Null, leaves nothing to
    // compare, and the pair is accepted.
    const Case cases[] = {
        {"20 % from 10 up", v(10), v(12), true},
        {"above 20 %", v(10), v(12.5), false},
        {"40 % at 5, equal", v(5), v(7), true},
        {"above 40 % at 5", v(5), v(7.5), false},
        {"falls count too", v(10), v(7.9), false},
        {"previous 0", v(0), v(100), true},
        {"previous Null", QVariant(), v(100), true},
        {"current Null", v(10), QVariant(), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DataValidator::CheckData(c.previous, c.current), c.acceptable);
    }
}

TEST(DataValidatorTest, HighLowCheckReportsFirstContradiction)
{
    struct Case { const char *name; QVariant open, high, low, close; const char *expected; };
    // An empty text means no contradiction. A high of 0 or a Null low switches the whole check
    // off, so an open of 50 passes there. The bounds themselves are allowed: a close of 10 equals
    // the high of 10. The fourth row breaks two rules, as its open of 20 is also out of range, but
    // the text about high and low is the one returned.
    const Case cases[] = {
        {"consistent", v(9), v(10), v(8), v(10), ""},
        {"high 0", v(50), v(0), v(8), v(50), ""},
        {"low Null", v(50), v(10), QVariant(), v(50), ""},
        {"high below low first", v(20), v(10), v(12), v(11), "The high 10 is below the low 12."},
        {"open outside", v(11), v(10), v(8), v(9), "The open 11 is outside the high 10 and the low 8."},
        {"open 0 not checked", v(0), v(10), v(8), v(9), ""},
        {"close outside", v(9), v(10), v(8), v(7.5), "The close 7.5 is outside the high 10 and the low 8."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DataValidator::DoHighLowCheck(c.open, c.high, c.low, c.close),
                  QString::fromUtf8(c.expected));
    }
}

class DataValidatorRunTest : public MaintenanceFixture
{
protected:
    // A positive selector is a chart ID, a negative one the negated ID of a portfolio. The
    // validator is given a path and opens the database itself, so the fixture's connection is
    // closed for the run and opened again for later use. open() returns an error status, which is
    // why success is the false case.
    ValidatorResult run(int32_t selector, QDate from, QDate to, int16_t gap)
    {
        db.close();
        ValidatorResult result = DataValidator::Run(path, selector, from, to, gap, progress);
        EXPECT_FALSE(db.open(path));
        return result;
    }
    RecordingProgress progress;
};

TEST_F(DataValidatorRunTest, NoChartsGiveNoWarnings)
{
    // No chart has the ID 4242. The walk finds nothing to visit and still finishes normally, with
    // progress at 1 and nothing added to the caption.
    const ValidatorResult result = run(4242, {}, QDate(2024, 3, 1), 14);
    EXPECT_FALSE(result.aborted);
    EXPECT_TRUE(result.warnings.isEmpty());
    EXPECT_EQ(result.caption, QStringLiteral("Data Validator Report "));
    EXPECT_EQ(progress.fractions.last(), 1.0f);
}

TEST_F(DataValidatorRunTest, ListsJumpsContradictionsAndGapsInWalkOrder)
{
    const int64_t id = addChart(QStringLiteral("AAA"), QStringLiteral("Alpha"));
    addBar(id, QDate(2024, 1, 1), v(10), v(10), v(10), v(10));     // Monday
    addBar(id, QDate(2024, 1, 15), v(10), v(10), v(10), v(10));    // 14 days: no gap
    // Against 15 January the high and the close rise by 25 %, which gives two 101 warnings, while
    // the low stays at 10. The open rises by 30 % but gets no jump warning; it shows up in the
    // single 100, as 13 lies above the high of 12.5.
    addBar(id, QDate(2024, 1, 31), v(13), v(12.5), v(10), v(12.5)); // 16 days, jumps, open above high
    // If this bar were read, its fall to 1 would add jumps, and the final gap would shrink from 15
    // days to 12, which is within the limit.
    addBar(id, QDate(2024, 2, 3), v(1), v(1), v(1), v(1));          // Saturday: never read
    const ValidatorResult result = run(int32_t(id), {}, QDate(2024, 2, 15), 14);
    ASSERT_EQ(result.warnings.size(), 5);
    // Within one bar the jumps come first, then the contradiction, then the gap in front of it.
    // The gap at the end of the chart closes the list.
    const QList<int32_t> numbers{101, 101, 100, 102, 102};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(result.warnings[i].number, numbers[i]);
        EXPECT_EQ(result.warnings[i].code, QStringLiteral("AAA"));
        EXPECT_EQ(result.warnings[i].name, QStringLiteral("Alpha"));
    }
    EXPECT_EQ(result.warnings[0].text, QStringLiteral("The high changed from 10.00 to 12.50."));
    EXPECT_EQ(result.warnings[1].text, QStringLiteral("The close changed from 10.00 to 12.50."));
    EXPECT_EQ(result.warnings[3].date, QDate(2024, 1, 31));
    EXPECT_EQ(result.warnings[3].text, QStringLiteral("No data for more than 14 days."));
    // 15 days from the last weekday bar to To: the end-of-chart warning, dated To.
    EXPECT_EQ(result.warnings[4].date, QDate(2024, 2, 15));
}

TEST_F(DataValidatorRunTest, LeadInServesAsPreviousBarButIsNeverReported)
{
    const QDate from(2024, 3, 15);   // Friday
    const int64_t near = addChart(QStringLiteral("NEAR"));
    // Exactly 14 days before From, so the distance is no gap. High, low and close go from 1, 2 and
    // 1 to 10, which makes the three 101 warnings expected for NEAR.
    addBar(near, from.addDays(-14), v(1), v(1), v(2), v(1));       // contradiction in the lead-in
    addBar(near, from, v(10), v(10), v(10), v(10));                 // jump against the lead-in bar
    const int64_t far = addChart(QStringLiteral("FAR"));
    // 21 days exceed the limit of 14, so FAR gets one 102 dated From. The equal prices add no
    // jump.
    addBar(far, from.addDays(-21), v(10), v(10), v(10), v(10));    // before the lead-in
    addBar(far, from, v(10), v(10), v(10), v(10));
    const int64_t none = addChart(QStringLiteral("NONE"));
    const int32_t portfolio = addPortfolio({near, far, none});

    // From and To are the same day, so the warning for NONE, which has no bars, carries that date
    // too.
    const ValidatorResult result = run(-portfolio, from, from, 14);
    QStringList seen;
    for (const ValidatorWarning &w : result.warnings)
        seen.append(w.code + u' ' + QString::number(w.number) + u' ' + w.date.toString(Qt::ISODate));
    // The charts come in the order of their codes, FAR before NEAR, although NEAR was added first.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("FAR 102 2024-03-15"), QStringLiteral("NEAR 101 2024-03-15"),
                                 QStringLiteral("NEAR 101 2024-03-15"), QStringLiteral("NEAR 101 2024-03-15"),
                                 QStringLiteral("NONE 102 2024-03-15")}));
    EXPECT_TRUE(result.caption.startsWith(QStringLiteral("Data Validator Report ")));
}

TEST_F(DataValidatorRunTest, NoGapCheckWhenLimitIsZero)
{
    const int64_t id = addChart(QStringLiteral("AAA"));
    addBar(id, QDate(2020, 1, 6), v(10), v(10), v(10), v(10));
    // A limit of 0 turns off the warning at the end of the chart as well: here almost four years
    // pass after the only bar.
    EXPECT_TRUE(run(int32_t(id), {}, QDate(2024, 1, 1), 0).warnings.isEmpty());
}

TEST_F(DataValidatorRunTest, CancelLeavesNoReport)
{
    QList<int64_t> ids;
    for (int i = 0; i < 12; ++i)
        ids.append(addChart(QStringLiteral("C%1").arg(i, 2, 10, QChar(u'0'))));
    const int32_t portfolio = addPortfolio(ids);
    // No real pump count equals -1, so the last check also fails if the second pump never comes.
    int pumpsAtCancel = -1;
    progress.onPump = [&] {
        // Raising the flag inside a pump acts like a user who cancels during the walk. Seven of
        // the twelve charts are then still ahead, which a walk that ignored the flag would go on
        // to visit.
        if (progress.pumps == 2) {   // the first pump comes before the database opens
            CorvaneGen::gbAbort = true;
            pumpsAtCancel = progress.pumps;
        }
    };
    const ValidatorResult result = run(-portfolio, {}, QDate(2024, 1, 1), 14);
    EXPECT_TRUE(result.aborted);
    EXPECT_TRUE(result.warnings.isEmpty());
    EXPECT_EQ(progress.pumps, pumpsAtCancel);   // the walk stopped at the fifth chart
}

TEST_F(DataValidatorRunTest, EveryWarningIsListedBeyondThe16BitCount)
{
    // One contradiction on every weekday bar, more bars than a 16-bit counter holds.
    constexpr int kBars = 33000;
    const int64_t id = addChart(QStringLiteral("AAA"), QStringLiteral("Alpha"));
    // A single transaction spares a commit for each of the 33000 bars.
    ASSERT_FALSE(db.beginTrans());
    // 2 January 1950 is a Monday, and from a Friday the step is 3 days, so no bar falls on a
    // weekend. Such a bar would not be read, and the number of warnings would come out short.
    QDate day(1950, 1, 2);
    for (int bar = 0; bar < kBars; day = day.addDays(day.dayOfWeek() == 5 ? 3 : 1), ++bar)
        addBar(id, day, v(11), v(10), v(12), v(11));
    ASSERT_FALSE(db.commitTrans());
    // Created before the run, so that an error shown during it would appear in locations.
    ScriptedPresenter presenter(ErrorAction::Abort);
    // Every bar has the same prices and the gap limit is 0, so neither jumps nor gaps mix with the
    // contradiction of high 10 below low 12. After the loop, day is one step past the last bar, so
    // To covers them all. The result must exceed 32767, the highest signed 16-bit number.
    const ValidatorResult result = run(int32_t(id), {}, day, 0);
    EXPECT_EQ(result.warnings.size(), kBars);
    EXPECT_FALSE(result.aborted);
    EXPECT_TRUE(presenter.locations.isEmpty());
}

} // namespace
