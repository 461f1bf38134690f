/*
 * Draws chart primitives straight onto the screen surfaces or, for the printer, onto one page
 * divided into a Y-axis strip at the left, a chart band, a volume band below it and an X-axis
 * strip at the bottom. Setup comes first and fixes these bands; SetSquareSize then measures the
 * visible part of the screen chart as a window in logical units. Printer primitives map screen
 * coordinates into their band, drop or clip what falls outside and add the band's offset. Those
 * that rely on the window are dropped while it has no extent.
 */
#include "charting/chart/drawing/clsChartPage.h"

#include "charting/chart/drawing/DrawingMath.h"
#include "charting/core/Errors.h"
#include "charting/core/Utilities.h"
#include "platform/runtime/RtError.h"

#include <algorithm>
#include <cmath>
#include <utility>

using DrawingMath::rnd;

namespace {

// A division by a window or extent of zero: the page was not given its window yet, or a
// surface has no size. Reported as a division by zero (error 11); the primitive is dropped.
void reportDivisionByZero(const char *location)
{
    Errors::HandleError(RtError::fromNumber(RtErrorNumber::DivisionByZero), 0,
                        QString::fromLatin1(location));
}

} // namespace

void clsChartPage::Setup(bool bForPrinter, const ChartSurfaces &surfaces, DrawSurface *printerSurface,
                         float fVolumePos, bool bUsePrintSettings)
{
    m_usePrintSettings = bUsePrintSettings;
    m_windowReported = false;
    // Asking for the printer without giving a printer surface falls back to screen drawing.
    m_forPrinter = bForPrinter && printerSurface != nullptr;
    m_surfaces = surfaces;
    m_chart = surfaces.chart;
    m_volumeVisible = surfaces.volumePane && surfaces.volumePane->visible;
    if (!m_forPrinter || !surfaces.chart)
        return;

    m_screenChart = surfaces.chart;
    // From here m_chart is the page, while m_screenChart stays the source of the coordinates being
    // mapped.
    m_chart = printerSurface;
    DrawSurface &screen = *m_screenChart;
    DrawSurface &page = *printerSurface;
    m_screenWidth = screen.scaleWidth();
    m_screenHeight = screen.scaleHeight();
    // The chart's own extent leaves out the volume pane, so it is divided by the chart's share:
    // 12000 with a volume share of 0.2 becomes 15000. A share of 1 is kept out because it would
    // divide by zero.
    if (m_volumeVisible && fVolumePos < 1.0f)
        m_screenHeight = rnd(m_screenHeight / (1.0 - static_cast<double>(fVolumePos)));
    const DrawViewport viewport = surfaces.viewport ? *surfaces.viewport : DrawViewport();
    const int32_t vw = rnd(viewport.width);
    const int32_t vh = rnd(viewport.height);
    if (m_screenWidth == 0 || screen.width() == 0) {
        reportDivisionByZero("clsChartPage.Setup");
        return;
    }
    // The page takes the proportions of the screen chart with its volume pane.
    page.setScaleHeight(rnd(static_cast<double>(m_screenHeight) / m_screenWidth * page.scaleWidth()));
    page.setHeight(static_cast<float>(page.width())
                   * static_cast<float>(screen.height() / screen.width()));
    // Both extents shrink by the same factor to keep the proportions: 20000 by 40000 becomes 15000
    // by 30000.
    if (page.scaleHeight() > 30000) {
        const float r = 30000.0f / static_cast<float>(page.scaleHeight());
        page.setScaleWidth(rnd(r * static_cast<float>(page.scaleWidth())));
        page.setScaleHeight(rnd(r * static_cast<float>(page.scaleHeight())));
    }
    m_pageHeight = page.scaleHeight();
    m_pageWidth = page.scaleWidth();
    const double xAxisInner = surfaces.xAxisPane ? surfaces.xAxisPane->innerHeight : 0;
    const double yAxisInner = surfaces.yAxisPane ? surfaces.yAxisPane->innerWidth : 0;
    // The axis strips take the same share of the page as their panes have of the viewport: 600 of
    // 6000 on a page 20000 high gives 2000. Without a viewport size the strip is 0.
    m_xAxisHeight = vh != 0 ? rnd(static_cast<double>(rnd(xAxisInner)) / vh * m_pageHeight) : 0;
    m_yAxisWidth = vw != 0 ? rnd(static_cast<double>(rnd(yAxisInner)) / vw * m_pageWidth) : 0;
    // The volume share applies to what the X axis leaves: 0.2 of 18000 is 3600.
    m_volumeHeight = m_volumeVisible
        ? rnd(static_cast<double>(fVolumePos) * (m_pageHeight - m_xAxisHeight)) : 0;
    // The chart band is the remainder, not a rounding of its own, so the bands add up exactly to
    // the page: 20000 - 2000 - 3600 = 14400.
    m_chartWidth = m_pageWidth - m_yAxisWidth;
    m_chartHeight = m_pageHeight - m_xAxisHeight - m_volumeHeight;
    // A missing axis surface leaves 0 here, which makes the printer drop that axis's lines and
    // texts.
    m_yAxisLogicalWidth = surfaces.yAxis ? surfaces.yAxis->scaleWidth() : 0;
    m_xAxisLogicalHeight = surfaces.xAxis ? surfaces.xAxis->scaleHeight() : 0;
}

