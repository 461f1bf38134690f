/*
 * Checks how CDownloadErrorLog collects the errors and warnings of downloads, writes them to a
 * report and hands them from one run to the next. Entries are added in memory, where a symbol
 * keeps only its first error. WriteErrorLog turns them into a text file whose encoding depends on
 * the characters in it. KeepForNextStart and TakeKeptErrors pass errors through a shared file, so
 * they are tested with one thread appending while another takes.
 */
#include "downloader/engine/CDownloadErrorLog.h"
#include "downloader/base/TickhaulProfile.h"
#include "platform/runtime/AnsiText.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(CDownloadErrorLogTest, KeepsTheFirstErrorOfASymbolAndNamesTheSymbolList)
{
    TestEnvironment env;
    CDownloadErrorLog log;
    log.AddError(1000, u"MSFT"_qs, u"first"_qs, u"/ms"_qs, u"/lists/a.tk"_qs);
    // Dropped although its code, reason and list file differ: the symbol alone decides whether an
    // error is a repeat.
    log.AddError(1004, u"MSFT"_qs, u"second"_qs, u"/ms"_qs, u"/lists/b.tkh"_qs);
    log.AddError(1003, QString(), QString(), QString(), QString());
    log.AddWarning(1099, QString(), u"warn"_qs, u"/ms"_qs, u"/lists/a.tk"_qs);
    const auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 2);
    EXPECT_EQ(errors[0].reason, u"first"_qs);
    // For errors the list's .tk ending is changed to .tkh; the warning below keeps the name as
    // given.
    EXPECT_EQ(errors[0].listFile, u"/lists/a.tkh"_qs);
    EXPECT_EQ(errors[1].symbol, u"-"_qs);
    EXPECT_EQ(log.Warnings().value(0).listFile, u"/lists/a.tk"_qs);
    EXPECT_EQ(log.GetProblemCount(), 3);

    // With this option at 0, Clear removes the errors but leaves the warnings.
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bDeleteWarnings"_qs, 0);
    log.Clear();
    EXPECT_EQ(log.GetErrorCount(), 0);
    EXPECT_EQ(log.GetWarningCount(), 1);
}

TEST(CDownloadErrorLogTest, ManyThreadsAddWholeEntries)
{
    CDownloadErrorLog log;
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&log, t] {
            for (int i = 0; i < 50; ++i)
                log.AddError(1000, QString::number(i % 25), QString::number(t), QString(), QString());
        });
    }
    for (auto &thread : threads)
        thread.join();
    EXPECT_EQ(log.GetErrorCount(), 25);
}

