/*
 * Shows a notice with a tick box and remembers when the user wants no more of it. The static Show
 * does the whole job: it checks the silenced flag, fills a window on the stack, runs it modally
 * and then reads the tick box. The m_closeBox flag, set in closeEvent, tells leaving by the close
 * box from leaving by OK, and only the former discards the tick.
 */
#include "charting/core/ui/frmDontShowAgainDialog.h"

#include "charting/core/Dialog.h"
#include "charting/core/Language.h"
#include "charting/core/ui/FormHelpers.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

frmDontShowAgainDialog::frmDontShowAgainDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmDontShowAgainDialog"));
    setWindowIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    lblInfo = new QLabel(this);
    lblInfo->setWordWrap(true);
    chkDontShowAgain = new QCheckBox(this);
    cmdOK = new QPushButton(this);
    cmdOK->setDefault(true);
    auto *layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, Qt::AlignTop);
    layout->addWidget(lblInfo, 0, 1);
    layout->addWidget(chkDontShowAgain, 1, 1);
    layout->addWidget(cmdOK, 2, 0, 1, 2, Qt::AlignHCenter);
    // OK, Enter and Escape all hide the window with the box as the user left it.
    const auto hideWindow = [this] {
        // Marks a close event raised while done runs as the program's own, so that closeEvent does
        // not take it for the close box and lose the tick.
        m_hiding = true;
        done(QDialog::Accepted);
        m_hiding = false;
    };
    connect(cmdOK, &QPushButton::clicked, this, hideWindow);
    resize(392, 133);   // 5880 by 1995 twips
    InitialiseControls();
    General::CenterForm(this, nullptr);
}

void frmDontShowAgainDialog::InitialiseControls()
{
    chkDontShowAgain->setText(Language::GetString(122));
    cmdOK->setText(Language::GetString(59));
}

void frmDontShowAgainDialog::closeEvent(QCloseEvent *event)
{
    if (!m_hiding)
        m_closeBox = true;
    QDialog::closeEvent(event);
}

void frmDontShowAgainDialog::showEvent(QShowEvent *event)
{
    // The base class handles the event first; the window is then activated so that it has the
    // keyboard.
    QDialog::showEvent(event);
    activateWindow();
}

void frmDontShowAgainDialog::Show(const QString &key)
{
    if (Dialog::isSilenced(key))
        return;
    // The window outlives exec, which only hides it, so its flag and tick box can still be read
    // below.
    frmDontShowAgainDialog window;
    QString text, title;
    Dialog::GetMessage(key, text, title);
    window.lblInfo->setText(text);
    window.setWindowTitle(title);
    window.exec();
    if (!window.closedByCloseBox() && window.chkDontShowAgain->isChecked())
        Dialog::DontShowMessageAgain(key);
}

namespace Dialog {

void Show(const QString &key)
{
    frmDontShowAgainDialog::Show(key);
}

} // namespace Dialog
