#include "charting/app/AppStart.h"
#include "charting/app/frmMDI.h"
#include "charting/chart/BoxScaleMessages.h"
#include "charting/chart/clsChart.h"
#include "charting/chart/annotations/ChartAnnotations.h"
#include "charting/chart/annotations/clsMovingAverage.h"
#include "charting/chart/annotations/clsMovingAverageItems.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "charting/core/LogFile.h"
#include "charting/database/DBUpdates.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/dataio/SampleCharts.h"
#include "charting/windows/ChartSurfaceWidget.h"
#include "charting/windows/ctlPnFChart.h"
#include "charting/windows/frmChartToolbox.h"
#include "charting/windows/frmMovingAverage.h"
#include "charting/windows/frmViewCharts.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/OleDate.h"
#include "platform/searchable/SearchableCombo.h"
#include "platform/settings/SettingsStore.h"
#include "tests/support/FixedClock.h"
#include "tests/support/MenuChoice.h"
#include "tests/support/QtPrinters.h"
#include "tests/charting/app/ChartCommentSteps.h"
#include "tests/charting/app/MainWindowTest.h"
#include "tests/support/WhenModal.h"
#include "tests/support/TimerTicks.h"
#include "tests/support/UserInput.h"

#include <QAction>
#include <QApplication>
#include <QStyle>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QAbstractItemView>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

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

QString setting(const char *section, const char *key)
{
    return General::ReadIni(QString::fromLatin1(section), QString::fromLatin1(key));
}

void writeSetting(const char *section, const char *key, const QString &value)
{
    General::WriteIni(QString::fromLatin1(section), QString::fromLatin1(key), value);
}

// The real main window on a program folder whose database holds two charts in a portfolio and
// a market average; the chart window opened from View > Charts with the first chart shown.
class ChartToolboxTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        ASSERT_FALSE(db.open(databasePath()).has_value());
        const double first = OleDate::fromDate(QDate(2024, 1, 2));
        aaa = addChart(QStringLiteral("AAA"), zigzag({10, 20, 15, 25, 18, 30}), first);
        bbb = addChart(QStringLiteral("BBB"), zigzag({40, 30, 36, 24, 33, 20}), first);
        index = addChart(QStringLiteral("IDX"), zigzag({50, 55, 52, 60, 56, 64}), first);
        portfolio = addPortfolio(QStringLiteral("Tech"), {aaa, bbb});
        writeSetting("ViewCharts", "PortfolioID", QString::number(portfolio));
        writeSetting("ChartOptions", "RSMarketAverage", QString::number(index));
        writeSetting("ChartOptions", "RS2MarketAverage", QString::number(index));
        writeSetting("Options", "StartupScreen", QStringLiteral("0"));
    }
    void TearDown() override
    {
        MainWindowTest::TearDown();
        QLocale::setDefault(QLocale::c());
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
        EXPECT_FALSE(db.execute(u"INSERT INTO Portfolio (sName, nDirectDataSourceID, bInvisible) VALUES (?, 0, 0)",
                                {name})
                         .has_value());
        const int32_t id = int32_t(db.lastInsertId());
        for (int32_t chart : charts)
            EXPECT_FALSE(db.execute(u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)",
                                    {id, chart})
                             .has_value());
        return id;
    }
    // One column of a chart's row as stored now.
    QVariant column(const QString &name, int32_t chart)
    {
        JetStatement query(db, QStringLiteral("SELECT ") + name + QStringLiteral(" FROM Charts WHERE nChartID = ?"));
        query.bindAll({chart});
        if (!query.next())
            return {};
        const QString text = query.columnText(0);
        return text.isNull() ? QVariant() : QVariant(text);
    }

    // Starts the program and opens the chart window through View > Charts.
    void open()
    {
        start(commandLine);
        BoxScaleMessages::setPresenter([this](const BoxScaleMessages::Message &m) { boxMessages.append(m.title); });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        openCharts();
    }
    void openCharts()
    {
        // The user reaches the menu in the active main window (a closed chart window's toolbox
        // took the activation with it).
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        ASSERT_TRUE(userChooseItem(window.get(), window->GetMenu(25)));
        charts = child<frmViewCharts>();
        ASSERT_NE(charts, nullptr);
        // A loaded machine can let the display timer fire on its own inside an event loop before
        // settle() looks at it: such a display counts as asked for too.
        displaysFired = 0;
        QObject::connect(charts->tmrDisplayChart(), &QTimer::timeout, charts, [this] { ++displaysFired; });
        toolbox = charts->toolbox();
        ASSERT_NE(toolbox, nullptr);
        if (beforePick)
            beforePick();
        // The window area delivers the first activation in its own time on a loaded machine.
        ASSERT_TRUE(waitUntil([this] { return charts->opened(); }));
        settle();
        pick(QStringLiteral("AAA"));
    }
    void closeCharts()
    {
        charts->parentWidget()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        charts = nullptr;
        toolbox = nullptr;
    }
    void pick(const QString &code)
    {
        ASSERT_GE(charts->scboCode()->findText(code), 0);
        userChoose(charts->scboCode(), code);
        settle();
    }
    // Runs a display that has been asked for; false when none was.
    bool settle()
    {
        QCoreApplication::processEvents();
        const bool firedMeanwhile = displaysFired > 0;
        displaysFired = 0;
        if (!charts->tmrDisplayChart()->isActive())
            return firedMeanwhile;
        EXPECT_TRUE(waitForTick(charts->tmrDisplayChart()));
        QCoreApplication::processEvents();
        displaysFired = 0;
        return true;
    }
    // A click on the chart window's Refresh button, and the display it asks for.
    void clickRefresh()
    {
        QToolButton *refresh = nullptr;
        for (QToolButton *button : charts->findChildren<QToolButton *>())
            if (button->defaultAction() && button->defaultAction()->objectName() == QStringLiteral("Refresh"))
                refresh = button;
        ASSERT_NE(refresh, nullptr);
        QTest::mouseClick(refresh, Qt::LeftButton);
        EXPECT_TRUE(settle());
    }
    // The chart window opened with relative strength on: its first display asks for a market
    // average and shows the toolbox, hidden until then, at its relative-strength page.
    void expectAskedForAMarketAverage()
    {
        writeSetting("frmViewCharts", "ViewChartToolbox", QStringLiteral("False"));
        beforePick = [this] {
            hiddenBeforeThePick = !toolbox->isVisible();
            charts->setMessageHandler([this](const QString &, const QString &title) { told << title; });
        };
        open();
        EXPECT_TRUE(hiddenBeforeThePick);
        EXPECT_EQ(told, QStringList{QStringLiteral("Select Market Average")});
        EXPECT_TRUE(window->GetMenu(42)->isChecked());
        EXPECT_TRUE(toolbox->isVisible());
        EXPECT_EQ(toolbox->currentPage(), int(frmChartToolbox::RSPage));
    }
    // Makes the toolbox the active window with the focus in the control, as a click would.
    void focus(QWidget *control)
    {
        toolbox->show();
        toolbox->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(toolbox));
        toolbox->tabToolbox()->setCurrentWidget(control->parentWidget());
        control->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
    }
    // The user moves on to the next control of the toolbox that takes the focus: it leaves this one.
    void leave(QWidget *control)
    {
        // Where the keyboard has gone elsewhere meanwhile, the user clicks back into the control
        // first.
        if (QWidget *now = QApplication::focusWidget(); now != control && !control->isAncestorOf(now))
            focus(control);
        QWidget *had = QApplication::focusWidget();
        ASSERT_TRUE(had == control || control->isAncestorOf(had));
        QWidget *next = control->nextInFocusChain();
        while (next != control
               && (control->isAncestorOf(next) || next->window() != control->window() || !next->isVisible()
                   || !next->isEnabled() || !(next->focusPolicy() & Qt::TabFocus)))
            next = next->nextInFocusChain();
        ASSERT_NE(next, control);
        next->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ASSERT_NE(QApplication::focusWidget(), had);
    }
    void typeAndEnter(SearchableCombo *combo, const QString &text)
    {
        focus(combo);
        userTypeAndEnter(combo, text);
    }

    QStringList boxMessages;
    JetDatabase db;
    int32_t aaa = 0, bbb = 0, index = 0, portfolio = 0;
    frmViewCharts *charts = nullptr;
    int displaysFired = 0;
    frmChartToolbox *toolbox = nullptr;
    std::function<void()> beforePick;
    // The program's command line for open().
    QString commandLine;
    // What the chart window told through its message handler, and whether the toolbox was
    // hidden before the first pick.
    QStringList told;
    bool hiddenBeforeThePick = false;
};

} // namespace

