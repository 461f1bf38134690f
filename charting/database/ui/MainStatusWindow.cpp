/*
 * Passes progress and text of a database operation on to the shared StatusDisplay, and shows the
 * busy state through the mouse pointer and by disabling the main window.
 */
#include "charting/database/ui/MainStatusWindow.h"

#include "charting/core/General.h"
#include "charting/core/StatusDisplay.h"
#include "platform/runtime/BusyScope.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QWidget>

void MainStatusWindow::SetStatus(float fraction)
{
    StatusDisplay::setFraction(fraction);
}

void MainStatusWindow::SetStatusText(const QString &text)
{
    StatusDisplay::setText(text);
}

void MainStatusWindow::FormBusy(bool busy)
{
    General::SetMouseBusy(busy);
    // With no window only the mouse state changes.
    if (m_window)
        m_window->setEnabled(!busy);
    // Clicks queued meanwhile reach the disabled window and are dropped; only inside work.
    if (!busy && BusyScope::isBusy())
        BusyScope::pumpMessages();
}

void MainStatusWindow::ShowErrorMessage(const QString &text, const QString &title)
{
    QMessageBox::critical(m_window, title, text);
}
