#include "charting/windows/frmData.h"

#include "charting/app/DataFacadeAdapters.h"
#include "charting/core/General.h"
#include "charting/database/DBUpdates.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/maintenance/PriceGridRows.h"
#include "charting/windows/ShellHooks.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/IDirectDataSource.h"
#include "charting/datasources/IRSChart.h"
#include "charting/datasources/IRSPortfolio.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/BusyScope.h"
#include "platform/runtime/OleDate.h"
#include "platform/runtime/ui/BusyGuard.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/support/MdiHost.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WhileWorking.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The Run button, as the user sees it.
QPushButton *runButton(const frmData &window)
{
    return window.findChild<QPushButton *>();
}

// Picks the list's entry of the chart (an id) or of the portfolio (minus its id).
void choose(SearchableCombo *combo, int32_t itemData)
{
    const int index = combo->findEntryData(itemData);
    ASSERT_GE(index, 0) << itemData;
    combo->setCurrentIndex(index);
}

// Both date selectors on "__/__/__": no bound.
void noDateBounds(const frmData &window)
{
    window.scbodteFrom()->setCurrentIndex(0);
    window.scbodteTo()->setCurrentIndex(0);
}

void clickCell(SpreadGrid *grid, int32_t col, int32_t row)
{
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(row - 1, col - 1)).center());
}

// Clicks the cell and types the text into it, as the user edits a value.
void typeInto(SpreadGrid *grid, int32_t col, int32_t row, const QString &text)
{
    grid->setFocus();
    clickCell(grid, col, row);
    QTest::keyClick(grid, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
}

QStringList codes(SpreadGrid *grid)
{
    QStringList shown;
    for (int32_t row = 1; row <= grid->MaxRows(); ++row)
        shown << grid->text(frmData::mnColCode, row);
    return shown;
}

// A fresh program folder with its database open.
class frmDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(DBUpdates::CreateDatabase(path));
        ASSERT_FALSE(db.open(path));
    }
    void TearDown() override { DataFacade::setCurrent(nullptr); }

    // The chart with a close on each of the days; its id.
    int32_t addChart(const QString &code, const QString &name, const QList<QDate> &days, double close = 10)
    {
        db.execute(u"INSERT INTO Charts (sCode, sChartName) VALUES (?, ?)"_qs, {code, name});
        const int32_t chart = int32_t(db.lastInsertId());
        for (const QDate &day : days)
            db.execute(u"INSERT INTO DataDaily (nDataDailyID, nChartID, dteData, sngClose) VALUES"
                       u" ((SELECT COALESCE(MAX(nDataDailyID), 0) + 1 FROM DataDaily), ?, ?, ?)"_qs,
                       {chart, OleDate::fromDate(day), close});
        return chart;
    }
    // The chart AAA "Alpha" with a close of 10 on each of the days; its id.
    int32_t addAlpha(const QList<QDate> &days) { return addChart(u"AAA"_qs, u"Alpha"_qs, days); }
    int32_t addPortfolio(const QString &name, const QList<int32_t> &charts)
    {
        db.execute(u"INSERT INTO Portfolio (sName, nDirectDataSourceID, bInvisible) VALUES (?, 0, 0)"_qs, {name});
        const auto id = int32_t(db.lastInsertId());
        for (int32_t chart : charts)
            db.execute(u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)"_qs, {id, chart});
        return id;
    }
    // The database as the program's windows reach it, the chart list included.
    void openFacade()
    {
        ASSERT_TRUE(facade.Initialise(path, {}, {}, env.programDir(), {}));
        link = std::make_unique<DataFacadeOver<CVNDatabase, Variant>>(facade);
        DataFacade::setCurrent(link.get());
    }
    double closeOf(int32_t chart, QDate day)
    {
        JetStatement bar(db, u"SELECT sngClose FROM DataDaily WHERE nChartID = ? AND dteData = ?"_qs);
        bar.bindAll({chart, OleDate::fromDate(day)});
        return bar.next() ? bar.columnDouble(0) : -1;
    }

    TestEnvironment env;
    const QString path = QDir(env.programDir()).filePath(u"CVN.mdb"_qs);
    JetDatabase db;
    CVNDatabase facade;
    std::unique_ptr<DataFacadeLink> link;
};

