#include "downloader/app/ui/CPortfolioTree.h"
#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/engine/ui/CDLAgainOptions.h"
#include "downloader/engine/ui/CDlgDownloadErrors.h"
#include "downloader/engine/ui/CDlgDownloading.h"
#include "downloader/engine/ui/CDlgGetQuotes.h"
#include "downloader/engine/ui/CDlgScheduling.h"
#include "downloader/engine/ui/CDlgTriggerInfo.h"
#include "downloader/engine/ui/CSmallDownloadDialogs.h"
#include "downloader/quotefiles/ui/UiPrompts.h"

#include "tests/downloader/app/ui/PortfolioFixture.h"
#include "tests/downloader/app/ui/UnattendedTickhaul.h"
#include "tests/downloader/engine/EngineFakes.h"
#include "tests/downloader/engine/LoopbackServer.h"
#include "tests/support/CrontabStandIn.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>

#include <atomic>

namespace {

const QByteArray History = "Date,Open,High,Low,Close,Volume,Adj Close\n"
                           "2010-05-10,10.00,11.00,9.00,10.50,1000,10.50\n"
                           "2010-05-07,9.00,10.00,8.00,9.50,2000,9.50\n";

void click(QWidget *window, const QString &text)
{
    for (auto *candidate : window->findChildren<QPushButton *>()) {
        if (candidate->text() == text) {
            candidate->click();
            return;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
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

// The download window as a user reaches it: Download -> Get Quotes on the selected list, then
// "Download" in Get Quotes.
class DownloadFromMenuTest : public PortfolioFixture
{
protected:
    void useServer(const LoopbackServer &server)
    {
        for (const char *key : {"m_strSnapshotSite_us", "m_strHistoryServer", "m_strReferenceServer"})
            TickhaulProfile::WriteProfileString(ServiceHosts::Section, QString::fromLatin1(key), server.base());
    }
    // Runs Get Quotes on the Dow list and hands the download window to the action.
    void downloadDow(CDlgPortfolio &window, const std::function<void(CDlgDownloading *)> &action)
    {
        window.Tree()->setCurrentItem(window.Tree()->topLevelItem(0)->child(0));
        whenModalOf<CDlgGetQuotes>([this, action](CDlgGetQuotes *quotes) {
            whenModalOf<CDlgDownloading>([action](CDlgDownloading *downloading) { action(downloading); });
            quotes->DownloadButton()->click();
            // A download window that ends with Close leaves Get Quotes open for the next one.
            quotesOpenAfterRun = quotes->isVisible();
            if (quotesOpenAfterRun)
                quotes->reject();
        });
        ASSERT_TRUE(userChoose(window, CDlgPortfolio::IdGetQuotes));
    }
    // Once the errors windows the run brings are done with, the user closes the download window.
    static void closeWhen(CDlgDownloading *downloading, const bool &done)
    {
        ASSERT_TRUE(waitFor([&] {
            return done && downloading->ControlText(DownloadControls::CancelButton) == u"Close"
                   && QApplication::activeModalWidget() == downloading;
        }));
        click(downloading, u"Close"_qs);
    }

    bool quotesOpenAfterRun = false;
};

TEST_F(DownloadFromMenuTest, MinimizeKeepsTheWindowsReachableAndCancelAsks)
{
    LoopbackServer stalled([](const QString &) { return QByteArray(); });
    stalled.SetStall(true);
    useServer(stalled);
    auto window = openWindow();
    bool reached = false;
    downloadDow(*window, [&](CDlgDownloading *downloading) {
        reached = true;
        EXPECT_TRUE(downloading->Run().IsRunning());
        click(downloading, u"Minimize window"_qs);
        if (!QSystemTrayIcon::isSystemTrayAvailable()) {
            // No tray to come back from: both windows stay on the task bar, minimised.
            EXPECT_TRUE(downloading->isVisible());
            EXPECT_TRUE(downloading->isMinimized());
            EXPECT_TRUE(window->isVisible());
            EXPECT_TRUE(window->isMinimized());
        }
        // Out of sight the title tells what the run does: here it waits on the lists' quotes.
        EXPECT_EQ(downloading->windowTitle(), u"Downloading latest quotes - Tickhaul"_qs);
        downloading->showNormal();
        EXPECT_EQ(downloading->windowTitle(), u"Downloading Quotes"_qs);

        messages.clear();
        click(downloading, u"&Cancel"_qs);     // answered No by the fixture
        EXPECT_EQ(messages, QStringList{u"The quotes of the securities downloaded so far are stored; no further security is "
                                        "downloaded while this question is open. Do you want to cancel the rest of the "
                                        "download?"_qs});
        EXPECT_TRUE(downloading->Run().IsRunning());
        EXPECT_TRUE(downloading->isVisible());

        answerMessages(QMessageBox::Yes);
        click(downloading, u"&Cancel"_qs);
        // The question again; the note that stopping may take long comes only while the run goes on.
        ASSERT_GE(messages.size(), 2);
        EXPECT_EQ(messages.at(1), messages.at(0));
        for (const QString &note : messages.mid(2))
            EXPECT_TRUE(note.startsWith(u"Cancel signal recognized!"_qs) || note.startsWith(u"The download was canceled."_qs))
                << note.toStdString();
        EXPECT_TRUE(downloading->Run().m_bCancel);
    });
    EXPECT_TRUE(reached);
    // The cancelled run closed its window, and Get Quotes with it.
    EXPECT_FALSE(quotesOpenAfterRun);
}

TEST_F(DownloadFromMenuTest, TheDownloadReportFollowsTheRun)
{
    LoopbackServer server([](const QString &path) -> QByteArray {
        if (path.startsWith(u"/d/quotes.csv"_qs))
            return "MSFT,24.50,5/10/2010,4:00PM,+0.12,24.30,24.80,24.10,51234567\n"
                   "IBM,120.00,5/10/2010,4:00PM,+1.00,119.00,121.00,118.00,7654321\n";
        if (path.startsWith(u"/x?"_qs))
            return History;
        return {};
    });
    useServer(server);
    auto window = openWindow();
    QStringList reportRows;
    downloadDow(*window, [&](CDlgDownloading *downloading) {
        ASSERT_TRUE(waitFor([downloading] { return downloading->DownloadReport() != nullptr; }));
        const QTreeWidget *rows = static_cast<CDlgDownloadReport *>(downloading->DownloadReport())->Rows();
        for (int row = 0; row < rows->topLevelItemCount(); ++row)
            reportRows << rows->topLevelItem(row)->text(0);
        EXPECT_EQ(downloading->ControlText(DownloadControls::CancelButton), u"Close"_qs);
        // The report belongs to the main window and stays when the download window closes.
        downloading->DownloadReport()->close();
        click(downloading, u"Close"_qs);
    });
    EXPECT_EQ(reportRows, QStringList{u"Dow.tkh"_qs});
    EXPECT_TRUE(quotesOpenAfterRun);
    CMetaStockReader reader;
    reader.OpenDirectory(file(u"ms/USA"_qs));
    ASSERT_GE(reader.FindSecurity(u"IBM"_qs), 0);
    reader.ReadAllRecords(1.0f);
    EXPECT_TRUE(reader.GetArrays().dates.contains(20100510));
}

TEST_F(DownloadFromMenuTest, TimerAddWritesTheTaskForCron)
{
    TickhaulProfile::WriteProfileString(u"Scheduling"_qs, u"m_strCrontabCommand"_qs, WriteCrontabStandIn(env.path()));
    auto window = openWindow();
    int listed = -1;
    whenModalOf<CDlgScheduling>([&](CDlgScheduling *scheduling) {
        whenModalOf<CDlgTriggerInfo>([this](CDlgTriggerInfo *trigger) {
            trigger->NameField()->setText(u"Nightly"_qs);
            trigger->ListsField()->setText(file(u"Dow.tkh"_qs));
            trigger->accept();
        });
        click(scheduling, u"&Add task"_qs);
        listed = scheduling->TaskList()->topLevelItemCount();
        scheduling->reject();
    });
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdTimer));
    EXPECT_EQ(listed, 1);
    QFile table(file(u"table"_qs));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    const QString line = QString::fromUtf8(table.readAll());
    EXPECT_TRUE(line.contains(u"'"_qs + QCoreApplication::applicationFilePath() + u"' '-TKH_Nightly'"_qs))
        << line.toStdString();
    EXPECT_TRUE(line.contains(u"TICKHAUL_PROGRAM_DIR="_qs)) << line.toStdString();
}

TEST_F(DownloadFromMenuTest, TimerWithoutTheCrontabCommandSaysWhyAndKeepsNothing)
{
    // The fixture names a crontab command that does not exist.
    auto window = openWindow();
    QString problem;
    bool problemShown = false;
    int listed = -1;
    whenModalOf<CDlgScheduling>([&](CDlgScheduling *scheduling) {
        problem = scheduling->ProblemLine()->text();
        problemShown = scheduling->ProblemLine()->isVisible();
        whenModalOf<CDlgTriggerInfo>([this](CDlgTriggerInfo *trigger) {
            trigger->NameField()->setText(u"Nightly"_qs);
            trigger->ListsField()->setText(file(u"Dow.tkh"_qs));
            messages.clear();
            trigger->accept();
            trigger->reject();
        });
        click(scheduling, u"&Add task"_qs);
        listed = scheduling->TaskList()->topLevelItemCount();
        scheduling->reject();
    });
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdTimer));
    EXPECT_TRUE(problemShown);
    EXPECT_TRUE(problem.contains(u"was not found"_qs)) << problem.toStdString();
    EXPECT_TRUE(problem.contains(u"sudo apt install cron"_qs)) << problem.toStdString();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(u"The crontab command \""_qs + file(u"no-crontab"_qs) + u"\" was not found"_qs))
        << messages.first().toStdString();
    EXPECT_EQ(listed, 0);
    for (const QString &value : {u"TKH_Nightly"_qs, u"TKH_Nightly3"_qs, u"TKH_Nightly4"_qs})
        EXPECT_EQ(TickhaulProfile::GetProfileString(u"Scheduling"_qs, value, u"<none>"_qs), u"<none>"_qs) << value.toStdString();
}