TEST_F(ChartToolboxTest, ViewChartToolboxShowsAndHidesItWithTheChartWindow)
{
    open();
    QAction *item = window->GetMenu(42);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_TRUE(item->isChecked());
    EXPECT_TRUE(toolbox->isVisible());
    EXPECT_EQ(toolbox->windowTitle(), QStringLiteral("Chart Toolbox"));
    EXPECT_EQ(toolbox->lblChartNo()->text(), QStringLiteral("Chart 1 of 2"));

    ASSERT_TRUE(userChooseItem(window.get(), item));
    EXPECT_FALSE(toolbox->isVisible());
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(setting("frmViewCharts", "ViewChartToolbox"), QStringLiteral("False"));
    ASSERT_TRUE(userChooseItem(window.get(), item));
    EXPECT_TRUE(toolbox->isVisible());
    EXPECT_EQ(setting("frmViewCharts", "ViewChartToolbox"), QStringLiteral("True"));

    // The close box puts it away and takes the tick; the stored choice stays.
    toolbox->close();
    EXPECT_FALSE(toolbox->isVisible());
    EXPECT_FALSE(item->isChecked());
    EXPECT_EQ(setting("frmViewCharts", "ViewChartToolbox"), QStringLiteral("True"));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_F2);
    EXPECT_TRUE(toolbox->isVisible());
    EXPECT_TRUE(item->isChecked());

    // Another child window active, or the chart window minimised: hidden.
    QMdiSubWindow *chartsWindow = window->mdiArea()->currentSubWindow();
    ASSERT_TRUE(userChooseMenu(window.get(), {u"&Tools"_qs, u"&Setup Grid Paper..."_qs}));
    EXPECT_FALSE(toolbox->isVisible());
    EXPECT_FALSE(item->isEnabled());
    window->mdiArea()->setActiveSubWindow(chartsWindow);
    EXPECT_TRUE(toolbox->isVisible());
    EXPECT_TRUE(item->isEnabled());
    chartsWindow->showMinimized();
    QCoreApplication::processEvents();
    EXPECT_FALSE(toolbox->isVisible());
    chartsWindow->showNormal();
    window->mdiArea()->setActiveSubWindow(chartsWindow);
    QCoreApplication::processEvents();
    EXPECT_TRUE(toolbox->isVisible());
}

