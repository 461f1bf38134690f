#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/CDownloadErrorLog.h"
#include "downloader/engine/ScheduledTasks.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/engine/ui/CDLAgainOptions.h"
#include "downloader/engine/ui/CDlgDownloadErrors.h"
#include "downloader/engine/ui/CDlgProgress.h"
#include "downloader/engine/ui/CDlgTriggerInfo.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "downloader/quotefiles/ui/UiPrompts.h"
#include "platform/runtime/BusyScope.h"
#include "platform/runtime/ui/BusyGuard.h"

#include "tests/downloader/engine/EngineFakes.h"
#include "tests/downloader/engine/LoopbackServer.h"
#include "tests/support/CrontabStandIn.h"
#include "tests/support/FixedClock.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/TimerTicks.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"
#include "tests/support/WhileWorking.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

TEST(CDlgDownloadErrorsTest, ListsEntriesAndCopiesThem)
{
    TestEnvironment env;
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAutoDownloadAgain"_qs, 0);
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bSelectAll"_qs, 0);
    CDownloadErrorLog log;
    log.AddError(1003, u"BAD"_qs, u"Invalid download symbol."_qs, u"/ms"_qs, u"/l/a.tkh"_qs);
    log.AddError(1000, u"SLOW"_qs, u"Could not connect to the Internet! (time out)"_qs, u"/ms"_qs, u"/l/a.tkh"_qs);
    log.AddWarning(1099, QString(), u"note"_qs, u"/ms"_qs, u"/l/a.tkh"_qs);
    FakeSymbolLists lists;
    CDlgDownloadErrors window(log, lists);
    window.show();
    EXPECT_EQ(window.windowTitle(), u"Download Report - Errors (2), Warnings (1)"_qs);
    ASSERT_EQ(window.ErrorList()->topLevelItemCount(), 2);
    // "Select all items" off is applied after the rows are filled: no row stays checked.
    EXPECT_EQ(window.ErrorList()->topLevelItem(0)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(window.ErrorList()->topLevelItem(1)->checkState(0), Qt::Unchecked);
    EXPECT_EQ(window.WarningList()->topLevelItem(0)->text(0), u"-"_qs);

    // Header clicks flip the order of the errors list.
    userClickHeader(window.ErrorList()->header(), 0);
    EXPECT_EQ(window.ErrorList()->topLevelItem(0)->text(0), u"BAD"_qs);
    userClickHeader(window.ErrorList()->header(), 0);
    EXPECT_EQ(window.ErrorList()->topLevelItem(0)->text(0), u"SLOW"_qs);
    userClickHeader(window.ErrorList()->header(), 0);

    QStringList shown;
    UiPrompts::SetMessageHandler([&shown](QWidget *, QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons) {
        shown << text;
        return QMessageBox::Ok;
    });
    ASSERT_TRUE(userChooseMenuItem(&window, u"&Copy Errors to Clipboard"_qs));
    UiPrompts::SetMessageHandler({});
    EXPECT_EQ(QApplication::clipboard()->text(),
              u"BAD\tInvalid download symbol.\t/ms\r\nSLOW\tCould not connect to the Internet! (time out)\t/ms\r\n"_qs);
    EXPECT_EQ(shown.size(), 1);
}

TEST(CDlgDownloadErrorsTest, OpensShowingItsColumnsAndTellsWhenTheSymbolPageHasNoHost)
{
    TestEnvironment env;
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAutoDownloadAgain"_qs, 0);
    CDownloadErrorLog log;
    log.AddError(1000, u"/home/user/Symbol Lists/asxcopy.tkh"_qs,
                 u"URLSettings/m_strHistoryServer is empty: enter the address of its server"_qs, u"/ms"_qs, u"/l/a.tkh"_qs);
    FakeSymbolLists lists;
    CDlgDownloadErrors window(log, lists);
    window.show();
    QTreeWidget *errors = window.ErrorList();
    // The symbol or list name is whole, and the window is wide enough for the three columns.
    QTreeWidgetItem *row = errors->topLevelItem(0);
    EXPECT_GE(errors->columnWidth(0), errors->sizeHintForIndex(errors->model()->index(0, 0)).width());
    const int columns = errors->columnWidth(0) + errors->columnWidth(1) + errors->columnWidth(2);
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_GE(window.width(), std::min(columns + 40, screen.width() * 9 / 10));
    EXPECT_GE(window.height(), std::min(400, screen.height() * 9 / 10));

    // A double click with no host for the symbol page says so instead of opening "unset://".
    QStringList shown;
    UiPrompts::SetMessageHandler([&shown](QWidget *, QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons) {
        shown << text;
        return QMessageBox::Ok;
    });
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect rect = errors->visualItemRect(row);
    const QPoint at(errors->columnWidth(0) + errors->columnWidth(1) / 2, rect.center().y());
    QTest::mouseClick(errors->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(errors->viewport(), Qt::LeftButton, {}, at);
    UiPrompts::SetMessageHandler({});
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().contains(u"URLSettings/m_strSnapshotSite_us is empty"_qs)) << shown.first().toStdString();
    EXPECT_TRUE(shown.first().contains(u"Download > Options > URL Properties"_qs));
}

// A description longer than its column, as the one of a server not set, reads whole: the column
// lies inside the list's view and its row is as high as the text wrapped at its width.
TEST(CDlgDownloadErrorsTest, ALongDescriptionReadsWholeBesideItsSymbol)
{
    BusyGuard::install();
    TestEnvironment env;
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAutoDownloadAgain"_qs, 0);
    CDownloadErrorLog log;
    const QString missing = ServiceHosts::MissingHostText(u"URLSettings/m_strSnapshotSite_us"_qs);
    log.AddError(1000, u"BHP.AX"_qs, missing, u"/home/user/MetaStock/ASX"_qs, u"/l/asx.tkh"_qs);
    log.AddError(1000, u"CBA.AX"_qs, u"Invalid download symbol."_qs, u"/home/user/MetaStock/ASX"_qs, u"/l/asx.tkh"_qs);
    FakeSymbolLists lists;
    CDlgDownloadErrors window(log, lists);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QTreeWidget *errors = window.ErrorList();
    const QModelIndex description = errors->model()->index(0, 1);
    ASSERT_EQ(description.data().toString(), missing);
    const QRect cell = errors->visualRect(description);
    EXPECT_GE(cell.left(), 0);
    EXPECT_LE(cell.right(), errors->viewport()->width());
    const int margin = errors->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, errors) + 1;
    const QRect text = errors->fontMetrics().boundingRect(QRect(0, 0, cell.width() - 2 * margin, 10000),
                                                          Qt::TextWordWrap, missing);
    EXPECT_GE(cell.height(), text.height());
    EXPECT_LE(text.width(), cell.width() - 2 * margin);
    // A short description keeps a row of one line.
    EXPECT_LT(errors->visualRect(errors->model()->index(1, 1)).height(), text.height());
}

