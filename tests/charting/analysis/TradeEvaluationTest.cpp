/*
 * Runs lists of dated buy and sell signals through SystemTester and checks the totals and report
 * cells that come out. The trades helper turns short literals into trade records, and the
 * fixture's evaluate feeds them to ProcessTrades with the parameters the test has set, keeping the
 * totals, the row counter and the processed list for inspection. Tests that read cells call
 * InitReport on the grid before evaluating, and the row counter goes back to 0 before a further
 * grid is filled. Money arithmetic, the average duration, row growth and captions are tested
 * without the fixture.
 */
#include "charting/analysis/Money.h"
#include "charting/analysis/ReportGrid.h"
#include "charting/analysis/SystemTester.h"
#include "charting/analysis/SystemTesterParameters.h"
#include "charting/chart/PatternRecog.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Language.h"
#include "platform/runtime/OleDate.h"
#include "tests/support/TestEnvironment.h"

#include <QLocale>

#include <limits>

#include <gtest/gtest.h>

namespace {

constexpr double Day0 = 40000; // any day number

// Unwraps the conversion result directly, so it is only for amounts within the range of Money; the
// overflow test calls fromDouble itself.
Money::Amount cash(double amount)
{
    return Money::fromDouble(amount).value();
}

// One signal: day offset, side and price; a closing record has no pattern.
struct Signal
{
    int day;
    char kind; // 'B' buy, 'S' sell, 'C' closing record
    double price;
};

// Keeps the signals in the order given; nothing is sorted here. A sell and a closing record both
// leave bBuy false, so the missing pattern is what tells them apart.
SystemTesterTrades trades(std::initializer_list<Signal> signals)
{
    SystemTesterTrades list;
    for (const Signal &s : signals) {
        SystemTesterTrade t;
        t.dteTrade = Day0 + s.day;
        t.bBuy = s.kind == 'B';
        if (s.kind != 'C')
            t.oPattern = PatternRecog::CreatePattern(s.kind == 'B' ? PatternRecog::DoubleTop
                                                                   : PatternRecog::DoubleBottom);
        t.curPrice = cash(s.price);
        list.push_back(t);
    }
    return list;
}

// Expected amounts go through the program's own formatter, so the tests don't depend on how it
// writes currency.
QString money(double amount, int decimals)
{
    return CorvaneGen::FormatCur(QVariant(amount), QVariant(decimals));
}

// Takes a value that is already a percentage, so 17.82 and not 0.1782, and writes it with the
// default locale's decimal sign.
QString pct(double value)
{
    return QLocale().toString(value, 'f', 2) + QLatin1Char('%');
}

// GoogleTest builds a new fixture for each test, so parameters a test doesn't set have their
// initial values and the row counter starts at 0.
class TradeEvaluationTest : public testing::Test
{
protected:
    SystemTesterParameters parameters;
    SystemTesterTotals grand;
    // Last report row in use, handed to ProcessTrades and moved on by it. It carries over between
    // calls to evaluate, so a test that changes to a new grid must reset it or its cells land
    // further down.
    int32_t row = 0;
    TestEnvironment env;