TEST_F(ChartToolboxTest, EveryPageChangeAsksForItsRedrawAndSavesTheRow)
{
    const FixedClock clock(QDateTime(QDate(2024, 3, 4), QTime(9, 30)));
    open();
    struct Case
    {
        const char *name;
        std::function<void()> change;
        const char *request;   // the display asked for
    };
    const Case cases[] = {
        {"box setting", [&] { typeAndEnter(toolbox->scboBoxSetting(), QStringLiteral("2")); }, "MainChartOnly"},
        {"reversal", [&] {
             QComboBox *list = toolbox->cboReversalBoxes();
             userChoose(list, list->itemText(list->findData(5)));
         }, ""},
        {"data series", [&] {
             SearchableCombo *list = toolbox->scboDataSeries();
             userChoose(list, list->itemText(list->findEntryData(3)));
         }, ""},
        {"market average", [&] {
             userChoose(toolbox->scboMarketAverage(0), QStringLiteral("BBB Ltd"));
         }, "RelStrengthChartOnly"},
        {"ratio multiplier", [&] {
             focus(toolbox->txtRatioMultiplier(0));
             toolbox->txtRatioMultiplier(0)->setText(QStringLiteral("2.5"));
             leave(toolbox->txtRatioMultiplier(0));
         }, "RelStrengthChartOnly"},
        {"from date", [&] { typeAndEnter(toolbox->scboDateFrom(), QStringLiteral("1 Week Ago")); }, ""},
    };
    // The asked-for display is held back until its request is read: a pick through the keys lets
    // events run, in which the display timer of a millisecond would fire first. Due again, the
    // timer fires and the display runs.
    QTimer *display = charts->tmrDisplayChart();
    const int due = display->interval();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settle();
        display->setInterval(600000);
        c.change();
        EXPECT_TRUE(display->isActive());
        EXPECT_EQ(charts->displayRequest(), QString::fromLatin1(c.request));
        display->setInterval(due);
        settle();
    }
    // Automatic saving wrote the chart's own row; the program-wide choices went to the settings.
    EXPECT_EQ(column(QStringLiteral("nBoxValue"), aaa), QVariant(QStringLiteral("20000")));
    EXPECT_EQ(column(QStringLiteral("nReversalBoxes"), aaa), QVariant(QStringLiteral("5")));
    EXPECT_EQ(clsCVNOptions::current()->nChartDataSeries, 3);
    EXPECT_EQ(charts->rsChartID(0), bbb);
    EXPECT_EQ(setting("ChartOptions", "RatioMultiplier"), QStringLiteral("2"));
    EXPECT_EQ(toolbox->DateFrom(), OleDate::fromDate(QDate(2024, 2, 26)));

    // An invalid box setting shows the box-scale message and changes nothing.
    const QString shown = toolbox->scboBoxSetting()->currentText();
    display->setInterval(600000);
    typeAndEnter(toolbox->scboBoxSetting(), QStringLiteral("nonsense"));
    EXPECT_EQ(boxMessages.size(), 1);
    EXPECT_FALSE(charts->tmrDisplayChart()->isActive());
    EXPECT_EQ(column(QStringLiteral("nBoxValue"), aaa), QVariant(QStringLiteral("20000")));
    EXPECT_EQ(toolbox->scboBoxSetting()->currentText(), shown);
}

TEST_F(ChartToolboxTest, RatioMultiplierRefusesWhatIsNoWholeNumberAboveZero)
{
    open();
    struct Case { const char *typed; const char *stored; bool refused; };
    const Case cases[] = {
        {"0.6", "1", false}, {"2.5", "2", false}, {"0", "2", true}, {"-5", "2", true},
        {"abc", "2", true}, {"0.4", "2", true}, {"9999999999", "2", true},
    };
    QLineEdit *ratio = toolbox->txtRatioMultiplier(0);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        focus(ratio);
        ratio->setText(QString::fromLatin1(c.typed));
        QString title;
        if (c.refused)
            whenModal([&](QWidget *box) {
                title = box->windowTitle();
                static_cast<QMessageBox *>(box)->accept();
            });
        leave(ratio);
        EXPECT_EQ(title, c.refused ? QStringLiteral("Invalid Ratio Multiplier") : QString());
        EXPECT_EQ(setting("ChartOptions", "RatioMultiplier"), QString::fromLatin1(c.stored));
        if (c.refused) {
            EXPECT_EQ(ratio->text(), QString::fromLatin1(c.stored));
        }
        settle();
    }
}

TEST_F(ChartToolboxTest, ManualSavingWritesTheRowOnlyThroughTheSaveButton)
{
    open();
    clsCVNOptions::current()->nChartSaving = 2;
    window->SendRefresh(5, true, nullptr, nullptr);
    settle();
    QAction *save = charts->toolButton(QStringLiteral("Save"));
    ASSERT_NE(save, nullptr);
    EXPECT_TRUE(save->isVisible());

    QComboBox *reversal = toolbox->cboReversalBoxes();
    userChoose(reversal, reversal->itemText(reversal->findData(7)));
    EXPECT_EQ(column(QStringLiteral("nReversalBoxes"), aaa), QVariant(QStringLiteral("3")));
    EXPECT_TRUE(save->isEnabled());
    // The next display draws with the toolbox's setting and keeps it.
    settle();
    EXPECT_EQ(toolbox->ReversalBoxes(), 7);

    ASSERT_TRUE(userClickToolButton(save));
    EXPECT_EQ(column(QStringLiteral("nReversalBoxes"), aaa), QVariant(QStringLiteral("7")));
    EXPECT_FALSE(save->isEnabled());
    // A new chart picked takes its own settings and leaves Save off.
    userChoose(reversal, reversal->itemText(reversal->findData(1)));
    EXPECT_TRUE(save->isEnabled());
    pick(QStringLiteral("BBB"));
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(toolbox->ReversalBoxes(), 3);

    clsCVNOptions::current()->nChartSaving = 1;
    window->SendRefresh(5, true, nullptr, nullptr);
    EXPECT_FALSE(save->isVisible());
}

