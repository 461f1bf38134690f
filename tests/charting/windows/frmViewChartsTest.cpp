#include "charting/windows/frmViewCharts.h"

#include "charting/chart/BoxScaleStore.h"
#include "charting/chart/GridPaper.h"
#include "charting/chart/JetBoxScaleStore.h"
#include "charting/chart/clsChart.h"
#include "charting/chart/drawing/ChartDisplay.h"
#include "charting/core/General.h"
#include "charting/database/DBUpdates.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/windows/ChartSurfaceWidget.h"
#include "charting/windows/ctlPnFChart.h"
#include "charting/windows/frmChartToolbox.h"
#include "platform/jet/JetDatabase.h"
#include "platform/runtime/BusyScope.h"
#include "platform/runtime/OleDate.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/support/MdiHost.h"
#include "tests/support/RecordingStatus.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TimerTicks.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"
#include "tests/support/WhileWorking.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScrollArea>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Closes rising and falling by one between the turning values given.
QList<double> zigzag(const QList<double> &turns)
{
    QList<double> closes{turns.first()};
    for (qsizetype i = 1; i < turns.size(); ++i) {
        const double step = turns[i] > turns[i - 1] ? 1 : -1;
        for (double v = turns[i - 1] + step; step > 0 ? v <= turns[i] : v >= turns[i]; v += step)
            closes << v;
    }
    return closes;
}

// A program database with two charts in one portfolio and a market average outside it; the
// chart window opened on it in a window area, its first display run.
class ChartWindowTest : public ::testing::Test
{
protected:
    ChartWindowTest()
    {
        options.nChartRefreshing = 2;
        options.nChartSearchField = 3;
        options.nChartSaving = 1;
        clsCVNOptions::setCurrent(&options);
        path = env.programDir() + QStringLiteral("/CVN.mdb");
        QString error;
        EXPECT_TRUE(DBUpdates::CreateDatabase(path, &error)) << error.toStdString();
        EXPECT_FALSE(db.open(path).has_value());
        BoxScaleStore::setCurrent(std::make_shared<JetBoxScaleStore>(path));
        GridPaper::ResetCache();

        const double first = OleDate::fromDate(QDate(2024, 1, 2));
        aaa = addChart(QStringLiteral("AAA"), zigzag({10, 20, 15, 25, 18, 30}), first);
        bbb = addChart(QStringLiteral("BBB"), zigzag({40, 30, 36, 24, 33, 20}), first);
        index = addChart(QStringLiteral("IDX"), zigzag({50, 55, 52, 60, 56, 64}), first);
        portfolio = addPortfolio(QStringLiteral("Tech"), {aaa, bbb});
        General::WriteIni(QStringLiteral("ViewCharts"), QStringLiteral("PortfolioID"),
                          QString::number(portfolio));
        General::WriteIni(QStringLiteral("ChartOptions"), QStringLiteral("RSMarketAverage"),
                          QString::number(index));
        General::WriteIni(QStringLiteral("ChartOptions"), QStringLiteral("RS2MarketAverage"),
                          QString::number(index));
        EXPECT_TRUE(facade.Initialise(path, {}, {}, env.programDir(), {}));
    }
    ~ChartWindowTest() override
    {
        window.reset();
        BoxScaleStore::setCurrent(nullptr);
        GridPaper::ResetCache();
        clsCVNOptions::setCurrent(nullptr);
        frmViewCharts::gnViewChartID = 0;
    }

