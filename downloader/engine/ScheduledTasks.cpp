/*
 * Keeps each scheduled download in two places that must agree: a crontab entry reached through
 * CronScheduler, and profile values keyed by the same prefixed name. StoreTask validates first,
 * then writes the crontab entry, then the values; a refusal at any point returns a message and
 * leaves the values untouched. ReadTaskSettings takes part of those values back, and NamesList
 * joins both sides, because values alone do not prove that a task will run. The functions hold no
 * state of their own between calls.
 */
#include "downloader/engine/ScheduledTasks.h"

#include "downloader/base/CRegistryKey.h"
#include "downloader/base/CStringArrayEx.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/quotefiles/TextHelpers.h"
#include "platform/scheduler/CronScheduler.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>

#include <algorithm>

namespace ScheduledTasks {

namespace {

// Encodes the action as ParseAfterDownload decodes it. LeaveOpen and unknown numbers become "r",
// which has no branch there and so comes back as LeaveOpen.
QString actionField(const TaskSettings &task)
{
    switch (task.action) {
    case ShutDown: return QStringLiteral("s");
    case StartApplication: return u'a' + task.application;
    case CloseProgram: return QStringLiteral("e");
    default: return QStringLiteral("r");
    }
}

} // namespace

// Sets application only for a field starting with "a"; otherwise the caller's value stays. An
// empty field, as from a task without stored settings, gives LeaveOpen.
int ParseAfterDownload(const QString &field, QString &application)
{
    if (field == QLatin1String("s"))
        return ShutDown;
    if (field.startsWith(u'a')) {
        application = field.mid(1);
        return StartApplication;
    }
    if (field.startsWith(u'e'))
        return CloseProgram;
    return LeaveOpen;
}

// The name must be set on entry, since it forms the keys. Start time and the history fields keep
// what the caller put there.
void ReadTaskSettings(TaskSettings &task)
{
    const QString value = TickhaulProfile::GetProfileString(Section, Prefix + task.name);
    CStringArrayEx fields;
    TextHelpers::SplitText(value, fields, QStringLiteral("|"));
    // StoreTask writes a blank before each bar: " |a/usr/bin/x |/q/a.lst" splits into " ",
    // "a/usr/bin/x " and "/q/a.lst". Without dropping that one blank, "s " would miss the exact
    // match for ShutDown and an application path would end in a blank.
    QString action = fields.GetAtOr(1, QString());
    if (action.endsWith(u' '))
        action.chop(1);
    task.action = ParseAfterDownload(action, task.application);
    task.lists = fields.GetAtOr(2, QString());
    task.minimized = TickhaulProfile::GetProfileInt(Section, Prefix + task.name + u'3', 0) != 0;
    task.adjust = TickhaulProfile::GetProfileInt(Section, Prefix + task.name + u'4', 0) != 0;
}

QString StoreTask(CronScheduler &scheduler, TaskSettings &task, bool existing, const QString &program,
                  QString &focusField)
{
    QString name = task.name;
    while (name.endsWith(u' '))
        name.chop(1);
    name.remove(u'-');
    // The cleaned name goes back to the caller even when a later check refuses the task.
    task.name = name;
    if (name.isEmpty()) {
        focusField = QStringLiteral("name");
        return QStringLiteral("Enter a task name!");
    }
    // The digits 2, 3 and 4 after a task's key name its companion values: a task "Daily3" would
    // share the key "TKH_Daily3" with the minimized flag of "Daily".
    if (name.back() >= u'1' && name.back() <= u'9') {
        focusField = QStringLiteral("name");
        return QStringLiteral("Please remove the number at the end of the name!");
    }
    if (task.lists.isEmpty()) {
        focusField = QStringLiteral("lists");
        return QStringLiteral("Specify one or more symbol lists for downloading!");
    }
    const QString taskName = Prefix + name;
    // Asked before HasTask and SaveTask, so a missing command is reported as such. No input field
    // can cure it, hence the cleared focusField.
    if (const QString problem = CrontabProblem(scheduler); !problem.isEmpty()) {
        focusField.clear();
        return problem;
    }
    // An existing task skips the HasTask test, so that it can be saved again under its own name.
    if ((!existing && scheduler.HasTask(taskName)) || !CronScheduler::IsValidName(taskName)) {
        focusField = QStringLiteral("name");
        return QStringLiteral("The name \"") + name + QStringLiteral("\" already exists. Please enter a new name!");
    }
    // The settings are kept only for a task the crontab holds: a run reads them by its name.
    if (!scheduler.SaveTask(taskName, program, {u'-' + taskName}, task.hour, task.minute, SessionEnvironment())) {
        focusField.clear();
        return QStringLiteral("Failed to store the task! The crontab could not be read or written with \"")
               + scheduler.Command() + QStringLiteral("\".");
    }
    TickhaulProfile::WriteProfileString(Section, taskName, QStringLiteral(" |") + actionField(task) + QStringLiteral(" |")
                                                               + task.lists);
    TickhaulProfile::WriteProfileInt(Section, taskName + u'3', task.minimized ? 1 : 0);
    TickhaulProfile::WriteProfileInt(Section, taskName + u'4', task.adjust ? 1 : 0);
    // The history value has four parts: server, periodicity, range kind, then days or date. The
    // last two days end in "|0|2", a start date in "|1|20240131".
    if (task.history) {
        TickhaulProfile::WriteProfileString(Section, taskName + u'2',
                                            task.server + u'|' + task.periodicity + u'|'
                                                + (task.range == 0 ? QStringLiteral("0|") + task.days
                                                                   : QStringLiteral("1|") + task.fromDate));
    } else {
        // Saving without history removes the value an earlier save with history may have left
        // under this name.
        CRegistryKey key;
        key.Open(TickhaulProfile::ProductKeyPath() + u'\\' + Section, false);
        key.DeleteValue(taskName + u'2');
    }
    return {};
}

QString CrontabProblem(const CronScheduler &scheduler)
{
    if (scheduler.CommandFound())
        return {};
    return QStringLiteral("The crontab command \"") + scheduler.Command()
           + QStringLiteral("\" was not found, so no task can be stored or listed. Install it with the package \"cron\" "
                            "(for example \"sudo apt install cron\"), or name another command as m_strCrontabCommand in "
                            "the [Scheduling] section of the settings file.");
}

// The result speaks for the crontab only; the main settings value is emptied either way, after
// which NamesList finds no lists in it.
bool DeleteTask(CronScheduler &scheduler, const QString &name)
{
    const bool deleted = scheduler.DeleteTask(Prefix + name);
    TickhaulProfile::WriteProfileString(Section, Prefix + name, QString());
    return deleted;
}

bool NamesList(CronScheduler &scheduler, const QString &listFile)
{
    // Both sides become absolute, cleaned paths, so "/q/x/../a.lst" matches "/q/a.lst". Links are
    // not resolved.
    const auto pathOf = [](const QString &path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); };
    const QString wanted = pathOf(listFile);
    // The settings name the lists of every task saved; only a task the crontab holds will run.
    QStringList naming;
    for (const QString &entry : TickhaulProfile::GetProfileEntries(Section)) {
        // Passes over the companion values, such as "TKH_Daily3", which hold no lists. The prefix
        // test comes first and guarantees that back() has a character to look at.
        if (!entry.startsWith(Prefix) || entry.size() == Prefix.size() || entry.back().isDigit())
            continue;
        TaskSettings task;
        task.name = entry.mid(Prefix.size());
        ReadTaskSettings(task);
        const QStringList lists = task.lists.split(u';', Qt::SkipEmptyParts);
        if (std::any_of(lists.begin(), lists.end(),
                        [&](const QString &list) { return pathOf(list.trimmed()) == wanted; }))
            naming.append(entry);
    }
    // The crontab is read only when some settings name the list. A missing command answers false,
    // unlike a failed read below.
    if (naming.isEmpty() || !scheduler.CommandFound())
        return false;
    QList<CronScheduler::Task> tasks;
    if (!scheduler.ListTasks(tasks))
        return true;
    return std::any_of(tasks.begin(), tasks.end(),
                       [&naming](const CronScheduler::Task &task) { return naming.contains(task.name); });
}