TEST_F(ChartToolboxTest, BullishPercentRowKeepsItsRelativeStrengthBoxColumns)
{
    ASSERT_FALSE(db.execute(u"UPDATE Charts SET nRSBoxValue = 30000 WHERE nChartID = ? OR nChartID = ?",
                            {aaa, bbb}).has_value());
    ASSERT_FALSE(db.execute(u"UPDATE Charts SET bBullishPChart = 1 WHERE nChartID = ?", {bbb}).has_value());
    open();
    for (const auto &[code, chart, expected] :
         {std::tuple{"AAA", aaa, "50000"}, std::tuple{"BBB", bbb, "30000"}}) {
        SCOPED_TRACE(code);
        pick(QString::fromLatin1(code));
        typeAndEnter(toolbox->scboRSBoxSetting(0), QStringLiteral("5"));
        EXPECT_EQ(column(QStringLiteral("nRSBoxValue"), chart), QVariant(QString::fromLatin1(expected)));
        settle();
    }
}

// Relative strength switched off after it was shown: its pages stay in the toolbox, but a change
// to another chart must leave that chart's market average, ratio and box setting alone.
TEST_F(ChartToolboxTest, ChartWithRelativeStrengthOffKeepsItsOwnRelativeStrengthColumns)
{
    ASSERT_FALSE(db.execute(u"UPDATE Charts SET nRSMarketAverage = ?, nRSRatioMultiplier = 500, "
                            u"nRSBoxValue = 30000 WHERE nChartID = ?",
                            {aaa, bbb}).has_value());
    open();
    clsCVNOptions::current()->bSaveRSMarketAverage = true;
    clsCVNOptions::current()->bSaveRSRatioMultiplier = true;
    typeAndEnter(toolbox->scboRSBoxSetting(0), QStringLiteral("7"));
    settle();
    ASSERT_TRUE(userChooseItem(window.get(), window->GetMenu(32)));
    settle();
    ASSERT_FALSE(charts->showRS(0));
    ASSERT_TRUE(toolbox->isPageVisible(frmChartToolbox::RSPage));

    pick(QStringLiteral("BBB"));
    typeAndEnter(toolbox->scboBoxSetting(), QStringLiteral("3"));
    settle();
    EXPECT_EQ(column(QStringLiteral("nBoxValue"), bbb), QVariant(QStringLiteral("30000")));
    EXPECT_EQ(column(QStringLiteral("nRSMarketAverage"), bbb), QVariant(QString::number(aaa)));
    EXPECT_EQ(column(QStringLiteral("nRSRatioMultiplier"), bbb), QVariant(QStringLiteral("500")));
    EXPECT_EQ(column(QStringLiteral("nRSBoxValue"), bbb), QVariant(QStringLiteral("30000")));
}

TEST_F(ChartToolboxTest, DateChoicesComeBackFromTheSettingsOfEveryVersion)
{
    struct Case
    {
        const char *name, *from2, *from, *oldText, *expected;
        bool oldTextCleared;
    };
    const Case cases[] = {
        {"code", "5", "", "", "1 Month Ago", false},
        {"typed date", "1-Jan-01", "", "", "1-Jan-01", false},
        {"earlier key", "", "1 Week Ago", "", "1 Week Ago", false},
        {"oldest key", "", "", "2 Weeks Ago", "2 Weeks Ago", true},
        {"nothing stored", "", "", "", "", false},
        {"damaged code", "77", "", "", "", false},
    };
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        closeCharts();
        writeSetting("ChartToolbox", "DateFrom2", QString::fromLatin1(c.from2));
        writeSetting("ChartToolbox", "DateFrom", QString::fromLatin1(c.from));
        writeSetting("frmViewCharts", "DataRestrictionsText", QString::fromLatin1(c.oldText));
        openCharts();
        EXPECT_EQ(toolbox->scboDateFrom()->currentText(), QString::fromLatin1(c.expected));
        EXPECT_FALSE(charts->tmrDisplayChart()->isActive());
        if (c.oldTextCleared) {
            EXPECT_EQ(setting("frmViewCharts", "DataRestrictionsText"), QString());
        }
    }
    // The restriction in force is the chosen entry's; an unknown code restricts nothing.
    EXPECT_EQ(toolbox->DateFrom(), 0.0);

    // A typed date and Enter: one redraw, and leaving the box asks for none.
    settle();
    typeAndEnter(toolbox->scboDateFrom(), QStringLiteral("1-Jan-01"));
    EXPECT_TRUE(settle());
    leave(toolbox->scboDateFrom());
    EXPECT_FALSE(settle());
    EXPECT_EQ(toolbox->DateFrom(), OleDate::fromDate(QDate(2001, 1, 1)));
    // The same text in other letter case is no change.
    typeAndEnter(toolbox->scboDateTo(), QStringLiteral("1 Day Ago"));
    EXPECT_TRUE(settle());
    typeAndEnter(toolbox->scboDateTo(), QStringLiteral("1 DAY AGO"));
    EXPECT_FALSE(settle());
    typeAndEnter(toolbox->scboDateTo(), QStringLiteral("(None)"));
    EXPECT_TRUE(settle());

    closeCharts();
    EXPECT_EQ(setting("ChartToolbox", "DateFrom2"), QStringLiteral("1-Jan-01"));
    EXPECT_EQ(setting("ChartToolbox", "DateTo2"), QStringLiteral("0"));
}