    int32_t addChart(const QString &code, const QList<double> &closes, double firstDay)
    {
        EXPECT_FALSE(db.execute(u"INSERT INTO Charts (sCode, sChartName, bDeleted, nBoxValue, "
                                u"nReversalBoxes) VALUES (?, ?, 0, 10000, 3)",
                                {code, code + QStringLiteral(" Ltd")})
                         .has_value());
        const int32_t id = int32_t(db.lastInsertId());
        for (qsizetype i = 0; i < closes.size(); ++i)
            EXPECT_FALSE(db.execute(u"INSERT INTO DataDaily (nChartID, dteData, sngHigh, sngLow, "
                                    u"sngClose, sngVolume) VALUES (?, ?, ?, ?, ?, 1000)",
                                    {id, firstDay + double(i), closes[i], closes[i], closes[i]})
                             .has_value());
        return id;
    }
    int32_t addPortfolio(const QString &name, const QList<int32_t> &charts)
    {
        EXPECT_FALSE(db.execute(u"INSERT INTO Portfolio (sName, nDirectDataSourceID, bInvisible) "
                                u"VALUES (?, 0, 0)",
                                {name})
                         .has_value());
        const int32_t id = int32_t(db.lastInsertId());
        for (int32_t chart : charts)
            EXPECT_FALSE(db.execute(u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)",
                                    {id, chart})
                             .has_value());
        return id;
    }

    void open()
    {
        show();
        EXPECT_EQ(window->scboCode()->currentIndex(), -1);   // no chart until one is picked
        pick(QStringLiteral("AAA"));
    }
    // The chart window shown in the area, which loads it, and activated there, which opens it
    // maximised at the size given; its first display run.
    void show(QSize size = {1200, 800})
    {
        window = std::make_unique<frmViewCharts>(&facade);
        host.show(window.get(), true);
        ASSERT_TRUE(frmViewCharts::gbViewChartsLoaded);
        host.fitChild(window.get(), size);
        ASSERT_EQ(window->size(), size);
        settle();
    }
    // The user picks a chart in the code list, which asks for a display; the display runs when
    // its timer fires, during the pick's own events or after them.
    void pick(const QString &code)
    {
        SearchableCombo *combo = window->scboCode();
        ASSERT_GE(combo->findText(code), 0);
        ASSERT_TRUE(tickAfter(window->tmrDisplayChart(), [&] { userChoose(combo, code); }));
        settle();
    }
    // Lets the displays asked for run.
    void settle() { ASSERT_TRUE(waitWhileTicking(window->tmrDisplayChart())); }
    // The display timer fires from the event loop and its display runs.
    void runDisplay()
    {
        ASSERT_TRUE(window->tmrDisplayChart()->isActive());
        ASSERT_TRUE(waitForTick(window->tmrDisplayChart()));
        QCoreApplication::processEvents();
    }
    QString shownCode(int pane) const
    {
        clsChart *chart = window->ctlChart(pane)->Chart();
        return chart ? chart->GetChartCode() : QString();
    }

    TestEnvironment env;
    clsCVNOptions options;
    QString path;
    JetDatabase db;
    CVNDatabase facade;
    int32_t aaa = 0, bbb = 0, index = 0, portfolio = 0;
    MdiHost host;
    std::unique_ptr<frmViewCharts> window;
};

TEST_F(ChartWindowTest, OpensOnTheStoredPortfolioAndShowsTheFirstChartWithRelativeStrength)
{
    open();
    ASSERT_EQ(window->scboCategory()->currentText(), QStringLiteral("Tech"));
    EXPECT_EQ(window->scboCode()->count(), 2);
    EXPECT_EQ(window->scboCode()->currentText(), QStringLiteral("AAA"));
    EXPECT_EQ(window->scboChart()->currentText(), QStringLiteral("AAA Ltd"));
    EXPECT_EQ(window->pageText(), QStringLiteral("Chart 1 of 2"));
    EXPECT_TRUE(window->ChartLoaded());
    EXPECT_TRUE(frmViewCharts::gbViewChartsLoaded);

    clsChart *main = window->ctlChart(0)->Chart();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetChartCode(), QStringLiteral("AAA"));
    EXPECT_GT(main->store().pointCount(), 3);
    EXPECT_EQ(main->GetLastClose().toDouble(), 30.0);
    for (int pane : {1, 2}) {
        SCOPED_TRACE(pane);
        clsChart *rs = window->ctlChart(pane)->Chart();
        ASSERT_NE(rs, nullptr);
        EXPECT_TRUE(rs->IsRelStrength());
        EXPECT_EQ(rs->RSChartID(), index);
        EXPECT_GT(rs->store().pointCount(), 0);
        EXPECT_TRUE(window->ctlChart(pane)->isVisible());
    }
    // Automatic saving hands the chart's own settings to the toolbox.
    frmChartToolbox *toolbox = window->toolbox();
    ASSERT_NE(toolbox, nullptr);
    EXPECT_EQ(toolbox->ReversalBoxes(), main->ReversalBoxes());
    EXPECT_TRUE(toolbox->txtInfo()->toPlainText().contains(QStringLiteral("Bullish")));
    EXPECT_TRUE(toolbox->txtInfo()->toPlainText().contains(QStringLiteral("30")));
    EXPECT_EQ(window->GetHardChartID(false), aaa);
    EXPECT_EQ(window->ChartID(false), aaa);
    EXPECT_EQ(window->GetHardRSChartID(0, false), index);
    EXPECT_EQ(window->GetHardRSChartID(1, true), index);
    EXPECT_FALSE(window->ctlChart(1)->lblErrorControl()->isVisible());

    EXPECT_FALSE(window->grab().isNull());
}

