/*
 * Checks that scheduled download tasks survive the trip through two stores: profile values under
 * Section, which hold a task's settings, and a crontab table, which holds its start time. Storing
 * goes through StoreTask, and the tests then look at the raw profile values as well as at what
 * ListTasks and ReadTaskSettings give back. A shell script in the test's own folder takes the
 * place of crontab, so the user's table is not touched. The first test depends on its order:
 * store, read back, refuse a duplicate, edit, delete.
 */
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/ScheduledTasks.h"
#include "platform/scheduler/CronScheduler.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace ScheduledTasks;

// A crontab stand-in in the test's folder.
QString fakeCrontab(const TestEnvironment &env)
{
    const QString path = env.path() + u"/crontab"_qs;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    // With -l the script prints the table and exits 0 even when no table exists yet; otherwise its
    // standard input replaces the whole table. The folder is put between single quotes, so its
    // path must not contain one.
    file.write(QStringLiteral("#!/bin/sh\ntable='%1/table'\nif [ \"$1\" = -l ]; then cat \"$table\" 2>/dev/null; "
                              "exit 0; fi\ncat > \"$table\"\n").arg(env.path()).toUtf8());
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QString stored(const QString &value)
{
    // The default differs from an empty string, so a missing key can be told from a key with an
    // empty value.
    return TickhaulProfile::GetProfileString(Section, value, u"<none>"_qs);
}

TEST(ScheduledTasksTest, StoresCleanedTasksWithTheirSettings)
{
    TestEnvironment env;
    CronScheduler scheduler(fakeCrontab(env));
    TaskSettings task;
    task.name = u"Night-ly "_qs;
    task.action = StartApplication;
    task.application = u"/usr/bin/chart"_qs;
    task.lists = u"/l/a.tkh;/l/b.pfl"_qs;
    task.history = true;
    task.server = u"Yahoo (Worldwide)"_qs;
    task.periodicity = u"Daily"_qs;
    task.days = u"5"_qs;
    QString focus;
    ASSERT_EQ(StoreTask(scheduler, task, false, u"/opt/Tickhaul"_qs, focus), QString());
    // StoreTask cleans the caller's struct in place: "Night-ly " loses its dash and trailing
    // space, and the keys below use the cleaned name.
    EXPECT_EQ(task.name, u"Nightly"_qs);
    EXPECT_EQ(stored(u"TKH_Nightly"_qs), u" |a/usr/bin/chart |/l/a.tkh;/l/b.pfl"_qs);
    EXPECT_EQ(stored(u"TKH_Nightly2"_qs), u"Yahoo (Worldwide)|Daily|0|5"_qs);
    EXPECT_EQ(ListTasks(scheduler).value(0).name, u"Nightly"_qs);
    // No hour was set above, so 20:00 comes from the defaults.
    EXPECT_EQ(ListTasks(scheduler).value(0).startTime, u"20:00"_qs);

    TaskSettings again;
    again.name = u"Nightly"_qs;
    // Only the name is filled in beforehand; it selects the values to read.
    ReadTaskSettings(again);
    EXPECT_EQ(again.action, StartApplication);
    EXPECT_EQ(again.application, u"/usr/bin/chart"_qs);
    EXPECT_EQ(again.lists, u"/l/a.tkh;/l/b.pfl"_qs);

    // A second new task of that name is refused; editing it without history drops the history value.
    EXPECT_EQ(StoreTask(scheduler, task, false, u"/opt/Tickhaul"_qs, focus),
              u"The name \"Nightly\" already exists. Please enter a new name!"_qs);
    again.history = false;
    again.hour = 6;
    ASSERT_EQ(StoreTask(scheduler, again, true, u"/opt/Tickhaul"_qs, focus), QString());
    EXPECT_EQ(stored(u"TKH_Nightly2"_qs), u"<none>"_qs);
    EXPECT_EQ(ListTasks(scheduler).size(), 1);
    EXPECT_EQ(ListTasks(scheduler).value(0).startTime, u"06:00"_qs);

    ASSERT_TRUE(DeleteTask(scheduler, u"Nightly"_qs));
    EXPECT_EQ(stored(u"TKH_Nightly"_qs), QString());
    // The default is -1, so reading 0 shows that the key is still there after the delete.
    EXPECT_EQ(TickhaulProfile::GetProfileInt(Section, u"TKH_Nightly3"_qs, -1), 0);
    EXPECT_TRUE(ListTasks(scheduler).isEmpty());
}

TEST(ScheduledTasksTest, RefusesNamesAndEmptyLists)
{
    TestEnvironment env;
    CronScheduler scheduler(fakeCrontab(env));
    struct Case { const char *name, *lists, *message, *focus; };
    // A final digit would clash with the numbered keys: a task "Run3" would use TKH_Run3, which is
    // also the third value of "Run". "Run0" is accepted.
    const Case cases[] = {
        {"  ", "a.tkh", "Enter a task name!", "name"},
        {"Run3", "a.tkh", "Please remove the number at the end of the name!", "name"},
        {"Run", "", "Specify one or more symbol lists for downloading!", "lists"},
        {"Run0", "a.tkh", "", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TaskSettings task;
        task.name = QString::fromLatin1(c.name).trimmed();
        task.lists = QString::fromLatin1(c.lists);
        QString focus;
        EXPECT_EQ(StoreTask(scheduler, task, false, u"/opt/Tickhaul"_qs, focus), QString::fromLatin1(c.message));
        EXPECT_EQ(focus, QString::fromLatin1(c.focus));
    }
    QString application;
    EXPECT_EQ(ParseAfterDownload(u"s"_qs, application), ShutDown);
    EXPECT_EQ(ParseAfterDownload(u"e"_qs, application), CloseProgram);
    EXPECT_EQ(ParseAfterDownload(u"r"_qs, application), LeaveOpen);
}

TEST(ScheduledTasksTest, CommandsComeFromTheSettings)
{
    TestEnvironment env;
    EXPECT_EQ(CrontabCommand(), u"crontab"_qs);
    // The argument shows that the setting is split into program and arguments. The commands true
    // and false exit with 0 and 1, which PowerOff turns into its result without shutting anything
    // down.
    TickhaulProfile::WriteProfileString(Section, u"m_strPowerOffCommand"_qs, u"true --now"_qs);
    EXPECT_TRUE(PowerOff());
    TickhaulProfile::WriteProfileString(Section, u"m_strPowerOffCommand"_qs, u"false"_qs);
    EXPECT_FALSE(PowerOff());
}

} // namespace
