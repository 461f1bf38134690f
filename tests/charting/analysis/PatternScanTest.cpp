/*
 * Checks the system test, the pattern scan, the chart status report and the automation class
 * against results worked out by hand from short zigzag price series. The fixture AnalysisRunTest
 * supplies the database, two trading rules, recording windows and a presenter that collects
 * reported errors. A test adds charts and a portfolio, starts a run and then checks the returned
 * values, the report cells, the members of the output portfolio and the recorded window calls.
 * RelativeStrengthRunTest adds a flat market average for the conditions on relative strength.
 * Cancel works through the global CorvaneGen::gbAbort, which the fixture clears before and after
 * each test.
 */
#include "tests/charting/analysis/AnalysisDatabase.h"

#include "charting/analysis/CVNApp.h"
#include "charting/analysis/IAnalysisWindows.h"
#include "charting/analysis/PatternRecogScan.h"
#include "charting/analysis/ReportGrid.h"
#include "charting/analysis/SystemTester.h"
#include "charting/analysis/SystemTesterParameters.h"
#include "charting/analysis/TradeCriteria.h"
#include "charting/chart/ChartDataServices.h"
#include "charting/chart/PatternRecog.h"
#include "charting/chart/clsChart.h"
#include "charting/core/CorvaneGen.h"
#include "charting/datasources/IRSChart.h"
#include "platform/runtime/OleDate.h"
#include "tests/charting/datasources/ScriptedPresenter.h"

#include <QDate>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

using namespace PatternRecog;

// A function: the day-number epoch is itself a static of another library.
double start()
{
    return OleDate::fromDate(QDate(2004, 1, 5));
}

// Records what the runs ask of the windows; Cancel after the given number of charts.
class RecordingWindows : public IAnalysisWindows
{
public:
    int cancelAfter = -1;
    int events = 0;
    // The lists and the counter grow over all runs of a test. A test with several runs therefore
    // looks at the last text, or clears a list in between.
    QStringList texts;
    QList<int32_t> refreshes;
    bool aborted = false;
    bool completed = false;
    bool viewChartsEnabled = false;
    std::shared_ptr<ReportGrid> report;

    void SetStatusText(const QString &text) override { texts << text; }
    void SetAborted() override { aborted = true; }
    void SetCompleted() override { completed = true; }
    // Just the enabled state is kept; the other two arguments play no part in the checks.
    void setViewCharts(bool, bool enabled, int32_t) override { viewChartsEnabled = enabled; }
    void DoEvents() override
    {
        // With cancelAfter 1 the flag goes up in the very first call. The default of -1 does not
        // match, since the count starts at one.
        if (++events == cancelAfter)
            CorvaneGen::gbAbort = true;
    }
    void RefreshForms(int32_t message) override { refreshes << message; }
    void showReport(const std::shared_ptr<ReportGrid> &grid) override { report = grid; }
};

// Keeps the order of the given ids, which the test of the joined list depends on.
PatternArray patterns(std::initializer_list<int> ids)
{
    PatternArray list;
    for (int id : ids)
        list.push_back(CreatePattern(id));
    return list;
}

// Up from 10 to 20, back to 16, up through the top to 22, then down through the bottom to 14:
// a double top, then a double bottom, on one-point boxes with three-box reversals.
QList<double> topThenBottom()
{
    // The fall from 20 to 16 and the rise to 22 each cover more than three boxes, so each starts a
    // new column. The rise passes the earlier top of 20 at 21, and the last fall passes the
    // earlier bottom of 16 at 15. These are the prices at which the tests expect the signals.
    return AnalysisDatabase::zigzag({10, 20, 16, 22, 14});
}

// Holds what the tests share: a buy rule on a double top, a sell rule on a double bottom, and 1000
// to spend on a trade. A test changes just the settings it is about.
class AnalysisRunTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The flag is global, so a run cancelled elsewhere in the same process could otherwise
        // stop this one.
        CorvaneGen::gbAbort = false;
        buy.setTiming(1);
        buy.setTrending(1);
        sell.setTiming(1);
        sell.setTrending(1);
        buy.setPatterns(patterns({DoubleTop}));
        sell.setPatterns(patterns({DoubleBottom}));
        // The empty lists are set on purpose. A rule that has not been given its lists makes the
        // system test fail, as the automation test shows.
        buy.setRSPatterns({});
        sell.setRSPatterns({});
        parameters.ReversalBoxes = -2;
        // Stands for no market average, so no relative strength is available unless a test sets a
        // chart here.
        parameters.RSChartID = -1;
        parameters.TradeValue = *Money::fromDouble(1000);
        parameters.PortfolioName = QStringLiteral("Search");
    }
    // A test that pressed Cancel ends with the flag still set.
    void TearDown() override { CorvaneGen::gbAbort = false; }

    // Looks for a double top without any market average. The start date is left for the caller to
    // set, which matters because patterns before it do not count.
    PatternRecogCriteria findCriteria(int32_t search, int32_t output)
    {
        PatternRecogCriteria c;
        c.bFind = true;
        c.nSearchPortfolioID = search;
        c.nOutputPortfolioID = output;
        c.nSaveTo = 1;
        c.nReversalChoice = -2;
        c.nMarketAverageID = -1;
        c.oPatterns = patterns({DoubleTop});
        c.bAnd = true;
        return c;
    }

    // Members are built in the order of declaration and destroyed in reverse, so the presenter is
    // there before the database is opened and until after it is gone.
    ScriptedPresenter presenter{ErrorAction::Abort};
    AnalysisDatabase data;
    TradeCriteria buy, sell;
    SystemTesterParameters parameters;
    RecordingWindows windows;
};

