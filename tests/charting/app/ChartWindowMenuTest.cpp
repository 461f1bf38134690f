#include "charting/app/AppStart.h"
#include "charting/app/MenuItems.h"
#include "charting/app/frmMDI.h"
#include "charting/chart/clsChart.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "charting/chart/annotations/ChartAnnotations.h"
#include "charting/chart/drawing/ChartDisplay.h"
#include "charting/chart/drawing/ChartPrintPage.h"
#include "charting/database/DBUpdates.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/setup/Rillfeed.h"
#include "charting/windows/ctlPnFChart.h"
#include "charting/windows/ColourDialog.h"
#include "charting/windows/ShellHooks.h"
#include "charting/windows/frmChartDetails.h"
#include "charting/windows/frmChartOptions.h"
#include "charting/windows/frmChartToolbox.h"
#include "charting/windows/frmInfo.h"
#include "charting/windows/frmNotes.h"
#include "charting/windows/frmPrintPreview.h"
#include "platform/printing/PreviewPane.h"
#include "platform/printing/ProgramPrinter.h"
#include "charting/windows/frmTrendLineSettings.h"
#include "charting/windows/frmViewCharts.h"
#include "platform/drawing/DrawSurface.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/mail/MailClient.h"
#include "platform/runtime/OleDate.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/charting/app/ChartCommentSteps.h"
#include "tests/charting/app/MainWindowStart.h"
#include "tests/support/FixedClock.h"
#include "tests/support/MenuChoice.h"
#include "tests/support/ProgramLoop.h"
#include "tests/support/SecondTestProcess.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TimerTicks.h"
#include "tests/support/WhenModal.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhileWorking.h"
#include "platform/runtime/BusyScope.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPrinter>
#include <QProgressBar>
#include <QScreen>
#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>

#include <unistd.h>
#include <functional>

namespace {

QString shippedLanguageTable()
{
    const QString named = TestEnvironment::resourceFile(QStringLiteral("Language.txt"));
    if (!qEnvironmentVariableIsEmpty("CORVANE_RESOURCES") && QFile::exists(named))
        return named;
    return QStringLiteral(CORVANE_SOURCE_DIR "/resources/Language.txt");
}

// The main window on a program folder whose portfolio holds two charts, with the chart window
// opened from View > Charts and a chart picked; commands are chosen from the main window's menu.
class ChartWindowMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Mail attachments in this test's own temporary folder: the program empties the folder.
        m_savedTemp = qgetenv("TMPDIR");
        qputenv("TMPDIR", env.path().toUtf8());
        m_saved = frmMDI::hooks();
        m_savedState = true;
        frmMDI::hooks().fatalMessage = [](const QString &, const QString &text) { ADD_FAILURE() << text.toStdString(); };
        frmMDI::hooks().endProcess = [](int) {};
        QDir().mkpath(env.programDir());
        ASSERT_TRUE(QFile::copy(shippedLanguageTable(), QDir(env.programDir()).filePath(QStringLiteral("Language.txt"))));
        const QString path = QDir(env.programDir()).filePath(QStringLiteral("CVN.mdb"));
        QString error;
        ASSERT_TRUE(DBUpdates::CreateDatabase(path, &error)) << error.toStdString();
        {
            JetDatabase db;
            ASSERT_FALSE(db.open(path).has_value());
            const double first = OleDate::fromDate(QDate(2024, 1, 2));
            QList<int32_t> charts;
            for (const QString &code : {QStringLiteral("AAA"), QStringLiteral("BBB")}) {
                ASSERT_FALSE(db.execute(u"INSERT INTO Charts (sCode, sChartName, bDeleted, nBoxValue, nReversalBoxes) "
                                        u"VALUES (?, ?, 0, 10000, 3)",
                                        {code, code + QStringLiteral(" Ltd")})
                                 .has_value());
                charts << int32_t(db.lastInsertId());
                double close = 10;
                for (int day = 0; day < 60; ++day) {
                    close += (day / 6) % 2 == 0 ? 1 : -0.6;
                    ASSERT_FALSE(db.execute(u"INSERT INTO DataDaily (nChartID, dteData, sngHigh, sngLow, sngClose, "
                                            u"sngVolume) VALUES (?, ?, ?, ?, ?, 1000)",
                                            {charts.last(), first + day, close, close, close})
                                     .has_value());
                }
            }
            ASSERT_FALSE(db.execute(u"INSERT INTO Portfolio (sName, nDirectDataSourceID, bInvisible) VALUES ('Mine', 0, 0)")
                             .has_value());
            const int32_t portfolio = int32_t(db.lastInsertId());
            for (int32_t chart : charts)
                ASSERT_FALSE(db.execute(u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)",
                                        {portfolio, chart})
                                 .has_value());
            General::WriteIni(QStringLiteral("ViewCharts"), QStringLiteral("PortfolioID"), QString::number(portfolio));
            // The relative-strength charts measure against a flat market average outside the
            // portfolio, chosen in the settings as a user would have chosen it.
            ASSERT_FALSE(db.execute(u"INSERT INTO Charts (sCode, sChartName, bDeleted, nBoxValue, nReversalBoxes) "
                                    u"VALUES ('MKT', 'Market', 0, 10000, 3)")
                             .has_value());
            const int32_t market = int32_t(db.lastInsertId());
            for (int day = 0; day < 60; ++day)
                ASSERT_FALSE(db.execute(u"INSERT INTO DataDaily (nChartID, dteData, sngHigh, sngLow, sngClose, "
                                        u"sngVolume) VALUES (?, ?, 10, 10, 10, 1000)",
                                        {market, first + day})
                                 .has_value());
            General::WriteIni(QStringLiteral("ChartOptions"), QStringLiteral("RSMarketAverage"), QString::number(market));
            General::WriteIni(QStringLiteral("ChartOptions"), QStringLiteral("RSMarketAverageCode"), QStringLiteral("MKT"));
        }
        main = std::make_unique<frmMDI>();
        ASSERT_TRUE(main->Load(env.programDir(), QString()));
        main->setGeometry(mainGeometry);
        ASSERT_TRUE(showAndStart(*main));
        // Lines drawn by the user only, held to the grid's directions.
        clsCVNOptions::current()->bAutoPlotTrendLines = false;
        clsCVNOptions::current()->b45DegreeTrendLinesOnly = true;
        choose(25);
        charts = qobject_cast<frmViewCharts *>(main->mdiArea()->activeSubWindow()->widget());
        ASSERT_NE(charts, nullptr);
        settle();
        // The chart window fills the window area, as a user would have it.
        for (QMdiSubWindow *sub : main->mdiArea()->subWindowList())
            if (sub->widget() != charts)
                sub->close();
        qobject_cast<QMdiSubWindow *>(charts->parentWidget())->showMaximized();
        QCoreApplication::processEvents();
        settle();
        userChoose(charts->scboCode(), QStringLiteral("AAA"));
        settle();
    }
    void TearDown() override
    {
        if (!m_savedState)
            return;
        if (main)
            main->ExitApplication();
        main.reset();
        frmMDI::hooks() = m_saved;
        qputenv("TMPDIR", m_savedTemp);
        AppStart::reset();
        Language::unload();
    }

    // A command chosen from the main window's menu.
    void choose(int32_t item)
    {
        QAction *action = main->GetMenu(item);
        ASSERT_NE(action, nullptr) << item;
        ASSERT_TRUE(userChooseItem(main.get(), action)) << item;
    }
    // An item of the chart's pop-up, chosen in the pop-up a right click at the point of the
    // chart opens.
    void chooseInPopup(int32_t item, QPoint onChart)
    {
        ChartSurfaceWidget *surface = charts->ctlChart(0)->vsdChartControl();
        ASSERT_TRUE(userChoosePopupItem(surface, onChart, main->GetMenu(item))) << item;
    }
    // Lets the displays asked for run, each when its timer fires.
    void settle()
    {
        EXPECT_TRUE(waitWhileTicking(charts->tmrDisplayChart()));
        QCoreApplication::processEvents();
    }
    QAction *item(int32_t number) const { return main->GetMenu(number); }
    // Where a stand-in mail command lies, and the files it and the test leave for each other: one
    // it writes once started, one the test writes for Send, one it writes when it ends.
    struct MailStandIn
    {
        QString script, started, sent, ended;
    };
    MailStandIn mailStandIn(const QString &name) const
    {
        const QString script = env.path() + u'/' + name;
        return {script, script + QStringLiteral(".started"), script + QStringLiteral(".sent"),
                script + QStringLiteral(".ended")};
    }
    // A stand-in mail command: a shell script of the given lines, executable.
    static void writeScript(const QString &path, const QString &lines)
    {
        QFile stand(path);
        ASSERT_TRUE(stand.open(QIODevice::WriteOnly));
        stand.write(QStringLiteral("#!/bin/sh\n").toUtf8() + lines.toUtf8());
        stand.close();
        stand.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Types the text into the comment editor, which has the focus, and leaves it: the text is
    // stored as the chart's one comment, and a right press on the box now offers Edit, not Add.
    void typeCommentFor(QWidget *surface, QPoint box, const QString &text)
    {
        auto *editor = charts->findChild<frmNotes *>();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == editor->txtNote(); }, 5000));
        QTest::keyClicks(editor->txtNote(), text);
        editor->close();
        QCoreApplication::processEvents();

        JetDatabase db;
        ASSERT_FALSE(db.open(QDir(env.programDir()).filePath(QStringLiteral("CVN.mdb"))).has_value());
        JetStatement note(db, QStringLiteral("SELECT sNote FROM ChartNotes"));
        ASSERT_TRUE(note.next());
        EXPECT_EQ(note.columnText(0), text);
        EXPECT_FALSE(note.next());
        closingPopup([&] {
            QTest::mousePress(surface, Qt::RightButton, {}, box);
            QTest::mouseRelease(surface, Qt::RightButton, {}, box);
        });
        EXPECT_FALSE(item(71)->isEnabled());
        EXPECT_TRUE(item(72)->isEnabled());
    }
    void pick(const QString &code)
    {
        userChoose(charts->scboCode(), code);
        settle();
    }
    int64_t storedLines() const
    {
        JetDatabase db;
        EXPECT_FALSE(db.open(QDir(env.programDir()).filePath(QStringLiteral("CVN.mdb"))).has_value());
        JetStatement count(db, QStringLiteral("SELECT COUNT(*) FROM ChartLines"));
        return count.next() ? count.columnInt64(0) : -1;
    }

    TestEnvironment env;
    std::unique_ptr<frmMDI> main;
    frmViewCharts *charts = nullptr;
    // Where the main window stands when the chart window opens.
    QRect mainGeometry{0, 0, 1300, 900};

private:
    frmMDI::Hooks m_saved;
    QByteArray m_savedTemp;
    // Whether SetUp got as far as saving what TearDown puts back: a test skipped before it
    // leaves the program's hooks and the temporary folder as they are.
    bool m_savedState = false;
};