TEST_F(ChartWindowTest, PagesThroughThePortfolio)
{
    open();
    frmChartToolbox *toolbox = window->toolbox();
    ASSERT_NE(toolbox, nullptr);
    toolbox->show();
    // The toolbox's First, Previous, Next and Last buttons, clicked as the user clicks them; a
    // disabled one takes no click.
    const auto click = [toolbox](const char *key) {
        QAction *action = toolbox->navButton(QString::fromLatin1(key));
        ASSERT_NE(action, nullptr) << key;
        ASSERT_TRUE(userClickToolButton(action)) << key;
    };
    // A click that asks for a display, and the display: its timer may fire during the click's own
    // events (on a loaded machine) or after them.
    const auto clickAndDisplay = [&](const char *key) {
        ASSERT_TRUE(tickAfter(window->tmrDisplayChart(), [&] { click(key); })) << key;
        QCoreApplication::processEvents();
    };
    EXPECT_FALSE(toolbox->navButton(QStringLiteral("First"))->isEnabled());
    EXPECT_FALSE(toolbox->navButton(QStringLiteral("Previous"))->isEnabled());
    EXPECT_TRUE(toolbox->navButton(QStringLiteral("Next"))->isEnabled());
    EXPECT_TRUE(toolbox->navButton(QStringLiteral("Last"))->isEnabled());
    click("Previous");
    EXPECT_FALSE(window->tmrDisplayChart()->isActive());
    clickAndDisplay("Next");
    EXPECT_EQ(shownCode(0), QStringLiteral("BBB"));
    EXPECT_EQ(window->scboChart()->currentText(), QStringLiteral("BBB Ltd"));
    EXPECT_EQ(window->pageText(), QStringLiteral("Chart 2 of 2"));
    EXPECT_EQ(shownCode(1), QStringLiteral("BBB"));
    EXPECT_TRUE(toolbox->txtInfo()->toPlainText().contains(QStringLiteral("Bearish")));
    EXPECT_EQ(toolbox->lblChartNo()->text(), QStringLiteral("Chart 2 of 2"));
    EXPECT_EQ(window->GetHardChartID(false), bbb);

    // At the end nothing moves and no display is asked for.
    EXPECT_FALSE(toolbox->navButton(QStringLiteral("Next"))->isEnabled());
    click("Next");
    EXPECT_FALSE(window->tmrDisplayChart()->isActive());
    clickAndDisplay("First");
    EXPECT_EQ(shownCode(0), QStringLiteral("AAA"));
    clickAndDisplay("Last");
    EXPECT_EQ(shownCode(0), QStringLiteral("BBB"));
    clickAndDisplay("Previous");
    EXPECT_EQ(shownCode(0), QStringLiteral("AAA"));
}

