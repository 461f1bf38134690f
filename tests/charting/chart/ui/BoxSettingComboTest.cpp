/*
 * Checks the chooser for box settings, from its list of entries to typed text, focus and the
 * stored list of recent settings. A text that is typed or picked goes into the clsBoxSetting. A
 * hook on that class then enters the setting in the recent list in the settings store, and a
 * refresh message tells other windows when a new entry has come in. Initialise ties a chooser to a
 * setting, and LoadCombo fills it before a test uses it. The last test goes through spreadsheet
 * cells instead, which use the same settings and recent entries without a chooser.
 */
#include "charting/chart/clsBoxSetting.h"
#include "charting/chart/ui/BoxScaleRefresh.h"
#include "charting/chart/ui/BoxSettingCombo.h"
#include "charting/chart/ui/BoxSettingGrid.h"
#include "charting/chart/ui/BoxSettingRecentList.h"
#include "platform/searchable/SearchableCombo.h"
#include "platform/settings/SettingsStore.h"
#include "tests/charting/chart/ui/ChartUiTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/UserInput.h"

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("BoxSettings");

class BoxSettingComboTest : public ChartUiFixture
{
protected:
    void SetUp() override
    {
        ChartUiFixture::SetUp();
        // The hook belongs to the class and not to one setting, so it also serves the tests that
        // use a setting without a chooser.
        BoxSettingCombo::installRecentListHook();
        // The handler captures the fixture, so it must be removed in TearDown before the fixture
        // is gone.
        BoxScaleRefresh::setHandler([this](int message, QWidget *source) {
            refreshes << message;
            EXPECT_EQ(source, nullptr);
        });
        auto *layout = new QVBoxLayout(&window);
        combo = new SearchableCombo(&window);
        // Created right after the combo, so it comes next in the tab order and shows where the
        // focus goes.
        next = new QLineEdit(&window);
        layout->addWidget(combo);
        layout->addWidget(next);
        chooser = new BoxSettingCombo(combo);
    }
    void TearDown() override
    {
        clsBoxSetting::setRecentListHook({});
        BoxScaleRefresh::setHandler({});
        ChartUiFixture::TearDown();
    }
    // Item keys are numbered from 1, so the first text goes to Item1. A negative total stores the
    // number of items given.
    void storeRecent(const QStringList &items, int total = -1)
    {
        SettingsStore store = SettingsStore::corvane();
        store.setValue(kSection, QStringLiteral("TotalItems"), QString::number(total < 0 ? items.size() : total));
        for (int i = 0; i < items.size(); ++i)
            store.setValue(kSection, QStringLiteral("Item") + QString::number(i + 1), items[i]);
    }
    // Joins each entry's text and number into one string, as in "Standard=1", so one comparison
    // covers texts, numbers and order.
    QStringList entries() const
    {
        QStringList texts;
        for (int i = 0; i < combo->count(); ++i)
            texts << combo->itemText(i) + u'=' + QString::number(combo->entryData(i));
        return texts;
    }
    // Keyboard focus only works in an active window, so tests that check the focus call this
    // first. The ASSERT leaves this helper alone and does not end the calling test.
    void showActive()
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Declared before the window: the chooser reads its setting when the window goes and its
    // focus leaves, so the setting must outlive the window.
    clsBoxSetting setting;
    QWidget window;
    SearchableCombo *combo = nullptr;
    QLineEdit *next = nullptr;
    BoxSettingCombo *chooser = nullptr;
    QList<int> refreshes;
};

