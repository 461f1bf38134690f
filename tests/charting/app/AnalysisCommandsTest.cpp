/*
 * Exercises the analysis windows through the running main window: menu items are chosen by number,
 * the child window that appears is filled in, and the resulting portfolios, reports, grids and
 * print settings are checked. The fixture writes its charts and prices into the program folder's
 * database first, and each test then calls start() itself, after any settings that must be there
 * at start-up. A second fixture builds on the first and uses real clicks and keys, because it
 * checks which window is in front and which control has the focus once a progress or modal window
 * has closed.
 */
#include "charting/analysis/ui/frmPatternRecog.h"
#include "charting/analysis/ui/frmSystemTester.h"
#include "charting/app/AppStart.h"
#include "charting/app/frmMDI.h"
#include "charting/app/frmMainMenu.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "charting/database/DBUpdates.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/IRSChart.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/setup/frmDDSSetup.h"
#include "charting/windows/frmChartDetails.h"
#include "charting/windows/frmData.h"
#include "charting/windows/frmReport.h"
#include "charting/windows/frmStatus.h"
#include "charting/windows/frmStatusModal.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/OleDate.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/support/UserInput.h"
#include "tests/support/FixedClock.h"
#include "tests/charting/analysis/AnalysisDatabase.h"
#include "tests/charting/app/MainWindowTest.h"
#include "tests/charting/setup/SearchedDisk.h"
#include "tests/support/MenuChoice.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WhenModal.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The main window started with the debug switch on a program folder with two charts: TOP
// makes a double top within the last month, FLAT none.
class AnalysisCommandsTest : public MainWindowTest
{
protected:
    // The day the prices end, taken as today.
    const QDate today{2024, 5, 15};
    // Built from today, so it must be declared after it. As a member it exists before SetUp runs,
    // which means the main window starts under the fixed time.
    FixedClock clock{QDateTime(today, QTime(10, 0))};

    void SetUp() override
    {
        MainWindowTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function. Without this check the
        // code below would go on with a half-built environment.
        if (HasFatalFailure())
            return;
        // Local to SetUp, so this connection is gone before a test starts the main window on the
        // same file.
        JetDatabase db;
        // open() gives a value that tests false on success, hence the inverted assertion.
        ASSERT_FALSE(db.open(databasePath()));
        // Prices start 25 days before the fixed day, which keeps them inside the last month that
        // the pattern search looks at.
        const double day0 = OleDate::fromDate(today) - 25;
        // TOP is inserted first, so charts[0] is TOP and charts[1] is FLAT. Later tests rely on
        // that order.
        for (const auto &[code, turns] : {std::pair{QStringLiteral("TOP"), QList<double>{10, 20, 16, 22}},
                                          std::pair{QStringLiteral("FLAT"), QList<double>{10, 12}}}) {
            db.execute(u"INSERT INTO Charts (sCode, sChartName, nBoxValue, nReversalBoxes) VALUES (?, ?, 10000, 3)",
                       {code, code});
            // Has to be read straight after the chart's insert, as the price rows inserted below
            // would change the last id.
            const int64_t id = db.lastInsertId();
            charts << int32_t(id);
            const QList<double> closes = AnalysisDatabase::zigzag(turns);
            // One row per consecutive day, with high, low and close equal. The row id is the
            // highest so far plus one, and COALESCE makes the first one 1 when the table is empty.
            for (qsizetype i = 0; i < closes.size(); ++i)
                db.execute(u"INSERT INTO DataDaily (nDataDailyID, nChartID, dteData, sngHigh, sngLow, sngClose)"
                           u" VALUES ((SELECT COALESCE(MAX(nDataDailyID), 0) + 1 FROM DataDaily), ?, ?, ?, ?, ?)",
                           {QVariant::fromValue(id), day0 + double(i), closes[i], closes[i], closes[i]});
        }
        db.execute(u"INSERT INTO Portfolio (sName, nDirectDataSourceID, bInvisible) VALUES ('Search', 0, 0)");
        search = int32_t(db.lastInsertId());
        // Both charts join the portfolio, so a search that returns TOP alone has told them apart
        // by their prices.
        for (int32_t chart : charts)
            db.execute(u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)", {search, chart});
    }
    void TearDown() override
    {
        // Closes the reports still open as top-level windows before the base class takes the main
        // window down. The loop walks a copy of the window list, which closing does not shorten.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<frmReport *>(w))
                w->close();
        MainWindowTest::TearDown();
    }