// A run's error of MSFT from the list /l/A.tkh, which holds MSFT and IBM.
void failMsftOfListA(CDownloadErrorLog &log, FakeSymbolLists &lists)
{
    log.AddError(1000, u"MSFT"_qs, u"x"_qs, u"/ms"_qs, u"/l/A.tkh"_qs);
    CSymbolList list;
    list.m_names = list.m_storeSymbols = list.m_downloadSymbols = QStringList{u"MSFT"_qs, u"IBM"_qs};
    lists.m_lists.insert(u"/l/A.tkh"_qs, list);
}

TEST(CDlgDownloadErrorsTest, CountdownDownloadsTheFailedSecuritiesAgain)
{
    TestEnvironment env;
    TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_iSecondsStart"_qs, u"1"_qs);
    CDownloadErrorLog log;
    FakeSymbolLists lists;
    failMsftOfListA(log, lists);
    CDlgDownloadErrors window(log, lists);
    window.show();
    // The countdown's own timer: one second to go, then the download again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Status().isEmpty(); }, 20000));
    EXPECT_EQ(window.Status(), u"Downloading erroneous securities again in 1 seconds."_qs);
    EXPECT_TRUE(window.m_againLists.isEmpty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.result() == int(QDialog::Accepted); }, 20000));
    EXPECT_TRUE(window.AgainWasAutomatic());
    EXPECT_EQ(window.m_againLists, QStringList{u"/l/A.tk"_qs});
    EXPECT_EQ(lists.m_lists.value(u"/l/A.tk"_qs).m_downloadSymbols, QStringList{u"MSFT"_qs});
}

