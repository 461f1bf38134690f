/*
 * Checks how the windows' choices become the input of an analysis run, before any run starts. The
 * first group writes settings and reads them back into the form state of the pattern search; the
 * others pass filled-in choices to GetCriteria and compare the criteria that come out. A real
 * database stands behind the pattern search tests, since output portfolios are looked up and
 * created there. The scripted presenter records reported errors, so an empty list of locations
 * means that nothing was reported.
 */
#include "tests/charting/analysis/AnalysisDatabase.h"

#include "charting/analysis/IAnalysisWindows.h"
#include "charting/analysis/PatternRecogRun.h"
#include "charting/analysis/PatternRecogSettings.h"
#include "charting/analysis/SystemTesterParameters.h"
#include "charting/analysis/SystemTesterRun.h"
#include "charting/analysis/TradeCriteria.h"
#include "charting/chart/PatternRecog.h"
#include "charting/chart/clsBoxSetting.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/OleDate.h"
#include "platform/settings/SettingsStore.h"
#include "tests/charting/datasources/ScriptedPresenter.h"

#include <gtest/gtest.h>

namespace {

using namespace PatternRecogSettings;

// Answers each question with the preset reply and keeps its text, so a test can tell both whether
// it was asked and what a refusal leads to.
class QuestionWindows : public IAnalysisWindows
{
public:
    bool answer = true;
    QStringList questions;
    bool askOkCancel(const QString &text, const QString &) override
    {
        questions << text;
        return answer;
    }
};

// Gives each test its own database, settings store and box setting, with lists that stand for the
// entries the window offers. Stored values are judged against these lists, so the expected results
// below depend on their contents and order. The database is declared before the box, so it exists
// first and is destroyed last.
class PatternRecogSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        lists.portfolios = {1, 5, 9};
        lists.outputPortfolios = {5, 9};
        lists.dateEntries
            = {QStringLiteral("__/__/__"), QStringLiteral("Today"), QStringLiteral("Last Month")};
        lists.reversalCodes = {-2, -1, 0, 1, 2, 3};
        lists.patterns = {1, 2, 3, 4, 5, 6};
        lists.rsPatterns = {17, 18, 19, 20};
        lists.sortCodes = {1, 2};
        lists.includeCodes = {1, 2, 3};
        box.InitialiseWithoutInterface(clsBoxSetting::Primary, false, true);
    }
    // Each call starts from a new state, so nothing from an earlier read can hide a value that was
    // not set. A test that needs a selection made beforehand calls ReadFormSettings itself.
    PatternRecogFormState read()
    {
        PatternRecogFormState state;
        ReadFormSettings(store, lists, box, state);
        return state;
    }
    void put(const QString &key, const QString &value) { store.setValue(Section, key, value); }

    AnalysisDatabase data; // the box settings read the database's grid papers
    ScriptedPresenter presenter{ErrorAction::Abort};
    SettingsStore store = SettingsStore::corvane();
    PatternRecogLists lists;
    clsBoxSetting box;
};

// Nothing is stored beforehand, so each value here is a default.
TEST_F(PatternRecogSettingsTest, FirstOpeningShowsTheDefaults)
{
    const PatternRecogFormState state = read();
    EXPECT_EQ(state.tab, 0);
    EXPECT_EQ(state.searchPortfolio, 1);
    EXPECT_EQ(state.dateText, QStringLiteral("Last Month"));
    // The index of "Last Month" in dateEntries, counted from 0.
    EXPECT_EQ(state.dateEntry, 2);
    EXPECT_TRUE(state.saveNew);
    EXPECT_FALSE(state.saveExisting);
    EXPECT_EQ(state.newPortfolio, QString());
    EXPECT_FALSE(state.outputPortfolio);
    // The market average box follows the chart's own default, and -2, the first reversal code in
    // the list, is selected.
    EXPECT_TRUE(box.ChartsOwnDefault());
    EXPECT_EQ(state.reversalBoxes, -2);
    EXPECT_TRUE(state.patterns.isEmpty());
    EXPECT_TRUE(state.optAnd);
    EXPECT_FALSE(state.optOr || state.optNoRS || state.optRSOnly);
    EXPECT_EQ(state.reportSort, 1);
    EXPECT_EQ(state.reportInclude, 1);
    EXPECT_TRUE(presenter.locations.isEmpty());
}

