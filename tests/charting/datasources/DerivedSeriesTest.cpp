/*
 * Checks two kinds of series computed from other series: daily bars gathered into weekly or
 * monthly ones, and the ratio of a chart's closes to a market's closes, times a multiplier. The
 * helpers put bars into an in-memory series, hand it to the object under test and read the result
 * twice, field by field through the cursor and at once through ReadAllBars, so that both ways must
 * agree. One test feeds the ratio series into the weekly one. A missing value is PriceBar::Null in
 * a bar and a Null Variant in a field.
 */
#include "charting/datasources/MEMRSChartData.h"
#include "charting/datasources/MarketAverageCache.h"
#include "charting/datasources/MemoryBarSeries.h"
#include "charting/datasources/RelStrength.h"

#include "tests/charting/datasources/ScriptedPresenter.h"
#include "tests/charting/datasources/StandInSources.h"
#include "platform/runtime/OleDate.h"

#include "tests/charting/datasources/VariantPrinter.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Marks a missing price, volume or date in the tables below. expectSame looks for it with
// PriceBar::isNull instead of comparing numbers.
constexpr double N = PriceBar::Null;

// OLE dates count days, so whole dates compare exactly as doubles and adding 1 gives the next day.
double day(int y, int m, int d)
{
    return OleDate::fromDate(QDate(y, m, d));
}

PriceBar bar(double date, double open, double high, double low, double close, double volume)
{
    PriceBar b;
    b.date = date;
    b.open = open;
    b.high = high;
    b.low = low;
    b.close = close;
    b.volume = volume;
    return b;
}

// All four prices are the same, and the default volume of 100 is where sums such as 200 come from.
PriceBar closeBar(double date, double close, double volume = 100)
{
    return bar(date, close, close, close, close, volume);
}

// The bars move into a shared constant vector, so the series does not depend on the caller's copy.
std::unique_ptr<IRSChartData> series(PriceBars bars)
{
    return std::make_unique<MemoryBarSeries>(std::make_shared<const PriceBars>(std::move(bars)));
}

// The source series is handed over with the call, so the caller has nothing to keep alive beside
// the returned object.
std::unique_ptr<MEMRSChartData> compress(PriceBars bars, bool weekly, bool monthly = false)
{
    auto mem = std::make_unique<MEMRSChartData>();
    mem->Initialise(series(std::move(bars)), weekly, monthly);
    return mem;
}

// The bars by the field walk, so both the Variant and the typed road are checked.
PriceBars walk(IRSChartData &data)
{
    PriceBars out;
    for (data.MoveFirst(); !data.IsEOF(); data.MoveNext()) {
        PriceBar b;
        auto num = [&](int f) {
            const Variant v = data.GetData(f);
            return v.isNull() ? N : v.toDouble();
        };
        // Fields 2 to 5 are open, high, low and close, 6 is the date and 7 the volume.
        b.open = num(2);
        b.high = num(3);
        b.low = num(4);
        b.close = num(5);
        b.date = num(6);
        b.volume = num(7);
        out.push_back(b);
    }
    return out;
}

void expectSame(double actual, double expected, const char *what)
{
    SCOPED_TRACE(what);
    if (PriceBar::isNull(expected))
        EXPECT_TRUE(PriceBar::isNull(actual)) << actual;
    else
        EXPECT_DOUBLE_EQ(actual, expected);
}

