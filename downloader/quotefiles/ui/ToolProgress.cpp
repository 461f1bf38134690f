/*
 * Keeps a progress window and a busy scope on its owner together for the length of a job. The
 * constructor shows the window at once; the caller then sets a range and steps through the work,
 * and Close or the destructor ends both. After Close the other calls do nothing.
 */
#include "downloader/quotefiles/ui/ToolProgress.h"

#include "platform/runtime/BusyScope.h"

#include <QCoreApplication>
#include <QProgressDialog>

ToolProgress::ToolProgress(QWidget *owner, const QString &title)
    : m_work(std::make_unique<BusyScope>(owner)), m_dialog(std::make_unique<QProgressDialog>(owner))
{
    m_dialog->setWindowTitle(title);
    m_dialog->setCancelButton(nullptr);
    // Reaching the maximum would otherwise reset and hide the window while the job may still go
    // on.
    m_dialog->setAutoReset(false);
    m_dialog->setAutoClose(false);
    m_dialog->setMinimumDuration(0);
    // Equal bounds of 0 show a busy bar until SetRange gives real ones.
    m_dialog->setRange(0, 0);
    m_dialog->setValue(0);
    // Window-modal rather than a disabled owner: a disabled owner would grey its child
    // windows, this one among them.
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->show();
    BusyScope::pumpMessages();
}

ToolProgress::~ToolProgress()
{
    Close();
}

void ToolProgress::SetTitle(const QString &title)
{
    if (m_dialog)
        m_dialog->setWindowTitle(title);
}

void ToolProgress::SetText(const QString &text)
{
    if (m_dialog)
        m_dialog->setLabelText(text);
}

void ToolProgress::SetRange(int minimum, int maximum)
{
    if (m_dialog)
        m_dialog->setRange(minimum, qMax(minimum, maximum));
}

void ToolProgress::SetPos(int position)
{
    if (m_dialog)
        m_dialog->setValue(position);
}

void ToolProgress::StepIt()
{
    if (!m_dialog)
        return;
    const int next = m_dialog->value() + m_step;
    // At 95 of 100 a step of 10 stops at 100.
    m_dialog->setValue(qMin(next, m_dialog->maximum()));
    BusyScope::pumpMessages();
}

void ToolProgress::Close()
{
    if (!m_dialog)
        return;
    m_dialog->close();
    m_dialog.reset();
    m_work.reset();
}

bool ToolProgress::IsCancelled() const
{
    return m_dialog && m_dialog->wasCanceled();
}
