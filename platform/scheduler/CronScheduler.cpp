/*
 * Edits the crontab as a list of text lines: reads it whole through the command's "-l", changes
 * the lines that end in a task's marker, and writes the whole list back through "-". Nothing is
 * cached, so each call starts the command anew and blocks until it ends or times out. Lines
 * without a marker pass through unchanged. No lock spans the read and the write, so an edit made
 * between them is overwritten.
 */
#include "platform/scheduler/CronScheduler.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include <algorithm>

namespace {

const QString MarkerPrefix = QStringLiteral(" # task: ");

} // namespace

CronScheduler::CronScheduler(const QString &crontabCommand)
    : m_command(crontabCommand)
{
}

bool CronScheduler::CommandFound() const
{
    if (m_command.contains(u'/')) {
        const QFileInfo info(m_command);
        return info.isFile() && info.isExecutable();
    }
    return !QStandardPaths::findExecutable(m_command).isEmpty();
}

// The name stands unquoted at the end of the line, as a shell comment. A line break would split
// the entry and a "%" would end the command for cron.
bool CronScheduler::IsValidName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (c.unicode() < 0x20 || c == u'%' || c == u'\'' || c == u'\\')
            return false;
    }
    return true;
}

QString CronScheduler::QuoteArgument(const QString &argument)
{
    // Single quotes for the shell that cron starts; "%" means a line break to cron itself.
    QString quoted = argument;
    // A quote cannot be escaped inside single quotes, so it closes them, adds an escaped quote and
    // opens them again: it's becomes 'it'\''s'.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    quoted.replace(u'%', QStringLiteral("\\%"));
    return u'\'' + quoted + u'\'';
}

QString CronScheduler::marker(const QString &name)
{
    return MarkerPrefix + name;
}

bool CronScheduler::readLines(QStringList &lines)
{
    QProcess process;
    process.start(m_command, {QStringLiteral("-l")});
    if (!process.waitForStarted(10000) || !process.waitForFinished(30000))
        return false;
    const QString output = QString::fromUtf8(process.readAllStandardOutput());
    if (process.exitCode() != 0) {
        // No crontab yet is an empty one.
        if (QString::fromUtf8(process.readAllStandardError()).contains(QLatin1String("no crontab")))
            return true;
        return false;
    }
    lines = output.split(u'\n');
    // Drops the empty piece that split leaves after the final line break; writeLines puts one
    // break back.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return true;
}

bool CronScheduler::writeLines(const QStringList &lines)
{
    QProcess process;
    process.start(m_command, {QStringLiteral("-")});
    if (!process.waitForStarted(10000))
        return false;
    // The input replaces the whole crontab, so lines must hold the foreign entries too. The last
    // entry needs its line break, or cron may refuse or ignore it.
    process.write((lines.join(u'\n') + u'\n').toUtf8());
    // The command reads until end of input; with the channel left open it would wait on until the
    // timeout.
    process.closeWriteChannel();
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool CronScheduler::ListTasks(QList<Task> &tasks)
{
    QStringList lines;
    if (!readLines(lines))
        return false;
    for (const QString &line : std::as_const(lines)) {
        // The last marker counts, as an argument earlier in the line may contain the same text.
        const qsizetype at = line.lastIndexOf(MarkerPrefix);
        if (at < 0 || line.startsWith(u'#'))
            continue;
        Task task{line.mid(at + MarkerPrefix.size()), -1, -1};
        const QStringList fields = line.split(u' ', Qt::SkipEmptyParts);
        bool minuteOk = false, hourOk = false;
        const int minute = fields.value(0).toInt(&minuteOk);
        const int hour = fields.value(1).toInt(&hourOk);
        if (minuteOk && hourOk) {
            task.hour = hour;
            task.minute = minute;
        }
        tasks.append(task);
    }
    return true;
}

bool CronScheduler::HasTask(const QString &name)
{
    QList<Task> tasks;
    if (!ListTasks(tasks))
        return false;
    for (const Task &task : std::as_const(tasks)) {
        if (task.name == name)
            return true;
    }
    return false;
}

bool CronScheduler::SaveTask(const QString &name, const QString &program, const QStringList &arguments, int hour,
                             int minute, const QStringList &environment)
{
    if (!IsValidName(name) || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return false;
    QStringList lines;
    // Stopping here matters: writing after a failed read would replace the user's whole crontab
    // with this one line.
    if (!readLines(lines))
        return false;
    QString command;
    for (const QString &pair : environment) {
        const QString variable = pair.section(u'=', 0, 0);
        const bool named = !variable.isEmpty() && !variable.front().isDigit()
            && std::all_of(variable.begin(), variable.end(),
                           [](QChar c) { return (c.isLetterOrNumber() && c.unicode() < 0x80) || c == u'_'; });
        if (!named || pair.contains(u'\n'))
            continue;
        command += (command.isEmpty() ? QStringLiteral("env ") : QStringLiteral(" ")) + QuoteArgument(pair);
    }
    if (!command.isEmpty())
        command += u' ';
    command += QuoteArgument(program);
    for (const QString &argument : arguments)
        command += u' ' + QuoteArgument(argument);
    // Minute comes first: 7:05 gives "5 7 * * * ". The command is joined on after arg(), so a "%1"
    // within it is not taken for a placeholder.
    const QString line = QStringLiteral("%1 %2 * * * ").arg(minute).arg(hour) + command + marker(name);
    bool replaced = false;
    for (QString &existing : lines) {
        // The line keeps its place in the crontab, and every duplicate of the task gets the new
        // text. Lines commented out with "#" stay as they are.
        if (existing.endsWith(marker(name)) && !existing.startsWith(u'#')) {
            existing = line;
            replaced = true;
        }
    }
    if (!replaced)
        lines.append(line);
    return writeLines(lines);
}

bool CronScheduler::DeleteTask(const QString &name)
{
    QStringList lines;
    if (!readLines(lines))
        return false;
    const qsizetype before = lines.size();
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [&](const QString &line) { return line.endsWith(marker(name)) && !line.startsWith(u'#'); }),
                lines.end());
    // Nothing matched, so the answer is false and the crontab is not rewritten.
    if (lines.size() == before)
        return false;
    return writeLines(lines);
}

bool PowerOffComputer(const QStringList &command)
{
    if (command.isEmpty())
        return false;
    QProcess process;
    // Program and arguments go over separately, without a shell, so spaces or quotes in them need
    // no escaping.
    process.start(command.first(), command.mid(1));
    return process.waitForStarted(10000) && process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
           && process.exitCode() == 0;
}