    // The totals are cleared first, so the result covers this run alone. Without a grid the report
    // is switched off and only the totals and the processed list are of use.
    SystemTesterTotals evaluate(SystemTesterTrades list, ReportGrid *grid = nullptr,
                                bool detailed = true)
    {
        grand = {};
        SystemTester::ProcessTrades(parameters, grid != nullptr, detailed, grid, list,
                                    QStringLiteral("Abc Ltd"), QStringLiteral("ABC"), row, grand);
        // ProcessTrades changes records in the list it is given. The list is the function's own
        // copy, so it is saved here for tests that look at those changes.
        last = list;
        return grand;
    }
    SystemTesterTrades last;
};

TEST(MoneyTest, ProductsRoundToFourDecimalsAndOverflowIsAnError)
{
    EXPECT_EQ(Money::multiply(cash(1.00005), cash(1)), cash(1.0001));
    EXPECT_EQ(Money::multiply(cash(0.00005), cash(1)), cash(0.0001)); // halves away from zero
    EXPECT_EQ(Money::multiply(cash(-0.00005), cash(1)), cash(-0.0001));
    EXPECT_EQ(Money::times(3333, cash(3)), cash(9999));
    EXPECT_FALSE(Money::multiply(cash(1e9), cash(1e9)));
    EXPECT_FALSE(Money::fromDouble(1e300));
    double total = 1.5;
    EXPECT_TRUE(Money::addTo(total, cash(0.25)));
    EXPECT_EQ(total, 1.75);
    // A sum that can't be represented is refused and must leave the running total as it was, which
    // the next line checks.
    EXPECT_FALSE(Money::addTo(total, std::numeric_limits<Money::Amount>::max()));
    EXPECT_EQ(total, 1.75);
}

// The pairing and valuation rules, one row a case (brokerage 10, trade value 1,000).
TEST_F(TradeEvaluationTest, PairingAndValuation)
{
    struct Case
    {
        const char *name;
        std::vector<Signal> signals;
        bool shortSelling;
        bool limitExposure;
        int32_t trades;
        double profit; // dblSold - dblBought
        // Sum over closed positions only, so it stays 0 when nothing was closed.
        double openValue;
    };
    // Units are the whole part of trade value / price. In the first case 1000 / 10 gives 100
    // units, costing 1000 + 10 = 1010 and bringing 1200 - 10 = 1190, a profit of 180. A later sell
    // closes each open position with that position's own units: bought at 20 it has 50 units, so
    // selling at 25 brings 1250 - 10. A short sold at 10 brings only 990, yet its opening value is
    // still 1010, with brokerage added as for a long.
    const std::vector<Case> cases = {
        {"long, sold higher", {{0, 'B', 10}, {29, 'S', 12}}, false, false, 1, 180, 1010},
        {"buy, buy, sell: two positions closed together",
         {{0, 'B', 10}, {1, 'B', 20}, {2, 'S', 25}},
         false,
         false,
         2,
         (100 * 25 - 10 - 1010) + (50 * 25 - 10 - 1010),
         2020},
        {"buy, buy, sell with the exposure limit",
         {{0, 'B', 10}, {1, 'B', 20}, {2, 'S', 25}},
         false,
         true,
         1,
         100 * 25 - 10 - 1010,
         1010},
        {"sell, buy without short selling: the buy stays open",
         {{0, 'S', 10}, {1, 'B', 10}},
         false,
         false,
         0,
         0,
         0},
        {"buy, sell, sell with short selling: the short stays open",
         {{0, 'B', 10}, {1, 'S', 10}, {2, 'S', 10}},
         true,
         false,
         1,
         -20,
         1010},
        {"closing record after a long position",
         {{0, 'B', 10}, {5, 'C', 11}},
         false,
         false,
         1,
         80,
         1010},
        {"closing record with nothing open", {{0, 'S', 10}, {5, 'C', 11}}, false, false, 0, 0, 0},
        {"long at the same price loses both brokerages",
         {{0, 'B', 10}, {3, 'S', 10}},
         false,
         false,
         1,
         -20,
         1010},
        {"short at the same price loses both brokerages too",
         {{0, 'S', 10}, {3, 'B', 10}},
         true,
         false,
         1,
         -20,
         1010},
        {"short covered lower", {{0, 'S', 10}, {3, 'B', 8}}, true, false, 1, 200 - 20, 1010},
        // A signal that buys no whole unit counts as nothing at all.
        {"a price above the trade value buys nothing",
         {{0, 'B', 2000}, {3, 'S', 3000}},
         false,
         false,
         0,
         0,
         0},
        {"a 0-unit buy does not block the next under the exposure limit",
         {{0, 'B', 2000}, {1, 'B', 10}, {2, 'S', 12}},
         false,
         true,
         1,
         180,
         1010},
        {"a 0-unit buy opens nothing without the limit",
         {{0, 'B', 2000}, {1, 'B', 10}, {2, 'S', 12}},
         false,
         false,
         1,
         180,
         1010},
        {"a 0-unit sell closes nothing", {{0, 'B', 10}, {1, 'S', 2000}, {2, 'S', 12}}, false, false, 1, 180, 1010},
    };
    parameters.TradeValue = cash(1000);
    parameters.Brokerage = cash(10);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        parameters.ShortSelling = c.shortSelling;
        parameters.LimitExposure = c.limitExposure;
        SystemTesterTrades list;
        // The helper takes an initializer list, which can't be made from a vector, so the records
        // are built one at a time.
        for (const Signal &s : c.signals)
            list.push_back(trades({s}).front());
        const SystemTesterTotals t = evaluate(list);
        EXPECT_EQ(t.nTrades, c.trades);
        EXPECT_DOUBLE_EQ(t.dblSold - t.dblBought, c.profit);
        EXPECT_DOUBLE_EQ(t.dblOpenValue, c.openValue);
    }
}

