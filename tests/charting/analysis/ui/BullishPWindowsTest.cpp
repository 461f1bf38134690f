/*
 * Drives the bullish-percent calculation window, its progress window and its report through real
 * clicks and key presses, and checks what the user sees, what reaches the database and what is
 * kept in the settings. Most tests build a small set of charts with made-up prices, open the
 * calculation window on it and press Run, which returns only when the calculation is over. A
 * recording subclass of the run's windows keeps each step in an object the test owns. The abort
 * flag and the set of open top-level windows are shared by the whole process, so a test has to
 * leave both as the next one expects them.
 */
#include "charting/analysis/BullishP.h"
#include "charting/analysis/ui/BullishPReportWindows.h"
#include "charting/analysis/ui/BullishPWindows.h"
#include "charting/analysis/ui/frmCalcBullishP.h"
#include "charting/analysis/ui/frmStatusBullishP.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "charting/windows/frmReport.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/runtime/OleDate.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/support/FixedClock.h"
#include "tests/support/WholeText.h"
#include "tests/charting/analysis/BullishPTestDatabase.h"
#include "tests/support/QtPrinters.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Prices that end on the day taken as today count as active whatever the inactivity option says.
const QDate lastPriceDay(2024, 5, 15);
// The first day of the test prices, as a day number that can be added to. It is 20 April 2024, so
// day0() + 20 is 10 May and day0() + 25 is lastPriceDay, 15 May.
double day0() { return OleDate::fromDate(lastPriceDay) - 25; }

// Called before a test builds its windows, because the tests compare titles, labels and messages
// with their exact wording.
void loadLanguage()
{
    QString code = QStringLiteral("0409");
    Language::InitialiseLanguage(QString::fromUtf8(CORVANE_SOURCE_DIR) + QStringLiteral("/resources"), code);
}

// Answers the next message box with OK and keeps its text.
void answerNextMessageBox(QString &shownText)
{
    // A message box blocks the code that opens it, so this has to be armed before the click or
    // call that leads to it. The zero timer then fires inside the box's own event loop. It fires
    // once: with no message box up at that moment it does nothing, and shownText stays as it was.
    // shownText is held by reference and must still exist when the timer fires.
    QTimer::singleShot(0, [&shownText] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shownText = box->text();
            box->accept();
        }
    });
}

// Finds the progress window among the application's top-level windows, since the run creates it
// and hands the test no pointer. Hidden ones are passed over, and the result is null when none is
// showing. A progress window left open by an earlier test could be found instead, so each test
// closes its own.
frmStatusBullishP *openProgressWindow()
{
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (auto *progress = qobject_cast<frmStatusBullishP *>(w); progress && progress->isVisible())
            return progress;
    }
    return nullptr;
}

// What the run showed, kept by the test: the window frees its run's windows when the run ends.
struct WatchedSteps
{
    QStringList messages, charts;
    QList<int32_t> portfolioPercents;
};

// The run's windows as the user sees them, with every progress step recorded.
class WatchedWindows : public BullishPWindows
{
public:
    // Keeps a reference to steps, not a copy, so the caller's object must outlive this one.
    // viewLastReport goes on to the base class and may be empty.
    WatchedWindows(WatchedSteps &steps, std::function<void()> viewLastReport = {})
        : BullishPWindows(nullptr, std::move(viewLastReport))
        , m_steps(steps)
    {
    }
    // Does not call the base class, so no message box opens to block the run; a test sees a
    // message only by looking in the recorded list.
    void showMessage(const QString &text, const QString &, Icon) override { m_steps.messages.append(text); }
    void setPortfoliosProgress(int32_t percent) override
    {
        // The base class goes first so that the real progress window is updated as well; the tests
        // read its progress bar and labels after the run.
        BullishPWindows::setPortfoliosProgress(percent);
        m_steps.portfolioPercents.append(percent);
    }
    void SetCurrentChart(const QString &code) override
    {
        BullishPWindows::SetCurrentChart(code);
        m_steps.charts.append(code);
    }

private:
    WatchedSteps &m_steps;
};

} // namespace

