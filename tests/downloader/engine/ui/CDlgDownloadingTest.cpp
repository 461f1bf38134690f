#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/engine/ui/CDLAgainOptions.h"
#include "downloader/engine/ui/CDlgDownloadErrors.h"
#include "downloader/engine/ui/CDlgTriggerInfo.h"
#include "downloader/engine/ui/CDlgDownloading.h"
#include "downloader/engine/ui/CSmallDownloadDialogs.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "downloader/quotefiles/CTextFormat.h"
#include "downloader/quotefiles/ui/UiPrompts.h"
#include "platform/runtime/ui/BusyGuard.h"

#include "tests/downloader/engine/EngineFakes.h"
#include "tests/downloader/engine/LoopbackServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WhenModal.h"
#include "tests/support/MenuChoice.h"
#include "tests/support/UserInput.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QDialogButtonBox>
#include <QPointer>
#include <QTest>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace {

using namespace DownloadControls;

// Answers every question with the given button and keeps the texts asked.
struct Prompts
{
    explicit Prompts(QMessageBox::StandardButton answer)
    {
        UiPrompts::SetMessageHandler([this, answer](QWidget *, QMessageBox::Icon, const QString &text,
                                                    QMessageBox::StandardButtons) {
            texts << text;
            return answer;
        });
    }
    ~Prompts() { UiPrompts::SetMessageHandler({}); }
    QStringList texts;
};

const QString CancelQuestion =
    u"The quotes of the securities downloaded so far are stored; no further security is downloaded while this "
    "question is open. Do you want to cancel the rest of the download?"_qs;
const QString CancelNoted = u"Cancel signal recognized!\n\nIt may take several minutes until all running "
                            "download/writing threads have finished!"_qs;

// What the user was told, but the note that a cancelled run may take long to stop, which comes
// only where it does not stop at once.
QStringList withoutCancelNote(QStringList texts)
{
    texts.removeAll(CancelNoted);
    return texts;
}

// Lets the event loop run until the condition holds; false when it never did.
bool waitFor(const std::function<bool()> &condition)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 20000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// The run looks for the list files on the disk; their contents stay in memory.
struct DiskListedLists : FakeSymbolLists
{
    bool Write(const QString &path, const CSymbolList &list) override
    {
        QFile(path).open(QIODevice::WriteOnly);
        return FakeSymbolLists::Write(path, list);
    }
};

// A date-range download of the symbols of one list file from the loopback server, one at a time.
template <typename Lists>
struct ListRun
{
    ListRun(const TestEnvironment &env, const LoopbackServer &server, const QStringList &symbols,
            const QString &fileName = u"a.tkh"_qs)
        : listPath(env.path() + u'/' + fileName)
    {
        TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strHistoryServer"_qs, server.base());
        TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strSimDownloads"_qs, u"1"_qs);
        QFile(listPath).open(QIODevice::WriteOnly);
        CSymbolList symbolList;
        symbolList.m_nServer = 22;
        symbolList.m_strMetaStockFolder = env.path() + u"/MS"_qs;
        symbolList.m_names = symbolList.m_storeSymbols = symbolList.m_downloadSymbols = symbols;
        lists.m_lists.insert(listPath, symbolList);
    }
    void prepare(CDlgDownloading &window) const
    {
        window.Run().m_listFiles << listPath;
        window.Run().m_bDateRange = true;
        window.Run().m_strFrom = u"20100501"_qs;
        window.Run().m_strTo = u"20100510"_qs;
    }
    QString listPath;
    FakeReport report;
    Lists lists;
};
using HistoricalRun = ListRun<FakeSymbolLists>;

// A loopback server that knows no security.
struct UnknownSecurities
{
    LoopbackServer server{[](const QString &) -> QByteArray { return "<html>404 Not Found</html>"; }};
};

// A date-range download of one list whose only security the loopback server does not know, so
// every run of it fails; the errors window counts down the given seconds before downloading again.
struct FailingListRun : UnknownSecurities, ListRun<DiskListedLists>
{
    FailingListRun(const TestEnvironment &env, const QString &secondsBeforeAgain)
        : ListRun(env, server, {u"GONE"_qs}, u"Dow.tkh"_qs)
    {
        TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_iSecondsStart"_qs, secondsBeforeAgain);
        TickhaulProfile::WriteProfileInt(u"Options"_qs, u"m_bDisplayDownloadReport"_qs, 0);
    }
};

const QByteArray TwoDays = "Date,Open,High,Low,Close,Volume,Adj Close\n2010-05-10,10,11,9,10.5,1000,10.5\n"
                           "2010-05-07,9,10,8,9.5,2000,9.5\n";

// The user clicks the window's Cancel button, whatever its caption says.
void clickCancel(CDlgDownloading &window)
{
    auto *cancel = qobject_cast<QAbstractButton *>(window.Control(CancelButton));
    ASSERT_NE(cancel, nullptr);
    userClick(cancel);
}

QString labelText(CDlgDownloading &window, int control)
{
    QApplication::processEvents();
    return static_cast<QLabel *>(window.Control(control))->text();
}

TEST(CDlgDownloadingTest, SeventhListScrollsTheRows)
{
    TestEnvironment env;
    FakeReport report;
    FakeSymbolLists lists;
    CDlgDownloading window(report, lists);
    for (int k = 0; k < 7; ++k)
        window.Run().m_listFiles << u"/lists/list%1.tkh"_qs.arg(k);
    window.Run().m_listFiles[6] = u"/a/very/long/folder/name/that/goes/on/and/on/list6.tkh"_qs;
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(window.ShowListRow(k), k);
        window.SetText(1130 + k, u"Succeeded!"_qs);
    }
    EXPECT_EQ(window.ShowListRow(6), 5);
    EXPECT_EQ(labelText(window, 1118), u"/lists/list1.tkh"_qs);
    EXPECT_EQ(labelText(window, 1123), u"/a/.../name/that/goes/on/and/on/list6.tkh"_qs);
    EXPECT_EQ(labelText(window, 1134), u"Succeeded!"_qs);
    EXPECT_EQ(labelText(window, 1135), u"Downloading..."_qs);
}

