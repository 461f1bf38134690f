#include "downloader/app/CSymbolList.h"
#include "downloader/app/ui/CDlgPortfolio.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/ui/CDlgDownloadErrors.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "downloader/quotefiles/ui/UiPrompts.h"

#include "tests/downloader/app/ui/UnattendedTickhaul.h"
#include "tests/downloader/engine/EngineFakes.h"
#include "tests/downloader/engine/LoopbackServer.h"
#include "downloader/quotefiles/CTextFormat.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTreeWidget>
#include <QUrl>

#include <cerrno>

#include <gtest/gtest.h>

namespace {

// Cron starts the built program with the task's work item, with no display at all or with the
// display of the day the task was saved, which may be gone: the task's lists must be run
// without windows anyone could see, and the program must end by itself, even when the run had
// problems or the task says to stay open.
class ScheduledStartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UnattendedTickhaul::UseServer(server);
        TickhaulApp::CSymbolList list;
        list.SetMetaStockFolder(folder);
        list.m_arrNames = QStringList{u"Microsoft"_qs};
        list.m_arrSymbols = list.m_arrDownloadSymbols = QStringList{u"MSFT"_qs};
        ASSERT_TRUE(list.Write(listPath));
        // Stored before, dated the Sunday before the snapshot's day: the task stores its quote of the day.
        ASSERT_TRUE(StoreMetaStockRecords(folder, {u"MSFT"_qs}, 20100509));
    }
    QString file(const QString &name) const { return QDir(env.path()).filePath(name); }

    struct Ended
    {
        bool ended = false;
        int exitCode = -1;
    };
    // Runs the program as cron would, with the given display variables only; a bound against
    // hanging only: a run itself takes well under a second.
    Ended runProgram(const QStringList &arguments, const QStringList &display = {}) const
    {
        Ended result;
        const auto started = UnattendedTickhaul::Start(arguments, display, QProcess::ForwardedErrorChannel);
        if (!started)
            return result;
        QProcess &program = *started;
        result.ended = program.waitForFinished(60000);
        if (!result.ended) {
            program.kill();
            program.waitForFinished();
            return result;
        }
        result.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2;
        return result;
    }
    // Runs the task as cron would; it must end by itself with a failure and one error log in
    // the program folder, whose text this is.
    QByteArray failedRunLog()
    {
        const Ended run = runProgram({u"-TKH_Nightly"_qs});
        EXPECT_TRUE(run.ended) << "the scheduled start did not end by itself";
        EXPECT_NE(run.exitCode, 0);
        const QDir programFolder(TextHelpers::GetProgramDirectory());
        const QStringList logs = programFolder.entryList({u"*_Errors.txt"_qs});
        EXPECT_EQ(logs.size(), 1);
        QFile log(logs.isEmpty() ? QString() : programFolder.filePath(logs.first()));
        return log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
    }
    void expectStoredQuote()
    {
        CMetaStockReader reader;
        reader.OpenDirectory(folder);
        ASSERT_GE(reader.FindSecurity(u"MSFT"_qs), 0);
        reader.ReadAllRecords(1.0f);
        const MetaStockColumns stored = reader.GetArrays();
        ASSERT_EQ(stored.size(), 2);
        EXPECT_EQ(stored.dates[1], 20100510);
        EXPECT_FLOAT_EQ(stored.close[1], 24.5f);
    }

    // The rows ("symbol | reason") of the errors window the next start opens with; that start
    // takes the kept errors, so none are left for the one after it.
    QStringList shownAtNextStart()
    {
        TickhaulProfile::WriteProfileInt(u"Settings"_qs, u"WizDisp"_qs, 1);
        TickhaulProfile::WriteProfileInt(u"Tip"_qs, u"StartUp"_qs, 1);
        TickhaulProfile::WriteProfileString(u"Scheduling"_qs, u"m_strCrontabCommand"_qs, file(u"no-crontab"_qs));
        UiPrompts::SetMessageHandler([](QWidget *, QMessageBox::Icon, const QString &, QMessageBox::StandardButtons) {
            return QMessageBox::No;
        });
        QStringList shown;
        whenModalOf<CDlgDownloadErrors>([&shown](CDlgDownloadErrors *errors) {
            for (int row = 0; row < errors->ErrorList()->topLevelItemCount(); ++row)
                shown << errors->ErrorList()->topLevelItem(row)->text(0) + u" | "_qs + errors->ErrorList()->topLevelItem(row)->text(1);
            EXPECT_TRUE(userClick(errors, u"&Close"_qs));
        });
        {
            CDlgPortfolio window;
            EXPECT_TRUE(window.OnInitDialog());
        }
        UiPrompts::SetMessageHandler(nullptr);
        EXPECT_TRUE(QDir(TextHelpers::GetProgramDirectory()).entryList({u"ScheduledRunErrors*"_qs}).isEmpty());
        return shown;
    }

    // The task of the settings value (none: not in the settings) downloads nothing, its run ends
    // with a failure, and the next start shows the row.
    void expectCannotRun(const QString &value, const QString &row)
    {
        if (!value.isEmpty())
            TickhaulProfile::WriteProfileString(u"Scheduling"_qs, u"TKH_Nightly"_qs, value);
        const Ended run = runProgram({u"-TKH_Nightly"_qs});
        ASSERT_TRUE(run.ended) << "the scheduled start did not end by itself";
        EXPECT_NE(run.exitCode, 0);
        EXPECT_EQ(server.requestCount(), 0);
        EXPECT_EQ(shownAtNextStart(), QStringList{row});
    }

    TestEnvironment env;
    LoopbackServer server{[](const QString &path) -> QByteArray {
        if (path.startsWith(u"/d/quotes.csv"_qs))
            return "MSFT,24.50,5/10/2010,4:00PM,+0.12,24.30,24.80,24.10,51234567\n";
        // A history of the Sunday before the snapshot's day only, for quotes stored before.
        if (path.startsWith(u"/x?"_qs))
            return "Date,Open,High,Low,Close,Volume,Adj Close\n2010-05-09,1,1,1,1,1,1\n";
        if (QUrl::fromPercentEncoding(path.toLatin1()) == u"/tkh/symbol lists71/Argentina/BUSE Merval.txt")
            return "Tickhaul V7.1\r\n2\r\nMerval\r\nYahoo USA\r\n0\r\n0\r\nReserved\r\nReserved\r\n\r\n0\r\nReserved\r\n"
                   "Acindar\r\nACI\r\nACI.BA\r\nAluar\r\nALUA\r\nALUA.BA\r\n";
        return {};
    }};
    const QString folder = QDir(env.path()).filePath(u"ms"_qs);
    const QString listPath = QDir(env.path()).filePath(u"Dow.tkh"_qs);
};