TEST(BullishPStatusTest, TimeTextIsFlooredHoursMinutesSeconds)
{
    struct Case { int32_t seconds; const char *text; };
    // 3725 is 1 * 3600 + 2 * 60 + 5, hence 1:02:05, and hours run on past 24 instead of turning
    // into days. For -30 the hours are floored to -1, which leaves 3600 - 30 = 3570 seconds, or 59
    // minutes and 30 seconds: "-1:59:30".
    const Case cases[] = {{0, "0:00:00"}, {59, "0:00:59"}, {3725, "1:02:05"},
                          {25 * 3600 + 61, "25:01:01"}, {-30, "-1:59:30"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(frmStatusBullishP::TimeInHM(c.seconds), QString::fromUtf8(c.text));
    }
}

TEST(BullishPStatusTest, ElapsedTimeCountsTheDaysSinceTheStart)
{
    loadLanguage();
    frmStatusBullishP window(nullptr, {});
    const double day = 40000;
    // The start is given as a day and its seconds, then the present moment likewise. From 86390 to
    // 20.4 on the next day is 86400 + 20.4 - 86390 = 30.4 seconds, shown as 0:00:30. Without the
    // day difference the result would be negative.
    frmStatusBullishP::UpdateTimeStats(window, day, 86390, day + 1, 20.4);
    EXPECT_EQ(window.lblDuration->text(), QStringLiteral("0:00:30"));
    // The same second two days later: 2 * 86400 seconds, shown as 48 hours.
    frmStatusBullishP::UpdateTimeStats(window, day, 3600, day + 2, 3600);
    EXPECT_EQ(window.lblDuration->text(), QStringLiteral("48:00:00"));
    window.SetCompleted();
}

TEST(BullishPStatusTest, CloseIsRefusedUntilCompletedAndOtherWindowsAreDisabledMeanwhile)
{
    loadLanguage();
    // mainWindow becomes the progress window's parent and must stay enabled, while other stands
    // for an unrelated window that is disabled during the run.
    QWidget mainWindow, other;
    mainWindow.show();
    other.show();
    CorvaneGen::gbAbort = true;   // an earlier request still pending
    // Allocated with new because WA_DeleteOnClose makes Qt delete the window after an accepted
    // close. The QPointer turns null at that point, which is how the test can tell.
    auto *window = new frmStatusBullishP(&mainWindow, {});
    window->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<frmStatusBullishP> guard(window);
    window->show();
    EXPECT_FALSE(CorvaneGen::gbAbort);
    EXPECT_FALSE(other.isEnabled());
    EXPECT_TRUE(mainWindow.isEnabled());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Bullish % Calculation Status"));

    // Not completed yet, so the close is refused and the window neither hides nor gets deleted.
    window->close();
    EXPECT_TRUE(window->isVisible());
    QTest::keyClick(window, Qt::Key_Escape);   // acts as Cancel while the run works
    EXPECT_TRUE(CorvaneGen::gbAbort);
    EXPECT_TRUE(window->isVisible());

    window->SetCompleted();
    EXPECT_FALSE(window->cmdCancel->isVisible());
    EXPECT_TRUE(window->cmdClose->isVisible());
    EXPECT_EQ(window->cmdClose->pos(), window->cmdCancel->pos());
    // Finished, it holds up no other window while it is left open.
    EXPECT_TRUE(other.isEnabled());
    QTest::mouseClick(window->cmdClose, Qt::LeftButton);
    // Delete-on-close only posts a deferred deletion, and no event loop runs here to deliver it,
    // so it is delivered by hand before the guard is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(other.isEnabled());
    // The Escape above raised this process-wide flag; left raised, it would carry over into later
    // tests.
    CorvaneGen::gbAbort = false;
}

struct CalcFixture
{
    // "Today" of the windows' date choices is the day the prices end.
    FixedClock clock{QDateTime(lastPriceDay, QTime(10, 0))};
    CalcFixture()
    {
        loadLanguage();
        const double kDay0 = day0();
        // AAA and CCC share the same prices and end on a rise from 15 to 25, while BBB ends on a
        // fall from 25 to 15. That makes two of the three members bullish on the last day, the
        // basis of the 66.67 percent expected after a run.
        a = data.addChart(QStringLiteral("AAA"), BullishPTestDatabase::zigzag({10, 20, 15, 25}), kDay0);
        b = data.addChart(QStringLiteral("BBB"), BullishPTestDatabase::zigzag({30, 20, 25, 15}), kDay0);
        c = data.addChart(QStringLiteral("CCC"), BullishPTestDatabase::zigzag({10, 20, 15, 25}), kDay0);
        bp = data.addBullishPChart(QStringLiteral("BP-ONE"));
        data.addPortfolio(QStringLiteral("Three"), {a, b, c}, bp);
    }
    // The factory given here supplies the run's windows, which lets a test pass in WatchedWindows.
    // Without one the hook is left empty.
    std::unique_ptr<frmCalcBullishP> open(std::function<std::unique_ptr<IBullishPWindows>()> windows = {})
    {
        frmCalcBullishP::Hooks hooks;
        hooks.makeRunWindows = std::move(windows);
        auto window = std::make_unique<frmCalcBullishP>(data.facade(), hooks);
        window->show();
        return window;
    }
    BullishPTestDatabase data;
    int32_t a = 0, b = 0, c = 0, bp = 0;
};

TEST(CalcBullishPWindowTest, FirstOpeningShowsTheDefaultsAndRunAsksForAChart)
{
    CalcFixture f;
    auto window = f.open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Calculate Bullish % Indices"));
    EXPECT_EQ(window->scboCharts->currentIndex(), -1);
    EXPECT_EQ(window->scbodteFrom->currentText(), QStringLiteral("Last Week"));
    EXPECT_EQ(window->scbodteTo->currentText(), QStringLiteral("Today"));
    EXPECT_EQ(window->scboFrequency->currentText(), QStringLiteral("Weekly"));
    EXPECT_EQ(window->scboDOW->currentText(), QStringLiteral("Friday"));
    EXPECT_TRUE(window->scboDOW->isEnabled());
    EXPECT_FALSE(window->txtDOM->isEnabled());
    EXPECT_EQ(window->txtDOM->text(), QStringLiteral("1"));
    EXPECT_TRUE(window->chkClear->isChecked());
    EXPECT_EQ(window->cboReversalBoxes->currentText(), QStringLiteral("(Chart's Own Default)"));
    // No portfolio has a relative-strength chart: no RS tab and no RS entries.
    EXPECT_FALSE(window->relStrength());
    EXPECT_EQ(window->tabSettings->count(), 1);
    EXPECT_EQ(window->scboCharts->count(), 2);

    QString shown;
    // Armed before the click, which does not return until the message box is answered.
    answerNextMessageBox(shown);
    QTest::mouseClick(window->cmdRun, Qt::LeftButton);
    EXPECT_EQ(shown, QStringLiteral("Please specify a valid Chart for these calculations."));
}

TEST(CalcBullishPWindowTest, MonthlyDayOfMonthOutsideOneToThirtyOneIsRefused)
{
    CalcFixture f;
    auto window = f.open();
    // A chart has to be chosen first, or Run would stop at the request for a chart and never reach
    // the day of month.
    window->scboCharts->setCurrentIndex(window->scboCharts->findData(f.bp));
    window->scboFrequency->setCurrentIndex(window->scboFrequency->findData(BullishP::Monthly));
    // One value below the range, one above, one that is no number and one that is not whole. The
    // answer to the message box is armed again for each, as it serves one box only.
    for (const char *text : {"0", "32", "abc", "31.5"}) {
        SCOPED_TRACE(text);
        window->txtDOM->setText(QString::fromUtf8(text));
        QString shown;
        answerNextMessageBox(shown);
        QTest::mouseClick(window->cmdRun, Qt::LeftButton);
        EXPECT_TRUE(shown.contains(QStringLiteral("day of month between 1 and 31"))) << shown.toStdString();
    }
}

TEST(CalcBullishPWindowTest, RunCalculatesWithProgressAndStoresTheChoices)
{
    CalcFixture f;
    const double kDay0 = day0();
    WatchedSteps steps;
    bool started = false;
    frmReport *report = nullptr;
    auto window = f.open([&steps, &started, &f, &report] {
        started = true;
        return std::make_unique<WatchedWindows>(
            steps, [&f, &report] { report = BullishPReportWindows::DoDetailedReport(f.data.facade(), nullptr); });
    });
    window->scboCharts->setCurrentIndex(window->scboCharts->findData(f.bp));
    // The C locale gives English month names whatever the machine's settings, so the text reads
    // 10-May-2024. The same text is compared with the stored setting further down.
    const QString from = QLocale::c().toString(OleDate::toDate(kDay0 + 20), QStringLiteral("dd-MMM-yyyy"));
    window->scbodteFrom->setEditText(from);
    window->scbodteTo->setEditText(QLocale::c().toString(OleDate::toDate(kDay0 + 25), QStringLiteral("dd-MMM-yyyy")));
    window->scboFrequency->setCurrentIndex(window->scboFrequency->findData(BullishP::Daily));
    QTest::mouseClick(window->cmdRun, Qt::LeftButton);

    ASSERT_TRUE(started);
    EXPECT_TRUE(steps.messages.isEmpty()) << steps.messages.join(u'|').toStdString();
    EXPECT_EQ(steps.charts, (QStringList{QStringLiteral("AAA"), QStringLiteral("BBB"), QStringLiteral("CCC")}));
    ASSERT_FALSE(steps.portfolioPercents.isEmpty());
    // Two of three members bullish on the last day.
    EXPECT_EQ(f.data.closeOn(f.bp, kDay0 + 25), QVariant(double(float(200.0 / 3))));

    frmStatusBullishP *progress = openProgressWindow();
    ASSERT_NE(progress, nullptr);
    EXPECT_EQ(progress->pgbPortfolios->value(), 100);
    EXPECT_EQ(progress->lblCurrentChart->text(), QStringLiteral("CCC"));
    EXPECT_TRUE(progress->cmdViewReport->isEnabled());
    EXPECT_TRUE(progress->cmdClose->isVisible());
    EXPECT_FALSE(progress->grab().isNull());
    // View Report opens the detailed report of the run and closes the progress window.
    QTest::mouseClick(progress->cmdViewReport, Qt::LeftButton);
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->windowTitle().contains(QStringLiteral("BP-ONE"))) << report->windowTitle().toStdString();
    EXPECT_EQ(report->scboPortfolio()->currentText(), QStringLiteral("BP-ONE"));
    EXPECT_GT(report->ssReport()->MaxRows(), 0);
    EXPECT_FALSE(progress->isVisible());
    EXPECT_TRUE(window->isEnabled());
    EXPECT_FALSE(report->grab().isNull());
    report->close();
    EXPECT_FALSE(window->grab().isNull());

    // The chart is stored by its id and the start date as the text that was typed.
    EXPECT_EQ(General::ReadIni(QStringLiteral("CalcBullishP"), QStringLiteral("Chart")), QString::number(f.bp));
    EXPECT_EQ(General::ReadIni(QStringLiteral("CalcBullishP"), QStringLiteral("Frequency")), QStringLiteral("1"));
    EXPECT_EQ(General::ReadIni(QStringLiteral("CalcBullishP"), QStringLiteral("DateFrom")), from);

    // The next opening starts from the stored choices.
    window.reset();
    auto again = f.open();
    EXPECT_EQ(again->scboCharts->currentData().toInt(), f.bp);
    EXPECT_EQ(again->scboFrequency->currentText(), QStringLiteral("Daily"));
    // A daily calculation has no use for a weekday, so that choice is disabled, unlike under the
    // weekly default.
    EXPECT_FALSE(again->scboDOW->isEnabled());
}

