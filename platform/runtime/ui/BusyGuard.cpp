#include "platform/runtime/ui/BusyGuard.h"

#include "platform/runtime/BusyScope.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>

namespace {

bool inUse(const QWidget *widget)
{
    return BusyScope::holds(widget) || (widget->isWindow() && qobject_cast<const QMainWindow *>(widget));
}

// A window the work itself asked something in (a message box, a modal progress window), a menu
// that is open or a progress window answers its own Escape.
bool answersOwnEscape(const QWidget *widget)
{
    const QWidget *window = widget->window();
    return window == QApplication::activeModalWidget() || window == QApplication::activePopupWidget()
           || dynamic_cast<const ShowsWorkProgress *>(window);
}

} // namespace

void BusyGuard::install()
{
    static QPointer<BusyGuard> installed;
    if (installed || !qApp)
        return;
    installed = new BusyGuard(qApp);
    qApp->installEventFilter(installed);
}

bool BusyGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    // A modal window holds what it shows of the windows beneath it while it is open.
    if (event->type() == QEvent::Show && widget->isWindow() && widget->isModal())
        BusyScope::modalShown(widget);
    else if (event->type() == QEvent::Hide && widget->isWindow())
        BusyScope::modalHidden(widget);
    if (!BusyScope::isBusy())
        return false;
    if (event->type() == QEvent::Close && inUse(widget)) {
        // The work closing its own window when it is done, or a progress window's close, is no
        // request to stop; a progress window takes no close at all while it says so. A close
        // from the window system (the close box) is the user's, however the work began: work
        // that holds its scope across its window's own event loop is not running its step then.
        const bool ownStep = !event->spontaneous() && BusyScope::runsOwnStep(widget);
        const auto *progress = dynamic_cast<const ShowsWorkProgress *>(widget);
        if (!ownStep && progress && progress->answersOwnClose())
            return false;
        if (!ownStep && progress && progress->closeRefused()) {
            event->ignore();
            return true;
        }
        if (!ownStep && !progress) {
            // A main window's close ends the program: every work stops, as Exit stops it.
            if (widget->isWindow() && qobject_cast<const QMainWindow *>(widget))
                BusyScope::cancelAll();
            else if (widget->isWindow() && !BusyScope::holds(widget))
                BusyScope::requestCancel();
            else
                BusyScope::cancelHeldBy(widget);
        }
        event->ignore();
        QPointer<QWidget> target = widget;
        BusyScope::whenIdle(widget, [target] {
            if (target)
                target->close();
        });
        return true;
    }
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape
        && !answersOwnEscape(widget)) {
        // The key goes on to its receiver as well, which may answer Escape itself.
        BusyScope::requestCancel();
    }
    return false;
}