TEST_F(ChartWindowMenuTest, MenusFollowTheChartWindowAndComeBackToIt)
{
    EXPECT_EQ(charts->ctlChart(0)->Chart()->GetChartCode(), QStringLiteral("AAA"));
    EXPECT_EQ(item(10)->text(), Language::GetString(775, QStringLiteral("&Print Chart...")));
    for (int32_t hidden : {19, 20, 21})
        EXPECT_FALSE(item(hidden)->isVisible()) << hidden;
    for (int32_t disabled : {8, 15, 17, 18, 67, 68, 69})
        EXPECT_FALSE(item(disabled)->isEnabled()) << disabled;
    for (int32_t enabled : {9, 30, 32, 34, 43, 77})
        EXPECT_TRUE(item(enabled)->isEnabled()) << enabled;

    // View > Relative Strength Chart: its check mark and the additional chart's item follow.
    EXPECT_TRUE(item(32)->isChecked());
    choose(32);
    EXPECT_FALSE(item(32)->isChecked());
    EXPECT_FALSE(item(33)->isEnabled());
    EXPECT_FALSE(charts->ctlChart(1)->isVisibleTo(charts));
    EXPECT_FALSE(charts->toolButton(QStringLiteral("RelStrength"))->isChecked());
    settle();

    // Another child window shows the main window's menus; coming back restores the chart's.
    choose(27);
    EXPECT_FALSE(item(32)->isEnabled());
    EXPECT_EQ(item(10)->text(), Language::GetString(12, QStringLiteral("&Print...")));
    for (QMdiSubWindow *sub : main->mdiArea()->subWindowList())
        if (sub->widget() == charts)
            main->mdiArea()->setActiveSubWindow(sub);
    QCoreApplication::processEvents();
    EXPECT_TRUE(item(32)->isEnabled());
    EXPECT_FALSE(item(32)->isChecked());
    choose(32);
    EXPECT_TRUE(item(32)->isChecked());
    EXPECT_TRUE(item(33)->isEnabled());

    // View > Volume Histogram and the toolbar button show one state.
    const bool volume = item(34)->isChecked();
    choose(34);
    EXPECT_EQ(item(34)->isChecked(), !volume);
    EXPECT_EQ(charts->toolButton(QStringLiteral("Volume"))->isChecked(), !volume);
    ASSERT_TRUE(userClickToolButton(charts->toolButton(QStringLiteral("Volume"))));
    EXPECT_EQ(item(34)->isChecked(), volume);
}

// A request for the relative-strength chart leaves the main chart alone. View > Additional
// Relative Strength Chart switched off: a full display leaves its pane hidden; View > Relative
// Strength Chart switched off takes the additional chart's button with it, and is kept.
TEST_F(ChartWindowMenuTest, RequestsCoverOnlyTheChartsShown)
{
    const auto shownCode = [this](int pane) {
        clsChart *chart = charts->ctlChart(pane)->Chart();
        return chart ? chart->GetChartCode() : QString();
    };
    clsChart *before = charts->ctlChart(0)->Chart();
    charts->RSRedrawRequired(0);
    EXPECT_EQ(charts->displayRequest(), QStringLiteral("RelStrengthChartOnly"));
    ASSERT_TRUE(waitForTick(charts->tmrDisplayChart()));
    settle();
    EXPECT_EQ(charts->ctlChart(0)->Chart(), before);

    ASSERT_TRUE(charts->showRS(1));
    ASSERT_TRUE(tickAfter(charts->tmrDisplayChart(), [this] { choose(33); }));
    settle();
    EXPECT_FALSE(charts->showRS(1));
    EXPECT_FALSE(item(33)->isChecked());
    EXPECT_FALSE(charts->ctlChart(2)->isVisible());
    EXPECT_EQ(shownCode(0), QStringLiteral("AAA"));
    EXPECT_EQ(shownCode(1), QStringLiteral("AAA"));
    EXPECT_TRUE(charts->toolButton(QStringLiteral("RelStrength"))->isChecked());
    EXPECT_FALSE(charts->toolButton(QStringLiteral("RelStrength2"))->isChecked());

    ASSERT_TRUE(tickAfter(charts->tmrDisplayChart(), [this] { choose(32); }));
    settle();
    EXPECT_FALSE(charts->showRS(0));
    EXPECT_FALSE(charts->ctlChart(1)->isVisible());
    EXPECT_FALSE(charts->toolButton(QStringLiteral("RelStrength2"))->isEnabled());
    EXPECT_EQ(General::ReadIni(QStringLiteral("frmViewCharts"), QStringLiteral("RelStrength")), QStringLiteral("False"));
}

// With manual refreshing a chart picked is bound but not drawn, the Refresh button blinking and
// the tools that need a drawn chart off, until View > Refresh draws it as a whole; with nothing
// pending, Refresh loads the chart again keeping the view.
TEST_F(ChartWindowMenuTest, ManualRefreshBindsWithoutDrawingUntilRefresh)
{
    clsCVNOptions::current()->nChartRefreshing = 1;
    ASSERT_FALSE(charts->tmrRefresh()->isActive());
    // The blink runs on its own timer: each of its ticks turns the image over.
    QSignalSpy blinks(charts->tmrRefresh(), &QTimer::timeout);
    const auto blinkImage = [&blinks] {
        return blinks.count() % 2 == 0 ? QStringLiteral("Refresh2") : QStringLiteral("Refresh1");
    };
    // What the chosen Refresh asked the display for, as it stands once the choice has acted.
    QStringList asked;
    QObject::connect(item(30), &QAction::triggered, charts, [this, &asked] { asked << charts->displayRequest(); });
    pick(QStringLiteral("BBB"));
    EXPECT_TRUE(charts->refreshPending());
    EXPECT_TRUE(charts->tmrRefresh()->isActive());
    EXPECT_EQ(charts->refreshImage(), blinkImage());   // the first blink shows at once
    EXPECT_EQ(charts->ctlChart(0)->Chart()->GetChartCode(), QStringLiteral("BBB"));
    EXPECT_TRUE(charts->ctlChart(0)->Chart()->noPoints());   // bound, not loaded

    const QString beforeTick = charts->refreshImage();
    ASSERT_TRUE(blinks.wait(30000));
    EXPECT_NE(charts->refreshImage(), beforeTick);
    EXPECT_EQ(charts->refreshImage(), blinkImage());
    EXPECT_FALSE(charts->toolButton(QStringLiteral("Zoom"))->isEnabled());
    EXPECT_FALSE(charts->toolButton(QStringLiteral("TrendLine"))->isEnabled());

    ASSERT_TRUE(tickAfter(charts->tmrDisplayChart(), [this] { choose(30); }));
    settle();
    EXPECT_EQ(asked, QStringList{QString()});   // the pending display as a whole
    EXPECT_FALSE(charts->refreshPending());
    EXPECT_FALSE(charts->tmrRefresh()->isActive());
    EXPECT_GT(charts->ctlChart(0)->Chart()->store().pointCount(), 3);
    EXPECT_TRUE(charts->toolButton(QStringLiteral("Zoom"))->isEnabled());
    EXPECT_TRUE(charts->toolButton(QStringLiteral("TrendLine"))->isEnabled());
    EXPECT_TRUE(charts->tmrCheckLastModified()->isActive());

    ASSERT_TRUE(tickAfter(charts->tmrDisplayChart(), [this] { choose(30); }));
    settle();
    EXPECT_EQ(asked, (QStringList{QString(), QStringLiteral("Refresh")}));
    EXPECT_GT(charts->ctlChart(0)->Chart()->store().pointCount(), 3);
}

// Switching the histograms on from the View menu when the options give none of the shown charts
// a volume pane tells the user; with a pane allowed nothing is said.
TEST_F(ChartWindowMenuTest, VolumeHistogramWithoutAnyPaneIsTold)
{
    clsCVNOptions *options = clsCVNOptions::current();
    options->bShowVolumeForPrimaryChart = false;
    options->bShowVolumeForRSChart = false;
    options->bShowVolumeForRS2Chart = false;
    // The message the choice shows, answered as the user answers it; empty when none.
    const auto told = [this] { return answeringMessageBox([this] { choose(34); }); };
    ASSERT_TRUE(item(34)->isChecked());
    EXPECT_EQ(told(), QString());   // off: nothing to say
    EXPECT_EQ(told(), Language::GetString(1216, QString()));
    EXPECT_TRUE(item(34)->isChecked());
    options->bShowVolumeForRSChart = true;
    EXPECT_EQ(told(), QString());
    EXPECT_EQ(told(), QString());
    EXPECT_TRUE(item(34)->isChecked());
}

// Right after View > Charts the keys go to the name picker, the toolbox showing beside the
// window; so they do at every opening after the window was closed through its frame, also when
// the opening selects a chart handed over by another window: the typed name replaces its name.
TEST_F(ChartWindowMenuTest, TypingRightAfterOpeningGoesToTheNamePicker)
{
    QMdiArea *area = main->mdiArea();
    const int32_t aaa = charts->scboChart()->entryData(charts->scboChart()->findText(QStringLiteral("AAA Ltd")));
    struct Opening
    {
        int32_t handedOver;
        QString shown;
        QString typed;
        QString picked;
    };
    const Opening openings[] = {
        {0, QString(), QStringLiteral("BBB"), QStringLiteral("BBB Ltd")},
        {aaa, QStringLiteral("AAA Ltd"), QStringLiteral("BBB"), QStringLiteral("BBB Ltd")},
    };
    for (const Opening &opening : openings) {
        SCOPED_TRACE(opening.handedOver);
        QPointer<QMdiSubWindow> frame = qobject_cast<QMdiSubWindow *>(charts->parentWidget());
        ASSERT_NE(frame, nullptr);
        frame->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame.isNull(); }, 30000));
        ASSERT_FALSE(frmViewCharts::gbViewChartsLoaded);
        frmViewCharts::gnViewChartID = opening.handedOver;

        choose(25);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return area->activeSubWindow() && qobject_cast<frmViewCharts *>(area->activeSubWindow()->widget());
        }, 30000));
        charts = qobject_cast<frmViewCharts *>(area->activeSubWindow()->widget());
        ASSERT_TRUE(QTest::qWaitFor([&] { return charts->isVisible() && QApplication::activeWindow() == main.get(); }, 30000))
            << (QApplication::activeWindow() ? QApplication::activeWindow()->metaObject()->className() : "no window");
        settle();
        ASSERT_NE(charts->toolbox(), nullptr);
        EXPECT_TRUE(charts->toolbox()->isVisible());
        EXPECT_EQ(charts->scboChart()->currentText(), opening.shown);

        QWidget *typedInto = QApplication::focusWidget();
        ASSERT_NE(typedInto, nullptr);
        QTest::keyClicks(typedInto, opening.typed);
        EXPECT_TRUE(typedInto == charts->scboChart() || charts->scboChart()->isAncestorOf(typedInto))
            << typedInto->metaObject()->className() << ' ' << typedInto->objectName().toStdString();
        EXPECT_EQ(charts->scboChart()->filterText(), opening.typed);
        // Enter goes where a desktop sends it: to the list of matching names while it is open.
        QWidget *list = QApplication::activePopupWidget();
        QTest::keyClick(list ? list : QApplication::focusWidget(), Qt::Key_Return);
        settle();
        // A desktop gives the activation back to the main window when the name list closes;
        // the offscreen platform of the tests activates the list late, after it closed.
        QCoreApplication::processEvents();
        if (QGuiApplication::focusWindow() != main->windowHandle()) {
            main->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        }
        EXPECT_EQ(charts->scboChart()->currentText(), opening.picked);
        EXPECT_EQ(charts->ctlChart(0)->Chart()->GetChartName(), opening.picked);
        // The window stays the active one of the area: the keys never brought another forward.
        EXPECT_EQ(area->activeSubWindow()->widget(), charts);
    }
    frmViewCharts::gnViewChartID = 0;
}

