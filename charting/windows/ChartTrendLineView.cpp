/*
 * Connects the chart's trend lines and notes to the screen widget and to the printed page. The
 * line view registers itself as the widget's lines overlay; its overrides let the base class
 * change the line elements first, then ask for a repaint or move the grab handles. The two overlay
 * classes forward the display pass's calls to the line and note models and bind the grid to their
 * view before the model receives it. Models and widget are held by reference, so they have to
 * outlive these objects.
 */
#include "charting/windows/ChartTrendLineView.h"

#include "charting/chart/annotations/clsChartLines.h"
#include "charting/chart/annotations/INotePage.h"
#include "charting/chart/annotations/clsChartNotes.h"
#include "charting/chart/drawing/clsChartPage.h"
#include "charting/chart/drawing/clsGrid.h"
#include "charting/windows/ChartSurfaceWidget.h"
#include "platform/drawing/DrawSurface.h"

#include <QPainter>
#include <QPen>
#include <QWidget>

#include <cmath>

namespace {

constexpr double kTwipsPerPixel = ChartSurfaceWidget::twipsPerPixel;

} // namespace

ChartTrendLineView::ChartTrendLineView(ChartSurfaceWidget &surface, std::array<QWidget *, 2> handles)
    : m_surface(surface), m_handles(handles)
{
    m_surface.setOverlayPainter(ChartSurfaceWidget::Overlay::Lines, [this](QPainter &painter) { paint(painter); });
}

ChartTrendLineView::~ChartTrendLineView()
{
    // The registered callback captures this, so it has to go before the view does; otherwise the
    // next paint would call into a destroyed object.
    m_surface.setOverlayPainter(ChartSurfaceWidget::Overlay::Lines, {});
}

// Twips covered by one horizontal unit: a width of 3000 over a scale width of 100 gives 30. The
// result is 0 without a surface or a positive scale width, so a caller has to check it before
// dividing.
double ChartTrendLineView::TwipsPerUnit() const
{
    const DrawSurface *s = m_surface.surface();
    return s && s->scaleWidth() > 0 ? s->width() / s->scaleWidth() : 0;
}

double ChartTrendLineView::SquareSize() const
{
    // Until bind has supplied a grid, this and the other grid queries answer 0.
    return m_grid ? m_grid->msngSquareSize : 0;
}

double ChartTrendLineView::SurfaceHeight() const
{
    return m_surface.surface() ? m_surface.surface()->height() : 0;
}

double ChartTrendLineView::SurfaceWidth() const
{
    return m_surface.surface() ? m_surface.surface()->width() : 0;
}

float ChartTrendLineView::GetValueFromSquareNo(int32_t nSquareNoFromBottom) const
{
    return m_grid ? m_grid->GetValueFromSquareNo(nSquareNoFromBottom) : 0;
}

double ChartTrendLineView::GetTopFromValue(double value) const
{
    return m_grid ? m_grid->GetTopFromValue(value) : 0;
}

void ChartTrendLineView::DrawLines(clsChartLines &lines)
{
    TrendLineElements::DrawLines(lines);
    m_surface.update();
}

void ChartTrendLineView::ClearLines(clsChartLines &lines)
{
    TrendLineElements::ClearLines(lines);
    m_surface.update();
}

void ChartTrendLineView::SelectLine(clsChartLines &lines, int32_t position)
{
    TrendLineElements::SelectLine(lines, position);
    // The handles are placed from the base class's state, so this has to follow its call.
    placeHandles();
}

void ChartTrendLineView::DeselectLine()
{
    TrendLineElements::DeselectLine();
    placeHandles();
}

void ChartTrendLineView::SetProperties(clsChartLine &line)
{
    TrendLineElements::SetProperties(line);
    m_surface.update();
}

void ChartTrendLineView::placeHandles()
{
    for (size_t i = 0; i < m_handles.size(); ++i) {
        QWidget *handle = m_handles[i];
        if (!handle)
            continue;
        const GrabHandle &at = Handles()[i];
        // Rounding picks the nearest pixel: 100 twips are 6.67 pixels and give 7, where a plain
        // cast would give 6.
        handle->move(int(std::lround(at.Left / kTwipsPerPixel)), int(std::lround(at.Top / kTwipsPerPixel)));
        handle->setVisible(at.Visible);
        if (at.Visible)
            handle->raise();
    }
    m_surface.update();
}

void ChartTrendLineView::paint(QPainter &painter) const
{
    // The widget hands the same painter to the notes overlay next, so the pen and render hint set
    // here must not carry over.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const auto &[index, element] : Elements()) {
        if (!element->Visible)
            continue;
        // An element with a width of 0 or less is still drawn, one pixel wide.
        QPen pen(DrawSurface::fromBgr(element->BorderColor), std::max(1, element->BorderWidth));
        pen.setStyle(element->BorderStyle == 3 ? Qt::DotLine : Qt::SolidLine);
        painter.setPen(pen);
        painter.drawLine(QLineF(element->X1 / kTwipsPerPixel, element->Y1 / kTwipsPerPixel,
                                element->X2 / kTwipsPerPixel, element->Y2 / kTwipsPerPixel));
    }
    painter.restore();
}

