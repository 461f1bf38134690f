/*
 * Shows a read-only text with Yes and No and reports the answer only as the dialog result,
 * Accepted or Rejected. With autoConfirm the title changes and a timer gives the same result as
 * Yes.
 */
#include "downloader/app/ui/CDlgApplyChanges.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

CDlgApplyChanges::CDlgApplyChanges(const QString &text, bool autoConfirm, QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(autoConfirm ? QStringLiteral("Recalculate Entire History") : QStringLiteral("Apply Changes?"));
    m_text = new QPlainTextEdit(text, this);
    m_text->setReadOnly(true);
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Yes"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("No"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addWidget(buttons);
    resize(460, 320);
    // Left alone, the question answers itself Yes.
    if (autoConfirm) {
        // The dialog owns the timer, so it cannot fire after the dialog is destroyed. The
        // countdown starts here in the constructor, not when the dialog is first shown.
        auto *confirm = new QTimer(this);
        confirm->setSingleShot(true);
        connect(confirm, &QTimer::timeout, this, &QDialog::accept);
        confirm->start(AutoConfirmMilliseconds);
    }
}