    // Hides the base class's start, hence the qualified call.
    void start() { MainWindowTest::start(QStringLiteral("-DEBUG")); }
    // A failed assertion here returns only from this helper and the test carries on, so callers
    // check the child window for null before using it.
    void trigger(int32_t item)
    {
        QAction *action = window->GetMenu(item);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(userChooseItem(window.get(), action)) << item;
    }
    // Looks through every widget, including those nested in the main window, and leaves out hidden
    // ones, so a closed report that still exists is not counted.
    static QList<frmReport *> reports()
    {
        QList<frmReport *> found;
        for (QWidget *w : QApplication::allWidgets())
            if (auto *report = qobject_cast<frmReport *>(w); report && report->isVisible())
                found << report;
        return found;
    }

    // Ids in insertion order, TOP before FLAT.
    QList<int32_t> charts;
    int32_t search = 0;
};

TEST_F(AnalysisCommandsTest, PatternRecognizerFindsIntoANewPortfolioAndReportsEveryChart)
{
    start();
    trigger(51);
    frmPatternRecog *patterns = child<frmPatternRecog>();
    ASSERT_NE(patterns, nullptr);
    patterns->scboPortfolio->setCurrentIndex(patterns->scboPortfolio->findData(search));
    patterns->lstPatterns->item(0)->setCheckState(Qt::Checked); // Double Top
    patterns->txtNewPortfolio->setText(QStringLiteral("Tops"));
    // An empty string means the run finished without a message box.
    EXPECT_EQ(answeringMessageBox([&] { patterns->cmdRun->click(); }), QString());
    // Reads through the main window's own open connection, so it sees what the run has just
    // written.
    JetStatement found(*window->database()->Database(), u"SELECT nPortfolioID FROM Portfolio WHERE sName = 'Tops'");
    ASSERT_TRUE(found.next());
    const int32_t tops = int32_t(found.columnInt64(0));
    std::unique_ptr<IRSChart> members = window->database()->GetChartList(Variant(tops));
    ASSERT_TRUE(members && !members->IsEOF());
    EXPECT_EQ(members->GetData(ChartField::Code).toString(), QStringLiteral("TOP"));
    // Stepping past the first member must reach the end: FLAT only goes from 10 to 12 and makes no
    // double top.
    members->MoveNext();
    EXPECT_TRUE(members->IsEOF());
    ASSERT_NE(frmStatus::instance(), nullptr);
    // The status window stays after the run has finished, so it is unloaded before the second run.
    frmStatus::instance()->Unload();

    // The second tab reports on relative strength. It needs a market average and opens a report
    // where the first tab filled a portfolio.
    patterns->tabPatternRecog->setCurrentIndex(1);
    patterns->scboRSMarketAverage->setCurrentIndex(1);
    EXPECT_EQ(answeringMessageBox([&] { patterns->cmdRun->click(); }), QString());
    ASSERT_EQ(reports().size(), 1);
    // One row for each of the two charts in the portfolio, with or without a pattern.
    EXPECT_EQ(reports().first()->ssReport()->MaxRows(), 2);
    // Texts collected by the presenter during the test are printed if this fails.
    EXPECT_TRUE(presenter.reports.isEmpty()) << presenter.reports.join(u'\n').toStdString();
}

// A progress window disables the windows under it; once it is gone and the user is back in the
// main window, the window the user worked in is still the one in front with its control focused,
// not the main menu that opened at start-up and lay hidden under it.
class ProgressOverWindowsTest : public AnalysisCommandsTest
{
protected:
    // The Pattern Recognizer opened from its menu item over the start-up main menu.
    frmPatternRecog *openPatternRecognizer()
    {
        start();
        // The start-up main menu has to be there, or the later check that it did not come to the
        // front would prove nothing. EXPECT is used because gtest's ASSERT macros need a function
        // returning void.
        EXPECT_NE(child<frmMainMenu>(), nullptr);
        trigger(51);
        return child<frmPatternRecog>();
    }
    // The user comes back to the main window, as the window system activates it.
    void backInMainWindow()
    {
        // Lets pending close and activation events finish first. The second round, after
        // activation, delivers the focus changes that follow from it.
        QCoreApplication::processEvents();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QCoreApplication::processEvents();
    }
    // Checks three things that can differ: the active subwindow, the topmost one and the focused
    // control. Qt lists the stacking order from bottom to top, so the last entry is the one in
    // front.
    void expectInFront(QWidget *child, QWidget *focused)
    {
        QMdiSubWindow *active = window->mdiArea()->activeSubWindow();
        ASSERT_NE(active, nullptr);
        EXPECT_EQ(active->widget(), child) << active->widget()->metaObject()->className();
        EXPECT_EQ(window->mdiArea()->subWindowList(QMdiArea::StackingOrder).last()->widget(), child);
        EXPECT_EQ(QApplication::focusWidget(), focused);
    }
};

