#include "charting/chart/annotations/ChartAnnotations.h"
#include "charting/chart/annotations/clsChartLine.h"
#include "charting/chart/clsChart.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/core/General.h"
#include "charting/chart/drawing/ChartSurfaces.h"
#include "charting/windows/ChartSurfaceWidget.h"
#include "charting/windows/ctlPnFChart.h"
#include "charting/windows/frmChartToolbox.h"
#include "charting/windows/frmTrendLineSettings.h"
#include "charting/windows/frmViewCharts.h"
#include "charting/setup/frmDDSSetup.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/support/FixedClock.h"
#include "tests/charting/app/ShellFixture.h"
#include "tests/support/HeldByAnotherProcess.h"
#include "tests/support/MetaStockLocks.h"
#include "tests/support/TimerTicks.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"
#include "tests/support/MenuChoice.h"
#include "tests/support/RecordingStatus.h"
#include "tests/support/MenuChoice.h"
#include "platform/runtime/BusyScope.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QScrollArea>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabBar>
#include <QTabWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <thread>

#include <unistd.h>

namespace {

// CorvaneApp on the "Online" source, whose folder the downloader writes: the chart window shows
// the one security and is left to notice changes of its data file by itself.
// The day the prices reach, taken as today.
const QDate pollDay(2024, 5, 15);

class OnlineChartPollTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // The second process of a test that has another program hold a file only holds it.
        if (HeldByAnotherProcess::HoldWhenAsked()) {
            holdingOnly = true;
            GTEST_SKIP();
        }
        layProgramFolder();
        QDir().mkpath(folder());
        CMetaStockWriter writer;
        ASSERT_EQ(writer.CreateDirectory(folder(), false), 0);
        ASSERT_EQ(writer.CreateSecurity(QStringLiteral("XYZ"), QStringLiteral("Xyz Ltd"), 1), 0);
        // Sixty days of closes rising and falling in turns of six, ending today.
        float close = 20;
        for (int i = 59; i >= 0; --i) {
            close += ((59 - i) / 6) % 2 == 0 ? 1.0f : -0.6f;
            ASSERT_EQ(writer.AppendRecord(day(-i), 0, close, close, close, close, 1000, 0), 0);
        }
        // Today's five-minute bars of a second security, rising and falling in turns of six.
        ASSERT_EQ(writer.CreateIntradaySecurity(QStringLiteral("INT"), QStringLiteral("Int Ltd"), 5, 93000, 160000), 0);
        float price = 50;
        for (int bar = 0; bar < 60; ++bar) {
            price += (bar / 6) % 2 == 0 ? 1.0f : -0.6f;
            const int minutes = 9 * 60 + 30 + bar * 5;
            ASSERT_EQ(writer.AppendRecord(day(0), minutes / 60 * 10000 + minutes % 60 * 100, price, price, price, price,
                                          1000, 0),
                      0);
        }
        // A second daily security, a chart the user may turn to.
        ASSERT_EQ(writer.CreateSecurity(QStringLiteral("ABC"), QStringLiteral("Abc Ltd"), 1), 0);
        for (int i = 59; i >= 0; --i) {
            const float abc = 40 + float(((59 - i) / 6) % 2 == 0 ? (59 - i) % 6 : 6 - (59 - i) % 6);
            ASSERT_EQ(writer.AppendRecord(day(-i), 0, abc, abc, abc, abc, 1000, 0), 0);
        }
        writer.CloseDirectory();
        // Auto-refresh every 50 ms, as an intraday user sets it in the program folder.
        {
            QFile ini(QDir(env.programDir()).filePath(QStringLiteral("AutoRefresh.ini")));
            ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
            ini.write("[AutoRefresh]\r\nInterval=50\r\n");
        }
        {
            JetDatabase db;
            ASSERT_FALSE(db.open(databasePath()).has_value());
            ASSERT_FALSE(db.execute(u"UPDATE Options SET sTKHRootDir = ?, nDirectDataSourceID = 5",
                                    {env.path() + QStringLiteral("/online/")})
                             .has_value());
        }
        // The one security is its own market average: one is chosen, so no display stops to ask.
        General::WriteIni(QStringLiteral("ChartOptions"), QStringLiteral("RSMarketAverageCode"), QStringLiteral("XYZ"));
        start(window);
        ASSERT_TRUE(userChooseItem(&window, window.GetMenu(25)));
        QCoreApplication::processEvents();
        for (QMdiSubWindow *sub : window.mdiArea()->subWindowList())
            if (auto *found = qobject_cast<frmViewCharts *>(sub->widget()))
                charts = found;
        ASSERT_NE(charts, nullptr);
        settleDisplay();
        SearchableCombo *codes = charts->scboCode();
        const int index = codes->findText(QStringLiteral("XYZ"));
        ASSERT_GE(index, 0) << codes->count();
        userChoose(codes, QStringLiteral("XYZ"));
        settleDisplay();
        ASSERT_NE(shown(), nullptr);
        ASSERT_EQ(shown()->GetLastClose().toDouble(), double(close));
        ASSERT_TRUE(charts->tmrCheckLastModified()->isActive());
        EXPECT_EQ(charts->tmrCheckLastModified()->interval(), 10000);
    }
    void TearDown() override
    {
        if (!holdingOnly)
            window.ExitApplication();
        ShellFixture::TearDown();
    }

    QString folder() const { return env.path() + QStringLiteral("/online/Stocks"); }
    static int day(int offset)
    {
        const QDate d = pollDay.addDays(offset);
        return d.year() * 10000 + d.month() * 100 + d.day();
    }
    QString dataFile(const QString &name = QStringLiteral("f1.dat")) const
    {
        return folder() + u'/' + QDir(folder()).entryList({name}).value(0);
    }
    clsChart *shown() const { return charts->ctlChart(0)->Chart(); }
    double lastClose() const { return shown() ? shown()->GetLastClose().toDouble() : -1; }
    // Lets the displays asked for run, each when its timer fires.
    void settleDisplay()
    {
        EXPECT_TRUE(waitWhileTicking(charts->tmrDisplayChart()));
        QCoreApplication::processEvents();
    }
    // The file as last written an hour ago: a write now gives it another change time for sure.
    void ageDataFile(const QString &name = QStringLiteral("f1.dat"))
    {
        QFile file(dataFile(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    // The 10-second poll, ticking at once: its timer, not a call of its handler.
    void pollSoon() { charts->tmrCheckLastModified()->setInterval(50); }
    // The text typed into a picker and Enter, as a user chooses an entry.
    void typeAndEnter(SearchableCombo *combo, const QString &text)
    {
        combo->window()->activateWindow();
        combo->setFocus(Qt::MouseFocusReason);
        userTypeAndEnter(combo, text);
        settleDisplay();
    }
    // A record of the security added after its last one, as a download adds it.
    void append(const QString &code, int date, int time, float close)
    {
        CMetaStockWriter writer;
        ASSERT_EQ(writer.OpenDirectory(folder()), 0);
        ASSERT_EQ(writer.FindSecurity(code), 0);
        ASSERT_EQ(writer.AppendRecord(date, time, close, close, close, close, 1000, 0), 0);
        writer.CloseDirectory();
    }
    // Waits until the timer has fired that many more times.
    static bool ticks(QTimer *timer, int count)
    {
        QSignalSpy fired(timer, &QTimer::timeout);
        return QTest::qWaitFor([&] { return fired.size() >= count; }, 10000);
    }

    // The downloader storing a record of XYZ, held with the data file locked once the record is
    // written, until the test lets it go.
    void holdWhileStoring(WriterPause &pause, std::thread &store, int32_t &appended, float close)
    {
        store = std::thread([this, &appended, close] {
            CMetaStockWriter writer;
            if (writer.OpenDirectory(folder()) == 0 && writer.FindSecurity(QStringLiteral("XYZ")) == 0)
                appended = writer.AppendRecord(day(1), 0, close, close, close, close, 1000, 0);
            writer.CloseDirectory();
        });
        ASSERT_TRUE(pause.Reached());
    }
    // How the status bar names the program that holds the file: this test program.
    static QString holderNamed()
    {
        return QStringLiteral("is in use by process %1 (%2)")
            .arg(QString::number(::getpid()), QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    }
    QString statusText() const { return window.findChild<QLabel *>(QStringLiteral("lblStatus"))->text(); }
    QLabel *notice() const { return window.noticeLabel(); }

    FixedClock clock{QDateTime(pollDay, QTime(10, 0))};
    frmMDI window;
    frmViewCharts *charts = nullptr;
    bool holdingOnly = false;
};

TEST_F(OnlineChartPollTest, ADownloadThatExtendsOrRewritesTheDataFileIsShownByThePoll)
{
    ageDataFile();
    pollSoon();
    // Records added, as a download adds the day.
    {
        CMetaStockWriter writer;
        ASSERT_EQ(writer.OpenDirectory(folder()), 0);
        ASSERT_EQ(writer.FindSecurity(QStringLiteral("XYZ")), 0);
        ASSERT_EQ(writer.AppendRecord(day(1), 0, 30, 30, 30, 30, 1000, 0), 0);
        writer.CloseDirectory();
    }
    EXPECT_TRUE(waitUntil([&] { return lastClose() == 30.0; })) << lastClose();

    // The same number of records and the same size, the last day's prices replaced.
    ageDataFile();
    const qint64 size = QFileInfo(dataFile()).size();
    {
        CMetaStockWriter writer;
        ASSERT_EQ(writer.OpenDirectory(folder()), 0);
        ASSERT_EQ(writer.FindSecurity(QStringLiteral("XYZ")), 0);
        ASSERT_GE(writer.ChangeRecord(day(1), -1, 0, 34, 34, 34, 34, 1000, 0), 0);
        writer.CloseDirectory();
    }
    ASSERT_EQ(QFileInfo(dataFile()).size(), size);
    EXPECT_TRUE(waitUntil([&] { return lastClose() == 34.0; })) << lastClose();
}

TEST_F(OnlineChartPollTest, AFileTheDownloaderHoldsIsReadAgainAMomentLater)
{
    // The downloader writes the security while the user refreshes the chart: it is held between
    // the record and its count, and goes on only once the chart's read waits for it. The chart
    // shows the new record, never a file without it or a record beyond its count.
    WriterPause pause(MetaStockFile::Step::RecordWritten, QFileInfo(dataFile()).fileName());
    pause.ReleaseWhenWaitedFor();
    int32_t appended = -1;
    std::thread store([&] {
        CMetaStockWriter writer;
        if (writer.OpenDirectory(folder()) == 0 && writer.FindSecurity(QStringLiteral("XYZ")) == 0)
            appended = writer.AppendRecord(day(1), 0, 31, 31, 31, 31, 1000, 0);
        writer.CloseDirectory();
    });
    ASSERT_TRUE(pause.Reached());
    ASSERT_TRUE(userChooseItem(&window, window.GetMenu(30)));   // View > Refresh Chart
    settleDisplay();
    EXPECT_TRUE(pause.WaitedFor());
    pause.Release();
    store.join();
    EXPECT_EQ(appended, 0);
    EXPECT_EQ(lastClose(), 31.0);
    EXPECT_TRUE(presenter.reports.isEmpty()) << presenter.reports.join(u'\n').toStdString();
}

// The poll leaves a chart alone while its date range ends before today, however its data change;
// once the range reaches today again the next change shows.
TEST_F(OnlineChartPollTest, ThePollRedrawsOnlyARangeThatReachesToday)
{
    typeAndEnter(charts->toolbox()->scboDateTo(), QStringLiteral("1 Day Ago"));
    ageDataFile();
    pollSoon();
    {
        RecordingStatus status;
        append(QStringLiteral("XYZ"), day(1), 0, 30);
        ASSERT_TRUE(ticks(charts->tmrCheckLastModified(), 3));
        EXPECT_FALSE(status.texts.contains(QStringLiteral("Loading Chart..."))) << status.texts.join(u'|').toStdString();
    }

    typeAndEnter(charts->toolbox()->scboDateTo(), QStringLiteral("(None)"));
    ASSERT_EQ(lastClose(), 30.0);
    ageDataFile();
    pollSoon();
    append(QStringLiteral("XYZ"), day(2), 0, 32);
    EXPECT_TRUE(waitUntil([&] { return lastClose() == 32.0; })) << lastClose();
}

// The user turns from one chart of the list to another: the poll watches the data file of the
// chart shown, so a download that extends it shows, and one of the chart shown before does not
// redraw it.
TEST_F(OnlineChartPollTest, ThePollWatchesTheChartTheUserTurnedTo)
{
    ageDataFile();
    ageDataFile(QStringLiteral("f3.dat"));
    typeAndEnter(charts->scboCode(), QStringLiteral("ABC"));
    ASSERT_EQ(lastClose(), 41.0);
    pollSoon();
    {
        RecordingStatus status;
        append(QStringLiteral("XYZ"), day(1), 0, 30);
        ASSERT_TRUE(ticks(charts->tmrCheckLastModified(), 3));
        EXPECT_FALSE(status.texts.contains(QStringLiteral("Loading Chart..."))) << status.texts.join(u'|').toStdString();
    }
    append(QStringLiteral("ABC"), day(1), 0, 47);
    EXPECT_TRUE(waitUntil([&] { return lastClose() == 47.0; }, 10000)) << lastClose();
}

// The auto-refresh tick redraws an intraday chart with the bars added since, and leaves a daily
// chart to the poll.
TEST_F(OnlineChartPollTest, TheAutoRefreshTickRedrawsIntradayChartsOnly)
{
    ASSERT_TRUE(charts->tmrAutoRefresh()->isActive());
    EXPECT_EQ(charts->tmrAutoRefresh()->interval(), 50);
    // The poll is kept out of the way: its next tick is an hour off.
    charts->tmrCheckLastModified()->setInterval(3600 * 1000);
    charts->tmrCheckLastModified()->start();
    ageDataFile();
    append(QStringLiteral("XYZ"), day(1), 0, 30);
    ASSERT_TRUE(ticks(charts->tmrAutoRefresh(), 3));
    EXPECT_NE(lastClose(), 30.0);

    typeAndEnter(charts->scboCode(), QStringLiteral("INT"));
    ASSERT_NE(shown(), nullptr);
    ASSERT_TRUE(shown()->IsIntradayData());
    append(QStringLiteral("INT"), day(1), 93000, 70);
    EXPECT_TRUE(waitUntil([&] { return lastClose() == 70.0; })) << lastClose();
}

// Line Properties open on a trend line while the poll finds new data and the auto-refresh ticks:
// the display that would replace the chart and its lines waits for the dialog; OK stores the
// line's new look, and the display runs once the dialog has closed.
TEST_F(OnlineChartPollTest, ADisplayWaitsForLinePropertiesAndOkStoresTheLine)
{
    clsCVNOptions::current()->bAutoPlotTrendLines = false;
    QApplication::setActiveWindow(&window);
    ctlPnFChart *control = charts->ctlChart(0);
    ChartSurfaceWidget *surface = control->vsdChartControl();
    QWidget *view = control->vsvChartControl()->viewport();
    const QPoint from = surface->mapFrom(view, view->rect().center());
    const QPoint to = from + QPoint(120, -20);
    ChartAnnotations *annotations = charts->annotationsOf(shown());
    ASSERT_NE(annotations, nullptr);
    const int32_t before = annotations->mobjLines().TotLines();
    QTest::mouseMove(surface, from);
    QTest::mousePress(surface, Qt::LeftButton, {}, from);
    QTest::mouseMove(surface, (from + to) / 2);
    QTest::mouseMove(surface, to);
    QTest::mouseRelease(surface, Qt::LeftButton, {}, to);
    ASSERT_EQ(annotations->mobjLines().TotLines(), before + 1);
    const clsChartLine *drawn = annotations->mobjLines().SelectedLine();
    ASSERT_NE(drawn, nullptr);
    const int32_t lineId = drawn->nChartLineID;
    ASSERT_GT(lineId, 0);
    // The line's look as stored: the style of the line with the id, after the display.
    const auto styleShown = [&]() -> int32_t {
        ChartAnnotations *now = charts->annotationsOf(shown());
        for (int32_t position = 1; now && position <= now->mobjLines().TotLines(); ++position)
            if (now->mobjLines().Line(position)->nChartLineID == lineId)
                return now->mobjLines().Line(position)->Style();
        return 0;
    };

    ageDataFile();
    bool answered = false;
    double closeWhileOpen = 0;
    whenModalOf<frmTrendLineSettings>([&](frmTrendLineSettings *settings) {
        append(QStringLiteral("XYZ"), day(1), 0, 30);
        pollSoon();
        EXPECT_TRUE(ticks(charts->tmrCheckLastModified(), 3));
        EXPECT_TRUE(ticks(charts->tmrAutoRefresh(), 3));
        closeWhileOpen = lastClose();
        settings->cboStyle()->setCurrentIndex(settings->cboStyle()->findData(2));
        userClick(settings->cmdOK());
        answered = true;
    });
    // The line as drawn keeps to the grid's directions, off the path the mouse took: a right click
    // on its middle selects it for the pop-up.
    const TrendLineElement &placed = *drawn->lneControl;
    const QPointF middle(placed.X1 + placed.X2, placed.Y1 + placed.Y2);
    const QPoint onLine = (middle / (2 * ChartSurfaceWidget::twipsPerPixel)).toPoint();
    ASSERT_TRUE(userChoosePopupItem(surface, onLine, window.GetMenu(68)))
        << "Line Properties offered in the pop-up";
    ASSERT_TRUE(answered);
    EXPECT_NE(closeWhileOpen, 30.0) << "the chart was replaced under the dialog";

    JetDatabase db;
    ASSERT_FALSE(db.open(databasePath()).has_value());
    JetStatement row(db, QStringLiteral("SELECT nStyle FROM ChartLines WHERE nChartLineID = ?"));
    row.bind(1, lineId);
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.columnInt64(0), 2);
    EXPECT_TRUE(waitUntil([&] { return lastClose() == 30.0; })) << "the display runs once the dialog has closed";
    EXPECT_EQ(styleShown(), 2);
}

// The downloader holds the data file while the user refreshes the chart: the display waits for
// it with the window live, its timers firing and the status bar naming the program that holds
// the file, and shows the new record once the downloader lets go.
TEST_F(OnlineChartPollTest, ARefreshWaitsForAHeldFileWithTheWindowLiveAndNamesItsHolder)
{
    WriterPause pause(MetaStockFile::Step::RecordWritten, QFileInfo(dataFile()).fileName());
    std::thread store;
    int32_t appended = -1;
    holdWhileStoring(pause, store, appended, 31);
    QString seenWhileWaiting;
    QTimer live;
    live.setInterval(5);
    QObject::connect(&live, &QTimer::timeout, [&] {
        if (!BusyScope::isBusy() || !statusText().contains(holderNamed()))
            return;
        seenWhileWaiting = statusText();
        live.stop();
        pause.Release();
    });
    live.start();
    ASSERT_TRUE(userChooseMenu(&window, {QStringLiteral("&View"), QStringLiteral("Refres&h Chart")}));
    settleDisplay();
    live.stop();
    pause.Release();
    store.join();
    EXPECT_EQ(appended, 0);
    EXPECT_TRUE(seenWhileWaiting.contains(QFileInfo(dataFile()).fileName())) << seenWhileWaiting.toStdString();
    EXPECT_EQ(lastClose(), 31.0);
    EXPECT_TRUE(notice()->isHidden()) << notice()->text().toStdString();
    EXPECT_TRUE(presenter.reports.isEmpty()) << presenter.reports.join(u'\n').toStdString();
}

// While the downloader holds the data file the poll's ticks look and go, never waiting for it:
// they keep their pace, the status bar says who holds the file, and the tick after the
// downloader has let go shows the new record.
TEST_F(OnlineChartPollTest, ThePollLooksAgainAtEachTickWhileTheDownloaderHoldsTheFile)
{
    ageDataFile();
    WriterPause pause(MetaStockFile::Step::RecordWritten, QFileInfo(dataFile()).fileName());
    std::thread store;
    int32_t appended = -1;
    holdWhileStoring(pause, store, appended, 32);
    pollSoon();
    const bool ticked = ticks(charts->tmrCheckLastModified(), 5);
    const QString told = notice()->isHidden() ? QString() : notice()->text();
    const double closeWhileHeld = lastClose();
    pause.Release();
    store.join();
    ASSERT_TRUE(ticked);
    EXPECT_TRUE(told.contains(holderNamed())) << told.toStdString();
    EXPECT_NE(closeWhileHeld, 32.0);
    EXPECT_TRUE(waitUntil([&] { return lastClose() == 32.0; })) << lastClose();
    EXPECT_TRUE(notice()->isHidden()) << notice()->text().toStdString();
}

// Another program, a second process, holds the data file of the chart the user turns to. While
// the display waits for it the window shows no chart under the new chart's name and the status
// bar names the holder; when the wait runs out the message names the holder too. Once the holder
// has let go the chart is read, with the record the holder stored, and the status bar's note goes.
TEST_F(OnlineChartPollTest, AChartWhoseFileAnotherProcessHoldsShowsNothingWhileWaitingAndNamesTheHolder)
{
    // XYZ's relative strength against ABC, chosen in the toolbox.
    typeAndEnter(charts->toolbox()->scboMarketAverage(0), QStringLiteral("Abc Ltd"));
    HeldByAnotherProcess holder(folder(), QStringLiteral("ABC"), day(1), 47);
    ASSERT_TRUE(holder.Holds());
    LockWaitFor briefly(std::chrono::milliseconds(1500));
    // The main chart and the relative-strength chart beside it, drawn for XYZ.
    ASSERT_TRUE(charts->ctlChart(1)->isVisible());
    for (int pane : {0, 1})
        ASSERT_FALSE(charts->ctlChart(pane)->surfaces().chart->items().empty()) << pane;
    bool waited = false;
    QStringList drawnWhileWaiting;
    QTimer live;
    live.setInterval(5);
    QObject::connect(&live, &QTimer::timeout, [&] {
        if (!BusyScope::isBusy() || !statusText().contains(holder.Named()))
            return;
        waited = true;
        for (int pane : {0, 1, 2}) {
            const ChartSurfaces surfaces = charts->ctlChart(pane)->surfaces();
            if (!surfaces.chart->items().empty() || !surfaces.yAxis->items().empty()
                || !surfaces.xAxis->items().empty())
                drawnWhileWaiting << QString::number(pane);
        }
        live.stop();
    });
    live.start();
    QString told;
    whenModalOf<QMessageBox>([&](QMessageBox *box) {
        told = box->text();
        userClick(box->button(QMessageBox::Ok));
    });
    typeAndEnter(charts->scboCode(), QStringLiteral("ABC"));
    live.stop();
    EXPECT_TRUE(waited);
    EXPECT_TRUE(drawnWhileWaiting.isEmpty()) << "charts drawn under ABC's name while its file was waited for: "
                                             << drawnWhileWaiting.join(u',').toStdString();
    EXPECT_TRUE(told.contains(holder.Named())) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("F3.DAT"), Qt::CaseInsensitive)) << told.toStdString();

    ASSERT_TRUE(holder.Release());
    pollSoon();
    EXPECT_TRUE(waitUntil([&] { return lastClose() == 47.0; }, 20000)) << lastClose();
    EXPECT_TRUE(notice()->isHidden()) << notice()->text().toStdString();
}