// "Cancel Delay" skips the rest of the countdown: the automatic download again starts at once.
TEST(CDlgDownloadErrorsTest, CancelDelayStartsTheDownloadAgainAtOnce)
{
    TestEnvironment env;
    TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_iSecondsStart"_qs, u"30"_qs);
    CDownloadErrorLog log;
    FakeSymbolLists lists;
    failMsftOfListA(log, lists);
    CDlgDownloadErrors window(log, lists);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window.Status().isEmpty(); }, 20000));
    EXPECT_EQ(window.Status(), u"Downloading erroneous securities again in 30 seconds."_qs);
    QPushButton *cancelDelay = nullptr;
    for (QPushButton *button : window.findChildren<QPushButton *>()) {
        if (button->text() == u"Cancel Delay")
            cancelDelay = button;
    }
    ASSERT_NE(cancelDelay, nullptr);
    QTest::mouseClick(cancelDelay, Qt::LeftButton);
    EXPECT_EQ(window.result(), int(QDialog::Accepted));
    EXPECT_EQ(window.Status(), u"Download started"_qs);
    EXPECT_EQ(window.m_againLists, QStringList{u"/l/A.tk"_qs});
    EXPECT_EQ(lists.m_lists.value(u"/l/A.tk"_qs).m_downloadSymbols, QStringList{u"MSFT"_qs});
    // It is the automatic download again, so the window after it counts down no more.
    EXPECT_TRUE(window.AgainWasAutomatic());
    const auto timers = window.findChildren<QTimer *>();
    EXPECT_TRUE(std::none_of(timers.begin(), timers.end(), [](const QTimer *t) { return t->isActive(); }));
}