TEST_F(BoxSettingComboTest, EntriesFromTheTopAndTheDefaultObjectsOwnList)
{
    storeRecent({QStringLiteral("5%"), QStringLiteral("$2.0000"), QStringLiteral("1.5%")});
    chooser->Initialise(setting, clsBoxSetting::Primary, false, true);
    BoxSettingCombo::LoadCombo(setting, true);
    const QString defaultEntry = Language::GetMessage(445, {setting.DefaultBoxSetting()->Text()});
    // The number tells the kinds of entry apart: -2 is the chart's own default, -1 the default, a
    // positive number the ID of a grid paper, and 0 a recent text. The recent ones are sorted,
    // although 5% was stored first.
    EXPECT_EQ(entries(), (QStringList{QStringLiteral("(Chart's Own Default)=-2"), defaultEntry + QStringLiteral("=-1"),
                                      QStringLiteral("Standard=1"), QStringLiteral("Penny Shares=2"),
                                      QStringLiteral("Bullish %=4"), QStringLiteral("$2.0000=0"), QStringLiteral("1.5%=0"), QStringLiteral("5%=0")}));
    // An empty text reads as the default, which the chooser shows as its entry.
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(combo->currentText(), defaultEntry);
    EXPECT_TRUE(defaultEntry.contains(setting.DefaultBoxSetting()->Text())) << defaultEntry.toStdString();

    SearchableCombo other;
    BoxSettingCombo otherChooser(&other);
    clsBoxSetting defaults;
    otherChooser.Initialise(defaults, clsBoxSetting::Primary, true, false);
    BoxSettingCombo::LoadCombo(defaults, true);
    // With the third argument set and the fourth clear, neither default entry is offered, which
    // leaves three grid papers and three recent texts.
    EXPECT_EQ(other.count(), 6);
    EXPECT_EQ(other.itemText(0), QStringLiteral("Standard"));
    // Filling a chooser changes no setting, so no window is told.
    EXPECT_TRUE(refreshes.isEmpty());
}

TEST_F(BoxSettingComboTest, TypedPercentageEntersTheRecentListAndTellsTheOtherWindows)
{
    storeRecent({QStringLiteral("5%")});
    chooser->Initialise(setting, clsBoxSetting::Primary, false, false);
    BoxSettingCombo::LoadCombo(setting, true);
    setting.setHandleEvents(true);
    showActive();
    combo->setFocus();
    combo->lineEdit()->clear();
    QTest::keyClicks(combo, QStringLiteral("3%"));
    QTest::keyClick(combo, Qt::Key_Return);

    EXPECT_FLOAT_EQ(setting.BoxLogValue(), 0.03f);
    // Passing false returns the stored order with the newest first, so 3% stands before 5%.
    EXPECT_EQ(BoxSettingRecentList::GetRecentBoxSettingList(false), (QStringList{QStringLiteral("3%"), QStringLiteral("5%")}));
    EXPECT_EQ(refreshes, QList<int>{BoxScaleRefresh::RefreshGridPapers});
    // The default entry and three grid papers take the positions 0 to 3, so the first recent text
    // is at 4.
    EXPECT_EQ(combo->findText(QStringLiteral("3%")), 4);   // sorted among the recent entries
    EXPECT_EQ(combo->currentText(), QStringLiteral("3%"));
    EXPECT_EQ(QApplication::focusWidget(), next);

    // Picking the older entry moves it to the front of the stored list; the chooser stays sorted.
    userChoose(combo, QStringLiteral("5%"));
    EXPECT_EQ(BoxSettingRecentList::GetRecentBoxSettingList(false), (QStringList{QStringLiteral("5%"), QStringLiteral("3%")}));
    EXPECT_EQ(combo->findText(QStringLiteral("3%")), 4);
    // Moving a known entry to the front is no news for other windows, so the count stays at one.
    EXPECT_EQ(refreshes.size(), 1);
}

TEST_F(BoxSettingComboTest, EnterWithoutEditMovesOnAndAnInvalidEditKeepsTheFocus)
{
    chooser->Initialise(setting, clsBoxSetting::Primary, false, false);
    BoxSettingCombo::LoadCombo(setting, true);
    setting.setHandleEvents(true);
    showActive();

    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Return);
    // Return with nothing edited simply passes the focus on and reports no error.
    EXPECT_EQ(QApplication::focusWidget(), next);
    EXPECT_TRUE(messages.isEmpty());

    combo->setFocus();
    const QString before = combo->currentText();
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo, QStringLiteral("nonsense"));
    QTest::keyClick(combo, Qt::Key_Return);
    // A rejected text gives one message, and then the old text comes back, selected and with the
    // focus kept, so the user can type over it at once. The chooser no longer counts as changed.
    EXPECT_EQ(messages, QStringList{clsBoxSetting::invalidSettingTitle()});
    EXPECT_EQ(QApplication::focusWidget(), combo);
    EXPECT_EQ(combo->currentText(), before);
    EXPECT_EQ(combo->lineEdit()->selectedText(), before);
    EXPECT_FALSE(chooser->changed());
}

