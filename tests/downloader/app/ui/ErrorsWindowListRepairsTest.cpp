#include "downloader/app/CSymbolList.h"
#include "downloader/app/CSymbolListFiles.h"
#include "downloader/app/SetupWizardFiles.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/CDownloadErrorLog.h"
#include "downloader/engine/DownloadAgain.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/engine/ui/CDlgDownloadErrors.h"
#include "downloader/engine/ui/CDlgProgress.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "downloader/quotefiles/CQuoteTextFile.h"
#include "downloader/quotefiles/CTextFormat.h"
#include "platform/metastock/MetaStockFile.h"
#include "platform/runtime/ui/BusyGuard.h"

#include "tests/downloader/app/ui/SharedTextFiles.h"
#include "tests/downloader/engine/LoopbackServer.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FileLockedElsewhere.h"
#include "tests/support/HeldByAnotherProcess.h"
#include "tests/support/MetaStockLocks.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/SecondTestProcess.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>

namespace {

const QString RemovedText = QStringLiteral("The securities have been removed!");
const QString RemoveQuestion = QStringLiteral("Are you sure that you want to remove all selected securities from the symbol lists?");

// The question, naming the data the removal deletes: a line per security.
QString removeQuestion(const QStringList &data)
{
    return RemoveQuestion + u"\n\nThis also deletes:\n"_qs + data.join(u'\n');
}

// What keeps a folder from a change for the length of a case, and what the refusal names.
struct FolderHold
{
    std::unique_ptr<HeldByAnotherProcess> tickhaul;
    std::unique_ptr<FileLockedElsewhere> program;
    std::unique_ptr<ReadOnlyFolder> readOnly;
    QString named;   // what the message names as the cause
    QString skip;
};

// Another Tickhaul storing a record of the security holds its data file; a program of another
// maker holds the folder's index; the folder cannot be written.
enum class HoldCause { HeldDataFile, HeldIndex, ReadOnly };

FolderHold holdFolder(HoldCause cause, const QString &folder, const QString &symbol)
{
    FolderHold holding;
    switch (cause) {
    case HoldCause::HeldDataFile:
        holding.tickhaul = std::make_unique<HeldByAnotherProcess>(folder, symbol, 20240513, 11);
        if (!holding.tickhaul->Holds())
            holding.skip = u"the second process did not hold the file"_qs;
        holding.named = holding.tickhaul->Named();
        break;
    case HoldCause::HeldIndex:
        holding.program = std::make_unique<FileLockedElsewhere>(folder + u"/MASTER"_qs);
        if (!holding.program->Locked())
            holding.skip = u"the other process did not lock the index"_qs;
        holding.named = u"MASTER in the folder %1 is in use by process %2"_qs.arg(folder, QString::number(holding.program->Pid()));
        break;
    case HoldCause::ReadOnly:
        holding.readOnly = std::make_unique<ReadOnlyFolder>(folder);
        if (!holding.readOnly->ReadOnly())
            holding.skip = holding.readOnly->Reason();
        holding.named = u"The folder %1 cannot be written."_qs.arg(folder);
        break;
    }
    return holding;
}

// A case this machine cannot set up is reported as skipped, with why; the test's other cases
// still run.
void skipCase(const QString &why)
{
    GTEST_SKIP() << why.toStdString();
}

// The errors window of a finished run over the program's own symbol-list files, the failed
// securities' lists and MetaStock folders on disk.
class ErrorsWindowListRepairsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The second process of a test that has another Tickhaul hold a data file only holds it.
        if (HeldByAnotherProcess::HoldWhenAsked())
            GTEST_SKIP();
        BusyGuard::install();
        TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAutoDownloadAgain"_qs, 0);
        // Text quote files named "<SYMBOL>.TXT", the format's default.
        CTextFormat format;
        format.SetDefaults();
        ASSERT_TRUE(format.Save(env.path() + u"/aps.cfg"_qs));
        TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strOutputFormatFile"_qs, env.path() + u"/aps.cfg"_qs);
        QDir().mkpath(lists);
        QDir().mkpath(text);
    }
    void TearDown() override { MetaStockFile::SetStepHook({}); }

    // A MetaStock folder holding a day's record of each symbol, named "<symbol> Inc".
    static void storeSecurities(const QString &folder, const QStringList &symbols)
    {
        QDir().mkpath(folder);
        CMetaStockWriter writer;
        ASSERT_EQ(writer.CreateDirectory(folder, false), 0);
        for (const QString &symbol : symbols) {
            ASSERT_EQ(writer.CreateSecurity(symbol, symbol + u" Inc"_qs, 1), 0);
            ASSERT_EQ(writer.AppendRecord(20240510, 0, 10, 10, 10, 10, 1000, 0), 0);
        }
        writer.CloseDirectory();
    }
    static QStringList inFolder(const QString &folder)
    {
        QStringList names, symbols;
        SetupWizardFiles::FirstSymbols(folder, 1000, names, symbols);
        return symbols;
    }
    static QStringList listed(const QString &path)
    {
        TickhaulApp::CSymbolList list;
        list.Read(path, true, false);
        return list.m_arrSymbols;
    }
    // A list in the lists folder naming the securities of the MetaStock folder, text files beside.
    QString writeList(const QString &name, const QStringList &symbols, const QString &folder = {})
    {
        TickhaulApp::CSymbolList list;
        list.SetMetaStockFolder(ms);
        list.SetAsciiFolder(text);
        for (const QString &symbol : symbols) {
            list.m_arrNames << symbol + u" Inc"_qs;
            list.m_arrSymbols << symbol;
            list.m_arrDownloadSymbols << symbol;
            QFile textFile(text + u'/' + symbol + u".TXT"_qs);
            EXPECT_TRUE(textFile.open(QIODevice::WriteOnly));
        }
        const QString path = (folder.isEmpty() ? lists : folder) + u'/' + name;
        EXPECT_TRUE(list.Write(path));
        return path;
    }
    // The user's Remove from Symbol List over the window's checked rows, answered Yes; the
    // messages it showed.
    static QStringList removeChecked(CDlgDownloadErrors &window)
    {
        return answeringMessageBoxes([&window] { ASSERT_TRUE(userChooseMenuItem(&window, u"&Remove from Symbol List"_qs)); });
    }
    static QStringList inspect(CDlgDownloadErrors &window)
    {
        return answeringMessageBoxes([&window] { ASSERT_TRUE(userChooseMenuItem(&window, u"&Inspect invalid symbols"_qs)); });
    }
    // The folder anew with GOOD and symbol, the list naming GOOD and the failed symbols (symbol
    // among them), a run's errors for the failed symbols; cause keeps symbol's folder from a
    // change while the window's command runs. The messages shown, and in named what they must
    // name as the cause; empty when the cause cannot be had here (the case is then skipped).
    QStringList whileTheFolderRefuses(HoldCause cause, const QString &symbol, const QStringList &failed,
                                      QStringList (*command)(CDlgDownloadErrors &), QString &named)
    {
        QDir(ms).removeRecursively();
        storeSecurities(ms, {u"GOOD"_qs, symbol});
        writeList(u"usa.tkh"_qs, QStringList{u"GOOD"_qs} + failed);
        CDownloadErrorLog log;
        for (const QString &failedSymbol : failed)
            log.AddError(1003, failedSymbol, u"Invalid download symbol."_qs, ms, usaList);
        LockWaitFor briefly(std::chrono::milliseconds(500));
        FolderHold holding = holdFolder(cause, ms, symbol);
        if (!holding.skip.isEmpty()) {
            skipCase(holding.skip);
            return {};
        }
        QStringList shown;
        {
            CDlgDownloadErrors window(log, files);
            window.show();
            shown = command(window);
        }
        if (holding.tickhaul) {
            EXPECT_TRUE(holding.tickhaul->Release());
        }
        named = holding.named;
        return shown;
    }
    // Answers OLD's look-up with its new symbol NEW, any other with no change.
    void answerRenames()
    {
        TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strSnapshotSite_us"_qs, server.base());
    }

    TestEnvironment env;
    const QString ms = env.path() + u"/MetaStock/USA"_qs;
    const QString lists = env.path() + u"/Symbol Lists"_qs;
    const QString text = env.path() + u"/Text"_qs;
    const QString usaList = lists + u"/usa.tkh"_qs;
    CSymbolListFiles files;
    LoopbackServer server{[](const QString &path) -> QByteArray {
        if (path.contains(u"s=OLD&"_qs))
            return "\"Ticker symbol has changed to: <a href=/q?s=NEW>NEW</a>\"\n";
        return "\"N/A\"\n";
    }};
};