// Choosing a portfolio that does not hold the chart shown shows its first chart, named in the
// pickers and counted in the toolbox, instead of leaving the old chart under empty pickers.
TEST_F(ChartWindowTest, AnotherPortfolioShowsItsFirstChart)
{
    addPortfolio(QStringLiteral("Other"), {bbb, index});
    open();
    ASSERT_EQ(shownCode(0), QStringLiteral("AAA"));
    ASSERT_TRUE(tickAfter(window->tmrDisplayChart(), [&] { userChoose(window->scboCategory(), QStringLiteral("Other")); }));
    settle();
    EXPECT_EQ(window->scboCode()->currentText(), QStringLiteral("BBB"));
    EXPECT_EQ(window->scboChart()->currentText(), QStringLiteral("BBB Ltd"));
    EXPECT_EQ(shownCode(0), QStringLiteral("BBB"));
    EXPECT_EQ(window->toolbox()->lblChartNo()->text(), QStringLiteral("Chart 1 of 2"));

    // Back to a portfolio that holds it, the chart shown stays.
    userChoose(window->scboCategory(), QStringLiteral("Tech"));
    settle();
    EXPECT_EQ(window->scboCode()->currentText(), QStringLiteral("BBB"));
    EXPECT_EQ(shownCode(0), QStringLiteral("BBB"));
    EXPECT_EQ(window->toolbox()->lblChartNo()->text(), QStringLiteral("Chart 2 of 2"));
}

// On a wide window the pickers take the room of the row and show a sample chart's whole name.
TEST_F(ChartWindowTest, ThePickersShowTheirTextsWhole)
{
    const int32_t sample = addChart(QStringLiteral("MSFT"), zigzag({10, 20, 15}), OleDate::fromDate(QDate(2024, 1, 2)));
    EXPECT_FALSE(db.execute(u"UPDATE Charts SET sChartName = 'Microsoft (Sample)' WHERE nChartID = ?", {sample})
                     .has_value());
    EXPECT_FALSE(db.execute(u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)", {portfolio, sample})
                     .has_value());
    show({1500, 800});
    pick(QStringLiteral("MSFT"));
    for (SearchableCombo *combo : {window->scboCategory(), window->scboChart(), window->scboCode()}) {
        const QLineEdit *edit = combo->lineEdit();
        ASSERT_NE(edit, nullptr);
        const QRect inside = edit->style()->subElementRect(QStyle::SE_LineEditContents, nullptr, edit);
        EXPECT_LE(edit->fontMetrics().horizontalAdvance(combo->currentText()), std::max(inside.width(), edit->width() - 4))
            << combo->currentText().toStdString() << " in " << edit->width();
    }
}

// The auto-refresh period of AutoRefresh.ini, in milliseconds; none for 0 or a non-number.
TEST_F(ChartWindowTest, AutoRefreshPeriodIsReadAtLoad)
{
    const struct { const char *value; int interval; } rows[] = {
        {"60000", 60000}, {"0", 0}, {"soon", 0}, {nullptr, 0}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.value ? row.value : "no file");
        const QString ini = env.programDir() + QStringLiteral("/AutoRefresh.ini");
        QFile::remove(ini);
        if (row.value) {
            QFile file(ini);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("[AutoRefresh]\r\nInterval=") + row.value + "\r\n");
        }
        window = std::make_unique<frmViewCharts>(&facade);
        host.show(window.get(), true);
        EXPECT_EQ(window->tmrAutoRefresh()->isActive(), row.interval != 0);
        if (row.interval) {
            EXPECT_EQ(window->tmrAutoRefresh()->interval(), row.interval);
        }
        EXPECT_TRUE(host.close(window.get()));
        EXPECT_FALSE(window->tmrAutoRefresh()->isActive());
    }
}

TEST_F(ChartWindowTest, OpeningWithAChartToViewSelectsIt)
{
    frmViewCharts::gnViewChartID = bbb;
    show({1000, 700});
    EXPECT_EQ(window->scboCategory()->entryData(window->scboCategory()->currentIndex()), 1);
    EXPECT_EQ(shownCode(0), QStringLiteral("BBB"));
    EXPECT_TRUE(host.close(window.get()));
    EXPECT_FALSE(frmViewCharts::gbViewChartsLoaded);
    EXPECT_EQ(General::ReadIni(QStringLiteral("ViewCharts"), QStringLiteral("PortfolioID")),
              window->scboCategory()->currentIndex() >= 0
                  ? QString::number(window->scboCategory()->entryData(window->scboCategory()->currentIndex()))
                  : QString());
}

} // namespace