// A rebate larger than the position (negative brokerage) makes the opening value negative:
// returns and weights are still taken on its size, for long and short positions alike.
TEST_F(TradeEvaluationTest, ReturnsAreOnTheOpeningValuesSize)
{
    parameters.TradeValue = cash(1000);
    parameters.Brokerage = cash(-2000);
    parameters.ShortSelling = true;
    parameters.LimitExposure = false;
    // The long costs 1000 - 2000 = -1000 and brings 1200 + 2000 = 3200. The short brings 1000 +
    // 2000 = 3000 and is covered for 800 - 2000 = -1200. Both make 4200, which on a size of 1000
    // is 420%.
    for (const auto &[name, signals] :
         {std::pair{"long", trades({{0, 'B', 10}, {1, 'S', 12}})}, std::pair{"short", trades({{0, 'S', 10}, {1, 'B', 8}})}}) {
        SCOPED_TRACE(name);
        ReportGrid grid;
        SystemTester::InitReport(parameters, true, grid);
        row = 0;
        const SystemTesterTotals t = evaluate(signals, &grid);
        EXPECT_EQ(t.nTrades, 1);
        EXPECT_DOUBLE_EQ(t.dblOpenValue, 1000);
        // The weight is the size of the opening value; with the signed -1000 this product would
        // turn negative.
        EXPECT_DOUBLE_EQ(t.dblWeightedProfit, 4200.0 * 1000);
        EXPECT_EQ(grid.text(21, 1), pct(420)); // the Return column
    }
}

// 10000 / 3 is cut to 3333 units, which cost 9999 + 12.50 = 10011.50; the rest of the trade value
// stays unspent.
TEST_F(TradeEvaluationTest, ThreeDollarPriceBuysWholeUnitsOnly)
{
    parameters.TradeValue = cash(10000);
    parameters.Brokerage = cash(12.5);
    ReportGrid grid;
    SystemTester::InitReport(parameters, true, grid);
    evaluate(trades({{0, 'B', 3}}), &grid);
    EXPECT_EQ(grid.text(8, 1), QStringLiteral("3333"));
    EXPECT_EQ(grid.text(9, 1), money(10011.5, 0));
    EXPECT_EQ(grid.text(11, 1), QString()); // still open: no closing cells
    // The Total row is written even though no position closed, with a message that carries the
    // count 0.
    EXPECT_EQ(grid.text(3, 2), Language::GetMessage(559, {QStringLiteral("0")}));
    EXPECT_TRUE(grid.totalRow(2));
}

// The helper creates closing records with bBuy false, so the short position is the telling case:
// its closing record must be switched to a buy.
TEST_F(TradeEvaluationTest, ClosingRecordReadsAsTheOppositeSide)
{
    parameters.TradeValue = cash(1000);
    parameters.ShortSelling = true;
    evaluate(trades({{0, 'B', 10}, {4, 'C', 12}}));
    EXPECT_FALSE(last.back().bBuy);
    evaluate(trades({{0, 'S', 10}, {4, 'C', 8}}));
    EXPECT_TRUE(last.back().bBuy);

    ReportGrid grid;
    SystemTester::InitReport(parameters, true, grid);
    row = 0;
    evaluate(trades({{0, 'S', 10}, {4, 'C', 8}}), &grid);
    EXPECT_EQ(grid.text(12, 1), QStringLiteral("Buy"));
    // The pattern cell shows this text because a closing record has no pattern to name.
    EXPECT_EQ(grid.text(13, 1), QStringLiteral("Closing Trade"));
}

