/*
 * Shows a collected error log in a read-only window that does not block the program. showLog is
 * the usual way in: it makes the window, fills it, places it over the main window and shows it. A
 * window made through the constructor alone has no text and is not deleted on closing.
 */
#include "charting/core/ui/frmLoggedErrors.h"

#include "charting/core/Language.h"
#include "charting/core/ui/FormHelpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

frmLoggedErrors::frmLoggedErrors(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmLoggedErrors"));
    setWindowTitle(Language::GetString(1322, QStringLiteral("Errors")));
    lblInfo = new QLabel(Language::GetString(1323, QStringLiteral("The following errors occurred during the bullish % calculations:")), this);
    txtErrors = new QPlainTextEdit(this);
    txtErrors->setReadOnly(true);
    cmdClose = new QPushButton(Language::GetString(160, QStringLiteral("&Close")), this);
    cmdClose->setDefault(true);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::close);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblInfo);
    layout->addWidget(txtErrors);
    layout->addLayout(buttons);
    // 8445 by 3765 twips.
    resize(563, 251);
}

frmLoggedErrors *frmLoggedErrors::showLog(const QString &errorLog, QWidget *mainWindow)
{
    auto *window = new frmLoggedErrors(mainWindow);
    // Closing destroys the window, so the returned pointer is valid only until then.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->txtErrors->setPlainText(errorLog);
    General::CenterForm(window, mainWindow);
    // The position is taken as relative to the main window and turned into screen coordinates:
    // with the main window's origin at (100, 80), (40, 30) becomes (140, 110).
    if (mainWindow)
        window->move(mainWindow->mapToGlobal(window->pos()));
    window->show();
    return window;
}