QList<ListedTask> ListTasks(CronScheduler &scheduler, QString *problem)
{
    QList<CronScheduler::Task> tasks;
    QList<ListedTask> listed;
    if (problem)
        *problem = CrontabProblem(scheduler);
    // The message about a missing command, already set above, is kept; the general one fills in
    // only when the command was found.
    if (!scheduler.ListTasks(tasks)) {
        if (problem && problem->isEmpty())
            *problem = QStringLiteral("The crontab could not be read with \"") + scheduler.Command()
                       + QStringLiteral(" -l\": the tasks cannot be listed.");
        return listed;
    }
    for (const auto &task : std::as_const(tasks)) {
        // The crontab may hold entries that are not the downloader's; those are left out.
        if (!task.name.startsWith(Prefix, Qt::CaseInsensitive))
            continue;
        // A negative hour marks a start time that is not known.
        const QString time = task.hour < 0 ? QString()
                                           : TextHelpers::IntToText(task.hour, true) + u':'
                                                 + TextHelpers::IntToText(task.minute, true);
        listed.append({task.name.mid(Prefix.size()), time});
    }
    return listed;
}

// Cron starts its jobs with a sparse environment, so a program with windows would find no display
// unless these pairs are stored with the task.
QStringList SessionEnvironment()
{
    QStringList names = {QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY"), QStringLiteral("XAUTHORITY"),
                         QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("TICKHAUL_PROGRAM_DIR")};
    const QStringList all = QProcessEnvironment::systemEnvironment().keys();
    for (const QString &name : all) {
        // None of the fixed names begins with "XDG_", so no name is added twice.
        if (name.startsWith(QLatin1String("XDG_")))
            names.append(name);
    }
    QStringList pairs;
    for (const QString &name : std::as_const(names)) {
        const QString value = qEnvironmentVariable(name.toLatin1().constData());
        // A variable set to nothing is treated like one that is not set.
        if (!value.isEmpty())
            pairs.append(name + u'=' + value);
    }
    return pairs;
}

// This is the setting that the message of CrontabProblem tells the user to change.
QString CrontabCommand()
{
    return TickhaulProfile::GetProfileString(Section, QStringLiteral("m_strCrontabCommand"), QStringLiteral("crontab"));
}

bool PowerOff()
{
    const QString command = TickhaulProfile::GetProfileString(Section, QStringLiteral("m_strPowerOffCommand"),
                                                              QStringLiteral("systemctl poweroff"));
    // The default becomes "systemctl" and "poweroff". The split knows no quoting, so a program
    // path or argument in the setting cannot contain a blank.
    return PowerOffComputer(command.split(u' ', Qt::SkipEmptyParts));
}

} // namespace ScheduledTasks