// A chart whose prices begin after the run's last day has no state on it: the run's closing
// status says so at length, and the progress window shows the whole of it.
TEST(CalcBullishPWindowTest, TheClosingExplanationReadsWhole)
{
    CalcFixture f;
    const double kDay0 = day0();
    // These prices begin on 30 May, 15 days after the run's last day.
    const int32_t late = f.data.addChart(QStringLiteral("LATE"), BullishPTestDatabase::zigzag({10, 20, 15, 25}), kDay0 + 40);
    const int32_t bp = f.data.addBullishPChart(QStringLiteral("BP-LATE"));
    f.data.addPortfolio(QStringLiteral("Some late"), {f.a, late}, bp);
    WatchedSteps steps;
    auto window = f.open([&steps] { return std::make_unique<WatchedWindows>(steps); });
    window->scboCharts->setCurrentIndex(window->scboCharts->findData(bp));
    window->scbodteFrom->setEditText(QLocale::c().toString(OleDate::toDate(kDay0 + 20), QStringLiteral("dd-MMM-yyyy")));
    window->scbodteTo->setEditText(QLocale::c().toString(OleDate::toDate(kDay0 + 25), QStringLiteral("dd-MMM-yyyy")));
    window->scboFrequency->setCurrentIndex(window->scboFrequency->findData(BullishP::Daily));
    QTest::mouseClick(window->cmdRun, Qt::LeftButton);

    frmStatusBullishP *progress = openProgressWindow();
    ASSERT_NE(progress, nullptr);
    // Asserted before the layout checks, because a short status would fit whatever the layout and
    // they would prove nothing.
    ASSERT_TRUE(progress->lblStatus->text().contains(QStringLiteral("left out as inactive")))
        << progress->lblStatus->text().toStdString();
    EXPECT_TRUE(showsWholeText(progress->lblStatus));
    EXPECT_TRUE(standsClear(progress->lblStatus));
    EXPECT_TRUE(standsClear(progress->cmdClose));
    // Accepted because the run has completed. It also keeps this window from being picked up by a
    // later openProgressWindow().
    progress->close();
}

