/*
 * Exercises the options dialog from loading to closing: it shows a clsCVNOptions object in its
 * controls, corrects or refuses what is typed, and on OK writes the object and the settings store
 * and notifies the other windows through the refresh callback. The dialog works on the object it
 * is given, so the tests change options before building the dialog and read it after the click.
 * Warnings, error reports and refreshes are recorded instead of shown, and the clock is fixed so
 * that a stamped date can be compared.
 */
#include "charting/database/ui/frmOptions.h"

#include "charting/database/clsCVNOptions.h"
#include "charting/database/ui/DatabaseWindows.h"
#include "platform/runtime/Clock.h"
#include "platform/searchable/SearchableCombo.h"
#include "platform/settings/SettingsStore.h"
#include "tests/charting/database/ScriptedErrors.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserInput.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace {

// Keeps each warning as "title: text" instead of opening a box, so cmdOK->click() returns and the
// test can look at the result.
class RecordingOptions : public frmOptions
{
public:
    using frmOptions::frmOptions;
    QStringList warnings;

protected:
    void showWarning(const QString &text, const QString &title) override
    {
        warnings.append(title + QStringLiteral(": ") + text);
    }
};

class OptionsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before a test sets single fields, since loading afterwards could replace them.
        options.LoadOptions();
        DatabaseWindows::setRefreshForms([this](int32_t message, QWidget *) { refreshes.append(message); });
        Clock::setFixed(QDateTime(QDate(2024, 6, 15), QTime(9, 0)));
    }
    void TearDown() override
    {
        // The callback and the fixed clock are process-wide, and the callback also holds this
        // fixture's address, so both are undone before the next test.
        DatabaseWindows::setRefreshForms({});
        Clock::setFixed(std::nullopt);
    }
    // Selects by the code stored with the entry, not by its position in the list. The validation
    // test passes -1, a code used to leave the box without a choice.
    void pickFrequency(RecordingOptions &dialog, int32_t code)
    {
        dialog.scboFrequency->setCurrentIndex(dialog.scboFrequency->findEntryData(code));
    }

    TestEnvironment env;
    ScriptedErrors errors;
    clsCVNOptions options;
    QList<int32_t> refreshes;
};

TEST_F(OptionsDialogTest, OpensOnTheGeneralTabOrTheOneAskedFor)
{
    RecordingOptions dialog(options);
    EXPECT_EQ(dialog.tabOptions->currentIndex(), 0);
    // The help context follows the tab as 83 plus its index: 83 for tab 0, 84 for tab 1, 85 for
    // tab 2.
    EXPECT_EQ(dialog.helpContextId(), 83);
    dialog.ShowTab(2);
    EXPECT_EQ(dialog.tabOptions->currentIndex(), 2);
    EXPECT_EQ(dialog.helpContextId(), 85);
    dialog.ShowTab(1);
    EXPECT_EQ(dialog.helpContextId(), 84);
}

TEST_F(OptionsDialogTest, ShowsTheOptionsObject)
{
    options.nBPIgnoreWeeks = 0;
    options.nChartSearchField = 2;
    RecordingOptions dialog(options);
    EXPECT_EQ(dialog.txtDecimalPlaces->text(), QStringLiteral("4"));
    // Zero weeks are shown as an empty box, and on OK an empty box is read back as 0.
    EXPECT_EQ(dialog.txtWeeks->text(), QString());
    // The stored search field counts from 1 and the buttons from 0, so the value 2 checks button
    // [1].
    EXPECT_TRUE(dialog.optChartSearchField[1]->isChecked());
    EXPECT_TRUE(dialog.chkPrefixCurrencySymbol->isChecked());
    // The option is a fraction and the box a percentage; on the way back, 33 typed becomes 0.33.
    EXPECT_EQ(dialog.txtPoleRetracement->text(), QStringLiteral("50"));
    EXPECT_EQ(dialog.scboStartupScreen->entryData(dialog.scboStartupScreen->currentIndex()), 1);
    EXPECT_EQ(dialog.scboFrequency->entryData(dialog.scboFrequency->currentIndex()), 2);
    EXPECT_EQ(dialog.scboDOW->entryData(dialog.scboDOW->currentIndex()), 6);
    EXPECT_EQ(dialog.txtSpreadTripple->text(), QStringLiteral("9"));
}