// The double top at 21 buys 47 units; the double bottom at 15 sells them nine days later.
TEST_F(AnalysisRunTest, SystemTestOverAPortfolio)
{
    const int32_t aaa = data.addChart(QStringLiteral("AAA"), topThenBottom(), start());
    // A chart without any prices must still get its own row in the report.
    const int32_t bbb = data.addChart(QStringLiteral("BBB"), {}, start());
    parameters.PortfolioID = data.addPortfolio(QStringLiteral("Search"), {aaa, bbb});
    SystemTester tester(data.facade(), &windows);
    const auto results = tester.Calculate(buy, sell, parameters, true, true);
    ASSERT_TRUE(results);
    EXPECT_EQ(results->TotalTrades, 1);
    // The loss is 47 units times 15 - 21, which is -282. With a single trade, the average is that
    // trade's result.
    EXPECT_EQ(results->AverageProfitLoss, *Money::fromDouble(-282));

    const ReportGrid &grid = *tester.report();
    // The window is handed the very grid the tester keeps, not a copy.
    EXPECT_EQ(windows.report.get(), &grid);
    // Row 0 has the headings. Below it come the trade of AAA, its Total, the single line of BBB
    // and the grand Total. Cells are addressed by column first, then row.
    ASSERT_EQ(grid.maxRows(), 4);
    EXPECT_EQ(grid.text(1, 1), QStringLiteral("AAA Ltd"));
    EXPECT_EQ(grid.text(5, 1), QStringLiteral("Double Top"));
    // 1000 divided by 21 is about 47.6, and the number of units is cut down to whole ones.
    EXPECT_EQ(grid.text(8, 1), QStringLiteral("47"));
    EXPECT_EQ(grid.text(13, 1), QStringLiteral("Double Bottom"));
    EXPECT_EQ(grid.text(18, 1), QStringLiteral("9"));
    EXPECT_EQ(grid.text(1, 2), QStringLiteral("Total"));
    EXPECT_EQ(grid.text(1, 3), QStringLiteral("BBB Ltd"));
    EXPECT_EQ(grid.text(3, 3), QStringLiteral("No Trades"));
    EXPECT_TRUE(grid.totalRow(4));
    EXPECT_EQ(grid.text(1, 4), QStringLiteral("Total"));
    EXPECT_EQ(grid.text(19, 4), CorvaneGen::FormatCur(QVariant(-282.0), QVariant(0)));
    EXPECT_EQ(windows.texts.mid(0, 2), (QStringList{QStringLiteral("Initializing..."),
                                                    QStringLiteral("Analyzing charts...")}));
    EXPECT_TRUE(windows.completed);

    // The summary layout: one row per chart, then the grand Total row.
    ASSERT_TRUE(tester.Calculate(buy, sell, parameters, true, false));
    // The second calculation produces its own report, so it is fetched again here and the earlier
    // reference is not used any further.
    const ReportGrid &summary = *tester.report();
    ASSERT_EQ(summary.maxRows(), 3);
    EXPECT_EQ(summary.text(1, 1), QStringLiteral("AAA Ltd"));
    EXPECT_EQ(summary.text(2, 1), QStringLiteral("1"));
    EXPECT_EQ(summary.text(3, 1), QStringLiteral("9"));
    EXPECT_EQ(summary.text(4, 1), CorvaneGen::FormatCur(QVariant(-282.0), QVariant(0)));
    EXPECT_EQ(summary.text(1, 2), QStringLiteral("BBB Ltd"));
    EXPECT_EQ(summary.text(2, 2), QStringLiteral("0"));
    // With no trades there is no length of time to average, so the cell stays blank instead of
    // showing 0.
    EXPECT_EQ(summary.text(3, 2), QString());
    EXPECT_EQ(summary.text(1, 3), QStringLiteral("Total"));
    EXPECT_EQ(summary.text(2, 3), QStringLiteral("1"));
    EXPECT_TRUE(summary.totalRow(3));
    // An error met during a run is handed to the presenter, so an empty list shows that neither
    // calculation reported one. If it is not empty, its entries appear in the failure message.
    EXPECT_TRUE(presenter.locations.isEmpty()) << presenter.locations.join(u',').toStdString();
}