namespace {

// Without a market average the charts are still drawn, then the user is told to choose one.
TEST_F(ChartWindowTest, MissingMarketAverageIsToldAfterTheDisplay)
{
    General::WriteIni(QStringLiteral("ChartOptions"), QStringLiteral("RSMarketAverage"), QStringLiteral("0"));
    QStringList messages;
    window = std::make_unique<frmViewCharts>(&facade);
    window->setMessageHandler([&](const QString &text, const QString &title) {
        messages << title + QStringLiteral(": ") + text;
    });
    host.show(window.get(), true);
    host.fitChild(window.get(), {1000, 700});
    settle();
    EXPECT_TRUE(messages.isEmpty());   // nothing picked, nothing displayed
    pick(QStringLiteral("AAA"));
    EXPECT_EQ(shownCode(0), QStringLiteral("AAA"));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Select Market Average: To display")));

    // A market average picked: no more message.
    window->SetRSMarketAverage(0, index, QStringLiteral("IDX"));
    window->RSRedrawRequired(0);
    runDisplay();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(window->ctlChart(1)->Chart()->RSChartID(), index);
}

} // namespace

namespace {

// The vertical splitter dropped with the mouse moves the column edge and is kept as a fraction;
// a drop too far right is held so that the relative-strength column keeps its minimum width.
TEST_F(ChartWindowTest, DroppedSplittersMoveThePanesWithinTheirLimits)
{
    open();
    QWidget *splitter = window->cmdVerticalSplitter();
    const QPoint inSplitter(1, 100);
    const QPoint dropAt(600, 100);   // window pixels
    QTest::mousePress(splitter, Qt::LeftButton, {}, inSplitter);
    QTest::mouseRelease(splitter, Qt::LeftButton, {}, splitter->mapFrom(window.get(), dropAt));
    EXPECT_NEAR(window->vSplitterPos(), 0.5, 0.001);
    EXPECT_EQ(window->ctlChart(1)->x(), 603);   // 45 twips right of the splitter's edge
    EXPECT_EQ(General::ReadIni(QStringLiteral("frmViewCharts"), QStringLiteral("SplitterPos")).toFloat(),
              window->vSplitterPos());
    EXPECT_TRUE(window->tmrDisplayChart()->isActive());
    EXPECT_EQ(window->displayRequest(), QStringLiteral("DisplayOnly"));
    runDisplay();

    window->ResizeVerticalSplitter(1200 * 15);
    EXPECT_NEAR(window->vSplitterPos(), (1200.0 * 15 - 1330) / (1200.0 * 15), 0.0001);
    window->ResizeHorizontalSplitter(0);
    EXPECT_NEAR(window->hSplitterPos(), (30.0 * 15 + 2300) / (800.0 * 15), 0.0001);
    EXPECT_GE(window->ctlChart(1)->height(), 2300 / 15 - 1);
}

} // namespace