// An ASSERT in here leaves this helper but not the calling test. The size checks keep the loops
// from reading past the end of either vector.
void expectBars(IRSChartData &data, const PriceBars &expected)
{
    const PriceBars got = walk(data);
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_EQ(data.RecordCount(), int32_t(expected.size()));
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        expectSame(got[i].date, expected[i].date, "date");
        expectSame(got[i].open, expected[i].open, "open");
        expectSame(got[i].high, expected[i].high, "high");
        expectSame(got[i].low, expected[i].low, "low");
        expectSame(got[i].close, expected[i].close, "close");
        expectSame(got[i].volume, expected[i].volume, "volume");
    }
    PriceBars typed;
    // The walk has left the cursor at the end, so this also checks that ReadAllBars gives all bars
    // from there.
    data.ReadAllBars(typed);
    ASSERT_EQ(typed.size(), expected.size());
    for (size_t i = 0; i < typed.size(); ++i) {
        SCOPED_TRACE(i);
        expectSame(typed[i].close, expected[i].close, "typed close");
        expectSame(typed[i].date, expected[i].date, "typed date");
    }
}

// 2004-03-01 was a Monday.
TEST(MEMRSChartDataTest, WeeklyBarsAreDatedFridayWithTheirOpenHighLowCloseVolume)
{
    // The open 10 is Monday's, the high 15 Tuesday's, the low 8 Wednesday's and the close 10.25
    // Friday's; the volumes 100 + 200 + 300 + 400 + 500 make 1500. The record of 8 March starts a
    // week that does not reach its Friday, so it gives no bar.
    PriceBars week = {
        bar(day(2004, 3, 1), 10, 12, 9, 11, 100),
        bar(day(2004, 3, 2), 11, 15, 10, 14, 200),
        bar(day(2004, 3, 3), 14, 14, 8, 9, 300),
        bar(day(2004, 3, 4), 9, 10, 8.5, 9.5, 400),
        bar(day(2004, 3, 5), 9.5, 11, 9, 10.25, 500),
        bar(day(2004, 3, 8), 10, 10, 10, 10, 1),
    };
    auto mem = compress(week, true);
    expectBars(*mem, {bar(day(2004, 3, 5), 10, 15, 8, 10.25, 1500)});
    EXPECT_FALSE(mem->IsEditable());
    // This relies on expectBars having walked the cursor to the end.
    EXPECT_EQ(mem->GetData(1), Variant()) << "at the end every field is Empty";
}

