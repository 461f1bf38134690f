/*
 * Tests how prices are rounded onto box lines and how the ladders behind the rounding are built,
 * cached and dropped. Setting up a ladder from a box setting makes it the current one, and the
 * rounding calls without a ladder argument use it, so the order of setups decides the results.
 * Ladder, cache, store and message presenter are shared by the program, and the fixture resets
 * them around each test. Two small fakes record what goes into a list and which errors are
 * reported.
 */
#include "charting/chart/BoxScaleMessages.h"
#include "charting/chart/GridPaper.h"
#include "charting/chart/clsBoxSetting.h"
#include "charting/chart/clsGridPaper.h"
#include "charting/core/Errors.h"
#include "tests/charting/chart/FakeBoxScaleStore.h"
#include "tests/support/QtPrinters.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

class FakeList : public GridPaperList
{
public:
    std::vector<std::pair<QString, int32_t>> entries;
    int current = -1;
    void clear() override { entries.clear(); current = -1; }
    int addItem(const QString &text) override
    {
        // The data is 0 until setItemData fills it in at the index returned here.
        entries.push_back({text, 0});
        return int(entries.size()) - 1;
    }
    void setItemData(int index, int32_t data) override { entries[size_t(index)].second = data; }
    int count() const override { return int(entries.size()); }
    int32_t itemData(int index) const override { return entries[size_t(index)].second; }
    void setCurrentIndex(int index) override { current = index; }
};

class GridPaperTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        store = std::make_shared<FakeBoxScaleStore>();
        BoxScaleStore::setCurrent(store);
        // The presenter holds a pointer to this fixture, so TearDown has to remove it before the
        // fixture is gone.
        BoxScaleMessages::setPresenter([this](const BoxScaleMessages::Message &m) { messages.push_back(m); });
        GridPaper::ResetCache();
    }
    void TearDown() override
    {
        GridPaper::ResetCache();
        BoxScaleMessages::setPresenter({});
        BoxScaleStore::setCurrent({});
        QLocale::setDefault(QLocale::c());
    }
    static clsBoxSetting setting(const QString &text)
    {
        clsBoxSetting s;
        s.InitialiseWithoutInterface(clsBoxSetting::Primary, false);
        s.SetValue(text, false);
        return s;
    }

    std::shared_ptr<FakeBoxScaleStore> store;
    std::vector<BoxScaleMessages::Message> messages;
};

// Direction 1 rounds down and 2 rounds up.
struct RoundCase { double price; int direction; double expected; };

TEST_F(GridPaperTest, RoundsPricesOntoBoxLines)
{
    // With a box of 0.5, 7.9 goes down to 7.5 or up to 8. A price very near a line counts as on
    // it: going up, 7.0004 stays at 7 but 7.0006 moves to 7.5; going down, 7.49996 counts as 7.5
    // but 7.4999 falls to 7. Down means towards lower values and not towards zero, so -0.2 becomes
    // -0.5.
    ASSERT_TRUE(GridPaper::SetupIncrements(setting(QStringLiteral("0.5"))));
    const RoundCase cases[] = {
        {7.9, 1, 7.5},     {7.9, 2, 8.0},     {7.5, 1, 7.5},     {7.5, 2, 7.5},
        {7.0004, 2, 7.0},  {7.0006, 2, 7.5},  {7.4999, 1, 7.0},  {7.49996, 1, 7.5},
        {-0.2, 1, -0.5},   {-0.2, 2, 0.0},
    };
    for (const RoundCase &c : cases) {
        SCOPED_TRACE(testing::Message() << c.price << " direction " << c.direction);
        EXPECT_EQ(GridPaper::RoundPoint(c.price, c.direction), c.expected);
    }
    EXPECT_EQ(GridPaper::RoundNearestPoint(7.8), 8.0);
    EXPECT_EQ(GridPaper::RoundNearestPoint(7.6), 7.5);
    // Exactly halfway between 7.5 and 8, the lower line wins.
    EXPECT_EQ(GridPaper::RoundNearestPoint(7.75), 7.5);
    EXPECT_EQ(GridPaper::LookupIncrement(100), 0.5);
    // Direction 1 goes up here, from 8 to 10, whereas in RoundPoint it goes down.
    EXPECT_EQ(GridPaper::GetRounded5Point(8.0, 1), 10.0);
}