namespace {

// A zoom set on the active chart resizes its drawing surface and asks for a redraw; the
// automatic zoom of a running display asks for none.
// Events run while a chart loads and draws. A request they make (a pick, a resize, the
// display timer itself) must not start a display that throws the model away mid-draw: the
// window is busy, and the request runs once the display has ended.
TEST_F(ChartWindowTest, ARequestDuringADisplayRunsAfterIt)
{
    open();
    QTimer *display = window->tmrDisplayChart();
    const int due = display->interval();
    bool busy = false, sameModel = false, firedMidDraw = false, ticked = false;
    clsChart *drawn = nullptr;
    window->RedrawRequired(QString());
    // Once the draw pumps messages: a request whose timer is due at once, so that it fires from
    // the draw's own message runs.
    WhileWorking midDraw([&] { return BusyScope::holds(window.get()); }, [&] {
        busy = !window->isEnabled();
        drawn = window->ctlChart(0)->Chart();
        display->setInterval(0);
        window->RedrawRequired(QStringLiteral("MainChartOnly"));
    });
    // The first tick after the request: the draw still runs and still draws the same model.
    const QMetaObject::Connection tick = QObject::connect(display, &QTimer::timeout, [&] {
        if (!midDraw.done() || std::exchange(ticked, true))
            return;
        firedMidDraw = BusyScope::holds(window.get());
        sameModel = window->ctlChart(0)->Chart() == drawn;
        display->setInterval(due);
    });
    runDisplay();
    QObject::disconnect(tick);
    ASSERT_TRUE(midDraw.done());
    ASSERT_TRUE(ticked);
    EXPECT_TRUE(firedMidDraw);
    EXPECT_TRUE(busy);
    EXPECT_TRUE(sameModel);
    EXPECT_TRUE(window->isEnabled());
    EXPECT_EQ(window->displayRequest(), QStringLiteral("MainChartOnly"));
    runDisplay();
    EXPECT_FALSE(window->tmrDisplayChart()->isActive());
    EXPECT_EQ(shownCode(0), QStringLiteral("AAA"));
}

// The Zoom tool's left click on the relative-strength chart makes it the active chart and zooms it
// in; its right click zooms it back out.
TEST_F(ChartWindowTest, ZoomResizesTheActiveChartAndAsksForARedraw)
{
    open();
    ctlPnFChart *control = window->ctlChart(1);
    ChartSurfaceWidget *surface = control->vsdChartControl();
    QWidget *view = control->vsvChartControl()->viewport();
    QAction *zoom = window->toolButton(QStringLiteral("Zoom"));
    ASSERT_TRUE(zoom && zoom->isEnabled());
    ASSERT_TRUE(userClickToolButton(zoom));

    // The Y-axis labels are drawn again at the new scale, not stretched with the surface.
    const auto labelSize = [control] {
        for (const DrawSurface::Item &item : control->surfaces().yAxis->items())
            if (item.shape == DrawSurface::Shape::Text)
                return item.textSize;
        return 0.0;
    };
    const double before = labelSize();
    ASSERT_GT(before, 0);
    ASSERT_EQ(control->chartDisplay()->Zoom(), 100);
    // The zoom asks for a redraw of the charts, which may come while the new zoom is painted.
    EXPECT_TRUE(tickAfter(window->tmrDisplayChart(), [&] {
        QTest::mouseClick(surface, Qt::LeftButton, {}, surface->mapFrom(view, view->rect().center()));
    }));
    EXPECT_EQ(window->CurChart(), control->Chart());
    ASSERT_EQ(control->chartDisplay()->Zoom(), 150);
    EXPECT_NEAR(control->surfaces().chart->height(), control->viewport().height * 1.5, 1);
    EXPECT_NEAR(labelSize(), before / 1.5, before / 100);

    const QPoint centre = surface->mapFrom(view, view->rect().center());
    QTest::mousePress(surface, Qt::RightButton, {}, centre);
    QTest::mouseRelease(surface, Qt::RightButton, {}, centre);
    EXPECT_EQ(control->chartDisplay()->Zoom(), 100);
    EXPECT_NEAR(control->surfaces().chart->height(), control->viewport().height, 1);
    EXPECT_NEAR(labelSize(), before, before / 100);
}

} // namespace

namespace {

// List refreshes wait for a forced message; the chart options redraw at once.
TEST_F(ChartWindowTest, RefreshMessagesReloadListsWhenForced)
{
    open();
    const int32_t other = addChart(QStringLiteral("CCC"), zigzag({5, 9}), OleDate::fromDate(QDate(2024, 1, 2)));
    EXPECT_FALSE(db.execute(u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)",
                            {portfolio, other})
                     .has_value());
    EXPECT_TRUE(window->RefreshForm(3, false));
    EXPECT_EQ(window->scboCode()->count(), 2);
    EXPECT_FALSE(window->RefreshForm(3, true));
    EXPECT_EQ(window->scboCode()->count(), 3);
    EXPECT_EQ(window->scboCode()->currentText(), QStringLiteral("AAA"));   // kept selected
    runDisplay();

