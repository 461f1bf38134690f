/*
 * Builds a chart from plain closing prices and displays it on surfaces of fixed size, with small
 * in-memory implementations of the chart list, row source and data provider behind it. BuiltChart
 * ties them together: its constructor sets the box and binds the display, load() turns closes into
 * bars and runs them through the chart, and show() displays the result. Tests call them in that
 * order, because the bars reach the chart only in load(). Chart and display are handed addresses
 * of sibling members, so a BuiltChart must stay in place while in use.
 */
#pragma once

#include "charting/chart/ChartServices.h"
#include "charting/chart/GridPaper.h"
#include "charting/chart/clsBoxSetting.h"
#include "charting/chart/clsChart.h"
#include "charting/chart/drawing/ChartDisplay.h"
#include "charting/chart/drawing/ChartDisplayHost.h"
#include "charting/chart/drawing/ChartOverlays.h"
#include "charting/core/CorvaneGen.h"
#include "charting/datasources/EmptyLists.h"
#include "charting/datasources/IRSChart.h"
#include "charting/datasources/MemoryBarSeries.h"
#include "platform/runtime/OleDate.h"

#include <QDate>
#include <QHash>

#include <memory>
#include <vector>

namespace DrawingTest {

// OLE dates count days, so day(2024, 1, 2) is 45293 and adding 1 gives the next day.
inline double day(int year, int month, int dayOfMonth)
{
    return OleDate::fromDate(QDate(year, month, dayOfMonth));
}

// Stays on one record: IsEOF() is false on every call, so a loop that runs until the end of the
// list would not finish. A field missing from the hash reads as a default Variant.
class OneChartList : public EmptyChartList
{
public:
    QHash<int32_t, Variant> fields;
    bool IsEOF() override { return false; }
    bool IsHardRecord() override { return true; }
    Variant GetData(int32_t field) override { return fields.value(field); }
};

class NoRows : public IChartRowSource
{
public:
    std::unique_ptr<BoxSettingRow> seekChart(int32_t) override { return nullptr; }
    int32_t GetDefaultReversalBoxes() override { return 3; }
};

class ValueRow : public BoxSettingRow
{
public:
    QHash<QString, QVariant> columns;
    QVariant value(const QString &column) const override { return columns.value(column); }
    void setValue(const QString &column, const QVariant &value) override { columns[column] = value; }
};

class BarsProvider : public IChartDataProvider
{
public:
    PriceBars bars;
    // Copies the bars into a series of its own on each call, so bars added later do not change a
    // series already handed out.
    std::unique_ptr<IRSChartData> all()
    {
        return std::make_unique<MemoryBarSeries>(std::make_shared<PriceBars>(bars));
    }
    // Code, dates and flags are ignored: the caller gets all the bars, even those outside the
    // range asked for.
    std::unique_ptr<IRSChartData> GetChartDataNew(int32_t, const QString &, double, double, bool, bool) override
    {
        return all();
    }
    std::unique_ptr<IRSChartData> GetRSChartDataNew(int32_t, const QString &, int32_t, const QString &,
                                                    int32_t, double, double, bool, bool) override
    {
        return all();
    }
    std::unique_ptr<IRSChart> GetChartListFromHardChartID(int32_t) override { return nullptr; }
};

// The five surfaces, viewport and panes of a chart control of a fixed size (twips).
struct TestSurfaces
{
    DrawSurface chart, yAxis, xAxis, volume, volumeYAxis, printer;
    DrawViewport viewport;
    DrawPane xAxisPane, yAxisPane, volumePane;