TEST(CDlgDownloadingTest, CancelAsksDuringARunAndEndsAStalledRun)
{
    TestEnvironment env;
    LoopbackServer stalled([](const QString &) { return QByteArray(); });
    stalled.SetStall(true);
    for (const char *key : {"m_strSnapshotSite_us", "m_strHistoryServer"})
        TickhaulProfile::WriteProfileString(ServiceHosts::Section, QString::fromLatin1(key), stalled.base());
    const QString listPath = env.path() + u"/a.tkh"_qs;
    QFile file(listPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    FakeReport report;
    FakeSymbolLists lists;
    CSymbolList symbolList;
    symbolList.m_nServer = 22;
    symbolList.m_strMetaStockFolder = env.path() + u"/MS"_qs;
    symbolList.m_names = symbolList.m_storeSymbols = symbolList.m_downloadSymbols = QStringList{u"MSFT"_qs};
    lists.m_lists.insert(listPath, symbolList);

    CDlgDownloading window(report, lists);
    window.Run().m_listFiles << listPath;
    window.show();
    ASSERT_TRUE(window.Run().IsRunning());
    // The question comes whatever the button's caption says.
    for (const QString &caption : {u"&Cancel"_qs, u"Close"_qs}) {
        Prompts no(QMessageBox::No);
        window.SetText(CancelButton, caption);
        clickCancel(window);
        EXPECT_FALSE(window.Run().m_bCancel);
        EXPECT_EQ(no.texts, QStringList{CancelQuestion});
        EXPECT_TRUE(window.isVisible());
    }
    // The note that stopping may take long is told only while the run goes on.
    QStringList texts;
    bool notedAfterTheEnd = false;
    UiPrompts::SetMessageHandler([&](QWidget *, QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons) {
        texts << text;
        notedAfterTheEnd = notedAfterTheEnd || (text == CancelNoted && !window.Run().IsRunning());
        return QMessageBox::Yes;
    });
    clickCancel(window);
    EXPECT_TRUE(window.Run().m_bCancel);
    // Cancel ends the stalled request, well before its time-out of a minute.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.Run().IsRunning(); }, 30000));
    QApplication::processEvents();
    EXPECT_FALSE(window.isVisible());
    UiPrompts::SetMessageHandler({});
    EXPECT_FALSE(notedAfterTheEnd);
    // Nothing came in before the cancel, and the user is told so as the window closes.
    EXPECT_EQ(withoutCancelNote(texts), (QStringList{CancelQuestion, u"The download was canceled. No quotes were stored."_qs}));
}

// After Cancel the user answers one box: what the run stored. A note that the run may take long
// to stop, shown while it goes on, is taken away when it ends; the run's end does not wait for
// it to be read.
TEST(CDlgDownloadingTest, AfterCancelTheOneBoxLeftSaysWhatWasStored)
{
    TestEnvironment env;
    LoopbackServer stalled([](const QString &) { return QByteArray(); });
    stalled.SetStall(true);
    for (const char *key : {"m_strSnapshotSite_us", "m_strHistoryServer"})
        TickhaulProfile::WriteProfileString(ServiceHosts::Section, QString::fromLatin1(key), stalled.base());
    const QString listPath = env.path() + u"/a.tkh"_qs;
    QFile file(listPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    FakeReport report;
    FakeSymbolLists lists;
    CSymbolList symbolList;
    symbolList.m_nServer = 22;
    symbolList.m_strMetaStockFolder = env.path() + u"/MS"_qs;
    symbolList.m_names = symbolList.m_storeSymbols = symbolList.m_downloadSymbols = QStringList{u"MSFT"_qs};
    lists.m_lists.insert(listPath, symbolList);
    CDlgDownloading window(report, lists);
    window.Run().m_listFiles << listPath;
    window.show();
    ASSERT_TRUE(window.Run().IsRunning());

    // The user answers the question and what the run says at its end; the note is left alone.
    QStringList answered;
    bool twoBoxes = false;
    // A note left standing long after the run ended is answered, so that the test ends.
    int ticksNotedAfterTheEnd = 0;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        if (box->text() == CancelNoted) {
            if (!window.Run().IsRunning() && ++ticksNotedAfterTheEnd == 100)
                answerBox(box, QMessageBox::Ok);
            return;
        }
        for (QMessageBox *other : window.findChildren<QMessageBox *>())
            twoBoxes = twoBoxes || (other != box && other->isVisible());
        answered << box->text();
        answerBox(box, QMessageBox::Yes);
    });
    user.start(20);
    clickCancel(window);
    EXPECT_TRUE(waitFor([&] { return !window.isVisible(); }));
    user.stop();
    EXPECT_EQ(answered, (QStringList{CancelQuestion, u"The download was canceled. No quotes were stored."_qs}));
    EXPECT_FALSE(twoBoxes);
    EXPECT_LT(ticksNotedAfterTheEnd, 100) << "the note stood after the run had ended";
}

TEST(CDlgDownloadingTest, TheCancelQuestionHoldsFurtherRequests)
{
    TestEnvironment env;
    LoopbackServer server([](const QString &) { return TwoDays; });
    server.Hold();   // the first answer waits until the user has been asked
    HistoricalRun run(env, server, {u"MSFT"_qs, u"IBM"_qs});
    CDlgDownloading window(run.report, run.lists);
    run.prepare(window);
    window.show();
    ASSERT_TRUE(waitFor([&] { return server.requestCount() == 1; }));
    bool waitedForTheAnswer = false;
    int requestsWhileAsked = -1;
    QStringList texts;
    UiPrompts::SetMessageHandler([&](QWidget *, QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons) {
        texts << text;
        server.Release();
        // The run stops before its next request and stays there while the question is open.
        waitedForTheAnswer = waitFor([&] { return window.Run().IsWaitingWhileHeld(); });
        requestsWhileAsked = server.requestCount();
        return QMessageBox::No;
    });
    clickCancel(window);
    UiPrompts::SetMessageHandler({});
    EXPECT_EQ(texts, QStringList{CancelQuestion});
    EXPECT_TRUE(waitedForTheAnswer);
    EXPECT_EQ(requestsWhileAsked, 1);
    // No: the run goes on with the next security.
    EXPECT_TRUE(waitFor([&] { return !window.Run().IsRunning(); }));
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_FALSE(window.Run().m_bCancel);
    if (window.DownloadReport())
        window.DownloadReport()->reject();
}

TEST(CDlgDownloadingTest, ARunEndingUnderTheCancelQuestionWaitsForTheAnswerAndIsNotCancelled)
{
    TestEnvironment env;
    LoopbackServer server([](const QString &) { return TwoDays; });
    server.Hold();   // the answer waits until the user has been asked
    HistoricalRun run(env, server, {u"MSFT"_qs});
    CDlgDownloading window(run.report, run.lists);
    run.prepare(window);
    window.show();
    // The last request is under way when the user asks to cancel.
    ASSERT_TRUE(waitFor([&] { return server.requestCount() == 1; }));
    bool endedWhileAsked = false;
    bool reportOverTheQuestion = true;
    QStringList texts;
    UiPrompts::SetMessageHandler([&](QWidget *, QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons) {
        texts << text;
        if (text == CancelQuestion) {
            server.Release();
            endedWhileAsked = waitFor([&] { return !window.Run().IsRunning(); });
            QApplication::processEvents();
            reportOverTheQuestion = window.DownloadReport() != nullptr;
        }
        return QMessageBox::Yes;
    });
    clickCancel(window);
    UiPrompts::SetMessageHandler({});
    EXPECT_TRUE(endedWhileAsked);
    EXPECT_FALSE(reportOverTheQuestion);
    // A finished run is not announced as cancelled; what its end opens follows the answer.
    EXPECT_EQ(texts, QStringList{CancelQuestion});
    EXPECT_FALSE(window.Run().m_bCancel);
    ASSERT_TRUE(waitFor([&] { return window.DownloadReport() != nullptr; }));
    window.DownloadReport()->reject();
}

