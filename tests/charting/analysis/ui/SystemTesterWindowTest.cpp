/*
 * Opens real System Tester windows over a small test database and checks their defaults, stored
 * settings, amount formatting, the order of the validation messages and the report that a run
 * produces. The fixture makes its own facade the process-wide current one before each test and
 * withdraws it afterwards, so a window has to live within a single test. A test sets the window's
 * controls directly, then calls run(), which clicks Run and returns the message box text. An empty
 * result means that no message was shown. Reports built by a run are collected through a hook in
 * the fixture's list, where tests can read their grids.
 */
#include "charting/analysis/ReportGrid.h"
#include "charting/analysis/SystemTesterRun.h"
#include "charting/analysis/ui/AnalysisWindows.h"
#include "charting/analysis/ui/frmSystemTester.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Language.h"
#include "charting/app/DataFacadeAdapters.h"
#include "charting/datasources/IDirectDataSource.h"
#include "charting/datasources/IRSChart.h"
#include "charting/datasources/IRSPortfolio.h"
#include "charting/windows/frmReport.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/runtime/OleDate.h"
#include "platform/searchable/SearchableCombo.h"
#include "platform/settings/SettingsStore.h"
#include "tests/charting/analysis/AnalysisDatabase.h"
#include "tests/charting/analysis/ui/KeptReportWindows.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WhenModal.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Returns the ids kept under Qt::UserRole, not the captions, in row order, so a comparison with an
// expected list also fixes the order of the rows.
QList<int32_t> checked(const QListWidget *list)
{
    QList<int32_t> result;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            result << list->item(i)->data(Qt::UserRole).toInt();
    return result;
}

// The list must already be filled: QListWidget::item(0) is null on an empty list and would be
// dereferenced here.
void checkFirst(QListWidget *list)
{
    list->item(0)->setCheckState(Qt::Checked);
}

class SystemTesterWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        loadEnglishTexts();
        // Texts and amounts depend on language and default locale, so both are fixed before any
        // window formats a number. TearDown puts the system locale back.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // The flag is static and would otherwise carry a value over from an earlier test.
        CorvaneGen::gbAbort = false;
        // OLE dates count days as a double, so 5 January 2004 is 37991 and the next day is one
        // more.
        const double day0 = OleDate::fromDate(QDate(2004, 1, 5));
        // A double top at 21, then a double bottom at 15.
        chart = data.addChart(QStringLiteral("AAA"), AnalysisDatabase::zigzag({10, 20, 16, 22, 14}), day0);
        search = data.addPortfolio(QStringLiteral("Search"), {chart});
        // The current facade is set as a bare pointer, so the fixture keeps the adapter alive for
        // as long as windows may use it.
        link = std::make_unique<DataFacadeOver<CVNDatabase, Variant>>(data.facade());
        DataFacade::setCurrent(link.get());
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the global pointer is
        // cleared while the adapter still exists.
        DataFacade::setCurrent(nullptr);
        QLocale::setDefault(QLocale::system());
    }

    std::unique_ptr<frmSystemTester> open()
    {
        frmSystemTester::Hooks hooks;
        // The lambda captures the fixture and hands its list to the report windows, so the window
        // must not outlive the test body.
        hooks.makeRunWindows = [this] { return std::make_unique<KeptReportWindows>(reports); };
        auto window = std::make_unique<frmSystemTester>(data.facade(), hooks);
        window->show();
        return window;
    }

    static QString run(frmSystemTester &window)
    {
        return answeringMessageBox([&] { window.cmdRun->click(); });
    }

    // Members are destroyed in reverse order: link goes first, while the database whose facade it
    // was built over is still there. Swapping the two declarations would reverse that.
    AnalysisDatabase data;
    std::unique_ptr<DataFacadeLink> link;
    int32_t chart = 0, search = 0;
    QList<frmReport *> reports;
};

