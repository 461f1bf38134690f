#include "platform/mail/MailClient.h"

#include "platform/runtime/BusyScope.h"
#include "platform/settings/ProgramFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

namespace {

constexpr int kWaitMilliseconds = 60000;
constexpr int kLookEveryMilliseconds = 100;

// Waits for the mail program while window messages run, so the program keeps painting and
// answering; the busy scope keeps other work from starting meanwhile. False when it runs on.
bool waitForEnd(QProcess &process)
{
    if (!QCoreApplication::instance())
        return process.waitForFinished(kWaitMilliseconds);
    const BusyScope waiting;
    const QDeadlineTimer deadline(kWaitMilliseconds);
    // Wakes the wait now and then, also when no message comes.
    QTimer look;
    look.start(kLookEveryMilliseconds);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired())
        BusyScope::pumpMessages(QEventLoop::WaitForMoreEvents);
    return process.state() == QProcess::NotRunning;
}

} // namespace

QString MailClient::attachmentFolder()
{
    // In the user's own program folder: private to the user (never a guessable name in the shared
    // temporary folder) and cleared at each start and exit of that program folder only.
    QDir folder(ProgramFolder::corvane());
    const QString name = QStringLiteral("Mail");
    folder.mkpath(name);
    QFile::setPermissions(folder.filePath(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder.filePath(name);
}

void MailClient::removeAttachments()
{
    QDir folder(attachmentFolder());
    for (const QString &file : folder.entryList(QDir::Files | QDir::Hidden))
        folder.remove(file);
}

bool MailClient::compose(const QString &command, const QString &subject, const QString &attachment, QString *error)
{
    QProcess process;
    process.setProgram(command);
    process.setArguments({QStringLiteral("--subject"), subject, QStringLiteral("--attach"), attachment});
    process.start();
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (!process.waitForStarted())
        return fail(process.errorString());
    if (!waitForEnd(process))
        return fail(QStringLiteral("The mail program did not end within %1 seconds.").arg(kWaitMilliseconds / 1000));
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return fail(QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
    return true;
}