    EXPECT_FALSE(window->RefreshForm(5, false));
    EXPECT_TRUE(window->tmrDisplayChart()->isActive());
    runDisplay();
    EXPECT_FALSE(window->RefreshForm(4, false));
    EXPECT_FALSE(window->tmrDisplayChart()->isActive());

    // Picking by code only hides the name list.
    EXPECT_TRUE(window->scboChart()->isVisible());
    options.nChartSearchField = 1;
    window->RefreshForm(6, false);
    EXPECT_FALSE(window->scboChart()->isVisible());
    EXPECT_TRUE(window->scboCode()->isVisible());
}

// The status bar tells the load and the reload of the lists that RefreshRequired asked for; an
// activation without that request reloads nothing.
TEST_F(ChartWindowTest, LoadingAndReloadingAreShownInTheStatusBar)
{
    const QString loading = QStringLiteral("Loading View Charts...");
    const QString reloading = QStringLiteral("Reloading Charts...");
    RecordingStatus status;
    open();
    ASSERT_FALSE(status.texts.isEmpty());
    EXPECT_EQ(status.texts.first(), loading);
    ASSERT_FALSE(status.fractions.empty());
    EXPECT_EQ(status.fractions.front(), 0.0f);

    status.texts.clear();
    host.comeBackTo(window.get());
    EXPECT_FALSE(status.texts.contains(reloading));

    const int32_t other = addChart(QStringLiteral("CCC"), zigzag({5, 9}), OleDate::fromDate(QDate(2024, 1, 2)));
    EXPECT_FALSE(db.execute(u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)", {portfolio, other})
                     .has_value());
    window->RefreshRequired();
    host.comeBackTo(window.get());
    EXPECT_EQ(status.texts.count(reloading), 1);
    EXPECT_EQ(window->scboCode()->count(), 3);
    status.texts.clear();
    host.comeBackTo(window.get());
    EXPECT_FALSE(status.texts.contains(reloading));
    settle();
}

// The missing-market-average message sends the user to the toolbox: switched on, on the first
// relative-strength page, its market-average list focused and taking input.
TEST_F(ChartWindowTest, AfterTheMarketAverageMessageItsListHasTheFocus)
{
    General::WriteIni(QStringLiteral("ChartOptions"), QStringLiteral("RSMarketAverage"), QStringLiteral("0"));
    General::WriteIni(QStringLiteral("frmViewCharts"), QStringLiteral("ViewChartToolbox"), QStringLiteral("False"));
    show();
    ASSERT_FALSE(window->chartToolboxWanted());
    QString told;
    whenModalOf<QMessageBox>([&told](QMessageBox *box) {
        told = box->windowTitle();
        box->button(QMessageBox::Ok)->click();
    });
    pick(QStringLiteral("AAA"));
    EXPECT_EQ(told, QStringLiteral("Select Market Average"));
    frmChartToolbox *toolbox = window->toolbox();
    ASSERT_NE(toolbox, nullptr);
    EXPECT_TRUE(window->chartToolboxWanted());
    EXPECT_TRUE(toolbox->isVisible());
    EXPECT_EQ(toolbox->currentPage(), frmChartToolbox::RSPage);
    SearchableCombo *average = toolbox->scboMarketAverage(0);
    EXPECT_TRUE(average->isEnabled());
    QWidget *focus = toolbox->focusWidget();
    EXPECT_TRUE(focus && (focus == average || average->isAncestorOf(focus)))
        << (focus ? focus->objectName().toStdString() : std::string("no focus"));
}