// For the printer this must follow Setup, which supplies the screen extents that the window is
// measured in. On screen there is no window and the call does nothing.
void clsChartPage::SetSquareSize(double fSquareSize)
{
    if (m_forPrinter)
        SetupWindowDimensions(fSquareSize);
}

bool clsChartPage::SetupWindowDimensions(double s)
{
    if (!m_screenChart || !m_surfaces.viewport)
        return false;
    const DrawSurface &screen = *m_screenChart;
    const DrawViewport &viewport = *m_surfaces.viewport;
    const double w = screen.width();
    const double h = screen.height();
    const double v = screen.scaleHeight();
    // Cleared so that a new attempt can report again; the failure below sets it at once, and the
    // primitives that follow are then dropped without repeating the report.
    m_windowReported = false;
    if (w == 0 || h == 0 || s == 0) {
        reportDivisionByZero("clsChartPage.SetupWindowDimensions");
        m_windowReported = true;
        return false;
    }
    m_windowLeft = rnd(viewport.scrollLeft / w * m_screenWidth);
    // Rounding down starts the window on a column edge: with squares of 200, a left of 1130
    // becomes 1000.
    m_windowLeft = rnd(std::floor(m_windowLeft / s) * s);
    // With an extent of 20000, squares of 200 and a top of 3130, the distance to the bottom is
    // 16870, or 84.35 squares. That becomes 85 squares, and the top moves up to 3000.
    m_windowTop = rnd(viewport.scrollTop / h * v);
    // The window's distance to the chart's bottom becomes whole squares, rounded up (0.999).
    m_windowTop = rnd(v - std::floor((v - m_windowTop) / s + 0.999) * s);
    int32_t usableWidth = rnd(viewport.width - 60);
    int32_t usableHeight = rnd(viewport.height - 60);
    // A chart that exceeds the viewport in one direction still loses the 240 in both.
    if (viewport.width < w || viewport.height < h) {
        usableWidth -= 240;
        usableHeight -= 240;
    }
    m_windowWidth = rnd(usableWidth / w * m_screenWidth);
    // Rounds to the nearest whole square, halves up: 9100 with squares of 200 is 45.5 and becomes
    // 9200. An extent under half a square becomes 0, which windowReady then refuses.
    m_windowWidth = rnd(std::floor(m_windowWidth / s + 0.5) * s);
    m_windowHeight = rnd(usableHeight / h * v);
    m_windowHeight = rnd(std::floor(m_windowHeight / s + 0.5) * s);
    return true;
}

bool clsChartPage::windowReady(const char *location) const
{
    if (m_windowWidth == 0 || m_windowHeight == 0) {
        // The exchange sets the flag while reading its old value, so a whole drawing pass without
        // a window gives one report and not one for each primitive.
        if (!std::exchange(m_windowReported, true))
            reportDivisionByZero(location);
        return false;
    }
    return true;
}

// Needs a window with non-zero extents, so callers ask windowReady first. The result is relative
// to the chart band, and callers add m_yAxisWidth when drawing. With a window left of 1000, a
// width of 8000 and a band of 16000, x = 3000 maps to 4000.
clsChartPage::Point clsChartPage::AdjustCoord(int32_t x, int32_t y) const
{
    return {rnd(static_cast<double>(x - m_windowLeft) / m_windowWidth * m_chartWidth),
            rnd(static_cast<double>(y - m_windowTop) / m_windowHeight * m_chartHeight)};
}

bool clsChartPage::CoordInPage(const Point &p) const
{
    return p.x >= 0 && p.x <= m_chartWidth && p.y >= 0 && p.y <= m_chartHeight;
}