TEST(CDlgDownloadingTest, FailuresAreDownloadedAgainAutomaticallyOnlyOnce)
{
    TestEnvironment env;
    FailingListRun failing(env, u"0"_qs);
    LoopbackServer &server = failing.server;
    CDlgDownloading window(failing.report, failing.lists);
    failing.prepare(window);
    // The second errors window must wait for the user, its countdown off: it is closed here once it
    // shows. A window that stays up beyond any countdown is closed too, so that the test ends.
    QDeadlineTimer giveUp(60000);
    bool secondCountingDown = false;
    bool secondClosed = false;
    bool barsShownUnderErrors = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto *errors = qobject_cast<CDlgDownloadErrors *>(QApplication::activeModalWidget());
        if (!errors)
            return;
        if (window.Step() != -1)
            barsShownUnderErrors = true;
        for (const int bar : {DispatchProgress, SecurityProgress, ListProgress}) {
            if (window.Control(bar)->isVisible())
                barsShownUnderErrors = true;
        }
        if (server.requestCount() >= 2) {
            const auto timers = errors->findChildren<QTimer *>();
            secondCountingDown = errors->m_bAutoDownloadAgain
                                 || std::any_of(timers.begin(), timers.end(), [](QTimer *t) { return t->isActive(); });
            secondClosed = true;
            errors->reject();
        } else if (giveUp.hasExpired()) {
            errors->reject();
        }
    });
    watcher.start(50);
    window.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return secondClosed || giveUp.hasExpired(); }, 90000));
    EXPECT_TRUE(secondClosed);
    EXPECT_FALSE(secondCountingDown);
    EXPECT_EQ(server.requestCount(), 2);
    // The errors window stands over a window whose storing step has given way.
    EXPECT_FALSE(barsShownUnderErrors);
}

// The list of failed securities that a download again runs is removed once that run has ended,
// whether its errors window is closed or the window is; one the errors window then writes for a
// later, scheduled download stays for it.
TEST(CDlgDownloadingTest, ADownloadAgainLeavesNoListBehindButOneKeptForLater)
{
    BusyGuard::install();
    for (const bool later : {false, true}) {
        SCOPED_TRACE(later ? "kept for a scheduled download" : "errors window closed");
        TestEnvironment env;
        FailingListRun failing(env, u"0"_qs);
        LoopbackServer &server = failing.server;
        const QString againList = env.path() + u"/Dow.tk"_qs;
        auto window = std::make_unique<CDlgDownloading>(failing.report, failing.lists);
        failing.prepare(*window);
        QDeadlineTimer giveUp(60000);
        bool secondShown = false;
        bool listUnderSecond = true;
        bool scheduled = false;
        QTimer watcher;
        QObject::connect(&watcher, &QTimer::timeout, [&] {
            auto *errors = qobject_cast<CDlgDownloadErrors *>(QApplication::activeModalWidget());
            if (!errors || !errors->isVisible())
                return;
            if (server.requestCount() < 2) {
                if (giveUp.hasExpired())
                    errors->reject();
                return;
            }
            watcher.stop();
            secondShown = true;
            listUnderSecond = QFile::exists(againList);
            if (later) {
                errors->m_againOptionsHandler = [](CDLAgainOptions &) { return true; };
                errors->m_triggerHandler = [&scheduled](CDlgTriggerInfo &) { scheduled = true; };
                EXPECT_TRUE(userChooseMenu(errors->findChild<QMenuBar *>(), {u"&Securities"_qs, u"&Timer"_qs}));
            }
            userClick(buttonOf(errors, u"&Close"_qs));
        });
        watcher.start(50);
        window->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return secondShown || giveUp.hasExpired(); }, 90000));
        EXPECT_TRUE(secondShown);
        EXPECT_FALSE(listUnderSecond);
        ASSERT_TRUE(QTest::qWaitFor([] { return !qobject_cast<CDlgDownloadErrors *>(QApplication::activeModalWidget()); },
                                    20000));
        clickCancel(*window);
        window.reset();
        EXPECT_EQ(scheduled, later);
        EXPECT_EQ(QFile::exists(againList), later);
        EXPECT_TRUE(QFile::exists(failing.listPath));
    }
}

// "Cancel Delay" in the errors window after a run starts the download again at once instead of
// after the countdown; the errors window after that run waits for the user.
TEST(CDlgDownloadingTest, CancelDelayDownloadsTheFailuresAgainAtOnce)
{
    TestEnvironment env;
    FailingListRun failing(env, u"600"_qs);
    LoopbackServer &server = failing.server;
    CDlgDownloading window(failing.report, failing.lists);
    failing.prepare(window);
    QStringList statusAfterClick;
    bool secondCountingDown = true;
    bool secondClosed = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto *errors = qobject_cast<CDlgDownloadErrors *>(QApplication::activeModalWidget());
        if (!errors || !errors->isVisible())
            return;
        QPushButton *cancelDelay = nullptr;
        QPushButton *close = nullptr;
        for (QPushButton *button : errors->findChildren<QPushButton *>()) {
            if (button->text() == u"Cancel Delay")
                cancelDelay = button;
            else if (button->text() == u"&Close")
                close = button;
        }
        if (server.requestCount() == 1) {
            // The first window counts down from ten minutes; the user does not wait for it.
            if (!cancelDelay || !cancelDelay->isVisible() || errors->Status().isEmpty() || !statusAfterClick.isEmpty())
                return;
            QTest::mouseClick(cancelDelay, Qt::LeftButton);
            statusAfterClick << errors->Status();
            return;
        }
        const auto timers = errors->findChildren<QTimer *>();
        secondCountingDown = std::any_of(timers.begin(), timers.end(), [](QTimer *t) { return t->isActive(); });
        secondClosed = true;
        if (close)
            QTest::mouseClick(close, Qt::LeftButton);
    });
    watcher.start(50);
    window.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return secondClosed; }, 90000));
    watcher.stop();
    EXPECT_EQ(statusAfterClick, QStringList{u"Download started"_qs});
    EXPECT_EQ(server.requestCount(), 2);
    EXPECT_FALSE(secondCountingDown);
    if (auto *errors = qobject_cast<CDlgDownloadErrors *>(QApplication::activeModalWidget()))
        errors->reject();
    if (window.isVisible())
        window.reject();
}