    TestSurfaces(double width = 9000, double height = 6000, bool withVolume = true)
    {
        viewport.width = width;
        viewport.height = height;
        chart.setWidth(width);
        chart.setHeight(height);
        // Inner and outer sizes are equal, so the pane has no border to allow for.
        yAxisPane.innerWidth = yAxisPane.width = 900;
        yAxis.setWidth(900);
        yAxis.setHeight(height);
        yAxis.setScaleWidth(900);
        xAxisPane.innerHeight = xAxisPane.height = 600;
        xAxis.setWidth(width);
        xAxis.setHeight(600);
        xAxis.setScaleWidth(20000);
        xAxis.setScaleHeight(600);
        volumePane.visible = withVolume;
        volumePane.height = 1500;
        volume.setVisible(withVolume);
        volume.setWidth(width);
        volume.setHeight(1500);
        volume.setScaleWidth(20000);
        volume.setScaleHeight(5000);
        volumeYAxis.setWidth(900);
        volumeYAxis.setHeight(1500);
        volumeYAxis.setScaleWidth(900);
        volumeYAxis.setScaleHeight(5000);
        printer.setWidth(width);
        printer.setHeight(height);
        printer.setScaleWidth(20000);
        printer.setScaleHeight(20000);
        // Comes last because it works on the surfaces as sized and scaled above.
        ChartDisplayHost::fitLogicalExtents(all());
    }
    // The pointers lead into this object, which must outlive whatever is bound to them. The
    // printer is not among them; BuiltChart passes it to bind() separately.
    ChartSurfaces all()
    {
        return {&chart, &yAxis, &xAxis, &volume, &volumeYAxis, &viewport, &xAxisPane, &yAxisPane, &volumePane};
    }
};

// Lines handed over by the trend-line search.
class RecordedLines : public IChartLineDrawing
{
public:
    struct Line
    {
        int32_t column;
        double price;
        int32_t length;
    };
    std::vector<Line> lines;
    bool saved = false;
    int drawn = 0;
    int loaded = 0;
    bool SavedLinesExist(const ChartLineKey &) override { return saved; }
    // Drops the lines of an earlier search but leaves drawn and loaded counting, so these add up
    // over repeated displays.
    void Setup(const ChartLineKey &, clsGrid &, DrawSurface *) override { lines.clear(); }
    void AddLine(int32_t column, double price, int32_t length) override { lines.push_back({column, price, length}); }
    void DrawLines() override { ++drawn; }
    void LoadLines() override { ++loaded; }
    void ClearLines() override {}
    void PrintLines(clsChartPage &, bool) override {}
};

// One chart built from closes on a fixed box, and its display bound to test surfaces.
struct BuiltChart
{
    OneChartList list;
    NoRows rows;
    BarsProvider provider;
    clsBoxSetting box;
    clsChart chart;
    TestSurfaces surfaces;
    ChartDisplayHost host;
    // Declared after the chart, surfaces and host, so it is built after them and destroyed before
    // them.
    ChartDisplay display{chart};

    explicit BuiltChart(double boxValue = 1, int32_t reversal = 3)
    {
        // The grid paper cache and the abort flag are shared by the whole process; resetting them
        // keeps one test's state out of the next.
        GridPaper::ResetCache();
        CorvaneGen::gbAbort = false;
        list.fields[ChartField::HardId] = Variant(7.0);
        list.fields[ChartField::SoftId] = Variant(7.0);
        list.fields[ChartField::Code] = Variant(QStringLiteral("ABC"));
        list.fields[ChartField::Name] = Variant(QStringLiteral("Abc Ltd"));
        box.InitialiseWithoutInterface(clsBoxSetting::Primary, false);
        ValueRow row;
        // The box value is held in ten-thousandths: 1 becomes 10000 and 0.25 becomes 2500. The
        // cast truncates, so finer fractions are lost.
        row.columns[BoxColumns::nBoxValue] = static_cast<int>(boxValue * 10000);
        box.LoadValue(row);
        m_reversal = reversal;
        ChartModelOptions options;
        chart.setOptions(options);
        chart.setServices(&provider, &rows);
        chart.Initialise(false, 0, false);
        display.bind(surfaces.all(), &host, &surfaces.printer);
        ChartDrawingOptions drawing;
        display.setOptions(drawing);
    }
    // Closes one a day from the first date, each with the volume given (or 100).
    void load(const std::vector<double> &closes, double firstDay = day(2024, 1, 2),
              const std::vector<double> &volumes = {}, double step = 1)
    {
        double date = firstDay;
        for (size_t i = 0; i < closes.size(); ++i) {
            PriceBar bar;
            bar.date = date;
            bar.close = closes[i];
            // A short volume list is topped up: three closes with volumes {500} give 500, 100,
            // 100.
            bar.volume = i < volumes.size() ? volumes[i] : 100;
            // Bars are appended, so a second load() continues with the earlier bars still in
            // front.
            provider.bars.push_back(bar);
            date += step;
        }
        int32_t rsId = 0;
        QString rsCode;
        chart.InitialiseChart(list, &box, m_reversal, 0, 0, rsId, rsCode, false);
        chart.LoadChart(0, 0);
    }
    void show(bool autoZoom = false, int32_t zoom = 100)
    {
        display.DisplayChart(0, 1, false, false, autoZoom, zoom);
    }

private:
    int32_t m_reversal = 3;
};

} // namespace DrawingTest
