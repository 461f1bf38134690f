#include "downloader/app/CSymbolList.h"
#include "downloader/app/ui/CDlgPortfolio.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/ui/CDlgDownloading.h"

#include "tests/downloader/app/ui/UnattendedTickhaul.h"
#include "tests/downloader/engine/LoopbackServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// What the user does once the run has come so far, in order.
struct UserStep
{
    const char *name;
    std::function<bool()> ready;
    std::function<void()> act;
};

// Runs each step on the first pass of the event loop on which it is ready, the next one only
// after it. A step not ready within its bound fails the test and the rest are left out, after
// giving up, which must let the run end.
class UserSteps
{
public:
    UserSteps(std::vector<UserStep> steps, std::function<void()> giveUp)
        : m_steps(std::move(steps)), m_giveUp(std::move(giveUp))
    {
        m_waited.start();
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { pass(); });
        m_timer.start();
    }
    bool allDone() const { return m_next == m_steps.size(); }

private:
    void pass()
    {
        if (m_next == m_steps.size()) {
            m_timer.stop();
            return;
        }
        const UserStep &step = m_steps[m_next];
        if (step.ready()) {
            ++m_next;
            m_waited.restart();
            step.act();
        } else if (m_waited.elapsed() > 30000) {
            ADD_FAILURE() << "never came: " << step.name;
            m_timer.stop();
            m_giveUp();
        }
    }

    std::vector<UserStep> m_steps;
    std::function<void()> m_giveUp;
    size_t m_next = 0;
    QElapsedTimer m_waited;
    QTimer m_timer;
};

// The "k of n" of a title that tells the download's progress; -1 for any other title.
int downloadedOf(const QString &title, int total)
{
    const QRegularExpressionMatch match =
        QRegularExpression(u"^Downloading (\\d+) of %1 \\(\\d+%\\) - Tickhaul$"_qs.arg(total)).match(title);
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// A scheduled task that starts minimised: started by cron with its work item, the program runs
// the task's download window, which minimises itself (this platform has no notification area).
// The daily history of two lists of two securities each is downloaded from the loopback server,
// one security at a time, each answer held until the test lets it go.
class MinimizedRunProgressTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UnattendedTickhaul::UseServer(server);
        TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strSimDownloads"_qs, u"1"_qs);
        QStringList paths;
        for (const QString &name : {u"Dow"_qs, u"Tech"_qs}) {
            TickhaulApp::CSymbolList list;
            list.SetMetaStockFolder(QDir(env.path()).filePath(u"ms/"_qs + name));
            list.m_arrNames = list.m_arrSymbols = list.m_arrDownloadSymbols =
                QStringList{name.left(2).toUpper() + u'A', name.left(2).toUpper() + u'B'};
            paths << QDir(env.path()).filePath(name + u".tkh"_qs);
            ASSERT_TRUE(list.Write(paths.last()));
        }
        TickhaulProfile::WriteProfileString(u"Scheduling"_qs, u"TKH_Nightly"_qs, u" |e |"_qs + paths.join(u';'));
        TickhaulProfile::WriteProfileString(u"Scheduling"_qs, u"TKH_Nightly2"_qs, u"Yahoo (Worldwide)|Daily|1|20100501"_qs);
        TickhaulProfile::WriteProfileInt(u"Scheduling"_qs, u"TKH_Nightly3"_qs, 1);
    }

    TestEnvironment env;
    LoopbackServer server{[](const QString &) -> QByteArray {
        return "Date,Open,High,Low,Close,Volume,Adj Close\n2010-05-10,10,11,9,10.5,1000,10.5\n"
               "2010-05-07,9,10,8,9.5,2000,9.5\n";
    }};
};

// While the minimised window downloads, its title (its entry in the taskbar) tells how many of
// the four securities are done and ends saying the run finished; restored, the window has its
// own title again, and "Minimize window" brings the progress back.
TEST_F(MinimizedRunProgressTest, TheMinimizedWindowsTitleTellsTheRunsProgressUntilItEnds)
{
    QPointer<CDlgDownloading> downloading;
    QStringList titles;
    whenModalOf<CDlgDownloading>([&](CDlgDownloading *window) {
        downloading = window;
        titles << window->windowTitle();
        QObject::connect(window, &QWidget::windowTitleChanged, window, [&titles](const QString &title) { titles << title; });
    });
    const auto minimized = [&downloading] { return downloading && downloading->isMinimized(); };
    const auto title = [&downloading] { return downloading ? downloading->windowTitle() : QString(); };
    // Each answer in turn: the next request is held again.
    const auto answer = [this] {
        server.Release();
        server.Hold();
    };
    QString firstTitle, restoredTitle, minimizedAgainTitle;
    bool minimizeClicked = false;
    server.Hold();
    UserSteps user(
        {
            {"the window minimised itself with the first request held",
             [&] { return minimized() && server.requestCount() == 1; },
             [&] {
                 firstTitle = title();
                 answer();
             }},
            {"the first security counted in the title",
             [&] { return server.requestCount() == 2 && downloadedOf(title(), 4) == 1; },
             // The user restores the window from the taskbar.
             [&] { downloading->windowHandle()->showNormal(); }},
            {"the window restored",
             [&] { return !downloading->isMinimized(); },
             [&] {
                 restoredTitle = title();
                 minimizeClicked = userClick(downloading, u"Minimize window"_qs);
                 minimizedAgainTitle = title();
                 answer();
             }},
            {"the second security counted",
             [&] { return server.requestCount() == 3 && downloadedOf(title(), 4) == 2; }, answer},
            {"the third security counted",
             [&] { return server.requestCount() == 4 && downloadedOf(title(), 4) == 3; }, [this] { server.Release(); }},
        },
        [this] { server.Release(); });

    {
        CDlgPortfolio window({QCoreApplication::applicationFilePath(), u"-TKH_Nightly"_qs});
        // The task closes the program once the download has ended.
        EXPECT_FALSE(window.OnInitDialog());
    }
    EXPECT_TRUE(user.allDone());
    EXPECT_EQ(server.requestCount(), 4);

    EXPECT_EQ(firstTitle, u"Downloading 0 of 4 (0%) - Tickhaul"_qs);
    EXPECT_EQ(restoredTitle, u"Downloading Quotes"_qs);
    EXPECT_TRUE(minimizeClicked);
    EXPECT_EQ(minimizedAgainTitle, u"Downloading 1 of 4 (25%) - Tickhaul"_qs);
    // The counts only go forward, from the first held request to the end of the run.
    ASSERT_FALSE(titles.isEmpty());
    EXPECT_EQ(titles.first(), u"Downloading Quotes"_qs);
    EXPECT_EQ(titles.last(), u"Download finished - Tickhaul"_qs) << titles.join(u" | "_qs).toStdString();
    int counted = -1;
    for (const QString &shown : std::as_const(titles)) {
        const int done = downloadedOf(shown, 4);
        if (done < 0)
            continue;
        EXPECT_GE(done, counted) << titles.join(u" | "_qs).toStdString();
        counted = done;
    }
    EXPECT_GE(counted, 3) << titles.join(u" | "_qs).toStdString();
}

} // namespace