TEST_F(ScheduledStartTest, WithoutADisplayTheTaskRunsOffscreenAndTheProgramExits)
{
    // A second list that is gone gives the run an error: it still ends without anybody, and
    // its exit status says that not everything was downloaded.
    TickhaulProfile::WriteProfileString(u"Scheduling"_qs, u"TKH_Nightly"_qs, u" |e |"_qs + listPath + u';' + file(u"gone.tkh"_qs));
    const Ended run = runProgram({u"-TKH_Nightly"_qs});
    ASSERT_TRUE(run.ended) << "the scheduled start did not end by itself";
    EXPECT_NE(run.exitCode, 0);
    EXPECT_GE(server.requestCount(), 1);
    expectStoredQuote();
}

// A run nobody watched whose download failed says so: in its exit status, in the error log of
// the program folder and, once, in the errors window of the next start.
TEST_F(ScheduledStartTest, AFailedRunIsLoggedShownAtTheNextStartAndEndsWithAFailure)
{
    TickhaulProfile::WriteProfileString(u"Scheduling"_qs, u"TKH_Nightly"_qs, u" |e |"_qs + file(u"gone.tkh"_qs));
    const QByteArray logged = failedRunLog();
    EXPECT_TRUE(logged.contains("Symbol list/symbol: " + file(u"gone.tkh"_qs).toUtf8())) << logged.constData();
    EXPECT_TRUE(logged.contains("Reason: The symbol list does not exist!")) << logged.constData();

    // The next start opens with the errors window, once.
    EXPECT_EQ(shownAtNextStart(), QStringList{file(u"gone.tkh"_qs) + u" | The symbol list does not exist!"_qs});
}