ChartLineOverlay::ChartLineOverlay(clsChartLines &lines, ChartSurfaceWidget &surface, std::array<QWidget *, 2> handles)
    : m_lines(lines), m_view(surface, handles)
{
}

bool ChartLineOverlay::SavedLinesExist(const ChartLineKey &key)
{
    return m_lines.SavedLinesExist(key.boxSetting, key.chartId, key.reversalBoxes, key.lookup, key.rsChartId,
                                   key.ratioMultiplier);
}

void ChartLineOverlay::Setup(const ChartLineKey &key, clsGrid &grid, DrawSurface *)
{
    // The view answers geometry questions from the grid, so it is bound before the model gets the
    // view. It keeps the pointer, so the grid has to live until another bind replaces it.
    m_view.bind(&grid);
    m_lines.Setup(&m_view, key.boxSetting, key.chartId, key.reversalBoxes, key.lookup, key.rsChartId,
                  key.ratioMultiplier, key.rsIndex);
}

void ChartLineOverlay::AddLine(int32_t nStartCol, double sngStartPrice, int32_t nLength)
{
    m_lines.AddLine(nStartCol, sngStartPrice, nLength);
}

void ChartLineOverlay::DrawLines()
{
    m_lines.DrawLines();
}

void ChartLineOverlay::LoadLines()
{
    m_lines.LoadLines();
}

void ChartLineOverlay::ClearLines()
{
    m_lines.ClearLines();
}

// The lines stand on the page where they stand on the surface, in its logical units.
void ChartLineOverlay::PrintLines(clsChartPage &page, bool usePrintSettings)
{
    for (const clsChartLines::PrintedLine &line : m_lines.PrintLines(usePrintSettings))
        page.DrawLine(line.x1, line.y1, line.x2, line.y2, line.colour, line.width, int16_t(line.penStyle));
}

ChartNoteOverlay::ChartNoteOverlay(clsChartNotes &notes, ChartSurfaceWidget &surface,
                                   std::function<void(QWidget *)> newTextBox, ChartDisplay &display,
                                   const clsChart &chart)
    : m_notes(notes), m_view(surface, std::move(newTextBox)), m_display(display), m_chart(chart)
{
}

ChartNoteOverlay::~ChartNoteOverlay()
{
    // The view is a member and still exists while this body runs, so the model can let go of it
    // before it is destroyed.
    m_notes.DetachView(&m_view);
}

// A printer pass prints the notes that stand on the screen: the screen's surface stays bound.
void ChartNoteOverlay::Initialise(int32_t hardChartId, const QVariant &rsChartId, clsGrid &grid,
                                  const IChartLookup &lookup, int32_t rsIndex)
{
    // The view has its grid, display, chart and lookup before the model receives it, so calls made
    // during Initialise find it ready.
    m_view.bind(&grid, &m_display, &m_chart);
    m_view.setLookup(&lookup);
    m_notes.Initialise(&m_view, hardChartId, rsChartId, &lookup, &m_chart, rsIndex);
}

void ChartNoteOverlay::LoadNotes()
{
    m_notes.LoadNotes();
}

namespace {

// Lets the notes model print through INotePage without knowing clsChartPage. The page is held by
// reference and has to outlive the adapter.
class ChartPageNotes : public INotePage
{
public:
    explicit ChartPageNotes(clsChartPage &page) : m_page(page) {}
    bool DrawNote(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const QString &text) override
    {
        return m_page.DrawNote(x1, y1, x2, y2, text);
    }
    int32_t LeftEdge() const override { return m_page.windowLeft(); }
    // The page gives a left and a width, so the edge is their sum: 100 and 500 give 600.
    int32_t RightEdge() const override { return m_page.windowLeft() + m_page.windowWidth(); }
    void DrawRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour, int32_t brushStyle) override
    {
        m_page.DrawRectangle(x1, y1, x2, y2, colour, brushStyle);
    }
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t colour, int32_t width,
                  int32_t penStyle) override
    {
        m_page.DrawLine(x1, y1, x2, y2, colour, width, int16_t(penStyle));
    }

private:
    clsChartPage &m_page;
};

} // namespace

void ChartNoteOverlay::PrintNotes(clsChartPage &page)
{
    // The adapter lives for this one call, so the model must not keep a reference to it.
    ChartPageNotes notes(page);
    m_notes.PrintNotes(notes);
}

void ChartNoteOverlay::UnloadNotes()
{
    m_notes.UnloadNotes();
}