// The volume splitter stays where the user dragged it however often View > Charts opens the
// window again: each opening reads back the position stored, stores it unchanged, and the chart
// and volume panes keep their sizes.
TEST_F(ChartWindowMenuTest, TheVolumePaneKeepsItsPlaceAcrossOpenings)
{
    QMdiArea *area = main->mdiArea();
    const auto stored = [] {
        QStringList values;
        for (const char *key : {"VolumeSplitterTop00", "VolumeSplitterTop10", "VolumeSplitterTop11"})
            values << General::ReadIni(QStringLiteral("ViewCharts"), QString::fromLatin1(key));
        return values;
    };
    const auto panes = [&] {
        const ctlPnFChart *chart = charts->ctlChart(0);
        return QList<double>{chart->geometryOf(chart->picChartControl()).height,
                             chart->geometryOf(chart->cmdVolumeSplitterControl()).top,
                             chart->geometryOf(chart->picVolumeControl()).height};
    };
    // The bar dragged up, off its lowest place.
    QWidget *bar = charts->ctlChart(0)->cmdVolumeSplitterControl();
    const QList<double> lowest = panes();
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(20, 2));
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(20, -60));
    settle();
    const QList<double> dragged = panes();
    ASSERT_GT(dragged[2], lowest[2]);
    const QStringList kept = stored();
    ASSERT_FALSE(kept[0].isEmpty());

    for (int opening = 1; opening <= 10; ++opening) {
        SCOPED_TRACE(opening);
        QPointer<QMdiSubWindow> frame = qobject_cast<QMdiSubWindow *>(charts->parentWidget());
        ASSERT_NE(frame, nullptr);
        frame->close();
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame.isNull(); }, 30000));
        choose(25);
        ASSERT_TRUE(QTest::qWaitFor([&] {
            return area->activeSubWindow() && qobject_cast<frmViewCharts *>(area->activeSubWindow()->widget());
        }, 30000));
        charts = qobject_cast<frmViewCharts *>(area->activeSubWindow()->widget());
        ASSERT_TRUE(QTest::qWaitFor([&] { return charts->isVisible(); }, 30000));
        settle();
        EXPECT_EQ(stored(), kept);
        EXPECT_EQ(panes(), dragged);
    }
}

TEST_F(ChartWindowMenuTest, BoxDetailsAndBoxValue)
{
    // Box Details and the pop-up's Always Show Box Details are one switch, stored.
    EXPECT_TRUE(item(43)->isChecked());
    EXPECT_TRUE(item(78)->isChecked());
    EXPECT_TRUE(charts->AlwaysShowBoxInfo());
    choose(43);
    EXPECT_FALSE(item(43)->isChecked());
    EXPECT_FALSE(item(78)->isChecked());
    EXPECT_FALSE(charts->AlwaysShowBoxInfo());
    EXPECT_EQ(General::ReadIni(QStringLiteral("frmViewCharts"), QStringLiteral("ShowBoxDetails")), QStringLiteral("False"));
    ChartSurfaceWidget *surface = charts->ctlChart(0)->vsdChartControl();
    QWidget *view = charts->ctlChart(0)->vsvChartControl()->viewport();
    chooseInPopup(78, surface->mapFrom(view, view->rect().center()));
    EXPECT_TRUE(item(43)->isChecked());

    // The value of the box row under the mouse shows in the status bar while over a chart.
    auto *boxValue = main->findChild<QLabel *>(QStringLiteral("lblBoxValue"));
    ASSERT_NE(boxValue, nullptr);
    QApplication::setActiveWindow(main.get());
    QTest::mouseMove(charts->ctlChart(0)->picCornerControl(), QPoint(2, 2));
    QTest::mouseMove(surface, surface->mapFrom(view, view->rect().center()));
    QCoreApplication::processEvents();
    EXPECT_TRUE(boxValue->isVisibleTo(main.get()));
    EXPECT_TRUE(boxValue->text().startsWith(Language::GetString(1190, QString())));
    EXPECT_TRUE(charts->ctlChart(0)->HasMouseOverFocus());
    EXPECT_FALSE(charts->ctlChart(1)->HasMouseOverFocus());
    // Leaving the charts for the window's own background hides it.
    QTest::mouseMove(charts, QPoint(2, charts->height() - 2));
    QCoreApplication::processEvents();
    EXPECT_FALSE(boxValue->isVisibleTo(main.get()));

    // So does leaving them for the main window's toolbar or status strip, or a resize of the
    // main window, which moves its edges under the mouse; the box the mouse was over is no
    // longer selected either.
    QWidget *printButton = main->toolbar()->widgetForAction(main->findChild<QAction *>(QStringLiteral("Print")));
    auto *help = main->findChild<QLabel *>(QStringLiteral("lblHelp"));
    ASSERT_NE(printButton, nullptr);
    ASSERT_NE(help, nullptr);
    const auto moveTo = [](QWidget *place) { return [place] { QTest::mouseMove(place, place->rect().center()); }; };
    const struct { const char *what; std::function<void()> leave; } leaving[] = {
        {"over the toolbar", moveTo(printButton)},
        {"over the status strip", moveTo(main->statusBar())},
        {"over the help hint", moveTo(help)},
        {"a resize of the main window", [this] { main->resize(main->size() - QSize(40, 30)); }},
    };
    for (const auto &way : leaving) {
        SCOPED_TRACE(way.what);
        QTest::mouseMove(surface, surface->mapFrom(view, view->rect().center()));
        QCoreApplication::processEvents();
        ASSERT_TRUE(boxValue->isVisibleTo(main.get()));
        ASSERT_TRUE(charts->ctlChart(0)->CurrentSelection().bSelected);
        way.leave();
        QCoreApplication::processEvents();
        EXPECT_FALSE(boxValue->isVisibleTo(main.get()));
        EXPECT_FALSE(charts->ctlChart(0)->CurrentSelection().bSelected);
    }
}

// The trend-line tool on the main chart's surface, with the mouse as a user moves it. Points
// are grid intersections counted in squares from one near the middle of what is shown.
TEST_F(ChartWindowMenuTest, TrendLinesAreDrawnMovedStretchedDeletedAndKept)
{
    ctlPnFChart *control = charts->ctlChart(0);
    ChartSurfaceWidget *surface = control->vsdChartControl();
    const DrawSurface &drawn = *control->surfaces().chart;
    const double t = drawn.width() / drawn.scaleWidth() * control->chartDisplay()->grid().msngSquareSize;   // twips
    ASSERT_GT(t, 90);
    QWidget *view = control->vsvChartControl()->viewport();
    const QPoint middle = surface->mapFrom(view, view->rect().center());
    const int c0 = int(middle.x() * 15 / t) - 6;
    // Rows count up from the surface's bottom edge.
    const double height = drawn.height();
    const int r0 = int((height - middle.y() * 15) / t);
    const auto at = [&](double across, double down) {
        return QPoint(int(std::lround((c0 + across) * t / 15)), int(std::lround((height - (r0 - down) * t) / 15)));
    };
    const auto lines = [&]() -> clsChartLines & { return charts->annotationsOf(control->Chart())->mobjLines(); };
    const auto ends = [&](int32_t line) {
        const TrendLineElement &e = *lines().Line(line)->lneControl;
        const auto down = [&](double y) { return r0 - (height - y) / t; };
        return QList<double>{std::round(e.X1 / t - c0), std::round(down(e.Y1)), std::round(e.X2 / t - c0),
                             std::round(down(e.Y2))};
    };
    const auto drag = [&](QWidget *on, QPoint from, QPoint to) {
        QTest::mouseMove(on, from);
        QTest::mousePress(on, Qt::LeftButton, {}, from);
        QTest::mouseMove(on, (from + to) / 2);
        QTest::mouseMove(on, to);
        QTest::mouseRelease(on, Qt::LeftButton, {}, to);
        QCoreApplication::processEvents();
    };

    struct Gesture { const char *what; QPoint from, to; int32_t lines; QList<double> lastEnds; };
    const Gesture drawing[] = {
        {"a click draws nothing", at(0, 0), at(0.1, 0.1), 0, {}},
        {"ten right, four up: horizontal", at(0, 0), at(10, -4), 1, {0, 0, 10, 0}},
        {"ten right, six up: 45 degrees", at(0, 3), at(10, -3), 2, {0, 3, 8, -5}},
        {"four right, ten up: vertical", at(12, 4), at(16, -6), 3, {12, 4, 12, -6}},
    };
    for (const Gesture &g : drawing) {
        SCOPED_TRACE(g.what);
        drag(surface, g.from, g.to);
        ASSERT_EQ(lines().TotLines(), g.lines);
        EXPECT_EQ(storedLines(), g.lines);
        if (!g.lastEnds.isEmpty()) {
            EXPECT_EQ(ends(g.lines), g.lastEnds);
        }
    }
    EXPECT_EQ(lines().mnSelectedLine, 3);
    EXPECT_TRUE(item(67)->isEnabled());
    EXPECT_TRUE(item(22)->isEnabled());

    // The pop-up's Line Properties: a broken, red line, stored.
    whenModal([](QWidget *modal) {
        auto *settings = qobject_cast<frmTrendLineSettings *>(modal);
        ASSERT_NE(settings, nullptr);
        settings->cboStyle()->setCurrentIndex(1);
        ColourDialog::setChooser([](QWidget *, int32_t) { return std::optional<int32_t>(0x0000FF); });
        settings->cmdChangeColor()->click();
        settings->cmdOK()->click();
    });
    // A right click on the vertical line selects it for the pop-up.
    chooseInPopup(68, at(12, 0));
    ColourDialog::setChooser(nullptr);
    EXPECT_EQ(lines().Line(3)->Style(), 2);
    EXPECT_EQ(lines().Line(3)->lneControl->BorderColor, 0x0000FF);
    {
        JetDatabase db;
        ASSERT_FALSE(db.open(QDir(env.programDir()).filePath(QStringLiteral("CVN.mdb"))).has_value());
        JetStatement row(db, QStringLiteral("SELECT nStyle, nColour FROM ChartLines WHERE nChartLineID = ?"));
        row.bind(1, lines().Line(3)->nChartLineID);
        ASSERT_TRUE(row.next());
        EXPECT_EQ(row.columnInt64(0), 2);
        EXPECT_EQ(row.columnInt64(1), 0x0000FF);
    }

    // A press on the horizontal line drags it whole, two squares down.
    drag(surface, at(5, 0), at(5, 2));
    EXPECT_EQ(ends(1), (QList<double>{0, 2, 10, 2}));
    EXPECT_EQ(lines().mnSelectedLine, 1);
    // Its right handle stretches it; the other end stays.
    QWidget *handle = control->picHandleControl(1);
    ASSERT_TRUE(handle->isVisible());
    const QPoint grip(handle->width() / 2, handle->height() / 2);
    QTest::mousePress(handle, Qt::LeftButton, {}, grip);
    QTest::mouseMove(handle, grip + QPoint(int(3 * t / 15), 0));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, grip + QPoint(int(3 * t / 15), 0));
    EXPECT_EQ(ends(1), (QList<double>{0, 2, 13, 2}));

    // The Delete key removes the selected line and its row.
    QTest::keyClick(charts, Qt::Key_Delete);
    EXPECT_EQ(lines().TotLines(), 2);
    EXPECT_EQ(storedLines(), 2);
    EXPECT_FALSE(item(67)->isEnabled());

    // Another chart and back: the lines load from the database where they were left.
    pick(QStringLiteral("BBB"));
    EXPECT_EQ(lines().TotLines(), 0);
    pick(QStringLiteral("AAA"));
    ASSERT_EQ(lines().TotLines(), 2);
    EXPECT_EQ(ends(1), (QList<double>{0, 3, 8, -5}));

    // Edit > Delete All Lines asks with the number of lines; No keeps them.
    QStringList asked;
    bool answer = false;
    charts->setQuestionHandler([&](const QString &text, const QString &) {
        asked << text;
        return answer;
    });
    choose(22);
    EXPECT_EQ(lines().TotLines(), 2);
    answer = true;
    choose(22);
    EXPECT_EQ(asked.size(), 2);
    EXPECT_TRUE(asked.first().contains(u'2'));
    EXPECT_EQ(lines().TotLines(), 0);
    EXPECT_EQ(storedLines(), 0);
    EXPECT_FALSE(item(22)->isEnabled());
}