// Y grows downwards, so the page lies in quadrant 4. A point with x or y at 0 belongs to no
// quadrant and gives 0.
int clsChartPage::GetQuadrant(int32_t x, int32_t y)
{
    if (x > 0 && y < 0)
        return 1;
    if (x < 0 && y < 0)
        return 2;
    if (x < 0 && y > 0)
        return 3;
    if (x > 0 && y > 0)
        return 4;
    return 0;
}

void clsChartPage::Clear()
{
    if (m_chart)
        m_chart->clear();
    // When printing, m_surfaces still names the screen's surfaces; clearing them here would wipe
    // the axes and volume shown on screen.
    if (m_forPrinter)
        return;
    for (DrawSurface *surface : {m_surfaces.xAxis, m_surfaces.yAxis, m_surfaces.volume, m_surfaces.volumeYAxis}) {
        if (surface)
            surface->clear();
    }
}

void clsChartPage::ClearXAxis()
{
    if (!m_forPrinter && m_surfaces.xAxis)
        m_surfaces.xAxis->clear();
}

void clsChartPage::ClearYAxis()
{
    if (!m_forPrinter && m_surfaces.yAxis)
        m_surfaces.yAxis->clear();
}

void clsChartPage::ClearVolume()
{
    if (!m_forPrinter && m_surfaces.volume)
        m_surfaces.volume->clear();
}

void clsChartPage::ClearVolumeYAxis()
{
    if (m_surfaces.volumeYAxis)
        m_surfaces.volumeYAxis->clear();
}

void clsChartPage::Draw(bool debugLogging)
{
    const auto log = [debugLogging](const char *text) {
        if (debugLogging)
            Utilities::PrintLogFileMessage(QString::fromLatin1(text));
    };
    log("About to call chart vsd Draw.");
    if (m_chart)
        m_chart->finish();
    // The printer's axes and volume were drawn on the page itself, so finishing m_chart completes
    // them too.
    if (!m_forPrinter) {
        log("About to call chart's X-Axis vsd Draw.");
        if (m_surfaces.xAxis)
            m_surfaces.xAxis->finish();
        log("About to call chart's Y-Axis vsd Draw.");
        if (m_surfaces.yAxis)
            m_surfaces.yAxis->finish();
        if (m_surfaces.volume)
            m_surfaces.volume->finish();
        if (m_surfaces.volumeYAxis)
            m_surfaces.volumeYAxis->finish();
    }
    log("clsChartPage.Draw complete");
}

void clsChartPage::DrawXAxis()
{
    if (!m_forPrinter && m_surfaces.xAxis)
        m_surfaces.xAxis->finish();
}

void clsChartPage::DrawYAxis()
{
    if (!m_forPrinter && m_surfaces.yAxis)
        m_surfaces.yAxis->finish();
}

void clsChartPage::DrawVolume()
{
    if (!m_forPrinter && m_surfaces.volume)
        m_surfaces.volume->finish();
}

void clsChartPage::DrawVolumeYAxis()
{
    if (!m_forPrinter && m_surfaces.volumeYAxis)
        m_surfaces.volumeYAxis->finish();
}

void clsChartPage::DrawBorder()
{
    if (!m_chart)
        return;
    DrawSurface &page = *m_chart;
    page.setPenWidth(0);
    const double y1 = page.penWidth() + 30;
    // The right edge is drawn in by 2 % of the Y-axis width: 40 for a strip of 2000.
    const int32_t x2 = rnd(m_pageWidth - static_cast<double>(m_yAxisWidth) / 1500 * 30);
    page.setPenColor(0);
    // The page surface is drawn on again for the next page: its O's keep their fill.
    const int32_t brushStyle = page.brushStyle();
    page.setBrushStyle(DrawSurface::BrushHollow);
    page.setPenStyle(DrawSurface::PenSolid);
    // The bottom edge lies above the X-axis strip, so the frame takes in both the chart and the
    // volume band.
    page.drawRectangle(m_yAxisWidth, y1, x2, m_pageHeight - m_xAxisHeight);
    page.setBrushStyle(brushStyle);
}

void clsChartPage::DrawLineOn(DrawSurface &surface, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                              int32_t colour, int32_t width, int16_t penStyle)
{
    // The dashes come back to this function with a solid pen, so the detour goes one level deep.
    // Dotted lines of width 0 stay with the surface's own pen style.
    if (penStyle == DrawSurface::PenDotted && width != 0) {
        DrawThickDottedLine(surface, x1, y1, x2, y2, colour, width);
        return;
    }
    surface.setPenColor(colour);
    double penWidth = width;
    // Pen widths grow with the chart: 60 in a window 10000 high becomes 90 in a band of 15000. The
    // zero test is needed because volume-axis lines arrive here without asking windowReady.
    if (m_forPrinter && m_windowHeight != 0)
        penWidth = rnd(static_cast<double>(width) / m_windowHeight * m_chartHeight);
    surface.setPenWidth(penWidth);
    surface.setPenStyle(penStyle);
    surface.drawLine(x1, y1, x2, y2);
}

