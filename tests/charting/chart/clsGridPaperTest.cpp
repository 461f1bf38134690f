/*
 * Checks how price ladders are built from tables, fixed boxes and percentages, and how prices
 * round to a line on each fifth box. A ladder is a run of rungs, each holding a start price and
 * the box size used from there. The fixture swaps a fake store in for the current one, so grid
 * papers come from memory, and collects the messages raised by refused settings. Lookups are not
 * plain reads: one that reaches the top of a percentage ladder can extend it.
 */
#include "charting/chart/BoxScaleMessages.h"
#include "charting/chart/clsBoxSetting.h"
#include "charting/chart/clsGridPaper.h"
#include "tests/charting/chart/FakeBoxScaleStore.h"

#include <gtest/gtest.h>

namespace {

class clsGridPaperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store = std::make_shared<FakeBoxScaleStore>();
        BoxScaleStore::setCurrent(store);
        BoxScaleMessages::setPresenter([this](const BoxScaleMessages::Message &m) { messages.push_back(m); });
    }
    // Presenter and store are global and the presenter captures this fixture, so a message after
    // the test would otherwise write into a destroyed vector.
    void TearDown() override
    {
        BoxScaleMessages::setPresenter({});
        BoxScaleStore::setCurrent({});
    }
    clsBoxSetting setting(const QString &text)
    {
        clsBoxSetting s;
        s.InitialiseWithoutInterface(clsBoxSetting::Primary, false);
        s.SetValue(text, false);
        return s;
    }

    std::shared_ptr<FakeBoxScaleStore> store;
    std::vector<BoxScaleMessages::Message> messages;
};

TEST_F(clsGridPaperTest, TableLadderStretchesRangesThatAreNoWholeNumberOfBoxes)
{
    clsGridPaper ladder;
    // 1.1 / 0.25 is 4.4 boxes. Three plain boxes end at 0.75, and the fourth takes up the
    // remainder: a rung of its own with a box of 0.35 that reaches 1.1.
    ASSERT_TRUE(ladder.SetupTableIncrements({{0.0f, 0.25f}, {1.1f, 0.5f}}));
    ASSERT_EQ(ladder.rungCount(), 3);
    EXPECT_EQ(ladder.startPoint(0), 0.0);
    EXPECT_EQ(ladder.increment(0), 0.25);
    EXPECT_EQ(ladder.startPoint(1), 0.75);
    EXPECT_NEAR(ladder.increment(1), 0.35, 1e-6);
    EXPECT_EQ(ladder.increment(1), double(float(ladder.increment(1))));
    EXPECT_EQ(ladder.startPoint(2), double(1.1f));
    EXPECT_EQ(ladder.increment(2), 0.5);

    clsGridPaper whole;
    // The rows arrive in descending order and end up sorted by start. 10 / 0.5 is exactly 20
    // boxes, so no stretched rung is added between them.
    ASSERT_TRUE(whole.SetupTableIncrements({{10.0f, 1.0f}, {0.0f, 0.5f}}));
    ASSERT_EQ(whole.rungCount(), 2);
    EXPECT_EQ(whole.startPoint(1), 10.0);
}

TEST_F(clsGridPaperTest, RangeShorterThanItsBoxKeepsOneBoxAndTheOrder)
{
    clsGridPaper ladder;
    // The first range is 0.5 long but asks for a box of 1.0. It becomes a single box of 0.5, so
    // that no rung starts outside its range.
    ASSERT_TRUE(ladder.SetupTableIncrements({{0.0f, 1.0f}, {0.5f, 0.1f}, {0.6f, 0.25f}}));
    for (int i = 1; i < ladder.rungCount(); ++i)
        EXPECT_LT(ladder.startPoint(i - 1), ladder.startPoint(i)) << "rung " << i;
    EXPECT_EQ(ladder.LookupRung(0.3).increment, 0.5);
    EXPECT_EQ(ladder.LookupRung(0.55).startPoint, double(0.5f));
}

TEST_F(clsGridPaperTest, TableLadderHasNoFixedRungLimit)
{
    std::vector<GridIncrementRecord> rows;
    // 2.5 / 1.0 leaves half a box over, so each row but the last gives two rungs, with boxes of 1
    // and 1.5: 149 * 2 + 1 = 299. The last row starts at 149 * 2.5 = 372.5.
    for (int i = 0; i < 150; ++i)
        rows.push_back({float(i) * 2.5f, 1.0f});
    clsGridPaper ladder;
    ASSERT_TRUE(ladder.SetupTableIncrements(rows));
    EXPECT_EQ(ladder.rungCount(), 299);
    EXPECT_EQ(ladder.LookupRung(373.0).startPoint, 372.5);
}

