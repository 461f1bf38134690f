/*
 * Shows the questions and notices in modal message boxes, so a call returns once the user has
 * closed the box.
 */
#include "charting/datasources/metastock/ui/WindowedMetaStockPrompts.h"

#include <QApplication>
#include <QMessageBox>

bool WindowedMetaStockPrompts::askYesNo(const QString &title, const QString &text)
{
    // Any result other than Yes counts as No.
    return QMessageBox::question(QApplication::activeWindow(), title, text, QMessageBox::Yes | QMessageBox::No) ==
           QMessageBox::Yes;
}

MetaStockPrompts::Answer WindowedMetaStockPrompts::askYesNoCancel(const QString &title, const QString &text)
{
    switch (QMessageBox::question(QApplication::activeWindow(), title, text,
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel)) {
    case QMessageBox::Yes: return Yes;
    case QMessageBox::No: return No;
    // Closing the box without choosing Yes or No also ends here, so it stops the caller's action.
    default: return Cancel;
    }
}

void WindowedMetaStockPrompts::notify(const QString &title, const QString &text, Icon icon, int)
{
    QMessageBox::Icon shown = QMessageBox::Information;
    switch (icon) {
    case Icon::Information: shown = QMessageBox::Information; break;
    case Icon::Exclamation:
    // Qt's message box has no icon of its own for an exclamation, so it shares the warning one.
    case Icon::Warning: shown = QMessageBox::Warning; break;
    case Icon::Error: shown = QMessageBox::Critical; break;
    }
    QMessageBox box(shown, title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}
