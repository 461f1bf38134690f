#include "downloader/engine/ChangePlan.h"

#include "tests/support/FileBytes.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SecondTestProcess.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

#include <cstdio>

#include <unistd.h>

namespace changeplan {
namespace {

// A folder of the files one change touches: one replaced by a new file under its name, one
// changed in place, one deleted, a link renamed, and a name made.
class ChangePlanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = env.path() + u"/data"_qs;
        plans = env.path() + u"/plans"_qs;
        QDir().mkpath(folder);
        writeBytes(file(u"replaced"_qs), "old replaced");
        writeBytes(file(u"inplace"_qs), "old in place");
        writeBytes(file(u"deleted"_qs), "old deleted");
        ASSERT_TRUE(QFile::link(u"replaced"_qs, file(u"link"_qs)));
        before = folderBytes(folder);
    }
    QString file(const QString &name) const { return folder + u'/' + name; }

    // Plans the change and makes it, up to the list's write where asked.
    void change(ChangePlan &plan, bool writeList)
    {
        ASSERT_TRUE(plan.Begin());
        ASSERT_TRUE(plan.NoteList(file(u"banks.tkh"_qs)));
        ASSERT_TRUE(plan.Note({file(u"replaced"_qs), file(u"deleted"_qs), file(u"link"_qs)}));
        ASSERT_TRUE(plan.Note({file(u"inplace"_qs)}, true));
        ASSERT_TRUE(plan.Ready());
        writeBytes(file(u"replaced.new"_qs), "new replaced");
        ASSERT_TRUE(QFile::rename(file(u"replaced.new"_qs), file(u"replaced"_qs)) || (QFile::remove(file(u"replaced"_qs))
                    && QFile::rename(file(u"replaced.new"_qs), file(u"replaced"_qs))));
        QFile inPlace(file(u"inplace"_qs));
        ASSERT_TRUE(inPlace.open(QIODevice::ReadWrite));
        inPlace.write("new");
        inPlace.close();
        ASSERT_TRUE(QFile::remove(file(u"deleted"_qs)));
        ASSERT_TRUE(plan.Note({file(u"made"_qs), file(u"moved link"_qs)}));
        ASSERT_TRUE(plan.Step());
        writeBytes(file(u"made"_qs), "made");
        ASSERT_TRUE(QFile::rename(file(u"link"_qs), file(u"moved link"_qs)));
        if (writeList) {
            writeBytes(file(u"banks.tkh"_qs), "the list");
            ASSERT_TRUE(plan.ListWritten());
        }
    }

    TestEnvironment env;
    QString folder, plans;
    QMap<QString, QByteArray> before;
};

// Put back by its owner, every file is as it was, and nothing of the plan is left.
TEST_F(ChangePlanTest, PutBackLeavesEveryFileAsItWas)
{
    ChangePlan plan(u"The change"_qs, plans);
    change(plan, false);
    // The steps put back the names they made, as a rename does; the plan puts back the rest.
    ASSERT_TRUE(QFile::remove(file(u"made"_qs)));
    ASSERT_TRUE(QFile::rename(file(u"moved link"_qs), file(u"link"_qs)));
    EXPECT_EQ(plan.PutBack(), QStringList());
    EXPECT_EQ(folderBytes(folder), before);
    EXPECT_EQ(QFileInfo(file(u"link"_qs)).symLinkTarget(), file(u"replaced"_qs));
    EXPECT_FALSE(QFileInfo(file(u"moved link"_qs)).isSymLink());
    EXPECT_TRUE(QDir(plans).isEmpty());
}

const char KilledVariable[] = "TICKHAUL_TEST_KILLED_PLAN";

// A change stopped before or after its list was written (killed, its plan left) is put back or
// finished by the next start, which says which; a plan that never got to its first step is
// dropped without a word.
TEST_F(ChangePlanTest, TheNextStartSettlesAStoppedChangeByItsList)
{
    if (const QStringList asked = qEnvironmentVariable(KilledVariable).split(u'\n'); asked.size() == 3) {
        folder = asked.at(0);
        plans = asked.at(1);
        ChangePlan plan(u"The Save of the symbol list banks.tkh"_qs, plans);
        if (asked.at(2) == u"unstarted") {
            ASSERT_TRUE(plan.Begin());
            ASSERT_TRUE(plan.Note({file(u"replaced"_qs)}));
        } else {
            change(plan, asked.at(2) == u"written");
        }
        std::fputs("stopped\n", stdout);
        std::fflush(stdout);
        for (;;)
            ::pause();
    }
    for (const char *moment : {"unstarted", "unwritten", "written"}) {
        SCOPED_TRACE(moment);
        QDir(folder).removeRecursively();
        SetUp();
        SecondTestProcess run(KilledVariable, folder + u'\n' + plans + u'\n' + QString::fromLatin1(moment),
                              SecondTestProcess::Temporary::Own);
        ASSERT_TRUE(run.waitToSay("stopped\n")) << run.said().toStdString();
        run.kill();
        const QMap<QString, QByteArray> after = folderBytes(folder);

        const QStringList said = ChangePlan::SettleLeft(plans);
        if (QByteArray(moment) == "unstarted") {
            EXPECT_EQ(said, QStringList());
            EXPECT_EQ(folderBytes(folder), before);
        } else {
            const bool written = QByteArray(moment) == "written";
            ASSERT_EQ(said.size(), 1);
            EXPECT_TRUE(said.first().startsWith(u"The Save of the symbol list banks.tkh was stopped before it ended."_qs));
            EXPECT_TRUE(said.first().contains(written ? u"finished"_qs : u"undone"_qs)) << said.first().toStdString();
            EXPECT_EQ(folderBytes(folder), written ? after : before);
        }
        EXPECT_TRUE(QDir(plans).isEmpty());
        EXPECT_EQ(ChangePlan::SettleLeft(plans), QStringList());
    }
}

} // namespace
} // namespace changeplan
