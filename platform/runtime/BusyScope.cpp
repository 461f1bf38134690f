#include "platform/runtime/BusyScope.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <utility>
#include <vector>

#ifdef __SANITIZE_ADDRESS__
#include <sanitizer/common_interface_defs.h>
#endif

namespace {

struct Work
{
    const BusyScope *scope;
    QPointer<QObject> owner;
    std::function<void()> cancel;
    BusyScope::StoppedBy stoppedBy;
    // The message runs under way when the work began: more of them now means that what
    // happens comes from a message, not from the work's own code.
    int pumps;
    int loops;
};

struct Deferred
{
    QPointer<QObject> context;
    bool bound;
    bool settled;   // waits for the modal windows as well
    // The deepest event loop it may run from: the one its work began in, or, asked while no work
    // ran, its own. A box, dialog or menu that the work's callers open once the work has ended
    // runs a loop deeper, with the callers still on the stack beneath it.
    int loops;
    std::function<void()> action;
};

// Window-thread state: work runs only there.
std::vector<Work> running;
std::vector<Deferred> waiting;
std::vector<QPointer<QObject>> modals;
bool drainPosted = false;
int pumping = 0;   // message runs of pumpMessages under way

// How soon an action held back by a deeper loop looks again whether that loop has returned: no
// message says so.
constexpr int kLookAgainMilliseconds = 10;

int eventLoops()
{
    return QThread::currentThread()->loopLevel();
}

// Whether the action must wait because this is a loop its work's callers opened after the work
// had ended. Work begun outside every loop (the program's start, or a test driving the windows
// itself) counts as begun in the program's own loop, which starts once its callers have returned.
bool heldBack(const Deferred &deferred)
{
    return eventLoops() > std::max(deferred.loops, 1);
}

bool inside(const QObject *object, const QObject *owner)
{
    for (const QObject *at = owner; at; at = at->parent()) {
        if (at == object)
            return true;
    }
    return false;
}

// A modal window other than those the context lies in: what acts for a window shown modally
// (a dialog's own work, a main window run as a dialog) never waits for that window itself.
bool modalOpen(const QObject *context = nullptr)
{
    std::erase_if(modals, [](const QPointer<QObject> &window) { return window.isNull(); });
    return std::any_of(modals.begin(), modals.end(),
                       [context](const QPointer<QObject> &window) { return !context || !inside(window, context); });
}

// The outermost work that only the program's end stops; it and what runs inside it refuse every
// other request to stop.
std::vector<Work>::iterator firstEndOnly()
{
    return std::find_if(running.begin(), running.end(),
                        [](const Work &work) { return work.stoppedBy == BusyScope::StoppedBy::ProgramEnd; });
}

// The outermost work that a close does not stop; it and what runs inside it finish first.
std::vector<Work>::iterator firstCloseProof()
{
    return std::find_if(running.begin(), running.end(),
                        [](const Work &work) { return work.stoppedBy != BusyScope::StoppedBy::AnyRequest; });
}

void postDrain(int afterMilliseconds = 0);

void drain()
{
    drainPosted = false;
    bool lookAgain = false;
    // An action may start new work or open a dialog, from whose loop a later look may run further
    // actions: the look starts over after each.
    for (size_t at = 0; at < waiting.size() && running.empty();) {
        if (waiting[at].bound && !waiting[at].context) {
            waiting.erase(waiting.begin() + std::ptrdiff_t(at));
            continue;
        }
        const bool held = heldBack(waiting[at]);
        lookAgain = lookAgain || held;
        if (held || (waiting[at].settled && modalOpen(waiting[at].context))) {
            ++at;
            continue;
        }
        Deferred next = std::move(waiting[at]);
        waiting.erase(waiting.begin() + std::ptrdiff_t(at));
        next.action();
        at = 0;
    }
    if (lookAgain && running.empty())
        postDrain(kLookAgainMilliseconds);
}

void postDrain(int afterMilliseconds)
{
    if (drainPosted || waiting.empty())
        return;
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        drain();
        return;
    }
    // From the event loop, never from the scope's end: the work's callers still use what a
    // deferred close would free.
    drainPosted = true;
    QTimer::singleShot(afterMilliseconds, app, drain);
}

