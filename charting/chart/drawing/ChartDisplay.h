#pragma once

#include "charting/chart/drawing/ChartDrawingOptions.h"
#include "charting/chart/drawing/ChartSurfaces.h"
#include "charting/chart/drawing/clsChartPage.h"
#include "charting/chart/drawing/clsGrid.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

class ChartDisplayHost;
class IChartLineDrawing;
class IChartNoteDrawing;
struct ChartPoint;
struct MovingAverageList;
class clsChart;

// The drawing half of a chart: one display pass that draws a built chart model with its grid,
// axes, boxes, volume, trend lines, moving averages and notes on a chart control's surfaces or
// on the printer page, the zoom and focus of the view, and the mapping between positions and
// boxes. It reads the model through its public face; the model's own pattern search runs for
// the box information and the automatic trend lines.
class ChartDisplay
{
public:
    explicit ChartDisplay(clsChart &chart);
    ChartDisplay(const ChartDisplay &) = delete;
    ChartDisplay &operator=(const ChartDisplay &) = delete;

    // The control's surfaces and relative-strength pane, the window's printer surface (may be
    // nullptr) and the host; none owned.
    void bind(const ChartSurfaces &surfaces, ChartDisplayHost *host, DrawSurface *printerSurface,
              int32_t rsIndex = 0);
    void setOverlays(IChartLineDrawing *lines, IChartNoteDrawing *notes,
                     const MovingAverageList *movingAverages);
    // Fixed options; without them every pass reads the program's options.
    void setOptions(const ChartDrawingOptions &options);

    // The display pass and its entry points.
    void DisplayChart(float sngInitialStatus, float sngThisStatus, bool bForPrinter, bool bAutoFocus,
                      bool bAutoZoom, int32_t nZoom, bool bUsePrintSettings = false);
    void SetForPrinter(bool bForPrinter, bool bUsePrintSettings);
    // The pane's message on its control: hidden, or shown as the chart's state (and a stop of the
    // pass, gbAbort) gives it.
    void DisplayError(bool bShow);
    void Refresh(float sngStatusFrom, float sngStatusTo);
    void RedrawIfRequired();
    bool IsRedrawRequired();
    void DrawGrid(bool bForPrinter);
    // The Y-axis labels again at the chart surface's present size, after its zoom changed.
    void RedrawYAxis() { m_grid.DrawYAxis(m_options.nPriceDecimalPlaces, m_options.bUseChartcraftDisplay); }
    bool CheckToolboxPosition(int32_t, int32_t) { return false; }

    // Zoom and focus.
    int32_t Zoom() const { return m_zoom; }
    void SetZoom(int32_t zoom) { m_zoom = zoom; }
    int32_t MinimumZoom();
    void AutoFocusScroll();
    int32_t GetBoxColumn(float sngX);
    int32_t GetBoxColumnOld(float sngX);
    double GetBoxValue(float sngY);

    // Boxes.
    bool DetermineIfTextRequired();
    static QString GetMonthChar(double date);
    int32_t GetWidth(int32_t nColumn, int32_t nSquareNo);

    // Volume.
    void AdjustVolumeZoom(bool vbZoomIn);
    static QString FormatVolumeYAxisValue(float value);

    // State for the chart control and tests.
    clsGrid &grid() { return m_grid; }
    clsChartPage &page() { return m_page; }
    bool noPoints() const { return m_noPoints; }
    bool textRequired() const { return m_textRequired; }
    int32_t totGridColumns() const { return m_totGridColumns; }
    int32_t columnFocusSquare(int32_t column) const;
    double volumeZoom() const { return m_volumeZoom.value_or(0); }
    void setVolumeZoom(double zoom) { m_volumeZoom = zoom; }
    double volumeScaleMax() const { return m_volumeScaleMax; }
    int32_t currentColumn() const { return m_currentColumn; }
    const ChartSurfaces &surfaces() const { return m_surfaces; }

private:
    // A view that would start inside a price label of the y axis starts at that label's top, so
    // that the label shows whole.
    void keepPriceLabelWhole(DrawViewport &viewport) const;
    void AutoFocusZoom();
    double onScreenSquareWidth() const;
    void DrawPoints(float sngInitialStatus, float sngShare);
    void DrawPoint(int32_t nLeft, int32_t nTop, const QString &sOut, double dtePoint);
    void DrawLine(const ChartPoint &previous, const ChartPoint &current, int move, int previousMove);
    void DrawVolume();
    void DrawVolumeYAxis();
    void DrawTrendLines();
    void DrawMovingAverage(const std::vector<float> &averages, int32_t colour);
    bool volumeShown() const;
    bool isDifferentPeriod(double first, double second) const;
    QString differentPeriodString(double date) const;
    void log(const QString &step) const;
    void report(float initial, float span, float fraction);
    void yield();

    clsChart &m_chart;
    clsGrid m_grid;
    clsChartPage m_page;
    ChartSurfaces m_surfaces;
    ChartDisplayHost *m_host = nullptr;
    DrawSurface *m_printer = nullptr;
    int32_t m_rsIndex = 0;
    IChartLineDrawing *m_lines = nullptr;
    IChartNoteDrawing *m_notes = nullptr;
    const MovingAverageList *m_movingAverages = nullptr;
    ChartDrawingOptions m_options;
    bool m_fixedOptions = false;

    bool m_noPoints = true;
    int32_t m_zoom = 100;
    bool m_textRequired = false;
    bool m_lineDrawn = false;
    bool m_usePrintSettings = false;
    int32_t m_currentColumn = 0;
    int32_t m_columnBoxes = 0;
    QString m_pointText;
    QString m_periodText;
    float m_fontSize = 0;
    int32_t m_totGridColumns = 0;
    std::vector<int32_t> m_columnFocusSquare;     // index = grid column, entry 0 unused
    std::optional<double> m_volumeZoom;
    double m_volumeScaleMax = 0;
};