TEST_F(OptionsDialogTest, TextBoxesCorrectTheirNumbersWhenLeft)
{
    RecordingOptions dialog(options);
    struct Case { QLineEdit *box; const char *typed, *shown; };
    // For decimal places, 0 and text without a number become 2 and 9 is cut to 6, while 2.5 lies
    // within the range and stays as typed. Weeks are held between 0 and 52, with an empty box
    // giving 0. The 20-digit number does not fit a signed 64-bit integer, yet it must end at 52
    // and not wrap round or fall back to 0.
    const Case cases[] = {
        {dialog.txtDecimalPlaces, "0", "2"}, {dialog.txtDecimalPlaces, "abc", "2"},
        {dialog.txtDecimalPlaces, "9", "6"}, {dialog.txtDecimalPlaces, "2.5", "2.5"},
        {dialog.txtWeeks, "60", "52"}, {dialog.txtWeeks, "-4", "0"}, {dialog.txtWeeks, "", "0"},
        {dialog.txtWeeks, "12345678901234567890", "52"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        c.box->setText(QString::fromLatin1(c.typed));
        userLeave(c.box);
        EXPECT_EQ(c.box->text(), QString::fromLatin1(c.shown));
    }
}

TEST_F(OptionsDialogTest, OkCopiesTheEntriesSavesAndTellsTheOtherWindows)
{
    RecordingOptions dialog(options);
    // The boxes are filled without being left, so their corrections have not run and OK has to
    // convert the raw texts itself.
    dialog.txtDecimalPlaces->setText(QStringLiteral("2.5"));
    dialog.txtWeeks->clear();
    dialog.txtPoleRetracement->setText(QStringLiteral("33"));
    dialog.optChartSearchField[0]->setChecked(true);
    dialog.chkPrefixCurrencySymbol->setChecked(false);
    dialog.txtCurrencySymbol->setText(QStringLiteral("p"));
    dialog.txtLongTailBoxes->setText(QStringLiteral("7.9"));
    dialog.txtDOM->setText(QStringLiteral("1.5"));
    dialog.cmdOK->click();

    EXPECT_TRUE(dialog.warnings.isEmpty());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(options.nPriceDecimalPlaces, 2);
    EXPECT_EQ(options.nBPIgnoreWeeks, 0);
    EXPECT_FLOAT_EQ(options.fPoleRetracement, 0.33f);
    EXPECT_EQ(options.nChartSearchField, 1);
    // This option is held as text, so the unticked box has to arrive as the word "False".
    EXPECT_EQ(options.bPrefixCurrencySymbol, QStringLiteral("False"));
    // 7.9 is cut to 7, while the 1.5 typed in txtDOM is rounded to 2. The two boxes convert
    // differently, so one shared conversion would break one of these checks.
    EXPECT_EQ(options.nLongTailBoxes, 7);
    EXPECT_EQ(options.nBPDOM, 2);
    EXPECT_EQ(refreshes, QList<int32_t>{6});
    const SettingsStore store = SettingsStore::corvane();
    EXPECT_EQ(store.value(QStringLiteral("Options"), QStringLiteral("CurrencySymbol")), QStringLiteral("p"));
    // Automatic update was not switched on here, so OK must not leave a date behind.
    EXPECT_FALSE(store.contains(QStringLiteral("BullishP"), QStringLiteral("LastAutoCalc")));
}

TEST_F(OptionsDialogTest, UpdateFieldsFollowTheAutoUpdateBoxAndFrequency)
{
    RecordingOptions dialog(options);
    EXPECT_FALSE(dialog.scboFrequency->isEnabled());
    dialog.chkAutoCalcBullishP->click();
    EXPECT_TRUE(dialog.scboFrequency->isEnabled());
    EXPECT_TRUE(dialog.scboDOW->isEnabled());
    EXPECT_FALSE(dialog.txtDOM->isEnabled());
    // The frequency decides which field is open: code 2, chosen at the start, enables scboDOW,
    // code 3 enables txtDOM instead, and code 1 closes txtDOM again.
    pickFrequency(dialog, 3);
    EXPECT_FALSE(dialog.scboDOW->isEnabled());
    EXPECT_TRUE(dialog.txtDOM->isEnabled());
    EXPECT_TRUE(dialog.lblDOM[1]->isEnabled());
    pickFrequency(dialog, 1);
    EXPECT_FALSE(dialog.txtDOM->isEnabled());
    dialog.chkAutoCalcBullishP->click();
    EXPECT_FALSE(dialog.scboFrequency->isEnabled());
    // The number of weeks does not depend on automatic update, so its box stays open when the
    // others close.
    EXPECT_TRUE(dialog.txtWeeks->isEnabled());
}

TEST_F(OptionsDialogTest, InvalidEntriesKeepTheDialogOpenWithNothingStored)
{
    struct Case { const char *name; int32_t frequency; const char *dom; const char *date; const char *title; };
    // Each row breaks one rule. The day must lie between 1 and 31, but only for frequency 3: the
    // last row has day 0 with frequency 2, gets past that check and stops at the date. A null date
    // leaves the loaded one in the box.
    const Case cases[] = {
        {"no frequency", -1, "1", nullptr, "Invalid Frequency"},
        {"day 0", 3, "0", nullptr, "Invalid Calculate on Value"},
        {"day 32", 3, "32", nullptr, "Invalid Calculate on Value"},
        {"day abc", 3, "abc", nullptr, "Invalid Calculate on Value"},
        {"weekly with day 0 is fine but the date is not", 2, "0", "31/31/31x", "Invalid Minimum Chart Date"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingOptions dialog(options);
        dialog.chkAutoCalcBullishP->setChecked(true);
        pickFrequency(dialog, c.frequency);
        dialog.txtDOM->setText(QString::fromLatin1(c.dom));
        if (c.date)
            dialog.txtMinDate->setText(QString::fromLatin1(c.date));
        dialog.cmdOK->click();
        ASSERT_EQ(dialog.warnings.size(), 1);
        EXPECT_TRUE(dialog.warnings[0].startsWith(QString::fromLatin1(c.title)));
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        // The box was ticked in the dialog, so a value that is still false shows that the checks
        // run before anything is copied into options.
        EXPECT_FALSE(options.bAutoCalcBullishP);
    }
    EXPECT_TRUE(refreshes.isEmpty());
}

TEST_F(OptionsDialogTest, TurningAutoUpdateOnStampsTheDateOnce)
{
    const QString section = QStringLiteral("BullishP");
    const QString key = QStringLiteral("LastAutoCalc");
    {
        RecordingOptions dialog(options);
        dialog.chkAutoCalcBullishP->setChecked(true);
        dialog.cmdOK->click();
    }
    SettingsStore store = SettingsStore::corvane();
    // The month name follows the system locale, so the expected text is built with the same locale
    // instead of being written out.
    EXPECT_EQ(store.value(section, key), QLocale::system().toString(QDate(2024, 6, 15), QStringLiteral("dd-MMM-yy")));
    // A marker no date could equal: if the second OK stamped again, it would be overwritten.
    store.setValue(section, key, QStringLiteral("earlier"));
    // The first OK left automatic update on in options, so this dialog opens with the box ticked
    // and its OK is no change from off to on.
    RecordingOptions again(options);
    again.cmdOK->click();
    EXPECT_EQ(store.value(section, key), QStringLiteral("earlier"));
}

TEST_F(OptionsDialogTest, StoredValuesTheControlsCannotShowAreReported)
{
    options.bPrefixCurrencySymbol = QStringLiteral("maybe");
    options.nChartSearchField = 7;
    RecordingOptions dialog(options);
    // One report for each of the two bad values, raised while the dialog is being constructed.
    ASSERT_EQ(errors.reports.size(), 2);
    EXPECT_EQ(errors.reports[0].location, QStringLiteral("frmOptions.LoadOptions"));
    EXPECT_EQ(errors.reports[0].number, 13);
    // Ignored: loading goes on with the next control.
    EXPECT_EQ(dialog.txtSpreadTripple->text(), QStringLiteral("9"));
    // A search field of 7 matches no button, and none is checked in its place.
    for (QRadioButton *button : dialog.optChartSearchField)
        EXPECT_FALSE(button->isChecked());
}

TEST_F(OptionsDialogTest, CancelChangesNothing)
{
    RecordingOptions dialog(options);
    dialog.txtDecimalPlaces->setText(QStringLiteral("1"));
    dialog.cmdCancel->click();
    EXPECT_EQ(options.nPriceDecimalPlaces, 4);
    EXPECT_TRUE(refreshes.isEmpty());
    // Looks for the key itself, because a value written unchanged would also mean that Cancel had
    // saved.
    EXPECT_FALSE(SettingsStore::corvane().contains(QStringLiteral("Options"), QStringLiteral("PriceDecimalPlaces")));
}

} // namespace