// A box of the window's own, left open while the countdown's timer would fire, holds the countdown
// still: nothing is downloaded again behind the user's answer, nothing is asked for twice, and a
// command that leaves the window open lets the countdown go on, to download again once.
TEST(CDlgDownloadErrorsTest, TheCountdownStandsStillUnderTheWindowsOwnBoxes)
{
    BusyGuard::install();
    struct Case
    {
        const char *name;
        QString item;
        std::function<bool(QWidget *)> isTheBox;   // the box left open while the timer fires
        bool windowStays;
        QStringList again;                         // the again list's securities
    };
    const Case cases[] = {
        {"Download again, its options left open", u"&Download again"_qs,
         [](QWidget *box) { return qobject_cast<CDLAgainOptions *>(box) != nullptr; }, false,
         {u"BAD"_qs, u"SLOW"_qs}},
        {"Remove from Symbol List, its last box left open", u"&Remove from Symbol List"_qs,
         [](QWidget *box) {
             auto *message = qobject_cast<QMessageBox *>(box);
             return message && message->text() == u"The securities have been removed!";
         },
         true, {u"SLOW"_qs}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment env;
        TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_iSecondsStart"_qs, u"2"_qs);
        CDownloadErrorLog log;
        log.AddError(1003, u"BAD"_qs, u"Invalid download symbol."_qs, u"/ms"_qs, u"/l/A.tkh"_qs);
        log.AddError(1000, u"SLOW"_qs, u"x"_qs, u"/ms"_qs, u"/l/A.tkh"_qs);
        FakeSymbolLists lists;
        CSymbolList list;
        list.m_strMetaStockFolder = env.path() + u"/MS"_qs;
        list.m_strAsciiFolder = env.path();
        list.m_names = list.m_storeSymbols = list.m_downloadSymbols = QStringList{u"BAD"_qs, u"SLOW"_qs};
        lists.m_lists.insert(u"/l/A.tkh"_qs, list);
        CDlgDownloadErrors window(log, lists);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Only BAD is to be removed: the user clears SLOW's check with the space bar.
        QTreeWidget *errors = window.ErrorList();
        const QRect slow = errors->visualItemRect(errors->topLevelItem(1));
        QTest::mouseClick(errors->viewport(), Qt::LeftButton, {},
                          QPoint(errors->columnWidth(0) - 10, slow.center().y()));
        QTest::keyClick(errors, Qt::Key_Space);
        ASSERT_EQ(errors->topLevelItem(1)->checkState(0), Qt::Unchecked);
        ASSERT_EQ(errors->topLevelItem(0)->checkState(0), Qt::Checked);
        QTimer *countdown = window.Countdown();
        ASSERT_TRUE(waitForTick(countdown));
        QElapsedTimer sinceTick;
        sinceTick.start();
        const QString before = window.Status();
        ASSERT_EQ(before, u"Downloading erroneous securities again in 2 seconds."_qs);
        // When the countdown would have passed zero, had it gone on: its seconds left, and one more.
        const qint64 pastZero = (window.m_nCountdown + 1) * qint64(countdown->interval());

        // The user answers every other box at once and leaves the one of the case open for longer
        // than the countdown had left.
        bool boxSeen = false, countingUnder = true, windowShownUnder = false;
        QString statusUnder;
        QTimer user;
        user.setInterval(0);
        QObject::connect(&user, &QTimer::timeout, [&] {
            QWidget *box = QApplication::activeModalWidget();
            if (!box || !box->isVisible() || box == &window)
                return;
            user.stop();
            if (c.isTheBox(box) && !boxSeen) {
                boxSeen = true;
                countingUnder = countdown->isActive();
                EXPECT_TRUE(QTest::qWaitFor([&] { return sinceTick.elapsed() > pastZero; }, int(pastZero) + 30000));
                statusUnder = window.Status();
                windowShownUnder = window.isVisible() && window.result() != int(QDialog::Accepted);
            }
            if (auto *message = qobject_cast<QMessageBox *>(box))
                answerBox(message, QMessageBox::Yes);
            else
                userClick(buttonOf(box, u"&OK"_qs));
            user.start();
        });
        user.start();
        ASSERT_TRUE(userChooseMenuItem(&window, c.item));
        user.stop();
        EXPECT_TRUE(boxSeen);
        EXPECT_FALSE(countingUnder);
        EXPECT_EQ(statusUnder, before);
        EXPECT_TRUE(windowShownUnder);
        EXPECT_EQ(window.isVisible(), c.windowStays);
        if (c.windowStays) {
            // The countdown goes on where it stood and downloads again once.
            EXPECT_TRUE(countdown->isActive());
            EXPECT_EQ(window.Status(), before);
            EXPECT_TRUE(waitWhileTicking(countdown, 3));
            EXPECT_TRUE(window.AgainWasAutomatic());
        } else {
            EXPECT_FALSE(window.AgainWasAutomatic());
            EXPECT_FALSE(countdown->isActive());
        }
        EXPECT_EQ(window.result(), int(QDialog::Accepted));
        EXPECT_EQ(window.m_againLists, QStringList{u"/l/A.tk"_qs});
        EXPECT_EQ(lists.m_lists.value(u"/l/A.tk"_qs).m_downloadSymbols, c.again);
    }
}

// "&Timer" while the countdown runs: a task made downloads the failed securities later, so the
// countdown ends and nothing is built or downloaded again now; a task given up lets the countdown
// go on, to download each list once.
TEST(CDlgDownloadErrorsTest, ATimerTaskMadeUnderTheCountdownEndsIt)
{
    BusyGuard::install();
    for (const bool made : {true, false}) {
        SCOPED_TRACE(made ? "task made" : "task given up");
        TestEnvironment env;
        TickhaulProfile::WriteProfileString(u"Scheduling"_qs, u"m_strCrontabCommand"_qs, WriteCrontabStandIn(env.path()));
        TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_iSecondsStart"_qs, u"2"_qs);
        CDownloadErrorLog log;
        FakeSymbolLists lists;
        failMsftOfListA(log, lists);
        CDlgDownloadErrors window(log, lists);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTimer *countdown = window.Countdown();
        ASSERT_TRUE(waitForTick(countdown));

        whenModalOf<CDLAgainOptions>([](CDLAgainOptions *options) { EXPECT_TRUE(userClick(options, u"&OK"_qs)); });
        whenModalOf<CDlgTriggerInfo>([made](CDlgTriggerInfo *trigger) {
            EXPECT_TRUE(userClick(trigger, made ? u"OK"_qs : u"Cancel"_qs));
        });
        ASSERT_TRUE(userChooseMenuItem(&window, u"&Timer"_qs));
        EXPECT_EQ(lists.m_written, QStringList{u"/l/A.tk"_qs});
        if (made) {
            EXPECT_FALSE(countdown->isActive());
            EXPECT_TRUE(window.Status().isEmpty()) << window.Status().toStdString();
            EXPECT_TRUE(window.isVisible());
            EXPECT_NE(window.result(), int(QDialog::Accepted));
        } else {
            EXPECT_TRUE(waitWhileTicking(countdown, 3));
            EXPECT_TRUE(window.AgainWasAutomatic());
            EXPECT_EQ(window.result(), int(QDialog::Accepted));
            EXPECT_EQ(window.m_againLists, QStringList{u"/l/A.tk"_qs});
        }
    }
}

TEST(CDlgDownloadErrorsTest, RemovalAsksFirstAndReportsListsItCouldNotOpen)
{
    TestEnvironment env;
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAutoDownloadAgain"_qs, 0);
    CDownloadErrorLog log;
    log.AddError(1003, u"BAD"_qs, u"Invalid download symbol."_qs, u"/ms"_qs, u"/l/missing.tkh"_qs);
    FakeSymbolLists lists;
    CDlgDownloadErrors window(log, lists);
    QStringList shown;
    QMessageBox::StandardButton answer = QMessageBox::No;
    UiPrompts::SetMessageHandler([&](QWidget *, QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons) {
        shown << text;
        return answer;
    });
    window.RemoveFromSymbolLists();
    EXPECT_EQ(shown.size(), 1);
    answer = QMessageBox::Yes;
    window.RemoveFromSymbolLists();
    UiPrompts::SetMessageHandler({});
    EXPECT_EQ(shown.mid(1), (QStringList{u"Are you sure that you want to remove all selected securities from the symbol lists?"_qs,
                                         u"Failed to open the list \"/l/missing.tkh\"!"_qs,
                                         u"Some securities have not been removed!"_qs}));
}

TEST(CDlgDownloadErrorsTest, DownloadAgainNowOrLaterWithTheChosenOptions)
{
    TestEnvironment env;
    // A minute before midnight: the task's name and the dates offered are the clock's day.
    FixedClock clock(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 30)));
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAutoDownloadAgain"_qs, 0);
    const QString crontab = env.path() + u"/crontab"_qs;
    {
        QFile file(crontab);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#!/bin/sh\ntable='%1/table'\nif [ \"$1\" = -l ]; then cat \"$table\" 2>/dev/null; "
                                  "exit 0; fi\ncat > \"$table\"\n").arg(env.path()).toUtf8());
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    TickhaulProfile::WriteProfileString(u"Scheduling"_qs, u"m_strCrontabCommand"_qs, crontab);
    CDownloadErrorLog log;
    log.AddError(1000, u"MSFT"_qs, u"x"_qs, u"/ms"_qs, u"/l/A.tkh"_qs);
    FakeSymbolLists lists;
    CSymbolList list;
    list.m_names = list.m_storeSymbols = list.m_downloadSymbols = QStringList{u"MSFT"_qs};
    lists.m_lists.insert(u"/l/A.tkh"_qs, list);

    CDlgDownloadErrors later(log, lists);
    later.m_againOptionsHandler = [](CDLAgainOptions &options) {
        options.accept();
        return true;
    };
    QString storedLists;
    later.m_triggerHandler = [&storedLists](CDlgTriggerInfo &trigger) {
        trigger.accept();
        storedLists = trigger.m_task.lists;
        EXPECT_EQ(trigger.m_task.name, u"20261231_235930_DEL_"_qs);
        EXPECT_EQ(trigger.m_task.action, int(ScheduledTasks::CloseProgram));
    };
    later.show();
    ASSERT_TRUE(userChooseMenuItem(&later, u"&Timer"_qs));
    EXPECT_EQ(storedLists, u"/l/A.tk"_qs);
    EXPECT_NE(later.result(), int(QDialog::Accepted));

    CDlgDownloadErrors now(log, lists);
    now.m_againOptionsHandler = [](CDLAgainOptions &options) {
        options.SetHistorical(true);
        options.accept();
        return true;
    };
    now.show();
    ASSERT_TRUE(userChooseMenuItem(&now, u"&Download again"_qs));
    EXPECT_EQ(now.result(), int(QDialog::Accepted));
    EXPECT_TRUE(now.m_bAgainDateRange);
    EXPECT_EQ(now.m_strAgainFrom, u"20261231"_qs);
    EXPECT_EQ(now.m_againLists, QStringList{u"/l/A.tk"_qs});
}