// The user turns to a chart whose data file another program holds past the wait and answers the
// box that names the file and its holder. The chart's pane then says why it shows no chart,
// naming them too, and the status bar names the holder for as long as it holds the file: once it
// has ended the note goes by itself, no redraw of the chart needed.
TEST_F(OnlineChartPollTest, AfterTheBoxOfAHeldFileThePaneSaysWhyAndTheStatusBarFollowsTheHolder)
{
    HeldByAnotherProcess holder(folder(), QStringLiteral("ABC"), day(1), 47);
    ASSERT_TRUE(holder.Holds());
    LockWaitFor briefly(std::chrono::milliseconds(1500));
    QString told;
    whenModalOf<QMessageBox>([&](QMessageBox *box) {
        told = box->text();
        userClick(box->button(QMessageBox::Ok));
    });
    typeAndEnter(charts->scboCode(), QStringLiteral("ABC"));
    // The poll would redraw the chart once the holder has written: here only the note's own
    // looks may take it away.
    charts->tmrCheckLastModified()->stop();
    EXPECT_TRUE(told.contains(holder.Named())) << told.toStdString();

    const QLabel *pane = charts->ctlChart(0)->lblErrorControl();
    EXPECT_TRUE(pane->isVisible());
    EXPECT_TRUE(pane->text().contains(holder.Named())) << pane->text().toStdString();
    EXPECT_TRUE(pane->text().contains(QStringLiteral("F3.DAT"), Qt::CaseInsensitive)) << pane->text().toStdString();
    EXPECT_FALSE(pane->text().contains(QStringLiteral("no data was found"))) << pane->text().toStdString();
    EXPECT_TRUE(pane->text().contains(QStringLiteral("Refresh Chart"))) << pane->text().toStdString();

    auto *looks = window.findChild<QTimer *>(QStringLiteral("tmrNotice"));
    ASSERT_NE(looks, nullptr);
    ASSERT_TRUE(ticks(looks, 2));
    EXPECT_FALSE(notice()->isHidden());
    EXPECT_TRUE(notice()->text().contains(holder.Named())) << notice()->text().toStdString();

    ASSERT_TRUE(holder.Release());
    EXPECT_TRUE(waitUntil([&] { return notice()->isHidden(); }, 10000)) << notice()->text().toStdString();
    EXPECT_FALSE(looks->isActive());
    EXPECT_TRUE(pane->isVisible());
}

