#pragma once

#include <QList>
#include <QString>

class CronScheduler;

// The downloader's scheduled downloads: one daily task per name in the scheduler, started as
// the program with "-TKH_" + name, and its settings in the "Scheduling" section.
namespace ScheduledTasks {

inline const QString Section = QStringLiteral("Scheduling");
inline const QString Prefix = QStringLiteral("TKH_");

enum AfterDownload { ShutDown = 0, StartApplication = 1, CloseProgram = 2, LeaveOpen = 3 };

struct TaskSettings
{
    QString name;
    int hour = 20;
    int minute = 0;
    int action = CloseProgram;
    QString application;
    QString lists;                 // paths joined by ";"
    bool history = false;
    QString server;
    QString periodicity;
    int range = 0;                 // 0 "Download last" days, 1 "Download data from" a date
    QString days = QStringLiteral("2");
    QString fromDate;              // YYYYMMDD
    bool minimized = false;
    bool adjust = false;
};

struct ListedTask
{
    QString name;                  // without "TKH_"
    QString startTime;             // "HH:MM", empty when unknown
};

// Action number and application path of a stored action field (without its final blank).
int ParseAfterDownload(const QString &field, QString &application);
// Reads the stored values of a task into the settings (name, time and lists left to the caller).
void ReadTaskSettings(TaskSettings &task);
// Checks, cleans the name, writes the scheduler task and the settings. Empty on success,
// otherwise the message for the user; the field to fix is named in focusField ("name", "lists").
QString StoreTask(CronScheduler &scheduler, TaskSettings &task, bool existing, const QString &program,
                  QString &focusField);
bool DeleteTask(CronScheduler &scheduler, const QString &name);
// Whether a task the crontab still holds names the symbol list among its lists, so the list
// must stay until that task has run; also true when the crontab cannot be read to tell.
bool NamesList(CronScheduler &scheduler, const QString &listFile);
// The tasks of the crontab; problem (when given) says why none could be listed, else is empty.
QList<ListedTask> ListTasks(CronScheduler &scheduler, QString *problem = nullptr);
// Why tasks cannot be kept in the crontab (its command missing, and how to get it); empty when they can.
QString CrontabProblem(const CronScheduler &scheduler);
// The values a scheduled start needs of the session that saved the task: the display, the
// session bus, the XDG folders and the program folder, as "NAME=value" of those set now.
QStringList SessionEnvironment();
// The crontab command of the settings ("m_strCrontabCommand", default "crontab").
QString CrontabCommand();
// Switches the computer off after a scheduled run through the power-off command of the
// settings ("m_strPowerOffCommand", default "systemctl poweroff"); true when it was started.
bool PowerOff();

} // namespace ScheduledTasks
