/*
 * Runs CronScheduler against a small shell script that plays the crontab command, so the user's
 * own table stays untouched. The scheduler tests build the fake first and hand its path to the
 * scheduler, then compare the table text it wrote or the tasks it reads back. The last test needs
 * no table: it passes short commands to PowerOffComputer and checks the answer.
 */
#include "platform/scheduler/CronScheduler.h"

#include "tests/support/QtPrinters.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A stand-in crontab command keeping the table in a file of a temporary folder.
class FakeCrontab
{
public:
    FakeCrontab()
    {
        // With -l the script prints the table, or fails with a message and exit code 1 when none
        // was stored; otherwise it stores its standard input as the whole new table.
        const QString script = QStringLiteral(
            "#!/bin/sh\n"
            "table='%1/table'\n"
            "if [ \"$1\" = -l ]; then\n"
            "  if [ -f \"$table\" ]; then cat \"$table\"; else echo 'no crontab for user' >&2; exit 1; fi\n"
            "else cat > \"$table\"; fi\n").arg(m_dir.path());
        QFile file(command());
        file.open(QIODevice::WriteOnly);
        file.write(script.toUtf8());
        file.close();
        // The scheduler starts the script by its path, which fails without the execute permission.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    QString command() const { return m_dir.path() + u"/crontab"_qs; }
    QString table() const
    {
        QFile file(m_dir.path() + u"/table"_qs);
        // A table never written reads as empty text, the same as an empty one.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    void setTable(const QByteArray &text)
    {
        QFile file(m_dir.path() + u"/table"_qs);
        file.open(QIODevice::WriteOnly);
        file.write(text);
    }

private:
    QTemporaryDir m_dir;
};

TEST(CronSchedulerTest, SavesListsReplacesAndDeletesTasks)
{
    FakeCrontab crontab;
    // A line from outside the scheduler, which must survive each change below.
    crontab.setTable("0 3 * * * /usr/bin/backup\n");
    CronScheduler scheduler(crontab.command());
    ASSERT_TRUE(scheduler.SaveTask(u"TKH_Evening"_qs, u"/opt/tickhaul/Tickhaul"_qs, {u"-TKH_Evening"_qs}, 20, 0));
    ASSERT_TRUE(scheduler.SaveTask(u"TKH_Morning"_qs, u"/opt/tick haul/Tickhaul"_qs, {u"-TKH_Morning"_qs}, 7, 5));
    // The name is already in use, so this replaces the 20:00 line where it stands, ahead of the
    // morning task, instead of adding a third.
    ASSERT_TRUE(scheduler.SaveTask(u"TKH_Evening"_qs, u"/opt/tickhaul/Tickhaul"_qs, {u"-TKH_Evening"_qs}, 21, 30));
    // Cron puts the minute first, so 21:30 becomes "30 21". The trailing comment carries the task
    // name, and the quotes keep a path with a space in one piece.
    EXPECT_EQ(crontab.table(), u"0 3 * * * /usr/bin/backup\n"
                               "30 21 * * * '/opt/tickhaul/Tickhaul' '-TKH_Evening' # task: TKH_Evening\n"
                               "5 7 * * * '/opt/tick haul/Tickhaul' '-TKH_Morning' # task: TKH_Morning\n"_qs);
    QList<CronScheduler::Task> tasks;
    ASSERT_TRUE(scheduler.ListTasks(tasks));
    ASSERT_EQ(tasks.size(), 2);
    EXPECT_EQ(tasks[0].name, u"TKH_Evening"_qs);
    EXPECT_EQ(tasks[0].hour, 21);
    EXPECT_EQ(tasks[0].minute, 30);
    EXPECT_TRUE(scheduler.HasTask(u"TKH_Morning"_qs));
    ASSERT_TRUE(scheduler.DeleteTask(u"TKH_Morning"_qs));
    EXPECT_FALSE(scheduler.HasTask(u"TKH_Morning"_qs));
    // The task is already gone, and deleting nothing counts as failure.
    EXPECT_FALSE(scheduler.DeleteTask(u"TKH_Morning"_qs));
    EXPECT_TRUE(crontab.table().startsWith(u"0 3 * * * /usr/bin/backup\n"_qs));
}

TEST(CronSchedulerTest, TheSessionEnvironmentGoesBeforeTheProgram)
{
    FakeCrontab crontab;
    CronScheduler scheduler(crontab.command());
    // Entries whose name has a space, is empty or begins with a digit are left out, yet the save
    // still succeeds.
    ASSERT_TRUE(scheduler.SaveTask(u"TKH_Env"_qs, u"/opt/Tickhaul"_qs, {u"-TKH_Env"_qs}, 6, 0,
                                   {u"DISPLAY=:0"_qs, u"XDG_RUNTIME_DIR=/run/user/1000 x'y"_qs, u"BAD NAME=1"_qs,
                                    u"=empty"_qs, u"1ST=no"_qs}));
    EXPECT_EQ(crontab.table(), u"0 6 * * * env 'DISPLAY=:0' 'XDG_RUNTIME_DIR=/run/user/1000 x'\\''y' "
                               "'/opt/Tickhaul' '-TKH_Env' # task: TKH_Env\n"_qs);
    QList<CronScheduler::Task> tasks;
    ASSERT_TRUE(scheduler.ListTasks(tasks));
    // value() gives a default task for an empty list, where an index would be out of range.
    EXPECT_EQ(tasks.value(0).hour, 6);
}

TEST(CronSchedulerTest, OutsideTextCannotLeaveItsQuotes)
{
    FakeCrontab crontab;
    CronScheduler scheduler(crontab.command());
    // A line break would start a second table line, cron reads a bare percent sign as a line
    // break, and hours end at 23.
    EXPECT_FALSE(scheduler.SaveTask(u"TKH_a\nrm -rf ~"_qs, u"/p"_qs, {}, 1, 1));
    EXPECT_FALSE(scheduler.SaveTask(u"TKH_50%"_qs, u"/p"_qs, {}, 1, 1));
    EXPECT_FALSE(scheduler.SaveTask(u"TKH_x"_qs, u"/p"_qs, {}, 24, 0));
    // The apostrophe closes the quotes, stands escaped on its own and opens them again; the
    // percent sign gets a backslash for cron.
    EXPECT_EQ(CronScheduler::QuoteArgument(u"it's 100%"_qs), u"'it'\\''s 100\\%'"_qs);
    // No crontab yet lists no task.
    QList<CronScheduler::Task> tasks;
    EXPECT_TRUE(scheduler.ListTasks(tasks));
    EXPECT_TRUE(tasks.isEmpty());
}

TEST(CronSchedulerTest, PowerOffRunsTheConfiguredCommand)
{
    EXPECT_TRUE(PowerOffComputer({u"true"_qs}));
    EXPECT_FALSE(PowerOffComputer({u"false"_qs}));
    // A command that cannot be started gives the same answer as one that exits with an error.
    EXPECT_FALSE(PowerOffComputer({u"/nonexistent/poweroff"_qs}));
}

} // namespace