// From a date after the double top only the sell signal counts: with short selling it opens a
// short position that the closing record covers at the last close, 14.
TEST_F(AnalysisRunTest, StartDateShortSellingAndClosingPositions)
{
    const int32_t aaa = data.addChart(QStringLiteral("AAA"), topThenBottom(), start());
    parameters.PortfolioID = data.addPortfolio(QStringLiteral("Search"), {aaa});
    // At one point a day the price reaches 20 on day 10, 16 on day 14 and 21 on day 19. A start on
    // day 20 therefore just misses the double top and still takes in the double bottom.
    parameters.DateFrom = start() + 20;
    SystemTester tester(data.facade(), &windows);
    auto results = tester.Calculate(buy, sell, parameters, false, false);
    ASSERT_TRUE(results);
    // Without short selling, the sell signal has no position to close and opens none.
    EXPECT_EQ(results->TotalTrades, 0);

    parameters.ShortSelling = true;
    parameters.ClosePositions = true;
    results = tester.Calculate(buy, sell, parameters, true, true);
    ASSERT_TRUE(results);
    EXPECT_EQ(results->TotalTrades, 1);
    // 1000 divided by 15 gives 66 whole units, and covering them at 14 earns 1 on each.
    EXPECT_EQ(results->AverageProfitLoss, *Money::fromDouble(66));
    // Column 4 is the side that opened the trade and column 12 the side that closed it, so a short
    // position reads Sell, then Buy. Column 13 names a pattern when a signal closes the trade, and
    // here the closing record.
    EXPECT_EQ(tester.report()->text(4, 1), QStringLiteral("Sell"));
    EXPECT_EQ(tester.report()->text(12, 1), QStringLiteral("Buy"));
    EXPECT_EQ(tester.report()->text(13, 1), QStringLiteral("Closing Trade"));
}

// An empty portfolio is a valid input: results come back, the average is 0 although there are no
// trades to divide by, and the report consists of its headings.
TEST_F(AnalysisRunTest, SystemTestOfAnEmptyPortfolio)
{
    parameters.PortfolioID = data.addPortfolio(QStringLiteral("Empty"), {});
    SystemTester tester(data.facade(), &windows);
    const auto results = tester.Calculate(buy, sell, parameters, true, false);
    ASSERT_TRUE(results);
    EXPECT_EQ(results->TotalTrades, 0);
    EXPECT_EQ(results->AverageProfitLoss, 0);
    EXPECT_EQ(tester.report()->maxRows(), 0);
    EXPECT_EQ(tester.report()->text(1, 0), QStringLiteral("Chart"));
}

// Goes through the class that automation clients use, which takes the same rules and parameters
// but no windows.
TEST_F(AnalysisRunTest, AutomationClass)
{
    const int32_t aaa = data.addChart(QStringLiteral("AAA"), topThenBottom(), start());
    parameters.PortfolioID = data.addPortfolio(QStringLiteral("Search"), {aaa});
    CVNApp app(data.facade());
    EXPECT_EQ(app.Test(), 5);
    const PatternPtr reversal = app.CreatePattern(22);
    ASSERT_TRUE(reversal);
    EXPECT_EQ(reversal->PatternID(), 22);
    EXPECT_FALSE(reversal->Visible());
    // Numbers outside the known patterns give a null pattern and report no error, as the single
    // entry found in the presenter at the end confirms. 23 directly follows the 22 accepted above.
    EXPECT_FALSE(app.CreatePattern(0));
    EXPECT_FALSE(app.CreatePattern(23));

    const auto results = app.TestSystem(buy, sell, parameters);
    ASSERT_TRUE(results);
    EXPECT_EQ(results->TotalTrades, 1);

    // A rule that never got its lists fails at the join.
    TradeCriteria bare;
    // A failed test returns no results, so a client has to check the pointer before reading the
    // totals.
    EXPECT_FALSE(app.TestSystem(bare, sell, parameters));
    EXPECT_EQ(presenter.locations, QStringList{QStringLiteral("SystemTester.Calculate")});
    // The presenter receives the number of the error along with the place. One entry in each list
    // means that the calls before this one reported nothing.
    EXPECT_EQ(presenter.numbers, QList<int>{9});
}