// The page leaves the program as a user asks: each export format writes a file its readers
// take, Copy puts a picture on the clipboard, the toolbar prints without a dialog and the
// printer keeps its orientation, Preview opens the preview, and e-mail hands the attachment to
// the mail command or says it could not.
TEST_F(ChartWindowMenuTest, ThePageIsExportedCopiedPrintedPreviewedAndMailed)
{
    for (int32_t enabled : {4, 10, 12, 16, 57, 58, 59})
        EXPECT_TRUE(item(enabled)->isEnabled()) << enabled;
    EXPECT_EQ(charts->GetFileName(), QStringLiteral("AAA Ltd"));

    struct Export { int32_t format; const char *typed, *written; QByteArray start; };
    const Export exports[] = {
        {1, "page.PDF", "page.PDF", "%PDF"},
        {2, "page.pdf", "page.pdf.jpg", "\xff\xd8"},
        {3, "page", "page.bmp", "BM"},
        {4, "page", "page.wmf", QByteArray::fromHex("d7cdc69a")},
    };
    for (const Export &e : exports) {
        SCOPED_TRACE(e.format);
        const QString folder = env.path();
        charts->setSaveDialog([&](const QString &title, const QStringList &filters, int32_t &format) {
            EXPECT_EQ(title, QStringLiteral("Export Chart As"));
            EXPECT_EQ(filters.size(), 4);
            format = e.format;
            return folder + u'/' + QString::fromLatin1(e.typed);
        });
        choose(4);
        QFile file(folder + u'/' + QString::fromLatin1(e.written));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.read(4).startsWith(e.start));
        EXPECT_EQ(General::ReadIni(QStringLiteral("ViewCharts"), QStringLiteral("ExportFormat")), QString::number(e.format));
    }
    const QImage jpeg(env.path() + QStringLiteral("/page.pdf.jpg"));
    EXPECT_GT(jpeg.width(), jpeg.height());   // the landscape page
    // Cancelling the dialog writes nothing and keeps the format.
    charts->setSaveDialog([](const QString &, const QStringList &, int32_t &format) {
        format = 2;
        return QString();
    });
    choose(4);
    EXPECT_EQ(General::ReadIni(QStringLiteral("ViewCharts"), QStringLiteral("ExportFormat")), QStringLiteral("4"));

    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    choose(16);
    EXPECT_FALSE(QGuiApplication::clipboard()->image().isNull());

    // The main toolbar's Print goes to the program's printer, here a PDF file.
    QPrinter *printer = ProgramPrinter::printer();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(env.path() + QStringLiteral("/printed.pdf"));
    printer->setPageOrientation(QPageLayout::Portrait);
    ASSERT_TRUE(userClickToolButton(main->findChild<QAction *>(QStringLiteral("Print"))));
    EXPECT_GT(QFileInfo(env.path() + QStringLiteral("/printed.pdf")).size(), 1000);
    EXPECT_EQ(printer->pageLayout().orientation(), QPageLayout::Portrait);

    choose(12);
    frmPrintPreview *preview = frmPrintPreview::instance();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    // The preview shows and prints the page as it prints: landscape.
    EXPECT_EQ(preview->vspChart()->printer()->pageLayout().orientation(), QPageLayout::Landscape);
    preview->close();
    QCoreApplication::processEvents();

    // E-mail through a stand-in mail command: the subject and the attachment in the user's
    // attachment folder; a failing command is told with text 883.
    const QString script = env.path() + QStringLiteral("/mail");
    for (int exitCode : {0, 1}) {
        QFile stand(script);
        ASSERT_TRUE(stand.open(QIODevice::WriteOnly));
        stand.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"%1.args\"\nexit %2\n").arg(script).arg(exitCode).toUtf8());
        stand.close();
        stand.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        charts->setMailCommand(script);
        QStringList told;
        charts->setMessageHandler([&told](const QString &, const QString &title) { told << title; });
        choose(exitCode == 0 ? 58 : 59);
        QFile args(script + QStringLiteral(".args"));
        ASSERT_TRUE(args.open(QIODevice::ReadOnly));
        const QStringList passed = QString::fromUtf8(args.readAll()).split(u'\n', Qt::SkipEmptyParts);
        ASSERT_EQ(passed.size(), 4);
        EXPECT_EQ(passed[1], QStringLiteral("AAA Ltd"));
        EXPECT_TRUE(passed[3].endsWith(exitCode == 0 ? QStringLiteral("/AAA Ltd.jpg") : QStringLiteral("/AAA Ltd.pdf")));
        EXPECT_TRUE(QFile::exists(passed[3]));
        EXPECT_EQ(told, exitCode == 0 ? QStringList() : QStringList{QStringLiteral("Email Error")});
    }

    // Print Setup opens the chart options on their printing page.
    int tab = -1;
    whenModal([&tab](QWidget *modal) {
        if (auto *options = qobject_cast<frmChartOptions *>(modal)) {
            tab = options->tabOptions->currentIndex();
            options->reject();
        }
    });
    choose(9);
    EXPECT_EQ(tab, 4);
}

// The main window's progress of a command reads what that command says, never what work before
// it said: an export after an e-mail shows its progress without "Opening Email Software...", or
// the "Loading Chart..." of the display before.
TEST_F(ChartWindowMenuTest, AnExportsProgressReadsNothingOfTheWorkBeforeIt)
{
    const QString script = env.path() + QStringLiteral("/mail");
    writeScript(script, QStringLiteral("exit 0\n"));
    charts->setMailCommand(script);
    charts->setMessageHandler([](const QString &text, const QString &) { ADD_FAILURE() << text.toStdString(); });
    charts->setSaveDialog([&](const QString &, const QStringList &, int32_t &format) {
        format = 2;
        return env.path() + QStringLiteral("/page.jpg");
    });
    // The status text each time it changes while the progress shows.
    QStringList shown;
    QTimer look;
    look.setInterval(0);
    QObject::connect(&look, &QTimer::timeout, [&] {
        if (main->statusBar_()->isVisible() && (shown.isEmpty() || shown.last() != main->statusLabel()->text()))
            shown << main->statusLabel()->text();
    });
    look.start();
    for (const int32_t mailed : {58, 59}) {
        SCOPED_TRACE(mailed);
        choose(mailed);
        shown.clear();
        choose(4);
        ASSERT_TRUE(QFile::exists(env.path() + QStringLiteral("/page.jpg")));
        EXPECT_EQ(shown, QStringList{QString()});
        QFile::remove(env.path() + QStringLiteral("/page.jpg"));
    }
}

// A mail program started afresh stays open with the new message until the user sends it. Escape
// or a close of the chart window ends the wait for it: the message stays open in the mail
// program, no error is told, and the window closes only once the wait has ended.
TEST_F(ChartWindowMenuTest, AMailProgramLeftOpenIsNoFailureAndTheWindowOutlivesTheWait)
{
    const auto [script, started, sent, ended] = mailStandIn(QStringLiteral("mail-stays"));
    ASSERT_NO_FATAL_FAILURE(writeScript(
        script, QStringLiteral(": > \"%1\"\nwhile [ ! -e \"%2\" ]; do sleep 0.05; done\n: > \"%3\"\n").arg(started, sent, ended)));

    QStringList told;
    QPointer<frmViewCharts> window = charts;
    const struct { const char *what; bool closes; } ways[] = {{"Escape", false}, {"the close box", true}};
    for (const auto &way : ways) {
        SCOPED_TRACE(way.what);
        QFile::remove(started);
        QFile::remove(sent);
        QFile::remove(ended);
        charts->setMailCommand(script);
        charts->setMessageHandler([&told](const QString &, const QString &title) { told << title; });
        bool stillOpen = false;
        WhileWorking user([&] { return BusyScope::isBusy() && QFile::exists(started); },
                          [&] {
                              if (way.closes)
                                  qobject_cast<QMdiSubWindow *>(charts->parentWidget())->close();
                              else
                                  QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : charts,
                                                  Qt::Key_Escape);
                              // The window is still there while the wait runs.
                              stillOpen = !window.isNull();
                          });
        ASSERT_TRUE(userChooseMenu(main.get(), {QStringLiteral("Tools"), QStringLiteral("Email Chart to a Friend"),
                                                QStringLiteral("As JPG (best for displaying)")}));
        ASSERT_TRUE(user.done());
        EXPECT_TRUE(stillOpen);
        EXPECT_FALSE(BusyScope::isBusy());
        EXPECT_EQ(told, QStringList());
        // The mail program runs on with the message.
        EXPECT_TRUE(QFile::exists(started));
        EXPECT_FALSE(QFile::exists(ended));
        if (way.closes)
            EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 10000));
        else
            EXPECT_FALSE(window.isNull());
        QFile done(sent);
        ASSERT_TRUE(done.open(QIODevice::WriteOnly));
        done.close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(ended); }, 10000));
    }
    charts = nullptr;
}