TEST(CDlgDownloadErrorsTest, BuildingTheAgainListsByHandShowsItsProgress)
{
    TestEnvironment env;
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAutoDownloadAgain"_qs, 0);
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_iSecType"_qs, 2);     // errors and warnings
    CDownloadErrorLog log;
    log.AddError(1000, u"MSFT"_qs, u"x"_qs, u"/ms"_qs, u"/l/A.tkh"_qs);
    log.AddError(1000, u"IBM"_qs, u"x"_qs, u"/ms"_qs, u"/l/B.tkh"_qs);
    log.AddWarning(1099, u"IBM"_qs, u"w"_qs, u"/ms"_qs, u"/l/B.tkh"_qs);
    // Each list read while building notes the progress window then shown.
    struct WatchedLists : FakeSymbolLists
    {
        bool Read(const QString &path, bool all, bool filter, CSymbolList &list) override
        {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *progress = qobject_cast<CDlgProgress *>(widget); progress && progress->isVisible())
                    seen << progress->LineText() + u'|' + progress->PercentText();
            }
            ownerEnabled = owner && owner->isEnabled();
            return FakeSymbolLists::Read(path, all, filter, list);
        }
        QStringList seen;
        QWidget *owner = nullptr;
        bool ownerEnabled = true;
    };
    WatchedLists lists;
    CSymbolList list;
    list.m_names = list.m_storeSymbols = list.m_downloadSymbols = QStringList{u"MSFT"_qs, u"IBM"_qs};
    lists.m_lists.insert(u"/l/A.tkh"_qs, list);
    lists.m_lists.insert(u"/l/B.tkh"_qs, list);
    CDlgDownloadErrors window(log, lists);
    window.show();
    lists.owner = &window;
    window.m_againOptionsHandler = [](CDLAgainOptions &options) {
        options.accept();
        return true;
    };
    ASSERT_TRUE(userChooseMenuItem(&window, u"&Download again"_qs));
    // The bar steps before each entry is worked on: one of three, then two of three.
    EXPECT_EQ(lists.seen, (QStringList{u"Building symbol list|33%"_qs, u"Building symbol list|66%"_qs}));
    EXPECT_FALSE(lists.ownerEnabled);
    EXPECT_TRUE(window.isEnabled());
    for (QWidget *widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<CDlgProgress *>(widget) && widget->isVisible());
    EXPECT_EQ(window.m_againLists, (QStringList{u"/l/A.tk"_qs, u"/l/B.tk"_qs}));
}

