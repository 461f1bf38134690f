/*
 * Checks the pattern catalogue and the rules that work on it: what CreatePattern gives for an id,
 * the list of visible patterns, the sort order, the start date for loading prices and the breakout
 * test of each family. Patterns are made by id and compared by id, with small helpers turning
 * lists of one into the other. The breakout cases pass turning points counted from index 1, oldest
 * first, together with the price that may break out.
 */
#include "charting/chart/PatternRecog.h"
#include "platform/runtime/OleDate.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

PatternArray patternsOf(std::initializer_list<int> ids)
{
    PatternArray patterns;
    for (int id : ids)
        patterns.push_back(PatternRecog::CreatePattern(id));
    return patterns;
}

// A null entry becomes 0, an id for which CreatePattern gives no pattern, so gaps stay visible in
// a comparison.
std::vector<int> idsOf(const PatternArray &patterns)
{
    std::vector<int> ids;
    for (const PatternPtr &p : patterns)
        ids.push_back(p ? p->PatternID() : 0);
    return ids;
}

TEST(PatternRecogTest, CatalogueRowsCarryTheirFamilyAndFlags)
{
    // There is no separate column for the buy criterion: a new pattern starts with it equal to its
    // bullish side.
    struct Row { int id; const char *name; int type; bool bullish, rs, breakout, continuous, visible; };
    const Row rows[] = {
        {1, "Double Top", 5, true, false, true, false, true},
        {5, "Spread Triple Top", 6, true, false, true, true, true},
        {13, "Long Tail Down", 7, true, false, false, false, true},
        {14, "Long Tail Up", 7, false, false, false, false, true},
        {15, "High Pole Warning", 8, false, false, false, false, true},
        {16, "Low Pole Warning", 8, true, false, false, false, true},
        {18, "Bearish", 5, false, true, true, false, true},
        {20, "Last Entry is a O", 9, false, true, false, false, true},
        {22, "O Reversal", 10, false, false, false, false, false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.id);
        const PatternPtr p = PatternRecog::CreatePattern(r.id);
        ASSERT_TRUE(p);
        EXPECT_EQ(p->PatternID(), r.id);
        EXPECT_EQ(p->Name(), QString::fromLatin1(r.name));
        EXPECT_EQ(p->PatternType(), r.type);
        EXPECT_EQ(p->IsBullish(), r.bullish);
        EXPECT_EQ(p->IsBuyCriterion(), r.bullish);
        EXPECT_EQ(p->IsRSPattern(), r.rs);
        EXPECT_EQ(p->IsBreakoutPattern(), r.breakout);
        EXPECT_EQ(p->IsContinuousBreakout(), r.continuous);
        EXPECT_EQ(p->Visible(), r.visible);
    }
    // Ids outside the catalogue give a null pattern, so callers have to test the result.
    EXPECT_FALSE(PatternRecog::CreatePattern(0));
    EXPECT_FALSE(PatternRecog::CreatePattern(23));
    // Each call makes a new object, so changing the flags of one pattern does not touch another of
    // the same id.
    EXPECT_NE(PatternRecog::CreatePattern(1), PatternRecog::CreatePattern(1));
}

TEST(PatternRecogTest, SettingTheSideResetsTheBuyCriterion)
{
    const PatternPtr p = PatternRecog::CreatePattern(2);
    p->setIsBuyCriterion(true);
    EXPECT_TRUE(p->IsBuyCriterion());
    // Setting the side overwrites the criterion chosen before. Code that wants the two to differ
    // has to set the side first and the criterion after it.
    p->setIsBullish(false);
    EXPECT_FALSE(p->IsBuyCriterion());
}

TEST(PatternRecogTest, PatternListHoldsTheVisiblePatternsKeyedById)
{
    const auto list = PatternRecog::GetPatternList();
    // Pattern 22 can be created but is not visible, so it is not in the list, which ends at id 20.
    ASSERT_EQ(list.size(), 20);
    for (int i = 0; i < list.size(); ++i) {
        // The key is the id as text and starts at 1, one more than the position in the list.
        EXPECT_EQ(list[i].key, QString::number(i + 1));
        EXPECT_EQ(list[i].pattern->PatternID(), i + 1);
    }
}

