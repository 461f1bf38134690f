/*
 * Drives the chart options dialog the way a user does and checks what its boxes show, what OK
 * stores and what Cancel leaves alone. Each test first sets fields in the fixture's options
 * object, then calls open(), because the dialog takes its starting state from that object, and
 * after OK reads the same object back. The default reversal boxes are the exception: they are read
 * from and written to the database at path. Colour choice, confirmation and refresh messages go
 * through hooks, so a test sets the answers and no modal window waits for input.
 */
#include "charting/windows/frmChartOptions.h"

#include "charting/chart/ui/BoxSettingRecentList.h"
#include "charting/database/Charts.h"
#include "charting/database/clsCVNOptions.h"
#include "platform/jet/JetDatabase.h"
#include "platform/settings/SettingsStore.h"
#include "tests/charting/chart/ui/ChartUiTestSupport.h"
#include "tests/support/UserInput.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

namespace {

// The hooks capture this fixture and read its members when they are called, so a test can change
// the colour or the answer between two clicks without reopening the dialog.
class ChartOptionsTest : public ChartUiFixture
{
protected:
    void SetUp() override
    {
        ChartUiFixture::SetUp();
        options.LoadOptions();
        clsCVNOptions::setCurrent(&options);
    }
    void TearDown() override
    {
        // The dialog goes first because it holds a pointer to options and hooks into this fixture;
        // only then is the current options pointer cleared, before the object it points to is
        // destroyed.
        dialog.reset();
        clsCVNOptions::setCurrent(nullptr);
        ChartUiFixture::TearDown();
    }
    void open()
    {
        frmChartOptions::Hooks hooks;
        hooks.chooseColour = [this](int32_t) { return pickedColour; };
        hooks.askOkCancel = [this](const QString &, const QString &) { return answerOk; };
        hooks.refreshForms = [this](int32_t message, QWidget *) { refreshes << message; };
        dialog = std::make_unique<frmChartOptions>(&options, path, hooks);
        dialog->show();
        // Focus events reach a box only in the active window. Without this, typeAndLeave would
        // move no focus and the cleaning on leaving would not run.
        QApplication::setActiveWindow(dialog.get());
        QCoreApplication::processEvents();
    }
    // Types into the box and leaves it, as the user would.
    void typeAndLeave(QLineEdit *box, const QString &typed)
    {
        // The box must hold the focus before it can lose it, since setText alone does not count as
        // leaving. Giving cmdOK the focus does not press it, so nothing is stored here.
        box->setFocus();
        box->setText(typed);
        dialog->cmdOK->setFocus();
        QCoreApplication::processEvents();
    }