TEST_F(BoxSettingComboTest, LeavingTheChooserAppliesAnEditedText)
{
    chooser->Initialise(setting, clsBoxSetting::RelativeStrength, false, false);
    BoxSettingCombo::LoadCombo(setting, true);
    setting.setHandleEvents(true);
    showActive();
    combo->setFocus();
    combo->lineEdit()->selectAll();
    QTest::keyClicks(combo, QStringLiteral("0.5"));
    next->setFocus();
    EXPECT_FLOAT_EQ(setting.BoxValue(), 0.5f);
    // The chooser shows the setting's own wording, which replaces what was typed.
    EXPECT_EQ(combo->currentText(), setting.Text());
    EXPECT_FALSE(chooser->changed());
    // value(0) gives an empty string for an empty list, so a missing entry fails the comparison
    // and does not crash.
    EXPECT_EQ(BoxSettingRecentList::GetRecentBoxSettingList(false).value(0), setting.Text());

    // Without HandleEvents the window applies the text itself.
    setting.setHandleEvents(false);
    int lost = 0;
    QObject::connect(chooser, &BoxSettingCombo::lostFocus, [&] { ++lost; });
    combo->setFocus();
    QTest::keyClicks(combo, QStringLiteral("9"));
    next->setFocus();
    // The signal is all the chooser sends here: the typed 9 is not applied, and the setting keeps
    // 0.5.
    EXPECT_EQ(lost, 1);
    EXPECT_FLOAT_EQ(setting.BoxValue(), 0.5f);
}

TEST_F(BoxSettingComboTest, RefreshShowsNewGridPapersAndKeepsTheSetting)
{
    chooser->Initialise(setting, clsBoxSetting::Primary, false, false);
    BoxSettingCombo::LoadCombo(setting, true);
    ASSERT_TRUE(setting.SetValue(QStringLiteral("Penny Shares"), true));
    // SetValue is called on the setting directly, so this brings the chooser's text into line.
    BoxSettingCombo::SetText(setting);
    int32_t id = 0;
    // The store returns an error or nothing, so an empty result means the paper was saved.
    ASSERT_FALSE(BoxScaleStore::current()->saveGridPaper(id, QStringLiteral("Added"), 3.0, {}).has_value());
    setting.setHandleEvents(true);
    BoxSettingCombo::Refresh(setting);
    EXPECT_GE(combo->findText(QStringLiteral("Added")), 0);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Penny Shares"));
    EXPECT_EQ(setting.BoxGridPaperID(), 2);
    // Refresh has to leave the flag as it found it, or later edits would no longer be applied.
    EXPECT_TRUE(setting.HandleEvents());
}

TEST_F(BoxSettingComboTest, RecentListKeepsTwentyAndIgnoresGridPapersAndDefaults)
{
    // No chooser is attached, so the entries below reach the list through the setting and its hook
    // alone.
    setting.InitialiseWithoutInterface(clsBoxSetting::RelativeStrength, false);
    for (int i = 1; i <= 21; ++i)
        ASSERT_TRUE(setting.SetValue(QString::number(i) + u'%', true));
    // An empty text selects the default, which must not take a place in the list.
    ASSERT_TRUE(setting.SetValue(QString(), true));
    QStringList stored = BoxSettingRecentList::GetRecentBoxSettingList(false);
    ASSERT_EQ(stored.size(), 20);
    EXPECT_EQ(stored.first(), QStringLiteral("21%"));
    // contains compares whole entries, so 11% and 21% do not count as 1%. The oldest of the 21
    // texts has dropped out.
    EXPECT_FALSE(stored.contains(QStringLiteral("1%")));

    clsBoxSetting picked;
    chooser->Initialise(picked, clsBoxSetting::Primary, false, false);
    BoxSettingCombo::LoadCombo(picked, true);
    ASSERT_TRUE(picked.SetValue(QStringLiteral("Standard"), true));
    EXPECT_EQ(picked.BoxGridPaperID(), 1);
    // Picking a grid paper leaves the list exactly as it was.
    EXPECT_EQ(BoxSettingRecentList::GetRecentBoxSettingList(false), stored);
}

