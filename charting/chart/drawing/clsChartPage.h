#pragma once

#include "charting/chart/drawing/ChartSurfaces.h"

#include <QString>

#include <cstdint>

// The drawing page of one chart: the primitives the grid, the boxes, the volume and the
// overlays draw with. On screen each call goes to its own surface; set up for the printer the
// page lays the Y axis, the chart, the volume pane and the X axis out on the one printer
// surface, maps every call onto it, cuts it to what the viewport shows and scales pens and
// texts.
class clsChartPage
{
public:
    void Setup(bool bForPrinter, const ChartSurfaces &surfaces, DrawSurface *printerSurface,
               float fVolumePos, bool bUsePrintSettings);
    // The grid's square size in screen chart units; on the printer it fixes the visible window.
    void SetSquareSize(double fSquareSize);
    bool UsePrintSettings() const { return m_forPrinter && m_usePrintSettings; }
    bool forPrinter() const { return m_forPrinter; }

    void Clear();
    void ClearXAxis();
    void ClearYAxis();
    // Erases the volume surface on screen, so a new volume zoom does not draw over the old bars.
    void ClearVolume();
    void ClearVolumeYAxis();
    void Draw(bool debugLogging = false);
    void DrawXAxis();
    void DrawYAxis();
    void DrawVolume();
    void DrawVolumeYAxis();
    void DrawBorder();

    void DrawLine(int32_t nX1, int32_t nY1, int32_t nX2, int32_t nY2, int32_t nColor,
                  int32_t nWidth, int16_t nPenStyle);
    void DrawEllipse(int32_t nX1, int32_t nY1, int32_t nX2, int32_t nY2, int32_t nColor,
                     int32_t nWidth, int16_t nPenStyle);
    void DrawXAxisLine(int32_t nX1, int32_t nY1, int32_t nX2, int32_t nY2, int32_t nColor, int32_t nWidth);
    void DrawYAxisLine(int32_t nX1, int32_t nY1, int32_t nX2, int32_t nY2, int32_t nColor, int32_t nWidth);
    void DrawVolumeLine(int32_t nX1, int32_t nY1, int32_t nX2, int32_t nY2, int32_t nColor, int32_t nWidth);
    void DrawVolumeYAxisLine(int32_t nX1, int32_t nY1, int32_t nX2, int32_t nY2, int32_t nColor,
                             int32_t nWidth);
    void DrawRectangle(int32_t nX1, int32_t nY1, int32_t nX2, int32_t nY2, int32_t nColour,
                       int32_t nBrushStyle);
    bool DrawNote(int32_t nX1, int32_t nY1, int32_t nX2, int32_t nY2, const QString &sText);
    void PrintText(int32_t nX1, int32_t nY1, const QString &sText, float sngFontSize, int32_t nColor);
    void PrintXAxisText(int32_t nX1, int32_t nY1, const QString &sText, float sngFontSize);
    void PrintYAxisText(int32_t nX1, int32_t nY1, const QString &sText, float sngFontSize);
    void PrintVolumeYAxisText(int32_t nX1, int32_t nY1, const QString &sText, float sngFontSize);

    // The page layout and visible window (printer only), for the chart window and tests.
    int32_t pageWidth() const { return m_pageWidth; }
    int32_t pageHeight() const { return m_pageHeight; }
    int32_t yAxisWidth() const { return m_yAxisWidth; }
    int32_t chartWidth() const { return m_chartWidth; }
    int32_t chartHeight() const { return m_chartHeight; }
    int32_t volumeHeight() const { return m_volumeHeight; }
    int32_t xAxisHeight() const { return m_xAxisHeight; }
    int32_t windowLeft() const { return m_windowLeft; }
    int32_t windowTop() const { return m_windowTop; }
    int32_t windowWidth() const { return m_windowWidth; }
    int32_t windowHeight() const { return m_windowHeight; }
    DrawSurface *chartSurface() const { return m_chart; }
    const ChartSurfaces &surfaces() const { return m_surfaces; }

    // Where a slanted line crosses into the chart band; public for its tests.
    static int GetQuadrant(int32_t x, int32_t y);

private:
    struct Point
    {
        int32_t x = 0;
        int32_t y = 0;
    };
    bool SetupWindowDimensions(double s);
    bool windowReady(const char *location) const;
    Point AdjustCoord(int32_t x, int32_t y) const;
    bool CoordInPage(const Point &p) const;
    bool DrawPrinterLine(Point a, Point b, int32_t nColor, int32_t nWidth, int16_t nPenStyle);
    bool DiagonalLineVisible(const Point &a, const Point &b) const;
    bool AdjustDiagonalLineCoords(Point &a, Point &b) const;
    void DrawLineOn(DrawSurface &surface, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                    int32_t colour, int32_t width, int16_t penStyle);
    void DrawThickDottedLine(DrawSurface &surface, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                             int32_t colour, int32_t width);
    static void PrintTextOn(DrawSurface &surface, int32_t x, int32_t y, const QString &text,
                            double size, const int32_t *colour);
    double volumeYAxisTopExcess(double &verticalExtent) const;

    ChartSurfaces m_surfaces;
    DrawSurface *m_chart = nullptr;          // the chart band's surface: screen or printer
    DrawSurface *m_screenChart = nullptr;
    bool m_forPrinter = false;
    bool m_usePrintSettings = false;
    bool m_volumeVisible = false;
    int32_t m_screenWidth = 0;
    int32_t m_screenHeight = 0;
    int32_t m_windowLeft = 0;
    int32_t m_windowTop = 0;
    int32_t m_windowWidth = 0;
    int32_t m_windowHeight = 0;
    // A window of zero is reported once per set-up, not for every primitive dropped for it.
    mutable bool m_windowReported = false;
    int32_t m_pageWidth = 0;
    int32_t m_pageHeight = 0;
    int32_t m_yAxisWidth = 0;
    int32_t m_chartWidth = 0;
    int32_t m_chartHeight = 0;
    int32_t m_volumeHeight = 0;
    int32_t m_xAxisHeight = 0;
    int32_t m_yAxisLogicalWidth = 0;
    int32_t m_xAxisLogicalHeight = 0;
};