    clsCVNOptions options;
    std::unique_ptr<frmChartOptions> dialog;
    // An empty value stands for a colour choice the user cancelled.
    std::optional<int32_t> pickedColour;
    bool answerOk = true;
    QList<int32_t> refreshes;
};

TEST_F(ChartOptionsTest, LeavingATextBoxCleansItsNumber)
{
    options.bColorOn = true;              // the number of days can be typed
    options.bColorLastXDaysOn = true;
    open();
    // The box is a pointer to member, so the table names a field and the loop applies it to the
    // open dialog.
    struct Case { QLineEdit *frmChartOptions::*box; const char *typed, *shown; };
    // Numbers are held to a range, and text that is no number ends as the lowest value: display
    // size 1 to 10, trend line size 1 to 50, volume scaling 0 to 50, days 1 to 366. A half in a
    // whole-number box goes to the even neighbour, so 2.5 gives 2 and 4.5 gives 4. Box spacing
    // keeps its fraction. 99999999999 does not fit 32 bits and must still end at 366.
    const Case cases[] = {
        {&frmChartOptions::txtDisplaySize, "0.5", "1.00"},      {&frmChartOptions::txtDisplaySize, "12", "10.00"},
        {&frmChartOptions::txtDisplaySize, "abc", "1.00"},      {&frmChartOptions::txtXThickness, "1.5", "1.00"},
        {&frmChartOptions::txtXThickness, "-1", "0.00"},        {&frmChartOptions::txtTrendLineMinSize, "0", "1"},
        {&frmChartOptions::txtTrendLineMinSize, "-3", "1"},     {&frmChartOptions::txtTrendLineMinSize, "75", "50"},
        {&frmChartOptions::txtTrendLineMinSize, "2.5", "2"},    {&frmChartOptions::txtVolumeScaling, "-1", "0"},
        {&frmChartOptions::txtVolumeScaling, "60", "50"},       {&frmChartOptions::txtVolumeScaling, "4.5", "4"},
        {&frmChartOptions::txtBoxSpacing, "abc", "0"},          {&frmChartOptions::txtBoxSpacing, "2.5", "2.5"},
        {&frmChartOptions::txtNoOfDays, "abc", "1"},            {&frmChartOptions::txtNoOfDays, "0", "1"},
        {&frmChartOptions::txtNoOfDays, "366", "366"},          {&frmChartOptions::txtNoOfDays, "367", "366"},
        {&frmChartOptions::txtNoOfDays, "99999999999", "366"},  {&frmChartOptions::txtNoOfDays, "2.5", "2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        QLineEdit *box = dialog.get()->*c.box;
        typeAndLeave(box, QString::fromLatin1(c.typed));
        EXPECT_EQ(box->text(), QString::fromLatin1(c.shown));
    }
}

TEST_F(ChartOptionsTest, OkStoresTheOptionsAsTheOldDialogConvertedThem)
{
    // The option is a fraction and the box shows a percentage: 0.05 appears as 5, and 5 is stored
    // as 0.05 again. The saving mode 3 matches neither radio button, so both open unchecked and OK
    // must leave the 3 in place.
    options.fVolumeScaling = 0.05f;
    options.nChartSaving = 3;
    options.SaveOptions();
    {
        JetDatabase db;
        // The call returns an error if there is one, so false means success.
        ASSERT_FALSE(db.open(path));
        // The list has no entry for 8, so it opens with nothing chosen. After OK without a choice
        // the default reads back as 3.
        ASSERT_FALSE(db.execute(u"UPDATE Options SET nReversalBoxes = 8"));
    }
    open();
    EXPECT_EQ(dialog->txtVolumeScaling->text(), QStringLiteral("5"));
    EXPECT_EQ(dialog->cboReversalBoxes->currentIndex(), -1);
    EXPECT_FALSE(dialog->optAutoSave->isChecked());
    EXPECT_FALSE(dialog->optManualSave->isChecked());
    EXPECT_EQ(dialog->cboReversalBoxes->count(), 20);

    dialog->txtDisplaySize->setText(QStringLiteral("2.50"));
    dialog->txtXThickness->setText(QStringLiteral("0.25"));
    dialog->txtVolumeScaling->setText(QStringLiteral("5"));
    dialog->txtNoOfDays->setText(QStringLiteral("3.5"));
    dialog->txtBoxSpacing->setText(QStringLiteral("3.5"));
    userCheck(dialog->chkShowCrosshair, true);
    userCheck(dialog->optGridLineStyle[2], true);
    userClick(dialog->cmdOK);

    // Halves go to the even number on storing too: a display size of 2.50 becomes 2, while a
    // spacing of 3.5 and 3.5 days become 4. The thickness is kept in hundredths, so 0.25 becomes
    // 25.
    EXPECT_EQ(options.fChartBoxDisplaySize, 2.0f);
    EXPECT_EQ(options.nBoxSpacingRHS, 4.0f);
    EXPECT_EQ(options.nPrintXThickness, 25);
    EXPECT_FLOAT_EQ(options.fVolumeScaling, 0.05f);
    EXPECT_EQ(options.nNumberOfDays, 4);
    EXPECT_EQ(options.nChartSaving, 3);
    EXPECT_EQ(options.nPrintGridLineStyle, 2);
    EXPECT_TRUE(options.bShowCrosshair);
    EXPECT_EQ(Charts::GetDefaultReversalBoxes(path), 3);
    EXPECT_EQ(refreshes, QList<int32_t>{frmChartOptions::RefreshChartOptions});

    // A second object loaded afresh shows that OK wrote the options to storage and did not only
    // change the object in memory.
    clsCVNOptions reloaded;
    reloaded.LoadOptions();
    EXPECT_TRUE(reloaded.bShowCrosshair);
    EXPECT_EQ(reloaded.nPrintXThickness, 25);

    // Wyckoff stores 0.
    open();
    dialog->cboReversalBoxes->setCurrentIndex(dialog->cboReversalBoxes->findData(0));
    userClick(dialog->cmdOK);
    JetDatabase db;
    ASSERT_FALSE(db.open(path));
    EXPECT_EQ(Charts::GetDefaultReversalBoxes(path), 0);
}

// The days box needs both switches on: use of colour and colouring of the last days.
TEST_F(ChartOptionsTest, EnablingFollowsTheColourAndTrendLineSwitches)
{
    options.bColorOn = true;
    options.bColorLastXDaysOn = false;
    options.bAutoPlotTrendLines = true;
    open();
    EXPECT_TRUE(dialog->cmdChange[0]->isEnabled());
    EXPECT_FALSE(dialog->txtNoOfDays->isEnabled());
    userCheck(dialog->chkColourLastXDays, true);
    EXPECT_TRUE(dialog->txtNoOfDays->isEnabled());
    userCheck(dialog->chkUseColor, false);
    EXPECT_FALSE(dialog->cmdChange[1]->isEnabled());
    EXPECT_FALSE(dialog->chkColourLastXDays->isEnabled());
    EXPECT_FALSE(dialog->txtNoOfDays->isEnabled());
    // The last-days box kept its check while it was disabled, so turning colour on again is enough
    // to enable the number of days.
    userCheck(dialog->chkUseColor, true);
    EXPECT_TRUE(dialog->txtNoOfDays->isEnabled());

    userCheck(dialog->chkAutoPlotTrendLines, false);
    EXPECT_FALSE(dialog->txtTrendLineMinSize->isEnabled());
    EXPECT_FALSE(dialog->chkOverrideSavedTrendLines->isEnabled());
    // A disabled box still counts: its 7 is stored by OK.
    dialog->txtTrendLineMinSize->setText(QStringLiteral("7"));
    userClick(dialog->cmdOK);
    EXPECT_EQ(options.nTrendLineMinSize, 7);
}

TEST_F(ChartOptionsTest, ColoursAreKeptUntilOk)
{
    options.nColorX = 0xFF0000;
    options.SaveOptions();
    open();
    // With the choice cancelled, the dialog keeps the colour it opened with.
    pickedColour.reset();
    userClick(dialog->cmdChange[0]);
    EXPECT_EQ(dialog->colour(0), 0xFF0000);
    pickedColour = 0x00FF00;
    QTest::mouseDClick(dialog->picColor[0], Qt::LeftButton);
    EXPECT_EQ(dialog->colour(0), 0x00FF00);
    // The picked 0x00FF00 lived only in the dialog, so Cancel drops it and the option is still
    // 0xFF0000.
    userClick(dialog->cmdCancel);
    EXPECT_EQ(options.nColorX, 0xFF0000);
    open();
    pickedColour = 0x123456;
    userClick(dialog->cmdChange[0]);
    userClick(dialog->cmdOK);
    EXPECT_EQ(options.nColorX, 0x123456);
}

TEST_F(ChartOptionsTest, ClearHistoryEmptiesTheRecentBoxSettingsAtOnce)
{
    const QString section = QString::fromUtf16(BoxSettingRecentList::kSection);
    // The section must exist beforehand, or its absence at the end would prove nothing.
    SettingsStore::corvane().setValue(section, QStringLiteral("Item1"), QStringLiteral("2.5"));
    open();
    answerOk = false;
    userClick(dialog->cmdClearHistory);
    EXPECT_TRUE(SettingsStore::corvane().sections().contains(section));
    EXPECT_TRUE(refreshes.isEmpty());
    answerOk = true;
    userClick(dialog->cmdClearHistory);
    // The second click finds the history already empty and still sends its message, hence two
    // entries of 5. The refused click sent none, and OK is not needed for any of this.
    userClick(dialog->cmdClearHistory);
    EXPECT_FALSE(SettingsStore::corvane().sections().contains(section));
    EXPECT_EQ(refreshes, (QList<int32_t>{5, 5}));
}

TEST_F(ChartOptionsTest, TabsCarryTheirHelpTopics)
{
    open();
    // The help topic follows the tab: 67 plus the tab index, so tab 4 gives 71 and tab 2 gives 69,
    // whether SetTab or the tab widget changes it.
    EXPECT_EQ(dialog->tabOptions->currentIndex(), 4);
    EXPECT_EQ(dialog->helpContextId(), 71);
    dialog->SetTab(0);
    EXPECT_EQ(dialog->helpContextId(), 67);
    dialog->tabOptions->setCurrentIndex(2);
    EXPECT_EQ(dialog->helpContextId(), 69);
}

} // namespace
