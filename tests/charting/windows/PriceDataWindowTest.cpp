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
#include "charting/datasources/outside/OutsidePrompts.h"
#include "charting/datasources/outside/OutsideServices.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/BusyScope.h"
#include "platform/runtime/OleDate.h"
#include "platform/runtime/ui/BusyGuard.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/support/MdiHost.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/GridInput.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WhileWorking.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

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

// Dates typed into the boxes bound the rows, and the boxes keep what was typed.
TEST_F(frmDataTest, TypedDatesBoundTheRowsAndStayInTheirBoxes)
{
    const int32_t chart = addAlpha({QDate(2024, 1, 2), QDate(2024, 1, 5), QDate(2024, 1, 9), QDate(2024, 1, 12)});
    openFacade();

    frmData window(facade);
    window.show();
    choose(window.scboChart(), chart);
    window.scbodteFrom()->setFocus();
    window.scbodteFrom()->lineEdit()->selectAll();
    QTest::keyClicks(window.scbodteFrom()->lineEdit(), u"05-Jan-2024"_qs);
    window.scbodteTo()->setFocus();
    window.scbodteTo()->lineEdit()->selectAll();
    QTest::keyClicks(window.scbodteTo()->lineEdit(), u"09-Jan-2024"_qs);
    QTest::mouseClick(runButton(window), Qt::LeftButton);

    SpreadGrid *grid = window.ssData();
    ASSERT_EQ(grid->MaxRows(), 3);   // Friday, Monday without a bar, Tuesday
    EXPECT_NE(window.rowId(1), 0);
    EXPECT_EQ(window.rowId(2), 0);
    EXPECT_NE(window.rowId(3), 0);
    EXPECT_EQ(window.scbodteFrom()->currentText(), u"05-Jan-2024"_qs);
    EXPECT_EQ(window.scbodteTo()->currentText(), u"09-Jan-2024"_qs);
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

// Keeps the outside sources' messages as "title|text".
class KeptOutsidePrompts : public OutsidePrompts
{
public:
    KeptOutsidePrompts() { OutsidePrompts::install(this); }
    ~KeptOutsidePrompts() override { OutsidePrompts::install(nullptr); }
    void notify(const QString &title, const QString &text, Icon) override { shown << title + u'|' + text; }
    QStringList shown;
};

// The text-file source in use, its files read with a format that has a time column: one bar a
// line, several a day.
class frmDataTextFilesTest : public frmDataTest
{
protected:
    void SetUp() override
    {
        frmDataTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        const QString formats = QDir(env.programDir()).filePath(u"DataFormats/Import"_qs);
        QDir().mkpath(formats);
        QFile format(QDir(formats).filePath(u"Intraday.def"_qs));
        ASSERT_TRUE(format.open(QIODevice::WriteOnly));
        format.write("[Settings]\r\nColumns=Code,Date,Time,Open,High,Low,Close,Volume\r\nSeparator=,\r\n"
                     "DateFormat=yyyymmdd\r\nTimeFormat=hh:mm\r\n");
        db.execute(u"UPDATE Options SET sTEXTPath = ?, sTEXTDataFormat = ?, nDirectDataSourceID = 4"_qs,
                   {folder.path() + u'/', u"Intraday.def"_qs});
        DataSourceServices::install(&services);
        BusyGuard::install();
    }
    void TearDown() override
    {
        frmDataTest::TearDown();
        DataSourceServices::install(nullptr);
    }

    // A price file of the bars of 2 January 2024 from 9:30 on, every five minutes.
    void writeBars(const QString &relative, const QString &code, int bars)
    {
        const QString path = folder.filePath(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        for (int bar = 0; bar < bars; ++bar) {
            const QTime time = QTime(9, 30).addSecs(bar * 300);
            file.write(u"%1,20240102,%2,%3,%3,%3,%3,100\r\n"_qs.arg(code, time.toString(u"hh:mm"_qs)).arg(bar + 1).toUtf8());
        }
    }
    // The selector's entry of the chart of that code, as the source lists it.
    int32_t chartEntry(const QString &code)
    {
        for (auto list = facade.GetChartList(); list && !list->IsEOF(); list->MoveNext())
            if (list->GetData(ChartField::Code).toString() == code)
                return list->GetData(ChartField::SoftId).toInt32();
        ADD_FAILURE() << "no chart " << code.toStdString();
        return 0;
    }
    // The selector's entry of the portfolio of that name (its id negated).
    int32_t portfolioEntry(const QString &name)
    {
        for (auto list = facade.GetPortfolioList(); list && !list->IsEOF(); list->MoveNext())
            if (list->GetData(0).toString() == name)
                return -list->GetData(2).toInt32();
        ADD_FAILURE() << "no portfolio " << name.toStdString();
        return 0;
    }

    QTemporaryDir folder;
    OutsideServices services;
    KeptOutsidePrompts prompts;
};

// Intraday bars get a row each, with their time and without relative strength; Escape during a
// long load stops it after the rows filled so far, which stay locked and sized.
TEST_F(frmDataTextFilesTest, IntradayBarsGetARowEachAndEscapeStopsTheLoad)
{
    writeBars(u"INT.txt"_qs, u"INT"_qs, 50);
    openFacade();
    clsCVNOptions options;
    options.bShowRSInData = true;
    clsCVNOptions::setCurrent(&options);
    MdiHost host;
    frmData window(facade);
    host.show(&window);
    choose(window.scboChart(), chartEntry(u"INT"_qs));
    noDateBounds(window);
    SpreadGrid *grid = window.ssData();

    QTest::mouseClick(runButton(window), Qt::LeftButton);
    ASSERT_EQ(grid->MaxRows(), 50);
    EXPECT_FALSE(grid->isColHidden(frmData::mnColTime));
    const QLocale locale;
    for (const int32_t row : {1, 2, 50}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(grid->text(frmData::mnColCode, row), u"INT"_qs);
        EXPECT_EQ(grid->text(frmData::mnColDate, row), locale.toString(QDate(2024, 1, 2), QLocale::ShortFormat));
        EXPECT_FALSE(grid->text(frmData::mnColTime, row).isEmpty());
        EXPECT_EQ(grid->text(frmData::mnColClose, row), PriceGridRows::priceText(row, options.nPriceDecimalPlaces));
        EXPECT_TRUE(grid->text(frmData::mnColRSValue, row).isEmpty());
        EXPECT_TRUE(grid->isLocked(frmData::mnColClose, row));
    }
    EXPECT_NE(grid->text(frmData::mnColTime, 1), grid->text(frmData::mnColTime, 2));

    // Escape to the focused control once rows show and messages run.
    bool ran = false;
    WhileWorking escape([&] { return !ran && BusyScope::isBusy() && !grid->text(frmData::mnColCode, 1).isEmpty(); },
                        [&] {
                            QWidget *focused = QApplication::focusWidget();
                            QTest::keyClick(focused ? focused : &window, Qt::Key_Escape);
                        });
    QTest::mouseClick(runButton(window), Qt::LeftButton);
    ran = true;
    ASSERT_TRUE(escape.done()) << "messages ran while the bars were loaded";
    EXPECT_EQ(grid->MaxRows(), 20);
    EXPECT_FALSE(grid->isColHidden(frmData::mnColTime));
    EXPECT_TRUE(grid->isLocked(frmData::mnColClose, 20));
    EXPECT_GT(grid->columnWidthChars(frmData::mnColTime), 1.5);
    EXPECT_FALSE(BusyScope::isBusy());
    clsCVNOptions::setCurrent(nullptr);
}

// A chart whose file cannot be read says so when it is loaded alone; in a portfolio the other
// charts load without a message for each.
TEST_F(frmDataTextFilesTest, AChartThatCannotBeLoadedSaysSoOnlyAlone)
{
    writeBars(u"Two/AAA.txt"_qs, u"AAA"_qs, 3);
    writeBars(u"Two/BBB.txt"_qs, u"BBB"_qs, 3);
    openFacade();
    const struct { const char *name; std::function<int32_t()> entry; qsizetype messages; } cases[] = {
        {"one chart", [&] { return chartEntry(u"AAA"_qs); }, 1},
        {"a portfolio", [&] { return portfolioEntry(u"Two"_qs); }, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        prompts.shown.clear();
        const int32_t entry = c.entry();
        MdiHost host;
        frmData window(facade);
        host.show(&window);
        choose(window.scboChart(), entry);
        noDateBounds(window);
        // The file goes bad after the chart was listed: its first line holds no date.
        {
            QFile bad(folder.filePath(u"Two/AAA.txt"_qs));
            ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
            bad.write("AAA,garbage,10:00,1,1,1,1,1\r\n");
        }
        QTest::mouseClick(runButton(window), Qt::LeftButton);
        writeBars(u"Two/AAA.txt"_qs, u"AAA"_qs, 3);
        ASSERT_EQ(prompts.shown.size(), c.messages) << prompts.shown.join(u'\n').toStdString();
        if (c.messages > 0) {
            EXPECT_TRUE(prompts.shown.first().startsWith(u"Error Loading Data|"_qs)) << prompts.shown.first().toStdString();
        }
        EXPECT_EQ(codes(window.ssData()).count(u"AAA"_qs), 0);
        EXPECT_EQ(codes(window.ssData()).count(u"BBB"_qs), c.messages > 0 ? 0 : 3);
    }
}

} // namespace