// A run that stored everything shows the warnings an earlier run left (kept, as the user chose):
// the errors window says Errors (0), and with nothing to download again it counts down nothing,
// offers no "Cancel Delay" and stays open for the user.
TEST(CDlgDownloadingTest, WarningsAloneStartNoCountdown)
{
    TestEnvironment env;
    TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_iSecondsStart"_qs, u"1"_qs);
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bDeleteWarnings"_qs, 0);
    TickhaulProfile::WriteProfileInt(u"Options"_qs, u"m_bDisplayDownloadReport"_qs, 0);
    LoopbackServer server([](const QString &) -> QByteArray { return TwoDays; });
    HistoricalRun history(env, server, {u"MSFT"_qs});
    CDlgDownloading window(history.report, history.lists);
    history.prepare(window);
    window.Run().m_errors.AddWarning(1005, u"IBM"_qs, u"kept from the run before"_qs, u"/text"_qs, history.listPath);
    // What the errors window shows once it is up; then the user closes it.
    QString title, status;
    bool counting = true, cancelDelayShown = true, closed = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto *errors = qobject_cast<CDlgDownloadErrors *>(QApplication::activeModalWidget());
        if (closed || !errors || !errors->isVisible())
            return;
        title = errors->windowTitle();
        status = errors->Status();
        // The countdown starts with the window, or never.
        counting = errors->Countdown()->isActive() || errors->m_bAutoDownloadAgain;
        cancelDelayShown = false;
        QPushButton *close = nullptr;
        for (QPushButton *button : errors->findChildren<QPushButton *>()) {
            if (button->text() == u"Cancel Delay" && button->isVisible())
                cancelDelayShown = true;
            if (button->text() == u"&Close")
                close = button;
        }
        closed = true;
        if (close)
            QTest::mouseClick(close, Qt::LeftButton);
        else
            errors->reject();
    });
    watcher.start(50);
    window.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return closed; }, 60000));
    watcher.stop();
    EXPECT_EQ(title, u"Download Report - Errors (0), Warnings (1)"_qs);
    EXPECT_FALSE(counting);
    EXPECT_FALSE(cancelDelayShown);
    EXPECT_EQ(status, QString());
    EXPECT_EQ(server.requestCount(), 1);
    if (auto *errors = qobject_cast<CDlgDownloadErrors *>(QApplication::activeModalWidget()))
        errors->reject();
    if (window.isVisible())
        window.reject();
}

// With no quote server set a list's request fails as a whole: the automatic download again asks
// for the whole list once more, which fails again and is shown as failed again, not as a
// finished download of an empty list left in the folder.
TEST(CDlgDownloadingTest, AListThatFailedWholeIsDownloadedAgainWholeAndStillShownAsFailed)
{
    TestEnvironment env;
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strSnapshotSite_us"_qs, QString());
    TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_iSecondsStart"_qs, u"0"_qs);
    TickhaulProfile::WriteProfileInt(u"Options"_qs, u"m_bDisplayDownloadReport"_qs, 0);
    const QString listPath = env.path() + u"/Dow.tkh"_qs;
    QFile file(listPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    FakeReport report;
    DiskListedLists lists;
    CSymbolList symbolList;
    symbolList.m_strServerName = u"Yahoo USA"_qs;
    symbolList.m_strMetaStockFolder = env.path() + u"/MS"_qs;
    symbolList.m_names = symbolList.m_storeSymbols = symbolList.m_downloadSymbols = QStringList{u"MSFT"_qs};
    lists.m_lists.insert(listPath, symbolList);

    CDlgDownloading window(report, lists);
    window.Run().m_listFiles << listPath;
    QStringList shownErrors;
    QDeadlineTimer giveUp(60000);
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        auto *errors = qobject_cast<CDlgDownloadErrors *>(QApplication::activeModalWidget());
        if (!errors || !errors->isVisible())
            return;
        // The first window counts down to the download again; the second is closed here.
        const bool counting = errors->m_bAutoDownloadAgain && !giveUp.hasExpired();
        if (counting && !shownErrors.isEmpty())
            return;
        QString rows;
        for (int row = 0; row < errors->ErrorList()->topLevelItemCount(); ++row)
            rows += errors->ErrorList()->topLevelItem(row)->text(0) + u';';
        shownErrors << rows;
        if (!counting)
            errors->reject();
    });
    watcher.start(50);
    window.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shownErrors.size() >= 2 || giveUp.hasExpired(); }, 90000));
    EXPECT_EQ(shownErrors, (QStringList{listPath + u';', listPath + u';'}));
    EXPECT_FALSE(QFile::exists(env.path() + u"/Dow.tk"_qs));
    watcher.stop();
    if (window.isVisible())
        window.reject();
}

TEST(CDlgDownloadingTest, StepsFromAWorkerAddUpInTheOrderMade)
{
    TestEnvironment env;
    FakeReport report;
    FakeSymbolLists lists;
    CDlgDownloading window(report, lists);
    auto *bar = static_cast<QProgressBar *>(window.Control(SecurityProgress));
    auto *other = static_cast<QProgressBar *>(window.Control(ListProgress));
    // A storing worker's calls, queued while the window is busy: steps on both sides of a reset,
    // of a status text and of another bar's step, then more steps than the range holds.
    std::thread([&] {
        window.SetProgressRange(SecurityProgress, 0, 300);
        window.SetProgressRange(ListProgress, 0, 10);
        for (int i = 0; i < 250; ++i)
            window.StepProgress(SecurityProgress);
        window.SetProgressPos(SecurityProgress, 0);
        for (int i = 0; i < 7; ++i)
            window.StepProgress(SecurityProgress);
        window.StatusLine(SlotStatusBase)->SetText(u"Storing quotes..."_qs);
        window.StepProgress(ListProgress);
        for (int i = 0; i < 3; ++i)
            window.StepProgress(SecurityProgress);
    }).join();
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 10);
    EXPECT_EQ(other->value(), 1);
    EXPECT_EQ(labelText(window, SlotStatusBase), u"Storing quotes..."_qs);

    std::thread([&] {
        window.SetProgressRange(SecurityProgress, 0, 5);
        window.SetProgressPos(SecurityProgress, 0);
        for (int i = 0; i < 9; ++i)
            window.StepProgress(SecurityProgress);
    }).join();
    QApplication::processEvents();
    EXPECT_EQ(bar->value(), 5);
}

TEST(CDlgDownloadingTest, AWindowWithoutARunClosesWithoutAsking)
{
    TestEnvironment env;
    FakeReport report;
    FakeSymbolLists lists;
    CDlgDownloading window(report, lists);
    Prompts none(QMessageBox::Yes);
    window.SetText(CancelButton, u"&Cancel"_qs);
    window.reject();
    EXPECT_TRUE(none.texts.isEmpty());
    EXPECT_EQ(window.result(), int(QDialog::Accepted));
}