TEST_F(BoxSettingComboTest, StoredCountLargerThanTheItemsReadsTheNonEmptyOnes)
{
    SettingsStore store = SettingsStore::corvane();
    store.setValue(kSection, QStringLiteral("TotalItems"), QStringLiteral("5"));
    store.setValue(kSection, QStringLiteral("Item1"), QStringLiteral("b%"));
    store.setValue(kSection, QStringLiteral("Item3"), QStringLiteral("a%"));
    // The stored total promises five items, but only Item1 and Item3 have a text; the gaps are
    // skipped and do not come back as empty entries. Passing true sorts the result.
    EXPECT_EQ(BoxSettingRecentList::GetRecentBoxSettingList(false), (QStringList{QStringLiteral("b%"), QStringLiteral("a%")}));
    EXPECT_EQ(BoxSettingRecentList::GetRecentBoxSettingList(true), (QStringList{QStringLiteral("a%"), QStringLiteral("b%")}));
}

// The active combo-box cell of a grid.
struct TestCell : BoxSettingGrid::Cell
{
    // A position of -1 means that no list entry is selected.
    QString cellText, list, position = QStringLiteral("-1");
    QString text() const override { return cellText; }
    void setText(const QString &t) override { cellText = t; }
    QString itemList() const override { return list; }
    QString selectedPosition() const override { return position; }
    void setSelectedPosition(int p) override { position = QString::number(p); }
};

TEST_F(BoxSettingComboTest, SpreadsheetCellListAndItsTexts)
{
    storeRecent({QStringLiteral("5%")});
    setting.InitialiseWithoutInterface(clsBoxSetting::Primary, false);
    TestCell cell;
    cell.list = BoxSettingGrid::GetGridList(setting);
    // Entries are separated by tabs and counted from 0, so position 2 is Penny Shares.
    EXPECT_EQ(cell.list, QStringLiteral("(Default)\tStandard\tPenny Shares\tBullish %\t5%"));

    struct Row { const char *text; const char *position; int32_t gridPaper; int32_t logValue; };
    // Upper and lower case do not matter. A percentage is held in millionths, so 5% or 0.05
    // becomes 50000. When the text is empty, the position decides.
    const Row rows[] = {
        {"STAN", "-1", 1, 0},          // a part of an entry's text is enough
        {"penny", "-1", 2, 0},
        {"5%", "-1", 0, 50000},        // found only among the recent texts: parsed
        {"7%", "-1", 0, 70000},        // not found: parsed
        {"", "0", 0, 0},               // the default
        {"", "2", 2, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        cell.cellText = QString::fromUtf8(row.text);
        cell.position = QString::fromUtf8(row.position);
        // The same setting goes through all the rows, so each also shows that the values of the
        // row before are replaced: 5% after a grid paper must bring the paper back to 0.
        ASSERT_TRUE(BoxSettingGrid::SetGridValue(setting, cell, true));
        int32_t gridPaper = 0, value = 0, logValue = 0;
        setting.GetRawSettings(gridPaper, value, logValue);
        EXPECT_EQ(gridPaper, row.gridPaper);
        EXPECT_EQ(logValue, row.logValue);
    }

    const QString list = cell.list;
    cell = TestCell{};
    cell.list = list;
    cell.position = QStringLiteral("2");
    ASSERT_TRUE(BoxSettingGrid::SetGridValue(setting, cell, true));
    // The position is wiped so that the 2 expected below can only come from SetGridText.
    cell.position = QStringLiteral("-1");
    BoxSettingGrid::SetGridText(setting, cell);
    EXPECT_EQ(cell.position, QStringLiteral("2"));
    setting.SetValue(QStringLiteral("4%"), true);
    cell = TestCell{};
    BoxSettingGrid::SetGridText(setting, cell);
    // 4% is not in the fresh cell's empty list, so it is written as text and no position is
    // selected.
    EXPECT_EQ(cell.cellText, QStringLiteral("4%"));
    EXPECT_EQ(cell.position, QStringLiteral("-1"));
}

} // namespace