// A scheduled run whose text file cannot be written, its disk full, ends with a failure: the
// error log names the file and the disk, and the next start shows it.
TEST_F(ScheduledStartTest, ARunWhoseTextFileCannotBeWrittenEndsWithAFailure)
{
    SmallDisk disk(64, env.path());
    SKIP_WITHOUT_SMALL_DISK(disk);
    const QString textFolder = disk.Path() + u"/text"_qs;
    ASSERT_TRUE(QDir().mkpath(textFolder));
    TickhaulApp::CSymbolList list;
    list.SetMetaStockFolder(folder);
    list.SetAsciiFolder(textFolder);
    list.m_arrNames = list.m_arrSymbols = list.m_arrDownloadSymbols = QStringList{u"MSFT"_qs};
    ASSERT_TRUE(list.Write(listPath));
    // Files of one day each: the day's quote goes to a file of its own, which the full disk
    // cannot take (a line appended to a file stored before may still fit in its last block).
    CTextFormat format;
    format.SetDefaults();
    format.m_strFileName = u"<DATE>.txt"_qs;
    ASSERT_TRUE(format.Save(file(u"text.cfg"_qs)));
    TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strOutputFormatFile"_qs, file(u"text.cfg"_qs));
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAsciiFormat"_qs, 1);
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bMetaStockFormat"_qs, 0);
    TickhaulProfile::WriteProfileString(u"Scheduling"_qs, u"TKH_Nightly"_qs, u" |e |"_qs + listPath);
    // Stored before, so that the task's update stores its quote of the day.
    {
        MsftListRun history(QString(), listPath, true, u"20100509"_qs, {u"MSFT"_qs}, textFolder);
        ASSERT_EQ(history.run.m_errors.GetProblemCount(), 0);
    }
    ASSERT_TRUE(disk.Fill());

    const QByteArray logged = failedRunLog();
    EXPECT_TRUE(logged.contains(textFolder.toUtf8()) && logged.contains(qt_error_string(ENOSPC).toUtf8())) << logged.constData();
    const QStringList shown = shownAtNextStart();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().startsWith(u"MSFT | "_qs)) << shown.first().toStdString();
}

// A scheduled run that writes text files alone, its servers answering nothing: the errors it
// keeps for the next start and its log name the folder of the text files, not the MetaStock
// folder it does not write.
TEST_F(ScheduledStartTest, ATextOnlyRunThatFailsNamesTheTextFolder)
{
    LoopbackServer down([](const QString &) { return QByteArray(); });
    UnattendedTickhaul::UseServer(down);
    const QString textFolder = file(u"text"_qs);
    TickhaulApp::CSymbolList list;
    list.SetMetaStockFolder(folder);
    list.SetAsciiFolder(textFolder);
    list.m_arrNames = QStringList{u"Microsoft"_qs};
    list.m_arrSymbols = list.m_arrDownloadSymbols = QStringList{u"MSFT"_qs};
    ASSERT_TRUE(list.Write(listPath));
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAsciiFormat"_qs, 1);
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bMetaStockFormat"_qs, 0);
    TickhaulProfile::WriteProfileString(u"Scheduling"_qs, u"TKH_Nightly"_qs, u" |e |"_qs + listPath);

    const QByteArray logged = failedRunLog();
    EXPECT_TRUE(logged.contains("Directory: " + textFolder.toUtf8())) << logged.constData();
    EXPECT_FALSE(logged.contains(folder.toUtf8())) << logged.constData();
    QFile kept(TextHelpers::GetProgramDirectory() + u"/ScheduledRunErrors.txt"_qs);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray keptText = kept.readAll();
    kept.close();
    EXPECT_TRUE(keptText.contains(textFolder.toUtf8())) << keptText.constData();
    EXPECT_FALSE(keptText.contains(folder.toUtf8())) << keptText.constData();
}

// A task the settings do not hold (removed, or mistyped in the crontab) and one that names no
// list download nothing: the run ends with a failure, and the next start shows why. Each is a
// test of its own, with a server of its own: the next start asks the maker's server for updates,
// and a request of one case must not be counted in the other.
TEST_F(ScheduledStartTest, ATaskTheSettingsDoNotHoldEndsWithAFailureShownAtTheNextStart)
{
    expectCannotRun(QString(), u"Nightly | The scheduled task does not exist!"_qs);
}

