#include "charting/chart/clsRelStrengthList.h"
#include "charting/database/ComboList.h"
#include "charting/database/DataFacadeLink.h"
#include "platform/settings/SettingsStore.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A sorted list control with item data.
class StandInPicker : public SearchablePicker
{
public:
    struct Entry { QString text; int32_t data; };
    std::vector<Entry> entries;
    int32_t index = -1;
    int32_t newIndex = -1;

    int32_t ListCount() const override { return static_cast<int32_t>(entries.size()); }
    int32_t ListIndex() const override { return index; }
    void SetListIndex(int32_t i) override { index = i; }
    // Inserts in case-insensitive order, an equal text going after those already there. Insertion
    // shifts later indexes, so an item is known by its data, not its position. Zeta, Alpha and Mid
    // added in turn end up as Alpha, Mid, Zeta.
    int32_t AddItem(const QString &text, int32_t data) override
    {
        size_t at = 0;
        while (at < entries.size() && QString::compare(entries[at].text, text, Qt::CaseInsensitive) <= 0)
            ++at;
        entries.insert(entries.begin() + static_cast<long>(at), {text, data});
        newIndex = static_cast<int32_t>(at);
        return newIndex;
    }
    int32_t NewIndex() const override { return newIndex; }
    int32_t ItemData(int32_t i) const override { return entries[static_cast<size_t>(i)].data; }
    QString List(int32_t i) const override { return entries[static_cast<size_t>(i)].text; }
    void SetList(int32_t i, const QString &text) override { entries[static_cast<size_t>(i)].text = text; }
    void Clear() override
    {
        entries.clear();
        index = -1;
    }
    QString Text() const override { return {}; }
    void SetText(const QString &) override {}
    void Reset() override { index = -1; }
    void RefreshList() override {}
};

// Two ids name the same chart. The picker and the settings work with the soft one, and
// GetSelectedHardChartID translates it to the hard one, as in 3 to 103.
struct Chart { int32_t hard; int32_t soft; const char *name; const char *code; };

class StandInCursor : public ChartListCursor
{
public:
    std::vector<Chart> charts;
    // Starts on the first record, so no MoveNext is needed before reading. GetData does not check
    // the position, so IsEOF has to be asked first.
    size_t at = 0;
    bool IsEOF() override { return at >= charts.size(); }
    void MoveNext() override { ++at; }
    int32_t RecordCount() override { return static_cast<int32_t>(charts.size()); }
    QVariant GetData(int32_t field) override
    {
        const Chart &c = charts[at];
        switch (field) {
        case 0: return c.hard;
        case 1: return c.soft;
        case 2: return QString::fromLatin1(c.name);
        case 3: return QString::fromLatin1(c.code);
        default: return {};
        }
    }
    float GetStatus() override { return 0; }
    int32_t DirectDataSource() override { return 0; }
    bool IsHardRecord() override { return true; }
    void SetValid() override {}
};

class StandInFacade : public DataFacadeLink
{
public:
    std::vector<Chart> charts = {{101, 1, "Zeta", "ZZ"}, {102, 2, "Alpha", "AA"}, {103, 3, "Mid", "MM"}};
    QString codeField = QStringLiteral("sCode");
    // Each call gives a new cursor with its own copy of the charts, so a second Load starts at the
    // first record again. Both arguments are ignored.
    std::unique_ptr<ChartListCursor> GetChartList(std::optional<int32_t>, std::optional<bool>) override
    {
        auto cursor = std::make_unique<StandInCursor>();
        cursor->charts = charts;
        return cursor;
    }
    std::unique_ptr<PortfolioListCursor> GetPortfolioList(bool) override { return nullptr; }
    bool HasDataSource() override { return true; }
    QString ChartCodeFieldName() override { return codeField; }
    int32_t DirectDataSource() override { return 0; }
};

class clsRelStrengthListTest : public testing::Test
{
protected:
    void SetUp() override { DataFacade::setCurrent(&facade); }
    // The facade was passed by address and is a member of this fixture, so the global pointer must
    // be cleared before the member is destroyed.
    void TearDown() override { DataFacade::setCurrent(nullptr); }

    TestEnvironment env;
    StandInFacade facade;
};

// 0 can stand for no selection because the soft ids of the test charts start at 1.
int32_t selectedId(const StandInPicker &picker)
{
    return picker.index < 0 ? 0 : picker.ItemData(picker.index);
}

