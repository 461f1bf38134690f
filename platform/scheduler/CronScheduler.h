#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Daily tasks kept in the user's crontab, one line per task marked with the task's name, as
// the stand-in of the desktop's task scheduler. The crontab command is a setting (tests put a
// stand-in in its place); every outside value in a line is quoted, so a task can only ever
// start its own program with its own arguments.
class CronScheduler
{
public:
    struct Task
    {
        QString name;
        int hour = -1;      // -1 when the line's time cannot be read
        int minute = -1;
    };

    explicit CronScheduler(const QString &crontabCommand = QStringLiteral("crontab"));

    bool ListTasks(QList<Task> &tasks);              // false when the crontab cannot be read
    bool HasTask(const QString &name);
    // Adds or replaces the task's line: every day at hour:minute, program with arguments. The
    // environment ("NAME=value" pairs) is set for the program through env(1), as cron starts
    // it without the desktop session's values; names other than letters, digits and "_" are
    // left out.
    bool SaveTask(const QString &name, const QString &program, const QStringList &arguments, int hour, int minute,
                  const QStringList &environment = {});
    bool DeleteTask(const QString &name);

    // False when the crontab command is not an executable program (a name is looked for on
    // the search path).
    bool CommandFound() const;
    const QString &Command() const { return m_command; }

    static bool IsValidName(const QString &name);
    static QString QuoteArgument(const QString &argument);

private:
    bool readLines(QStringList &lines);
    bool writeLines(const QStringList &lines);
    static QString marker(const QString &name);

    QString m_command;
};

// Switches the machine off through the given command ("systemctl poweroff" by default);
// true when the command was started and succeeded.
bool PowerOffComputer(const QStringList &command = {QStringLiteral("systemctl"), QStringLiteral("poweroff")});
