#pragma once

#include "charting/analysis/IAnalysisWindows.h"

#include <QPointer>

#include <functional>

class frmReport;
class frmStatus;

// The windows of a pattern-recognizer or system-tester run: the program's progress window
// frmStatus with its View Charts button, report windows over the run's grids, message boxes,
// and the main window's refresh messages through a hook.
class AnalysisWindows : public IAnalysisWindows
{
public:
    // refreshForms: the main window's RefreshForms with the running window as the sender.
    explicit AnalysisWindows(std::function<void(int32_t)> refreshForms = {});

    void showProgress() override;
    void SetStatusText(const QString &text) override;
    void SetStatus(float fraction) override;
    void SetAborted() override;
    void SetCancelled(const QString &told) override;
    void SetCompleted() override;
    void closeProgress() override;
    void setViewCharts(bool visible, bool enabled, int32_t portfolioId) override;
    void RefreshForms(int32_t message) override;
    void showReport(const std::shared_ptr<ReportGrid> &grid) override;
    void showNotice(const QString &text, const QString &title) override;
    bool askOkCancel(const QString &text, const QString &title) override;

    // The report windows this run opened, last one last.
    const QList<frmReport *> &reports() const { return m_reports; }

    // Puts a report grid into a report window's grid: cells, widths, alignment, shading, totals.
    static void fillReport(frmReport *window, const ReportGrid &grid);

private:
    std::function<void(int32_t)> m_refreshForms;
    // The run's own progress window: a window of an earlier run is never told of this one.
    QPointer<frmStatus> m_status;
    QList<frmReport *> m_reports;
};
