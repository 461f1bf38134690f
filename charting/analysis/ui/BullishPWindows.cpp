/*
 * Carries the output of a bullish percent run to the screen. Questions and messages are modal
 * boxes over the active window, while progress goes to a single window created on the first
 * showProgress. That window deletes itself when closed and the guarded pointer to it then becomes
 * null, so the forwarding methods test it first and a run can keep reporting after the user has
 * closed its progress.
 */
#include "charting/analysis/ui/BullishPWindows.h"

#include "charting/analysis/ui/frmStatusBullishP.h"
#include "charting/core/ui/frmLoggedErrors.h"
#include "platform/runtime/BusyScope.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>

BullishPWindows::BullishPWindows(QWidget *mainWindow, std::function<void()> viewLastReport)
    : m_mainWindow(mainWindow), m_viewLastReport(std::move(viewLastReport))
{
}

BullishPWindows::~BullishPWindows() = default;

frmStatusBullishP *BullishPWindows::progress() const
{
    return m_progress;
}

// Critical and Question map to their own icons; every other value shows as a warning. exec blocks
// the caller until the box is dismissed.
void BullishPWindows::showMessage(const QString &text, const QString &title, Icon icon)
{
    const auto kind = icon == Icon::Critical ? QMessageBox::Critical
                    : icon == Icon::Question ? QMessageBox::Question
                                             : QMessageBox::Warning;
    QMessageBox box(kind, title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

// Any answer other than Yes, including closing the box, counts as no.
bool BullishPWindows::askYesNo(const QString &text, const QString &title)
{
    return QMessageBox::question(QApplication::activeWindow(), title, text,
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void BullishPWindows::showProgress()
{
    if (!m_progress) {
        m_progress = new frmStatusBullishP(m_mainWindow, m_viewLastReport);
        // Deleting on close is what clears m_progress, so a later showProgress builds a fresh
        // window instead of showing the old one again.
        m_progress->setAttribute(Qt::WA_DeleteOnClose);
        // A new window is handed to the hook, which then does the showing itself. A window that
        // already exists skips this and is just shown and raised.
        if (m_showChild) {
            m_showChild(m_progress);
            return;
        }
    }
    m_progress->show();
    m_progress->raise();
}

void BullishPWindows::SetStatusText(const QString &text)
{
    if (m_progress)
        m_progress->SetStatusText(text);
}

void BullishPWindows::SetCurrentChart(const QString &code)
{
    if (m_progress)
        m_progress->SetCurrentChart(code);
}

void BullishPWindows::setPortfoliosProgress(int32_t percent)
{
    if (m_progress)
        m_progress->pgbPortfolios->setValue(percent);
}

void BullishPWindows::setChartsProgress(int32_t percent)
{
    if (m_progress)
        m_progress->pgbCharts->setValue(percent);
}

void BullishPWindows::setPortfoliosLabel(const QString &text)
{
    if (m_progress)
        m_progress->lblPorfolios->setText(text);
}

void BullishPWindows::setChartsLabel(const QString &text)
{
    if (m_progress)
        m_progress->lblCharts->setText(text);
}

void BullishPWindows::setViewReportEnabled(bool enabled)
{
    if (m_progress)
        m_progress->cmdViewReport->setEnabled(enabled);
}

void BullishPWindows::SetAborted()
{
    if (m_progress)
        m_progress->SetAborted();
}

void BullishPWindows::SetCancelled(const QString &told)
{
    if (m_progress)
        m_progress->SetCancelled(told);
}

void BullishPWindows::SetCompleted()
{
    if (m_progress)
        m_progress->SetCompleted();
}

void BullishPWindows::UpdateTimeStats(double startDateTime, int32_t startTimer)
{
    if (m_progress)
        m_progress->UpdateTimeStats(startDateTime, startTimer);
}

// Lets pending clicks and repaints through during the run. The progress window may be closed here,
// so m_progress must be tested again after this call.
void BullishPWindows::letEventsRun()
{
    BusyScope::pumpMessages();
}

// The log belongs to the main window and not to the progress window, so it can still be shown when
// the latter is gone.
void BullishPWindows::showLoggedErrors(const QString &errors)
{
    frmLoggedErrors::showLog(errors, m_mainWindow);
}
