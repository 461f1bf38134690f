#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class IChartInfo;
class QTimer;
class ctlPnFChart;
class frmViewCharts;

// The chart window's display: the request waiting for the one-shot display tick and the tick
// that runs it, loading and drawing the charts it covers; the blink of the Refresh button while
// a manual refresh is due; the poll of the shown chart's data for changes; and the auto-refresh
// of intraday charts. A request that comes while a display runs or other work holds the window
// waits until the work ends.
class ChartWindowDisplay
{
public:
    // Requests the display tick carries; empty displays everything.
    static constexpr char16_t MainChartOnly[] = u"MainChartOnly";
    static constexpr char16_t RelStrengthChartOnly[] = u"RelStrengthChartOnly";
    static constexpr char16_t RelStrengthChart2Only[] = u"RelStrengthChart2Only";
    static constexpr char16_t Refresh[] = u"Refresh";
    static constexpr char16_t DisplayOnly[] = u"DisplayOnly";
    static constexpr char16_t LoadLinesOnly[] = u"LoadLinesOnly";

    // window: the chart window whose charts, toolbox and pickers are displayed (not owned); the
    // timers are its children.
    explicit ChartWindowDisplay(frmViewCharts &window);
    ~ChartWindowDisplay();
    ChartWindowDisplay(const ChartWindowDisplay &) = delete;
    ChartWindowDisplay &operator=(const ChartWindowDisplay &) = delete;

    // A display of vsDisplayWhat at the next tick; with a manual refresh (the options' or
    // vbUseManualRefresh) the charts are only bound to their settings, what is drawn stays until
    // the user's Refresh, and the Refresh button blinks.
    void RedrawRequired(const QString &vsDisplayWhat, bool vbUseManualRefresh = false);
    // A redraw of what is loaded (vsDisplayWhat) at the next tick, drawn whatever the refresh mode.
    void RedrawForced(const QString &vsDisplayWhat);
    void tmrDisplayChart_Timer();
    void MenuViewRefresh();
    void tmrRefresh_Timer();
    void tmrCheckLastModified_Timer();
    void tmrAutoRefresh_Timer();
    // Auto-refresh of intraday charts every interval milliseconds.
    void startAutoRefresh(int interval);
    // The window closes: nothing more is displayed.
    void stop();

    // "Refresh1" or "Refresh2": the image the Refresh button shows.
    QString refreshImage() const;
    void setRefreshImage(int32_t image);

    QTimer *tmrDisplayChart() const { return m_tmrDisplayChart; }
    QTimer *tmrRefresh() const { return m_tmrRefresh; }
    QTimer *tmrCheckLastModified() const { return m_tmrCheckLastModified; }
    QTimer *tmrAutoRefresh() const { return m_tmrAutoRefresh; }
    QString request() const { return m_displayTag; }

    // A chart has been displayed since the window loaded.
    bool chartLoaded() const { return mbChartLoaded; }
    void setChartLoaded(bool loaded) { mbChartLoaded = loaded; }
    bool displaying() const { return mbDisplaying; }
    bool refreshPending() const { return mbRefreshPending; }
    void setForceDisplay(bool force) { mbForceDisplay = force; }
    // The next display shows a chart newly picked: it starts from the chart's stored settings.
    void setNewChartSelected() { mbNewChartSelected = true; }

private:
    void DisplayChart(const QString &vsDisplayWhat);
    bool FindChart(int32_t index);
    // The control shows a model of the chart selected in the lists, not one picked since.
    bool showsSelectedChart(const ctlPnFChart &control) const;
    void SetChartInfo(const std::shared_ptr<IChartInfo> &info);
    bool DateRangeIncludesToday() const;
    void displayNow();

    frmViewCharts &m_window;
    QTimer *m_tmrDisplayChart = nullptr;
    QTimer *m_tmrRefresh = nullptr;
    QTimer *m_tmrCheckLastModified = nullptr;
    QTimer *m_tmrAutoRefresh = nullptr;
    int32_t mnRefreshImage = 1;
    QString m_displayTag;
    bool mbChartLoaded = false;
    bool mbNewChartSelected = false;
    bool mbForceDisplay = false;
    bool mbRefreshPending = false;
    bool mbDisplaying = false;
    bool mbRequestWhileDisplaying = false;
    double mdteLastModified = 0;
    std::shared_ptr<IChartInfo> moChartInfo;
};