void clsChartPage::DrawThickDottedLine(DrawSurface &surface, int32_t x1, int32_t y1, int32_t x2,
                                       int32_t y2, int32_t colour, int32_t width)
{
    const double dx = static_cast<double>(x2) - x1;
    const double dy = static_cast<double>(y2) - y1;
    const double length = std::sqrt(dx * dx + dy * dy);
    // An odd number of pieces makes the line begin and end with a dash. A length of 1000 gives 8,
    // raised to 9, of which pieces 1, 3, 5, 7 and 9 are drawn. A length of 0 gives one piece.
    int32_t pieces = rnd(length / 130 + 0.5);
    if (pieces % 2 == 0)
        pieces += 1;
    for (int32_t k = 1; k <= pieces; k += 2) {
        // Both ends are measured from the start of the whole line, so rounding errors do not add
        // up from dash to dash.
        const double from = static_cast<double>(k - 1) / pieces;
        const double to = static_cast<double>(k) / pieces;
        DrawLineOn(surface, x1 + rnd(dx * from), y1 + rnd(dy * from), x1 + rnd(dx * to),
                   y1 + rnd(dy * to), colour, width, DrawSurface::PenSolid);
    }
}

void clsChartPage::PrintTextOn(DrawSurface &surface, int32_t x, int32_t y, const QString &text,
                               double size, const int32_t *colour)
{
    // A null colour keeps the text colour the surface already has.
    if (colour)
        surface.setTextColor(*colour);
    surface.setTextSize(size);
    surface.setPenColor(0);
    surface.printText(x, y, text);
}

void clsChartPage::DrawLine(int32_t nX1, int32_t nY1, int32_t nX2, int32_t nY2, int32_t nColor,
                            int32_t nWidth, int16_t nPenStyle)
{
    if (!m_chart)
        return;
    if (!m_forPrinter) {
        DrawLineOn(*m_chart, nX1, nY1, nX2, nY2, nColor, nWidth, nPenStyle);
        return;
    }
    if (!windowReady("clsChartPage.DrawLine"))
        return;
    DrawPrinterLine(AdjustCoord(nX1, nY1), AdjustCoord(nX2, nY2), nColor, nWidth, nPenStyle);
}

// Takes band coordinates and returns whether a line was drawn. Vertical and horizontal lines are
// clipped here directly, because the slope used for diagonals would divide by zero or be zero.
bool clsChartPage::DrawPrinterLine(Point a, Point b, int32_t nColor, int32_t nWidth, int16_t nPenStyle)
{
    const int32_t w = m_chartWidth;
    const int32_t h = m_chartHeight;
    bool drawable = false;
    if (a.x == b.x) {
        // The ends are put in order first, so that one end needs testing against the top and the
        // other against the bottom. From -500 to 800 is drawn as 0 to 800.
        if (a.y > b.y)
            std::swap(a, b);
        if (a.x >= 0 && a.x <= w && b.y >= 0 && a.y <= h) {
            drawable = true;
            a.y = std::max(a.y, 0);
            b.y = std::min(b.y, h);
        }
    } else if (a.y == b.y) {
        if (a.x > b.x)
            std::swap(a, b);
        if (a.y >= 0 && a.y <= h && b.x >= 0 && a.x <= w) {
            drawable = true;
            a.x = std::max(a.x, 0);
            b.x = std::min(b.x, w);
        }
    } else if (DiagonalLineVisible(a, b)) {
        drawable = AdjustDiagonalLineCoords(a, b);
    }
    // The Y-axis strip is added only after clipping, which works in coordinates that start at the
    // band's left edge.
    if (drawable)
        DrawLineOn(*m_chart, a.x + m_yAxisWidth, a.y, b.x + m_yAxisWidth, b.y, nColor, nWidth, nPenStyle);
    return drawable;
}