TEST_F(frmDataTest, RunShowsWeekdaysAndTypedCloseAddsABar)
{
    const int32_t chart = addAlpha({QDate(2024, 1, 5), QDate(2024, 1, 9)});   // Friday, Tuesday
    openFacade();

    frmData window(facade);
    window.show();
    choose(window.scboChart(), chart);
    noDateBounds(window);
    QTest::mouseClick(runButton(window), Qt::LeftButton);
    SpreadGrid *grid = window.ssData();
    ASSERT_EQ(grid->MaxRows(), 3);   // Friday, Monday without a bar, Tuesday
    EXPECT_EQ(window.rowId(2), 0);
    EXPECT_NE(window.rowId(1), 0);
    EXPECT_FALSE(grid->isLocked(frmData::mnColClose, 2));
    EXPECT_TRUE(grid->isLocked(frmData::mnColDate, 2));

    // Written once the cursor leaves the row.
    typeInto(grid, frmData::mnColClose, 2, u"11"_qs);
    clickCell(grid, frmData::mnColOpen, 1);
    ASSERT_NE(window.rowId(2), 0);
    JetStatement added(db, u"SELECT dteData, sngClose, sngOpen FROM DataDaily WHERE nDataDailyID = ?"_qs);
    added.bindAll({window.rowId(2)});
    ASSERT_TRUE(added.next());
    EXPECT_EQ(OleDate::toDate(added.columnDouble(0)), QDate(2024, 1, 8));
    EXPECT_EQ(added.columnDouble(1), 11.0);
    EXPECT_TRUE(added.isNull(2));
    EXPECT_EQ(window.ValidateData(frmData::mnColClose, 2, false), 0);

    // Enter walks right, and from the last column to the next row's Open cell.
    clickCell(grid, frmData::mnColVolume, 1);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->activeCol(), frmData::mnColRSValue);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(grid->activeCol(), frmData::mnColOpen);
    EXPECT_EQ(grid->activeRow(), 2);

    // Options changes reload the chart list when forced; unforced they wait.
    EXPECT_TRUE(window.RefreshForm(6, false));
    EXPECT_FALSE(window.RefreshForm(4, false));
}

// A chart whose close doubles a market average's close, one bar a weekday; its volume is 0.
TEST_F(frmDataTest, VolumeZeroSurvivesAnEditAndRelativeStrengthShowsWithTheOption)
{
    QList<int32_t> charts;
    for (const auto &[code, close] : {std::pair{u"AAA"_qs, 20.0}, std::pair{u"MKT"_qs, 10.0}}) {
        db.execute(u"INSERT INTO Charts (sCode, sChartName) VALUES (?, ?)"_qs, {code, code});
        charts << int32_t(db.lastInsertId());
        for (const QDate &day : {QDate(2024, 1, 8), QDate(2024, 1, 9)})
            db.execute(u"INSERT INTO DataDaily (nDataDailyID, nChartID, dteData, sngClose, sngVolume) VALUES"
                       u" ((SELECT COALESCE(MAX(nDataDailyID), 0) + 1 FROM DataDaily), ?, ?, ?, 0)"_qs,
                       {charts.last(), OleDate::fromDate(day), close});
    }
    General::WriteIni(u"ChartOptions"_qs, u"RSMarketAverage"_qs, QString::number(charts[1]));
    General::WriteIni(u"ChartOptions"_qs, u"RSMarketAverageCode"_qs, u"MKT"_qs);
    General::WriteIni(u"ChartOptions"_qs, u"RatioMultiplier"_qs, u"100"_qs);
    openFacade();
    clsCVNOptions options;
    clsCVNOptions::setCurrent(&options);

    for (const bool showRS : {false, true}) {
        SCOPED_TRACE(showRS);
        options.bShowRSInData = showRS;
        frmData window(facade);
        window.show();
        choose(window.scboChart(), charts[0]);
        noDateBounds(window);
        QTest::mouseClick(runButton(window), Qt::LeftButton);
        SpreadGrid *grid = window.ssData();
        ASSERT_EQ(grid->MaxRows(), 2);
        EXPECT_EQ(grid->text(frmData::mnColVolume, 1), u"0"_qs);
        EXPECT_EQ(grid->isColHidden(frmData::mnColRSValue), !showRS);
        EXPECT_EQ(grid->text(frmData::mnColRSValue, 2), showRS ? PriceGridRows::priceText(200, options.nPriceDecimalPlaces) : QString());

        typeInto(grid, frmData::mnColClose, 1, u"21"_qs);
        clickCell(grid, frmData::mnColOpen, 2);
        JetStatement bar(db, u"SELECT sngClose, sngVolume FROM DataDaily WHERE nDataDailyID = ?"_qs);
        bar.bindAll({window.rowId(1)});
        ASSERT_TRUE(bar.next());
        EXPECT_EQ(bar.columnDouble(0), 21.0);
        EXPECT_FALSE(bar.isNull(1));
        EXPECT_EQ(bar.columnDouble(1), 0.0);
    }
    clsCVNOptions::setCurrent(nullptr);
}

