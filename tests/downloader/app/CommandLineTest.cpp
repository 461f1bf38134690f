/*
 * Checks how start arguments become a command and how a scheduled task's stored settings become a
 * run. SplitArguments first puts the raw arguments in order, then Parse picks the kind and fills
 * in the file or the work item. Scheduled runs go through the profile: a test stores text under
 * the task's name, and further settings under that name with a digit added, before
 * ReadScheduledRun puts them together. The day is passed in, so date results do not depend on the
 * clock.
 */
#include "downloader/app/CommandLine.h"
#include "downloader/base/TickhaulProfile.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace CommandLine;

namespace {

TEST(CommandLineTest, SplitAndParse)
{
    struct Row { QStringList arguments; Kind kind; const char *file; const char *workItem; };
    // Dashes mark a switch only at the start of an argument, so those in the program's folder or
    // in a file name must not split anything. A path broken at a blank, "/data/My" and
    // "Lists/Dow.tkh", is joined again with one blank. A switch and path given as one argument are
    // separated at the blank.
    const Row rows[] = {
        {{u"/opt/prog/Tickhaul"_qs, u"-OSLL"_qs, u"/data/Lists/Dow.tkh"_qs}, Kind::OpenSymbolList, "/data/Lists/Dow.tkh", ""},
        {{u"/opt/my-programs/Tickhaul"_qs, u"-OSLL"_qs, u"/data/Lists/Dow.tkh"_qs}, Kind::OpenSymbolList,
         "/data/Lists/Dow.tkh", ""},
        // A dash inside the file's path, or a path with blanks, keeps the path whole.
        {{u"/opt/prog/Tickhaul"_qs, u"-OSLL"_qs, u"/data/My-Lists/Dow-Jones 30.tkh"_qs}, Kind::OpenSymbolList,
         "/data/My-Lists/Dow-Jones 30.tkh", ""},
        {{u"/opt/prog/Tickhaul"_qs, u"-OSLL"_qs, u"/data/My"_qs, u"Lists/Dow.tkh"_qs}, Kind::OpenSymbolList,
         "/data/My Lists/Dow.tkh", ""},
        {{u"/opt/prog/Tickhaul"_qs, u"-OSLL /data/a-b/Dow.tkh"_qs}, Kind::OpenSymbolList, "/data/a-b/Dow.tkh", ""},
        {{u"/opt/prog/Tickhaul"_qs, u"-UpdateSLnow"_qs}, Kind::UpdateSymbolLists, "", ""},
        {{u"/opt/prog/Tickhaul"_qs, u"-TKH_Evening-Run"_qs}, Kind::ScheduledRun, "", "TKH_Evening-Run"},
        {{u"/opt/prog/Tickhaul"_qs}, Kind::Normal, "", ""},
    };
    for (const Row &row : rows) {
        // The trace prints the arguments of the failing row, since the rows carry no names.
        SCOPED_TRACE(row.arguments.join(u' ').toStdString());
        const CStringArrayEx arguments = SplitArguments(row.arguments);
        EXPECT_EQ(arguments.at(0), row.arguments.first());
        const Command command = Parse(arguments);
        EXPECT_EQ(command.kind, row.kind);
        EXPECT_EQ(command.file, QString::fromLatin1(row.file));
        EXPECT_EQ(command.workItem, QString::fromLatin1(row.workItem));
    }
    // Program and task name make two parts, although both the folder "my-app" and the switch hold
    // dashes.
    EXPECT_EQ(SplitArguments({u"/opt/my-app/Tickhaul"_qs, u"-TKH_A"_qs}).size(), 2);
    // No arguments at all give an empty result, without a made-up program name.
    EXPECT_TRUE(SplitArguments({}).isEmpty());
}

class ScheduledRunTest : public ::testing::Test
{
protected:
    QString file(const QString &name) const { return QDir(env.path()).filePath(name); }
    // Writes to the section ReadScheduledRun reads from, so it has to be called before the run is
    // read.
    static void store(const QString &name, const QString &value)
    {
        TickhaulProfile::WriteProfileString(SchedulingSection, name, value);
    }
    // Fixed so that days counted back give known dates.
    const QDate today{2024, 3, 10};
    TestEnvironment env;
};

TEST_F(ScheduledRunTest, ListsWithPortfoliosExpandedInOrder)
{
    QFile main(file(u"Main.pfl"_qs));
    ASSERT_TRUE(main.open(QIODevice::WriteOnly));
    // The portfolio names itself in its second entry, so expanding it must not go round for ever.
    // The last entry has no third field and still counts.
    main.write(("TKH Portfolio file\r\n1;B.tkh;B\r\n1;" + file(u"Main.pfl"_qs).toUtf8() + ";self\r\n1;C.tkh\r\n").constData());
    // Closed here so that the content is on disk before the portfolio is expanded.
    main.close();
    // The action is expected without its blank. The portfolio's lists take its place after A.tkh,
    // while the self-reference and the portfolio that does not exist add nothing.
    store(u"TKH_Evening"_qs, u"  |e |A.tkh; "_qs + file(u"Main.pfl"_qs) + u";none.pfl"_qs);

    const ScheduledRun run = ReadScheduledRun(u"TKH_Evening"_qs, today);
    EXPECT_EQ(run.action, u"e"_qs);
    EXPECT_EQ(run.lists, (QStringList{u"A.tkh"_qs, u"B.tkh"_qs, u"C.tkh"_qs}));
    EXPECT_TRUE(run.closeWhenFinished);
    EXPECT_FALSE(run.historical);
    EXPECT_FALSE(run.deleteWorkItem);
}

TEST_F(ScheduledRunTest, ActionsAndFlags)
{
    store(u"TKH_Once_DEL_"_qs, u" |r |A.tkh"_qs);
    // Further settings use the task's name with a digit straight behind it, here 3 and 4. The name
    // with _DEL_ in it is the one expected to set deleteWorkItem; TKH_Evening leaves it false.
    TickhaulProfile::WriteProfileInt(SchedulingSection, u"TKH_Once_DEL_3"_qs, 1);
    TickhaulProfile::WriteProfileInt(SchedulingSection, u"TKH_Once_DEL_4"_qs, 1);
    ScheduledRun run = ReadScheduledRun(u"TKH_Once_DEL_"_qs, today);
    EXPECT_TRUE(run.deleteWorkItem);
    EXPECT_TRUE(run.LeavesOpen());
    EXPECT_FALSE(run.closeWhenFinished);
    EXPECT_TRUE(run.startMinimized);
    EXPECT_TRUE(run.adjust);

    // For action "a" the program's path follows the letter directly, and the blank before the next
    // bar is not part of it.
    store(u"TKH_App"_qs, u" |a/usr/bin/viewer |A.tkh"_qs);
    run = ReadScheduledRun(u"TKH_App"_qs, today);
    EXPECT_TRUE(run.StartsApplication());
    EXPECT_EQ(run.Application(), u"/usr/bin/viewer"_qs);
    EXPECT_FALSE(run.ShutsDown());

    // An unknown task gives no lists and closes afterwards.
    run = ReadScheduledRun(u"Nothing"_qs, today);
    EXPECT_TRUE(run.lists.isEmpty());
    EXPECT_TRUE(run.closeWhenFinished);
}

TEST_F(ScheduledRunTest, HistoricalSettings)
{
    struct Row { const char *value; const char *interval; int minutes; const char *from; };
    const Row rows[] = {
        {"Yahoo USA|Daily|0|5", "D", 0, "20240305"},
        {"Yahoo USA|Weekly|1|20070101", "W", 0, "20070101"},
        {"Yahoo USA|15 minute|0|1", "I", 15, "20240309"},
    };
    TickhaulProfile::WriteProfileString(u"DownloadQuotes"_qs, u"m_strUser"_qs, u"joe"_qs);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.value);
        store(u"TKH_H"_qs, u" |e |A.tkh"_qs);
        // The text under the task's name plus "2" is what makes the run historical.
        store(u"TKH_H2"_qs, QString::fromLatin1(row.value));
        const ScheduledRun run = ReadScheduledRun(u"TKH_H"_qs, today);
        EXPECT_TRUE(run.historical);
        EXPECT_EQ(run.server, u"Yahoo USA"_qs);
        EXPECT_EQ(run.interval, QString::fromLatin1(row.interval));
        EXPECT_EQ(run.intradayMinutes, row.minutes);
        // Daily and weekly rows have 0 minutes and update existing data; the intraday row does
        // not.
        EXPECT_EQ(run.update, row.minutes == 0);
        EXPECT_EQ(run.from, QString::fromLatin1(row.from));
        EXPECT_EQ(run.to, u"20240310"_qs);
        EXPECT_EQ(run.user, u"joe"_qs);
    }
}

} // namespace
