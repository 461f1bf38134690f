#include "platform/mail/MailClient.h"

#include "platform/runtime/BusyScope.h"
#include "platform/runtime/Clock.h"
#include "platform/settings/ProgramFolder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <memory>

#include <unistd.h>

namespace {

constexpr int kWaitMilliseconds = 60000;
constexpr int kLookEveryMilliseconds = 100;

// Waits for the mail program while window messages run, so the program keeps painting and
// answering. The wait is the owner's work: no other work starts meanwhile, and a close of the
// owner waits for its end and, as Escape does, ends it at once. False when the program still runs.
bool waitForEnd(QProcess &process, QObject *owner)
{
    if (!QCoreApplication::instance())
        return process.waitForFinished(kWaitMilliseconds);
    bool stop = false;
    const BusyScope waiting(owner, [&stop] { stop = true; });
    const QDeadlineTimer deadline(kWaitMilliseconds);
    // Wakes the wait now and then, also when no message comes.
    QTimer look;
    look.start(kLookEveryMilliseconds);
    while (process.state() != QProcess::NotRunning && !deadline.hasExpired() && !stop)
        BusyScope::pumpMessages(QEventLoop::WaitForMoreEvents);
    return process.state() == QProcess::NotRunning;
}

// What became of the mail program that has ended: Kind::None when it took the message.
MailClient::Failure endOf(const QProcess &process, const QString &command)
{
    using Failure = MailClient::Failure;
    if (process.exitStatus() != QProcess::NormalExit)
        return {Failure::Kind::Crashed, 0, process.errorString()};
    if (process.exitCode() != 0)
        return {Failure::Kind::EndedWithCode, process.exitCode(),
                QStringLiteral("%1 ended with code %2").arg(command).arg(process.exitCode())};
    return {};
}

// A mail program still open after the wait holds the user's new message: it runs on, also past the
// end of this program (a process object that is destroyed ends its program), and its object goes
// when it ends. The list keeps the objects in reach while they run. A failure at its end is still
// told: the wait may have ended only because the window that started it closed.
void letRunOn(QProcess *process, const QString &command, const MailClient::LateFailure &lateFailure)
{
    static auto *const running = new QList<QProcess *>;
    running->append(process);
    QObject::connect(process, &QProcess::finished, process, [process, command, lateFailure] {
        running->removeOne(process);
        process->deleteLater();
        const MailClient::Failure failure = endOf(*process, command);
        if (failure.kind != MailClient::Failure::Kind::None && lateFailure)
            lateFailure(failure);
    });
}

} // namespace

QString MailClient::attachmentFolder()
{
    // In the user's own program folder: private to the user (never a guessable name in the shared
    // temporary folder).
    QDir folder(ProgramFolder::corvane());
    const QString name = QStringLiteral("Mail");
    folder.mkpath(name);
    QFile::setPermissions(folder.filePath(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder.filePath(name);
}

void MailClient::removeOldAttachments()
{
    const QDateTime dayAgo = Clock::now().addDays(-1);
    QDir folder(attachmentFolder());
    for (const QFileInfo &file : folder.entryInfoList(QDir::Files | QDir::Hidden))
        if (file.lastModified() < dayAgo)
            folder.remove(file.fileName());
}

bool MailClient::compose(const QString &command, const QString &subject, const QString &attachment, Failure *failure,
                         QObject *owner, const LateFailure &lateFailure)
{
    const auto fail = [failure](Failure::Kind kind, const QString &systemText, int exitCode = 0) {
        if (failure)
            *failure = Failure{kind, exitCode, systemText};
        return false;
    };
    auto process = std::make_unique<QProcess>();
    process->setProgram(command);
    process->setArguments({QStringLiteral("--subject"), subject, QStringLiteral("--attach"), attachment});
    // The mail program may outlive this program with the unsent message: it reads and writes no
    // pipe of ours, whose end would close under it, and runs in a session of its own, which the
    // end of ours (a terminal closed, a hang-up) does not reach.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    process->setChildProcessModifier([] { ::setsid(); });
    process->start();
    if (!process->waitForStarted()) {
        // A name without a folder is looked for on the PATH, as the start looked for it.
        const bool found = command.contains(u'/') ? QFileInfo::exists(command)
                                                  : !QStandardPaths::findExecutable(command).isEmpty();
        return fail(found ? Failure::Kind::NotStarted : Failure::Kind::NotFound, process->errorString());
    }
    // A mail program started afresh stays open with the message until the user sends it: it
    // started, so it is no failure.
    if (!waitForEnd(*process, owner)) {
        letRunOn(process.release(), command, lateFailure);
        return true;
    }
    const Failure ended = endOf(*process, command);
    if (ended.kind == Failure::Kind::None)
        return true;
    return fail(ended.kind, ended.systemText, ended.exitCode);
}