TEST_F(GridPaperTest, SinglePrecisionBoxValueDecidesTheLine)
{
    ASSERT_TRUE(GridPaper::SetupIncrements(setting(QStringLiteral("0.1"))));
    const double box = double(0.1f);   // 0.100000001490116
    // The third line, about 0.3000000045, lies just above 0.3. The price still counts as on it, or
    // rounding down would give two boxes, about 0.2.
    EXPECT_EQ(GridPaper::RoundPoint(0.3, 1), 3 * box);
    EXPECT_NEAR(GridPaper::RoundPoint(0.3, 1), 0.30000000447, 1e-11);
    EXPECT_EQ(GridPaper::RoundPoint(0.35, 2), 4 * box);
    EXPECT_NEAR(GridPaper::RoundPoint(0.35, 2), 0.40000000596, 1e-11);
}

TEST_F(GridPaperTest, RoundsOnTableAndLogarithmicLadders)
{
    store->papers.push_back({5, QStringLiteral("Table"), std::nullopt});
    // Boxes of 0.25 run from 0 to 1.1. Rounding 1.0 up stops at 1.1, where the next range starts,
    // since a full box would end at 1.25.
    store->increments[5] = {{0.0f, 0.25f}, {1.1f, 0.5f}, {10.0f, 1.0f}};
    auto table = GridPaper::SetupIncrements(gridPaperSetting(5));
    ASSERT_TRUE(table);
    EXPECT_EQ(GridPaper::RoundPoint(0.6, 1), 0.5);
    EXPECT_EQ(GridPaper::RoundPoint(0.8, 1), 0.75);
    EXPECT_EQ(GridPaper::RoundPoint(1.0, 2), double(1.1f));
    EXPECT_EQ(GridPaper::RoundPoint(12.3, 1), 12.0);

    auto log = GridPaper::SetupIncrements(setting(QStringLiteral("1%")));
    ASSERT_TRUE(log);
    // The price 50 lies between two lines of this ladder, so rounding down gives the start of its
    // box and rounding up the start of the next.
    const int i = log->GetIndex(50.0);
    EXPECT_EQ(GridPaper::RoundPoint(50.0, 1), log->startPoint(i));
    EXPECT_EQ(GridPaper::RoundPoint(50.0, 2), log->startPoint(i + 1));
    // The named ladder becomes current.
    EXPECT_EQ(GridPaper::RoundPointUsing(0.6, 1, table), 0.5);
    EXPECT_EQ(GridPaper::CurGridPaper(), table);
    EXPECT_EQ(GridPaper::RoundNearestPointUsing(50.0, log), GridPaper::RoundNearestPointOn(*log, 50.0));
    EXPECT_EQ(GridPaper::CurGridPaper(), log);
}

TEST_F(GridPaperTest, CacheKeepsTheLastSixLadders)
{
    std::vector<clsBoxSetting> settings;
    // Seven settings for six places: box 1 drops out, leaving box 2 at index 0 as the oldest and
    // box 7 at index 5.
    for (int box = 1; box <= 7; ++box)
        settings.push_back(setting(QString::number(box)));
    std::vector<std::shared_ptr<clsGridPaper>> built;
    for (const clsBoxSetting &s : settings)
        built.push_back(GridPaper::SetupIncrements(s));
    ASSERT_EQ(GridPaper::cachedCount(), 6);
    EXPECT_EQ(GridPaper::cachedAt(0), built[1]);
    EXPECT_EQ(GridPaper::cachedAt(5), built[6]);

    // An equal setting in another object gets the cached ladder; the order stays.
    EXPECT_EQ(GridPaper::SetupIncrements(setting(QStringLiteral("3P"))), built[2]);
    // A hit makes the ladder current but does not move it in the cache, so a ladder in recent use
    // can still be the next to go.
    EXPECT_EQ(GridPaper::CurGridPaper(), built[2]);
    EXPECT_EQ(GridPaper::cachedAt(0), built[1]);

    // The first again: built anew, and the oldest (the second) goes.
    auto again = GridPaper::SetupIncrements(settings[0]);
    // The vector still owns the first ladder, so its address cannot be reused and the comparison
    // is sound.
    EXPECT_NE(again, built[0]);
    EXPECT_EQ(GridPaper::cachedAt(0), built[2]);
    EXPECT_EQ(GridPaper::cachedAt(5), again);
    // A chart keeps the ladder it took.
    EXPECT_EQ(built[1]->LookupIncrement(10), 2.0);
}