TEST(CDownloadErrorLogTest, WritesTheLogFileOnlyWhenThereIsSomethingToWrite)
{
    TestEnvironment env;
    const QString folder = env.path() + u"/reports/new"_qs;
    CDownloadErrorLog log;
    // An empty log counts as written successfully, but neither a file nor the folder is created.
    EXPECT_TRUE(log.WriteErrorLog(folder));
    EXPECT_FALSE(QDir(folder).exists());

    log.AddError(1010, u"IBM"_qs, u"ERROR: bad"_qs, u"/ms"_qs, u"l.tkh"_qs);
    log.AddWarning(1099, u"W"_qs, u"note"_qs, u"/ms2"_qs, u"l.tkh"_qs);
    // A trailing backslash on the folder is accepted, and missing folders are created. The path of
    // the file is then found in m_strLogFile.
    ASSERT_TRUE(log.WriteErrorLog(folder + u"\\"_qs));
    EXPECT_TRUE(log.m_strLogFile.endsWith(u"_Errors.txt"_qs));
    QFile file(log.m_strLogFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray dashes(50, '-');
    // Errors come before warnings, lines end in CR LF, and 50 dashes close each entry, the last
    // one included. The numeric code and the list file do not appear.
    EXPECT_EQ(file.readAll(), "Symbol list/symbol: IBM\r\nDirectory: /ms\r\nReason: ERROR: bad\r\n" + dashes
                                  + "\r\nSymbol list/symbol: W\r\nDirectory: /ms2\r\nReason: note\r\n" + dashes + "\r\n");
}

// A log of names and folders in any script reads back as written; the log of the test above,
// all Western European, keeps its bytes.
TEST(CDownloadErrorLogTest, TheLogFileKeepsNamesAndFoldersInAnyScript)
{
    TestEnvironment env;
    const QString folder = env.path() + u"/\u0142ukasz/\u043a\u0432\u043e\u0442\u044b"_qs;
    CDownloadErrorLog log;
    log.AddError(1004, u"OMG"_qs, u"No data for \u03a9\u03bc\u03ad\u03b3\u03b1 \u516c\u53f8"_qs, folder + u"/ms"_qs,
                 folder + u"/\u03bb\u03af\u03c3\u03c4\u03b1.tkh"_qs);
    log.AddWarning(1099, u"SGE"_qs, u"Soci\u00e9t\u00e9 G\u00e9n\u00e9rale"_qs, u"/ms"_qs, u"l.tkh"_qs);
    ASSERT_TRUE(log.WriteErrorLog(folder));
    EXPECT_TRUE(log.m_strLogFile.startsWith(folder + u'/'));
    QFile file(log.m_strLogFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Greek and Chinese text do not fit one Western code page, so the file is UTF-8, and the byte
    // order mark at its start tells a reader so.
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const QString dashes(50, u'-');
    EXPECT_EQ(AnsiText::decode(bytes),
              u"Symbol list/symbol: OMG\r\nDirectory: "_qs + folder
                  + u"/ms\r\nReason: No data for \u03a9\u03bc\u03ad\u03b3\u03b1 \u516c\u53f8\r\n"_qs + dashes
                  + u"\r\nSymbol list/symbol: SGE\r\nDirectory: /ms\r\nReason: Soci\u00e9t\u00e9 G\u00e9n\u00e9rale\r\n"_qs
                  + dashes + u"\r\n"_qs);

    CDownloadErrorLog western;
    western.AddError(1004, u"SGE"_qs, u"Soci\u00e9t\u00e9 G\u00e9n\u00e9rale \u20ac"_qs, u"/ms"_qs, u"l.tkh"_qs);
    ASSERT_TRUE(western.WriteErrorLog(env.path()));
    QFile ansi(western.m_strLogFile);
    ASSERT_TRUE(ansi.open(QIODevice::ReadOnly));
    // Text that fits Windows-1252 is written in it without a mark: é is the byte E9 and the euro
    // sign 80.
    EXPECT_EQ(ansi.readAll(), "Symbol list/symbol: SGE\r\nDirectory: /ms\r\nReason: Soci\xe9t\xe9 G\xe9n\xe9rale \x80\r\n"
                                  + QByteArray(50, '-') + "\r\n");
}

// Scheduled runs keep their errors for the next start while a start takes them: every entry
// kept is taken exactly once, however the appends and the takes fall.
TEST(CDownloadErrorLogTest, KeptErrorsAreTakenOnceEvenWhileRunsAppend)
{
    TestEnvironment env;
    const QString path = env.path() + u"/ScheduledRunErrors.txt"_qs;
    constexpr int Runs = 2000;
    std::atomic_bool appending{true};
    std::thread runs([&path, &appending] {
        for (int i = 0; i < Runs; ++i) {
            CDownloadErrorLog run;
            // Each run gets a symbol of its own, because a log drops a second error for the same
            // symbol and the count at the end would fall short.
            run.AddError(1004, u"S"_qs + QString::number(i), u"no data"_qs, u"/ms"_qs, u"/l/a.tkh"_qs);
            // An ASSERT here would leave the thread's function before the flag is cleared, and the
            // loop below would never end.
            EXPECT_TRUE(run.KeepForNextStart(path));
        }
        appending = false;
    });
    QStringList taken;
    const auto take = [&path, &taken] {
        // A fresh log for each take, so entries of an earlier take are not counted again.
        CDownloadErrorLog start;
        if (start.TakeKeptErrors(path)) {
            for (const CDownloadErrorLog::Entry &entry : start.Errors())
                taken << entry.symbol;
        }
    };
    while (appending)
        take();
    runs.join();
    // Picks up what was appended after the loop's last take but before the flag was cleared. It
    // runs after the join, when no append can follow, so the file must be gone afterwards.
    take();
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(taken.size(), Runs);
    // The total alone could hide one lost entry behind one taken twice; without duplicates that
    // case would leave 1999.
    taken.removeDuplicates();
    EXPECT_EQ(taken.size(), Runs);
}

} // namespace