// One long position of the worked example: 100 units, 1,010.00 in, 1,190.00 out, 30 days.
TEST_F(TradeEvaluationTest, DetailedRowsOfOneClosedPosition)
{
    parameters.TradeValue = cash(1000);
    parameters.Brokerage = cash(10);
    ReportGrid grid;
    SystemTester::InitReport(parameters, true, grid);
    evaluate(trades({{0, 'B', 10}, {29, 'S', 12}}), &grid);
    // Two rows are used: the position in row 1 and the chart's total in row 2.
    ASSERT_EQ(row, 2);
    EXPECT_EQ(grid.text(1, 1), QStringLiteral("Abc Ltd"));
    EXPECT_EQ(grid.text(3, 1), QLocale().toString(OleDate::toDate(Day0), QLocale::ShortFormat));
    EXPECT_EQ(grid.text(4, 1), QStringLiteral("Buy"));
    EXPECT_EQ(grid.text(5, 1), PatternRecog::CreatePattern(PatternRecog::DoubleTop)->Name());
    EXPECT_EQ(grid.text(8, 1), QStringLiteral("100"));
    EXPECT_EQ(grid.text(9, 1), money(1010, 0));
    EXPECT_EQ(grid.text(12, 1), QStringLiteral("Sell"));
    EXPECT_EQ(grid.text(16, 1), money(1190, 0));
    // Both end days count, so an offset of 29 days lasts 30.
    EXPECT_EQ(grid.text(18, 1), QStringLiteral("30"));
    EXPECT_EQ(grid.text(19, 1), money(180, 0));
    // 180 / 1010 = 17.82%. Scaled to a year of 365.25 days, the unrounded return times 365.25 / 30
    // gives 216.98%.
    EXPECT_EQ(grid.text(21, 1), pct(17.82));
    EXPECT_EQ(grid.text(22, 1), pct(216.98));
    // Columns 2, 10 and 17 are the shaded ones and hold no text here. Column 20 is blank on a
    // position's row and filled on the Total row.
    for (int col : {2, 10, 17, 20})
        EXPECT_EQ(grid.text(col, 1), QString()) << col;
    // The chart's Total row.
    EXPECT_TRUE(grid.totalRow(2));
    EXPECT_EQ(grid.text(1, 2), QStringLiteral("Total"));
    EXPECT_EQ(grid.text(18, 2), QStringLiteral("30"));
    EXPECT_EQ(grid.text(19, 2), money(180, 0));
    EXPECT_EQ(grid.text(20, 2), money(180, 0));
    EXPECT_EQ(grid.text(21, 2), pct(17.82));
    EXPECT_EQ(grid.text(22, 2), pct(216.98));
    EXPECT_EQ(grand.nTrades, 1);
}

// Counting both end days makes the duration 1 and never 0, so the yearly figure can be divided by
// it: 10% * 365.25 / 1 = 3652.50%.
TEST_F(TradeEvaluationTest, SameDayPositionLastsOneDay)
{
    parameters.TradeValue = cash(1000);
    ReportGrid grid;
    SystemTester::InitReport(parameters, true, grid);
    evaluate(trades({{0, 'B', 10}, {0, 'S', 11}}), &grid);
    EXPECT_EQ(grid.text(18, 1), QStringLiteral("1"));
    EXPECT_EQ(grid.text(21, 1), pct(10.00));
    EXPECT_EQ(grid.text(22, 1), pct(3652.50));
}

// With no signals the detailed report gets one row with a notice and no Total row, while the
// summary gets a count of 0 and a blank duration.
TEST_F(TradeEvaluationTest, ChartsWithoutSignals)
{
    ReportGrid detailed;
    SystemTester::InitReport(parameters, true, detailed);
    evaluate({}, &detailed, true);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(detailed.text(3, 1), QStringLiteral("No Trades"));
    EXPECT_FALSE(detailed.totalRow(2));

    ReportGrid summary;
    row = 0;
    SystemTester::InitReport(parameters, false, summary);
    evaluate({}, &summary, false);
    EXPECT_EQ(summary.text(2, 1), QStringLiteral("0"));
    EXPECT_EQ(summary.text(3, 1), QString());
    EXPECT_EQ(grand.nTrades, 0);
    EXPECT_EQ(grand.dblOpenValue, 0);
}

