#pragma once

#include <QString>

#include <functional>

class QObject;

// Hands one message with one attachment to the user's mail program through the desktop's mail
// command (xdg-email by default), which shows the program's own compose window: the user adds
// the recipients there. The mail program reads the attachment later, also after this program has
// ended, so attachments live in a folder of the user's own that the program's end leaves alone.
namespace MailClient {

// Why the mail command did not take the message; the window words it for the user.
struct Failure
{
    enum class Kind { None, NotFound, NotStarted, EndedWithCode, Crashed };
    Kind kind = Kind::None;
    int exitCode = 0;      // with EndedWithCode
    QString systemText;    // the system's own words, for a log
};

// The per-user folder for attachments; made when missing.
QString attachmentFolder();
// Deletes the attachments written more than a day ago. A younger one may still belong to a
// message open in a mail program: one left open past this program's end, or one that another
// copy of the program started.
void removeOldAttachments();
// Told of a failure of a mail program that ran on past the wait, once it ends.
using LateFailure = std::function<void(const Failure &failure)>;

// Runs the command (a program name found on the PATH, never a shell line) with the subject and
// the attachment; false, with the reason, when it cannot be started or reports a failure. The wait
// for its answer is the owner's work (see BusyScope); a mail program still open when the wait
// ends runs on and counts as started, and its failure at its end, later (also after the owner has
// gone), goes to lateFailure.
bool compose(const QString &command, const QString &subject, const QString &attachment, Failure *failure = nullptr,
             QObject *owner = nullptr, const LateFailure &lateFailure = {});

} // namespace MailClient