TEST(PatternRecogTest, SortOrdersByFamilyKeepingTheGivenOrderWithin)
{
    struct Case { std::initializer_list<int> given; std::vector<int> expected; };
    // The family number decides first: 1 is of family 5 and 5 of family 6, so they end up last in
    // that order. Within a family the given order stays, so 2, 1, 4, 3 becomes 4, 3, 2, 1 and not
    // 3, 4, 1, 2; this needs a stable sort.
    const Case cases[] = {
        {{1, 3, 5, 11, 9, 7}, {11, 3, 7, 9, 1, 5}},
        {{2, 1, 4, 3}, {4, 3, 2, 1}},
        {{17, 19, 18, 20}, {17, 18, 19, 20}},
    };
    for (const Case &c : cases) {
        PatternArray patterns = patternsOf(c.given);
        PatternRecog::SortPatternArray(patterns);
        EXPECT_EQ(idsOf(patterns), c.expected);
    }
    // A null entry is allowed and goes to the end.
    PatternArray withGap = {PatternRecog::CreatePattern(1), nullptr, PatternRecog::CreatePattern(3)};
    PatternRecog::SortPatternArray(withGap);
    EXPECT_EQ(idsOf(withGap), (std::vector<int>{3, 1, 0}));
}

TEST(PatternRecogTest, LoadDateGoesNineMonthsBackOrTheIgnoreWindow)
{
    auto d = [](int y, int m, int day) { return OleDate::fromDate(QDate(y, m, day)); };
    EXPECT_EQ(PatternRecog::GetLoadDate(d(2024, 5, 31), false, 2), d(2023, 8, 31));
    // February 2023 has no 30th, so the date falls on the last day of the month.
    EXPECT_EQ(PatternRecog::GetLoadDate(d(2023, 11, 30), false, 2), d(2023, 2, 28));
    // A Wednesday: nine months are fewer than 52 weeks, so 78 weeks back.
    const double wednesday = d(2024, 6, 12);
    // 78 weeks of 7 days are 546 days, and OLE dates count in days, so the difference can be taken
    // directly.
    EXPECT_EQ(PatternRecog::GetLoadDate(wednesday, true, 52), wednesday - 546);
    // Nine months back from here are 274 days, a little over 39 weeks. A window of 20 weeks or
    // less is shorter, so the nine months stand.
    EXPECT_EQ(PatternRecog::GetLoadDate(wednesday, true, 20), d(2023, 9, 12));
    EXPECT_EQ(PatternRecog::GetLoadDate(wednesday, true, 2), d(2023, 9, 12));
    EXPECT_EQ(PatternRecog::GetLoadDate(wednesday, true, 0), d(2023, 9, 12));
}

// Turning points from index 1 (index 0 unused).
std::vector<double> tps(std::initializer_list<double> values)
{
    // The unused first element makes the position of a point equal to its number.
    std::vector<double> v = {0};
    v.insert(v.end(), values);
    return v;
}