// The window opens with its whole frame on the screen and room above it for its title bar:
// over the window that opened it while that one is shown, in the middle of the screen when it
// is not (a run started before the main window shows).
TEST(CDlgDownloadingTest, OpensWhereTheUserCanReachIt)
{
    BusyGuard::install();
    TestEnvironment env;
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    const int titleBar = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
    const struct { const char *name; bool shown; QRect opener; } cases[] = {
        {"opener hidden", false, QRect(0, 0, 640, 480)},
        {"opener in the middle", true, QRect(room.center() - QPoint(300, 250), QSize(600, 500))},
        {"small opener in the top left corner", true, QRect(room.topLeft(), QSize(200, 100))},
    };
    for (const auto &step : cases) {
        SCOPED_TRACE(step.name);
        QWidget opener;
        opener.setGeometry(step.opener);
        if (step.shown) {
            opener.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&opener));
        }
        FakeReport report;
        FakeSymbolLists lists;
        CDlgDownloading window(report, lists, &opener);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QRect frame = window.frameGeometry();
        EXPECT_TRUE(room.contains(frame)) << frame.x() << ',' << frame.y() << ' ' << frame.width() << 'x' << frame.height();
        EXPECT_GE(window.geometry().top() - room.top(), titleBar);
        const QPoint centre = window.geometry().center();
        if (std::string(step.name) != "small opener in the top left corner") {
            const QPoint wanted = step.shown ? opener.geometry().center() : room.center();
            EXPECT_LE((centre - wanted).manhattanLength(), titleBar + 8);
        }
        window.reject();
    }
}

// Records the sizes a window is given.
struct Resizes : QObject
{
    QList<QSize> sizes;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            sizes << static_cast<QResizeEvent *>(event)->size();
        return false;
    }
};

// What a run writes into the window, a server's error in a slot's line among it, leaves the
// window's size and its buttons where they were.
TEST(CDlgDownloadingTest, KeepsItsSizeWhileTheRowsFill)
{
    BusyGuard::install();
    TestEnvironment env;
    FailingListRun failing(env, u"600"_qs);
    // No history server: every security's line tells the user where to enter it, at length.
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strHistoryServer"_qs, QString());
    CDlgDownloading window(failing.report, failing.lists);
    failing.prepare(window);
    bool errorsShown = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto *errors = qobject_cast<CDlgDownloadErrors *>(QApplication::activeModalWidget())) {
            errorsShown = true;
            errors->reject();
        }
    });
    Resizes resizes;
    window.installEventFilter(&resizes);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    watcher.start(10);
    ASSERT_TRUE(QTest::qWaitFor([&] { return errorsShown; }, 60000));
    watcher.stop();
    QApplication::processEvents();
    // The size it opened with is the only one it is given.
    ASSERT_FALSE(resizes.sizes.isEmpty());
    const QSize opened = resizes.sizes.first();
    for (const QSize &size : std::as_const(resizes.sizes))
        EXPECT_EQ(size, opened) << size.width() << 'x' << size.height() << " after " << opened.width() << 'x' << opened.height();
    EXPECT_EQ(window.size(), opened);
    if (window.isVisible())
        clickCancel(window);
}

TEST(CDlgDownloadingTest, RunShownInTheWindow)
{
    TestEnvironment env;
    LoopbackServer server([](const QString &path) -> QByteArray {
        if (path.startsWith(u"/d/quotes.csv"_qs))
            return "MSFT,24.50,5/10/2010,4:00PM,+0.12,24.30,24.80,24.10,51234567\n";
        return "Date,Open,High,Low,Close,Volume,Adj Close\n2010-05-10,10,11,9,10.5,1000,10.5\n"
               "2010-05-07,9,10,8,9.5,2000,9.5\n";
    });
    for (const char *key : {"m_strSnapshotSite_us", "m_strHistoryServer"})
        TickhaulProfile::WriteProfileString(ServiceHosts::Section, QString::fromLatin1(key), server.base());
    const QString listPath = env.path() + u"/a.tkh"_qs;
    QFile file(listPath);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    FakeReport report;
    FakeSymbolLists lists;
    CSymbolList symbolList;
    symbolList.m_nServer = 22;
    symbolList.m_strMetaStockFolder = env.path() + u"/MS"_qs;
    symbolList.m_names = symbolList.m_storeSymbols = symbolList.m_downloadSymbols = QStringList{u"MSFT"_qs};
    lists.m_lists.insert(listPath, symbolList);

    CDlgDownloading window(report, lists);
    QSignalSpy reportAsked(&window, &CDlgDownloading::downloadReportRequested);
    window.Run().m_listFiles << listPath;
    window.Run().m_bDateRange = true;
    window.Run().m_strFrom = u"20100501"_qs;
    window.Run().m_strTo = u"20100510"_qs;
    window.SetText(1118, u"a.tkh"_qs);
    window.show();
    window.Run().WaitForRun();
    ASSERT_TRUE(reportAsked.wait(5000) || reportAsked.count() == 1);
    EXPECT_EQ(labelText(window, 1118), u"-"_qs);     // the rows are reset under the report
    QApplication::processEvents();
    EXPECT_EQ(window.ControlText(CancelButton), u"Close"_qs);
    EXPECT_EQ(labelText(window, SymbolLabel(0)), u"MSFT"_qs);
    EXPECT_EQ(labelText(window, SlotStatusBase), u"Finished - OK"_qs);
    // Before the report the storing step gives way: no header marked, the three bars hidden.
    EXPECT_EQ(window.Step(), -1);
    EXPECT_EQ(labelText(window, 1144), u"Storing quotes"_qs);
    // The steps of a historical download are named for what they do.
    EXPECT_EQ(labelText(window, StepHeader), u"Downloading historical quotes from 20100501 to 20100510: (finished)"_qs);
    EXPECT_EQ(labelText(window, ListsHeader), u"Symbol list(s) of this download:"_qs);
    EXPECT_TRUE(window.Control(1144)->styleSheet().isEmpty());
    EXPECT_FALSE(window.Control(ListProgress)->isEnabled());
    for (const int bar : {DispatchProgress, SecurityProgress, ListProgress})
        EXPECT_FALSE(window.Control(bar)->isVisible()) << bar;
    // The report follows the run with the list and its folders.
    ASSERT_TRUE(window.DownloadReport());
    auto *rows = static_cast<CDlgDownloadReport *>(window.DownloadReport())->Rows();
    ASSERT_EQ(rows->topLevelItemCount(), 1);
    EXPECT_EQ(rows->topLevelItem(0)->text(0), u"a.tkh"_qs);
    EXPECT_EQ(rows->topLevelItem(0)->text(1), env.path() + u"/MS"_qs);
    window.DownloadReport()->reject();
    for (const int bar : {DispatchProgress, SecurityProgress, ListProgress})
        EXPECT_TRUE(window.Control(bar)->isVisible()) << bar;
}