TEST_F(ChartToolboxTest, LastValuesBoxShowsTheLastBarWithABoldFirstLine)
{
    open();
    const double day = OleDate::fromDate(QDate(2024, 3, 5));
    struct Case
    {
        const char *name;
        double date;
        QVariant close, volume;
        bool bullishP;
        QVariant rs1, rs2;
        QStringList shown, absent;
    };
    const Case cases[] = {
        {"no bar", 0, 30.0, 1000, false, {}, {}, {}, {QStringLiteral("Bullish")}},
        {"midnight", day, 30.0, 1234567, false, {}, {}, {QStringLiteral("3/5/24  Open"), QStringLiteral("1,234,567")},
         {QStringLiteral("RS")}},
        {"intraday", day + 10.5 / 24, 30.0, {}, false, {}, {}, {QStringLiteral("3/5/24 10:30"), QStringLiteral("Volume N/A")}, {}},
        {"volume 0", day, 30.0, 0, false, {}, {}, {QStringLiteral("Volume \n")}, {QStringLiteral("Volume 0")}},
        {"bullish percent", day, 62.5, {}, true, {}, {}, {QStringLiteral("Close 62.50%")}, {}},
        {"both relative strengths", day, 30.0, 5, false, 1.5, 2.5, {QStringLiteral("\nRS: 1.5"), QStringLiteral(", RS2: 2.5")}, {}},
        {"second only", day, 30.0, 5, false, {}, 2.5, {QStringLiteral("Volume 5, RS2: 2.5")}, {QStringLiteral("RS:")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        toolbox->SetInfo(QStringLiteral("Bullish"), c.date, 10.0, 40.0, 5.0, c.close, c.volume, c.bullishP, c.rs1, c.rs2);
        const QString text = toolbox->txtInfo()->toPlainText() + u'\n';
        if (c.date == 0) {
            EXPECT_TRUE(toolbox->txtInfo()->toPlainText().isEmpty());
            continue;
        }
        for (const QString &part : c.shown)
            EXPECT_TRUE(text.contains(part)) << text.toStdString();
        for (const QString &part : c.absent)
            EXPECT_FALSE(text.contains(part)) << text.toStdString();
        const QTextBlock first = toolbox->txtInfo()->document()->firstBlock();
        EXPECT_EQ(first.text(), QStringLiteral("Chart state: Bullish"));
        EXPECT_EQ(first.charFormat().fontWeight() >= QFont::Bold || first.begin().fragment().charFormat().fontWeight() >= QFont::Bold, true);
        EXPECT_LT(first.next().begin().fragment().charFormat().fontWeight(), int(QFont::Bold));
        EXPECT_FALSE(toolbox->txtInfo()->textCursor().hasSelection());
    }
    // The display fills it from the chart shown.
    pick(QStringLiteral("BBB"));
    EXPECT_TRUE(toolbox->txtInfo()->toPlainText().startsWith(QStringLiteral("Chart state: Bearish")));
}

TEST_F(ChartToolboxTest, MovingAveragesAreAddedEditedAndDeletedThroughTheDialog)
{
    open();
    // Answers the moving-average dialog: the boxes typed and OK, or Cancel.
    const auto answer = [](const char *boxes) {
        whenModal([boxes](QWidget *window) {
            auto *dialog = qobject_cast<frmMovingAverage *>(window);
            ASSERT_NE(dialog, nullptr);
            if (!boxes) {
                dialog->cmdCancel()->click();
                return;
            }
            dialog->txtBoxes()->setText(QString::fromLatin1(boxes));
            dialog->cmdOK()->click();
        });
    };
    QListWidget *list = toolbox->lstMA();
    EXPECT_EQ(list->count(), 0);

    // Edit and Delete with nothing chosen say so.
    QString title;
    whenModal([&](QWidget *box) {
        title = box->windowTitle();
        static_cast<QMessageBox *>(box)->accept();
    });
    toolbox->cmdMAEdit()->click();
    EXPECT_EQ(title, QStringLiteral("No Moving Average Selected"));

    answer("20");
    toolbox->cmdMAAdd()->click();
    answer("30");
    userClick(toolbox->cmdMAAdd());
    ASSERT_EQ(list->count(), 2);
    EXPECT_TRUE(list->item(1)->text().startsWith(QStringLiteral("30")));
    EXPECT_EQ(charts->MovingAverages()->Items().size(), 2u);
    // Under automatic refreshing as well, the averages wait for the user's Refresh: the chart is
    // bound to them but not drawn, the Refresh button blinks and the line tool waits with it.
    ASSERT_EQ(clsCVNOptions::current()->nChartRefreshing, 2);
    EXPECT_TRUE(settle());
    EXPECT_TRUE(charts->refreshPending());
    EXPECT_TRUE(charts->tmrRefresh()->isActive());
    EXPECT_FALSE(charts->toolButton(QStringLiteral("TrendLine"))->isEnabled());
    EXPECT_FALSE(charts->ctlChart(0)->Chart()->noPoints()) << "the chart as drawn stays";
    // The Refresh button draws them.
    ASSERT_NO_FATAL_FAILURE(clickRefresh());
    EXPECT_FALSE(charts->refreshPending());
    EXPECT_FALSE(charts->tmrRefresh()->isActive());
    EXPECT_GT(charts->ctlChart(0)->Chart()->store().pointCount(), 3);
    EXPECT_TRUE(charts->toolButton(QStringLiteral("TrendLine"))->isEnabled());
    // Cancelled: nothing added, a redraw all the same.
    answer(nullptr);
    toolbox->cmdMAAdd()->click();
    EXPECT_EQ(list->count(), 2);
    EXPECT_TRUE(settle());

    // Edit changes the line in place; a double click does the same.
    list->setCurrentRow(0);
    answer("25");
    toolbox->cmdMAEdit()->click();
    EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("25")));
    answer("26");
    const QPoint first = list->visualItemRect(list->item(0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first);
    EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("26")));
    settle();

    // Delete asks; No keeps the line, Yes removes it.
    list->setCurrentRow(0);
    whenModal([](QWidget *box) { static_cast<QMessageBox *>(box)->button(QMessageBox::No)->click(); });
    toolbox->cmdMADelete()->click();
    EXPECT_EQ(list->count(), 2);
    EXPECT_FALSE(settle());
    whenModal([](QWidget *box) { static_cast<QMessageBox *>(box)->button(QMessageBox::Yes)->click(); });
    toolbox->cmdMADelete()->click();
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->data(Qt::UserRole).toInt(), 1);
    EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("30")));
    EXPECT_TRUE(settle());

    // The switches store their flags and ask for a redraw.
    toolbox->chkShowMA()->click();
    EXPECT_EQ(General::ReadIni(clsMovingAverageItems::kSection, clsMovingAverageItems::kShowKey), QStringLiteral("False"));
    EXPECT_TRUE(settle());
}