bool clsChartPage::DiagonalLineVisible(const Point &a, const Point &b) const
{
    const int qa = GetQuadrant(a.x, a.y);
    if (qa == GetQuadrant(b.x, b.y) && qa != 4)
        return false;
    // Both ends on or beyond the same edge means that no part can cross the band. A line that
    // passes these tests may still miss it at a corner.
    if ((a.x >= m_chartWidth && b.x >= m_chartWidth) || (a.y >= m_chartHeight && b.y >= m_chartHeight))
        return false;
    if ((a.x <= 0 && b.x <= 0) || (a.y <= 0 && b.y <= 0))
        return false;
    return true;
}

bool clsChartPage::AdjustDiagonalLineCoords(Point &a, Point &b) const
{
    if (CoordInPage(a) && CoordInPage(b))
        return true;
    const int32_t w = m_chartWidth;
    const int32_t h = m_chartHeight;
    // With the ends ordered by height, a is the one that can lie above the top and b the one that
    // can lie below the bottom.
    if (a.y > b.y)
        std::swap(a, b);
    // Neither difference is zero, since DrawPrinterLine has already taken out vertical and
    // horizontal lines, so m can be divided by as well.
    const float m = static_cast<float>(b.y - a.y) / static_cast<float>(b.x - a.x);
    const float c = static_cast<float>(a.y) - m * static_cast<float>(a.x);
    bool moved = false;
    if (a.y < 0) {
        const int32_t xs = rnd(-c / m);
        // An end moves only to a crossing strictly between the corners; otherwise it is left for
        // the side edges to deal with.
        if (xs > 0 && xs < w) {
            a = {xs, 0};
            moved = true;
        }
    }
    if (b.y > h) {
        const int32_t xs = rnd((static_cast<float>(h) - c) / m);
        if (xs > 0 && xs < w) {
            b = {xs, h};
            moved = true;
        }
    }
    // The side edges need the ends ordered from left to right. The line itself is unchanged, so m
    // and c still hold.
    if (a.x > b.x)
        std::swap(a, b);
    if (a.x < 0) {
        // At x = 0 the height is c itself: from (-1000, 1000) to (3000, 5000) the slope is 1 and c
        // is 2000, so the start moves to (0, 2000).
        const int32_t ys = rnd(c);
        if (ys > 0 && ys < h) {
            a = {0, ys};
            moved = true;
        }
    }
    if (b.x > w) {
        const int32_t ys = rnd(m * static_cast<float>(w) + c);
        if (ys > 0 && ys < h) {
            b = {w, ys};
            moved = true;
        }
    }
    if (moved)
        return true;
    return GetQuadrant(a.x, a.y) == 4 && GetQuadrant(b.x, b.y) == 4;
}

void clsChartPage::DrawEllipse(int32_t nX1, int32_t nY1, int32_t nX2, int32_t nY2, int32_t nColor,
                               int32_t nWidth, int16_t nPenStyle)
{
    if (!m_chart)
        return;
    DrawSurface &surface = *m_chart;
    double width = nWidth;
    if (m_forPrinter) {
        if (!windowReady("clsChartPage.DrawEllipse"))
            return;
        const Point a = AdjustCoord(nX1, nY1);
        const Point b = AdjustCoord(nX2, nY2);
        // An ellipse is not clipped; if either corner lies outside the band the whole figure is
        // left out.
        if (!CoordInPage(a) || !CoordInPage(b))
            return;
        nX1 = a.x + m_yAxisWidth;
        nY1 = a.y;
        nX2 = b.x + m_yAxisWidth;
        nY2 = b.y;
        // The pen width follows the page's logical height, with 13000 as one to one: 50 on a page
        // 26000 high becomes 100.
        width = rnd(static_cast<double>(nWidth) / 13000 * surface.scaleHeight());
    }
    surface.setPenColor(nColor);
    surface.setPenWidth(width);
    surface.setPenStyle(nPenStyle);
    surface.drawEllipse(nX1, nY1, nX2, nY2);
}

void clsChartPage::DrawXAxisLine(int32_t nX1, int32_t nY1, int32_t nX2, int32_t nY2, int32_t nColor,
                                 int32_t nWidth)
{
    if (!m_forPrinter) {
        if (m_surfaces.xAxis)
            DrawLineOn(*m_surfaces.xAxis, nX1, nY1, nX2, nY2, nColor, nWidth, DrawSurface::PenSolid);
        return;
    }
    if (!windowReady("clsChartPage.DrawXAxisLine") || m_xAxisLogicalHeight == 0)
        return;
    // Across, the axis follows the window like the chart above it; downwards, its whole logical
    // height is fitted into the strip.
    const auto map = [this](int32_t x, int32_t y) {
        return Point{rnd(static_cast<double>(x - m_windowLeft) / m_windowWidth * m_chartWidth),
                     rnd(static_cast<double>(y) / m_xAxisLogicalHeight * m_xAxisHeight)};
    };
    const Point a = map(nX1, nY1);
    const Point b = map(nX2, nY2);
    // The first point alone decides whether the line is drawn, and neither end is clipped.
    if (a.x < 0 || a.x > m_chartWidth)
        return;
    // The strip lies below the chart and volume bands, so both heights are added.
    const int32_t dy = m_chartHeight + m_volumeHeight;
    const int32_t dx = m_yAxisWidth - 30;
    DrawLineOn(*m_chart, a.x + dx, a.y + dy, b.x + dx, b.y + dy, nColor, nWidth, DrawSurface::PenSolid);
}