// Switching the first relative-strength chart off with its button unchecks and disables the
// additional chart's item and button; the additional chart keeps its own switch and comes back
// with the first.
TEST_F(ChartWindowTest, TheFirstRelativeStrengthChartOffUnchecksAndDisablesTheAdditionalOne)
{
    open();
    auto *bar = window->findChild<QToolBar *>(QStringLiteral("toolCharts"));
    ASSERT_NE(bar, nullptr);
    const auto click = [bar, this](const char16_t *key) {
        userClick(qobject_cast<QToolButton *>(bar->widgetForAction(window->toolButton(QString::fromUtf16(key)))));
    };
    ASSERT_TRUE(window->menuItem(33).Checked);
    ASSERT_TRUE(window->menuItem(33).Enabled);

    click(u"RelStrength");
    EXPECT_FALSE(window->menuItem(32).Checked);
    EXPECT_FALSE(window->menuItem(33).Checked);
    EXPECT_FALSE(window->menuItem(33).Enabled);
    EXPECT_TRUE(window->toolButton(QStringLiteral("RelStrength2"))->isChecked());
    EXPECT_FALSE(window->toolButton(QStringLiteral("RelStrength2"))->isEnabled());
    EXPECT_NE(General::ReadIni(QStringLiteral("frmViewCharts"), QStringLiteral("RelStrength2")), QStringLiteral("False"));
    settle();

    click(u"RelStrength");
    EXPECT_TRUE(window->menuItem(33).Checked);
    EXPECT_TRUE(window->menuItem(33).Enabled);
    EXPECT_TRUE(window->ctlChart(2)->isVisibleTo(window.get()));
    settle();
}

// Moving up from the chart over the bar or the chart toolbar clears the box value and the box
// selection; the pickers, the Refresh button and the labels leave both, except a click on a label.
TEST_F(ChartWindowTest, MovingUpFromTheChartOverTheBarClearsTheBoxValueAndSelection)
{
    open();
    ctlPnFChart *control = window->ctlChart(0);
    ChartSurfaceWidget *surface = control->vsdChartControl();
    QWidget *view = control->vsvChartControl()->viewport();
    QSignalSpy values(window.get(), &frmViewCharts::boxValueChanged);
    auto *top = window->findChild<QWidget *>(QStringLiteral("picTop"));
    auto *charts = window->findChild<QToolBar *>(QStringLiteral("toolCharts"));
    ASSERT_TRUE(top && charts);
    QToolBar *refresh = nullptr;
    for (QToolBar *bar : top->findChildren<QToolBar *>())
        if (bar != charts)
            refresh = bar;
    ASSERT_NE(refresh, nullptr);
    QLabel *codePrompt = nullptr;
    for (QLabel *label : top->findChildren<QLabel *>())
        if (label->buddy() == window->scboCode())
            codePrompt = label;
    ASSERT_NE(codePrompt, nullptr);
    // The bar's own background, right of everything on it.
    const QPoint bare(top->width() - 3, top->height() / 2);
    ASSERT_EQ(top->childAt(bare), nullptr);

    struct Case
    {
        const char *what;
        std::function<void()> act;
        bool clears;
    };
    const Case cases[] = {
        {"over the chart toolbar", [&] { QTest::mouseMove(charts->widgetForAction(window->toolButton(QStringLiteral("Volume")))); }, true},
        {"over the bar", [&] { QTest::mouseMove(top, bare); }, true},
        {"over the code picker", [&] { QTest::mouseMove(window->scboCode()); }, false},
        {"over the Refresh button", [&] { QTest::mouseMove(refresh->widgetForAction(window->toolButton(QStringLiteral("Refresh")))); }, false},
        {"over the code prompt", [&] { QTest::mouseMove(codePrompt); }, false},
        {"a click on the code prompt", [&] { QTest::mouseClick(codePrompt, Qt::LeftButton); }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QTest::mouseMove(surface, surface->mapFrom(view, view->rect().center()) + QPoint(0, values.size() % 2));
        ASSERT_TRUE(control->CurrentSelection().bSelected);
        ASSERT_FALSE(values.isEmpty());
        ASSERT_FALSE(values.last().at(0).toString().isEmpty());
        values.clear();
        c.act();
        QCoreApplication::processEvents();
        EXPECT_EQ(!control->CurrentSelection().bSelected, c.clears);
        const bool emptied = !values.isEmpty() && values.last().at(0).toString().isEmpty();
        EXPECT_EQ(emptied, c.clears);
    }
}

} // namespace
