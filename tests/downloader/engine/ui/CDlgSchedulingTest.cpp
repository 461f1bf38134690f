/*
 * Drives the trigger window and the task list against a real CronScheduler whose crontab command
 * is a small script, so a task goes from the fields through accept() into a table file and the
 * profile, and is read back from there. File and message windows are replaced by handlers that
 * supply the answers. Those handlers are global and hold references to a test's locals, so each
 * test that sets one clears it before it ends.
 */
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/QuoteSources.h"
#include "downloader/engine/ScheduledTasks.h"
#include "downloader/engine/ui/CDlgScheduling.h"
#include "downloader/engine/ui/CDlgTriggerInfo.h"
#include "downloader/quotefiles/ui/UiPrompts.h"
#include "platform/scheduler/CronScheduler.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserInput.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Writes a shell script that takes the place of crontab: with -l it prints the file "table" in the
// test's folder, or nothing if there is none yet, and otherwise it saves its standard input as the
// new table. The quotes around the path let the folder name contain spaces.
QString fakeCrontab(const TestEnvironment &env)
{
    const QString path = env.path() + u"/crontab"_qs;
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral("#!/bin/sh\ntable='%1/table'\nif [ \"$1\" = -l ]; then cat \"$table\" 2>/dev/null; "
                              "exit 0; fi\ncat > \"$table\"\n").arg(env.path()).toUtf8());
    file.close();
    // A newly written file has no execute permission, and without it the scheduler could not start
    // the script.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

TEST(CDlgTriggerInfoTest, IntradayServerChangesThePeriodicityList)
{
    TestEnvironment env;
    CronScheduler scheduler(fakeCrontab(env));
    CDlgTriggerInfo trigger(scheduler);
    EXPECT_EQ(trigger.PeriodicityLabel(), u"Periodicity"_qs);
    EXPECT_EQ(trigger.PeriodicityField()->count(), 3);
    // Changing the server refills the periodicity list at once, from 3 entries to 8, and leaves an
    // intraday interval chosen.
    trigger.ServerField()->setCurrentText(QuoteSources::Intraday);
    EXPECT_EQ(trigger.PeriodicityLabel(), u"Periodicity/Interval"_qs);
    EXPECT_EQ(trigger.PeriodicityField()->count(), 8);
    EXPECT_EQ(trigger.PeriodicityField()->currentText(), u"1 minute"_qs);
}

TEST(CDlgTriggerInfoTest, TheActionAndTheRangeAreChosenApart)
{
    TestEnvironment env;
    CronScheduler scheduler(fakeCrontab(env));
    CDlgTriggerInfo trigger(scheduler);
    // Matches the whole label, with its & mnemonic, and gives null when no button carries it.
    auto radio = [&trigger](const QString &text) {
        for (auto *button : trigger.findChildren<QRadioButton *>()) {
            if (button->text() == text)
                return button;
        }
        // The cast is needed because both returns of a lambda without a declared type must have
        // the same type, and a bare nullptr has its own.
        return static_cast<QRadioButton *>(nullptr);
    };
    ASSERT_TRUE(radio(u"&Close Tickhaul"_qs) && radio(u"Download data from"_qs));
    // A new task offers its default action and the range of the last days, both shown chosen.
    EXPECT_TRUE(radio(u"&Close Tickhaul"_qs)->isChecked());
    EXPECT_TRUE(radio(u"Download last"_qs)->isChecked());
    radio(u"&Leave Tickhaul opened"_qs)->click();
    for (auto *box : trigger.findChildren<QCheckBox *>()) {
        if (box->text().startsWith(u"&Download historical quotes"_qs))
            box->click();
    }
    radio(u"Download data from"_qs)->click();
    // Radio buttons under one parent exclude each other unless they are grouped, so picking a
    // range could have cleared the action. Both choices must survive in the settings.
    EXPECT_TRUE(radio(u"&Leave Tickhaul opened"_qs)->isChecked());
    EXPECT_EQ(trigger.Settings().action, ScheduledTasks::LeaveOpen);
    EXPECT_EQ(trigger.Settings().range, 1);
}