// A chart with a trend line and a comment: a moving average added on the MA tab, and the averages
// then hidden, wait for the user's Refresh, and until then the picture stays as it was drawn, the
// line and the comment included. The Refresh draws the average with them.
TEST_F(ChartToolboxTest, MovingAveragesChangedWaitForRefreshWithTheChartLeftAsDrawn)
{
    // Lines drawn by the user only.
    beforePick = [] { clsCVNOptions::current()->bAutoPlotTrendLines = false; };
    open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ctlPnFChart *control = charts->ctlChart(0);
    ChartSurfaceWidget *surface = control->vsdChartControl();
    QWidget *view = control->vsvChartControl()->viewport();
    // A line dragged across the chart with the trend-line tool, and a comment on a box.
    const QPoint from = surface->mapFrom(view, QPoint(view->width() / 4, view->height() / 2));
    const QPoint to = from + QPoint(view->width() / 3, -view->height() / 6);
    QTest::mouseMove(surface, from);
    QTest::mousePress(surface, Qt::LeftButton, {}, from);
    QTest::mouseMove(surface, (from + to) / 2);
    QTest::mouseMove(surface, to);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, to);
    ASSERT_EQ(charts->annotationsOf(control->Chart())->mobjLines().TotLines(), 1);
    ASSERT_NO_FATAL_FAILURE(addCommentThroughThePopUp(*window, *charts, view->rect().center(), QStringLiteral("Base")));
    const auto comment = [&] { return surface->findChild<QPlainTextEdit *>(QStringLiteral("txtNote1")); };
    ASSERT_NE(comment(), nullptr);
    // The picture as the user sees it, the pointer away from the chart.
    const auto picture = [&] {
        QTest::mouseMove(control->picCornerControl(), QPoint(2, 2));
        QCoreApplication::processEvents();
        return surface->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage drawn = picture();
    const clsChart *shown = control->Chart();

    const QPoint maTab = toolbox->tabToolbox()->tabBar()->tabRect(frmChartToolbox::MAPage).center();
    QTest::mouseClick(toolbox->tabToolbox()->tabBar(), Qt::LeftButton, {}, maTab);
    ASSERT_EQ(toolbox->tabToolbox()->currentIndex(), int(frmChartToolbox::MAPage));
    whenModal([](QWidget *dialog) {
        auto *average = qobject_cast<frmMovingAverage *>(dialog);
        ASSERT_NE(average, nullptr);
        average->txtBoxes()->selectAll();
        QTest::keyClicks(average->txtBoxes(), QStringLiteral("2"));
        userClick(average->cmdOK());
    });
    userClick(toolbox->cmdMAAdd());
    ASSERT_EQ(toolbox->lstMA()->count(), 1);
    EXPECT_TRUE(settle());
    const auto expectWaitingWithThePictureAsDrawn = [&](const char *after) {
        SCOPED_TRACE(after);
        EXPECT_TRUE(charts->refreshPending());
        EXPECT_TRUE(charts->tmrRefresh()->isActive());
        EXPECT_FALSE(charts->toolButton(QStringLiteral("Zoom"))->isEnabled());
        EXPECT_FALSE(charts->toolButton(QStringLiteral("TrendLine"))->isEnabled());
        EXPECT_EQ(control->Chart(), shown);
        ChartAnnotations *annotations = charts->annotationsOf(control->Chart());
        ASSERT_NE(annotations, nullptr);
        EXPECT_EQ(annotations->mobjLines().TotLines(), 1);
        ASSERT_NE(comment(), nullptr);
        EXPECT_TRUE(comment()->isVisible());
        EXPECT_TRUE(picture() == drawn);
    };
    expectWaitingWithThePictureAsDrawn("the average added");
    userClick(toolbox->chkShowMA());
    userClick(toolbox->chkShowMA());
    EXPECT_TRUE(settle());
    expectWaitingWithThePictureAsDrawn("the averages hidden and shown again");

    // The Refresh draws the chart anew, with the average, the line and the comment.
    ASSERT_NO_FATAL_FAILURE(clickRefresh());
    EXPECT_FALSE(charts->refreshPending());
    EXPECT_TRUE(charts->toolButton(QStringLiteral("TrendLine"))->isEnabled());
    EXPECT_EQ(charts->annotationsOf(control->Chart())->mobjLines().TotLines(), 1);
    ASSERT_NE(comment(), nullptr);
    EXPECT_TRUE(comment()->isVisible());
    EXPECT_FALSE(picture() == drawn) << "the average drawn";
}

