/*
 * Turns an error report into an answer for the failing procedure and logs it on the way.
 * ErrorScope::report records the error and passes it to HandleError, which counts it on the
 * thread's ErrorTrap if there is one, and otherwise logs it and may ask the presenter. The
 * presenter, version parts and program name are shared by the whole program, while the active trap
 * belongs to one thread. Until a presenter is set, reports are answered without asking.
 */
#include "charting/core/Errors.h"

#include "charting/core/Language.h"
#include "charting/core/LogFile.h"
#include "charting/core/Utilities.h"
#include "charting/core/clsApplicationState.h"

#include <algorithm>

namespace {

struct ErrorModule
{
    QString major, minor, revision, appName;
    ErrorPresenter *presenter = nullptr;
};

ErrorModule &errorModule()
{
    static ErrorModule m;
    return m;
}

const QString crlf = QStringLiteral("\r\n");

thread_local ErrorTrap *activeTrap = nullptr;

// The handler's own words, misspelling included: support reads the logs by them.
const QString locationLabel = QStringLiteral("Subrouteen: ");

QString abortedLine(int number, const QString &description, const QString &location)
{
    return Utilities::logPrefix() + QStringLiteral("Error No: ") + QString::number(number)
        + QStringLiteral(": ") + description + QStringLiteral(" Operation aborted. ")
        + locationLabel + location;
}

// Appends one entry to the collected log, with a CRLF only between entries, so the text does not
// begin with a blank line. Error 13 is handed to message 1321 as "13 - " plus its description,
// next to the current chart's code.
void collect(int number, const QString &description)
{
    clsApplicationState &state = clsApplicationState::current();
    QString log = state.ErrorLog();
    if (!log.isEmpty())
        log += crlf;
    log += Language::GetMessage(1321, {state.CurrentChartCode(),
                                       QString::number(number) + QStringLiteral(" - ") + description});
    state.setErrorLog(log);
}

} // namespace

namespace Errors {

QString outOfMemoryTitle()
{
    return Language::GetString(1038, QStringLiteral("Out of Memory"));
}

QString outOfMemoryText()
{
    return Language::GetString(1034, QStringLiteral("This operation will be aborted because the system is out of memory. This error may have a number of causes:"))
        + crlf + crlf
        + Language::GetString(1035, QStringLiteral("1. You have too many Windows open in [1]")) + crlf
        + Language::GetString(1036, QStringLiteral("2. You are trying to run too many applications at the same time.")) + crlf
        + Language::GetString(1037, QStringLiteral("3. You have too many charts in the [1] system."));
}

QString buttonWord(ErrorAction action)
{
    switch (action) {
    case ErrorAction::Abort:
        return QStringLiteral("Abort");
    case ErrorAction::Retry:
        return QStringLiteral("Retry");
    case ErrorAction::Ignore:
        return QStringLiteral("Ignore");
    case ErrorAction::Exit:
        return QStringLiteral("Exit");
    }
    return {};
}

// The order of the checks matters. A trap comes first, so a trapped report touches neither the log
// nor a window. IgnoreErrors comes before the out-of-memory case, so that box stays away too while
// errors are being ignored.
ErrorAction HandleError(int number, const QString &description, int line, const QString &location)
{
    if (ErrorTrap *trap = ErrorTrap::active()) {
        trap->count();
        return ErrorAction::Abort;
    }
    ErrorPresenter *p = errorModule().presenter;
    ErrorAction action = ErrorAction::Ignore;
    const clsApplicationState &state = clsApplicationState::current();
    // Each branch sets the answer before it writes its log line, so if logging throws, the answer
    // already chosen is still returned.
    try {
        if (state.IgnoreErrors()) {
            action = ErrorAction::Ignore;
            LogFile::WriteLogLine(abortedLine(number, description, location));
            if (state.RunningCalcBP())
                collect(number, description);
        } else if (number == RtErrorNumber::OutOfMemory) {
            if (p)
                p->showOutOfMemory(outOfMemoryTitle(), outOfMemoryText());
            action = ErrorAction::Abort;
            LogFile::WriteLogLine(abortedLine(number, description, location));
        } else {
            action = p ? p->askUser(number, description, line, location) : ErrorAction::Ignore;
            LogFile::WriteLogLine(Utilities::logPrefix() + QStringLiteral("Error No: ")
                                  + QString::number(number) + u'@' + QString::number(line)
                                  + QStringLiteral(": ") + description
                                  + QStringLiteral(". User clicked ") + buttonWord(action)
                                  + QStringLiteral(" button. ") + locationLabel + location);
        }
        // The exit is logged first because exitApplication does not return in the program.
        if (action == ErrorAction::Exit) {
            LogFile::WriteLogLine(Utilities::logPrefix()
                                  + QStringLiteral("User exited via exit button on error dialog."));
            if (p)
                p->exitApplication();
        }
    } catch (...) {
        // The handler never fails outward; a report it could not finish is answered as is.
    }
    return action;
}

void SetVersion(const QString &major, const QString &minor, const QString &revision)
{
    errorModule().major = major;
    errorModule().minor = minor;
    errorModule().revision = revision;
}

void AppName(const QString &name)
{
    errorModule().appName = name;
}

QString appName()
{
    return errorModule().appName;
}

QString versionText()
{
    return errorModule().major + u'.' + errorModule().minor + u'.' + errorModule().revision;
}

QString revision()
{
    return errorModule().revision;
}

void setPresenter(ErrorPresenter *presenter)
{
    errorModule().presenter = presenter;
}

ErrorPresenter *presenter()
{
    return errorModule().presenter;
}

} // namespace Errors

ErrorTrap::ErrorTrap() : m_outer(activeTrap)
{
    activeTrap = this;
}

// Restores the trap that was active before this one, so nested traps must end in reverse order of
// creation, on the thread that made them. Reports counted by an inner trap are not added to the
// outer one.
ErrorTrap::~ErrorTrap()
{
    activeTrap = m_outer;
}

ErrorTrap *ErrorTrap::active()
{
    return activeTrap;
}

// The failure is recorded before the pass-over list is consulted, so failed() and lastError() also
// tell of errors that were passed over. Those are answered Ignore without reaching HandleError,
// and so are neither logged nor counted by a trap.
ErrorAction ErrorScope::report(int line, const RtError &error)
{
    m_failed = true;
    m_lastError = error;
    if (std::find(m_passOver.begin(), m_passOver.end(), error.number) != m_passOver.end())
        m_lastAction = ErrorAction::Ignore;
    else
        m_lastAction = Errors::HandleError(error, line, m_location);
    return m_lastAction;
}