// A trend code only an automation client sets: an unknown one refuses every signal of its rule.
TEST_F(AnalysisRunTest, UnknownTrendCodeRefusesTheRulesSignals)
{
    const int32_t aaa = data.addChart(QStringLiteral("AAA"), topThenBottom(), start());
    parameters.PortfolioID = data.addPortfolio(QStringLiteral("Search"), {aaa});
    CVNApp app(data.facade());
    // Replaces the value 1 from SetUp() in the buy rule. The sell rule keeps its own, but its
    // signal has no open position to close, so the total is 0.
    buy.setTrending(9);
    const auto results = app.TestSystem(buy, sell, parameters);
    ASSERT_TRUE(results);
    EXPECT_EQ(results->TotalTrades, 0);
    // An unknown code counts as a condition that is not met, not as an error.
    EXPECT_TRUE(presenter.locations.isEmpty()) << presenter.locations.join(u',').toStdString();
}

TEST_F(AnalysisRunTest, RelativeStrengthConditionWithoutAMarketAverageGivesNoSignal)
{
    const int32_t aaa = data.addChart(QStringLiteral("AAA"), topThenBottom(), start());
    parameters.PortfolioID = data.addPortfolio(QStringLiteral("Search"), {aaa});
    // parameters.RSChartID is still -1, so there is no chart on which this pattern could be found.
    buy.setRSPatterns(patterns({RSBullish}));
    SystemTester tester(data.facade(), &windows);
    const auto results = tester.Calculate(buy, sell, parameters, true, true);
    ASSERT_TRUE(results);
    // The buy needs a bullish relative strength that never shows; the sell still counts as a
    // signal but has nothing to close, so the chart gets its line and an empty Total row.
    EXPECT_EQ(results->TotalTrades, 0);
    // Column 4 would name the side that opened a trade. It is blank because the line stands for
    // the chart alone.
    EXPECT_EQ(tester.report()->text(4, 1), QString());
    EXPECT_TRUE(tester.report()->totalRow(2));
}

// The joined list is sorted by family and not by rule: the families 1 and 5 of the buy side and 3,
// 2 and 9 of the sell side end up as 1, 2, 3, 5, 9. Two empty lists give an empty result.
TEST(CombinedPatternsTest, JoinsMarksAndOrdersByFamily)
{
    EXPECT_TRUE(GetCombinedPatterns({}, {}).empty());
    const PatternArray buy = patterns({BullishCatapult, DoubleTop}); // families 1, 5
    const PatternArray sell = patterns({BearishTriangle, TripleBottom, LastEntryO}); // 3, 2, 9
    const PatternArray joined = GetCombinedPatterns(buy, sell);
    ASSERT_EQ(joined.size(), 5u);
    QList<int> ids;
    for (const PatternPtr &p : joined)
        ids << p->PatternID();
    EXPECT_EQ(ids,
              (QList<int>{BullishCatapult, TripleBottom, BearishTriangle, DoubleTop, LastEntryO}));
    // Joining sets the buy mark on the patterns themselves. The lists passed in show it too,
    // because the joined list points to the same objects, as the last check confirms.
    EXPECT_TRUE(buy[0]->IsBuyCriterion());
    EXPECT_TRUE(buy[1]->IsBuyCriterion());
    EXPECT_FALSE(sell[0]->IsBuyCriterion());
    EXPECT_EQ(joined[0].get(), buy[0].get());
}