TEST_F(clsGridPaperTest, InvalidLaddersAreRefused)
{
    clsGridPaper ladder;
    EXPECT_FALSE(ladder.SetupSingleFixed(0));
    EXPECT_FALSE(ladder.SetupSingleFixed(-1));
    EXPECT_FALSE(ladder.SetupLogarithmic(0));
    EXPECT_FALSE(ladder.SetupLogarithmic(-0.01));
    EXPECT_FALSE(ladder.SetupLogarithmic(1e-9));   // below single precision: would never grow
    EXPECT_FALSE(ladder.SetupTableIncrements({}));
    EXPECT_FALSE(ladder.SetupTableIncrements({{0.0f, 1.0f}, {5.0f, 0.0f}}));
}

TEST_F(clsGridPaperTest, SingleRungAnswersItsBoxEverywhere)
{
    clsGridPaper ladder;
    ASSERT_TRUE(ladder.SetupSingleFixed(0.5));
    for (double price : {-20.0, 0.0, 7.3, 1e7}) {
        EXPECT_EQ(ladder.LookupIncrement(price), 0.5);
        EXPECT_EQ(ladder.LookupStartIncrement(price), 0.0);
    }
}

TEST_F(clsGridPaperTest, RungSearchTakesTheHighestStartAtOrBelow)
{
    clsGridPaper ladder;
    ASSERT_TRUE(ladder.SetupTableIncrements({{0.0f, 0.5f}, {10.0f, 1.0f}, {50.0f, 2.0f}}));
    EXPECT_EQ(ladder.GetIndex(-1), 0);
    EXPECT_EQ(ladder.GetIndex(9.99), 0);
    EXPECT_EQ(ladder.GetIndex(10), 1);
    EXPECT_EQ(ladder.GetIndex(50), 2);
    EXPECT_EQ(ladder.GetIndex(1e9), 2);
}

TEST_F(clsGridPaperTest, OnePercentLadderInSinglePrecision)
{
    clsGridPaper ladder;
    ASSERT_TRUE(ladder.SetupLogarithmic(0.01));
    EXPECT_EQ(ladder.startPoint(0), 0.0);
    // Rung 0 covers 0 up to the first real start, since a percentage of 0 gives no growth. From
    // rung 1 on a box is 1% of its start: 0.01 * 0.01 = 0.0001.
    EXPECT_EQ(ladder.increment(0), double(0.01f));
    EXPECT_EQ(ladder.startPoint(1), double(0.01f));
    EXPECT_NEAR(ladder.increment(1), 0.0001, 1e-8);
    EXPECT_EQ(ladder.startPoint(2), double(float(double(0.01f) * 1.01)));
    // Building stops at the first start above 100,000. That rung has no next start to measure its
    // box against, so its size is the previous one grown by 1%.
    const int top = ladder.rungCount() - 1;
    EXPECT_GT(ladder.startPoint(top), 100000.0);
    EXPECT_LE(ladder.startPoint(top - 1), 100000.0);
    EXPECT_DOUBLE_EQ(ladder.increment(top), 1.01 * ladder.increment(top - 1));
}

TEST_F(clsGridPaperTest, LogarithmicGridPaperExtendsOnceAboveItsTop)
{
    store->papers.push_back({6, QStringLiteral("One percent"), 1.0});
    clsGridPaper ladder;
    ASSERT_TRUE(ladder.SetupIncrements(gridPaperSetting(6)));
    EXPECT_TRUE(ladder.isLogarithmic());
    EXPECT_EQ(ladder.logValue(), 0.01);
    const int oldTop = ladder.rungCount() - 1;
    const double oldTopStart = ladder.startPoint(oldTop);

    // The lookup that reaches the top answers the old top rung and extends the ladder.
    EXPECT_EQ(ladder.LookupStartIncrement(150000), oldTopStart);
    const int top = ladder.rungCount() - 1;
    EXPECT_GT(ladder.startPoint(top), 5000000.0);
    EXPECT_LE(ladder.startPoint(top - 1), 5000000.0);
    // With no rung after it, the old top had only an estimated box. The extension must replace
    // that with the real distance to the next start, or the rungs would not meet.
    EXPECT_EQ(ladder.increment(oldTop), ladder.startPoint(oldTop + 1) - oldTopStart);

    const int index = ladder.GetIndex(150000);
    EXPECT_LE(ladder.startPoint(index), 150000.0);
    EXPECT_GT(ladder.startPoint(index + 1), 150000.0);

    ladder.GetIndex(9e6);
    EXPECT_EQ(ladder.rungCount() - 1, top);
}