// The report of a single security names it with its folders, and the user can close it while
// the download window it stands over is still open and modal.
TEST(CDlgDownloadingTest, SingleSecurityReportCanBeClosedOverTheModalWindow)
{
    TestEnvironment env;
    LoopbackServer server([](const QString &) -> QByteArray {
        return "Date,Open,High,Low,Close,Volume,Adj Close\n2010-05-10,10,11,9,10.5,1000,10.5\n";
    });
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strHistoryServer"_qs, server.base());
    FakeReport report;
    FakeSymbolLists lists;
    QWidget mainWindow;
    mainWindow.show();
    CDlgDownloading window(report, lists, &mainWindow);
    window.setWindowModality(Qt::ApplicationModal);
    QSignalSpy reportAsked(&window, &CDlgDownloading::downloadReportRequested);
    window.Run().m_strSymbol = u"MSFT"_qs;
    window.Run().m_strFolders = env.path() + u"/MS;"_qs + env.path() + u"/text"_qs;
    window.Run().m_bDateRange = true;
    window.Run().m_strFrom = u"20100501"_qs;
    window.Run().m_strTo = u"20100510"_qs;
    window.show();
    window.Run().WaitForRun();
    ASSERT_TRUE(reportAsked.wait(5000) || reportAsked.count() == 1);
    QApplication::processEvents();
    QPointer<QDialog> shown = window.DownloadReport();
    ASSERT_TRUE(shown);
    auto *rows = static_cast<CDlgDownloadReport *>(shown.data())->Rows();
    ASSERT_EQ(rows->topLevelItemCount(), 1);
    EXPECT_EQ(rows->topLevelItem(0)->text(0), u"MSFT"_qs);
    EXPECT_EQ(rows->topLevelItem(0)->text(1), env.path() + u"/MS"_qs);
    EXPECT_EQ(rows->topLevelItem(0)->text(2), env.path() + u"/text"_qs);
    // Input goes to the report, not to the download window under it.
    EXPECT_EQ(QApplication::activeModalWidget(), shown.data());
    QTest::mouseClick(shown->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Close), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(!shown || !shown->isVisible());
    EXPECT_TRUE(window.isVisible());
}

// A single security's runs keep it in one text file, named as every store of it names it: the
// daily update finds the day the file is filled up to, and the days after it and the day's quote
// go into that same file.
TEST(CDlgDownloadingTest, ASingleSecurityIsKeptInOneTextFileFromRunToRun)
{
    TestEnvironment env;
    std::atomic<bool> update{false};
    LoopbackServer server([&update](const QString &path) -> QByteArray {
        if (path.startsWith(u"/d/quotes.csv"_qs))
            return "MSFT,10.50,5/10/2010,4:00PM,+1.00,9.50,11.00,9.00,1000\n";
        if (update)
            return TwoDays;
        return "Date,Open,High,Low,Close,Volume,Adj Close\n2010-05-05,9,10,8,9.5,2000,9.5\n"
               "2010-05-04,9,10,8,9.5,2000,9.5\n";
    });
    for (const char *key : {"m_strSnapshotSite_us", "m_strHistoryServer", "m_strReferenceServer"})
        TickhaulProfile::WriteProfileString(ServiceHosts::Section, QString::fromLatin1(key), server.base());
    // Text files only, named by the list and the symbol.
    CTextFormat format;
    format.SetDefaults();
    format.m_strFileName = u"<DLLIST>_<SYMBOL>.txt"_qs;
    ASSERT_TRUE(format.Save(env.path() + u"/format.cfg"_qs));
    TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strOutputFormatFile"_qs, env.path() + u"/format.cfg"_qs);
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAsciiFormat"_qs, 1);
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bMetaStockFormat"_qs, 0);
    TickhaulProfile::WriteProfileInt(u"Options"_qs, u"m_bDisplayDownloadReport"_qs, 0);
    const QString text = env.path() + u"/text"_qs;
    const auto download = [&](bool history) {
        FakeReport report;
        FakeSymbolLists lists;
        CDlgDownloading window(report, lists);
        window.Run().m_strSymbol = u"MSFT"_qs;
        window.Run().m_nMarket = 22;   // the United States
        window.Run().m_strFolders = env.path() + u"/MS;"_qs + text;
        window.Run().m_bDateRange = history;
        window.Run().m_strFrom = u"20100501"_qs;
        window.Run().m_strTo = u"20100505"_qs;
        window.show();
        window.Run().WaitForRun();
        EXPECT_EQ(window.Run().m_errors.GetProblemCount(), 0);
    };
    // The history up to 5 May, then the daily update of 10 May.
    download(true);
    update = true;
    download(false);

    const QStringList files = QDir(text).entryList(QDir::Files);
    ASSERT_EQ(files, QStringList{u"DL_MSFT.TXT"_qs});
    QFile file(text + u"/DL_MSFT.TXT"_qs);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QStringList days;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            days << QString::fromLatin1(line.trimmed().split(' ').first());
    }
    EXPECT_EQ(days, (QStringList{u"20100504"_qs, u"20100505"_qs, u"20100507"_qs, u"20100510"_qs}));
}

// Lists of securities on the disk, each kept in memory by the fake, for a date-range run.
struct DateRangeLists
{
    void add(const QString &path, const QString &folder, const QStringList &symbols, const QString &textFolder = {})
    {
        QFile(path).open(QIODevice::WriteOnly);
        CSymbolList symbolList;
        symbolList.m_nServer = 22;
        symbolList.m_strMetaStockFolder = folder;
        symbolList.m_strAsciiFolder = textFolder;
        symbolList.m_names = symbolList.m_storeSymbols = symbolList.m_downloadSymbols = symbols;
        lists.m_lists.insert(path, symbolList);
        paths << path;
    }
    void prepare(CDlgDownloading &window) const
    {
        window.Run().m_listFiles << paths;
        window.Run().m_bDateRange = true;
        window.Run().m_strFrom = u"20100501"_qs;
        window.Run().m_strTo = u"20100510"_qs;
    }
    QStringList paths;
    FakeReport report;
    FakeSymbolLists lists;
};