void clsChartPage::DrawYAxisLine(int32_t nX1, int32_t nY1, int32_t nX2, int32_t nY2, int32_t nColor,
                                 int32_t nWidth)
{
    if (!m_forPrinter) {
        if (m_surfaces.yAxis)
            DrawLineOn(*m_surfaces.yAxis, nX1, nY1, nX2, nY2, nColor, nWidth, DrawSurface::PenSolid);
        return;
    }
    if (!windowReady("clsChartPage.DrawYAxisLine") || m_yAxisLogicalWidth == 0)
        return;
    // The Y axis scrolls with the window only vertically; across, its full width fills the strip.
    // As the strip starts at the page's left edge, no horizontal offset is added afterwards.
    const auto map = [this](int32_t x, int32_t y) {
        return Point{rnd(static_cast<double>(x) / m_yAxisLogicalWidth * m_yAxisWidth),
                     rnd(static_cast<double>(y - m_windowTop) / m_windowHeight * (m_chartHeight + 30))};
    };
    const Point a = map(nX1, nY1);
    const Point b = map(nX2, nY2);
    if (a.y < 0 || a.y > m_chartHeight)
        return;
    DrawLineOn(*m_chart, a.x, a.y, b.x, b.y, nColor, nWidth, DrawSurface::PenSolid);
}

void clsChartPage::DrawVolumeLine(int32_t nX1, int32_t nY1, int32_t nX2, int32_t nY2, int32_t nColor,
                                  int32_t nWidth)
{
    if (!m_forPrinter) {
        if (m_surfaces.volume)
            DrawLineOn(*m_surfaces.volume, nX1, nY1, nX2, nY2, nColor, nWidth, DrawSurface::PenSolid);
        return;
    }
    const int32_t volumeExtent = m_surfaces.volume ? m_surfaces.volume->scaleHeight() : 0;
    if (!windowReady("clsChartPage.DrawVolumeLine") || volumeExtent == 0)
        return;
    // The 30 taken off matches the shift in DrawXAxisLine, so volume lines and axis lines for the
    // same column fall together. Being part of the mapping, it also counts in the range test
    // below.
    const auto map = [this, volumeExtent](int32_t x, int32_t y) {
        return Point{rnd(static_cast<double>(x - m_windowLeft) / m_windowWidth * m_chartWidth - 30),
                     rnd(static_cast<double>(y) / volumeExtent * m_volumeHeight)};
    };
    const Point a = map(nX1, nY1);
    const Point b = map(nX2, nY2);
    if (a.x < 0 || a.x > m_chartWidth)
        return;
    DrawLineOn(*m_chart, a.x + m_yAxisWidth, a.y + m_chartHeight, b.x + m_yAxisWidth,
               b.y + m_chartHeight, nColor, nWidth, DrawSurface::PenSolid);
}

// Gives the logical height of the part of the volume axis that reaches above the volume pane, and
// sets verticalExtent to the axis's whole logical height, or 0 without an axis. An axis 3300 high
// beside a volume pane of 3000, with an extent of 11000, has an excess of 1000.
double clsChartPage::volumeYAxisTopExcess(double &verticalExtent) const
{
    const DrawSurface *axis = m_surfaces.volumeYAxis;
    const DrawSurface *volume = m_surfaces.volume;
    verticalExtent = axis ? axis->scaleHeight() : 0;
    if (!axis || !volume || axis->height() == 0)
        return 0;
    const float share = static_cast<float>(axis->height() - volume->height()) / static_cast<float>(axis->height());
    return rnd(share * static_cast<float>(verticalExtent));
}