TEST_F(ChartToolboxTest, NotesAreStoredAsTypedForTheChartShown)
{
    open();
    QPlainTextEdit *notes = toolbox->txtNotes();
    focus(notes);
    notes->setPlainText(QStringLiteral("It's `quoted' and \"double\"; DROP TABLE Charts"));
    leave(notes);
    EXPECT_EQ(column(QStringLiteral("sNotes"), aaa),
              QVariant(QStringLiteral("It's `quoted' and \"double\"; DROP TABLE Charts")));

    // Ctrl+C in the notes copies their text; it does not go to the chart window.
    notes->selectAll();
    QTest::keyClick(notes, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), notes->toPlainText());

    // Another chart shows its own (empty) notes, and the first comes back unchanged.
    pick(QStringLiteral("BBB"));
    EXPECT_EQ(notes->toPlainText(), QString());
    pick(QStringLiteral("AAA"));
    EXPECT_EQ(notes->toPlainText(), QStringLiteral("It's `quoted' and \"double\"; DROP TABLE Charts"));

    // The chart window's unload saves the note.
    notes->setPlainText(QStringLiteral("last words"));
    closeCharts();
    EXPECT_EQ(column(QStringLiteral("sNotes"), aaa), QVariant(QStringLiteral("last words")));
}

TEST_F(ChartToolboxTest, FunctionKeysGoToTheChartWindowAndEscapeAborts)
{
    open();
    settle();
    focus(toolbox->txtNotes());
    QTest::keyClick(toolbox->txtNotes(), Qt::Key_F5);
    EXPECT_EQ(charts->displayRequest(), QStringLiteral("Refresh"));
    EXPECT_TRUE(settle());
    EXPECT_FALSE(settle());

    // A disabled chart window takes nothing.
    focus(toolbox->txtNotes());
    charts->setEnabled(false);
    QTest::keyClick(toolbox->txtNotes(), Qt::Key_F5);
    EXPECT_FALSE(settle());
    charts->setEnabled(true);

    CorvaneGen::gbAbort = false;
    focus(toolbox->txtNotes());
    QTest::keyClick(toolbox->txtNotes(), Qt::Key_Escape);
    EXPECT_TRUE(CorvaneGen::gbAbort);
    CorvaneGen::gbAbort = false;
}

TEST_F(ChartToolboxTest, RefreshWindowsReloadsTheMarketAveragesWhenForced)
{
    open();
    EXPECT_TRUE(toolbox->RefreshForm(3, false));
    addChart(QStringLiteral("NEW"), {1, 2, 3}, OleDate::fromDate(QDate(2024, 1, 2)));
    EXPECT_EQ(toolbox->scboMarketAverage(0)->findText(QStringLiteral("NEW Ltd")), -1);
    ASSERT_TRUE(userChooseMenu(window.get(), {u"&View"_qs, u"Refresh &Windows"_qs}));
    EXPECT_GE(toolbox->scboMarketAverage(0)->findText(QStringLiteral("NEW Ltd")), 0);
    EXPECT_GE(toolbox->scboMarketAverage(1)->findText(QStringLiteral("NEW Ltd")), 0);
    // Messages it has nothing to do with.
    for (int32_t message : {2, 6, 8})
        EXPECT_FALSE(toolbox->RefreshForm(message, false)) << message;
}

TEST_F(ChartToolboxTest, PlacementAndPageComeBackInsideTheScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    struct Case
    {
        const char *name, *top, *left, *page;
        int x, y, expectedPage;
    };
    // The toolbox's size on this screen: no wider than a narrow screen's relative-strength column.
    const int w = std::clamp(int(QGuiApplication::primaryScreen()->availableGeometry().width() * 0.3), 3705 / 15, 5850 / 15);
    const int h = 3300 / 15;
    // Pulled back, the whole window stands inside, its title bar and borders too: no window
    // system frames it here, so the style's stand for them.
    const QStyle *style = QApplication::style();
    const int border = style->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const QSize framed(w + 2 * border, h + style->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * border);
    constexpr int byDefault = std::numeric_limits<int>::min();
    const Case cases[] = {
        {"nothing stored", "", "", "", byDefault, byDefault, 0},
        {"off the bottom right", "999999", "999999", "5", screen.width() - framed.width(),
         screen.height() - framed.height(), 5},
        {"off the top left stays", "-300", "-150", "9", -10, -20, 0},
        {"no numbers", "abc", "x", "-1", byDefault, byDefault, 0},
    };
    open();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        closeCharts();
        writeSetting("frmChartToolbox", "Top", QString::fromLatin1(c.top));
        writeSetting("frmChartToolbox", "Left", QString::fromLatin1(c.left));
        writeSetting("ChartOptions", "CurToolboxTab", QString::fromLatin1(c.page));
        openCharts();
        EXPECT_EQ(toolbox->currentPage(), c.expectedPage);
        EXPECT_EQ(toolbox->size(), QSize(w, h));
        if (c.x != byDefault) {
            EXPECT_EQ(toolbox->pos(), QPoint(screen.left() + c.x, screen.top() + c.y));
            continue;
        }
        // By default at the bottom right of the window area, clear of the chart window's bar
        // with its buttons and chart counter.
        const QWidget *viewport = window->mdiArea()->viewport();
        const QRect area(viewport->mapToGlobal(QPoint(0, 0)), viewport->size());
        const QRect bar(charts->mapToGlobal(QPoint(0, 0)), QSize(charts->width(), 30));
        const QRect placed(toolbox->pos(), QSize(w, h));
        EXPECT_TRUE(area.contains(placed)) << placed.x() << ',' << placed.y() << " in " << area.width() << 'x' << area.height();
        EXPECT_FALSE(placed.intersects(bar));
    }
    EXPECT_EQ(toolbox->txtRatioMultiplier(0)->text(), QStringLiteral("1000"));
}