// A historical download of two lists, one of which fails: the rows name both lists and tell how
// each came through before the errors window opens over them.
TEST(CDlgDownloadingTest, TheListRowsTellEachListsOutcome)
{
    TestEnvironment env;
    LoopbackServer server([](const QString &path) -> QByteArray {
        if (path.contains(u"GONE"_qs))
            return "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        return TwoDays;
    });
    server.Hold();
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strHistoryServer"_qs, server.base());
    TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strSimDownloads"_qs, u"1"_qs);
    TickhaulProfile::WriteProfileInt(u"Options"_qs, u"m_bDisplayDownloadReport"_qs, 0);
    DateRangeLists run;
    run.add(env.path() + u"/Good.tkh"_qs, env.path() + u"/MS"_qs, {u"MSFT"_qs});
    run.add(env.path() + u"/Bad.tkh"_qs, env.path() + u"/MS"_qs, {u"GONE"_qs});
    CDlgDownloading window(run.report, run.lists);
    run.prepare(window);
    const auto rowTexts = [&window] {
        QStringList texts;
        for (const int control : {1118, 1130, 1119, 1131})
            texts << static_cast<QLabel *>(window.Control(control))->text();
        return texts;
    };
    QStringList underErrors;
    QObject::connect(&window, &CDlgDownloading::downloadErrorsRequested, [&] { underErrors = rowTexts(); });
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [] {
        if (auto *errors = qobject_cast<CDlgDownloadErrors *>(QApplication::activeModalWidget()))
            errors->reject();
    });
    watcher.start(50);
    window.show();
    // While the first answer is held the rows name the lists being downloaded.
    ASSERT_TRUE(waitFor([&] { return server.requestCount() == 1; }));
    EXPECT_TRUE(waitFor([&] { return rowTexts().value(1) == u"Downloading..."_qs; }));
    const QStringList during = rowTexts();
    EXPECT_TRUE(during.value(0).endsWith(u"Good.tkh"_qs)) << during.value(0).toStdString();
    EXPECT_TRUE(during.value(2).endsWith(u"Bad.tkh"_qs)) << during.value(2).toStdString();
    EXPECT_EQ(during.value(3), u"Downloading..."_qs);
    server.Release();
    ASSERT_TRUE(waitFor([&] { return !underErrors.isEmpty(); }));
    EXPECT_TRUE(underErrors.value(0).endsWith(u"Good.tkh"_qs));
    EXPECT_EQ(underErrors.value(1), u"Succeeded!"_qs);
    EXPECT_TRUE(underErrors.value(2).endsWith(u"Bad.tkh"_qs));
    EXPECT_EQ(underErrors.value(3), u"Failed!"_qs);
    watcher.stop();
    EXPECT_TRUE(waitFor([&] { return !window.Run().IsRunning(); }));
}

// Cancel > Yes while the second security's answer is on its way: the first is in the folder, the
// second is not stored, and the user is told which one was. Into text files of one day for all
// securities too, where the first one's records wait for others to be written with them: they
// are written all the same.
TEST(CDlgDownloadingTest, ACancelledRunSaysWhichSecuritiesWereStored)
{
    for (const bool dayFiles : {false, true}) {
        SCOPED_TRACE(dayFiles ? "files of one day" : "MetaStock folder");
        TestEnvironment env;
        LoopbackServer server([](const QString &) { return TwoDays; });
        TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strHistoryServer"_qs, server.base());
        TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strSimDownloads"_qs, u"1"_qs);
        const QString textFolder = env.path() + u"/text"_qs;
        if (dayFiles) {
            CTextFormat format;
            format.SetDefaults();
            format.m_strFileName = u"<DATE>.txt"_qs;
            format.m_bSymbol = 1;
            format.m_strSymbol = u"7"_qs;
            ASSERT_TRUE(format.Save(env.path() + u"/days.cfg"_qs));
            TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strOutputFormatFile"_qs, env.path() + u"/days.cfg"_qs);
            TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAsciiFormat"_qs, 1);
            TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bMetaStockFormat"_qs, 0);
        }
        DateRangeLists run;
        run.add(env.path() + u"/a.tkh"_qs, env.path() + u"/MS"_qs, {u"MSFT"_qs, u"IBM"_qs}, textFolder);
        CDlgDownloading window(run.report, run.lists);
        run.prepare(window);
        server.Hold();
        window.show();
        ASSERT_TRUE(waitFor([&] { return server.requestCount() == 1; }));
        server.Release();
        // One slot: the second request comes once the first security is stored; it is held.
        server.Hold();
        ASSERT_TRUE(waitFor([&] { return server.requestCount() == 2; }));
        Prompts yes(QMessageBox::Yes);
        QTest::mouseClick(static_cast<QPushButton *>(window.Control(CancelButton)), Qt::LeftButton);
        server.Release();
        ASSERT_TRUE(waitFor([&] { return !window.isVisible(); }));
        EXPECT_EQ(withoutCancelNote(yes.texts),
                  (QStringList{CancelQuestion, u"The download was canceled. The quotes of 1 security were stored: MSFT."_qs}));
        if (dayFiles) {
            for (const QString &day : {u"20100507.TXT"_qs, u"20100510.TXT"_qs}) {
                QFile file(textFolder + u'/' + day);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << day.toStdString();
                const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
                ASSERT_EQ(lines.size(), 1) << day.toStdString();
                EXPECT_TRUE(lines.first().trimmed().endsWith(" MSFT")) << lines.first().toStdString();
            }
        }
    }
}

// A MetaStock folder holding MSFT stored through Wednesday 5 May 2010.
void storeMsftThroughWednesday(const QString &folder)
{
    CMetaStockWriter writer;
    ASSERT_EQ(writer.CreateDirectory(folder, false), 0);
    ASSERT_EQ(writer.CreateSecurity(u"MSFT"_qs, u"MSFT"_qs, 1), 0);
    for (const int day : {20100503, 20100504, 20100505})
        ASSERT_EQ(writer.AppendRecord(day, 0, 20, 21, 19, 20, 1000, 0), 0);
    writer.CloseDirectory();
}