TEST(CDlgTriggerInfoTest, BrowseButtonsFillTheApplicationAndTheLists)
{
    TestEnvironment env;
    CronScheduler scheduler(fakeCrontab(env));
    CDlgTriggerInfo trigger(scheduler);
    QString answer;
    QStringList titles;
    // Answers in place of the file window. It reads answer by reference, so the cases below change
    // the reply without setting the handler again.
    UiPrompts::SetFileHandler([&](QWidget *, const QString &title, const QString &, const QString &, bool) {
        titles << title;
        return answer;
    });
    auto browse = [&trigger](const QString &name) {
        for (auto *button : trigger.findChildren<QPushButton *>()) {
            if (button->accessibleName() == name) {
                // click() does nothing on a disabled button, so the state is checked first to make
                // the cause of a failure plain.
                EXPECT_TRUE(button->isEnabled()) << name.toStdString();
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "no button " << name.toStdString();
    };
    // Here answer is what the file window returns, lists is the field's text afterwards and
    // remembered is the stored directory entry. Several files leave their folder, "/l", while a
    // single one leaves its full path, "/m/c.tkh". The cases share one window and run in order:
    // the cancelled one expects the field still to hold the text of the case before it, and the
    // entry to be emptied.
    struct Case { const char *name; QString answer, lists, remembered; };
    const Case cases[] = {
        {"several files", u"/l/a.tkh;/l/b.pfl"_qs, u"/l/a.tkh;/l/b.pfl"_qs, u"/l"_qs},
        {"one file", u"/m/c.tkh"_qs, u"/m/c.tkh"_qs, u"/m/c.tkh"_qs},
        {"cancelled", QString(), u"/m/c.tkh"_qs, QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        answer = c.answer;
        browse(u"Browse symbol lists"_qs);
        EXPECT_EQ(trigger.ListsField()->text(), c.lists);
        EXPECT_EQ(TickhaulProfile::GetProfileString(u"Directories"_qs, u"AddDownloadList"_qs, u"<none>"_qs), c.remembered);
    }
    EXPECT_EQ(titles.value(0), u"Select Symbol Lists/Portfolio Files"_qs);

    // The application and its button are there only for "Start external application".
    EXPECT_FALSE(trigger.ApplicationField()->isEnabled());
    trigger.SetAction(ScheduledTasks::StartApplication);
    answer = u"/usr/bin/charts"_qs;
    browse(u"Browse application"_qs);
    EXPECT_EQ(trigger.ApplicationField()->text(), u"/usr/bin/charts"_qs);
    EXPECT_EQ(trigger.Settings().application, u"/usr/bin/charts"_qs);
    UiPrompts::SetFileHandler({});
}

TEST(CDlgSchedulingTest, TaskAddedThroughTheTriggerWindowIsListedEditedAndDeleted)
{
    TestEnvironment env;
    CronScheduler scheduler(fakeCrontab(env));
    QStringList shown;
    UiPrompts::SetMessageHandler([&shown](QWidget *, QMessageBox::Icon, const QString &text, QMessageBox::StandardButtons) {
        shown << text;
        return QMessageBox::Ok;
    });
    {
        CDlgTriggerInfo trigger(scheduler);
        trigger.NameField()->setText(u"Evening"_qs);
        // Without a symbol list the window shows a message and stays unaccepted, so the same
        // object can be completed and accepted below.
        trigger.accept();
        EXPECT_EQ(shown, QStringList{u"Specify one or more symbol lists for downloading!"_qs});
        EXPECT_NE(trigger.result(), int(QDialog::Accepted));
        trigger.ListsField()->setText(u"/l/a.tkh"_qs);
        const QByteArray display = qgetenv("DISPLAY");
        // The crontab line is made during accept(), so the variable is changed just around that
        // call, to a value the line can be searched for.
        qputenv("DISPLAY", ":42");
        trigger.accept();
        qputenv("DISPLAY", display);
        EXPECT_EQ(trigger.result(), int(QDialog::Accepted));
        // Cron starts the installed program with the session's display.
        QFile table(env.path() + u"/table"_qs);
        ASSERT_TRUE(table.open(QIODevice::ReadOnly));
        const QString line = QString::fromUtf8(table.readAll());
        EXPECT_TRUE(line.contains(u" env 'DISPLAY=:42'"_qs)) << line.toStdString();
        // The task's name reaches the started program as the argument -TKH_Evening. The same TKH_
        // name is the task's key in the profile, looked up at the end of this test.
        EXPECT_TRUE(line.contains(u"'"_qs + QCoreApplication::applicationFilePath() + u"' '-TKH_Evening'"_qs))
            << line.toStdString();
    }
    UiPrompts::SetMessageHandler({});
    CDlgScheduling window(scheduler);
    ASSERT_EQ(window.TaskList()->topLevelItemCount(), 1);
    EXPECT_EQ(window.TaskList()->topLevelItem(0)->text(0), u"Evening"_qs);
    // The time was never set above, so this is the one the trigger window offers by default.
    EXPECT_EQ(window.TaskList()->topLevelItem(0)->text(1), u"20:00"_qs);

    // Opening by name and time loads the stored task, including the default action it was saved
    // with.
    CDlgTriggerInfo edit(scheduler, u"Evening"_qs, u"20:00"_qs);
    EXPECT_TRUE(edit.NameField()->isReadOnly());
    EXPECT_EQ(edit.ListsField()->text(), u"/l/a.tkh"_qs);
    EXPECT_EQ(edit.Settings().action, ScheduledTasks::CloseProgram);

    window.show();
    // The row is made current before the button is pressed, to tell the window which task to
    // delete.
    window.TaskList()->setCurrentItem(window.TaskList()->topLevelItem(0));
    ASSERT_TRUE(userClick(&window, u"&Delete task"_qs));
    EXPECT_EQ(window.TaskList()->topLevelItemCount(), 0);
    EXPECT_EQ(TickhaulProfile::GetProfileString(ScheduledTasks::Section, u"TKH_Evening"_qs, u"<none>"_qs), QString());
}

} // namespace