TEST_F(ChartToolboxTest, MissingMarketAverageOpensTheRelativeStrengthPage)
{
    writeSetting("ChartOptions", "RSMarketAverage", QStringLiteral("0"));
    expectAskedForAMarketAverage();
}

// A fresh profile, where no market average was ever chosen, takes the shipped S&P 500 sample:
// the relative-strength pane shows against it and no chart change asks for one.
TEST_F(ChartToolboxTest, AFreshProfileTakesTheSampleIndexAsItsMarketAverage)
{
    QString error;
    ASSERT_TRUE(SampleCharts::addSampleCharts(databasePath(), QStringLiteral(CORVANE_SOURCE_DIR "/resources/samples"),
                                              &error))
        << error.toStdString();
    SettingsStore::corvane().remove(QStringLiteral("ChartOptions"), QStringLiteral("RSMarketAverage"));
    SettingsStore::corvane().remove(QStringLiteral("ChartOptions"), QStringLiteral("RSMarketAverageCode"));
    beforePick = [this] {
        charts->setMessageHandler([this](const QString &, const QString &title) { told << title; });
    };
    open();
    pick(QStringLiteral("BBB"));
    EXPECT_TRUE(told.isEmpty()) << told.join(u'|').toStdString();
    JetStatement sample(db, u"SELECT nChartID FROM Charts WHERE sCode = 'SP500'");
    ASSERT_TRUE(sample.next());
    EXPECT_EQ(setting("ChartOptions", "RSMarketAverage"), QString::number(sample.columnInt64(0)));
    EXPECT_EQ(setting("ChartOptions", "RSMarketAverageCode"), QStringLiteral("SP500"));
    EXPECT_EQ(toolbox->scboMarketAverage(0)->currentText(), QStringLiteral("S&P 500 (Sample)"));
}

// With the debug-logging switch the session log follows each display and each look-up of a
// chart's own row.
TEST_F(ChartToolboxTest, DebugLoggingFollowsTheDisplayAndTheLookUps)
{
    commandLine = QStringLiteral("-DEBUGLOGGING");
    open();
    // The traced display and look-ups found the picked chart and drew it.
    clsChart *chart = charts->ctlChart(0)->Chart();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->GetChartCode(), QStringLiteral("AAA"));
    QFile log(LogFile::LogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    const QString text = QString::fromUtf8(log.readAll());
    for (const char *line : {"Starting DisplayChart call for chart index: 0", "Finished DisplayChart call for chart index: 0",
                             "Starting DisplayChart call for chart index: 1", "Finished All DisplayChart calls",
                             "Calling oRSList.Find from GetHardChartIDDo vnChartIDSoft = ",
                             "Finished calling oRSList.Find from GetHardChartIDDo bFound = True"})
        EXPECT_TRUE(text.contains(QString::fromLatin1(line))) << line;
}

// The chart window's own placement: maximised at first, then as the user left it.
TEST_F(ChartToolboxTest, ChartWindowComesBackWhereItWasLeft)
{
    open();
    auto *frame = qobject_cast<QMdiSubWindow *>(charts->parentWidget());
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isMaximized());

    frame->showNormal();
    const QRect placed(20, 30, 700, 500);
    frame->setGeometry(placed);
    closeCharts();
    EXPECT_FALSE(setting("ViewCharts", "FormSize").isEmpty());
    openCharts();
    frame = qobject_cast<QMdiSubWindow *>(charts->parentWidget());
    EXPECT_FALSE(frame->isMaximized());
    EXPECT_EQ(frame->geometry(), placed);

    frame->showMaximized();
    closeCharts();
    openCharts();
    EXPECT_TRUE(qobject_cast<QMdiSubWindow *>(charts->parentWidget())->isMaximized());
}

// Under manual refreshing a display draws nothing until Refresh, but the page can be printed,
// exported, copied and mailed as soon as a chart is chosen.
TEST_F(ChartToolboxTest, ManualRefreshOffersThePageCommandsAtOnce)
{
    beforePick = [] { clsCVNOptions::current()->nChartRefreshing = 1; };
    open();
    for (int32_t item : {4, 10, 12, 16, 57})
        EXPECT_TRUE(window->GetMenu(item)->isEnabled()) << item;
    clsCVNOptions::current()->nChartRefreshing = 2;
}

// The zoom tool shows its own pointer over the charts; the trend-line tool the arrow.
TEST_F(ChartToolboxTest, ZoomToolShowsItsPointer)
{
    open();
    QAction *zoom = charts->toolButton(QStringLiteral("Zoom"));
    QAction *line = charts->toolButton(QStringLiteral("TrendLine"));
    ASSERT_TRUE(zoom->isEnabled());
    ASSERT_TRUE(userClickToolButton(zoom));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(charts->ctlChart(i)->vsdChartControl()->cursor().shape(), Qt::CrossCursor) << i;
    ASSERT_TRUE(userClickToolButton(line));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(charts->ctlChart(i)->vsdChartControl()->cursor().shape(), Qt::ArrowCursor) << i;
}