// With a chart shown, the user sets another folder in Data > Direct Data Source Setup, one with
// the same securities (a copy, as a restored backup is), and later the first folder again: each
// time the chart window takes up the folder as after a change of the source. Its portfolio and its
// chart stay chosen, found again by name and code, and the chart is read from the folder now set,
// also after Refresh Windows; no chart says it could not be generated.
TEST_F(OnlineChartPollTest, TheChartWindowTakesUpAnotherFolderSetInDirectDataSourceSetup)
{
    const QString original = env.path() + QStringLiteral("/online/");
    const QString copy = env.path() + QStringLiteral("/copy/");
    QDir().mkpath(copy + QStringLiteral("Stocks"));
    for (const QString &name : QDir(folder()).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(folder() + u'/' + name, copy + QStringLiteral("Stocks/") + name));
    // The copy's XYZ has a day more, so the chart shows which folder it was read from.
    {
        CMetaStockWriter writer;
        ASSERT_EQ(writer.OpenDirectory(copy + QStringLiteral("Stocks")), 0);
        ASSERT_EQ(writer.FindSecurity(QStringLiteral("XYZ")), 0);
        ASSERT_EQ(writer.AppendRecord(day(1), 0, 33, 33, 33, 33, 1000, 0), 0);
        writer.CloseDirectory();
    }
    // The folder's own portfolio, whose charts the folder change registers anew.
    const QString portfolio = QStringLiteral("Stocks");
    ASSERT_GE(charts->scboCategory()->findText(portfolio), 0);
    typeAndEnter(charts->scboCategory(), portfolio);
    typeAndEnter(charts->scboCode(), QStringLiteral("XYZ"));
    const double originalClose = lastClose();
    ASSERT_GT(originalClose, 0);
    QLabel *error = charts->ctlChart(0)->lblErrorControl();

    const auto setFolder = [&](const QString &root) {
        whenModalOf<frmDDSSetup>([root](frmDDSSetup *setup) {
            QTest::mouseClick(setup->tabs()->tabBar(), Qt::LeftButton, {},
                              setup->tabs()->tabBar()->tabRect(1).center());
            QLineEdit *box = setup->folderBox();
            box->setFocus(Qt::MouseFocusReason);
            box->selectAll();
            QTest::keyClicks(box, root);
            userClick(setup->okButton());
        });
        ASSERT_TRUE(userChooseMenu(&window, {QStringLiteral("&Data"), QStringLiteral("&Direct Data Source Setup...")}));
        settleDisplay();
    };
    const auto expectShown = [&](double close, const char *when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(charts->scboCategory()->currentText(), portfolio);
        EXPECT_EQ(charts->scboCode()->currentText(), QStringLiteral("XYZ"));
        EXPECT_EQ(charts->scboChart()->currentText(), QStringLiteral("Xyz Ltd"));
        EXPECT_TRUE(error->isHidden()) << error->text().toStdString();
        EXPECT_EQ(lastClose(), close);
    };
    ASSERT_NO_FATAL_FAILURE(setFolder(copy));
    expectShown(33, "the copy set");
    ASSERT_TRUE(userChooseMenu(&window, {QStringLiteral("&View"), QStringLiteral("Refresh &Windows")}));
    settleDisplay();
    expectShown(33, "Refresh Windows after the copy");
    ASSERT_NO_FATAL_FAILURE(setFolder(original));
    expectShown(originalClose, "the first folder set again");
    // Another chart of the list is read from that folder too.
    typeAndEnter(charts->scboCode(), QStringLiteral("ABC"));
    EXPECT_EQ(lastClose(), 41.0);
    EXPECT_TRUE(error->isHidden()) << error->text().toStdString();
    EXPECT_TRUE(presenter.reports.isEmpty()) << presenter.reports.join(u'\n').toStdString();
}

} // namespace