void defer(QObject *context, bool settled, std::function<void()> action)
{
    const int loops = running.empty() ? eventLoops() : running.front().loops;
    waiting.push_back({context, context != nullptr, settled, loops, std::move(action)});
    if (running.empty())
        postDrain();
}

} // namespace

BusyScope::BusyScope(QObject *owner, std::function<void()> cancel, StoppedBy stoppedBy)
{
    running.push_back({this, owner, std::move(cancel), stoppedBy, pumping, eventLoops()});
}

BusyScope::~BusyScope()
{
    for (auto it = running.end(); it != running.begin();) {
        --it;
        if (it->scope == this) {
            running.erase(it);
            break;
        }
    }
    if (running.empty())
        postDrain();
}

bool BusyScope::isBusy()
{
    return !running.empty();
}

bool BusyScope::holds(const QObject *object)
{
    if (!object)
        return false;
    for (const Work &work : running) {
        if (work.owner && inside(object, work.owner))
            return true;
    }
    return false;
}

bool BusyScope::runsOwnStep(const QObject *object)
{
    if (!object)
        return false;
    for (auto it = running.rbegin(); it != running.rend(); ++it) {
        if (it->owner && inside(object, it->owner))
            return pumping == it->pumps && eventLoops() == it->loops;
    }
    return false;
}

bool BusyScope::requestCancel()
{
    // Work that only the program's end stops keeps the request from what runs inside it as well,
    // whose stop would cut it short.
    if (firstEndOnly() != running.end())
        return false;
    // A scope that cannot be stopped (a repaint, a wait on another program) passes the request
    // to the work around it.
    for (auto it = running.rbegin(); it != running.rend(); ++it) {
        if (it->cancel) {
            it->cancel();
            return true;
        }
    }
    return false;
}

void BusyScope::cancelHeldBy(const QObject *object)
{
    const auto closeProof = firstCloseProof();
    for (auto it = running.begin(); it != closeProof; ++it) {
        if (it->owner && it->cancel && inside(object, it->owner))
            it->cancel();
    }
}

void BusyScope::cancelAll()
{
    for (const Work &work : running) {
        if (work.stoppedBy == StoppedBy::UserCancel)
            break;
        if (work.cancel)
            work.cancel();
    }
}

void BusyScope::whenIdle(QObject *context, std::function<void()> action)
{
    if (running.empty() && waiting.empty()) {
        action();
        return;
    }
    defer(context, false, std::move(action));
}

void BusyScope::modalShown(QObject *window)
{
    if (!window || std::find(modals.begin(), modals.end(), window) != modals.end())
        return;
    modals.emplace_back(window);
    // A window freed while shown reports no hide.
    QObject::connect(window, &QObject::destroyed, [] {
        if (running.empty())
            postDrain();
    });
}

void BusyScope::modalHidden(QObject *window)
{
    std::erase(modals, window);
    if (running.empty() && !modalOpen())
        postDrain();
}

bool BusyScope::isSettled()
{
    return running.empty() && !modalOpen();
}

void BusyScope::whenSettled(QObject *context, std::function<void()> action)
{
    if (running.empty() && !modalOpen(context) && waiting.empty()) {
        action();
        return;
    }
    defer(context, true, std::move(action));
}

void BusyScope::pumpMessages(QEventLoop::ProcessEventsFlags flags)
{
    // Without an application there are no window messages, and no work to guard.
    if (!QCoreApplication::instance())
        return;
    if (running.empty() && pumpsAreChecked()) {
#ifdef __SANITIZE_ADDRESS__
        // Names the place that forgot its scope.
        __sanitizer_print_stack_trace();
#endif
        qFatal("window messages run outside a busy scope: hold a BusyScope over the work");
    }
    ++pumping;
    QCoreApplication::processEvents(flags);
    --pumping;
}

bool BusyScope::pumpsAreChecked()
{
#ifdef BUSY_PUMPS_CHECKED
    return true;
#else
    return false;
#endif
}