TEST_F(ProgressOverWindowsTest, PatternRecognizerStaysInFrontOnceItsStatusWindowCloses)
{
    frmPatternRecog *patterns = openPatternRecognizer();
    ASSERT_NE(patterns, nullptr);
    QListWidget *breakouts = patterns->lstPatterns;
    // Item views take mouse events on their viewport, so the click goes there, at the centre of
    // the first row. It makes that row current, and Space then toggles its check box.
    QTest::mouseClick(breakouts->viewport(), Qt::LeftButton, {}, breakouts->visualItemRect(breakouts->item(0)).center());
    QTest::keyClick(breakouts, Qt::Key_Space);
    ASSERT_EQ(breakouts->item(0)->checkState(), Qt::Checked);
    QTest::mouseClick(patterns->txtNewPortfolio, Qt::LeftButton);
    QTest::keyClicks(patterns->txtNewPortfolio, QStringLiteral("Found"));
    // A real click also moves the focus to Run, which is why Run is the control expected to have
    // it at the end.
    EXPECT_EQ(answeringMessageBox([&] { userClick(patterns->cmdRun); }), QString());
    frmStatus *status = frmStatus::instance();
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(status->isCompleted());
    // A finished progress window holds up no other window.
    EXPECT_TRUE(patterns->isEnabled());
    userClick(status->cmdClose());
    // Closing clears the shared instance, so a null here shows that the window is really gone.
    ASSERT_EQ(frmStatus::instance(), nullptr);
    backInMainWindow();
    expectInFront(patterns, patterns->cmdRun);
    // The windows disabled during the run include the main menu, which must be usable again as
    // well.
    EXPECT_TRUE(child<frmMainMenu>()->isEnabled());
}

TEST_F(ProgressOverWindowsTest, PatternRecognizerStaysInFrontAfterAFolderSearchInTheSetUpWindow)
{
    // The search walks a disk of the test's own to its end and finds the one MetaStock folder there.
    SearchedDisk disk;
    ASSERT_TRUE(disk.isValid());
    const QString stocks = disk.path() + QStringLiteral("/quotes/stocks");
    ASSERT_TRUE(QDir().mkpath(stocks));
    // A branch without any price files, which the search has to walk through and leave out.
    ASSERT_TRUE(QDir().mkpath(disk.path() + QStringLiteral("/empty/deeper")));
    {
        // The writer lives in its own block, so the folder is finished before anything searches
        // it. Its calls return 0 on success.
        CMetaStockWriter writer;
        ASSERT_EQ(writer.CreateDirectory(stocks, false), 0);
        ASSERT_EQ(writer.CreateSecurity(QStringLiteral("BHP"), QStringLiteral("BHP Ltd"), 1), 0);
        writer.CloseDirectory();
    }
    frmPatternRecog *patterns = openPatternRecognizer();
    ASSERT_NE(patterns, nullptr);
    // The same Pattern Recognizer window serves both passes, as leaving the set-up window by
    // either button must bring the user back to it.
    for (const char *leave : {"OK", "Cancel"}) {
        SCOPED_TRACE(leave);
        QTest::mouseClick(patterns->txtNewPortfolio, Qt::LeftButton);
        expectInFront(patterns, patterns->txtNewPortfolio);
        QString found;
        // The handler is set up before the menu item is chosen, because a modal window holds up
        // the calling code until it closes.
        whenModalOf<frmDDSSetup>([&](frmDDSSetup *setup) {
            // Picks the source by its caption, so the order of the list does not matter.
            for (int row = 0; row < setup->sourceList()->count(); ++row)
                if (setup->sourceList()->item(row)->text() == u"Metastock")
                    QTest::mouseClick(setup->sourceList()->viewport(), Qt::LeftButton, {},
                                      setup->sourceList()->visualItemRect(setup->sourceList()->item(row)).center());
            userClick(setup->findButton());
            // Read while the window is still open, since the next click closes it.
            found = setup->folderBox()->text();
            EXPECT_TRUE(userClick(setup, QString::fromLatin1(leave)));
        });
        // Every box the search shows is answered, Yes where offered: the question over the folders
        // found before, then the closing notice.
        const QStringList shown = answeringMessageBoxes([&] { trigger(48); });
        // The folder box shows the path with a slash at its end, so /quotes/stocks on the test
        // disk becomes /quotes/stocks/.
        EXPECT_EQ(found, stocks + u'/');
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.last(), Language::GetString(715));
        backInMainWindow();
        expectInFront(patterns, patterns->txtNewPortfolio);
    }
}