// Saves a state that differs from the defaults and reads it back into a new one, so a key that is
// written but not read, or the reverse, shows up.
TEST_F(PatternRecogSettingsTest, SavedChoicesComeBack)
{
    PatternRecogFormState state;
    state.tab = 1;
    state.searchPortfolio = 9;
    state.dateText = QStringLiteral("12/03/04");
    state.newPortfolio = QStringLiteral("  Bob's picks ");
    state.saveExisting = true;
    state.outputPortfolio = 5;
    state.reversalBoxes = 0;
    state.patterns = {1, 6};
    state.rsPatterns = {18};
    state.optRSOnly = true;
    state.reportSort = 2;
    state.reportInclude = 3;
    SaveFormSettings(store, state);
    // The list is stored with a comma after its last number too, and the reader must cope with
    // that.
    EXPECT_EQ(store.value(Section, QStringLiteral("Patterns")), QStringLiteral("1,6,"));
    EXPECT_EQ(store.value(Section, QStringLiteral("AndOperator")), QStringLiteral("False"));

    const PatternRecogFormState back = read();
    EXPECT_EQ(back.tab, 1);
    EXPECT_EQ(back.searchPortfolio, 9);
    EXPECT_EQ(back.dateText, QStringLiteral("12/03/04"));
    // The date was typed and is not one of the entries, so the text comes back without a selected
    // entry.
    EXPECT_EQ(back.dateEntry, -1);
    // The outer spaces survive in the settings; they are trimmed only when the name is made ready
    // for a portfolio, as NewPortfolioName shows below.
    EXPECT_EQ(back.newPortfolio, QStringLiteral("  Bob's picks "));
    EXPECT_TRUE(back.saveExisting);
    EXPECT_FALSE(back.saveNew);
    EXPECT_EQ(back.outputPortfolio, 5);
    EXPECT_EQ(back.reversalBoxes, 0);
    EXPECT_EQ(back.patterns, (QList<int32_t>{1, 6}));
    EXPECT_EQ(back.rsPatterns, QList<int32_t>{18});
    EXPECT_TRUE(back.optRSOnly);
    EXPECT_FALSE(back.optAnd);
    EXPECT_EQ(back.reportSort, 2);
    EXPECT_EQ(back.reportInclude, 3);
}

// Values that do not fit the lists fall back quietly, each in its own way; only the Tab at the end
// raises an error.
TEST_F(PatternRecogSettingsTest, OddStoredValues)
{
    for (const char *key : {"AndOperator", "OrOperator", "NoRSOperator", "RSOnlyOperator"})
        put(QString::fromLatin1(key), QStringLiteral("False"));
    put(QStringLiteral("ReportSort"), QStringLiteral("7"));
    put(QStringLiteral("Patterns"), QStringLiteral("1,0,99,5"));
    put(QStringLiteral("SearchPortfolio"), QStringLiteral("abc"));
    PatternRecogFormState state;
    state.reversalBoxes = 3;
    put(QStringLiteral("ReversalBoxes"), QStringLiteral("8"));
    ReadFormSettings(store, lists, box, state);
    // With all four operators stored as False, Or is the one that is chosen.
    EXPECT_TRUE(state.optOr);
    // The lists offer the sort codes 1 and 2, so 7 gives way to 1.
    EXPECT_EQ(state.reportSort, 1);
    // Reading ends at the 0: even 5, which the list does have, is not taken after it.
    EXPECT_EQ(state.patterns, QList<int32_t>{1});
    // Text in place of a number leaves the portfolio unselected and reports nothing.
    EXPECT_FALSE(state.searchPortfolio);
    EXPECT_EQ(state.reversalBoxes, 3); // a code the list lacks leaves the selection
    EXPECT_TRUE(presenter.locations.isEmpty());

    // A tab that is not a number is reported to the presenter, with the place and the error
    // number, unlike the values above.
    put(QStringLiteral("Tab"), QStringLiteral("x"));
    read();
    EXPECT_EQ(presenter.locations, QStringList{QStringLiteral("frmPatternRecog.ReadFormSettings")});
    EXPECT_EQ(presenter.numbers, QList<int>{13});
}