// Unlike a chart without signals, one with an open position shows zeros for duration, profit and
// returns; only column 5 is blank.
TEST_F(TradeEvaluationTest, SummaryRowOfAChartWithoutClosedPositions)
{
    parameters.TradeValue = cash(1000);
    ReportGrid grid;
    SystemTester::InitReport(parameters, false, grid);
    evaluate(trades({{0, 'B', 10}}), &grid, false);
    EXPECT_EQ(row, 1);
    EXPECT_EQ(grid.text(2, 1), QStringLiteral("0"));
    EXPECT_EQ(grid.text(3, 1), QStringLiteral("0"));
    EXPECT_EQ(grid.text(4, 1), money(0, 0));
    EXPECT_EQ(grid.text(5, 1), QString());
    EXPECT_EQ(grid.text(6, 1), pct(0));
    EXPECT_EQ(grid.text(7, 1), pct(0));
}

TEST(SystemTesterReportTest, AverageDurationIsWeightedByOpeningValue)
{
    SystemTesterTotals totals;
    totals.nTrades = 2;
    totals.dblOpenValue = 4000;
    // Durations are summed as opening value times days: (10000 + 90000) / 4000 = 25. A plain
    // average of 10 and 30 days would give 20.
    totals.dblValueDays = 1000 * 10 + 3000 * 30;
    ReportGrid grid;
    SystemTester::DisplayTotal(grid, 1, totals, false);
    EXPECT_EQ(grid.text(3, 1), QStringLiteral("25"));
}

// Row 50 still fits in the first block; only the step to row 51 adds another fifty.
TEST(SystemTesterReportTest, RowsGrowInStepsOfFifty)
{
    ReportGrid grid;
    EXPECT_EQ(SystemTester::NextRow(grid, 0), 1);
    EXPECT_EQ(grid.maxRows(), 50);
    EXPECT_EQ(SystemTester::NextRow(grid, 49), 50);
    EXPECT_EQ(grid.maxRows(), 50);
    EXPECT_EQ(SystemTester::NextRow(grid, 50), 51);
    EXPECT_EQ(grid.maxRows(), 100);
}

TEST(SystemTesterReportTest, CaptionAndColumns)
{
    SystemTesterParameters parameters;
    parameters.PortfolioName = QStringLiteral("Banks");
    ReportGrid grid;
    SystemTester::InitReport(parameters, false, grid);
    EXPECT_EQ(grid.caption, QStringLiteral("System Tester Results, Banks"));
    EXPECT_EQ(grid.maxCols(), 7);
    EXPECT_EQ(grid.text(7, 0), QStringLiteral("Average Return Per Annum (%pa)"));
    EXPECT_TRUE(grid.rightAligned(2));
    EXPECT_FALSE(grid.rightAligned(1));

    // The same grid is set up again, so the second InitReport must replace the caption and column
    // count of the first. The date range joins the caption once both dates are set.
    parameters.DateFrom = OleDate::fromDate(QDate(2004, 1, 5));
    parameters.DateTo = OleDate::fromDate(QDate(2004, 6, 30));
    SystemTester::InitReport(parameters, true, grid);
    const QLocale locale;
    EXPECT_EQ(grid.caption, QStringLiteral("System Tester Results, Banks, From ")
                                + locale.toString(QDate(2004, 1, 5), QLocale::ShortFormat)
                                + QStringLiteral(" To ")
                                + locale.toString(QDate(2004, 6, 30), QLocale::ShortFormat));
    EXPECT_EQ(grid.maxCols(), 22);
    EXPECT_EQ(grid.headingHeight, 30);
    EXPECT_EQ(grid.background(2), 0xC0C0C0);
    EXPECT_EQ(grid.background(10), 0xC0C0C0);
    EXPECT_EQ(grid.background(17), 0xC0C0C0);
    // -1 means the column has no background of its own.
    EXPECT_EQ(grid.background(3), -1);
    EXPECT_EQ(grid.text(9, 0), QStringLiteral("Total Value (including brokerage)"));
}

} // namespace