TEST(CalcBullishPWindowTest, RelativeStrengthChartsAddTheirTabAndEntriesOnAForcedRefresh)
{
    CalcFixture f;
    auto window = f.open();
    window->scboCharts->setCurrentIndex(window->scboCharts->findData(f.bp));
    const int32_t rsBp = f.data.addBullishPChart(QStringLiteral("BP-RS"));
    // The 0 stands in the place of the standard chart, so this portfolio has a relative-strength
    // chart only. It is added after the window opened, so the window can learn of it only through
    // a refresh.
    f.data.addPortfolio(QStringLiteral("RS"), {f.a}, 0, rsBp);

    EXPECT_TRUE(window->RefreshForm(2, false));   // postponed: nothing reloaded
    EXPECT_FALSE(window->relStrength());
    // The forced calls return false where the postponed one returned true. Afterwards the chart
    // list holds 5 entries against the 2 of a first opening.
    EXPECT_FALSE(window->RefreshForm(3, true));
    EXPECT_FALSE(window->RefreshForm(2, true));
    EXPECT_TRUE(window->relStrength());
    EXPECT_EQ(window->tabSettings->count(), 2);
    EXPECT_EQ(window->scboCharts->count(), 5);
    EXPECT_GE(window->scboCharts->findData(BullishP::kSelectRelStrength), 0);
    EXPECT_EQ(window->scboCharts->currentData().toInt(), f.bp);   // the choice survives the reload
}