// Two invalid symbols of one list, OLD and GONE, whose look-ups go to the server.
static void askAboutOldAndGone(CDownloadErrorLog &log, const LoopbackServer &server)
{
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strSnapshotSite_us"_qs, server.base());
    log.AddError(1003, u"OLD"_qs, u"Invalid download symbol."_qs, u"/ms"_qs, u"/l/a.tkh"_qs);
    log.AddError(1003, u"GONE"_qs, u"Invalid download symbol."_qs, u"/ms"_qs, u"/l/a.tkh"_qs);
}

// A look-up the server does not answer tells nothing about its symbol: the inspection says how
// many symbols it could not check and why, and says "No invalid symbols found!" only when every
// look-up was answered.
TEST(CDlgDownloadErrorsTest, TheInspectionSaysWhatItCouldNotCheck)
{
    BusyGuard::install();
    const QByteArray notFound = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    struct Case
    {
        const char *name;
        QByteArray oldAnswer, goneAnswer;
        QString said;
    };
    const Case cases[] = {
        {"every look-up failed", notFound, notFound,
         u"2 of 2 symbols could not be checked, so they may have changed all the same:\n"
         "The server answered with the error 404 (2): OLD, GONE\n"_qs},
        {"one look-up failed", "\"N/A\"\n", notFound,
         u"1 of 2 symbols could not be checked, so they may have changed all the same:\n"
         "The server answered with the error 404 (1): GONE\n"_qs},
        {"every look-up answered", "\"N/A\"\n", "\"N/A\"\n", u"No invalid symbols found!"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TestEnvironment env;
        TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAutoDownloadAgain"_qs, 0);
        LoopbackServer server([&c](const QString &path) { return path.contains(u"s=OLD&"_qs) ? c.oldAnswer : c.goneAnswer; });
        CDownloadErrorLog log;
        askAboutOldAndGone(log, server);
        FakeSymbolLists lists;
        CDlgDownloadErrors window(log, lists);
        window.show();
        const QStringList said = answeringMessageBoxes([&] {
            ASSERT_TRUE(userChooseMenuItem(&window, u"&Inspect invalid symbols"_qs));
        });
        EXPECT_EQ(said, QStringList{c.said});
        EXPECT_EQ(server.requestCount(), 2);
    }
}

// The inspection's progress window stands over the errors window: owned by it, so the window
// system keeps it in front, and in its middle. While the look-ups wait for the server, the user's
// close box is the user's: the progress window refuses it and the report's own close waits until
// the inspection has ended, then happens.
TEST(CDlgDownloadErrorsTest, TheInspectionsProgressStandsOverTheWindowAndAClosingWaitsForItsEnd)
{
    TestEnvironment env;
    BusyGuard::install();
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAutoDownloadAgain"_qs, 0);
    LoopbackServer server([](const QString &) -> QByteArray { return "\"N/A\"\n"; });
    server.Hold();
    CDownloadErrorLog log;
    askAboutOldAndGone(log, server);
    FakeSymbolLists lists;
    CDlgDownloadErrors window(log, lists);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const auto shownProgress = []() -> CDlgProgress * {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (auto *progress = qobject_cast<CDlgProgress *>(widget); progress && progress->isVisible())
                return progress;
        }
        return nullptr;
    };
    bool owned = false;
    bool inTheMiddle = false;
    bool progressStayed = false;
    bool windowStayed = false;
    // The first look-up is held at the server, its step shown on the bar.
    WhileWorking user([&] {
        const CDlgProgress *progress = shownProgress();
        return progress && progress->PercentText() == u"50%" && server.requestCount() == 1;
    }, [&] {
        CDlgProgress *progress = shownProgress();
        owned = progress->windowHandle() && progress->windowHandle()->transientParent() == window.windowHandle();
        inTheMiddle = window.frameGeometry().contains(progress->frameGeometry().center());
        progress->close();
        progressStayed = progress->isVisible();
        window.close();
        windowStayed = window.isVisible();
        server.Release();
    });
    const QString said = answeringMessageBox([&] {
        ASSERT_TRUE(userChooseMenuItem(&window, u"&Inspect invalid symbols"_qs));
    });
    EXPECT_TRUE(user.done());
    EXPECT_TRUE(owned);
    EXPECT_TRUE(inTheMiddle);
    EXPECT_TRUE(progressStayed);
    EXPECT_TRUE(windowStayed);
    EXPECT_EQ(said, u"No invalid symbols found!"_qs);
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_FALSE(BusyScope::isBusy());
    EXPECT_EQ(shownProgress(), nullptr);
    EXPECT_TRUE(waitUntil([&window] { return !window.isVisible(); }));
}

} // namespace