TEST_F(clsGridPaperTest, BuildsFromEachKindOfBoxSetting)
{
    store->papers.push_back({5, QStringLiteral("Table"), std::nullopt});
    store->increments[5] = {{0.0f, 0.5f}, {10.0f, 1.0f}};
    store->papers.push_back({8, QStringLiteral("Empty table"), std::nullopt});
    store->papers.push_back({9, QStringLiteral("Zero log"), 0.0});

    clsGridPaper table;
    ASSERT_TRUE(table.SetupIncrements(gridPaperSetting(5)));
    EXPECT_EQ(table.gridPaperID(), 5);
    EXPECT_EQ(table.rungCount(), 2);

    clsGridPaper fixed;
    ASSERT_TRUE(fixed.SetupIncrements(setting(QStringLiteral("0.1"))));
    EXPECT_EQ(fixed.LookupIncrement(3), double(0.1f));

    clsGridPaper percent;
    ASSERT_TRUE(percent.SetupIncrements(setting(QStringLiteral("1%"))));
    EXPECT_EQ(percent.logValue(), double(0.01f));
    EXPECT_TRUE(messages.empty());

    // Id 7 is not in the store, 8 has no increment rows and 9 has zero growth. Each must fail with
    // exactly one message and leave the ladder unbuilt.
    for (int32_t id : {7, 8, 9}) {
        SCOPED_TRACE(id);
        messages.clear();
        clsGridPaper invalid;
        EXPECT_FALSE(invalid.SetupIncrements(gridPaperSetting(id)));
        EXPECT_FALSE(invalid.isBuilt());
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].icon, BoxScaleMessages::Icon::Critical);
        EXPECT_EQ(messages[0].title, QStringLiteral("Invalid Box Setting"));
        EXPECT_EQ(messages[0].text, QStringLiteral("This chart cannot be displayed as it contains an invalid box setting."));
    }
}

// A direction of 1 asks for the line above, -1 for the line below, and 0 leaves the point as it
// is.
struct FiveBoxCase { const char *name; double point; int direction; double expected; };

TEST_F(clsGridPaperTest, FiveBoxLinesOnFixedLadders)
{
    clsGridPaper ladder;
    ASSERT_TRUE(ladder.SetupSingleFixed(0.5));
    // Boxes of 0.5 put a line at each 2.5. 8.0 is box 16, so it goes up to box 20 (10.0) or down
    // to box 15 (7.5). 8.1 is 16.2 boxes, no grid value, and comes back unchanged.
    const FiveBoxCase cases[] = {
        {"up to the next line", 8.0, 1, 10.0},
        {"down to the line below", 8.0, -1, 7.5},
        {"on a line, up", 7.5, 1, 7.5},
        {"on a line, down", 7.5, -1, 7.5},
        {"negative grid value", -1.0, -1, -2.5},
        {"no direction", 8.0, 0, 8.0},
        {"no grid value", 8.1, 1, 8.1},
    };
    for (const FiveBoxCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(ladder.GetRounded5Point(c.point, c.direction), c.expected);
    }

    // Above 100,000 the same scaled rule holds, also for boxes too small for whole units.
    clsGridPaper small;
    ASSERT_TRUE(small.SetupSingleFixed(0.05));
    EXPECT_NEAR(small.GetRounded5Point(150000.05, 1), 150000.25, 1e-6);
    EXPECT_NEAR(small.GetRounded5Point(150000.05, -1), 150000.0, 1e-6);
    clsGridPaper large;
    ASSERT_TRUE(large.SetupSingleFixed(1000));
    EXPECT_EQ(large.GetRounded5Point(203000, 1), 205000.0);
}

TEST_F(clsGridPaperTest, FiveBoxLinesOnLogarithmicLadders)
{
    clsGridPaper ladder;
    ASSERT_TRUE(ladder.SetupLogarithmic(0.01));
    // Here lines are counted in rungs, not in price: an index divisible by 5 is a line, so rung 7
    // goes to 10 or 5 and rung 10 stays.
    EXPECT_EQ(ladder.GetRounded5Point(ladder.startPoint(7), 1), ladder.startPoint(10));
    EXPECT_EQ(ladder.GetRounded5Point(ladder.startPoint(7), -1), ladder.startPoint(5));
    EXPECT_EQ(ladder.GetRounded5Point(ladder.startPoint(10), 1), ladder.startPoint(10));

    // Past the top the lines go on with the top box size.
    clsGridPaper wide;
    ASSERT_TRUE(wide.SetupLogarithmic(0.02));
    wide.GetIndex(1e9);   // extended: the top rung stays the top from here on
    const int top = wide.rungCount() - 1;
    // If the top were itself a line, the formula below would name the one five boxes higher. With
    // top % 5 == 3, the line is two top-size boxes above the top's start.
    ASSERT_NE(top % 5, 0);
    const int line = top + (5 - top % 5);
    EXPECT_DOUBLE_EQ(wide.GetRounded5Point(1e9, 1),
                     wide.startPoint(top) + (line - top) * wide.increment(top));
}

} // namespace
