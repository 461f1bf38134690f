/*
 * Checks what an open chart window does when another process removes the security it shows. The
 * fixture writes a folder of securities with prices that can be worked out again, points the
 * program's database at it and opens the chart window. The test then starts a second process that
 * runs the same test: there ChangeAsked() names the folder, so set-up and tear-down do nothing and
 * the body only removes the security. Back in the first process, the window's poll, a pattern
 * search and a bullish % run each meet the gap.
 */
#include "charting/analysis/ui/frmCalcBullishP.h"
#include "charting/analysis/ui/frmPatternRecog.h"
#include "charting/analysis/ui/frmStatusBullishP.h"
#include "charting/chart/clsChart.h"
#include "charting/core/General.h"
#include "charting/windows/ctlPnFChart.h"
#include "charting/windows/frmStatus.h"
#include "charting/windows/frmViewCharts.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "charting/datasources/CVNDatabase.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/charting/app/ShellFixture.h"
#include "tests/support/FixedClock.h"
#include "tests/support/MenuChoice.h"
#include "tests/support/SecondProcess.h"
#include "tests/support/TimerTicks.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDate>
#include <QPushButton>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// The day of the last bar and of the fixed clock, so the data ends "today". With 60 calendar days,
// day 0 falls on 17 March 2024.
const QDate lastDay(2024, 5, 15);
constexpr int kSecurities = 300;   // more than the first index file holds, so a removal moves the last one
constexpr int kDays = 60;

// Padding to three digits makes 10 into "S010", the spelling the left-out messages are searched
// for below.
QString symbolOf(int security)
{
    return QStringLiteral("S%1").arg(security, 3, 10, QLatin1Char('0'));
}

// A security's closes: turns of six days up and down from a level of its own.
float closeOf(int security, int day)
{
    // Twelve days gain 6 × 1.0 − 6 × 0.6 = 2.4, so the 60 days end 12 above the start. S010 ends
    // near 32.5, S011 near 32.55 and S299 near 46.95: the last close alone tells which security's
    // prices are shown.
    float close = 20 + float(security) * 0.05f;
    for (int i = 0; i <= day; ++i)
        close += (i / 6) % 2 == 0 ? 1.0f : -0.6f;
    return close;
}

// Answers every message box that comes up, keeping its text.
class MessageBoxes
{
public:
    // The timer lives as long as the object, so one instance at the top of a test also catches
    // boxes raised much later.
    MessageBoxes()
    {
        // An interval of 0 fires whenever the event loop is idle, and that includes the nested
        // loop in which a modal box waits for its answer.
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            // The text is taken before the click, since the click ends the box.
            texts.append(box->text());
            if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->accept();
        });
        m_timer.start();
    }

    QStringList texts;

private:
    // Declared after texts and therefore destroyed first, so no tick can append to a list that is
    // gone.
    QTimer m_timer;
};

// CorvaneApp on the "Online" source with a chart of a folder of 300 securities shown, while the
// downloader removes that security from the folder.
class RemovedSecurityChartTest : public ShellFixture
{
protected:
    // In the second process the folder and the database belong to the first one, so nothing is
    // built there.
    void SetUp() override
    {
        if (!SecondProcess::ChangeAsked().isEmpty())
            return;
        ShellFixture::SetUp();
        // Laid out here rather than left to start(), because the options below need the database.
        // The later call in start() finds it and keeps these changes.
        layProgramFolder();
        QDir().mkpath(folder());
        CMetaStockWriter writer;
        ASSERT_EQ(writer.CreateDirectory(folder(), false), 0);
        for (int s = 0; s < kSecurities; ++s) {
            ASSERT_EQ(writer.CreateSecurity(symbolOf(s), QStringLiteral("Name ") + symbolOf(s), 1), 0);
            writer.BeginAppends();
            for (int day = 0; day < kDays; ++day) {
                // Day 0 is 59 days before lastDay and day 59 is lastDay itself.
                const QDate d = lastDay.addDays(day - kDays + 1);
                const float close = closeOf(s, day);
                // The date goes in as one number, 20240515 for the last bar. All four prices are
                // the close, so each bar is a single point.
                ASSERT_EQ(writer.AppendRecord(d.year() * 10000 + d.month() * 100 + d.day(), 0, close, close, close,
                                              close, 1000, 0),
                          0);
            }
            ASSERT_EQ(writer.EndAppends(), 0);
        }
        // Closed before the program opens the same folder.
        writer.CloseDirectory();
        {
            // The block ends this connection before the main window opens the database. The calls
            // return an error if they fail, so an empty result means success.
            JetDatabase db;
            ASSERT_FALSE(db.open(databasePath()).has_value());
            // The root is the parent of the folder of securities. The folder's own name, Stocks,
            // is the portfolio that the searches below choose.
            ASSERT_FALSE(db.execute(u"UPDATE Options SET sTKHRootDir = ?, nDirectDataSourceID = 5",
                                    {env.path() + QStringLiteral("/online/")})
                             .has_value());
        }
        // Set before the program starts, and to S000, a security the test leaves in place.
        General::WriteIni(QStringLiteral("ChartOptions"), QStringLiteral("RSMarketAverageCode"), symbolOf(0));
        start(window);
        ASSERT_TRUE(userChooseItem(&window, window.GetMenu(25)));   // View > Charts
        QCoreApplication::processEvents();
        charts = child<frmViewCharts>();
        ASSERT_NE(charts, nullptr);
        settleDisplay();
    }
    void TearDown() override
    {
        if (!SecondProcess::ChangeAsked().isEmpty())
            return;
        // Ended before the fixture restores the hooks, so that an end of the process is recorded
        // and not carried out.
        window.ExitApplication();
        ShellFixture::TearDown();
    }

