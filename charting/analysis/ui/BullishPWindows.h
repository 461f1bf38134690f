#pragma once

#include "charting/analysis/IBullishPWindows.h"

#include <QPointer>

#include <functional>

class QWidget;
class frmStatusBullishP;

// The windows of a bullish-percent run: message boxes over the parent window and the progress
// window frmStatusBullishP, loaded when the run shows its progress.
class BullishPWindows : public IBullishPWindows
{
public:
    // mainWindow stays enabled while the run works; viewLastReport is the main window's
    // command that opens the last run's detailed report.
    BullishPWindows(QWidget *mainWindow, std::function<void()> viewLastReport);
    ~BullishPWindows() override;

    void showMessage(const QString &text, const QString &title, Icon icon) override;
    bool askYesNo(const QString &text, const QString &title) override;
    void showProgress() override;
    void SetStatusText(const QString &text) override;
    void SetCurrentChart(const QString &code) override;
    void setPortfoliosProgress(int32_t percent) override;
    void setChartsProgress(int32_t percent) override;
    void setPortfoliosLabel(const QString &text) override;
    void setChartsLabel(const QString &text) override;
    void setViewReportEnabled(bool enabled) override;
    void SetAborted() override;
    void SetCancelled(const QString &told) override;
    void SetCompleted() override;
    void UpdateTimeStats(double startDateTime, int32_t startTimer) override;
    void letEventsRun() override;
    void showLoggedErrors(const QString &errors) override;

    // The progress window of the run; null before showProgress and once it has closed.
    frmStatusBullishP *progress() const;
    // Places the progress window in the main window's child area; without it, the window
    // floats over the main window.
    void setShowChild(std::function<void(QWidget *)> showChild) { m_showChild = std::move(showChild); }

private:
    QWidget *m_mainWindow;
    std::function<void()> m_viewLastReport;
    std::function<void(QWidget *)> m_showChild;
    QPointer<frmStatusBullishP> m_progress;
};
