#pragma once

#include "charting/chart/annotations/TrendLineElements.h"
#include "charting/chart/drawing/ChartOverlays.h"
#include "charting/windows/ChartNoteView.h"

#include <array>

class ChartDisplay;
class ChartSurfaceWidget;
class clsChart;
class DrawSurface;
class QPainter;
class QWidget;
class clsChartLines;
class clsChartNotes;
class clsGrid;

// The trend lines of one chart control's chart surface: the line elements painted over the
// surface, the rubber band, and the control's two grab handles placed on the selected line.
class ChartTrendLineView : public TrendLineElements
{
public:
    ChartTrendLineView(ChartSurfaceWidget &surface, std::array<QWidget *, 2> handles);
    ~ChartTrendLineView() override;

    void bind(const clsGrid *grid) { m_grid = grid; }

    double TwipsPerUnit() const override;
    double SquareSize() const override;
    double SurfaceHeight() const override;
    double SurfaceWidth() const override;
    float GetValueFromSquareNo(int32_t nSquareNoFromBottom) const override;
    double GetTopFromValue(double value) const override;

    void DrawLines(clsChartLines &lines) override;
    void ClearLines(clsChartLines &lines) override;
    void SelectLine(clsChartLines &lines, int32_t position) override;
    void DeselectLine() override;
    void SetProperties(clsChartLine &line) override;

    // Paints the visible elements on the surface widget, in its pixels.
    void paint(QPainter &painter) const;

private:
    void placeHandles();

    ChartSurfaceWidget &m_surface;
    std::array<QWidget *, 2> m_handles;
    const clsGrid *m_grid = nullptr;
};

// The chart model's trend lines as the display pass draws, loads and prints them.
class ChartLineOverlay : public IChartLineDrawing
{
public:
    ChartLineOverlay(clsChartLines &lines, ChartSurfaceWidget &surface, std::array<QWidget *, 2> handles);

    bool SavedLinesExist(const ChartLineKey &key) override;
    void Setup(const ChartLineKey &key, clsGrid &grid, DrawSurface *chartSurface) override;
    void AddLine(int32_t nStartCol, double sngStartPrice, int32_t nLength) override;
    void DrawLines() override;
    void LoadLines() override;
    void ClearLines() override;
    void PrintLines(clsChartPage &page, bool usePrintSettings) override;

    ChartTrendLineView &view() { return m_view; }

private:
    clsChartLines &m_lines;
    ChartTrendLineView m_view;
};

// The chart model's notes as the display pass loads, prints and unloads them, drawn on the
// chart control's surface.
class ChartNoteOverlay : public IChartNoteDrawing
{
public:
    ChartNoteOverlay(clsChartNotes &notes, ChartSurfaceWidget &surface, std::function<void(QWidget *)> newTextBox,
                     ChartDisplay &display, const clsChart &chart);
    ~ChartNoteOverlay() override;

    void Initialise(int32_t hardChartId, const QVariant &rsChartId, clsGrid &grid, const IChartLookup &lookup,
                    int32_t rsIndex) override;
    void LoadNotes() override;
    void PrintNotes(clsChartPage &page) override;
    void UnloadNotes() override;

    ChartNoteView &view() { return m_view; }

private:
    clsChartNotes &m_notes;
    ChartNoteView m_view;
    ChartDisplay &m_display;
    const clsChart &m_chart;
};