TEST_F(AnalysisCommandsTest, StartUpScreenSixOpensThePatternRecognizer)
{
    // Written before start(), because the start-up screen is chosen while the main window starts.
    General::WriteIni(QStringLiteral("Options"), QStringLiteral("StartupScreen"), QStringLiteral("6"));
    start();
    EXPECT_NE(child<frmPatternRecog>(), nullptr);
}

TEST_F(AnalysisCommandsTest, SystemTesterRunsFromItsMenuItemWithTheDebugSwitch)
{
    start();
    trigger(52);
    frmSystemTester *tester = child<frmSystemTester>();
    ASSERT_NE(tester, nullptr);
    tester->scboPortfolio->setCurrentIndex(tester->scboPortfolio->findData(search));
    tester->lstPatterns[frmSystemTester::Buy]->item(0)->setCheckState(Qt::Checked);
    tester->lstPatterns[frmSystemTester::Sell]->item(0)->setCheckState(Qt::Checked);
    tester->txtBrokerage->setText(QStringLiteral("0"));
    EXPECT_EQ(answeringMessageBox([&] { tester->cmdRun->click(); }), QString());
    ASSERT_EQ(reports().size(), 1);
    SpreadGrid *sheet = reports().first()->ssReport();
    EXPECT_EQ(sheet->text(1, sheet->MaxRows()), QStringLiteral("Total"));
    // Two charts and the Total row make at least three.
    EXPECT_GE(sheet->MaxRows(), 3);
}

TEST_F(AnalysisCommandsTest, ChartDetailsInsertsAChartRowAndPreviewsWithItsHeader)
{
    start();
    trigger(27);
    frmChartDetails *details = child<frmChartDetails>();
    ASSERT_NE(details, nullptr);
    SpreadGrid *grid = details->ssCharts();
    const int32_t rows = grid->MaxRows();
    // Insert Chart(s) and Print Preview are the window's while it is active.
    trigger(19);
    EXPECT_EQ(grid->MaxRows(), rows + 1);
    // Rows count from 1, so the inserted one is at the old count plus one.
    EXPECT_EQ(grid->text(frmChartDetails::colReversalBoxes, rows + 1), QStringLiteral("(Default)"));

    trigger(12);
    // The header takes its title from the category chosen at that moment, so the expected text is
    // built from the combo and not fixed.
    EXPECT_EQ(grid->printHeader(), QStringLiteral("/c/fz\"16\"Chart Details, ") + details->scboCategory()->currentText()
                                       + QStringLiteral("/n"));
    EXPECT_TRUE(grid->printFooter().endsWith(QStringLiteral("/rPage /p")));
    // The preview is a separate top-level window and would otherwise still be open when the main
    // window is taken down.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QPrintPreviewDialog *>(w))
            w->close();
}

TEST_F(AnalysisCommandsTest, ViewDataShowsRelativeStrengthValuesWithTheOption)
{
    // FLAT serves as the market average, given both by id and by code. Both are stored before
    // start().
    General::WriteIni(QStringLiteral("ChartOptions"), QStringLiteral("RSMarketAverage"), QString::number(charts[1]));
    General::WriteIni(QStringLiteral("ChartOptions"), QStringLiteral("RSMarketAverageCode"), QStringLiteral("FLAT"));
    start();
    // Set before the menu item opens the data window, whose relative-strength column depends on
    // it.
    clsCVNOptions::current()->bShowRSInData = true;
    trigger(26);
    frmData *data = child<frmData>();
    ASSERT_NE(data, nullptr);
    data->scboChart()->setCurrentIndex(data->scboChart()->findEntryData(charts[0]));
    data->scbodteFrom()->setCurrentIndex(0);
    data->scbodteTo()->setCurrentIndex(0);
    ASSERT_TRUE(userClick(data, QStringLiteral("&Run")));
    SpreadGrid *grid = data->ssData();
    ASSERT_GT(grid->MaxRows(), 0);
    EXPECT_FALSE(grid->isColHidden(frmData::mnColRSValue));
    // Both charts start at 10: the ratio times the default multiplier of 1,000.
    EXPECT_EQ(grid->text(frmData::mnColRSValue, 1).remove(QLocale().groupSeparator()).toDouble(), 1000.0);
}

} // namespace