// Remove from Symbol List deletes the text files the list's downloads stored the security in,
// with their last-date files, of a weekly, a daily and an intraday run: the list's name and the
// interval in their names, in the list's own text sub-folder, whatever the MetaStock folder's
// setting. The question names them.
TEST_F(ErrorsWindowListRepairsTest, RemovalDeletesTheTextFilesTheListsDownloadsStored)
{
    CTextFormat format;
    format.SetDefaults();
    format.m_strFileName = u"<DLLIST>_<SYMBOL>_<INTERVAL>.txt"_qs;
    ASSERT_TRUE(format.Save(env.path() + u"/aps.cfg"_qs));
    storeSecurities(ms, {u"GOOD"_qs, u"BAD"_qs});
    TickhaulApp::CSymbolList list;
    list.SetMetaStockFolder(ms);
    list.SetAsciiFolder(text);
    list.m_bMetaStockSubDirs = 0;
    list.m_bAsciiSubDirs = 1;
    list.m_arrNames = QStringList{u"GOOD Inc"_qs, u"BAD Inc"_qs};
    list.m_arrSymbols = list.m_arrDownloadSymbols = QStringList{u"GOOD"_qs, u"BAD"_qs};
    ASSERT_TRUE(list.Write(usaList));
    for (const int interval : {1, 2, 0}) {
        QuoteListFields downloaded;
        downloaded.m_strTextFolder = text;
        downloaded.m_bTextByLetter = true;
        downloaded.m_strListFile = usaList;
        downloaded.m_nInterval = interval;
        // Five-minute bars.
        downloaded.m_bIntraday = interval == 0;
        downloaded.m_nIntradayMinutes = 5;
        downloaded.m_storeNames = list.m_arrNames;
        downloaded.m_storeSymbols = list.m_arrSymbols;
        for (int entry = 0; entry < 2; ++entry) {
            CQuoteTextFile writer(format);
            QString error;
            ASSERT_TRUE(writer.OpenForList(downloaded, entry, error, false)) << error.toStdString();
            writer.WriteRecord(20240510, {}, 0, {}, 10, 10, 10, 10, 1000, {}, {}, 0, 0, 0);
            writer.Finish(true);
        }
    }
    const QString letterFolder = text + u"/u"_qs;
    const QStringList good{u"usa_GOOD_5.TXT"_qs, u"usa_GOOD_D.TXT"_qs, u"usa_GOOD_W.TXT"_qs};
    ASSERT_EQ(QDir(letterFolder).entryList(QDir::Files),
              (QStringList{u"usa_BAD_5.TXT"_qs, u"usa_BAD_D.TXT"_qs, u"usa_BAD_W.TXT"_qs} + good));

    CDownloadErrorLog log;
    log.AddError(1003, u"BAD"_qs, u"Invalid download symbol."_qs, ms, usaList);
    {
        CDlgDownloadErrors window(log, files);
        window.show();
        EXPECT_EQ(removeChecked(window),
                  (QStringList{removeQuestion({u"BAD: its records in the MetaStock folder "_qs + ms
                                   + u"; its 3 text files "_qs + letterFolder + u"/usa_BAD_5.TXT, "_qs + letterFolder
                                   + u"/usa_BAD_D.TXT, "_qs + letterFolder + u"/usa_BAD_W.TXT"_qs}),
                               RemovedText}));
    }
    EXPECT_EQ(listed(usaList), QStringList{u"GOOD"_qs});
    EXPECT_EQ(inFolder(ms), QStringList{u"GOOD"_qs});
    EXPECT_EQ(QDir(letterFolder).entryList(QDir::Files), good);
    QStringList lastDates;
    for (const QString &name : good)
        lastDates << name + u".ld"_qs;
    EXPECT_EQ(QDir(letterFolder + u"/tk_ld"_qs).entryList(QDir::Files), lastDates);
}