// A close of the chart window ends the wait for the mail program; a failure of the program after
// that is still told, with what became of it and where the chart waits.
TEST_F(ChartWindowMenuTest, AMailProgramThatFailsAfterItsWindowClosedIsStillTold)
{
    const auto [script, started, sent, ended] = mailStandIn(QStringLiteral("mail-fails-later"));
    ASSERT_NO_FATAL_FAILURE(writeScript(
        script, QStringLiteral(": > \"%1\"\nwhile [ ! -e \"%2\" ]; do sleep 0.05; done\nexit 3\n").arg(started, sent)));
    charts->setMailCommand(script);
    QStringList told;
    charts->setMessageHandler([&told](const QString &text, const QString &title) { told << title + u'|' + text; });
    QPointer<frmViewCharts> window = charts;
    WhileWorking user([&] { return BusyScope::isBusy() && QFile::exists(started); },
                      [&] { qobject_cast<QMdiSubWindow *>(charts->parentWidget())->close(); });
    ASSERT_TRUE(userChooseMenu(main.get(), {QStringLiteral("Tools"), QStringLiteral("Email Chart to a Friend"),
                                            QStringLiteral("As JPG (best for displaying)")}));
    ASSERT_TRUE(user.done());
    charts = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 10000));
    EXPECT_EQ(told, QStringList());

    QFile done(sent);
    ASSERT_TRUE(done.open(QIODevice::WriteOnly));
    done.close();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }, 10000));
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Email Error|"))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QStringLiteral("ended with code 3"))) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(QDir(MailClient::attachmentFolder()).filePath(QStringLiteral("AAA Ltd.jpg"))))
        << told[0].toStdString();
}

// A mail program still open with a chart's message when the user quits keeps what it needs: File
// > Exit leaves the attachment, and so does a new start before the user sends, while it removes
// an attachment of a run long ended; the program holds no pipe of CorvaneApp's and runs in a
// session of its own, so the end of CorvaneApp does not end it.
TEST_F(ChartWindowMenuTest, AMailProgramLeftOpenKeepsItsAttachmentPastExit)
{
    const auto [script, seen, sent, ended] = mailStandIn(QStringLiteral("mail-open"));
    // Notes where its output goes, its session and its attachment, then waits for Send; it
    // writes to its output once more before it ends, as a mail program's log line would.
    ASSERT_NO_FATAL_FAILURE(writeScript(
        script, QStringLiteral("o=$(readlink /proc/$$/fd/1); e=$(readlink /proc/$$/fd/2); "
                               "s=$(cut -d' ' -f6 /proc/$$/stat)\n"
                               "printf '%s\\n' \"$o\" \"$e\" \"$s\" \"$4\" > \"%1.tmp\"\n"
                               "mv \"%1.tmp\" \"%1\"\n"
                               "while [ ! -e \"%2\" ]; do sleep 0.05; done\n"
                               "echo sending; echo sending >&2\n"
                               ": > \"%3\"\n")
                    .arg(seen, sent, ended)));
    charts->setMailCommand(script);
    QStringList told;
    charts->setMessageHandler([&told](const QString &, const QString &title) { told << title; });

    // The user leaves the mail program open and stops waiting for it with Escape.
    WhileWorking user([&] { return BusyScope::isBusy() && QFile::exists(seen); },
                      [&] {
                          QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : charts,
                                          Qt::Key_Escape);
                      });
    ASSERT_TRUE(userChooseMenu(main.get(), {QStringLiteral("Tools"), QStringLiteral("Email Chart to a Friend"),
                                            QStringLiteral("As JPG (best for displaying)")}));
    ASSERT_TRUE(user.done());
    EXPECT_EQ(told, QStringList());
    QFile notes(seen);
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(notes.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << lines.join(u'|').toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("/dev/null"));
    EXPECT_EQ(lines[1], QStringLiteral("/dev/null"));
    EXPECT_NE(lines[2].toLongLong(), qint64(::getsid(0)));
    const QString attachment = lines[3];
    EXPECT_TRUE(attachment.endsWith(QStringLiteral("/AAA Ltd.jpg"))) << attachment.toStdString();

    // File > Exit while the message is still unsent.
    choose(13);
    charts = nullptr;
    EXPECT_TRUE(QFile::exists(attachment));
    EXPECT_FALSE(QFile::exists(ended));

    // Beside it, the attachment of a run that ended two days ago.
    const QString stale = QFileInfo(attachment).dir().filePath(QStringLiteral("BBB Ltd.jpg"));
    QFile staleFile(stale);
    ASSERT_TRUE(staleFile.open(QIODevice::WriteOnly));
    ASSERT_TRUE(staleFile.setFileTime(QDateTime::currentDateTime().addDays(-2), QFileDevice::FileModificationTime));
    staleFile.close();
    // The program started again, as its user starts it, before the message is sent.
    const auto startAgain = [this] {
        main.reset();
        AppStart::reset();
        main = std::make_unique<frmMDI>();
        ASSERT_TRUE(main->Load(env.programDir(), QString()));
        main->show();
        QCoreApplication::processEvents();
    };
    ASSERT_NO_FATAL_FAILURE(startAgain());
    EXPECT_TRUE(QFile::exists(attachment)) << "the open message's chart is kept";
    EXPECT_FALSE(QFile::exists(stale));

    // The user sends: the mail program ends on its own, having written its output.
    QFile done(sent);
    ASSERT_TRUE(done.open(QIODevice::WriteOnly));
    done.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(ended); }, 10000));

    // A start a day later removes it.
    main->ExitApplication();
    const FixedClock nextDay(QDateTime::currentDateTime().addDays(1).addSecs(60));
    ASSERT_NO_FATAL_FAILURE(startAgain());
    EXPECT_FALSE(QFile::exists(attachment));
}

// A mail command that fails is named in an error box with what became of it, and the box says
// where the chart was kept, for the user to send it by hand.
TEST_F(ChartWindowMenuTest, AFailedMailCommandIsNamedWithItsCauseAndWhereTheChartWasKept)
{
    const QString failing = env.path() + QStringLiteral("/mail fails");
    ASSERT_NO_FATAL_FAILURE(writeScript(failing, QStringLiteral("exit 1\n")));
    const QString missing = env.path() + QStringLiteral("/no-mail-program");
    const struct
    {
        const char *what, *menuItem;
        QString command;
        const char *cause, *file;
    } cases[] = {
        {"ends with code 1, as JPG", "As JPG (best for displaying)", failing, "ended with code 1", "AAA Ltd.jpg"},
        {"not there, as PDF", "As PDF (best for printing)", missing, "was not found", "AAA Ltd.pdf"},
        {"no such name on the PATH, as JPG", "As JPG (best for displaying)", QStringLiteral("no-such-mail-command"),
         "was not found", "AAA Ltd.jpg"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        General::WriteIni(QStringLiteral("Mail"), QStringLiteral("Command"), c.command);
        QString title, text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        whenModal([&](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(box, nullptr) << modal->metaObject()->className();
            title = box->windowTitle();
            text = box->text();
            icon = box->icon();
            answerBox(box, QMessageBox::Ok);
        });
        ASSERT_TRUE(userChooseMenu(main.get(), {QStringLiteral("Tools"), QStringLiteral("Email Chart to a Friend"),
                                                QString::fromLatin1(c.menuItem)}));
        EXPECT_EQ(title, QStringLiteral("Email Error"));
        EXPECT_EQ(icon, QMessageBox::Critical);
        EXPECT_TRUE(text.contains(u'"' + c.command + u'"')) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromLatin1(c.cause))) << text.toStdString();
        const QString kept = QDir(MailClient::attachmentFolder()).filePath(QString::fromLatin1(c.file));
        EXPECT_TRUE(text.contains(kept)) << text.toStdString();
        EXPECT_TRUE(QFile::exists(kept));
    }
}

// The chart window closed through its sub-window while the page is drawn for a command that,
// once the page is done, asks something in a window of its own (the mail program's failure, the
// printer): the close waits until that window has been answered and the command has returned,
// and the chart window closes then.
TEST_F(ChartWindowMenuTest, AWindowClosedWhileItsPageIsDrawnClosesOnceTheCommandsQuestionIsAnswered)
{
    const QString failing = env.path() + QStringLiteral("/mail-fails");
    ASSERT_NO_FATAL_FAILURE(writeScript(failing, QStringLiteral("exit 1\n")));
    const QStringList email{QStringLiteral("Tools"), QStringLiteral("Email Chart to a Friend"),
                            QStringLiteral("As JPG (best for displaying)")};
    const QStringList print{QStringLiteral("File"), QStringLiteral("Print Chart...")};
    const struct
    {
        const char *what;
        QStringList menu;
        QString mailCommand;
        const char *asked;   // the class of the window the command asks in
    } cases[] = {
        {"a mail program that fails", email, failing, "QMessageBox"},
        {"no mail program", email, env.path() + QStringLiteral("/no-mail-program"), "QMessageBox"},
        {"the printer chosen", print, QString(), "QPrintDialog"},
    };
    for (const auto &step : cases) {
        SCOPED_TRACE(step.what);
        if (!charts) {
            // The window closed by the case before, opened again from View > Charts.
            choose(25);
            charts = qobject_cast<frmViewCharts *>(main->mdiArea()->activeSubWindow()->widget());
            ASSERT_NE(charts, nullptr);
            settle();
            pick(QStringLiteral("AAA"));
        }
        General::WriteIni(QStringLiteral("Mail"), QStringLiteral("Command"), step.mailCommand);
        QPointer<frmViewCharts> window = charts;
        QPointer<QMdiSubWindow> sub = qobject_cast<QMdiSubWindow *>(charts->parentWidget());
        ASSERT_FALSE(sub.isNull());
        bool openWhileDrawn = false;
        WhileWorking user([&] { return BusyScope::holds(window); },
                          [&] {
                              sub->close();
                              openWhileDrawn = !window.isNull() && window->isVisible();
                          });
        QString asked;
        bool openWhileAsked = false;
        whenModal([&](QWidget *modal) {
            asked = QString::fromLatin1(modal->metaObject()->className());
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                asked += u' ' + box->windowTitle();
            // The user reads the question a while: messages and timers run meanwhile.
            const QPointer<QWidget> question = modal;
            letPostedMessagesRun();
            openWhileAsked = !window.isNull() && !question.isNull();
            if (auto *box = qobject_cast<QMessageBox *>(question.data()))
                answerBox(box, QMessageBox::Ok);
            else if (auto *dialog = qobject_cast<QDialog *>(question.data()))
                dialog->reject();
        });
        fromTheProgramsLoop([&] { ASSERT_TRUE(userChooseMenu(main.get(), step.menu)); });
        EXPECT_TRUE(user.done());
        EXPECT_TRUE(openWhileDrawn);
        const QString expected = QString::fromLatin1(step.asked)
                                 + (step.mailCommand.isEmpty() ? QString() : QStringLiteral(" Email Error"));
        EXPECT_EQ(asked, expected);
        EXPECT_TRUE(openWhileAsked);
        EXPECT_TRUE(QTest::qWaitFor([&] { return window.isNull(); }, 10000)) << "closed once the command has returned";
        charts = window;
    }
}

