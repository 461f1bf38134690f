#pragma once

#include <QString>

#include <cstdint>
#include <memory>

class ChartDisplay;
class IChartNoteCommands;
class INoteEditor;
class JetDatabase;
class clsChart;

// What a chart control asks of the chart window that holds it: the toolbar's mouse mode, the
// box-information switch, the zoom and pop-up menu handling, the services of a new chart
// model, and the trend-line gestures and notes of the chart shown. The defaults stand for a
// control without a window: trend-line mode, nothing else happens.
class IChartControlHost
{
public:
    enum class MouseMode { None, TrendLine, Zoom };

    virtual ~IChartControlHost() = default;

    virtual MouseMode mouseMode() const { return MouseMode::TrendLine; }
    // The chart window is the main window's active child window.
    virtual bool isActiveChild() const { return true; }
    virtual bool AlwaysShowBoxInfo() const { return false; }
    virtual bool ChartLoaded() const { return false; }
    virtual void CheckZoomAndFocus() {}
    // The active chart's zoom changed: resize its surfaces and display the charts again.
    virtual void ZoomChanged() {}
    virtual void ShowChartPopupMenu(bool noteExists) { (void)noteExists; }
    virtual void SetChartLineMenuStatus() {}
    virtual int32_t GetHardChartID(bool create) { (void)create; return 0; }
    virtual int32_t GetHardRSChartID(int32_t paneIndex, bool create)
    {
        (void)paneIndex;
        (void)create;
        return 0;
    }

    // Gives a new chart model its data services before the control initialises it.
    virtual void PrepareChart(clsChart &chart, const std::shared_ptr<JetDatabase> &database)
    {
        (void)chart;
        (void)database;
    }

    // Gives a new chart display its trend lines, notes and moving averages.
    virtual void PrepareDisplay(ChartDisplay &display) { (void)display; }

    // The trend-line gesture on the chart surface, in its logical units.
    virtual void TrendLineMouseDown(double x, double y) { (void)x; (void)y; }
    virtual void TrendLineDrag(double x, double y) { (void)x; (void)y; }
    virtual void TrendLineMouseUp(double x, double y) { (void)x; (void)y; }
    // Dragging an end of the selected trend line by its handle (0 or 1), in handle twips.
    virtual void TrendLineStartResize() {}
    virtual void TrendLineResize(int32_t handle, double x, double y) { (void)handle; (void)x; (void)y; }
    virtual void TrendLineEndResize() {}
    // Takes the drawn trend lines off the chart surface; the next display brings them back.
    virtual void ClearLines() {}
    // The notes of the chart shown and the note editor window; nullptr when there are none.
    virtual IChartNoteCommands *notes() { return nullptr; }
    virtual INoteEditor *noteEditor() { return nullptr; }
};