// Outer spaces go, but the quotes stay single: doubling them would put the doubled form into the
// stored name.
TEST(PatternRecogRunTest, NewPortfolioNamesAreStoredAsTyped)
{
    EXPECT_EQ(PatternRecogRun::NewPortfolioName(QStringLiteral("  Bob's 'best' ")),
              QStringLiteral("Bob's 'best'"));
}

// Goes through one set of choices step by step: a new output portfolio, an existing one, then a
// report. Later steps build on what earlier ones left in choices, so their order matters.
TEST(PatternRecogRunTest, ReadsTheWindowIntoTheCriteria)
{
    AnalysisDatabase data;
    ScriptedPresenter presenter(ErrorAction::Abort);
    SettingsStore store = SettingsStore::corvane();
    store.setValue(QStringLiteral("ChartOptions"), QStringLiteral("RSMarketAverage"),
                   QStringLiteral("42"));
    store.setValue(QStringLiteral("ChartOptions"), QStringLiteral("RSMarketAverageCode"),
                   QStringLiteral("XJO"));
    QuestionWindows windows;

    PatternRecogWindowChoices choices;
    choices.tab = 0;
    choices.searchPortfolio = 1;
    choices.dateText = QStringLiteral("05-Jan-2004");
    choices.reversalBoxes = -1;
    // With this choice the criteria take the market average from the two settings stored above,
    // hence 42 and XJO below.
    choices.marketAverageId = -2;
    choices.marketAverageOwnDefault = true;
    choices.checkedPatterns = {PatternRecog::CreatePattern(1)};
    choices.checkedRSPatterns = {PatternRecog::CreatePattern(17)};
    choices.optNoRS = true;
    choices.saveNew = true;
    choices.newPortfolioName = QStringLiteral(" Tom's ");
    PatternRecogCriteria criteria;
    ASSERT_TRUE(PatternRecogRun::GetCriteria(choices, data.path(), store, &windows, criteria));
    EXPECT_TRUE(criteria.bFind);
    EXPECT_EQ(criteria.dteFrom, OleDate::fromDate(QDate(2004, 1, 5)));
    EXPECT_EQ(criteria.nMarketAverageID, 42);
    EXPECT_EQ(criteria.sMarketAverageCode, QStringLiteral("XJO"));
    EXPECT_TRUE(criteria.bMarketAverageOwnDefault);
    EXPECT_EQ(criteria.oPatterns.size(), 1u);
    // The relative-strength pattern 17 is checked in the choices, yet the operator drops it.
    EXPECT_TRUE(criteria.oRSPatterns.empty()); // "No RS"
    EXPECT_EQ(criteria.nSaveTo, 1);
    // GetCriteria has already added the new portfolio, so its row can be read by the id in the
    // criteria. The apostrophe in the name also shows that it gets through the SQL intact.
    JetStatement name(data.db(), u"SELECT sName FROM Portfolio WHERE nPortfolioID = ?");
    name.bind(1, criteria.nOutputPortfolioID);
    ASSERT_TRUE(name.next());
    EXPECT_EQ(name.columnText(0), QStringLiteral("Tom's"));

    // Overwriting a portfolio with a bullish-percent chart asks first.
    const int32_t plain = data.addPortfolio(QStringLiteral("Plain"), {});
    const int32_t bullish = data.addPortfolio(QStringLiteral("Bullish"), {});
    ASSERT_FALSE(
        data.db()
            .execute(u"UPDATE Portfolio SET nBullishPChartID = 7 WHERE nPortfolioID = ?", {bullish})
            .has_value());
    choices.saveNew = false;
    choices.saveExisting = true;
    choices.outputPortfolio = plain;
    EXPECT_TRUE(PatternRecogRun::GetCriteria(choices, data.path(), store, &windows, criteria));
    // A portfolio without a bullish-percent chart is overwritten without a question.
    EXPECT_TRUE(windows.questions.isEmpty());
    choices.outputPortfolio = bullish;
    windows.answer = false;
    EXPECT_FALSE(PatternRecogRun::GetCriteria(choices, data.path(), store, &windows, criteria));
    // The count is 1 because only the bullish portfolio has asked so far; refusing made
    // GetCriteria return False.
    EXPECT_EQ(windows.questions.size(), 1);
    windows.answer = true;
    EXPECT_TRUE(PatternRecogRun::GetCriteria(choices, data.path(), store, &windows, criteria));
    EXPECT_EQ(criteria.nOutputPortfolioID, bullish);

    // Report mode takes every pattern of the lists and no output portfolio.
    choices.tab = 1;
    choices.listPatterns = {PatternRecog::CreatePattern(1), PatternRecog::CreatePattern(2)};
    choices.listRSPatterns = {PatternRecog::CreatePattern(17)};
    ASSERT_TRUE(PatternRecogRun::GetCriteria(choices, data.path(), store, &windows, criteria));
    EXPECT_TRUE(criteria.bReport);
    // Both patterns come from listPatterns, although only one is checked. The relative-strength
    // pattern is back as well, despite the No RS choice.
    EXPECT_EQ(criteria.oPatterns.size(), 2u);
    EXPECT_EQ(criteria.oRSPatterns.size(), 1u);
    EXPECT_EQ(criteria.nOutputPortfolioID, 0);
    // The Find tab's operators play no part in a report: No RS without a market average keeps
    // the relative-strength patterns too.
    choices.marketAverageId.reset();
    // Makes sure the choice from the first step is still set, or the check that follows would
    // prove nothing.
    ASSERT_TRUE(choices.optNoRS);
    ASSERT_TRUE(PatternRecogRun::GetCriteria(choices, data.path(), store, &windows, criteria));
    EXPECT_EQ(criteria.oRSPatterns.size(), 1u);
    EXPECT_TRUE(presenter.locations.isEmpty());
}