TEST_F(clsRelStrengthListTest, FirstLoadTakesTheStoredChoice)
{
    {
        SCOPED_TRACE("nothing stored");
        StandInPicker picker;
        clsRelStrengthList list;
        list.Initialise(&picker, QStringLiteral("PatternRecog"), false, 0);
        list.Load();
        EXPECT_EQ(picker.ListCount(), 3);
        EXPECT_EQ(picker.index, -1);
    }
    // The choice is stored under ChartOptions, while the lists below belong to PatternRecog, which
    // has no choice of its own and falls back to this one.
    SettingsStore::corvane().setValue(QStringLiteral("ChartOptions"), QStringLiteral("RSMarketAverage"),
                                      QStringLiteral("3"));
    {
        SCOPED_TRACE("the toolbox's choice");
        StandInPicker picker;
        clsRelStrengthList list;
        list.Initialise(&picker, QStringLiteral("PatternRecog"), false, 0);
        list.Load();
        EXPECT_EQ(selectedId(picker), 3);
    }
    {
        SCOPED_TRACE("a reload keeps the selection");
        StandInPicker picker;
        clsRelStrengthList list;
        list.Initialise(&picker, QStringLiteral("PatternRecog"), false, 0);
        list.Load();
        // Index 0 is Alpha with id 2, not the stored 3, so a reload that took the stored choice
        // again would fail here.
        picker.index = 0;
        list.Load();
        EXPECT_EQ(selectedId(picker), picker.ItemData(0));
    }
}

TEST_F(clsRelStrengthListTest, OwnDefaultEntryIsReadAndStored)
{
    StandInPicker picker;
    clsRelStrengthList list;
    list.Initialise(&picker, QStringLiteral("PatternRecog"), true, 0);
    list.Load();
    ASSERT_EQ(picker.ListCount(), 4);
    for (int32_t i = 0; i < picker.ListCount(); ++i)
        if (picker.ItemData(i) == -2)
            picker.index = i;
    int32_t id = 0;
    // Filled beforehand so that the check for an empty code proves the call cleared it.
    QString code = QStringLiteral("x");
    bool ownDefault = false;
    list.GetSelectedChart(id, code, true, ownDefault);
    EXPECT_EQ(id, -2);
    EXPECT_TRUE(code.isEmpty());
    EXPECT_TRUE(ownDefault);
    EXPECT_EQ(SettingsStore::corvane().value(QStringLiteral("PatternRecog"), QStringLiteral("RSMarketAverage")),
              QStringLiteral("-2"));
    EXPECT_EQ(list.GetSelectedHardChartID(), 0);

    // The entry sorts among the charts; the codes still belong to their charts.
    list.SetChart(1, QString());
    list.GetSelectedChart(id, code, false, ownDefault);
    EXPECT_EQ(id, 1);
    EXPECT_EQ(code, QStringLiteral("ZZ"));
}

TEST_F(clsRelStrengthListTest, SelectedChartGivesItsCodeAndHardId)
{
    StandInPicker picker;
    clsRelStrengthList list;
    list.Initialise(&picker, QStringLiteral("CalcBullishP"), false, 1);
    list.Load();
    list.SetChart(3, QString());
    int32_t id = 0;
    QString code;
    bool ownDefault = false;
    list.GetSelectedChart(id, code, true, ownDefault);
    EXPECT_EQ(id, 3);
    EXPECT_EQ(code, QStringLiteral("MM"));
    EXPECT_EQ(SettingsStore::corvane().value(QStringLiteral("CalcBullishP"), QStringLiteral("RSMarketAverage2Code")),
              QStringLiteral("MM"));
    EXPECT_EQ(list.GetSelectedHardChartID(), 103);

    // With id 0 the code decides: ZZ belongs to Zeta, whose soft id is 1.
    list.SetChart(0, QStringLiteral("ZZ"));
    EXPECT_EQ(selectedId(picker), 1);
    picker.index = -1;
    // Passing false keeps this empty selection out of the settings; the last check needs the 3
    // stored earlier to be still there.
    list.GetSelectedChart(id, code, false, ownDefault);
    EXPECT_EQ(id, 0);
    EXPECT_TRUE(code.isEmpty());
    // An unknown id and no id at all fall back to the stored choice (pane 2: "...2").
    list.SetChart(99, QString());
    EXPECT_EQ(selectedId(picker), 3);
}

TEST_F(clsRelStrengthListTest, CopyKeepsItsOwnSelectionAndSharesTheList)
{
    StandInPicker first;
    clsRelStrengthList firstList;
    firstList.Initialise(&first, QStringLiteral("ChartOptions"), false, 0);
    firstList.Load();
    StandInPicker second;
    clsRelStrengthList secondList;
    secondList.Initialise(&second, QStringLiteral("ChartOptions"), false, 1);
    // Mid is at index 0 here but at index 1 in the copied list, so the selection has to be carried
    // over by id; keeping the index would select Alpha.
    second.AddItem(QStringLiteral("Mid"), 3);
    second.index = 0;
    secondList.Load(true, &first, &firstList);
    ASSERT_EQ(second.ListCount(), 3);
    EXPECT_EQ(selectedId(second), 3);
    EXPECT_EQ(secondList.RSList(), firstList.RSList());
    EXPECT_EQ(secondList.chartCodes(), firstList.chartCodes());
}

} // namespace