// The page a copy lays out: the chart's title centred in the header, the last values and the
// settings on the left of the footer. With relative strength printed the program's notice
// stands in the centre and the market average with its box setting on the right; without it
// the centre stays empty and the notice stands on the right.
TEST_F(ChartWindowMenuTest, ThePageCarriesTheTitleAndAFooterOfThreeColumns)
{
    const QString notice = WindowsShell::applicationNotice() + QStringLiteral("\r\n") + WindowsShell::applicationWebAddress();
    // AAA's last close by hand: from 10, five runs of six days up by 1 and five down by 0.6.
    const QString close = CorvaneGen::FormatValue(10 + 5 * 6 * 1.0 - 5 * 6 * 0.6, false);
    choose(16);
    const ChartPrintPage *page = charts->printPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->header, QStringLiteral("|AAA Ltd (AAA)"));
    QStringList footer = page->footer.split(u'|');
    ASSERT_EQ(footer.size(), 3) << page->footer.toStdString();
    QStringList left = footer[0].split(QStringLiteral("\r\n"));
    ASSERT_EQ(left.size(), 3);
    EXPECT_TRUE(left[0].contains(close)) << left[0].toStdString();
    EXPECT_TRUE(left[2].contains(charts->toolbox()->scboBoxSetting()->currentText())) << left[2].toStdString();
    EXPECT_EQ(footer[1], notice);
    const QStringList right = footer[2].split(QStringLiteral("\r\n"));
    ASSERT_EQ(right.size(), 2) << footer[2].toStdString();
    EXPECT_TRUE(right[0].endsWith(QStringLiteral("Market"))) << right[0].toStdString();
    EXPECT_EQ(page->panes.size(), 2u);
    // Both charts side by side in the picture area, the main chart on the left.
    const ChartPrintPage::Layout placed = page->layout(QSizeF(15840, 12240));
    ASSERT_EQ(placed.charts.size(), 2u);
    EXPECT_EQ(placed.charts[0].left(), placed.picture.left());
    EXPECT_EQ(placed.charts[0].right(), placed.charts[1].left());
    EXPECT_EQ(placed.charts[1].right(), placed.picture.right());

    choose(32);   // relative strength off
    settle();
    choose(16);
    page = charts->printPage();
    ASSERT_NE(page, nullptr);
    footer = page->footer.split(u'|');
    ASSERT_EQ(footer.size(), 3) << page->footer.toStdString();
    EXPECT_TRUE(footer[0].contains(close)) << footer[0].toStdString();
    EXPECT_EQ(footer[1], QString());
    EXPECT_EQ(footer[2], notice);
    EXPECT_EQ(page->panes.size(), 1u);
}

// An export that cannot be written is told, in every format.
TEST_F(ChartWindowMenuTest, AnExportThatCannotBeWrittenIsTold)
{
    QStringList told;
    charts->setMessageHandler([&told](const QString &, const QString &title) { told << title; });
    for (int32_t chosen : {1, 2, 3, 4}) {
        SCOPED_TRACE(chosen);
        told.clear();
        charts->setSaveDialog([&](const QString &, const QStringList &, int32_t &format) {
            format = chosen;
            return env.path() + QStringLiteral("/no such folder/page");
        });
        choose(4);
        EXPECT_EQ(told, QStringList{QStringLiteral("Export Failed")});
    }
}

TEST(ChartFileNameTest, NamesBecomeFileNames)
{
    struct Case { const char16_t *name, *file; };
    const Case cases[] = {
        {u"Big/Small: Co?", u"BigSmall Co"}, {u"\u00e9lan", u"lan"}, {u"(ABC) Ltd.", u"ABC) Ltd."},
        {u"", u"Chart"}, {u"?*<>", u"Chart"}, {u"abc", u"abc"}, {u"  9 \"Nine\"", u"9 Nine"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(frmViewCharts::FileNameOf(QString::fromUtf16(c.name)), QString::fromUtf16(c.file));
    struct Ending { const char *typed; int32_t format; const char *file; };
    const Ending endings[] = {{"report.PDF", 1, "report.PDF"}, {"ab", 1, "ab.pdf"}, {"chart.jpeg", 2, "chart.jpeg.jpg"},
                              {"chart.pdf", 2, "chart.pdf.jpg"}, {"x.BMP", 3, "x.BMP"}, {"x", 4, "x.wmf"}};
    for (const Ending &e : endings)
        EXPECT_EQ(frmViewCharts::WithExtension(QString::fromLatin1(e.typed), e.format), QString::fromLatin1(e.file));
}

// A comment added at a box by the right edge of the part of the chart shown stands whole in
// view: the chart scrolls to its text, which would otherwise run past the edge.
TEST_F(ChartWindowMenuTest, ACommentAddedByTheRightEdgeStandsWholeInView)
{
    ChartSurfaceWidget *surface = charts->ctlChart(0)->vsdChartControl();
    QWidget *view = charts->ctlChart(0)->vsvChartControl()->viewport();
    QApplication::setActiveWindow(main.get());
    ASSERT_NO_FATAL_FAILURE(addCommentThroughThePopUp(*main, *charts, QPoint(view->width() - 12, view->height() / 2),
                                                      QStringLiteral("Resistance near the old high")));

    auto *text = surface->findChild<QPlainTextEdit *>(QStringLiteral("txtNote1"));
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(text->isVisible());
    const QRect shown(text->mapTo(view, QPoint(0, 0)), text->size());
    EXPECT_TRUE(view->rect().contains(shown))
        << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height() << " in "
        << view->width() << "x" << view->height();
}

// A right press on a box opens the pop-up with the comment items as the box allows; Add
// Comment opens the editor, and leaving it stores the comment, which the box then shows.
TEST_F(ChartWindowMenuTest, CommentsThroughThePopUpAreStored)
{
    ctlPnFChart *control = charts->ctlChart(0);
    ChartSurfaceWidget *surface = control->vsdChartControl();
    QWidget *view = control->vsvChartControl()->viewport();
    const QPoint box = surface->mapFrom(view, view->rect().center());
    QApplication::setActiveWindow(main.get());
    QTest::mouseMove(control->picCornerControl(), QPoint(2, 2));
    QTest::mouseMove(surface, box);
    ASSERT_TRUE(control->CurrentSelection().bSelected);

    // The pop-up opens at the press, offering only Add Comment of the comment items.
    int popups = 0;
    QObject::connect(charts, &frmViewCharts::popupMenuRequested, [&popups] { ++popups; });
    chooseInPopup(71, box);
    EXPECT_EQ(popups, 1);
    for (int32_t off : {72, 73, 74, 75})
        EXPECT_FALSE(item(off)->isEnabled()) << off;

    // The box details would stand where the editor opens: none shows while it is open.
    auto *editor = charts->findChild<frmNotes *>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    for (const frmInfo *popup : control->findChildren<frmInfo *>())
        EXPECT_FALSE(popup->isVisible());
    // The editor comes up on top with the focus in its text, so typing goes straight in.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == editor->txtNote(); }, 5000));
    EXPECT_TRUE(editor->isActiveWindow());
    // Two lines, typed with Enter between them, are stored broken by CR LF.
    QTest::keyClicks(editor->txtNote(), QStringLiteral("Breakout above"));
    QTest::keyClick(editor->txtNote(), Qt::Key_Return);
    QTest::keyClicks(editor->txtNote(), QStringLiteral("resistance"));
    editor->close();
    QCoreApplication::processEvents();
    EXPECT_FALSE(editor->isVisible());

    JetDatabase db;
    ASSERT_FALSE(db.open(QDir(env.programDir()).filePath(QStringLiteral("CVN.mdb"))).has_value());
    JetStatement note(db, QStringLiteral("SELECT sNote FROM ChartNotes"));
    ASSERT_TRUE(note.next());
    EXPECT_EQ(note.columnText(0), QStringLiteral("Breakout above\r\nresistance"));
    EXPECT_FALSE(note.next());

    // The same box now offers Edit and Delete; Delete All Comments needs a note on the chart.
    closingPopup([&] {
        QTest::mousePress(surface, Qt::RightButton, {}, box);
        QTest::mouseRelease(surface, Qt::RightButton, {}, box);
    });
    EXPECT_FALSE(item(71)->isEnabled());
    for (int32_t on : {72, 73, 74, 75})
        EXPECT_TRUE(item(on)->isEnabled()) << on;

    // The comment stands on the chart in a text box right of its box and above it.
    auto *text = surface->findChild<QPlainTextEdit *>(QStringLiteral("txtNote1"));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->isVisible());
    EXPECT_EQ(text->toPlainText(), QStringLiteral("Breakout above\nresistance"));
    EXPECT_GT(text->x(), box.x());
    EXPECT_LT(text->y(), box.y());
    // Dragged by its grab point, it lands there and the place is stored. It goes up, clear of
    // the box details beside the pointed box.
    const QPoint grab(10, 5);
    const QPoint pull(30, -40);
    const QPoint dropped = text->pos() + pull;
    QTest::mouseMove(text->viewport(), grab);
    QTest::mousePress(text->viewport(), Qt::LeftButton, {}, grab);
    QTest::mouseRelease(text->viewport(), Qt::LeftButton, {}, grab + pull);
    EXPECT_EQ(text->pos(), dropped);
    {
        JetStatement placed(db, QStringLiteral("SELECT COUNT(*) FROM ChartNotes WHERE dtePosNote IS NOT NULL"));
        ASSERT_TRUE(placed.next());
        EXPECT_EQ(placed.columnInt64(0), 1);
    }
    // Resize Comment, chosen with a right click on the comment's box, puts handles round it;
    // pulling the right one widens it, and the new width is stored while the left edge stays.
    chooseInPopup(73, box);
    auto *right = surface->findChild<QWidget *>(QStringLiteral("grabHandle3"));
    ASSERT_NE(right, nullptr);
    ASSERT_TRUE(right->isVisible());
    const QRect before = text->geometry();
    QTest::mousePress(right, Qt::LeftButton, {}, QPoint(2, 2));
    QTest::mouseMove(right, QPoint(32, 2));
    QTest::mouseRelease(right, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(text->x(), before.x());
    EXPECT_EQ(text->width(), before.width() + 30);
    {
        JetStatement size(db, QStringLiteral("SELECT nWidth FROM ChartNotes"));
        ASSERT_TRUE(size.next());
        EXPECT_EQ(size.columnInt64(0), (before.width() + 30) * 15);
    }
    // A right click on the box ends the resize: the handles go, and the comment's menu opens.
    closingPopup([&] { QTest::mousePress(text->viewport(), Qt::RightButton, {}, QPoint(5, 5)); });
    EXPECT_EQ(popups, 4);
    QCoreApplication::processEvents();
    EXPECT_EQ(surface->findChild<QWidget *>(QStringLiteral("grabHandle3")), nullptr);

    // The printed page carries the comment: copies of it with and without the comment differ.
    choose(16);
    const QImage withComment = QGuiApplication::clipboard()->image();
    ASSERT_FALSE(withComment.isNull());

    // No keeps them; Yes deletes every comment of the chart.
    bool answer = false;
    charts->setQuestionHandler([&answer](const QString &, const QString &) { return answer; });
    chooseInPopup(75, box);
    EXPECT_EQ(charts->annotationsOf(control->Chart())->mobjNotes().NoteCount(), 1);
    answer = true;
    chooseInPopup(75, box);
    EXPECT_EQ(charts->annotationsOf(control->Chart())->mobjNotes().NoteCount(), 0);
    choose(16);
    EXPECT_NE(QGuiApplication::clipboard()->image(), withComment);
}

// A right press on a box the pointer was not resting on, with no click before it, still opens the
// pop-up for that box: Add Comment, chosen in the pop-up, opens the editor, and what is typed is
// stored as the comment of the box that was right-clicked.
TEST_F(ChartWindowMenuTest, AddCommentAfterARightPressGoesOnThePressedBox)
{
    ctlPnFChart *control = charts->ctlChart(0);
    ChartSurfaceWidget *surface = control->vsdChartControl();
    QWidget *view = control->vsvChartControl()->viewport();
    const QPoint box = surface->mapFrom(view, view->rect().center());
    QApplication::setActiveWindow(main.get());
    QTest::mouseMove(control->picCornerControl(), QPoint(2, 2));
    ASSERT_FALSE(control->CurrentSelection().bSelected);

    // The pop-up opens at the press; the user chooses Add Comment in it.
    chooseInPopup(71, box);
    auto *editor = charts->findChild<frmNotes *>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    // The pressed box carries what is typed.
    typeCommentFor(surface, box, QStringLiteral("Pressed here"));
}

// With the box details always shown, the pointer reaching a box near the chart's top right lets
// messages run while the details size themselves; a right press that comes in meanwhile, with no
// rest and no click before it, still opens a pop-up whose Add Comment opens the editor in sight
// beside that box, and the typed text is stored as the box's comment.
TEST_F(ChartWindowMenuTest, AddCommentFromARightPressWhileTheBoxDetailsShowOpensTheEditor)
{
    ASSERT_TRUE(charts->AlwaysShowBoxInfo());
    ctlPnFChart *control = charts->ctlChart(0);
    ChartSurfaceWidget *surface = control->vsdChartControl();
    QWidget *view = control->vsvChartControl()->viewport();
    const QPoint box = surface->mapFrom(view, QPoint(view->width() - 12, 12));
    QApplication::setActiveWindow(main.get());
    QTest::mouseMove(control->picCornerControl(), QPoint(2, 2));
    ASSERT_FALSE(control->CurrentSelection().bSelected);

    PopupMenuPick pick(item(71));
    WhileWorking press([] { return BusyScope::isBusy(); },
                       [&] {
                           QTest::mousePress(surface, Qt::RightButton, {}, box);
                           QTest::mouseRelease(surface, Qt::RightButton, {}, box);
                       });
    QTest::mouseMove(surface, box);
    ASSERT_TRUE(press.done()) << "the press came while the box details sized themselves";
    ASSERT_TRUE(pick.chosen()) << "Add Comment offered in the pop-up";

    auto *editor = charts->findChild<frmNotes *>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->isVisible(); }, 5000));
    const QScreen *screen = editor->screen() ? editor->screen() : QGuiApplication::primaryScreen();
    EXPECT_TRUE(screen->geometry().contains(editor->geometry()));
    for (const frmInfo *popup : control->findChildren<frmInfo *>())
        EXPECT_FALSE(popup->isVisible());
    typeCommentFor(surface, box, QStringLiteral("Near the high"));
}