void clsChartPage::DrawVolumeYAxisLine(int32_t nX1, int32_t nY1, int32_t nX2, int32_t nY2,
                                       int32_t nColor, int32_t nWidth)
{
    if (!m_forPrinter) {
        if (m_surfaces.volumeYAxis)
            DrawLineOn(*m_surfaces.volumeYAxis, nX1, nY1, nX2, nY2, nColor, nWidth, DrawSurface::PenSolid);
        return;
    }
    double vy = 0;
    const double e = volumeYAxisTopExcess(vy);
    const double hx = m_surfaces.volumeYAxis ? m_surfaces.volumeYAxis->scaleWidth() : 0;
    // The volume axis does not scroll with the window, so windowReady is not asked; its own two
    // divisors are checked instead.
    if (hx == 0 || vy - e == 0) {
        reportDivisionByZero("clsChartPage.DrawVolumeYAxisLine");
        return;
    }
    // The excess is taken off so that the pane's top falls near the top of the volume band. With
    // an excess of 1000, an extent of 11000 and a band of 3600, y = 5978 maps to 1800.
    const auto map = [&](int32_t x, int32_t y) {
        return Point{rnd(x / hx * m_yAxisWidth), rnd((y - e + 22) / (vy - e) * m_volumeHeight)};
    };
    const Point a = map(nX1, nY1);
    const Point b = map(nX2, nY2);
    DrawLineOn(*m_chart, a.x, a.y + m_chartHeight, b.x, b.y + m_chartHeight, nColor, nWidth,
               DrawSurface::PenSolid);
}

void clsChartPage::DrawRectangle(int32_t nX1, int32_t nY1, int32_t nX2, int32_t nY2, int32_t nColour,
                                 int32_t nBrushStyle)
{
    // Filled boxes are a printer matter; on screen the call has no effect.
    if (!m_forPrinter || !m_chart || !windowReady("clsChartPage.DrawRectangle"))
        return;
    const Point a = AdjustCoord(nX1, nY1);
    const Point b = AdjustCoord(nX2, nY2);
    // A box that fails this test is left out whole, not cut to the band.
    if (!(a.x >= 0 && a.x < m_chartWidth && a.y >= 0 && b.y <= m_chartHeight))
        return;
    DrawSurface &page = *m_chart;
    // Later shapes are drawn on the same page surface, so the brush is remembered here and put
    // back afterwards.
    const int32_t brushColour = page.brushColor();
    const int32_t brushStyle = page.brushStyle();
    page.setPenStyle(DrawSurface::PenSolid);
    page.setBrushColor(nColour);
    page.setBrushStyle(nBrushStyle);
    page.drawRectangle(a.x + m_yAxisWidth, a.y, b.x + m_yAxisWidth, b.y);
    page.setBrushColor(brushColour);
    page.setBrushStyle(brushStyle);
}

// Returns true only when the note was printed, which needs the printer, a ready window and a place
// inside the band.
bool clsChartPage::DrawNote(int32_t nX1, int32_t nY1, int32_t nX2, int32_t nY2, const QString &sText)
{
    if (!m_forPrinter || !m_chart || !windowReady("clsChartPage.DrawNote"))
        return false;
    const Point a = AdjustCoord(nX1, nY1);
    const Point b = AdjustCoord(nX2, nY2);
    if (!(a.x >= 0 && a.x < m_chartWidth && a.y >= 0 && b.y <= m_chartHeight))
        return false;
    DrawSurface &page = *m_chart;
    const int32_t brushColour = page.brushColor();
    const int32_t brushStyle = page.brushStyle();
    const int32_t x1 = a.x + m_yAxisWidth;
    const int32_t x2 = b.x + m_yAxisWidth;
    page.setPenWidth(0);
    page.setPenStyle(DrawSurface::PenSolid);
    // The solid white box covers the chart lines beneath, so the note's text stays readable.
    page.setBrushColor(0xFFFFFF);
    page.setBrushStyle(DrawSurface::BrushSolid);
    page.drawRectangle(x1, a.y, x2, b.y);
    // The type size follows the width of the box: 1500 wide gives 95, and the text starts 76 to
    // the right and 28.5 down.
    const float s = static_cast<float>(x2 - x1) / 15.0f * 0.95f;
    page.setTextSize(s);
    page.setPenColor(0);
    page.printText(x1 + 0.8 * s, a.y + 0.3 * s, sText);
    page.setBrushColor(brushColour);
    page.setBrushStyle(brushStyle);
    return true;
}

