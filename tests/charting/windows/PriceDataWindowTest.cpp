#include "charting/windows/frmData.h"

#include "charting/core/General.h"
#include "charting/database/DBUpdates.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/maintenance/PriceGridRows.h"
#include "charting/windows/ShellHooks.h"
#include "charting/datasources/CVNDatabase.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/OleDate.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A fresh program folder with its database open.
class frmDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(DBUpdates::CreateDatabase(path));
        ASSERT_FALSE(db.open(path));
    }

    // The chart AAA "Alpha" with a close of 10 on each of the days; its id.
    int32_t addAlpha(const QList<QDate> &days)
    {
        db.execute(u"INSERT INTO Charts (sCode, sChartName) VALUES ('AAA', 'Alpha')"_qs);
        const int32_t chart = int32_t(db.lastInsertId());
        for (const QDate &day : days)
            db.execute(u"INSERT INTO DataDaily (nDataDailyID, nChartID, dteData, sngClose) VALUES"
                       u" ((SELECT COALESCE(MAX(nDataDailyID), 0) + 1 FROM DataDaily), ?, ?, 10)"_qs,
                       {chart, OleDate::fromDate(day)});
        return chart;
    }

    TestEnvironment env;
    const QString path = QDir(env.programDir()).filePath(u"CVN.mdb"_qs);
    JetDatabase db;
};

TEST_F(frmDataTest, RunShowsWeekdaysAndTypedCloseAddsABar)
{
    const int32_t chart = addAlpha({QDate(2024, 1, 5), QDate(2024, 1, 9)});   // Friday, Tuesday
    CVNDatabase facade;
    ASSERT_TRUE(facade.Initialise(path, {}, {}, env.programDir(), {}));

    frmData window(facade);
    window.scboChart()->setCurrentIndex(window.scboChart()->addEntry(u"AAA"_qs, chart));
    window.scbodteFrom()->setCurrentIndex(0);   // "__/__/__": no bound
    window.scbodteTo()->setCurrentIndex(0);
    window.Run();
    SpreadGrid *grid = window.ssData();
    ASSERT_EQ(grid->MaxRows(), 3);   // Friday, Monday without a bar, Tuesday
    EXPECT_EQ(window.rowId(2), 0);
    EXPECT_NE(window.rowId(1), 0);
    EXPECT_FALSE(grid->isLocked(frmData::mnColClose, 2));
    EXPECT_TRUE(grid->isLocked(frmData::mnColDate, 2));

    grid->setActiveCell(frmData::mnColOpen, 1);
    grid->setText(frmData::mnColClose, 2, u"11"_qs);   // not the active row: written at once
    ASSERT_NE(window.rowId(2), 0);
    JetStatement added(db, u"SELECT dteData, sngClose, sngOpen FROM DataDaily WHERE nDataDailyID = ?"_qs);
    added.bindAll({window.rowId(2)});
    ASSERT_TRUE(added.next());
    EXPECT_EQ(OleDate::toDate(added.columnDouble(0)), QDate(2024, 1, 8));
    EXPECT_EQ(added.columnDouble(1), 11.0);
    EXPECT_TRUE(added.isNull(2));
    EXPECT_EQ(window.ValidateData(frmData::mnColClose, 2, false), 0);

    // Enter walks right, and from the last column to the next row's Open cell.
    grid->setActiveCell(frmData::mnColVolume, 1);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(grid, &enter);
    EXPECT_EQ(grid->activeCol(), frmData::mnColRSValue);
    QApplication::sendEvent(grid, &enter);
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
    CVNDatabase facade;
    ASSERT_TRUE(facade.Initialise(path, {}, {}, env.programDir(), {}));
    clsCVNOptions options;
    clsCVNOptions::setCurrent(&options);

    for (const bool showRS : {false, true}) {
        SCOPED_TRACE(showRS);
        options.bShowRSInData = showRS;
        frmData window(facade);
        window.scboChart()->setCurrentIndex(window.scboChart()->addEntry(u"AAA"_qs, charts[0]));
        window.scbodteFrom()->setCurrentIndex(0);
        window.scbodteTo()->setCurrentIndex(0);
        window.Run();
        SpreadGrid *grid = window.ssData();
        ASSERT_EQ(grid->MaxRows(), 2);
        EXPECT_EQ(grid->text(frmData::mnColVolume, 1), u"0"_qs);
        EXPECT_EQ(grid->isColHidden(frmData::mnColRSValue), !showRS);
        EXPECT_EQ(grid->text(frmData::mnColRSValue, 2), showRS ? PriceGridRows::priceText(200, options.nPriceDecimalPlaces) : QString());

        grid->setActiveCell(frmData::mnColOpen, 2);
        grid->setText(frmData::mnColClose, 1, u"21"_qs);   // not the active row: written at once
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
    CVNDatabase facade;
    ASSERT_TRUE(facade.Initialise(path, {}, {}, env.programDir(), {}));
    WindowsShell::setViewChartId(0);

    frmData window(facade);
    window.show();
    window.scboChart()->setCurrentIndex(window.scboChart()->addEntry(u"AAA"_qs, chart));
    window.scbodteFrom()->setCurrentIndex(0);
    window.scbodteTo()->setCurrentIndex(0);
    window.Run();
    EXPECT_EQ(WindowsShell::viewChartId(), chart);
    WindowsShell::setViewChartId(0);

    SpreadGrid *grid = window.ssData();
    ASSERT_EQ(grid->MaxRows(), 1);
    grid->setFocus();
    grid->setActiveCell(frmData::mnColClose, 1);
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

} // namespace
