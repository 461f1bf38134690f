#pragma once

#include "platform/runtime/RtError.h"

#include <QString>

#include <cstdint>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

// The central handler's answer to an error report.
enum class ErrorAction : int16_t { Abort = 3, Retry = 4, Ignore = 5, Exit = 100 };

// Everything the handler shows: the error window, the out-of-memory box and the shut-down.
// The program installs the windowed one (charting/core/ui/WindowedErrorPresenter.h); tests
// install a scripted one; without any, a report is logged and answered Ignore, as when the
// window cannot be shown. While clsApplicationState collects, nothing is shown.
class ErrorPresenter
{
public:
    virtual ~ErrorPresenter() = default;
    virtual ErrorAction askUser(int number, const QString &description, int line,
                                const QString &location) = 0;
    virtual void showOutOfMemory(const QString &title, const QString &text) = 0;
    // Shuts the program down; in the program it does not return.
    virtual void exitApplication() = 0;
    // A fatal notice with an OK button (the missing language table); none by default.
    virtual void showMessage(const QString &title, const QString &text)
    {
        (void)title;
        (void)text;
    }
};

// The central error handler and the version parts that stamp log lines.
namespace Errors {

ErrorAction HandleError(int number, const QString &description, int line, const QString &location);
inline ErrorAction HandleError(const RtError &error, int line, const QString &location)
{
    return HandleError(error.number, error.description, line, location);
}

void SetVersion(const QString &major, const QString &minor, const QString &revision);
void AppName(const QString &name);
QString versionText();   // "4.0.108"; ".." before SetVersion
QString revision();
QString appName();

// The word the log line gives for an answer ("Abort", "Retry", "Ignore", "Exit").
QString buttonWord(ErrorAction action);
// Title and text of the out-of-memory box, from the language table.
QString outOfMemoryTitle();
QString outOfMemoryText();

// Not owned; nullptr removes it.
void setPresenter(ErrorPresenter *presenter);
ErrorPresenter *presenter();

} // namespace Errors

// While one lives on a thread, the reports made on that thread reach neither the presenter nor
// the log: they are counted and answered Abort; the logic's other message boxes count here too
// instead of showing. A run's worker thread works a chart under one, so that a chart meeting an
// error or a message is handed back and worked again on the calling thread, where the windows,
// their answers and the collected errors come out as in a run on one thread.
class ErrorTrap
{
public:
    ErrorTrap();
    ~ErrorTrap();
    ErrorTrap(const ErrorTrap &) = delete;
    ErrorTrap &operator=(const ErrorTrap &) = delete;

    int reports() const { return m_reports; }
    void clear() { m_reports = 0; }
    // The trap of the calling thread; nullptr when none.
    static ErrorTrap *active();
    void count() { ++m_reports; }

private:
    ErrorTrap *m_outer;
    int m_reports = 0;
};

// One procedure's error trap. It names the procedure's location and turns each failing step
// into a report to Errors::HandleError, then acts on the answer: Retry runs the step again,
// Ignore goes on after it, anything else leaves the procedure with its result so far.
//
//     ErrorScope err(QStringLiteral("Errors.SetVersion"));
//     if (!err.step(10, [&] { return db.execute(sql); }))
//         return result;
//
// A step is a callable answering void or RtStatus; it may also throw RtException.
class ErrorScope
{
public:
    explicit ErrorScope(QString location) : m_location(std::move(location)) {}

    // Numbers the procedure treats itself: a step failing with one of them goes on, unreported.
    ErrorScope &passOver(std::initializer_list<int> numbers)
    {
        m_passOver.insert(m_passOver.end(), numbers);
        return *this;
    }

    // true: carry on (the step succeeded or was ignored); false: leave the procedure.
    template <typename Step>
    bool step(int line, Step &&fn)
    {
        for (;;) {
            const RtStatus status = runOnce(fn);
            if (!status)
                return true;
            switch (report(line, *status)) {
            case ErrorAction::Retry:
                continue;
            case ErrorAction::Ignore:
                return true;
            default:
                return false;
            }
        }
    }

    // Reports one error of this procedure and answers what to do (pass-over numbers: Ignore).
    ErrorAction report(int line, const RtError &error);

    const QString &location() const { return m_location; }
    bool failed() const { return m_failed; }               // any error was met
    const RtError &lastError() const { return m_lastError; }
    ErrorAction lastAction() const { return m_lastAction; }

private:
    template <typename Step>
    static RtStatus runOnce(Step &fn)
    {
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Step &>>) {
                fn();
                return std::nullopt;
            } else {
                return RtStatus(fn());
            }
        } catch (const RtException &e) {
            return e.error();
        } catch (const std::bad_alloc &) {
            return RtError::fromNumber(RtErrorNumber::OutOfMemory);
        }
    }

    QString m_location;
    std::vector<int> m_passOver;
    bool m_failed = false;
    RtError m_lastError;
    ErrorAction m_lastAction = ErrorAction::Ignore;
};