TEST_F(SystemTesterWindowTest, FirstOpeningShowsTheDefaultsAndSplitsPatternsByDirection)
{
    auto window = open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("System Tester"));
    // The combo's item data holds portfolio ids, so this compares an id and not a row.
    EXPECT_EQ(window->scboPortfolio->currentData().toInt(), 1);
    EXPECT_EQ(window->scbodteFrom->currentText(), QStringLiteral("__/__/__"));
    EXPECT_EQ(window->scbodteTo->currentText(), QStringLiteral("__/__/__"));
    EXPECT_EQ(window->cboReversalBoxes->currentText(), QStringLiteral("(Chart's Own Default)"));
    EXPECT_EQ(window->txtTradeValue->text(), CorvaneGen::FormatCur(10000, 0));
    EXPECT_TRUE(window->txtBrokerage->text().isEmpty());
    for (QCheckBox *box : {window->chkShortSell, window->chkClosePositions, window->chkDetailed, window->chkLimitExposure})
        EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(window->lstPatterns[frmSystemTester::Buy]->count(), 8);
    EXPECT_EQ(window->lstPatterns[frmSystemTester::Sell]->item(7)->text(), QStringLiteral("High Pole Warning"));
    EXPECT_EQ(window->lstRSPatterns[frmSystemTester::Buy]->count(), 2);

    // Clear and Select All act on their own frame only.
    window->cmdSelect[frmSystemTester::Sell]->click();
    // Eight price patterns and two relative-strength patterns make the 10 expected for the Sell
    // frame, while the Buy frame has to stay empty.
    EXPECT_EQ(checked(window->lstPatterns[frmSystemTester::Sell]).size() + checked(window->lstRSPatterns[frmSystemTester::Sell]).size(), 10);
    EXPECT_TRUE(checked(window->lstPatterns[frmSystemTester::Buy]).isEmpty());
    window->cmdClear[frmSystemTester::Sell]->click();
    EXPECT_TRUE(checked(window->lstRSPatterns[frmSystemTester::Sell]).isEmpty());
}

// Under a locale whose decimal mark is the comma, the default trade value is still ten thousand.
TEST_F(SystemTesterWindowTest, DefaultTradeValueIsTenThousandInEveryLocale)
{
    for (const QLocale &locale : {QLocale(QLocale::German, QLocale::Germany), QLocale(QLocale::French, QLocale::France),
                                  QLocale(QLocale::English, QLocale::UnitedStates)}) {
        SCOPED_TRACE(locale.name().toStdString());
        // Drops any stored amount, so each pass starts from the built-in default. The locale is
        // then set before opening, because the text is formatted while the window is built.
        SettingsStore::corvane().remove(QStringLiteral("SystemTester"), QStringLiteral("TradeValue"));
        QLocale::setDefault(locale);
        auto window = open();
        // Reading the text back with the run's own parser catches a mix-up of marks: German groups
        // with a dot, and 10.000 read by US rules would be ten.
        EXPECT_EQ(SystemTesterRun::parseAmount(window->txtTradeValue->text()), std::optional<double>(10000));
        EXPECT_EQ(window->txtTradeValue->text(), CorvaneGen::FormatCur(10000, 0));
    }
}

TEST_F(SystemTesterWindowTest, StoredListsSkipUnknownIdsAndTheMisspeltKeyIsKept)
{
    SettingsStore store = SettingsStore::corvane();
    // Of these four ids only 1 ends up ticked in the Buy list.
    store.setValue(QStringLiteral("SystemTester"), QStringLiteral("BullishPatterns"), QStringLiteral("1,0,22,5"));
    // The key is spelled this way in the stored settings. Under any other spelling the box would
    // keep its default, which is ticked.
    store.setValue(QStringLiteral("SystemTester"), QStringLiteral("Detialed"), QStringLiteral("False"));
    // A stored 0 is a real choice and selects Wyckoff, whereas the first test shows the chart's
    // own default when nothing is stored.
    store.setValue(QStringLiteral("SystemTester"), QStringLiteral("ReversalBoxes"), QStringLiteral("0"));
    auto window = open();
    EXPECT_EQ(checked(window->lstPatterns[frmSystemTester::Buy]), QList<int32_t>{1});
    EXPECT_FALSE(window->chkDetailed->isChecked());
    EXPECT_EQ(window->cboReversalBoxes->currentText(), QStringLiteral("Wyckoff"));
    window->chkDetailed->setChecked(true);
    // Closing is what writes the settings, so the stored values can only be checked after it.
    window->close();
    EXPECT_EQ(store.value(QStringLiteral("SystemTester"), QStringLiteral("Detialed")), QStringLiteral("True"));
    // The list is written anew from the ticked rows: 1,0,22,5 comes back as 1 with a trailing
    // comma, and the skipped ids are gone.
    EXPECT_EQ(store.value(QStringLiteral("SystemTester"), QStringLiteral("BullishPatterns")), QStringLiteral("1,"));
}