TEST(CalcBullishPWindowTest, EscapeClosesAndStoresTheChoices)
{
    CalcFixture f;
    auto window = f.open();
    window->chkClear->setChecked(false);
    window->txtDOM->setText(QStringLiteral("15"));
    // No run takes place, so the settings read below were stored by the closing alone. The end
    // date is kept as the word Today, not as the date it stands for.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(General::ReadIni(QStringLiteral("CalcBullishP"), QStringLiteral("ClearExistingValues")), QStringLiteral("0"));
    EXPECT_EQ(General::ReadIni(QStringLiteral("CalcBullishP"), QStringLiteral("DOM")), QStringLiteral("15"));
    EXPECT_EQ(General::ReadIni(QStringLiteral("CalcBullishP"), QStringLiteral("DateTo")), QStringLiteral("Today"));
}

TEST(CalcBullishPWindowTest, ReportWithoutACompletedRunOnlyTellsTheUser)
{
    CalcFixture f;
    QString shown;
    answerNextMessageBox(shown);
    // With no run to report on, the result is null, so a caller has to check it before using the
    // window.
    EXPECT_EQ(BullishPReportWindows::DoDetailedReport(f.data.facade(), nullptr), nullptr);
    EXPECT_EQ(shown, QStringLiteral("This report can only be created once a bullish percent calculation has been performed."));
}