// A text file the format's name gives several securities (one for all, one per list, one per
// day) keeps the other securities' quotes: a removal takes only the removed security's lines out
// of it, and one without lines leaves it as it was.
TEST_F(ErrorsWindowListRepairsTest, ARemovalTakesOnlyTheSecuritysLinesOutOfASharedTextFile)
{
    for (const char *nameTemplate : SharedTextFiles::SharedTemplates) {
        SCOPED_TRACE(nameTemplate);
        QDir(text).removeRecursively();
        QDir(ms).removeRecursively();
        QDir().mkpath(text);
        const CTextFormat format = SharedTextFiles::Format(QString::fromLatin1(nameTemplate));
        ASSERT_TRUE(format.Save(env.path() + u"/aps.cfg"_qs));
        storeSecurities(ms, {u"ALPH"_qs, u"BRVO"_qs, u"CHRL"_qs});
        const QString list = writeList(u"usa.tkh"_qs, {u"ALPH"_qs, u"BRVO"_qs, u"CHRL"_qs, u"NOPE"_qs});
        const QStringList shared = SharedTextFiles::Write(format, text, list, {u"ALPH"_qs, u"BRVO"_qs, u"CHRL"_qs});
        const bool perDay = shared.size() > 1;
        ASSERT_EQ(SharedTextFiles::SymbolsIn(shared),
                  SharedTextFiles::Holding(shared, {u"ALPH"_qs, u"BRVO"_qs, u"CHRL"_qs}, perDay));

        const auto remove = [&](const QString &symbol) {
            CDownloadErrorLog log;
            log.AddError(1003, symbol, u"Invalid download symbol."_qs, ms, list);
            CDlgDownloadErrors window(log, files);
            window.show();
            return removeChecked(window);
        };
        // NOPE was never stored: its removal looks for its lines without asking about records and
        // leaves the files as they were.
        const QString anyLines = u"its lines in "_qs + SharedTextFiles::Named(shared) + u" of several securities"_qs;
        EXPECT_EQ(remove(u"NOPE"_qs), (QStringList{removeQuestion({u"NOPE: "_qs + anyLines}), RemovedText}));
        EXPECT_EQ(SharedTextFiles::SymbolsIn(shared),
                  SharedTextFiles::Holding(shared, {u"ALPH"_qs, u"BRVO"_qs, u"CHRL"_qs}, perDay));

        EXPECT_EQ(remove(u"BRVO"_qs),
                  (QStringList{removeQuestion({u"BRVO: its records in the MetaStock folder "_qs + ms + u"; "_qs + anyLines}),
                               RemovedText}));
        EXPECT_EQ(listed(list), (QStringList{u"ALPH"_qs, u"CHRL"_qs}));
        EXPECT_EQ(inFolder(ms), (QStringList{u"ALPH"_qs, u"CHRL"_qs}));
        EXPECT_EQ(SharedTextFiles::SymbolsIn(shared), SharedTextFiles::Holding(shared, {u"ALPH"_qs, u"CHRL"_qs}, perDay));
    }
}

// A text file that cannot be deleted (its folder is read-only) stays, and the window names it
// rather than saying every security went whole.
TEST_F(ErrorsWindowListRepairsTest, ATextFileThatCannotBeDeletedIsNamed)
{
    storeSecurities(ms, {u"GOOD"_qs, u"BAD"_qs});
    const QString list = writeList(u"usa.tkh"_qs, {u"GOOD"_qs, u"BAD"_qs});
    CDownloadErrorLog log;
    log.AddError(1003, u"BAD"_qs, u"Invalid download symbol."_qs, ms, list);
    QStringList shown;
    {
        ReadOnlyFolder readOnly(text);
        if (!readOnly.ReadOnly())
            GTEST_SKIP() << readOnly.Reason().toStdString();
        CDlgDownloadErrors window(log, files);
        window.show();
        shown = removeChecked(window);
    }
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown.last().startsWith(u"The securities have left their symbol lists, but some of their quotes stay!\n\n"
                                        "These text files still hold quotes of theirs:\nBAD: "_qs
                                        + text + u"/BAD.TXT: "_qs))
        << shown.last().toStdString();
    EXPECT_TRUE(QFile::exists(text + u"/BAD.TXT"_qs));
    EXPECT_EQ(listed(list), QStringList{u"GOOD"_qs});
    EXPECT_EQ(inFolder(ms), QStringList{u"GOOD"_qs});
}

// The window's removal keeps the rule Delete and the editor keep: a file whose name differs from
// the security's only in case stays where a security of another list of the open portfolio,
// writing to the same text folder, has that name. Removing "abc", which has no file of its own,
// leaves ABC.TXT of the other list's ABC as it is.
TEST_F(ErrorsWindowListRepairsTest, RemovalKeepsTheFileOfAnotherListsSecurityNamedInOtherCapitals)
{
    storeSecurities(ms, {u"GOOD"_qs, u"abc"_qs});
    const QString list = writeList(u"usa.tkh"_qs, {u"GOOD"_qs, u"abc"_qs});
    ASSERT_TRUE(QFile::remove(text + u"/abc.TXT"_qs));
    const QString other = writeList(u"other.tkh"_qs, {u"ABC"_qs});
    const QByteArray abcLine = "20240510 10.00 11.00 9.00 10.50 1000 ABC\r\n";
    {
        QFile file(text + u"/ABC.TXT"_qs);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(abcLine);
    }
    QFile portfolio(env.path() + u"/main.pfl"_qs);
    ASSERT_TRUE(portfolio.open(QIODevice::WriteOnly));
    portfolio.write(QByteArray("TKH Portfolio file\r\n0;USA;US groups\r\n\t1;") + list.toUtf8() + ";USA\r\n\t1;"
                    + other.toUtf8() + ";Other\r\n");
    portfolio.close();
    TickhaulProfile::WriteProfileString(u"Directories"_qs, u"IntradayDLList"_qs, env.path() + u"/main.pfl"_qs);
    CDownloadErrorLog log;
    log.AddError(1003, u"abc"_qs, u"Invalid download symbol."_qs, ms, list);
    QStringList shown;
    {
        CDlgDownloadErrors window(log, files);
        window.show();
        shown = removeChecked(window);
    }
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown.first(), removeQuestion({u"abc: its records in the MetaStock folder "_qs + ms}));
    EXPECT_EQ(shown.last(), RemovedText);
    EXPECT_EQ(listed(list), QStringList{u"GOOD"_qs});
    EXPECT_EQ(bytesOf(text + u"/ABC.TXT"_qs), abcLine);
}

// The set-up wizard keeps the list it makes from an existing MetaStock folder in that folder, so
// the list's lock is the folder's. Removing a failed security and renaming a changed one take the
// folder's lock again on the window's thread: they go under the lock it holds, with no wait.
TEST_F(ErrorsWindowListRepairsTest, AListKeptInItsOwnFolderIsChangedWithoutWaitingForItself)
{
    storeSecurities(ms, {u"GOOD"_qs, u"BAD"_qs, u"OLD"_qs});
    const QString list = SetupWizardFiles::CreateSymbolList(ms, {});
    ASSERT_EQ(QFileInfo(list).absolutePath(), ms);
    ASSERT_EQ(listed(list), (QStringList{u"GOOD"_qs, u"BAD"_qs, u"OLD"_qs}));
    answerRenames();
    // A wait would end in a refusal soon enough to tell.
    LockWaitFor briefly(std::chrono::milliseconds(1000));
    std::atomic<int> waits = 0;
    MetaStockFile::SetStepHook([&waits](MetaStockFile::Step step, const QString &) {
        if (step == MetaStockFile::Step::LockWaitBegins)
            ++waits;
    });

    CDownloadErrorLog removal;
    removal.AddError(1003, u"BAD"_qs, u"Invalid download symbol."_qs, ms, list);
    {
        CDlgDownloadErrors window(removal, files);
        window.show();
        EXPECT_EQ(removeChecked(window),
                  (QStringList{removeQuestion({u"BAD: its records in the MetaStock folder "_qs + ms}), RemovedText}));
    }
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(listed(list), (QStringList{u"GOOD"_qs, u"OLD"_qs}));
    EXPECT_EQ(inFolder(ms), (QStringList{u"GOOD"_qs, u"OLD"_qs}));

    CDownloadErrorLog inspection;
    inspection.AddError(1003, u"OLD"_qs, u"Invalid download symbol."_qs, ms, list);
    {
        CDlgDownloadErrors window(inspection, files);
        window.show();
        EXPECT_EQ(inspect(window), QStringList{u"OLD is no longer valid. It has changed to NEW\n"_qs});
    }
    EXPECT_EQ(waits, 0);
    EXPECT_EQ(listed(list), (QStringList{u"GOOD"_qs, u"NEW"_qs}));
    EXPECT_EQ(inFolder(ms), (QStringList{u"GOOD"_qs, u"NEW"_qs}));
}