TEST_F(AnalysisRunTest, FindScanReplacesTheOutputPortfolio)
{
    const int32_t aaa = data.addChart(QStringLiteral("AAA"), topThenBottom(), start());
    const int32_t rising
        = data.addChart(QStringLiteral("CCC"), AnalysisDatabase::zigzag({10, 20}), start());
    const int32_t search = data.addPortfolio(QStringLiteral("Search"), {aaa, rising});
    // The output portfolio starts with a chart that does not match, so the test can tell replacing
    // its members from adding to them.
    const int32_t output = data.addPortfolio(QStringLiteral("Found"), {rising});
    PatternRecogCriteria criteria = findCriteria(search, output);
    criteria.dteFrom = start();

    Process(criteria, data.facade(), &windows);
    EXPECT_EQ(data.members(output), QList<int32_t>{aaa});
    // Saving with nSaveTo 1 announces a change of portfolios, while the second scan below, with 2,
    // announces a change of charts.
    EXPECT_EQ(windows.refreshes, QList<int32_t>{RefreshPortfolios});
    EXPECT_EQ(windows.texts.last(), QStringLiteral("Operation completed! There was 1 match"));
    EXPECT_TRUE(windows.completed);
    EXPECT_TRUE(windows.viewChartsEnabled);

    // Patterns before the date do not count; both charts' prices end before it (2 February and 15
    // January), which the empty result says.
    criteria.dteFrom = start() + 40;
    // The date set just above is 14 February, forty days after 5 January, and the later of the two
    // series ends on 2 February.
    criteria.nSaveTo = 2;
    windows.refreshes.clear();
    Process(criteria, data.facade(), &windows);
    // A scan that completes without a match still empties the output portfolio, which held AAA
    // after the first scan.
    EXPECT_TRUE(data.members(output).isEmpty());
    EXPECT_EQ(windows.refreshes, QList<int32_t>{RefreshCharts});
    // The date is formatted with the current locale here as well, so the expected text does not
    // depend on the machine's settings.
    EXPECT_EQ(windows.texts.last(),
              QStringLiteral("Operation completed, but there were no matches found. 2 of 2 charts were left out as "
                             "inactive: their prices end before ")
                  + QLocale().toString(QDate(2004, 2, 14), QLocale::ShortFormat) + u'.');
    EXPECT_TRUE(presenter.locations.isEmpty()) << presenter.locations.join(u',').toStdString();
}

// A scan cancelled after a match leaves the output portfolio as it found it: the matches of part
// of the search portfolio are no result of it.
TEST_F(AnalysisRunTest, CancelledScanLeavesTheOutputPortfolioAsItWas)
{
    const int32_t first = data.addChart(QStringLiteral("AAA"), topThenBottom(), start());
    const int32_t second = data.addChart(QStringLiteral("AAB"), topThenBottom(), start());
    // This chart has the same prices as the others but is not in the search portfolio. Finding it
    // in the output afterwards shows that the old member was kept, not found again.
    const int32_t earlier = data.addChart(QStringLiteral("OLD"), topThenBottom(), start());
    const int32_t search = data.addPortfolio(QStringLiteral("Search"), {first, second});
    const int32_t output = data.addPortfolio(QStringLiteral("Found"), {earlier});
    PatternRecogCriteria criteria = findCriteria(search, output);
    criteria.dteFrom = start();
    windows.cancelAfter = 1;
    // Cancel comes in the first DoEvents() call. The chart in work still counts as a match and the
    // second one is not reached, so the result is 1 although both would match.
    EXPECT_EQ(Calculate(criteria, data.facade(), &windows), 1);
    EXPECT_EQ(data.members(output), QList<int32_t>{earlier});
    EXPECT_TRUE(windows.aborted);
    EXPECT_FALSE(windows.completed);
    EXPECT_EQ(windows.texts.last(), QStringLiteral("Operation Aborted"));
    // The refresh is sent even though the portfolio has not changed.
    EXPECT_EQ(windows.refreshes.size(), 1);
}

// Nothing to search is different from Cancel: the scan completes with 0 matches and clears the old
// member from the output. No chart was left out as inactive, so the message ends after its first
// sentence.
TEST_F(AnalysisRunTest, EmptySearchPortfolio)
{
    const int32_t aaa = data.addChart(QStringLiteral("AAA"), topThenBottom(), start());
    const int32_t search = data.addPortfolio(QStringLiteral("Search"), {});
    const int32_t output = data.addPortfolio(QStringLiteral("Found"), {aaa});
    PatternRecogCriteria criteria = findCriteria(search, output);
    EXPECT_EQ(Calculate(criteria, data.facade(), &windows), 0);
    EXPECT_TRUE(data.members(output).isEmpty());
    EXPECT_EQ(windows.texts.last(),
              QStringLiteral("Operation completed, but there were no matches found."));
    EXPECT_EQ(windows.refreshes.size(), 1);
}