// The errors window's Timer keeps the failed securities for a download later, in the list a
// download again of the same list uses too: a download again of that list before the task runs
// leaves the list to the task, which finds it when cron starts the program with its work item;
// once the task has run, the list goes as the others do.
TEST_F(DownloadFromMenuTest, AListTheErrorsWindowSchedulesStaysForItsTaskThroughADownloadAgain)
{
    TickhaulProfile::WriteProfileString(u"Scheduling"_qs, u"m_strCrontabCommand"_qs, WriteCrontabStandIn(env.path()));
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAutoDownloadAgain"_qs, 0);
    TickhaulProfile::WriteProfileInt(u"Options"_qs, u"m_bDisplayDownloadReport"_qs, 0);
    // IBM fails until the scheduled run.
    std::atomic<bool> ibmKnown{false};
    LoopbackServer server([&ibmKnown](const QString &path) -> QByteArray {
        if (path.startsWith(u"/d/quotes.csv"_qs))
            return QByteArray("MSFT,24.50,5/10/2010,4:00PM,+0.12,24.30,24.80,24.10,51234567\n")
                   + (ibmKnown ? "IBM,120.00,5/10/2010,4:00PM,+1.00,119.00,121.00,118.00,7654321\n" : "");
        return {};
    });
    UnattendedTickhaul::UseServer(server);
    // Both stored before, dated the Sunday before the snapshot's day: the runs store their quotes of the day.
    ASSERT_TRUE(StoreMetaStockRecords(file(u"ms/USA"_qs), {u"MSFT"_qs, u"IBM"_qs}, 20100509));
    const QString againList = file(u"Dow.tk"_qs);
    // In the errors window: the command of the Securities menu, its options taken as offered.
    const auto chooseAgain = [](CDlgDownloadErrors *errors, const QString &command) {
        whenModalOf<CDLAgainOptions>([](CDLAgainOptions *options) { EXPECT_TRUE(userClick(options, u"&OK"_qs)); });
        if (command == u"&Timer")
            whenModalOf<CDlgTriggerInfo>([](CDlgTriggerInfo *trigger) { EXPECT_TRUE(userClick(trigger, u"OK"_qs)); });
        return userChooseMenu(errors->findChild<QMenuBar *>(), {u"&Securities"_qs, command});
    };
    auto window = openWindow();

    // The first run fails for IBM; its errors window schedules it for later.
    bool scheduled = false;
    downloadDow(*window, [&](CDlgDownloading *downloading) {
        whenModalOf<CDlgDownloadErrors>([&](CDlgDownloadErrors *errors) {
            EXPECT_TRUE(chooseAgain(errors, u"&Timer"_qs));
            EXPECT_TRUE(userClick(errors, u"&Close"_qs));
            scheduled = true;
        });
        closeWhen(downloading, scheduled);
    });
    ASSERT_TRUE(scheduled);
    ASSERT_TRUE(QFile::exists(againList));
    QFile table(file(u"table"_qs));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    const QString line = QString::fromUtf8(table.readAll());
    table.close();
    const QRegularExpressionMatch workItem = QRegularExpression(u"'(-TKH_[0-9_]+DEL_)'"_qs).match(line);
    ASSERT_TRUE(workItem.hasMatch()) << line.toStdString();

    // The next run of the list fails for IBM again, and its errors window downloads it again
    // at once: that download fails too, and its errors window is closed.
    bool againClosed = false;
    downloadDow(*window, [&](CDlgDownloading *downloading) {
        whenModalOf<CDlgDownloadErrors>([&](CDlgDownloadErrors *errors) {
            EXPECT_TRUE(chooseAgain(errors, u"&Download again"_qs));
            whenModalOf<CDlgDownloadErrors>([&](CDlgDownloadErrors *again) {
                EXPECT_TRUE(userClick(again, u"&Close"_qs));
                againClosed = true;
            });
        });
        closeWhen(downloading, againClosed);
    });
    ASSERT_TRUE(againClosed);
    EXPECT_TRUE(QFile::exists(againList)) << "the download again removed the list the task names";

    // Cron starts the task: it downloads IBM from its list and removes the task's list after it.
    ibmKnown = true;
    const auto started = UnattendedTickhaul::Start({workItem.captured(1)}, {}, QProcess::ForwardedErrorChannel);
    ASSERT_TRUE(started);
    ASSERT_TRUE(started->waitForFinished(60000)) << "the scheduled start did not end by itself";
    EXPECT_EQ(started->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(started->exitCode(), 0) << "the scheduled run failed";
    CMetaStockReader reader;
    ASSERT_EQ(reader.OpenDirectory(file(u"ms/USA"_qs)), 0);
    ASSERT_EQ(reader.FindSecurity(u"IBM"_qs), 0) << "the scheduled run did not store IBM";
    reader.ReadAllRecords(1.0f);
    EXPECT_EQ(reader.GetArrays().dates, (QList<int>{20100509, 20100510}));
    reader.CloseDirectory();
    EXPECT_FALSE(QFile::exists(againList));
    ASSERT_TRUE(table.open(QIODevice::ReadOnly));
    EXPECT_FALSE(QString::fromUtf8(table.readAll()).contains(workItem.captured(1)));
}

// A security the errors window removes from its list leaves the main window's tree and the list's
// number of symbols at once, and its row is no longer checked.
// A server that refuses the connection is said to refuse it, by name, in the errors window the
// run brings: not a time-out, which a refusal is not.
TEST_F(DownloadFromMenuTest, ARefusedConnectionIsSaidInPlainWords)
{
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAutoDownloadAgain"_qs, 0);
    TickhaulProfile::WriteProfileInt(u"Options"_qs, u"m_bDisplayDownloadReport"_qs, 0);
    const QString base = LoopbackServer::ClosedPortBase();
    for (const char *key : {"m_strSnapshotSite_us", "m_strHistoryServer", "m_strReferenceServer", "m_strMakerServer"})
        TickhaulProfile::WriteProfileString(ServiceHosts::Section, QString::fromLatin1(key), base);
    auto window = openWindow();
    QStringList reasons;
    bool errorsClosed = false;
    downloadDow(*window, [&](CDlgDownloading *downloading) {
        whenModalOf<CDlgDownloadErrors>([&](CDlgDownloadErrors *errors) {
            const QTreeWidget *rows = errors->ErrorList();
            for (int row = 0; row < rows->topLevelItemCount(); ++row)
                reasons << rows->topLevelItem(row)->text(1);
            EXPECT_TRUE(userClick(errors, u"&Close"_qs));
            errorsClosed = true;
        });
        closeWhen(downloading, errorsClosed);
    });
    ASSERT_FALSE(reasons.isEmpty());
    const QString refused = u"The server "_qs + QUrl(base).host() + u" refused the connection."_qs;
    EXPECT_EQ(reasons.filter(refused).size(), reasons.size()) << reasons.join(u'\n').toStdString();
}

TEST_F(DownloadFromMenuTest, ASecurityTheErrorsWindowRemovesLeavesTheTreeAndTheListsCount)
{
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAutoDownloadAgain"_qs, 0);
    TickhaulProfile::WriteProfileInt(u"Options"_qs, u"m_bDisplayDownloadReport"_qs, 0);
    LoopbackServer server([](const QString &path) -> QByteArray {
        if (path.startsWith(u"/d/quotes.csv"_qs))
            return "MSFT,24.50,5/10/2010,4:00PM,+0.12,24.30,24.80,24.10,51234567\n";
        return {};
    });
    UnattendedTickhaul::UseServer(server);
    auto window = openWindow();
    const auto panelValue = [&window](const QString &label) {
        const QList<QTreeWidgetItem *> rows = window->ListPanel()->findItems(label, Qt::MatchExactly);
        return rows.isEmpty() ? QString() : rows.first()->text(1);
    };
    bool removed = false;
    bool errorsClosed = false;
    Qt::CheckState afterRemoval = Qt::Checked;
    downloadDow(*window, [&](CDlgDownloading *downloading) {
        EXPECT_EQ(panelValue(u"Number of symbols:"_qs), u"2"_qs);
        whenModalOf<CDlgDownloadErrors>([&](CDlgDownloadErrors *errors) {
            // The window is closed whatever the checks find, so the run ends.
            [&] {
                QTreeWidget *rows = errors->ErrorList();
                QStringList shown;
                for (int row = 0; row < rows->topLevelItemCount(); ++row)
                    shown << rows->topLevelItem(row)->text(0) + u" | "_qs + rows->topLevelItem(row)->text(1);
                const QList<QTreeWidgetItem *> found = rows->findItems(u"IBM"_qs, Qt::MatchExactly);
                ASSERT_EQ(found.size(), 1) << shown.join(u'\n').toStdString();
                QTreeWidgetItem *ibm = found.first();
                // Every row comes checked: the user clears them all and ticks IBM's row alone, a
                // click on the row, then the space bar.
                userCheck(qobject_cast<QCheckBox *>(buttonOf(errors, u"&Select all items"_qs)), false);
                ASSERT_EQ(ibm->checkState(0), Qt::Unchecked);
                QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                                  QPoint(rows->columnWidth(0) - 10, rows->visualItemRect(ibm).center().y()));
                QTest::keyClick(rows, Qt::Key_Space);
                ASSERT_EQ(ibm->checkState(0), Qt::Checked);
                // The question of the removal is answered Yes.
                UiPrompts::SetMessageHandler([this](QWidget *, QMessageBox::Icon, const QString &text,
                                                    QMessageBox::StandardButtons) {
                    messages << text;
                    return QMessageBox::Yes;
                });
                EXPECT_TRUE(userChooseMenu(errors->findChild<QMenuBar *>(), {u"&Securities"_qs, u"&Remove from Symbol List"_qs}));
                afterRemoval = ibm->checkState(0);
                removed = true;
            }();
            EXPECT_TRUE(userClick(errors, u"&Close"_qs));
            errorsClosed = true;
        });
        closeWhen(downloading, errorsClosed);
    });
    ASSERT_TRUE(removed);
    EXPECT_TRUE(messages.contains(u"The securities have been removed!"_qs)) << messages.join(u'\n').toStdString();
    EXPECT_EQ(afterRemoval, Qt::Unchecked);
    QTreeWidgetItem *dow = window->Tree()->topLevelItem(0)->child(0);
    QStringList securities;
    for (int i = 0; i < dow->childCount(); ++i)
        securities << dow->child(i)->text(0);
    EXPECT_EQ(securities, QStringList{u"Microsoft (MSFT)"_qs});
    EXPECT_EQ(window->Tree()->currentItem(), dow);
    EXPECT_EQ(panelValue(u"Number of symbols:"_qs), u"1"_qs);
}

} // namespace