// The rules and parameters start with values that GetCriteria has to replace, so the test fails if
// it leaves an old one standing.
TEST(SystemTesterRunTest, WindowRulesAlwaysTakeTheBreakoutWithoutTrendFilter)
{
    TradeCriteria buy, sell;
    buy.setTiming(3);
    sell.setTrending(4);
    SystemTesterParameters parameters;
    parameters.RSChartID = 12;
    SystemTesterWindowChoices choices;
    choices.buyPatterns = {PatternRecog::CreatePattern(1), PatternRecog::CreatePattern(3)};
    choices.fromText = QStringLiteral("not a date");
    choices.tradeValueText = QStringLiteral("10000");
    choices.brokerageText = QStringLiteral("12.5");
    choices.detailed = true;
    bool detailed = false;
    ASSERT_TRUE(SystemTesterRun::GetCriteria(choices, buy, sell, parameters, detailed));
    // The 3 and the 4 set above must both have become 1.
    for (const TradeCriteria *rule : {&buy, &sell}) {
        EXPECT_EQ(rule->Timing(), 1);
        EXPECT_EQ(rule->Trending(), 1);
    }
    ASSERT_TRUE(buy.Patterns());
    EXPECT_EQ(buy.Patterns()->size(), 2u);
    EXPECT_EQ(buy.Patterns()->at(1)->PatternID(), 3);
    ASSERT_TRUE(sell.Patterns());
    // No sell patterns were chosen, but the rule still gets a list, an empty one, and not a null.
    EXPECT_TRUE(sell.Patterns()->empty());
    // The 12 set beforehand is gone: no relative-strength chart was chosen, which reads as -1 with
    // an empty code.
    EXPECT_EQ(parameters.RSChartID, -1);
    EXPECT_EQ(parameters.RSChartCode, QString());
    // Text that is no date gives a start of 0 and does not make GetCriteria fail.
    EXPECT_EQ(parameters.DateFrom, 0);
    EXPECT_EQ(parameters.TradeValue, *Money::fromDouble(10000));
    EXPECT_EQ(parameters.Brokerage, *Money::fromDouble(12.5));
    EXPECT_TRUE(detailed);
}

} // namespace