// A security the folder keeps stays in its list with its text file, and the message names it and
// why; a security the folder does not hold (never downloaded) leaves the list all the same.
TEST_F(ErrorsWindowListRepairsTest, ARemovalTheFolderRefusesKeepsTheRowAndSaysWhy)
{
    for (const HoldCause cause : {HoldCause::HeldDataFile, HoldCause::ReadOnly}) {
        SCOPED_TRACE(int(cause));
        QString named;
        const QStringList shown
            = whileTheFolderRefuses(cause, u"HELD"_qs, {u"HELD"_qs, u"NEVER"_qs}, &removeChecked, named);
        if (shown.isEmpty())
            continue;
        ASSERT_EQ(shown.size(), 2);
        EXPECT_TRUE(shown.last().startsWith(u"Some securities have not been removed!\n\n"_qs)) << shown.last().toStdString();
        EXPECT_TRUE(shown.last().contains(u"\nHELD: "_qs)) << shown.last().toStdString();
        EXPECT_TRUE(shown.last().contains(named)) << shown.last().toStdString();
        EXPECT_FALSE(shown.last().contains(u"NEVER"_qs));
        EXPECT_EQ(listed(usaList), (QStringList{u"GOOD"_qs, u"HELD"_qs}));
        EXPECT_EQ(inFolder(ms), (QStringList{u"GOOD"_qs, u"HELD"_qs}));
        EXPECT_TRUE(QFile::exists(text + u"/HELD.TXT"_qs));
        EXPECT_FALSE(QFile::exists(text + u"/NEVER.TXT"_qs));
    }
}

// A rename the folder refuses leaves the list's old symbol, so list and folder still agree and
// the next run does not start a second security without the history; the report says so.
TEST_F(ErrorsWindowListRepairsTest, ARenameTheFolderRefusesKeepsTheOldSymbolAndSaysWhy)
{
    answerRenames();
    for (const HoldCause cause : {HoldCause::HeldIndex, HoldCause::ReadOnly}) {
        SCOPED_TRACE(int(cause));
        QString named;
        const QStringList shown = whileTheFolderRefuses(cause, u"OLD"_qs, {u"OLD"_qs}, &inspect, named);
        if (shown.isEmpty())
            continue;
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown.first().startsWith(u"OLD is no longer valid. It has changed to NEW\n"
                                             "OLD was not renamed to NEW: its MetaStock folder could not be changed. "_qs))
            << shown.first().toStdString();
        EXPECT_TRUE(shown.first().contains(named)) << shown.first().toStdString();
        EXPECT_EQ(listed(usaList), (QStringList{u"GOOD"_qs, u"OLD"_qs}));
        EXPECT_EQ(inFolder(ms), (QStringList{u"GOOD"_qs, u"OLD"_qs}));
    }
}

// A file of several securities that keeps the security's lines (the format writes neither symbol
// nor name, or another program holds the file past the wait) stays as it was: the question says
// so where it can know, and the window after names the file and why, never calling the security
// removed.
TEST_F(ErrorsWindowListRepairsTest, ASharedFileThatKeepsTheLinesIsNamedAndTheSecurityNotCalledRemoved)
{
    for (const bool untold : {true, false}) {
        SCOPED_TRACE(untold ? "lines that do not say whose they are" : "a file another program holds");
        QDir(text).removeRecursively();
        QDir(ms).removeRecursively();
        QDir().mkpath(text);
        CTextFormat format = SharedTextFiles::Format(u"ALL.txt"_qs);
        format.m_bSymbol = untold ? 0 : 1;
        ASSERT_TRUE(format.Save(env.path() + u"/aps.cfg"_qs));
        storeSecurities(ms, {u"ALPH"_qs, u"BRVO"_qs});
        const QString list = writeList(u"usa.tkh"_qs, {u"ALPH"_qs, u"BRVO"_qs});
        const QStringList shared = SharedTextFiles::Write(format, text, list, {u"ALPH"_qs, u"BRVO"_qs});
        QFile file(shared.value(0));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray before = file.readAll();
        file.close();
        CDownloadErrorLog log;
        log.AddError(1003, u"BRVO"_qs, u"Invalid download symbol."_qs, ms, list);
        const LockWaitFor briefly(std::chrono::milliseconds(300));
        std::unique_ptr<FileLockedElsewhere> held;
        if (!untold) {
            held = std::make_unique<FileLockedElsewhere>(shared.value(0));
            ASSERT_TRUE(held->Locked());
        }
        QStringList shown;
        {
            CDlgDownloadErrors window(log, files);
            window.show();
            shown = removeChecked(window);
        }
        const QString holder = held ? u"process %1"_qs.arg(held->Pid()) : QString();
        held.reset();
        const QString records = u"BRVO: its records in the MetaStock folder "_qs + ms;
        ASSERT_EQ(shown.size(), 2);
        EXPECT_EQ(shown.first(), untold ? removeQuestion({records}) + u"\n\nThese stay as they are:\nBRVO: its lines in the "
                                                                       "text file "_qs + shared.value(0)
                                              + u" of several securities, as those lines do not say whose they are"_qs
                                        : removeQuestion({records + u"; its lines in the text file "_qs + shared.value(0)
                                                          + u" of several securities"_qs}));
        const QString said = u"The securities have left their symbol lists, but some of their quotes stay!\n\n"
                             "These text files still hold quotes of theirs:\nBRVO: "_qs
                             + shared.value(0) + u" keeps its lines: "_qs;
        if (untold) {
            EXPECT_EQ(shown.last(), said + u"they do not say whose they are."_qs);
        }
        EXPECT_TRUE(shown.last().startsWith(said) && shown.last().contains(holder)) << shown.last().toStdString();
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), before);
        file.close();
        EXPECT_EQ(listed(list), QStringList{u"ALPH"_qs});
        EXPECT_EQ(inFolder(ms), QStringList{u"ALPH"_qs});
    }
}

