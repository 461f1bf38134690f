#pragma once

#include "charting/chart/drawing/ChartSurfaces.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class ChartDisplayHost;
class ChartGridModel;
class clsChartPage;

// The value ladder and square geometry of one drawn chart: which box value each grid square of
// the chart surface stands for, the square size, where columns, squares and values lie, and the
// grid lines, axis labels and ticks. It lays the chart model's grid out over the same squares,
// so square numbers mean the same to the model's scans and to the drawing.
class clsGrid
{
public:
    explicit clsGrid(ChartGridModel &model);

    void Initialise(bool bRelStrength, bool bNoDisplay, const ChartSurfaces &surfaces);
    // Builds the ladder for display and hands the square size to the page; the minimum and
    // maximum come back rounded to five-box lines.
    void Setup(double &dblMinPoint, double &dblMaxPoint, int32_t nColumns, bool bBullishPChart,
               const ChartSurfaces &surfaces, clsChartPage &objChartPage, ChartDisplayHost *host,
               bool useChartcraftDisplay);

    // The ladder of a chart that is only analysed: 20000 units high, no surfaces. The minimum
    // comes back as the value of square 1, the maximum rounded up to a five-box line.
    void SetupWithoutInterface(double &dblMinPoint, double &dblMaxPoint);

    int32_t CountPoints(double dblMinPoint, double dblMaxPoint) const;
    float GetLeftFromColumn(int32_t nColumn) const;
    double GetTopFromSquareNo(float sngSquareNo) const;
    double GetTopFromValue(double dblValue) const;
    int32_t GetSquareNoFromValue(double dblValue) const;
    float GetValueFromSquareNo(int32_t nSquareNoFromBottom) const;
    int32_t TotalSquares() const { return static_cast<int32_t>(m_values.size()); }
    int32_t YAxisSquares() const { return m_squares; }

    // Drawing; each yields to the message loop through the host every 50 lines.
    void Draw(bool bUsePrinterSettings, int32_t printGridLineStyle);
    void DrawYAxis(int32_t priceDecimalPlaces, bool useChartcraftDisplay);
    // The price labels of the y axis: each labelled row and where its label starts, in the
    // axis's logical units from the top, and the labels' height. Empty without surfaces.
    struct PriceLabel
    {
        int32_t row = 0;
        int32_t top = 0;
    };
    std::vector<PriceLabel> PriceLabels(bool useChartcraftDisplay, double *labelHeight = nullptr) const;
    void DrawXAxis();
    void DrawVolumeXAxis();

    struct Pen
    {
        bool draw = true;
        int32_t colour = 0;
        int32_t width = 0;
        int16_t style = 0;
    };
    static Pen GetPenSettings(bool bForPrinter, bool major, int32_t printGridLineStyle);
    // The label pattern of a value ("0.00", "000.00", "0000 ") and a value formatted by it.
    static QString GetFormat(double value, int32_t priceDecimalPlaces);
    static QString formatLabel(double value, const QString &pattern);
    // The patterns of one axis's label values: each value's own, unless they differ in their
    // number of decimals, when all take one number of decimals.
    static QStringList AxisFormats(const std::vector<double> &values, int32_t priceDecimalPlaces);

    double msngSquareSize = 0;
    double gridMinPoint() const { return m_gridMinPoint; }
    int32_t marginSquares() const { return m_marginSquares; }
    double height() const;
    static constexpr int32_t noInterfaceHeight = 20000;

private:
    float GetSquareSize(double &min, double &max, int32_t nColumns, bool bullishP,
                        ChartDisplayHost *host, bool chartcraft, int depth);
    void SetupGridMinPoint(double &v, bool chartcraft);
    void SetupYAxis(double height);
    double step(double v) const;
    bool yieldAndTestAbort();

    ChartGridModel &m_model;
    ChartSurfaces m_surfaces;
    clsChartPage *m_page = nullptr;
    ChartDisplayHost *m_host = nullptr;
    std::vector<double> m_values;    // square n's value at n - 1
    double m_gridMinPoint = 0;
    int32_t m_squares = 0;
    int32_t m_marginSquares = 0;
    bool m_noInterface = false;
};