// The daily update of a list stored up to Wednesday 5 May 2010, when the quote of Monday 10 May
// comes in: the reference series answers with the days after the 5th, in either order, so the
// missing days are downloaded and stored with the Monday.
TEST(CDlgDownloadingTest, ADailyUpdateOfAListDaysBehindDownloadsTheMissingDays)
{
    const QByteArray newestFirst = "Date,Open,High,Low,Close,Volume,Adj Close\n2010-05-10,1,1,1,1,1,1\n"
                                   "2010-05-07,1,1,1,1,1,1\n2010-05-06,1,1,1,1,1,1\n2010-05-05,1,1,1,1,1,1\n";
    const QByteArray oldestFirst = "Date,Open,High,Low,Close,Volume,Adj Close\n2010-05-05,1,1,1,1,1,1\n"
                                   "2010-05-06,1,1,1,1,1,1\n2010-05-07,1,1,1,1,1,1\n2010-05-10,1,1,1,1,1,1\n";
    for (const QByteArray &answer : {newestFirst, oldestFirst}) {
        SCOPED_TRACE(answer.constData());
        TestEnvironment env;
        const QString folder = env.path() + u"/MS"_qs;
        ASSERT_NO_FATAL_FAILURE(storeMsftThroughWednesday(folder));
        LoopbackServer quotes([](const QString &path) -> QByteArray {
            if (path.startsWith(u"/d/quotes.csv"_qs))
                return "MSFT,24.50,5/10/2010,4:00PM,+0.12,24.30,24.80,24.10,51234567\n";
            return "Date,Open,High,Low,Close,Volume,Adj Close\n2010-05-10,24.3,24.8,24.1,24.5,51234567,24.5\n"
                   "2010-05-07,22,23,21,22.5,3000,22.5\n2010-05-06,21,22,20,21.5,2000,21.5\n";
        });
        LoopbackServer reference([answer](const QString &) { return answer; });
        for (const char *key : {"m_strSnapshotSite_us", "m_strHistoryServer"})
            TickhaulProfile::WriteProfileString(ServiceHosts::Section, QString::fromLatin1(key), quotes.base());
        TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strReferenceServer"_qs, reference.base());
        TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAutoFillDays"_qs, 1);
        TickhaulProfile::WriteProfileInt(u"Options"_qs, u"m_bDisplayDownloadReport"_qs, 0);
        DateRangeLists run;
        run.add(env.path() + u"/a.tkh"_qs, folder, {u"MSFT"_qs});
        CDlgDownloading window(run.report, run.lists);
        window.Run().m_listFiles << run.paths;
        window.show();
        ASSERT_TRUE(waitFor([&] { return !window.Run().IsRunning(); }));
        EXPECT_EQ(window.Run().m_errors.GetProblemCount(), 0);
        EXPECT_EQ(reference.requestCount(), 1);
        CMetaStockReader reader;
        reader.OpenDirectory(folder);
        reader.FindSecurity(u"MSFT"_qs);
        reader.ReadAllRecords(1.0f);
        EXPECT_EQ(reader.GetArrays().dates, (QList<int32_t>{20100503, 20100504, 20100505, 20100506, 20100507, 20100510}));
    }
}

// The daily update of a list a security was added to since its last download: the stored one
// takes its missing days and the day's quote, the added one nothing (its history is due, for
// "Download new securities only"); the list's row, the warning under the errors window and the
// report say that it waits, so no row reads as if every security were stored.
TEST(CDlgDownloadingTest, AnUpdateSaysWhichNewSecuritiesItLeftWaiting)
{
    TestEnvironment env;
    const QString folder = env.path() + u"/MS"_qs;
    ASSERT_NO_FATAL_FAILURE(storeMsftThroughWednesday(folder));
    LoopbackServer quotes([](const QString &path) -> QByteArray {
        if (path.startsWith(u"/d/quotes.csv"_qs))
            return "MSFT,24.50,5/10/2010,4:00PM,+0.12,24.30,24.80,24.10,51234567\n"
                   "HOTL,12.50,5/10/2010,4:00PM,+0.12,12.30,12.80,12.10,1234567\n";
        return "Date,Open,High,Low,Close,Volume,Adj Close\n2010-05-10,24.3,24.8,24.1,24.5,51234567,24.5\n"
               "2010-05-07,22,23,21,22.5,3000,22.5\n2010-05-06,21,22,20,21.5,2000,21.5\n";
    });
    LoopbackServer reference([](const QString &) -> QByteArray {
        return "Date,Open,High,Low,Close,Volume,Adj Close\n2010-05-10,1,1,1,1,1,1\n2010-05-07,1,1,1,1,1,1\n"
               "2010-05-06,1,1,1,1,1,1\n2010-05-05,1,1,1,1,1,1\n";
    });
    for (const char *key : {"m_strSnapshotSite_us", "m_strHistoryServer"})
        TickhaulProfile::WriteProfileString(ServiceHosts::Section, QString::fromLatin1(key), quotes.base());
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strReferenceServer"_qs, reference.base());
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAutoFillDays"_qs, 1);
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bDLReportFile"_qs, 1);
    TickhaulProfile::WriteProfileInt(u"Options"_qs, u"m_bDisplayDownloadReport"_qs, 0);
    DateRangeLists run;
    run.add(env.path() + u"/a.tkh"_qs, folder, {u"MSFT"_qs, u"HOTL"_qs});
    CDlgDownloading window(run.report, run.lists);
    window.Run().m_listFiles << run.paths;
    QString rowUnderErrors;
    QStringList warnings;
    QObject::connect(&window, &CDlgDownloading::downloadErrorsRequested,
                     [&] { rowUnderErrors = static_cast<QLabel *>(window.Control(ListRowStatusBase))->text(); });
    whenModalOf<CDlgDownloadErrors>([&warnings](CDlgDownloadErrors *shown) {
        for (int row = 0; row < shown->WarningList()->topLevelItemCount(); ++row)
            warnings << shown->WarningList()->topLevelItem(row)->text(0) + u": "_qs
                            + shown->WarningList()->topLevelItem(row)->text(1);
        shown->reject();
    });
    window.show();
    ASSERT_TRUE(waitFor([&] { return !rowUnderErrors.isEmpty() && !window.Run().IsRunning(); }));
    EXPECT_EQ(rowUnderErrors, u"Succeeded! 1 new waiting"_qs);
    EXPECT_EQ(window.Run().m_errors.Errors().size(), 0);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.value(0).startsWith(u"HOTL: A new security"_qs)) << warnings.value(0).toStdString();
    EXPECT_EQ(run.report.m_waiting, QStringList{u"HOTL (HOTL)"_qs});
    CMetaStockReader reader;
    ASSERT_EQ(reader.OpenDirectory(folder), 0);
    EXPECT_NE(reader.FindSecurity(u"HOTL"_qs), 0);
    ASSERT_EQ(reader.FindSecurity(u"MSFT"_qs), 0);
    reader.ReadAllRecords(1.0f);
    EXPECT_EQ(reader.GetArrays().dates, (QList<int32_t>{20100503, 20100504, 20100505, 20100506, 20100507, 20100510}));
}

TEST(CDlgDownloadingTest, HangUpQuestionCountsDownAndCanBeCancelled)
{
    TestEnvironment env;
    FakeReport report;
    FakeSymbolLists lists;
    CDlgDownloading window(report, lists);
    QString asked;
    QTimer::singleShot(0, &window, [&asked] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        asked = box->text();
        box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_FALSE(window.ConfirmHangUp(u"Modem"_qs));
    EXPECT_EQ(asked, u"The connection \"Modem\" will be closed in 10 seconds!"_qs);
    QTimer::singleShot(0, &window, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Ok)->click();
    });
    EXPECT_TRUE(window.ConfirmHangUp(u"Modem"_qs));
}

} // namespace