// Another Tickhaul (the errors window of a scheduled run) removes a security from the same list
// while this window removes another: the list's lock makes the two changes one after the other,
// and the list loses both securities. Without the lock the two read the same list and one
// change is lost.
TEST_F(ErrorsWindowListRepairsTest, TwoTickhaulsRemovingFromOneListAtOnceLoseNeitherRemoval)
{
    const char variable[] = "TICKHAUL_TEST_REMOVE_BESIDE";
    if (const QStringList asked = qEnvironmentVariable(variable).split(u'\n'); asked.size() == 2) {
        // The other Tickhaul: it says when it begins to wait for the list.
        MetaStockFile::SetLockWait(std::chrono::seconds(120));
        MetaStockFile::SetStepHook([](MetaStockFile::Step step, const QString &) {
            if (step != MetaStockFile::Step::LockWaitBegins)
                return;
            std::fputs("waiting\n", stdout);
            std::fflush(stdout);
        });
        QStringList unreadable, kept, notWritten, filesKept;
        const bool removed = DownloadAgain::RemoveFromSymbolLists({{1003, asked[1], u"Invalid download symbol."_qs, QString(), asked[0]}},
                                                                  CTextFormat(), files, unreadable, kept, notWritten, filesKept);
        std::fputs(removed ? "done: removed\n" : "done: kept\n", stdout);
        std::fflush(stdout);
        return;
    }
    storeSecurities(ms, {u"GOOD"_qs, u"BAD"_qs});
    const QString list = writeList(u"usa.tkh"_qs, {u"GOOD"_qs, u"BAD"_qs, u"NEVER"_qs});
    CDownloadErrorLog log;
    log.AddError(1003, u"BAD"_qs, u"Invalid download symbol."_qs, ms, list);
    // Once this window has read the list and holds BAD's folder, the other Tickhaul starts on
    // NEVER; this window goes on once the other waits for the list, or has finished. The removal
    // runs beside the window: the other process is the window thread's, which starts it.
    std::unique_ptr<SecondTestProcess> other;
    MetaStockFile::SetStepHook([&](MetaStockFile::Step step, const QString &path) {
        if (step != MetaStockFile::Step::FolderLocked || QFileInfo(path) != QFileInfo(ms) || other)
            return;
        QMetaObject::invokeMethod(qApp, [&] {
            other = std::make_unique<SecondTestProcess>(variable, list + u"\nNEVER"_qs);
            other->waitToSay("waiting\n");
        }, QThread::currentThread() == qApp->thread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection);
    });
    QStringList shown;
    {
        CDlgDownloadErrors window(log, files);
        window.show();
        shown = removeChecked(window);
    }
    MetaStockFile::SetStepHook({});
    ASSERT_TRUE(other);
    EXPECT_TRUE(other->end());
    EXPECT_TRUE(other->output().contains("done: removed\n")) << other->said().toStdString();
    EXPECT_EQ(shown, (QStringList{removeQuestion({u"BAD: its records in the MetaStock folder "_qs + ms + u"; its text file "_qs
                                                  + text + u"/BAD.TXT"_qs}),
                                  RemovedText}));
    EXPECT_EQ(listed(list), QStringList{u"GOOD"_qs});
    EXPECT_EQ(inFolder(ms), QStringList{u"GOOD"_qs});
}

// A list that cannot take the change is found out before the folder changes: nothing changes,
// and the window says why. A list that refuses the change only after its folder had changed (the
// disk ran full meanwhile) is named with what went and what stayed.
TEST_F(ErrorsWindowListRepairsTest, AListThatCannotBeWrittenIsToldWithWhatChangedAndWhatDidNot)
{
    answerRenames();
    enum class Cause { ReadOnly, FullBefore, FullMeanwhile };
    struct Case
    {
        const char *name;
        Cause cause;
        QStringList (*command)(CDlgDownloadErrors &);
    };
    const Case cases[] = {
        {"full disk, removal", Cause::FullBefore, &removeChecked},
        {"full disk, inspection", Cause::FullBefore, &inspect},
        {"disk full meanwhile, removal", Cause::FullMeanwhile, &removeChecked},
        // Last: the read-only folder leaves this thread a view of the mounts of its own.
        {"read-only list, removal", Cause::ReadOnly, &removeChecked},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const bool removal = c.command == &removeChecked;
        const QString symbol = removal ? u"BAD"_qs : u"OLD"_qs;
        QDir(ms).removeRecursively();
        storeSecurities(ms, {u"GOOD"_qs, symbol});
        SmallDisk disk(64, env.path());
        std::unique_ptr<ReadOnlyFolder> readOnly;
        QString list;
        if (c.cause == Cause::ReadOnly) {
            list = writeList(u"usa.tkh"_qs, {u"GOOD"_qs, symbol});
            readOnly = std::make_unique<ReadOnlyFolder>(lists);
            if (!readOnly->ReadOnly()) {
                skipCase(readOnly->Reason());
                continue;
            }
        } else {
            if (!disk.IsMounted()) {
                skipCase(u"no small file system can be mounted here"_qs);
                continue;
            }
            list = writeList(u"usa.tkh"_qs, {u"GOOD"_qs, symbol}, disk.Path());
            if (c.cause == Cause::FullBefore) {
                ASSERT_TRUE(disk.Fill());
            }
        }
        // The disk runs full once the command changes the MetaStock folder, its list found writable.
        std::atomic<bool> filled = false;
        if (c.cause == Cause::FullMeanwhile) {
            MetaStockFile::SetStepHook([&](MetaStockFile::Step step, const QString &path) {
                const bool inFolder = QFileInfo(path) == QFileInfo(ms) || QFileInfo(QFileInfo(path).absolutePath()) == QFileInfo(ms);
                if (step != MetaStockFile::Step::LockWaitBegins && inFolder && !filled)
                    filled = disk.Fill();
            });
        }
        CDownloadErrorLog log;
        log.AddError(1003, symbol, u"Invalid download symbol."_qs, ms, list);
        QStringList shown;
        {
            CDlgDownloadErrors window(log, files);
            window.show();
            shown = c.command(window);
        }
        MetaStockFile::SetStepHook({});
        const QString textFile = text + u'/' + symbol + u".TXT"_qs;
        const QString unwritable = u"the symbol list "_qs + list
                                   + (c.cause == Cause::ReadOnly ? u" (it is read-only)"_qs : u" (its disk is full)"_qs);
        QString said;
        QStringList inFolderAfter{u"GOOD"_qs, symbol};
        bool textKept = true;
        if (c.cause != Cause::FullMeanwhile) {
            said = removal ? u"Some securities have not been removed!\n\nThese stay in their symbol lists, their MetaStock "
                             "folders and text files as they were:\nBAD: The"_qs
                                 + unwritable.mid(3) + u" cannot be written."_qs
                           : u"OLD is no longer valid. It has changed to NEW\nOLD was not renamed to NEW: "_qs + unwritable
                                 + u" cannot be written.\n"_qs;
        } else {
            EXPECT_TRUE(filled);
            said = removal ? u"Some securities have not been removed!\n\nThese were removed only in part:\nBAD: its records "
                             "in the MetaStock folder "_qs
                                 + ms + u" and its text file "_qs + textFile + u" were deleted, but "_qs + unwritable
                                 + u" could not be written and still names it."_qs
                           : u"OLD is no longer valid. It has changed to NEW\nOLD was renamed to NEW in the MetaStock folder "_qs
                                 + ms + u", but "_qs + unwritable + u" could not be written and still names OLD.\n"_qs;
            inFolderAfter = removal ? QStringList{u"GOOD"_qs} : QStringList{u"GOOD"_qs, u"NEW"_qs};
            textKept = !removal;
        }
        EXPECT_EQ(shown.last(), said);
        readOnly.reset();
        disk.Free();
        EXPECT_EQ(listed(list), (QStringList{u"GOOD"_qs, symbol}));
        EXPECT_EQ(inFolder(ms), inFolderAfter);
        EXPECT_EQ(QFile::exists(textFile), textKept);
    }
}