// A value still being typed when the window closes is saved like any other edit; a run for one
// chart names it as the chart the chart window opens on.
TEST_F(frmDataTest, OpenEditIsSavedOnCloseAndARunNamesTheChartToView)
{
    const int32_t chart = addAlpha({QDate(2024, 1, 5)});
    openFacade();
    WindowsShell::setViewChartId(0);

    frmData window(facade);
    window.show();
    choose(window.scboChart(), chart);
    noDateBounds(window);
    QTest::mouseClick(runButton(window), Qt::LeftButton);
    EXPECT_EQ(WindowsShell::viewChartId(), chart);
    WindowsShell::setViewChartId(0);

    SpreadGrid *grid = window.ssData();
    ASSERT_EQ(grid->MaxRows(), 1);
    grid->setFocus();
    clickCell(grid, frmData::mnColClose, 1);
    QTest::keyClick(grid, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, u"12"_qs);
    window.close();
    JetStatement bar(db, u"SELECT sngClose FROM DataDaily WHERE nDataDailyID = 1"_qs);
    ASSERT_TRUE(bar.next());
    EXPECT_EQ(bar.columnDouble(0), 12.0);
}

// Two charts of three weekday bars each, in one portfolio.
class frmDataLoadTest : public frmDataTest
{
protected:
    void SetUp() override
    {
        frmDataTest::SetUp();
        aaa = addChart(u"AAA"_qs, u"Alpha"_qs, days, 10);
        bbb = addChart(u"BBB"_qs, u"Beta"_qs, days, 20);
        both = addPortfolio(u"Both"_qs, {aaa, bbb});
        openFacade();
        BusyGuard::install();
    }

    const QList<QDate> days{QDate(2024, 1, 8), QDate(2024, 1, 9), QDate(2024, 1, 10)};
    int32_t aaa = 0, bbb = 0, both = 0;
};

// A second click on Run while the portfolio loads starts no load inside the first: the grid
// shows the portfolio's rows, and an edit is saved under the chart its row shows.
TEST_F(frmDataLoadTest, ASecondRunDuringALoadIsRefused)
{
    MdiHost host;
    frmData window(facade);
    host.show(&window);
    choose(window.scboChart(), -both);
    noDateBounds(window);
    SpreadGrid *grid = window.ssData();
    bool ran = false;
    WhileWorking again([&] { return !ran && grid->MaxRows() > 0; }, [&] {
        choose(window.scboChart(), bbb);
        QTest::mouseClick(runButton(window), Qt::LeftButton);
    });
    QTest::mouseClick(runButton(window), Qt::LeftButton);
    ran = true;
    ASSERT_TRUE(again.done()) << "the portfolio's first chart was loaded while messages ran";
    const QStringList shown = codes(grid);
    EXPECT_EQ(shown.count(u"AAA"_qs), 3) << shown.join(u' ').toStdString();
    EXPECT_EQ(shown.count(u"BBB"_qs), 3) << shown.join(u' ').toStdString();

    // A chart's rows run from its first day.
    const int32_t row = int32_t(shown.indexOf(u"AAA"_qs)) + 1;
    typeInto(grid, frmData::mnColClose, row, u"11"_qs);
    clickCell(grid, frmData::mnColOpen, row == 1 ? 2 : 1);
    EXPECT_EQ(closeOf(aaa, days[0]), 11.0);
    for (const QDate &day : days)
        EXPECT_EQ(closeOf(bbb, day), 20.0) << day.toString(Qt::ISODate).toStdString();
}

// Closing the window through its frame while the portfolio loads stops the load at the next
// chart; the window closes once the load has ended, never under it.
TEST_F(frmDataLoadTest, ACloseDuringALoadStopsItThenCloses)
{
    MdiHost host;
    frmData window(facade);
    host.show(&window);
    choose(window.scboChart(), -both);
    noDateBounds(window);
    SpreadGrid *grid = window.ssData();
    bool ran = false;
    bool shownAfterClose = false;
    WhileWorking closing([&] { return !ran && grid->MaxRows() > 0; }, [&] {
        host.close(&window);
        shownAfterClose = window.isVisible();
    });
    QTest::mouseClick(runButton(window), Qt::LeftButton);
    ran = true;
    ASSERT_TRUE(closing.done());
    EXPECT_TRUE(shownAfterClose) << "the window stays while its load runs";
    const QStringList shown = codes(grid);
    EXPECT_EQ(shown.size(), 3) << "one chart loaded, then the load stopped: " << shown.join(u' ').toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.isVisible(); }, 5000)) << "closed once the load ended";
    EXPECT_FALSE(BusyScope::isBusy());
}

} // namespace
