/*
 * Shows a notice in a modal message box with one OK button and returns once the user closes it.
 */
#include "charting/setup/WindowedOutsidePrompts.h"

#include <QApplication>
#include <QMessageBox>

void WindowedOutsidePrompts::notify(const QString &title, const QString &text, Icon icon)
{
    const QMessageBox::Icon shown = icon == Icon::Critical ? QMessageBox::Critical : QMessageBox::Warning;
    QMessageBox box(shown, title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}