// Another Tickhaul storing a security's text file holds it: a removal waits for it, and when it
// is kept past the wait the security stays whole, listed, in its folder and with its text file,
// into which the other then stores, not into a file deleted under it.
TEST_F(ErrorsWindowListRepairsTest, ARemovalLeavesATextFileAnotherTickhaulStoresWhole)
{
    const char variable[] = "TICKHAUL_TEST_STORE_TEXT";
    if (const QString path = qEnvironmentVariable(variable); !path.isEmpty()) {
        // The other Tickhaul: it holds the text file from its opening to its end.
        CTextFormat format;
        format.SetDefaults();
        CQuoteTextFile file(format);
        if (!file.OpenForSymbol(path)) {
            std::fputs("not opened\n", stdout);
            return;
        }
        std::fputs("held\n", stdout);
        std::fflush(stdout);
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            line[0] = 0;
        const bool written = file.WriteRecord(20240513, u"20240513"_qs, 0, QString(), 10, 11, 9, 10.5, 1000,
                                              u"BAD Inc"_qs, u"BAD"_qs, 10.5f, 1, 0);
        file.Finish(true);
        std::fputs(written ? "stored\n" : "not stored\n", stdout);
        std::fflush(stdout);
        return;
    }
    storeSecurities(ms, {u"GOOD"_qs, u"BAD"_qs});
    const QString list = writeList(u"usa.tkh"_qs, {u"GOOD"_qs, u"BAD"_qs});
    const QString textFile = text + u"/BAD.TXT"_qs;
    CDownloadErrorLog log;
    log.AddError(1003, u"BAD"_qs, u"Invalid download symbol."_qs, ms, list);
    LockWaitFor briefly(std::chrono::milliseconds(500));
    SecondTestProcess other(variable, textFile);
    ASSERT_TRUE(other.waitToSay("held\n")) << other.said().toStdString();
    QStringList shown;
    {
        CDlgDownloadErrors window(log, files);
        window.show();
        shown = removeChecked(window);
    }
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown.last().startsWith(u"Some securities have not been removed!\n\nThese stay in their symbol lists, "
                                        "their MetaStock folders and text files as they were:\nBAD: Its text file cannot "
                                        "be deleted: "_qs))
        << shown.last().toStdString();
    EXPECT_TRUE(shown.last().contains(other.holderNamed())) << shown.last().toStdString();
    EXPECT_EQ(listed(list), (QStringList{u"GOOD"_qs, u"BAD"_qs}));
    EXPECT_EQ(inFolder(ms), (QStringList{u"GOOD"_qs, u"BAD"_qs}));
    ASSERT_TRUE(other.end());
    EXPECT_TRUE(other.saidLine("stored")) << other.said().toStdString();
    EXPECT_GT(QFileInfo(textFile).size(), 0);
}

