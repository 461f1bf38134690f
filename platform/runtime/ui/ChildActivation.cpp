/*
 * Sends the child an ActivationChange through BusyScope::whenIdle; the event can live on the stack
 * because sendEvent delivers synchronously.
 */
#include "platform/runtime/ui/ChildActivation.h"

#include "platform/runtime/BusyScope.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

void runChildActivationStep(QWidget *child)
{
    BusyScope::whenIdle(child, [child] {
        QEvent change(QEvent::ActivationChange);
        QCoreApplication::sendEvent(child, &change);
    });
}