// A comment's marker fills its box with dark yellow laid over the box through a masking pen, so
// the X or O stays visible under it; the comment's text is dark grey, and the pointer over the
// text box shows that it can be dragged.
TEST_F(ChartWindowMenuTest, ACommentMarksItsBoxAndItsTextShowsItCanBeDragged)
{
    ctlPnFChart *control = charts->ctlChart(0);
    ChartSurfaceWidget *surface = control->vsdChartControl();
    QWidget *view = control->vsvChartControl()->viewport();
    QApplication::setActiveWindow(main.get());
    const QPoint inView = view->rect().center();
    ASSERT_NO_FATAL_FAILURE(addCommentThroughThePopUp(*main, *charts, inView, QStringLiteral("Base")));
    const QPoint box = surface->mapFrom(view, inView);
    // The pointer leaves the box, so its selection mark is off it.
    QTest::mouseMove(control->picCornerControl(), QPoint(2, 2));
    QCoreApplication::processEvents();

    const QImage shot = surface->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect around = QRect(box - QPoint(30, 30), QSize(61, 61)) & shot.rect();
    int marked = 0;
    int red = 0;
    for (int y = around.top(); y <= around.bottom(); ++y) {
        for (int x = around.left(); x <= around.right(); ++x) {
            const QRgb pixel = shot.pixel(x, y);
            marked += pixel == qRgb(0xC0, 0xC0, 0x00);
            red += qRed(pixel) > 0xF0 && qGreen(pixel) < 0x40 && qBlue(pixel) < 0x40;
        }
    }
    EXPECT_GT(marked, 20);
    EXPECT_EQ(red, 0);

    auto *text = surface->findChild<QPlainTextEdit *>(QStringLiteral("txtNote1"));
    ASSERT_NE(text, nullptr);
    ASSERT_TRUE(text->isVisible());
    // The darkest ink inside the box's border is the text's colour (smoothing may leave no
    // pixel wholly covered).
    const QImage written = text->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int darkest = 255;
    for (int y = 2; y < written.height() - 2; ++y)
        for (int x = 2; x < written.width() - 2; ++x)
            darkest = std::min(darkest, qGray(written.pixel(x, y)));
    EXPECT_NEAR(darkest, 0x40, 4);
    QTest::mouseMove(text->viewport(), QPoint(5, 5));
    EXPECT_EQ(text->viewport()->cursor().shape(), Qt::SizeAllCursor);
}

// With the zoom tool a right click on the chart zooms out, and nothing else: no menu of the
// main window's toolbars comes up.
TEST_F(ChartWindowMenuTest, ZoomingOutWithTheRightButtonOpensNoMenu)
{
    ctlPnFChart *control = charts->ctlChart(0);
    ChartSurfaceWidget *surface = control->vsdChartControl();
    QWidget *view = control->vsvChartControl()->viewport();
    QApplication::setActiveWindow(main.get());
    QAction *zoom = charts->toolButton(QStringLiteral("Zoom"));
    ASSERT_TRUE(zoom && zoom->isEnabled());
    ASSERT_TRUE(userClickToolButton(zoom));
    const QPoint at = surface->mapFrom(view, view->rect().center());
    QTest::mouseClick(surface, Qt::LeftButton, {}, at);
    settle();
    const int32_t zoomedIn = control->chartDisplay()->Zoom();

    QStringList menus;
    QTimer watcher;
    watcher.setInterval(0);
    QObject::connect(&watcher, &QTimer::timeout, [&menus] {
        QWidget *popup = QApplication::activePopupWidget();
        if (!popup || !popup->isVisible())
            return;
        QStringList items;
        for (const QAction *action : popup->actions())
            items << action->text();
        menus << items.join(u',');
        popup->close();
    });
    watcher.start();
    const QPoint centre = surface->mapFrom(view, view->rect().center());
    QTest::mousePress(surface, Qt::RightButton, {}, centre);
    QTest::mouseRelease(surface, Qt::RightButton, {}, centre);
    QCoreApplication::processEvents();
    settle();
    watcher.stop();
    EXPECT_TRUE(menus.isEmpty()) << menus.join(u';').toStdString();
    EXPECT_LT(control->chartDisplay()->Zoom(), zoomedIn);
}

