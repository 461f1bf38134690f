/*
 * Shows the busy or normal pointer through Qt's stack of override cursors.
 */
#include "charting/core/ui/WidgetMousePointer.h"

#include <QCursor>
#include <QGuiApplication>

bool WidgetMousePointer::isDefault() const
{
    const QCursor *cursor = QGuiApplication::overrideCursor();
    return !cursor || cursor->shape() == Qt::ArrowCursor;
}

void WidgetMousePointer::setDefault()
{
    // Overrides stack up, so one restore could leave an older one showing.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

void WidgetMousePointer::setBusy()
{
    // Replacing the top entry keeps repeated calls from deepening the stack.
    if (QGuiApplication::overrideCursor())
        QGuiApplication::changeOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}