void clsChartPage::PrintText(int32_t nX1, int32_t nY1, const QString &sText, float sngFontSize,
                             int32_t nColor)
{
    if (!m_chart)
        return;
    if (!m_forPrinter) {
        PrintTextOn(*m_chart, nX1, nY1, sText, sngFontSize, &nColor);
        return;
    }
    if (!windowReady("clsChartPage.PrintText"))
        return;
    const Point a = AdjustCoord(nX1, nY1);
    // Only the starting point is tested; the text itself may run on past the band. Its size grows
    // with the chart, so 200 in a window 10000 high prints as 288 in a band of 14400.
    if (!CoordInPage(a))
        return;
    PrintTextOn(*m_chart, a.x + m_yAxisWidth, a.y, sText,
                static_cast<double>(sngFontSize) * m_chartHeight / m_windowHeight, &nColor);
}

void clsChartPage::PrintXAxisText(int32_t nX1, int32_t nY1, const QString &sText, float sngFontSize)
{
    if (!m_forPrinter) {
        if (m_surfaces.xAxis)
            PrintTextOn(*m_surfaces.xAxis, nX1, nY1, sText, sngFontSize, nullptr);
        return;
    }
    if (!windowReady("clsChartPage.PrintXAxisText") || m_xAxisLogicalHeight == 0)
        return;
    const int32_t x = rnd(static_cast<double>(nX1 - m_windowLeft) / m_windowWidth * m_chartWidth);
    const int32_t y = rnd(static_cast<double>(nY1) / m_xAxisLogicalHeight * m_xAxisHeight);
    // Unlike the chart's own text, a label exactly on the band's left or right edge is dropped.
    if (!(x > 0 && x < m_chartWidth))
        return;
    // The type scales with the axis strip and not with the window, so the labels keep their
    // proportion to the strip's height.
    PrintTextOn(*m_chart, x + m_yAxisWidth, y + m_chartHeight + m_volumeHeight, sText,
                static_cast<double>(sngFontSize) * m_xAxisHeight / m_xAxisLogicalHeight, nullptr);
}

void clsChartPage::PrintYAxisText(int32_t nX1, int32_t nY1, const QString &sText, float sngFontSize)
{
    if (!m_forPrinter) {
        if (m_surfaces.yAxis)
            PrintTextOn(*m_surfaces.yAxis, nX1, nY1, sText, sngFontSize, nullptr);
        return;
    }
    if (!windowReady("clsChartPage.PrintYAxisText") || m_yAxisLogicalWidth == 0)
        return;
    // A seventh of the mapped position keeps labels near the page's left edge: 700 on an axis 1000
    // wide maps to 1400 in a strip of 2000 and prints at 200.
    const int32_t x = rnd(rnd(static_cast<double>(nX1) / m_yAxisLogicalWidth * m_yAxisWidth) / 7.0);
    const int32_t y = rnd(static_cast<double>(nY1 - m_windowTop) / m_windowHeight * (m_chartHeight + 30));
    // Worked out before the range test, which needs the label's height to find its lower end.
    const double size = static_cast<double>(sngFontSize) * m_chartHeight / m_windowHeight;
    // A label hanging below the chart band would print over the volume's labels or the years,
    // where the screen's own pane cuts it off.
    if (!(y > 0 && y < m_chartHeight) || y + size > m_chartHeight)
        return;
    PrintTextOn(*m_chart, x, y, sText, size, nullptr);
}

void clsChartPage::PrintVolumeYAxisText(int32_t nX1, int32_t nY1, const QString &sText, float sngFontSize)
{
    if (!m_forPrinter) {
        if (m_surfaces.volumeYAxis)
            PrintTextOn(*m_surfaces.volumeYAxis, nX1, nY1, sText, sngFontSize, nullptr);
        return;
    }
    double vy = 0;
    const double e = volumeYAxisTopExcess(vy);
    const double hx = m_surfaces.volumeYAxis ? m_surfaces.volumeYAxis->scaleWidth() : 0;
    // The extent is tested by itself as well, because the type size below is divided by it without
    // the excess.
    if (hx == 0 || vy - e == 0 || vy == 0) {
        reportDivisionByZero("clsChartPage.PrintVolumeYAxisText");
        return;
    }
    const int32_t x = rnd(rnd(nX1 / hx * m_yAxisWidth) / 7.0);
    const int32_t y = rnd((nY1 - e + 22) / (vy - e) * m_volumeHeight);
    // All printed text shares the page surface, so black is set here to replace a colour left by
    // earlier chart text.
    const int32_t black = 0;
    PrintTextOn(*m_chart, x, y + m_chartHeight, sText,
                static_cast<double>(sngFontSize) * m_volumeHeight / vy, &black);
}
