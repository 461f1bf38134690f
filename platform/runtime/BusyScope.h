#pragma once

#include <QEventLoop>

#include <functional>

class QObject;

// Long work that runs on the window thread and lets window messages run holds a BusyScope for its
// whole span. While one is held, the shell, the windows and the timers refuse or defer what would
// start other work, close a window in use or redisplay a chart (isBusy, whenIdle, and BusyGuard
// for closes and Escape), so nothing the work holds is freed under it; Escape and the Cancel
// buttons ask the innermost work to stop at its next safe point (requestCancel).
class BusyScope
{
public:
    // Who may stop the work: any request (a Cancel button, Escape, a close); the user's Cancel or
    // Escape alone, for work whose result a close must not cut short (a page being written): a
    // close of its window or of the program waits for its end and asks nothing of it, nor of the
    // work inside it; or the program's end alone, for work that has no Cancel and runs to its
    // end: Escape and closes ask it nothing, nor the work inside it, and are not passed on to the
    // work around it.
    enum class StoppedBy { AnyRequest, UserCancel, ProgramEnd };

    // owner: the window whose work it is; a close of it, or of a window holding it, waits until
    // the work has ended. cancel: how the work is asked to stop (it sets the mark the work polls).
    explicit BusyScope(QObject *owner = nullptr, std::function<void()> cancel = {},
                       StoppedBy stoppedBy = StoppedBy::AnyRequest);
    ~BusyScope();
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

    static bool isBusy();
    // True while work runs whose owner is the object or lies inside it.
    static bool holds(const QObject *object);
    // True while the innermost work that the object holds runs its own code: no message run (a
    // pump, a dialog's loop) has begun since that work did. What then happens to the object,
    // such as its close when the work is done, is the work's own doing, not the user's.
    static bool runsOwnStep(const QObject *object);
    // Asks the innermost work to stop; false when none runs or it cannot be asked.
    static bool requestCancel();
    // Asks every work that the object holds to stop, as a close of it does: none that a close
    // does not stop, nor the work inside that.
    static void cancelHeldBy(const QObject *object);
    // Asks every work that runs to stop, as the program's end does: none that only the user
    // stops, nor the work inside that.
    static void cancelAll();
    // Runs the action at once when no work runs; else after the outermost work has ended and its
    // callers have returned: from the event loop the work began in (or one beneath it), never from
    // a box, dialog or menu that they open after the work, in the order asked, and not at all when
    // a context was given and is gone.
    static void whenIdle(QObject *context, std::function<void()> action);

    // The one way work lets window messages run. Only inside a scope: a message run outside one
    // lets the user start, close or redisplay under the work. The checked build stops the program
    // there, so the test that reaches it fails; elsewhere the messages run all the same.
    static void pumpMessages(QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
    // Whether this build stops at a message run outside a scope.
    static bool pumpsAreChecked();

    // A modal window of the program (a dialog, a question) holds what it shows or edits of the
    // windows beneath it until it closes; BusyGuard reports each one shown and hidden.
    static void modalShown(QObject *window);
    static void modalHidden(QObject *window);
    // No work runs and no modal window is open.
    static bool isSettled();
    // As whenIdle, but the action also waits until every modal window has closed: for what
    // would free what a dialog holds, such as a display that replaces a chart's model. A modal
    // window that the context lies in (its own dialog) is not waited for.
    static void whenSettled(QObject *context, std::function<void()> action);
};