TEST(PatternRecogTest, BreakoutTestsByFamily)
{
    // One call of FindBreakout with its expected answer. Points alternate between tops and
    // bottoms; a bullish case ends on a bottom and a bearish one on a top, as the breakout then
    // leaves in the other direction.
    struct Case {
        const char *name;
        int id;
        std::vector<double> points;
        double breakout;
        // Limits how far back the test may look. With 5 instead of 9, the two tops at 12 in points
        // 1 and 3 of 6 no longer make a spread triple top.
        int maxCols;
        bool present;
        // The price that was broken, or 0 without a breakout. It is the last point but one in the
        // cases here, except for the spread families, where it is the price of the equal tops or
        // bottoms: 12 in 12, 1, 12, 2, 10, 3, although the last top is 10.
        double level;
    };
    // Most families have failing cases that change one condition of a passing one. A triangle
    // needs falling tops and rising bottoms: 5, 12, 6, 11, 7 has tops 12 and 11 over bottoms 5, 6
    // and 7, and 12 breaks the last top at 11. In the longer run the tops 13, 12 and 11 are
    // enough, and the older 10 merely ends the search.
    const Case cases[] = {
        {"triple top", 3, tps({10, 8, 10, 9}), 11, 9, true, 10},
        {"no triple top", 3, tps({11, 8, 10, 9}), 11, 9, false, 0},
        {"bullish signal on a rising bottom", 9, tps({10, 8, 10, 9}), 11, 9, true, 10},
        {"equal bottoms give no signal", 9, tps({10, 8, 10, 8}), 11, 9, false, 0},
        {"bearish signal on a falling top", 10, tps({8, 10, 9, 9.5}), 7, 9, true, 9},
        {"double top always", 1, tps({8, 10}), 11, 9, true, 8},
        {"bullish triangle", 7, tps({5, 12, 6, 11, 7}), 12, 9, true, 11},
        {"tops not falling", 7, tps({5, 12, 6, 13, 7}), 14, 9, false, 0},
        {"bullish catapult", 11, tps({10, 5, 10, 7, 12, 9}), 13, 9, true, 12},
        {"spread triple top", 5, tps({12, 1, 12, 2, 10, 3}), 13, 9, true, 12},
        {"spread triple beyond the look-back", 5, tps({12, 1, 12, 2, 10, 3}), 13, 5, false, 0},
        {"an ordinary triple is no spread triple", 5, tps({1, 2, 12, 3, 12, 4}), 13, 9, false, 0},
        {"long tails never break out", 13, tps({10, 8, 10, 9}), 11, 9, false, 0},
        {"triple bottom", 4, tps({8, 10, 8, 9}), 7, 9, true, 8},
        {"a triple needs four turning points", 3, tps({10, 8, 10}), 11, 9, false, 0},
        {"double bottom always", 2, tps({10, 8}), 7, 9, true, 10},
        {"a signal needs three turning points", 9, tps({8, 10}), 11, 9, false, 0},
        {"bearish catapult", 12, tps({8, 12, 8, 11, 6, 9}), 5, 9, true, 6},
        {"catapult without two equal tops", 11, tps({11, 5, 10, 7, 12, 9}), 13, 9, false, 0},
        {"catapult pulled back to the old bottom", 11, tps({10, 7, 10, 7, 12, 7}), 13, 9, false, 0},
        {"catapult top not above the equal tops", 11, tps({10, 5, 10, 7, 10, 9}), 11, 9, false, 0},
        {"a catapult needs six turning points", 11, tps({10, 7, 12, 9, 11}), 13, 9, false, 0},
        {"bearish triangle", 8, tps({20, 8, 18, 10, 16}), 9, 9, true, 10},
        {"equal bottoms end the triangle", 7, tps({5, 12, 7, 11, 7}), 12, 9, false, 0},
        {"a triangle needs five turning points", 7, tps({12, 6, 11, 7}), 12, 9, false, 0},
        {"a longer run stops at its first failure", 7, tps({10, 4, 13, 5, 12, 6, 11, 7}), 12, 9, true, 11},
        {"spread triple bottom", 6, tps({8, 19, 8, 18, 10, 17}), 7, 9, true, 8},
        {"spread triple not beyond the higher top", 5, tps({12, 1, 12, 2, 10, 3}), 11, 9, false, 0},
        {"spread triple over a lower top between", 5, tps({12, 1, 9, 2, 12, 3, 10, 4}), 13, 9, true, 12},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const PatternPtr p = PatternRecog::CreatePattern(c.id);
        // Set anew for each case, so a level from the case before cannot pass for this one.
        double level = 0;
        // The number of the last turning point, not the size of the vector, because of the unused
        // element 0.
        const int n = static_cast<int>(c.points.size()) - 1;
        EXPECT_EQ(p->FindBreakout(c.points, n, c.breakout, level, c.maxCols), c.present);
        EXPECT_EQ(level, c.level);
    }
}

} // namespace
