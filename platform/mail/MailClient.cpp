#include "platform/mail/MailClient.h"

#include "platform/settings/ProgramFolder.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>

namespace {

constexpr int kWaitMilliseconds = 60000;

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
    if (!process.waitForFinished(kWaitMilliseconds))
        return fail(process.errorString());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return fail(QString::fromLocal8Bit(process.readAllStandardError()).trimmed());
    return true;
}