// The And / Or / RS Only rule where no relative-strength chart applies.
TEST_F(AnalysisRunTest, MatchRuleWithoutRelativeStrengthChart)
{
    const int32_t aaa = data.addChart(QStringLiteral("AAA"), topThenBottom(), start());
    const int32_t search = data.addPortfolio(QStringLiteral("Search"), {aaa});
    // The chart receives pointers to this object. Being declared first, it is destroyed after the
    // chart.
    ChartDataServices services(&data.facade(), data.facade().Database());
    clsChart chart;
    chart.setServices(&services, &services);
    chart.Initialise(false, 0, true);
    auto list = data.facade().GetChartList(Variant(search));
    int32_t id = 0;
    QString code;
    // Loads the price chart from the portfolio's list so that Match() can be called directly,
    // without a scan around it.
    chart.InitialiseChart(*list, nullptr, -2, 0, 0, id, code, false);

    struct Case
    {
        const char *name;
        PatternArray price;
        PatternArray rs;
        bool bAnd;
        bool rsOnly;
        bool expected;
    };
    // With no relative-strength chart, And leaves the decision to the price patterns, while Or
    // does not take the missing chart for a match. RS Only lets the chart through. Two empty lists
    // match nothing, even under And.
    const std::vector<Case> cases = {
        {"both lists empty", {}, {}, true, false, false},
        {"And, price found, no RS chart", patterns({DoubleTop}), patterns({RSBullish}), true, false,
         true},
        {"And, price missing", patterns({BullishTriangle}), patterns({RSBullish}), true, false,
         false},
        {"Or, price missing, no RS chart", patterns({BullishTriangle}), patterns({RSBullish}),
         false, false, false},
        {"No RS: price decides", patterns({DoubleTop}), {}, false, false, true},
        {"RS Only without an RS chart matches", {}, patterns({RSBullish}), false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew for each case, so no flag or list carries over from the one before.
        PatternRecogCriteria criteria;
        criteria.oPatterns = c.price;
        criteria.oRSPatterns = c.rs;
        criteria.bAnd = c.bAnd;
        criteria.bRSOnly = c.rsOnly;
        // The null pointer is the missing relative-strength chart that all these cases are about.
        EXPECT_EQ(Match(criteria, chart, nullptr, 0), c.expected);
    }
}

// Last patterns: AAA a double bottom, DDD a double top, CCC none.
TEST_F(AnalysisRunTest, ChartStatusReport)
{
    const int32_t aaa = data.addChart(QStringLiteral("AAA"), topThenBottom(), start());
    const int32_t ccc
        = data.addChart(QStringLiteral("CCC"), AnalysisDatabase::zigzag({10, 20}), start());
    const int32_t ddd
        = data.addChart(QStringLiteral("DDD"), AnalysisDatabase::zigzag({10, 20, 16, 22}), start());
    PatternRecogCriteria criteria;
    criteria.bReport = true;
    // The portfolio is listed in an order that is neither by code nor by pattern, so the row order
    // checked below must come from the report's own sorting.
    criteria.nSearchPortfolioID = data.addPortfolio(QStringLiteral("Search"), {ddd, ccc, aaa});
    criteria.sSearchPortfolioName = QStringLiteral("Search");
    criteria.dteFrom = start();
    criteria.nReversalChoice = -2;
    criteria.nMarketAverageID = -1;
    // Sorts the complete pattern list into the price and the relative-strength criteria, so the
    // report can name whichever pattern came last.
    for (const PatternListEntry &entry : GetPatternList())
        (entry.pattern->IsRSPattern() ? criteria.oRSPatterns : criteria.oPatterns)
            .push_back(entry.pattern);
    criteria.nReportSort = SortByPattern;
    criteria.nReportInclude = IncludeAll;

    Process(criteria, data.facade(), &windows);
    ASSERT_TRUE(windows.report);
    const ReportGrid &all = *windows.report;
    EXPECT_EQ(all.caption, QStringLiteral("Chart Status Report, Search"));
    ASSERT_EQ(all.maxRows(), 3);
    EXPECT_EQ(all.text(1, 0), QStringLiteral("Code"));
    EXPECT_FALSE(all.colHidden(2));
    // Sorted by pattern type, then pattern: no pattern, "Bearish", "Bullish".
    EXPECT_EQ(all.text(1, 1), QStringLiteral("CCC"));
    EXPECT_EQ(all.text(3, 1), QString());
    EXPECT_EQ(all.text(1, 2), QStringLiteral("AAA"));
    EXPECT_EQ(all.text(2, 2), QStringLiteral("AAA Ltd"));
    EXPECT_EQ(all.text(3, 2), QStringLiteral("Bearish"));
    EXPECT_EQ(all.text(5, 2), QStringLiteral("Double Bottom"));
    // Column 6 is the price of the signal, 15, where the fall passed the earlier bottom. Column 7
    // is the last close, 14.
    EXPECT_EQ(all.text(6, 2), CorvaneGen::FormatValue(QVariant(15.0), false, false));
    EXPECT_EQ(all.text(7, 2), CorvaneGen::FormatValue(QVariant(14.0), false, false));
    EXPECT_EQ(all.text(1, 3), QStringLiteral("DDD"));
    EXPECT_EQ(all.text(3, 3), QStringLiteral("Bullish"));
    EXPECT_EQ(all.text(8, 3), QString()); // no market average: no relative-strength signal
    EXPECT_EQ(windows.texts.last(), QStringLiteral("Operation completed!"));
    EXPECT_TRUE(windows.completed);

    // The next run puts a new grid into windows.report, so the reference to the first one is not
    // used beyond this point.
    criteria.nReportInclude = IncludeBullish;
    criteria.nReportSort = SortByChart;
    Process(criteria, data.facade(), &windows);
    EXPECT_EQ(windows.report->caption, QStringLiteral("Chart Status Report, Search, Bullish Only"));
    // CCC drops out along with the bearish AAA: a chart without a pattern is not counted as
    // bullish.
    ASSERT_EQ(windows.report->maxRows(), 1);
    EXPECT_EQ(windows.report->text(1, 1), QStringLiteral("DDD"));

    criteria.nSearchPortfolioID = data.addPortfolio(QStringLiteral("Empty"), {});
    Process(criteria, data.facade(), &windows);
    // The grid of the empty portfolio replaces the previous one, so no row of DDD is left in it.
    EXPECT_EQ(windows.report->maxRows(), 0);
    EXPECT_TRUE(presenter.locations.isEmpty()) << presenter.locations.join(u',').toStdString();
}

TEST_F(AnalysisRunTest, ChartStatusReportGivesTheLastPriceOfAChartWithoutRecentPrices)
{
    // Loaded from nine months before today, the charts of 2004 read no bar; their last price is
    // still the last close they have, and a chart without any price says it has none.
    const int32_t old = data.addChart(QStringLiteral("OLD"), AnalysisDatabase::zigzag({10, 20, 16}), start());
    const int32_t none = data.addChart(QStringLiteral("NON"), {}, start());
    // The start date is not set here, unlike in the other report tests, and that is what leads to
    // loading from a recent date.
    PatternRecogCriteria criteria;
    criteria.bReport = true;
    criteria.nSearchPortfolioID = data.addPortfolio(QStringLiteral("Search"), {old, none});
    criteria.nReversalChoice = -2;
    criteria.nMarketAverageID = -1;
    criteria.oPatterns = patterns({DoubleTop});
    criteria.nReportSort = SortByChart;
    criteria.nReportInclude = IncludeAll;
    Process(criteria, data.facade(), &windows);
    ASSERT_TRUE(windows.report);
    ASSERT_EQ(windows.report->maxRows(), 2);
    // Sorting by chart puts NON before OLD, although the portfolio lists them the other way round.
    EXPECT_EQ(windows.report->text(1, 1), QStringLiteral("NON"));
    EXPECT_EQ(windows.report->text(7, 1), CorvaneGen::FormatValue(QVariant(), false, false));   // "N/A"
    EXPECT_EQ(windows.report->text(1, 2), QStringLiteral("OLD"));
    // 16 is where the zigzag ends, so the price comes from the stored closes and not from the bars
    // that were loaded.
    EXPECT_EQ(windows.report->text(7, 2), CorvaneGen::FormatValue(QVariant(16.0), false, false));
}

TEST_F(AnalysisRunTest, CancelledChartStatusReportKeepsItsRowsUnsorted)
{
    const int32_t bbb = data.addChart(QStringLiteral("BBB"), topThenBottom(), start());
    const int32_t aaa = data.addChart(QStringLiteral("AAA"), topThenBottom(), start());
    PatternRecogCriteria criteria;
    criteria.bReport = true;
    criteria.nSearchPortfolioID = data.addPortfolio(QStringLiteral("Search"), {bbb, aaa});
    criteria.dteFrom = start();
    criteria.nReversalChoice = -2;
    criteria.oPatterns = patterns({DoubleBottom});
    criteria.nReportSort = SortByChart;
    criteria.nReportInclude = IncludeAll;
    // Stops the report after its first chart, before the step that sorts the rows and cuts the
    // grid to size.
    windows.cancelAfter = 1;
    Process(criteria, data.facade(), &windows);
    ASSERT_TRUE(windows.report);
    EXPECT_TRUE(windows.aborted);
    EXPECT_EQ(windows.report->maxRows(), 100); // as grown while filling
    // AAA is taken first although BBB comes first in the portfolio. The row after it is blank
    // because the second chart was not reached.
    EXPECT_EQ(windows.report->text(1, 1), QStringLiteral("AAA"));
    EXPECT_EQ(windows.report->text(1, 2), QString());
}

} // namespace