    QString folder() const { return env.path() + QStringLiteral("/online/Stocks"); }
    // Gives -1 without a chart, which no close can equal, as the lowest one written is 21.
    double lastClose() const
    {
        const clsChart *shown = charts->ctlChart(0)->Chart();
        return shown ? shown->GetLastClose().toDouble() : -1;
    }
    // Waits for the display timer to stop and then handles what it left queued. Read earlier,
    // lastClose() could still give the previous chart's price.
    void settleDisplay()
    {
        EXPECT_TRUE(waitWhileTicking(charts->tmrDisplayChart()));
        QCoreApplication::processEvents();
    }
    void show(const QString &code)
    {
        userChoose(charts->scboCode(), code);
        settleDisplay();
    }
    // Counts only timeouts that come after the call, and gives up after 20 seconds.
    static bool ticks(QTimer *timer, int count)
    {
        QSignalSpy fired(timer, &QTimer::timeout);
        return QTest::qWaitFor([&] { return fired.size() >= count; }, 20000);
    }

    template <typename Window>
    Window *child() const
    {
        return openChildWindow<Window>(window);
    }
    // Selecting the whole text first lets the typed text replace it; leaving the combo ends the
    // edit.
    static void type(SearchableCombo *combo, const QString &text)
    {
        combo->setFocus(Qt::MouseFocusReason);
        combo->lineEdit()->selectAll();
        QTest::keyClicks(combo->lineEdit(), text);
        userLeave(combo);
    }

    // Declared before the window, so the time is already fixed when the window is built and stays
    // fixed until it is gone.
    FixedClock clock{QDateTime(lastDay, QTime(10, 0))};
    frmMDI window;
    // Found in SetUp and not owned; stays null in the second process.
    frmViewCharts *charts = nullptr;
};