// A removal takes with the security's text files the copy a split kept of each ("_old") and a
// file whose name differs from the format's only in case, which the record view opens as its
// own, with its last-date file; the other securities' files and copies stay.
TEST_F(ErrorsWindowListRepairsTest, ARemovalTakesTheSplitsCopyAndANameThatDiffersInCase)
{
    storeSecurities(ms, {u"GOOD"_qs, u"BAD"_qs});
    const QString list = writeList(u"usa.tkh"_qs, {u"GOOD"_qs, u"BAD"_qs});
    // BAD's file came from a disk that keeps no case: the download names it BAD.TXT.
    ASSERT_TRUE(QFile::rename(text + u"/BAD.TXT"_qs, text + u"/Bad.txt"_qs));
    for (const QString &name : {u"Bad.txt_old"_qs, u"GOOD.TXT_old"_qs, u"tk_ld/Bad.txt.ld"_qs, u"tk_ld/GOOD.TXT.ld"_qs}) {
        QDir().mkpath(text + u"/tk_ld"_qs);
        QFile made(text + u'/' + name);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    CDownloadErrorLog log;
    log.AddError(1003, u"BAD"_qs, u"Invalid download symbol."_qs, ms, list);
    {
        CDlgDownloadErrors window(log, files);
        window.show();
        EXPECT_EQ(removeChecked(window),
                  (QStringList{removeQuestion({u"BAD: its records in the MetaStock folder "_qs + ms + u"; its 2 text files "_qs
                                               + text + u"/Bad.txt, "_qs + text + u"/Bad.txt_old"_qs}),
                               RemovedText}));
    }
    EXPECT_EQ(QDir(text).entryList(QDir::Files), (QStringList{u"GOOD.TXT"_qs, u"GOOD.TXT_old"_qs}));
    EXPECT_EQ(QDir(text + u"/tk_ld"_qs).entryList(QDir::Files), QStringList{u"GOOD.TXT.ld"_qs});
    EXPECT_EQ(listed(list), QStringList{u"GOOD"_qs});
}

// Where the options keep the securities of every list in one MetaStock folder and one text folder,
// each with a sub-folder per first letter, a removal looks there, as the downloads store there,
// not in the folders the list names.
TEST_F(ErrorsWindowListRepairsTest, ARemovalLooksInTheOneFolderWhereTheOptionsKeepEveryList)
{
    const QString oneMs = env.path() + u"/All/MetaStock"_qs;
    const QString oneText = env.path() + u"/All/Text"_qs;
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bStoreInOneDir"_qs, 1);
    TickhaulProfile::WriteProfileString(u"DownloadQuotes"_qs, u"m_strPortfolioMSDirectory"_qs, oneMs);
    TickhaulProfile::WriteProfileString(u"DownloadQuotes"_qs, u"m_strPortfolioAsciiDirectory"_qs, oneText);
    storeSecurities(ms, {u"GOOD"_qs, u"BAD"_qs});
    storeSecurities(oneMs + u"/B"_qs, {u"BAD"_qs});
    storeSecurities(oneMs + u"/G"_qs, {u"GOOD"_qs});
    const QString list = writeList(u"usa.tkh"_qs, {u"GOOD"_qs, u"BAD"_qs});
    for (const QString &name : {u"B/BAD.TXT"_qs, u"G/GOOD.TXT"_qs}) {
        QDir().mkpath(QFileInfo(oneText + u'/' + name).path());
        QFile stored(oneText + u'/' + name);
        ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    }
    CDownloadErrorLog log;
    log.AddError(1003, u"BAD"_qs, u"Invalid download symbol."_qs, oneMs, list);
    {
        CDlgDownloadErrors window(log, files);
        window.show();
        EXPECT_EQ(removeChecked(window),
                  (QStringList{removeQuestion({u"BAD: its records in the MetaStock folder "_qs + oneMs + u"/B; its text file "_qs
                                               + oneText + u"/B/BAD.TXT"_qs}),
                               RemovedText}));
    }
    EXPECT_EQ(inFolder(oneMs + u"/B"_qs), QStringList());
    EXPECT_FALSE(QFile::exists(oneText + u"/B/BAD.TXT"_qs));
    EXPECT_TRUE(QFile::exists(oneText + u"/G/GOOD.TXT"_qs));
    // The list's own folders, where no download of it stored, stay as they are.
    EXPECT_EQ(inFolder(ms), (QStringList{u"GOOD"_qs, u"BAD"_qs}));
    EXPECT_TRUE(QFile::exists(text + u"/BAD.TXT"_qs));
    EXPECT_EQ(listed(list), QStringList{u"GOOD"_qs});
}

// The program's symbol lists, but every write of a list after the first (the check that the list
// can take the change) fails, as on a disk that fills meanwhile.
class ListLostAfterTheCheck : public ISymbolListFiles
{
public:
    bool Read(const QString &path, bool skipSymbolCheck, bool filter, CSymbolList &list) override
    {
        return m_files.Read(path, skipSymbolCheck, filter, list);
    }
    bool Write(const QString &path, const CSymbolList &list) override
    {
        return ++m_writes == 1 && m_files.Write(path, list);
    }

private:
    CSymbolListFiles m_files;
    int m_writes = 0;
};

// The window's command (answered as the user does) on the symbol's error of the list, over lists
// that ListLostAfterTheCheck writes; what it showed.
QStringList overALostList(const QString &symbol, const QString &folder, const QString &list,
                          QStringList (*command)(CDlgDownloadErrors &))
{
    ListLostAfterTheCheck lost;
    CDownloadErrorLog log;
    log.AddError(1003, symbol, u"Invalid download symbol."_qs, folder, list);
    CDlgDownloadErrors window(log, lost);
    window.show();
    return command(window);
}

// A security whose list could not be written after its data went is named with what went, and
// only that: no MetaStock folder when the folder did not hold it or the list names none.
TEST_F(ErrorsWindowListRepairsTest, AListWrittenNeitherWayNamesOnlyWhatWent)
{
    struct Case
    {
        const char *what;
        bool inFolder;       // the folder holds the security's records
        bool folderNamed;    // the list, or the settings, name a MetaStock folder
        QString went;        // what the window says went, before ", but"
    };
    const Case cases[] = {
        {"the folder holds its records", true, true, u"its records in the MetaStock folder "_qs + ms + u" were deleted"_qs},
        {"the folder does not hold it", false, true, QString()},
        {"no MetaStock folder", false, false, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QDir(ms).removeRecursively();
        storeSecurities(ms, c.inFolder ? QStringList{u"GOOD"_qs, u"BAD"_qs} : QStringList{u"GOOD"_qs});
        const QString list = writeList(u"usa.tkh"_qs, {u"GOOD"_qs, u"BAD"_qs});
        QFile::remove(text + u"/BAD.TXT"_qs);
        if (!c.folderNamed) {
            // A list that names no folder, with no folder where such a list's downloads would store.
            TickhaulApp::CSymbolList named;
            ASSERT_TRUE(named.Read(list, true, false));
            named.SetMetaStockFolder(QString());
            named.SetAsciiFolder(QString());
            ASSERT_TRUE(named.Write(list));
            TickhaulProfile::WriteProfileString(u"DataFolders"_qs, u"m_strMSRootFolder"_qs, QString());
            TickhaulProfile::WriteProfileString(u"DataFolders"_qs, u"m_strAsciiRootFolder"_qs, QString());
        }
        const QStringList shown = overALostList(u"BAD"_qs, ms, list, &removeChecked);
        const QString unwritten = u"the symbol list "_qs + list + u" could not be written and still names it."_qs;
        EXPECT_EQ(shown.value(1), u"Some securities have not been removed!\n\nThese were removed only in part:\nBAD: "_qs
                                      + (c.went.isEmpty() ? u'T' + unwritten.mid(1) : c.went + u", but "_qs + unwritten));
        EXPECT_EQ(listed(list), (QStringList{u"GOOD"_qs, u"BAD"_qs}));
        EXPECT_EQ(inFolder(ms), QStringList{u"GOOD"_qs});
    }
}

// An inspection's rename whose list could not be written after the folder's change and the text
// file's new name (the disk filled meanwhile) is undone: the MetaStock folder, the text file with
// its last date and the list all keep the old symbol, and the window says so.
TEST_F(ErrorsWindowListRepairsTest, AnInspectionWhoseListIsNotWrittenPutsItsFolderBack)
{
    answerRenames();
    storeSecurities(ms, {u"GOOD"_qs, u"OLD"_qs});
    const QString list = writeList(u"usa.tkh"_qs, {u"GOOD"_qs, u"OLD"_qs});
    const QString file = text + u"/OLD.TXT"_qs;
    const QString lastDate = CQuoteTextFile::LastDateFileOf(file);
    const QByteArray day = "20240510,10,11,9,10,1000\r\n";
    for (const QString &path : {file, lastDate}) {
        QDir().mkpath(QFileInfo(path).path());
        QFile written(path);
        ASSERT_TRUE(written.open(QIODevice::WriteOnly));
        written.write(day);
    }
    const QStringList shown = overALostList(u"OLD"_qs, ms, list, &inspect);
    EXPECT_EQ(shown.value(0), u"OLD is no longer valid. It has changed to NEW\nOLD was not renamed to NEW: the symbol list "_qs + list
                                  + u" could not be written. The MetaStock folder and the text files keep OLD.\n"_qs);
    EXPECT_EQ(listed(list), (QStringList{u"GOOD"_qs, u"OLD"_qs}));
    EXPECT_EQ(inFolder(ms), (QStringList{u"GOOD"_qs, u"OLD"_qs}));
    for (const QString &path : {file, lastDate}) {
        QFile kept(path);
        EXPECT_TRUE(kept.open(QIODevice::ReadOnly) && kept.readAll() == day) << path.toStdString();
    }
    EXPECT_EQ(QDir(text).entryList(QDir::Files), (QStringList{u"GOOD.TXT"_qs, u"OLD.TXT"_qs}));
    EXPECT_EQ(QDir(QFileInfo(lastDate).path()).entryList(QDir::Files), QStringList{u"OLD.TXT.ld"_qs});
}

// The files of several securities are read beside the window, each once from the question to the
// end of the removal, while a progress window with its Cancel shows them. Cancel at any of them,
// the first, one in the middle or the last, leaves every file byte for byte as it was and the
// security in its list and folder, and the window says so; the same removal left to run takes
// exactly the security's lines, and the span of its days kept beside them.
TEST_F(ErrorsWindowListRepairsTest, ARemovalReadsEachSharedFileOnceBesideTheWindowAndCancelChangesNothing)
{
    const CTextFormat format = SharedTextFiles::Format(u"<DATE>.txt"_qs);
    ASSERT_TRUE(format.Save(env.path() + u"/aps.cfg"_qs));
    const QStringList symbols{u"ALPH"_qs, u"BRVO"_qs, u"CHRL"_qs};
    QStringList days;
    for (int day = 20240506; day <= 20240510; ++day)
        days << text + u'/' + QString::number(day) + u".TXT"_qs;
    const auto storeDays = [&] {
        QDir(text).removeRecursively();
        QDir().mkpath(text + u"/tk_ld"_qs);
        for (const QString &path : days) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            for (const QString &symbol : symbols)
                file.write((QFileInfo(path).baseName() + u" 10.00 11.00 9.00 10.50 1000 "_qs + symbol + u"\r\n"_qs).toLatin1());
            writeBytes(SharedTextFiles::LastDateFile(path), QFileInfo(path).baseName().toLatin1() + "\r\n0\r\n0\r\n");
        }
        for (const QString &symbol : symbols)
            writeBytes(text + u"/tk_ld/"_qs + symbol + u".dates"_qs, "20240506000000\r\n20240510000000\r\n");
    };

    // The read at which Cancel is clicked; 0: none.
    const struct { const char *name; int cancelAt; } stages[] = {
        {"cancelled at the first file", 1}, {"cancelled in the middle", 3}, {"cancelled at the last file", 5}, {"whole", 0}};
    for (const auto &stage : stages) {
        SCOPED_TRACE(stage.name);
        QDir(ms).removeRecursively();
        storeSecurities(ms, symbols);
        const QString list = writeList(u"usa.tkh"_qs, symbols);
        storeDays();
        const QMap<QString, QByteArray> before = folderBytes(text);
        const QByteArray listBefore = bytesOf(list);
        QMap<QString, int> reads;
        bool offTheWindowsThread = true;
        QString progressText;
        CQuoteTextFile::SetReadHook([&](const QString &path) {
            ++reads[path];
            offTheWindowsThread = offTheWindowsThread && QThread::currentThread() != qApp->thread();
            if (reads.size() != std::max(stage.cancelAt, 1) || reads.value(path) != 1)
                return;
            // What the user sees while the file is read, and Cancel clicked there.
            QMetaObject::invokeMethod(qApp, [&] {
                for (QWidget *window : QApplication::topLevelWidgets()) {
                    auto *progress = qobject_cast<CDlgProgress *>(window);
                    if (!progress || !progress->isVisible())
                        continue;
                    progressText = progress->LineText();
                    if (stage.cancelAt > 0) {
                        ASSERT_TRUE(userClick(progress, u"Cancel"_qs));
                    }
                }
            }, QThread::currentThread() == qApp->thread() ? Qt::DirectConnection : Qt::BlockingQueuedConnection);
        });
        CDownloadErrorLog log;
        log.AddError(1003, u"BRVO"_qs, u"Invalid download symbol."_qs, ms, list);
        QStringList shown;
        {
            CDlgDownloadErrors window(log, files);
            window.show();
            shown = removeChecked(window);
        }
        CQuoteTextFile::SetReadHook({});
        // Each file read once, up to the one Cancel was clicked at.
        QMap<QString, int> once;
        for (qsizetype k = 0; k < days.size(); ++k) {
            if (stage.cancelAt == 0 || k < stage.cancelAt)
                once[days.at(k)] = 1;
        }
        EXPECT_EQ(reads, once);
        EXPECT_TRUE(offTheWindowsThread);
        EXPECT_EQ(progressText, u"Removing Securities..."_qs);
        ASSERT_EQ(shown.size(), 2);
        EXPECT_EQ(shown.first(), removeQuestion({u"BRVO: its records in the MetaStock folder "_qs + ms
                                                 + u"; its lines in "_qs + SharedTextFiles::Named(days)
                                                 + u" of several securities"_qs}));
        if (stage.cancelAt > 0) {
            EXPECT_EQ(shown.last(), u"Some securities have not been removed!\n\nThese stay in their symbol lists, their "
                                    "MetaStock folders and text files as they were:\nBRVO: The removal was stopped: its files "
                                    "are as they were."_qs);
            EXPECT_EQ(folderBytes(text), before);
            EXPECT_EQ(bytesOf(list), listBefore);
            EXPECT_EQ(inFolder(ms), symbols);
            continue;
        }
        EXPECT_EQ(shown.last(), RemovedText);
        QMap<QString, QByteArray> after = before;
        for (const QString &path : days) {
            after[path] = (QFileInfo(path).baseName() + u" 10.00 11.00 9.00 10.50 1000 ALPH\r\n"_qs
                           + QFileInfo(path).baseName() + u" 10.00 11.00 9.00 10.50 1000 CHRL\r\n"_qs).toLatin1();
        }
        after.remove(text + u"/tk_ld/BRVO.dates"_qs);
        EXPECT_EQ(folderBytes(text), after);
        EXPECT_EQ(listed(list), (QStringList{u"ALPH"_qs, u"CHRL"_qs}));
        EXPECT_EQ(inFolder(ms), (QStringList{u"ALPH"_qs, u"CHRL"_qs}));
    }
}

} // namespace