TEST(MEMRSChartDataTest, PeriodEdgesFollowTheCalendar)
{
    struct Case
    {
        const char *name;
        PriceBars input;
        bool monthly;
        std::vector<double> expectedDates;
    };
    // A period gives its bar when a record of a later period follows, or when the last record
    // falls on the period's closing day. The date is the calendar one even if no record has it: a
    // record of 1 March gives Friday 5 March, and one of 27 February gives 29 February, as 2004 is
    // a leap year.
    const Case cases[] = {
        {"empty source", {}, false, {}},
        {"ends on a Wednesday: the open week gives no bar",
         {closeBar(day(2004, 3, 1), 1), closeBar(day(2004, 3, 8), 2), closeBar(day(2004, 3, 10), 3)},
         false, {day(2004, 3, 5)}},
        {"ends on a Friday: the last week gives a bar",
         {closeBar(day(2004, 3, 1), 1), closeBar(day(2004, 3, 12), 2)},
         false, {day(2004, 3, 5), day(2004, 3, 12)}},
        {"Friday a holiday: the week is still dated Friday",
         {closeBar(day(2004, 3, 4), 1), closeBar(day(2004, 3, 8), 2), closeBar(day(2004, 3, 12), 3)},
         false, {day(2004, 3, 5), day(2004, 3, 12)}},
        {"a Saturday belongs to the following week",
         {closeBar(day(2004, 3, 5), 1), closeBar(day(2004, 3, 6), 2), closeBar(day(2004, 3, 12), 3)},
         false, {day(2004, 3, 5), day(2004, 3, 12)}},
        {"a gap of weeks gives no empty bars",
         {closeBar(day(2004, 3, 1), 1), closeBar(day(2004, 3, 26), 2)},
         false, {day(2004, 3, 5), day(2004, 3, 26)}},
        {"ends on 31 March: March bar",
         {closeBar(day(2004, 2, 27), 1), closeBar(day(2004, 3, 31), 2)},
         true, {day(2004, 2, 29), day(2004, 3, 31)}},
        {"ends on 29 March: no March bar",
         {closeBar(day(2004, 2, 27), 1), closeBar(day(2004, 3, 29), 2)},
         true, {day(2004, 2, 29)}},
        {"a skipped month gives no bar",
         {closeBar(day(2004, 1, 15), 1), closeBar(day(2004, 3, 15), 2), closeBar(day(2004, 4, 1), 3)},
         true, {day(2004, 1, 31), day(2004, 3, 31)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Weekly is the opposite of monthly here, because with both flags set the weekly one would
        // win.
        auto mem = compress(c.input, !c.monthly, c.monthly);
        const PriceBars got = walk(*mem);
        std::vector<double> dates;
        for (const PriceBar &b : got)
            dates.push_back(b.date);
        EXPECT_EQ(dates, c.expectedDates);
        EXPECT_EQ(mem->RecordCount(), int32_t(c.expectedDates.size()));
    }
}

TEST(MEMRSChartDataTest, MissingValuesAndVolumeSums)
{
    // Each week below ends on this Friday, so its bar is complete without a later record.
    const double fri = day(2004, 3, 5);
    struct Case
    {
        const char *name;
        PriceBars week;   // Monday to Friday of one week
        PriceBar expected;
    };
    // An open or low of 0 gives way to the next value, so the opens Null, 0 and 4.25 give 4.25.
    // Prices are rounded, 1.23456 to 1.2346 and 1.23454 to 1.2345. The sum 3000000000 + 1000 lies
    // beyond a signed 32-bit integer, so volumes need a wider type.
    const Case cases[] = {
        {"a Null open then opens: the first open counts; an open of 0 is replaced",
         {bar(day(2004, 3, 1), N, 5, 4, 4.5, 1), bar(day(2004, 3, 2), 0, 5, 4, 4.5, 1),
          bar(fri, 4.25, 5, 4, 4.5, 1)},
         bar(fri, 4.25, 5, 4, 4.5, 3)},
        {"all highs Null and a volume summing to 0 read as Null",
         {bar(day(2004, 3, 1), 1, N, 1, 1, 0), bar(fri, 1, N, 1, 1, N)},
         bar(fri, 1, N, 1, 1, N)},
        {"a low of 0 is replaced by the next low",
         {bar(day(2004, 3, 1), 1, 2, 0, 1, 1), bar(fri, 1, 2, 0.5, 1, 1)},
         bar(fri, 1, 2, 0.5, 1, 2)},
        {"volumes beyond 32 bits sum exactly",
         {bar(day(2004, 3, 1), 1, 1, 1, 1, 3000000000.0), bar(fri, 1, 1, 1, 1, 1000)},
         bar(fri, 1, 1, 1, 1, 3000001000.0)},
        {"prices are kept to four decimals",
         {bar(fri, 1.23456, 1.23456, 1.23456, 1.23454, 1)},
         bar(fri, 1.2346, 1.2346, 1.2346, 1.2345, 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto mem = compress(c.week, true);
        expectBars(*mem, {c.expected});
    }
}

TEST(MEMRSChartDataTest, WeeklyWinsAndBothFlagsOffMeansWeekly)
{
    // Monday and Friday of one week complete that week but leave March open, so a count of 1 or 0
    // shows which period was used.
    const PriceBars input = {closeBar(day(2004, 3, 1), 1), closeBar(day(2004, 3, 5), 2)};
    EXPECT_EQ(compress(input, true, true)->RecordCount(), 1);
    EXPECT_EQ(compress(input, false, false)->RecordCount(), 1);
    EXPECT_EQ(compress(input, false, true)->RecordCount(), 0) << "March still open";
}

TEST(MEMRSChartDataTest, AbortedLoadKeepsOnlyTheStoredBars)
{
    ScriptedPresenter presenter(ErrorAction::Abort);
    // The record of 8 March closes the first week, and its bar is stored. The Null date then
    // raises the error, and Abort ends the load: the second week, still open, is dropped and 19
    // March is not reached.
    const PriceBars input = {closeBar(day(2004, 3, 1), 1), closeBar(day(2004, 3, 8), 2),
                             closeBar(N, 3), closeBar(day(2004, 3, 19), 4)};
    auto mem = compress(input, true);
    EXPECT_EQ(mem->RecordCount(), 1);
    EXPECT_EQ(walk(*mem).size(), 1u);
    EXPECT_EQ(presenter.locations, QStringList{QStringLiteral("MEMRSChartData.LoadData")});
}

TEST(MEMRSChartDataTest, IgnoredNullDateCountsTheRecordIntoTheOpenPeriod)
{
    ScriptedPresenter presenter(ErrorAction::Ignore);
    // With Ignore the undated record joins the week at hand: volumes 10 + 20 + 30 = 60, low 1 from
    // the first record, high and close 4 from the last.
    const PriceBars input = {closeBar(day(2004, 3, 1), 1, 10), closeBar(N, 3, 20),
                             closeBar(day(2004, 3, 5), 4, 30)};
    auto mem = compress(input, true);
    expectBars(*mem, {bar(day(2004, 3, 5), 1, 4, 1, 4, 60)});
}

TEST(MEMRSChartDataTest, RelativeStrengthSourceGivesNullOpenHighLow)
{
    // The ratios are 25 / 2000 * 1000 = 12.5 and 30 / 2000 * 1000 = 15, so the week closes at 15.
    // A ratio has no open, high or low, and the weekly bar must keep these Null instead of making
    // them 0.
    auto rs = std::make_unique<RelStrength>();
    rs->Initialise(series({closeBar(day(2004, 3, 1), 25), closeBar(day(2004, 3, 5), 30)}),
                   series({closeBar(day(2004, 3, 1), 2000), closeBar(day(2004, 3, 5), 2000)}), 1000);
    MEMRSChartData mem;
    mem.Initialise(std::move(rs), true, false);
    expectBars(mem, {bar(day(2004, 3, 5), N, N, N, 15, 200)});
}

TEST(RelStrengthTest, JoinsTheSeriesOnCommonDates)
{
    const double d1 = day(2004, 3, 1), d2 = day(2004, 3, 2), d3 = day(2004, 3, 3), d4 = day(2004, 3, 4);
    struct Case
    {
        const char *name;
        PriceBars chart, market;
        PriceBars expected;   // date, close and volume matter
    };
    // The close is chart / market * 1000, so 25 against 2000 gives 12.5, and the volume is the
    // chart's 7, not the market's 1. In the second case d1 and d3 have no partner and drop out. A
    // market close of 0 cannot be divided by: the close becomes Null, but the row stays with its
    // date and volume.
    const Case cases[] = {
        {"identical dates", {closeBar(d1, 25, 7), closeBar(d2, 50, 8)},
         {closeBar(d1, 2000, 1), closeBar(d2, 2000, 1)},
         {bar(d1, N, N, N, 12.5, 7), bar(d2, N, N, N, 25, 8)}},
        {"dates only one side has are skipped", {closeBar(d1, 1), closeBar(d2, 2), closeBar(d4, 4)},
         {closeBar(d2, 1), closeBar(d3, 1), closeBar(d4, 1)},
         {bar(d2, N, N, N, 2000, 100), bar(d4, N, N, N, 4000, 100)}},
        {"Null dates are passed over", {closeBar(d1, 1), closeBar(N, 9), closeBar(d2, 2)},
         {closeBar(N, 9), closeBar(d1, 1), closeBar(d2, 1)},
         {bar(d1, N, N, N, 1000, 100), bar(d2, N, N, N, 2000, 100)}},
        {"a market close of 0 or a Null close gives a Null close", {closeBar(d1, 1), closeBar(d2, N, 5)},
         {closeBar(d1, 0), closeBar(d2, 1)},
         {bar(d1, N, N, N, N, 100), bar(d2, N, N, N, N, 5)}},
        {"one input empty", {closeBar(d1, 1)}, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RelStrength rs;
        rs.Initialise(series(c.chart), series(c.market), 1000);
        const PriceBars got = walk(rs);
        // In the test body a failed ASSERT ends the whole test, including the cases that follow.
        ASSERT_EQ(got.size(), c.expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            expectSame(got[i].date, c.expected[i].date, "date");
            expectSame(got[i].close, c.expected[i].close, "close");
            expectSame(got[i].volume, c.expected[i].volume, "volume");
            expectSame(got[i].open, N, "open");
            expectSame(got[i].high, N, "high");
            expectSame(got[i].low, N, "low");
        }
        PriceBars typed;
        rs.ReadAllBars(typed);
        ASSERT_EQ(typed.size(), c.expected.size());
        for (size_t i = 0; i < typed.size(); ++i) {
            expectSame(typed[i].date, c.expected[i].date, "typed date");
            expectSame(typed[i].close, c.expected[i].close, "typed close");
        }
    }
}

TEST(RelStrengthTest, CountsAndFixedFields)
{
    PriceBars chart, market;
    // The chart covers days 0 to 9 and the market days 5 to 12, so days 5 to 9 are common.
    // RecordCount answers the smaller of 10 and 8, so it is an upper bound; to count the rows,
    // walk to IsEOF.
    for (int i = 0; i < 10; ++i)
        chart.push_back(closeBar(day(2004, 3, 1) + i, 10));
    for (int i = 5; i < 13; ++i)
        market.push_back(closeBar(day(2004, 3, 1) + i, 10));
    RelStrength rs;
    rs.Initialise(series(chart), series(market), 1000);
    EXPECT_EQ(rs.RecordCount(), 8) << "the smaller count, not the 5 common dates";
    EXPECT_EQ(rs.GetData(1), Variant(int32_t(0)));
    EXPECT_EQ(rs.GetData(8), Variant(int32_t(0)));
    EXPECT_EQ(rs.GetData(0), Variant());
    // The first common row is current straight after Initialise, with no MoveFirst: 10 / 10 * 1000
    // = 1000.
    EXPECT_EQ(rs.GetData(5), Variant(1000.0)) << "the same chart against itself answers the multiplier";
    EXPECT_FALSE(rs.IsEditable());
}

TEST(RelStrengthTest, ReadsThroughTheSourceAndReusesTheMarketAverageWithinARun)
{
    standin::Source source(0, QStringLiteral("Own"));
    source.bars[7] = {closeBar(day(2004, 3, 1), 25)};
    source.bars[8] = {closeBar(day(2004, 3, 1), 50)};
    source.bars[99] = {closeBar(day(2004, 3, 1), 2000)};
    // The cache stands outside the loop so that both charts share it. One cache per chart would
    // have market chart 99 read twice and add a fourth entry to asked.
    MarketAverageCache cache;
    for (int32_t chart : {7, 8}) {
        RelStrength rs;
        rs.Initialise(source, chart, QString(), 99, QStringLiteral("MA"), 1000, Variant(day(2004, 1, 1)),
                      Variant(), &cache);
        ASSERT_FALSE(rs.IsEOF());
        EXPECT_DOUBLE_EQ(rs.GetData(5).toDouble(), chart == 7 ? 12.5 : 25.0);
    }
    // The chart is read before the market, and the second round asks for chart 8 alone.
    EXPECT_EQ(source.asked, (QStringList{QStringLiteral("data 7 "), QStringLiteral("data 99 MA"),
                                         QStringLiteral("data 8 ")}));
    EXPECT_EQ(source.lastStart, Variant(day(2004, 1, 1)));
}

} // namespace