// The help's list of export formats is the one the Export Chart dialog offers.
TEST_F(ChartWindowMenuTest, TheHelpNamesTheExportFormatsOffered)
{
    QStringList offered;
    charts->setSaveDialog([&offered](const QString &, const QStringList &filters, int32_t &) {
        offered = filters;
        return QString();
    });
    choose(4);
    ASSERT_FALSE(offered.isEmpty());
    QFile help(QStringLiteral(CORVANE_SOURCE_DIR "/resources/Help/printing.html"));
    ASSERT_TRUE(help.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(help.readAll());
    const QRegularExpression row(QStringLiteral("Export Chart</td><td>([^<]*)</td>"));
    const QRegularExpressionMatch found = row.match(page);
    ASSERT_TRUE(found.hasMatch());
    const QString told = found.captured(1);
    const QString filters = offered.join(u';');
    for (const char *format : {"PDF", "JPEG", "BMP", "WMF", "PNG", "GIF", "TIFF", "SVG"}) {
        SCOPED_TRACE(format);
        const QString name = QString::fromLatin1(format);
        const bool isOffered = filters.contains(name, Qt::CaseInsensitive)
                               || (name == u"JPEG" && filters.contains(QStringLiteral("*.jpg")));
        EXPECT_EQ(told.contains(QRegularExpression(QStringLiteral("\\b") + name + QStringLiteral("\\b"))), isOffered)
            << told.toStdString();
    }
}

// The comment editor has no buttons: it keeps the text when it loses the focus or closes, and
// the help tells the user so instead of sending them to an OK button.
TEST_F(ChartWindowMenuTest, TheHelpDescribesTheCommentEditorAsItIs)
{
    ctlPnFChart *control = charts->ctlChart(0);
    ChartSurfaceWidget *surface = control->vsdChartControl();
    QWidget *view = control->vsvChartControl()->viewport();
    QApplication::setActiveWindow(main.get());
    QTest::mouseMove(control->picCornerControl(), QPoint(2, 2));
    const QPoint box = surface->mapFrom(view, view->rect().center());
    QTest::mouseMove(surface, box);
    ASSERT_TRUE(control->CurrentSelection().bSelected);
    chooseInPopup(71, box);
    auto *editor = charts->findChild<frmNotes *>();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    int buttons = 0;
    for (const QAbstractButton *button : editor->findChildren<QAbstractButton *>())
        buttons += button->isVisible();
    editor->close();
    QCoreApplication::processEvents();

    QFile help(QStringLiteral(CORVANE_SOURCE_DIR "/resources/Help/chart-window.html"));
    ASSERT_TRUE(help.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(help.readAll());
    const qsizetype from = page.indexOf(QStringLiteral("id=\"comments\""));
    ASSERT_GE(from, 0);
    const QString comments = page.mid(from, page.indexOf(QStringLiteral("<h2"), from + 1) - from);
    EXPECT_EQ(comments.contains(QRegularExpression(QStringLiteral("\\bOK\\b"))), buttons > 0) << comments.toStdString();
}

// On a small screen Chart Details, kept large from a larger one, opens whole inside the window
// area beside the chart window, shrunk to the area where it must be.
TEST_F(ChartWindowMenuTest, ChartDetailsOpensInsideTheWindowArea)
{
    General::WriteIni(QStringLiteral("ChartDetails"), QStringLiteral("FormSize"), QStringLiteral("12000,10500,0,0,0"));
    main->resize(1024, 768);
    QCoreApplication::processEvents();
    choose(27);
    QMdiSubWindow *details = nullptr;
    for (QMdiSubWindow *sub : main->mdiArea()->subWindowList())
        if (qobject_cast<frmChartDetails *>(sub->widget()))
            details = sub;
    ASSERT_NE(details, nullptr);
    ASSERT_TRUE(details->isVisible());
    const QRect area = main->mdiArea()->viewport()->rect();
    EXPECT_TRUE(area.contains(details->geometry()))
        << details->x() << "," << details->y() << " " << details->width() << "x" << details->height() << " in "
        << area.width() << "x" << area.height();
}

// A quote collector's notice for the data file of the chart shown refreshes it; a notice for
// another symbol does nothing.
TEST_F(ChartWindowMenuTest, CollectorNoticeRefreshesTheChartShown)
{
    const QString folder = env.path() + QStringLiteral("/ms/");
    QDir().mkpath(folder);
    QFile data(folder + QStringLiteral("F1.DAT"));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.close();
    {
        JetDatabase db;
        ASSERT_FALSE(db.open(QDir(env.programDir()).filePath(QStringLiteral("CVN.mdb"))).has_value());
        ASSERT_FALSE(db.execute(u"INSERT INTO MetastockDirectory (sDir, nDirectDataSourceID) VALUES (?, 1)", {folder})
                         .has_value());
        ASSERT_FALSE(db.execute(u"UPDATE Charts SET sMSSymbol = 'AAA', nMSDirID = ? WHERE sCode = 'AAA'",
                                {int32_t(db.lastInsertId())})
                         .has_value());
    }
    ASSERT_FALSE(charts->tmrDisplayChart()->isActive());
    Rillfeed::RefreshChart(QStringLiteral("BBB,1;") + folder + QStringLiteral("F1.DAT"));
    EXPECT_FALSE(charts->tmrDisplayChart()->isActive());
    Rillfeed::RefreshChart(QStringLiteral("AAA,1;") + folder + QStringLiteral("F1.DAT"));
    EXPECT_TRUE(charts->tmrDisplayChart()->isActive());
    EXPECT_EQ(charts->displayRequest(), QStringLiteral("Refresh"));
}

} // namespace


// The printed page over twelve years of daily prices, with the first relative-strength chart
// printed alone in the column the window keeps for two: its picture is stretched to the
// column's height, but its labels are the main chart's size, and the year labels of either
// chart stand apart.
TEST_F(ChartWindowMenuTest, ThePrintedChartsShareOneLabelSize)
{
    {
        JetDatabase db;
        ASSERT_FALSE(db.open(QDir(env.programDir()).filePath(QStringLiteral("CVN.mdb"))).has_value());
        const QDate from(2011, 1, 3);
        for (const QString &code : {QStringLiteral("AAA"), QStringLiteral("MKT")}) {
            JetStatement id(db, QStringLiteral("SELECT nChartID FROM Charts WHERE sCode = '%1'").arg(code));
            ASSERT_TRUE(id.next());
            const int32_t chart = int32_t(id.columnInt64(0));
            ASSERT_FALSE(db.execute(u"DELETE FROM DataDaily WHERE nChartID = ?", {chart}).has_value());
            ASSERT_FALSE(db.execute(u"BEGIN TRANSACTION").has_value());
            for (QDate day = from; day < from.addYears(12); day = day.addDays(1)) {
                if (day.dayOfWeek() > 5)
                    continue;
                const double t = from.daysTo(day);
                const double close = code == QStringLiteral("AAA") ? 30 + 0.01 * t + 8 * std::sin(t / 70)
                                                                   : 100 + 10 * std::sin(t / 300);
                ASSERT_FALSE(db.execute(u"INSERT INTO DataDaily (nChartID, dteData, sngHigh, sngLow, sngClose, "
                                        u"sngVolume) VALUES (?, ?, ?, ?, ?, 1000)",
                                        {chart, OleDate::fromDate(day), close, close, close})
                                 .has_value());
            }
            ASSERT_FALSE(db.execute(u"COMMIT").has_value());
        }
    }
    for (const QSize &size : {QSize(1600, 1000), QSize(1024, 768)}) {
        SCOPED_TRACE(size.width());
        main->resize(size);
        QCoreApplication::processEvents();
        pick(QStringLiteral("BBB"));
        pick(QStringLiteral("AAA"));
        choose(16);
        const ChartPrintPage *page = charts->printPage();
        ASSERT_NE(page, nullptr);
        ASSERT_EQ(page->panes.size(), 2u);
        const ChartPrintPage::Layout placed = page->layout(QSizeF(15840, 12240));
        ASSERT_EQ(placed.charts.size(), 2u);
        // The column is twice the printed chart's own height: the rectangle's shape is not the picture's.
        const auto shape = [](const QSizeF &size) { return size.width() / size.height(); };
        const DrawSurface &rs = *page->panes[1].picture;
        ASSERT_GT(shape(QSizeF(rs.scaleWidth(), rs.scaleHeight())) / shape(placed.charts[1].size()), 1.5);

        static const QRegularExpression price(QStringLiteral("^[0-9]+[.,][0-9]+$"));
        std::vector<double> labelSize;
        for (size_t k = 0; k < page->panes.size(); ++k) {
            const DrawSurface &picture = *page->panes[k].picture;
            const double scale = ChartPrintPage::textScale(picture, placed.charts[k]);
            const double across = placed.charts[k].width() / picture.scaleWidth();
            double priceLabel = 0;
            std::vector<std::pair<double, double>> years;   // left edge and size on the page, twips
            for (const DrawSurface::Item &item : picture.items()) {
                if (item.shape != DrawSurface::Shape::Text)
                    continue;
                if (price.match(item.text).hasMatch())
                    priceLabel = std::max(priceLabel, item.textSize * scale);
                else if (item.text.count(u'\r') == 3)
                    years.emplace_back(item.x1 * across, item.textSize * scale);
            }
            ASSERT_GT(priceLabel, 0) << k;
            labelSize.push_back(priceLabel);
            std::sort(years.begin(), years.end());
            for (size_t i = 1; i < years.size(); ++i) {
                QFont font;
                font.setPixelSize(int(std::lround(years[i - 1].second)));
                EXPECT_GE(years[i].first - years[i - 1].first, QFontMetricsF(font).horizontalAdvance(u'0'))
                    << "pane " << k << ", year label " << i;
            }
        }
        // One design size: the screen's 8 pixels scaled alike for both charts.
        EXPECT_NEAR(labelSize[1] / labelSize[0], 1.0, 0.1) << labelSize[0] << " " << labelSize[1];
    }
}

// The chart window opened in a main window that fills a screen of its own, as a new user has
// it; run by ChartToolboxScreenTest on each screen, skipped in the test run's shared screen.
class ChartWindowOnScreenTest : public ChartWindowMenuTest
{
protected:
    void SetUp() override
    {
        if (qEnvironmentVariableIsEmpty("CORVANE_TEST_SCREEN"))
            GTEST_SKIP() << "needs a screen of its own";
        mainGeometry = QGuiApplication::primaryScreen()->availableGeometry();
        ChartWindowMenuTest::SetUp();
    }
};

TEST_F(ChartWindowOnScreenTest, TheToolboxLeavesTheMainChartInSight)
{
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    ASSERT_EQ(QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()),
              qEnvironmentVariable("CORVANE_TEST_SCREEN"));
    QWidget *toolbox = charts->toolbox();
    ASSERT_TRUE(toolbox && toolbox->isVisible());
    const QWidget *view = charts->ctlChart(0)->vsvChartControl()->viewport();
    const QRect chart(view->mapToGlobal(QPoint(0, 0)), view->size());
    EXPECT_FALSE(toolbox->frameGeometry().intersects(chart))
        << "toolbox " << toolbox->frameGeometry().x() << "," << toolbox->frameGeometry().y() << " "
        << toolbox->width() << "x" << toolbox->height() << ", chart to " << chart.right() << "," << chart.bottom();
    EXPECT_TRUE(QRect(QPoint(0, 0), screen).contains(toolbox->frameGeometry()));
    // A wide screen keeps the toolbox as it was.
    if (screen.width() >= 1600) {
        EXPECT_EQ(toolbox->size(), QSize(390, 220));
    }
}

TEST(ChartToolboxScreenTest, TheToolboxLeavesTheMainChartInSightOnEachScreen)
{
    for (const QSize &size : {QSize(1600, 1000), QSize(1024, 768)}) {
        SCOPED_TRACE(size.width());
        TestEnvironment env;
        const QString config = env.path() + QStringLiteral("/screen.json");
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": %1, "height": %2,
                                      "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})")
                       .arg(size.width())
                       .arg(size.height())
                       .toUtf8());
        file.close();
        SecondTestProcess child({{QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen:configfile=") + config},
                                 {QStringLiteral("CORVANE_TEST_SCREEN"),
                                  QStringLiteral("%1x%2").arg(size.width()).arg(size.height())}},
                                QStringLiteral("ChartWindowOnScreenTest.TheToolboxLeavesTheMainChartInSight"));
        ASSERT_TRUE(child.end());
        const QString output = child.said();
        EXPECT_TRUE(child.endedWell()) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
    }
}