TEST_F(ScheduledStartTest, ATaskThatNamesNoListEndsWithAFailureShownAtTheNextStart)
{
    expectCannotRun(u" |e |"_qs, u"Nightly | The scheduled task names no symbol list!"_qs);
}

TEST_F(ScheduledStartTest, AGoneDisplayRunsTheTaskOffscreen)
{
    TickhaulProfile::WriteProfileString(u"Scheduling"_qs, u"TKH_Nightly"_qs, u" |e |"_qs + listPath);
    // No X server answers on display 7301 of this machine.
    ASSERT_FALSE(QFile::exists(u"/tmp/.X11-unix/X7301"_qs));
    const Ended run = runProgram({u"-TKH_Nightly"_qs}, {u"DISPLAY=:7301"_qs});
    ASSERT_TRUE(run.ended) << "the scheduled start did not end by itself";
    EXPECT_EQ(run.exitCode, 0);
    expectStoredQuote();
}

TEST_F(ScheduledStartTest, StayOpenWithoutADisplayEndsLikeExit)
{
    TickhaulProfile::WriteProfileString(u"Scheduling"_qs, u"TKH_Nightly"_qs, u" |r |"_qs + listPath);
    const Ended run = runProgram({u"-TKH_Nightly"_qs});
    ASSERT_TRUE(run.ended) << "a task that stays open waits for ever without a display";
    EXPECT_EQ(run.exitCode, 0);
    expectStoredQuote();
}

TEST_F(ScheduledStartTest, StartAProgramRunsItWithItsArguments)
{
    const QString marker = file(u"started.txt"_qs);
    const QString script = file(u"after-download.sh"_qs);
    QFile scriptFile(script);
    ASSERT_TRUE(scriptFile.open(QIODevice::WriteOnly));
    scriptFile.write("#!/bin/sh\necho \"$@\" > '" + marker.toUtf8() + "'\n");
    scriptFile.close();
    scriptFile.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    TickhaulProfile::WriteProfileString(u"Scheduling"_qs, u"TKH_Nightly"_qs,
                                        u" |a"_qs + script + u" --list \"Dow Jones\" |"_qs + listPath);
    const Ended run = runProgram({u"-TKH_Nightly"_qs});
    ASSERT_TRUE(run.ended);
    EXPECT_EQ(run.exitCode, 0);
    // The program runs apart from the downloader and may finish after it.
    const auto written = [&marker] {
        QFile file(marker);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_TRUE(waitUntil([&] { return written().endsWith('\n'); })) << "the program was not started";
    EXPECT_EQ(written(), "--list Dow Jones\n");
}

// "Manually confirm changes" has nobody to ask in an unattended update without a display: the
// list is kept and the run says why, instead of waiting on a dialog nobody can see.
TEST_F(ScheduledStartTest, AnUnattendedListUpdateWithoutADisplayKeepsListsThatNeedConfirming)
{
    const QString listFile = file(u"standard/Argentina/BUSE Merval.tkh"_qs);
    QDir().mkpath(file(u"standard/Argentina"_qs));
    TickhaulApp::CSymbolList merval;
    merval.SetMetaStockFolder(folder);
    merval.m_arrNames = QStringList{u"Acindar"_qs};
    merval.m_arrSymbols = QStringList{u"ACI"_qs};
    merval.m_arrDownloadSymbols = QStringList{u"ACI.BA"_qs};
    ASSERT_TRUE(merval.Write(listFile));
    QFile before(listFile);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    TickhaulProfile::WriteProfileString(u"UpdateSymbolList"_qs, u"m_strRootDir"_qs, file(u"standard"_qs));
    TickhaulProfile::WriteProfileInt(u"UpdateSymbolList"_qs, u"0"_qs, 1);
    TickhaulProfile::WriteProfileInt(u"UpdateSymbolList"_qs, u"m_bConfirmChanges"_qs, 1);

    const Ended run = runProgram({u"-UpdateSL"_qs});
    ASSERT_TRUE(run.ended) << "the unattended update waited on a confirmation nobody can see";
    EXPECT_NE(run.exitCode, 0);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    EXPECT_EQ(before.readAll(), bytes);
}

} // namespace