TEST_F(RemovedSecurityChartTest, TheChartOfARemovedSecuritySaysSoOnceAndTheMovedOneShowsItsOwnPrices)
{
    // In the second process the string is the folder to change. The body returns before it touches
    // the window, which was not loaded there.
    if (const QString changed = SecondProcess::ChangeAsked(); !changed.isEmpty()) {
        // The downloader's removal: the last security takes the freed data file.
        CMetaStockWriter writer;
        ASSERT_EQ(writer.OpenDirectory(changed), 0);
        ASSERT_EQ(writer.DeleteSecurity(symbolOf(10)), 0);
        writer.CloseDirectory();
        return;
    }
    MessageBoxes boxes;
    show(symbolOf(10));
    // The comparison can be exact, because widening a float to double loses nothing.
    ASSERT_EQ(lastClose(), double(closeOf(10, kDays - 1)));
    // The rest depends on this poll: without it the window would not notice the removal.
    ASSERT_TRUE(charts->tmrCheckLastModified()->isActive());

    ASSERT_TRUE(SecondProcess::Change(folder()));
    // The poll's next ticks: the window says once that the security is gone, and never shows
    // another security's prices under its name.
    charts->tmrCheckLastModified()->setInterval(50);
    EXPECT_TRUE(waitUntil([&] { return !boxes.texts.isEmpty(); }, 20000));
    // Four more ticks after the first message give a repeated one time to appear, so the count of
    // one below means something.
    ASSERT_TRUE(ticks(charts->tmrCheckLastModified(), 4));
    settleDisplay();
    // About 46.95 here would mean that the window had read the freed file, now S299's, under the
    // name S010.
    EXPECT_NE(lastClose(), double(closeOf(kSecurities - 1, kDays - 1)));
    EXPECT_EQ(charts->scboCode()->currentText(), symbolOf(10));
    ASSERT_EQ(boxes.texts.size(), 1) << boxes.texts.join(u'\n').toStdString();
    EXPECT_TRUE(boxes.texts.first().contains(QStringLiteral("the security no longer exists")))
        << boxes.texts.first().toStdString();

    // The security that moved into the freed file shows its own prices, without a word.
    show(symbolOf(kSecurities - 1));
    EXPECT_EQ(lastClose(), double(closeOf(kSecurities - 1, kDays - 1)));
    // And another, untouched.
    show(symbolOf(11));
    EXPECT_EQ(lastClose(), double(closeOf(11, kDays - 1)));
    EXPECT_EQ(boxes.texts.size(), 1) << boxes.texts.join(u'\n').toStdString();

    // A Pattern Recognizer search over the folder's portfolio, the folder still open for the
    // chart window: it leaves the removed security out and names it.
    ASSERT_TRUE(userChooseItem(&window, window.GetMenu(51)));   // Analysis > Pattern Recognizer
    frmPatternRecog *patterns = child<frmPatternRecog>();
    ASSERT_NE(patterns, nullptr);
    userChoose(patterns->scboPortfolio, QStringLiteral("Stocks"));
    QListWidget *list = patterns->lstPatterns;
    // The click makes the first pattern current, and the space bar then ticks its check box.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
    QTest::keyClick(list, Qt::Key_Space);   // Double Top
    ASSERT_EQ(list->item(0)->checkState(), Qt::Checked);
    patterns->txtNewPortfolio->setFocus();
    QTest::keyClicks(patterns->txtNewPortfolio, QStringLiteral("Tops"));
    userClick(patterns->cmdRun);
    // The status text starts with "Operation" once the search is over, so the text is not read
    // half-way.
    ASSERT_TRUE(waitUntil([] { return frmStatus::instance() && frmStatus::instance()->statusText().startsWith(u"Operation"); }));
    EXPECT_TRUE(frmStatus::instance()->statusText().contains(
        QStringLiteral("1 chart(s) were left out: another program held their data, or removed their security, when "
                       "they were read (S010).")))
        << frmStatus::instance()->statusText().toStdString();
    // Still only the poll's message: the search reports the gap in its status text, not in a box.
    EXPECT_EQ(boxes.texts.size(), 1) << boxes.texts.join(u'\n').toStdString();
    frmStatus::instance()->Unload();

    // A bullish % run over the folder's portfolio, given a bullish % chart: the same.
    {
        // The program's own connection is used, so the id read back is that of the chart inserted
        // just before. It must be read before anything else is inserted.
        JetDatabase &db = *window.database()->Database();
        ASSERT_FALSE(db.execute(u"INSERT INTO Charts (sCode, sChartName, bDeleted, bBullishPChart) VALUES ('BP', 'BP', 0, 1)"));
        ASSERT_FALSE(db.execute(u"UPDATE Portfolio SET nBullishPChartID = ? WHERE sName = 'Stocks'", {QVariant::fromValue(db.lastInsertId())}));
    }
    ASSERT_TRUE(userChooseItem(&window, window.GetMenu(53)));   // Analysis > Calculate Bullish % Indices
    frmCalcBullishP *calc = child<frmCalcBullishP>();
    ASSERT_NE(calc, nullptr);
    userChoose(calc->scboCharts, QStringLiteral("BP"));
    // The C locale gives English month names on every machine. The range is 25-Apr-2024 to
    // 15-May-2024, inside the stored bars.
    type(calc->scbodteFrom, QLocale::c().toString(lastDay.addDays(-20), QStringLiteral("dd-MMM-yyyy")));
    type(calc->scbodteTo, QLocale::c().toString(lastDay, QStringLiteral("dd-MMM-yyyy")));
    userClick(calc->cmdRun);
    frmStatusBullishP *progress = nullptr;
    // The window is looked up again on each pass, as it may not exist yet. Its Close button
    // becoming visible marks the end of the run.
    ASSERT_TRUE(waitUntil([&] {
        progress = child<frmStatusBullishP>();
        return progress && progress->cmdClose->isVisible();
    })) << boxes.texts.join(u'\n').toStdString();
    EXPECT_TRUE(progress->lblStatus->text().contains(
        QStringLiteral("1 chart(s) were left out: another program held their data, or removed their security, when "
                       "they were read (S010).")))
        << progress->lblStatus->text().toStdString();
    EXPECT_EQ(boxes.texts.size(), 1) << boxes.texts.join(u'\n').toStdString();
    userClick(progress->cmdClose);
}

} // namespace