namespace {

// Relative strength against a flat market average: AAA's turns bullish with its double top and
// bearish with its double bottom, its last column an O the day after; DDD's stays bullish.
class RelativeStrengthRunTest : public AnalysisRunTest
{
protected:
    // The base version runs first, since it sets RSChartID to -1 and would undo the market average
    // chosen here.
    void SetUp() override
    {
        AnalysisRunTest::SetUp();
        // Sixty days at a constant 10 reach beyond the last price of both charts. Against a flat
        // average, the relative strength moves with the chart's own price alone.
        average = data.addChart(QStringLiteral("AVG"), QList<double>(60, 10.0), start());
        aaa = data.addChart(QStringLiteral("AAA"), topThenBottom(), start());
        ddd = data.addChart(QStringLiteral("DDD"), AnalysisDatabase::zigzag({10, 20, 16, 22}),
                            start());
        search = data.addPortfolio(QStringLiteral("Search"), {aaa, ddd});
        parameters.PortfolioID = search;
        // Both charts can now be measured against the average. The scan does not use these
        // parameters, so its criteria need the same id set separately.
        parameters.RSChartID = average;
        parameters.RSChartCode = QStringLiteral("AVG");
    }
    int32_t average = 0, aaa = 0, ddd = 0, search = 0;
};

TEST_F(RelativeStrengthRunTest, SignalsConfirmedByTheRelativeStrengthChart)
{
    // The buy on the day the relative strength turned bullish sees that instance.
    buy.setRSPatterns(patterns({RSBullish}));
    // DDD is left out so that the single trade and row 1 of the report can belong to AAA alone.
    parameters.PortfolioID = data.addPortfolio(QStringLiteral("Only AAA"), {aaa});
    SystemTester tester(data.facade(), &windows);
    auto results = tester.Calculate(buy, sell, parameters, true, true);
    ASSERT_TRUE(results);
    EXPECT_EQ(results->TotalTrades, 1);
    // Column 6 names the relative-strength pattern behind the opening signal, column 14 the one
    // behind the closing signal. The sell rule has no such condition yet, so the latter is blank.
    EXPECT_EQ(tester.report()->text(6, 1), QStringLiteral("Bullish"));
    EXPECT_EQ(tester.report()->text(14, 1), QString());

    // A sell that needs an O last column: the O column is recorded only the day after.
    sell.setRSPatterns(patterns({LastEntryO}));
    results = tester.Calculate(buy, sell, parameters, false, false);
    ASSERT_TRUE(results);
    // The double bottom arrives one day before the O column it needs, so the sell is refused. The
    // position stays open, and an open position is not counted as a trade.
    EXPECT_EQ(results->TotalTrades, 0);
    EXPECT_TRUE(presenter.locations.isEmpty()) << presenter.locations.join(u',').toStdString();
}

TEST_F(RelativeStrengthRunTest, FindScanWithRelativeStrengthPatterns)
{
    const int32_t output = data.addPortfolio(QStringLiteral("Found"), {});
    PatternRecogCriteria criteria = findCriteria(search, output);
    criteria.dteFrom = start();
    criteria.nMarketAverageID = average;
    criteria.sMarketAverageCode = QStringLiteral("AVG");
    // The price patterns are cleared, so the outcome rests on the relative strength alone. AAA
    // ends bearish and DDD bullish, which leaves one match.
    criteria.oPatterns.clear();
    criteria.oRSPatterns = patterns({RSBearish});
    criteria.bAnd = false;
    criteria.bRSOnly = true;
    EXPECT_EQ(Calculate(criteria, data.facade(), &windows), 1);
    EXPECT_EQ(data.members(output), QList<int32_t>{aaa});

    // "(Chart's Own Default)" with no market average anywhere: RS Only matches every chart.
    criteria.nMarketAverageID = -1;
    criteria.sMarketAverageCode.clear();
    criteria.bMarketAverageOwnDefault = true;
    // Neither chart has an average of its own, so there is no relative-strength chart to test, and
    // under RS Only that counts as a match for both.
    EXPECT_EQ(Calculate(criteria, data.facade(), &windows), 2);

    // And: the double top and a bearish relative strength hold together for AAA alone.
    criteria = findCriteria(search, output);
    // The criteria were built anew, which drops the RS Only and own-default settings from above
    // but also the start date, so it has to be set again.
    criteria.dteFrom = start();
    criteria.nMarketAverageID = average;
    criteria.sMarketAverageCode = QStringLiteral("AVG");
    criteria.oRSPatterns = patterns({RSBearish});
    EXPECT_EQ(Calculate(criteria, data.facade(), &windows), 1);
    // DDD has a double top too, but its relative strength is still bullish, so it fails the second
    // condition.
    EXPECT_EQ(data.members(output), QList<int32_t>{aaa});
    // Or: the double top alone is enough.
    criteria.bAnd = false;
    // The market average is still set, so the relative strength is tested here as well. DDD now
    // gets in on its price pattern.
    EXPECT_EQ(Calculate(criteria, data.facade(), &windows), 2);
    EXPECT_TRUE(presenter.locations.isEmpty()) << presenter.locations.join(u',').toStdString();
}

} // namespace