TEST_F(GridPaperTest, FailedSetupLeavesTheCurrentLadder)
{
    auto ladder = GridPaper::SetupIncrements(setting(QStringLiteral("2")));
    ASSERT_TRUE(ladder);
    // The store has no paper 99. The setup returns null and shows one message, and neither the
    // current ladder nor the cache changes.
    EXPECT_FALSE(GridPaper::SetupIncrements(gridPaperSetting(99)));
    EXPECT_EQ(messages.size(), 1u);
    EXPECT_EQ(GridPaper::CurGridPaper(), ladder);
    EXPECT_EQ(GridPaper::cachedCount(), 1);
}

TEST_F(GridPaperTest, RefreshDropsTheLadderOfTheGridPaper)
{
    store->papers.push_back({5, QStringLiteral("Table"), std::nullopt});
    store->increments[5] = {{0.0f, 1.0f}};
    auto first = GridPaper::SetupIncrements(gridPaperSetting(5));
    ASSERT_TRUE(first);
    // Makes another ladder current, so the next setup has to find the first one in the cache.
    GridPaper::SetupIncrements(setting(QStringLiteral("2")));
    const int readsBefore = store->reads;
    EXPECT_EQ(GridPaper::SetupIncrements(gridPaperSetting(5)), first);
    EXPECT_EQ(store->reads, readsBefore);

    // No cached ladder belongs to paper 0 or 4, so the plain box ladder must stay as well.
    GridPaper::RefreshIncrements(0);
    GridPaper::RefreshIncrements(4);
    EXPECT_EQ(GridPaper::cachedCount(), 2);
    GridPaper::RefreshIncrements(5);
    EXPECT_EQ(GridPaper::cachedCount(), 1);
    store->increments[5] = {{0.0f, 3.0f}};
    auto rebuilt = GridPaper::SetupIncrements(gridPaperSetting(5));
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->LookupIncrement(1), 3.0);
    // Dropping a ladder ends only the cache's share in it. The rebuild makes a new object, so a
    // holder of the old one keeps its box sizes.
    EXPECT_EQ(first->LookupIncrement(1), 1.0);
}

class RecordingPresenter : public ErrorPresenter
{
public:
    std::vector<std::pair<int, QString>> reports;
    ErrorAction askUser(int number, const QString &, int, const QString &location) override
    {
        reports.push_back({number, location});
        return ErrorAction::Abort;
    }
    void showOutOfMemory(const QString &, const QString &) override {}
    void exitApplication() override {}
};

TEST_F(GridPaperTest, WithoutALadderNothingIsRoundedAndTheErrorIsReported)
{
    // SetUp has reset the cache and no ladder is set up here. The presenter is a local passed by
    // address, so it is taken out again before the test ends.
    RecordingPresenter presenter;
    Errors::setPresenter(&presenter);
    // Rounding gives the price back unchanged, while the other two calls give 0. Each of the three
    // reports one error.
    EXPECT_EQ(GridPaper::RoundPoint(7.3, 1), 7.3);
    EXPECT_EQ(GridPaper::LookupIncrement(7.3), 0.0);
    EXPECT_EQ(GridPaper::GetRounded5Point(7.3, 1), 0.0);
    Errors::setPresenter(nullptr);
    ASSERT_EQ(presenter.reports.size(), 3u);
    EXPECT_EQ(presenter.reports[0].first, 91);
    EXPECT_EQ(presenter.reports[0].second, QStringLiteral("GridPaper.RoundPoint"));
}

TEST_F(GridPaperTest, ListsAndSelectsGridPapers)
{
    store->papers = {{1, QStringLiteral("Standard"), std::nullopt},
                     {2, QStringLiteral("Penny Shares"), std::nullopt},
                     {7, QStringLiteral("Again"), 1.0}};
    FakeList list;
    // This entry must go, as loading replaces what the list held.
    list.entries = {{QStringLiteral("stale"), 9}};
    ASSERT_TRUE(GridPaper::LoadList(list));
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.entries[1].first, QStringLiteral("Penny Shares"));
    // The data is the paper's id, 7, and not its place in the list.
    EXPECT_EQ(list.itemData(2), 7);

    // Two entries now carry id 2; the first match, at index 1, is the one selected.
    list.entries.push_back({QStringLiteral("Twin"), 2});
    EXPECT_TRUE(GridPaper::SelectFromID(list, 2));
    EXPECT_EQ(list.current, 1);
    // An id that is not listed returns false and leaves the selection where it was.
    EXPECT_FALSE(GridPaper::SelectFromID(list, 42));
    EXPECT_EQ(list.current, 1);
    FakeList empty;
    EXPECT_FALSE(GridPaper::SelectFromID(empty, 1));
}

} // namespace