TEST_F(SystemTesterWindowTest, AmountsAreFormattedOnLeavingAndStillPassValidation)
{
    auto window = open();
    window->activateWindow();
    // Focus changes reach the boxes only in an active window, and the formatting hangs on a box
    // losing focus. Without this wait the checks below could fail at random.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->txtBrokerage->setFocus();
    window->txtBrokerage->setText(QStringLiteral("1234.5"));
    // Moving the focus to the other box is the step that formats the one being left: two decimals
    // for the brokerage, none for the trade value.
    window->txtTradeValue->setFocus();
    EXPECT_EQ(window->txtBrokerage->text(), CorvaneGen::FormatCur(1234.5, 2));
    window->txtTradeValue->setText(QStringLiteral("12345.6"));
    window->txtBrokerage->setFocus();
    EXPECT_EQ(window->txtTradeValue->text(), CorvaneGen::FormatCur(12345.6, 0));
    // Text that is no number stays as typed when the box is left.
    window->txtBrokerage->setText(QStringLiteral("abc"));
    window->txtTradeValue->setFocus();
    EXPECT_EQ(window->txtBrokerage->text(), QStringLiteral("abc"));
    // Puts an already formatted amount back, so validation has to read formatted text from both
    // boxes.
    window->txtBrokerage->setText(CorvaneGen::FormatCur(12.5, 2));

    window->scboPortfolio->setCurrentIndex(window->scboPortfolio->findData(search));
    checkFirst(window->lstPatterns[frmSystemTester::Buy]);
    checkFirst(window->lstPatterns[frmSystemTester::Sell]);
    EXPECT_TRUE(window->CriteriaValid(QString(), QString()));
    window->close();
}

TEST_F(SystemTesterWindowTest, ChecksRunInOrderAndARunOpensItsResults)
{
    auto window = open();
    window->scboPortfolio->setCurrentIndex(window->scboPortfolio->findData(search));
    // Check 5: a relative-strength pattern without a market average.
    checkFirst(window->lstRSPatterns[frmSystemTester::Buy]);
    // Each refused run names only the first check that fails, so the criteria are mended one step
    // at a time to reach the next message.
    EXPECT_EQ(run(*window), QStringLiteral("Your search criteria include relative strength pattern(s) however"
                                           " you have not specified a Market Average."));
    EXPECT_TRUE(reports.isEmpty());
    // Check 6 once a market average is chosen.
    window->scboRSMarketAverage->setCurrentIndex(0);
    // The ticked relative-strength pattern does not count as a buy pattern here, so the run still
    // stops.
    EXPECT_EQ(run(*window), QStringLiteral("Please specify at least one buy pattern for the test."));
    window->cmdClear[frmSystemTester::Buy]->click();
    // Check 9: price patterns in both frames and no brokerage.
    checkFirst(window->lstPatterns[frmSystemTester::Buy]);
    checkFirst(window->lstPatterns[frmSystemTester::Sell]);
    EXPECT_EQ(run(*window), QStringLiteral("Please specify a value for the Brokerage setting"));

    // An explicit zero is accepted as a brokerage, while the empty box was refused just above.
    window->txtBrokerage->setText(QStringLiteral("0"));
    EXPECT_EQ(run(*window), QString());
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(reports.first()->windowTitle().startsWith(QStringLiteral("System Tester Results, Search")));
    SpreadGrid *sheet = reports.first()->ssReport();
    // At least one chart row and the Total row. Cells are addressed by column, then row, both
    // counted from 1.
    ASSERT_GE(sheet->MaxRows(), 2);
    EXPECT_EQ(sheet->text(1, 1), QStringLiteral("AAA Ltd"));
    EXPECT_EQ(sheet->text(1, sheet->MaxRows()), QStringLiteral("Total"));
    reports.first()->close();
}

} // namespace
