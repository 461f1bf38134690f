#include "ChartDrawingFixture.h"

#include "charting/chart/drawing/DrawingMath.h"
#include "tests/support/TestEnvironment.h"
#include "platform/runtime/Clock.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <map>

using namespace DrawingTest;

namespace {

// The boxes found on the chart surface: column -> box values from the bottom, "X" or "O".
struct DrawnBox
{
    int32_t column;
    float value;
    char kind;
    bool operator==(const DrawnBox &o) const { return column == o.column && value == o.value && kind == o.kind; }
};

void PrintTo(const DrawnBox &b, std::ostream *os)
{
    *os << "column " << b.column << " value " << b.value << " '" << b.kind << "'";
}

std::vector<DrawnBox> drawnBoxes(BuiltChart &c)
{
    std::vector<DrawnBox> boxes;
    const double s = c.display.grid().msngSquareSize;
    const double h = c.surfaces.chart.scaleHeight();
    const double inset = 0.1 * s;
    for (const DrawSurface::Item &item : c.surfaces.chart.items()) {
        char kind = 0;
        double top = item.y1 - inset;
        if (item.shape == DrawSurface::Shape::Text) {
            kind = item.text.at(0).toLatin1();
            top = item.y1;       // markers stand at the square's top
        } else if (item.shape == DrawSurface::Shape::Ellipse)
            kind = 'O';
        else if (item.shape == DrawSurface::Shape::Line && item.x1 < item.x2 && item.y1 < item.y2)
            kind = 'X';
        if (!kind)
            continue;
        const int32_t column = static_cast<int32_t>(std::floor(item.x1 / s)) + 1;
        const int32_t square = static_cast<int32_t>(std::lround((h - top) / s));
        boxes.push_back({column, c.display.grid().GetValueFromSquareNo(square), kind});
    }
    return boxes;
}

std::vector<DrawnBox> column(int32_t col, char kind, int from, int to)
{
    std::vector<DrawnBox> boxes;
    const int step = from <= to ? 1 : -1;
    for (int v = from;; v += step) {
        boxes.push_back({col, static_cast<float>(v), kind});
        if (v == to)
            break;
    }
    return boxes;
}

class ChartDisplayTest : public testing::Test
{
protected:
    TestEnvironment env;
};

TEST_F(ChartDisplayTest, BoxesStandInTheirColumnsAndSquares)
{
    BuiltChart c;
    c.load({10, 15, 11, 16, 12, 17});
    c.show();
    std::vector<DrawnBox> expected;
    // The first box carries the month of the first bar (January).
    expected.push_back({6, 10, '1'});
    for (const auto &part : {column(6, 'X', 11, 15), column(7, 'O', 14, 11), column(8, 'X', 12, 16),
                             column(9, 'O', 15, 12), column(10, 'X', 13, 17)})
        expected.insert(expected.end(), part.begin(), part.end());
    // The model's closing gap marker stands right of the last column at the last price.
    expected.push_back({11, 17, '?'});
    const std::vector<DrawnBox> boxes = drawnBoxes(c);
    ASSERT_EQ(boxes.size(), expected.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(boxes[i].column, expected[i].column);
        EXPECT_EQ(boxes[i].value, expected[i].value);
        EXPECT_EQ(boxes[i].kind, expected[i].kind);
    }
    EXPECT_FALSE(c.display.noPoints());
    // Drawing columns are one less than chart columns: column 6's boxes start at 5 squares.
    EXPECT_EQ(c.display.currentColumn(), 9);
    // The last box of each drawing column, in squares from the bottom (square 1 holds 5).
    EXPECT_EQ(c.display.columnFocusSquare(5), 11);
    EXPECT_EQ(c.display.columnFocusSquare(6), 7);
    EXPECT_EQ(c.display.columnFocusSquare(9), 13);
    EXPECT_EQ(c.display.columnFocusSquare(10), 0);
}

} // namespace

namespace {

std::vector<const DrawSurface::Item *> itemsOf(const DrawSurface &surface, DrawSurface::Shape shape)
{
    std::vector<const DrawSurface::Item *> found;
    for (const DrawSurface::Item &item : surface.items())
        if (item.shape == shape)
            found.push_back(&item);
    return found;
}

TEST_F(ChartDisplayTest, NarrowSquaresDrawBoxesAsCharacters)
{
    BuiltChart wide;
    wide.load({10, 15, 11, 16, 12, 17});
    wide.show();
    EXPECT_FALSE(wide.display.textRequired());
    EXPECT_EQ(wide.display.IsRedrawRequired(), false);

    BuiltChart narrow;
    narrow.surfaces = TestSurfaces(3000, 2000);
    narrow.display.bind(narrow.surfaces.all(), &narrow.host, &narrow.surfaces.printer);
    narrow.load({10, 15, 11, 16, 12, 17});
    narrow.show();
    EXPECT_TRUE(narrow.display.textRequired());
    const auto texts = itemsOf(narrow.surfaces.chart, DrawSurface::Shape::Text);
    ASSERT_EQ(texts.size(), 25u);
    EXPECT_EQ(texts[1]->text, QStringLiteral("X"));
    // Characters take the month colour; markers stand at the top of their square.
    EXPECT_EQ(texts[1]->textColor, 0);
    EXPECT_FLOAT_EQ(static_cast<float>(texts[1]->textSize),
                    static_cast<float>(narrow.display.grid().msngSquareSize * 0.65));
}

TEST_F(ChartDisplayTest, BoxColoursFollowTheOptions)
{
    struct Case
    {
        const char *name;
        bool colorOn, lastDays, printSettings, printInColor;
        int32_t x, o;
    };
    const Case cases[] = {
        {"colours on", true, false, false, false, 0xFF0000, 0x0000FF},
        {"colours off", false, false, false, false, 0, 0},
        {"last days", true, true, false, false, 0xC000, 0xC000},
        {"last days need colours on", false, true, false, false, 0, 0},
        {"printed in black", true, true, true, false, 0, 0},
        {"printed in colour", true, false, true, true, 0xFF0000, 0x0000FF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every bar lies in the last days when the day before the first bar is today.
        Clock::setFixed(QDateTime(QDate(2024, 1, 1), QTime(12, 0)));
        BuiltChart chart;
        ChartDrawingOptions options;
        options.bColorOn = c.colorOn;
        options.bColorLastXDaysOn = c.lastDays;
        options.bPrintInColor = c.printInColor;
        chart.display.setOptions(options);
        chart.load({10, 15, 11, 16, 12, 17});
        chart.display.DisplayChart(0, 1, c.printSettings, false, false, 100, c.printSettings);
        Clock::setFixed(std::nullopt);
        DrawSurface &surface = c.printSettings ? chart.surfaces.printer : chart.surfaces.chart;
        const auto ellipses = itemsOf(surface, DrawSurface::Shape::Ellipse);
        ASSERT_FALSE(ellipses.empty());
        EXPECT_EQ(ellipses.front()->penColor, c.o);
        bool sawX = false;
        for (const DrawSurface::Item &item : surface.items()) {
            if (item.shape == DrawSurface::Shape::Line && item.x1 < item.x2 && item.y1 < item.y2) {
                EXPECT_EQ(item.penColor, c.x);
                sawX = true;
                break;
            }
        }
        EXPECT_TRUE(sawX);
    }
}

TEST_F(ChartDisplayTest, FillFractionFollowsTheMarkerText)
{
    BuiltChart c;
    c.load({10, 15, 11, 16, 12, 17});
    c.show();
    const double s = c.display.grid().msngSquareSize;
    // The month marker "1" is drawn 0.7 of a square: its text starts 0.15 squares in.
    const auto texts = itemsOf(c.surfaces.chart, DrawSurface::Shape::Text);
    ASSERT_FALSE(texts.empty());
    const double left = DrawingMath::rnd(5 * s);
    EXPECT_EQ(texts.front()->text, QStringLiteral("1"));
    EXPECT_EQ(texts.front()->x1, DrawingMath::rnd(left + static_cast<float>(0.15 * s)) + DrawingMath::rnd(static_cast<float>(0.15 * s)));
    EXPECT_EQ(ChartDisplay::GetMonthChar(day(2024, 12, 3)), QStringLiteral("C"));
    EXPECT_EQ(ChartDisplay::GetMonthChar(day(2024, 3, 31)), QStringLiteral("3"));
}

TEST_F(ChartDisplayTest, NewMonthPrintsItsCharacterInTheFirstBoxDrawn)
{
    BuiltChart c;
    // Ten days a step: the fourth close falls in February.
    c.load({10, 15, 11, 16, 12, 17}, day(2024, 1, 2), {}, 10);
    c.show();
    QStringList texts;
    for (const DrawSurface::Item *item : itemsOf(c.surfaces.chart, DrawSurface::Shape::Text))
        texts.append(item->text);
    EXPECT_TRUE(texts.contains(QStringLiteral("2")));
    EXPECT_TRUE(texts.contains(QStringLiteral("1")));
}

TEST_F(ChartDisplayTest, VolumeBarsStandUnderTheirColumns)
{
    BuiltChart c;
    c.load({10, 15, 11, 16, 12, 17}, day(2024, 1, 2), {100, 100, 300, 100, 50, 50});
    c.show();
    const double s = c.display.grid().msngSquareSize;
    const auto lines = itemsOf(c.surfaces.volume, DrawSurface::Shape::Line);
    std::map<int32_t, const DrawSurface::Item *> bars;
    for (const DrawSurface::Item *line : lines)
        if (line->x1 == line->x2 && line->penWidth > 0)
            bars[static_cast<int32_t>(std::floor(line->x1 / s)) + 1] = line;
    // Columns 5 to the last, the bar 0.6 of a square into its column.
    ASSERT_EQ(bars.size(), 6u);
    const int32_t pane = 5000;    // the pane shows the whole volume surface
    const int32_t full = DrawingMath::rnd(pane * 0.95);
    const auto &tallest = bars.at(7);   // the third bar's 300 built column 7
    EXPECT_EQ(tallest->x1, DrawingMath::rnd((7 - 1 + 0.6) * s));
    EXPECT_EQ(tallest->y2, pane);
    EXPECT_EQ(tallest->y1, pane - full);
    EXPECT_EQ(bars.at(5)->y1, pane);     // column 5 holds no volume
    EXPECT_EQ(c.display.volumeScaleMax(), c.chart.store().maxColumnVolume);
    EXPECT_EQ(tallest->penWidth, DrawingMath::rnd(s / 3));
    // The axis labels the scale from 0.
    const auto labels = itemsOf(c.surfaces.volumeYAxis, DrawSurface::Shape::Text);
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels.front()->text, QStringLiteral("0 "));
}

TEST_F(ChartDisplayTest, VolumeZoomClipsTheTallestColumns)
{
    BuiltChart c;
    std::vector<double> closes;
    std::vector<double> volumes;
    for (int i = 0; i < 30; ++i) {
        closes.push_back(i % 2 == 0 ? 10 : 14);
        volumes.push_back(100 + i);
    }
    c.load(closes, day(2024, 1, 2), volumes);
    c.display.setVolumeZoom(0.1);
    c.show();
    const int32_t columns = c.chart.lastColumn();
    const int32_t k = DrawingMath::rnd((columns - 4) * 0.1 + 0.4999);
    ASSERT_GE(k, 2);
    std::vector<double> sorted(c.chart.store().columnVolume.begin() + 1,
                               c.chart.store().columnVolume.begin() + columns + 1);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(c.display.volumeScaleMax(), sorted[static_cast<size_t>(columns - k - 1)]);
    // Clipped bars carry a horizontal mark half a square below their top.
    int marks = 0;
    for (const DrawSurface::Item *line : itemsOf(c.surfaces.volume, DrawSurface::Shape::Line))
        if (line->y1 == line->y2 && line->x1 != line->x2)
            ++marks;
    EXPECT_EQ(marks, k);

    c.display.setVolumeZoom(0.78);
    c.display.AdjustVolumeZoom(true);
    EXPECT_DOUBLE_EQ(c.display.volumeZoom(), 0.8);
    const size_t drawn = c.surfaces.volume.items().size();
    c.display.AdjustVolumeZoom(true);          // at the limit: nothing redrawn
    EXPECT_EQ(c.surfaces.volume.items().size(), drawn);
    c.display.setVolumeZoom(0);
    c.display.AdjustVolumeZoom(false);
    EXPECT_DOUBLE_EQ(c.display.volumeZoom(), 0);
}

TEST_F(ChartDisplayTest, VolumeLabelsAreShort)
{
    struct Case
    {
        float value;
        const char *text;
    };
    const Case cases[] = {
        {0, "0"}, {7.5f, "7.5"}, {12, "12"}, {999, "999"}, {999.96f, "1000"}, {9.99f, "10.0"},
        {1000, "1.0k"}, {1500, "1.5k"}, {25000, "25k"}, {1000000, "1.0m"}, {2500000, "2.5m"},
        {3.0e15f, "3.0x"}, {-5, "-5.0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ChartDisplay::FormatVolumeYAxisValue(c.value), QString::fromLatin1(c.text));
    }
}

TEST_F(ChartDisplayTest, PositionsMapToColumnsAndBoxValues)
{
    BuiltChart c;
    EXPECT_EQ(c.display.MinimumZoom(), 100);        // no points yet
    c.load({10, 15, 11, 16, 12, 17});
    c.show();
    const float s = static_cast<float>(c.display.grid().msngSquareSize);
    EXPECT_EQ(c.display.GetBoxColumn(0), 1);
    EXPECT_EQ(c.display.GetBoxColumnOld(0), 0);
    EXPECT_EQ(c.display.GetBoxColumn(5 * s), 6);      // a boundary belongs to the right
    EXPECT_EQ(c.display.GetBoxColumnOld(5 * s), 5);
    const float h = static_cast<float>(c.surfaces.chart.scaleHeight());
    EXPECT_EQ(c.display.GetBoxValue(h - 5.5f * s), 10.0);   // square 6 holds 10
    // Above the ladder's top square the grid answers 0, as its square lookup does.
    EXPECT_EQ(c.display.GetBoxValue(-2 * s), 0.0);
    // Squares of about 129 twips at zoom 100: no zoom is needed to reach 30 twips.
    EXPECT_EQ(c.display.MinimumZoom(), 100);
}

TEST_F(ChartDisplayTest, AutomaticZoomEnlargesToTheWantedBoxSize)
{
    BuiltChart c;
    ChartDrawingOptions options;
    options.fChartBoxDisplaySize = 4;            // 200 twips
    c.display.setOptions(options);
    c.load({10, 15, 11, 16, 12, 17});
    c.show(true);
    const double fitted = 9000 * c.display.grid().msngSquareSize / c.surfaces.chart.scaleWidth();
    EXPECT_EQ(c.display.Zoom(), DrawingMath::rnd(200 / fitted * 100));
    EXPECT_EQ(c.surfaces.chart.width(), DrawingMath::rnd(9000.0 * c.display.Zoom() / 100));

    BuiltChart small;
    options.fChartBoxDisplaySize = 1;            // 50 twips: the fitted squares are larger
    small.display.setOptions(options);
    small.load({10, 15, 11, 16, 12, 17});
    small.show(true);
    EXPECT_EQ(small.display.Zoom(), 100);
}

TEST_F(ChartDisplayTest, FocusScrollShowsTheLastColumnsAndCentresTheirBoxes)
{
    BuiltChart c;
    c.load({10, 15, 11, 16, 12, 17});
    c.show();
    c.display.AutoFocusScroll();
    // Every column fits: no horizontal scroll.
    EXPECT_EQ(c.surfaces.viewport.scrollLeft, 0);
    const double w = 9000 * c.display.grid().msngSquareSize / c.surfaces.chart.scaleWidth();
    const int32_t rows = static_cast<int32_t>(std::floor(6000 / w)) - 7;
    // Band 7 .. 13 (drawing columns 5 to 9), raised by half the spare rows.
    const int32_t top = 13 + (rows - 6) / 2;
    EXPECT_EQ(c.surfaces.viewport.scrollTop, DrawingMath::rnd(6000 - w * (top + 2)));
}

// The view scrolled to the last boxes never starts inside a price label of the y axis, which
// it would show cut in half: it starts at that label's top, however far the chart can scroll.
TEST_F(ChartDisplayTest, FocusScrollShowsThePriceLabelAtTheTopWhole)
{
    for (double viewHeight : {5950.0, 5800.0, 5500.0, 5000.0, 4500.0, 4000.0, 3500.0, 3000.0}) {
        SCOPED_TRACE(viewHeight);
        BuiltChart c;
        c.load({10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 19, 20, 23, 24});
        c.show();
        c.surfaces.viewport.height = viewHeight;
        c.display.AutoFocusScroll();
        const double shownTop = std::min<double>(c.surfaces.viewport.scrollTop, 6000 - viewHeight);
        double labelHeight = 0;
        const std::vector<clsGrid::PriceLabel> labels = c.display.grid().PriceLabels(false, &labelHeight);
        ASSERT_FALSE(labels.empty());
        const double twipsPerUnit = c.surfaces.yAxis.height() / c.surfaces.yAxis.scaleHeight();
        for (const clsGrid::PriceLabel &label : labels) {
            const double top = label.top * twipsPerUnit;
            EXPECT_FALSE(shownTop > top + 0.5 && shownTop < top + labelHeight * twipsPerUnit - 0.5)
                << "row " << label.row << " from " << top << " under a view from " << shownTop;
        }
    }
}

TEST_F(ChartDisplayTest, ChartWithoutColumnsExplainsWhy)
{
    BuiltChart empty;
    empty.load({});
    empty.show();
    EXPECT_EQ(empty.chart.lastColumn(), 0);
    EXPECT_TRUE(empty.display.noPoints());
    ASSERT_TRUE(empty.host.errorShown());
    EXPECT_TRUE(empty.host.errorText().startsWith(QStringLiteral("This chart cannot be displayed because no data")));
    EXPECT_TRUE(empty.surfaces.chart.items().empty());
    EXPECT_EQ(empty.surfaces.chart.finishCount(), 1);
}

TEST_F(ChartDisplayTest, AbortLeavesTheSurfacesEmptyAndSaysSo)
{
    BuiltChart c;
    c.load({10, 15, 11, 16, 12, 17});
    CorvaneGen::gbAbort = true;
    c.show();
    CorvaneGen::gbAbort = false;
    EXPECT_TRUE(c.surfaces.chart.items().empty());
    EXPECT_EQ(c.surfaces.chart.finishCount(), 0);
    EXPECT_TRUE(c.display.noPoints());
    EXPECT_EQ(c.host.errorText(), QStringLiteral("This chart cannot be displayed because the operation was aborted."));

    c.show();
    EXPECT_FALSE(c.host.errorShown());
    EXPECT_FALSE(c.surfaces.chart.items().empty());
}

TEST_F(ChartDisplayTest, PrinterPassDrawsTheViewOnThePageWithItsBorder)
{
    BuiltChart c;
    c.load({10, 15, 11, 16, 12, 17});
    c.show();
    const size_t screenItems = c.surfaces.chart.items().size();
    c.display.DisplayChart(0, 1, true, false, false, c.display.Zoom(), true);
    EXPECT_EQ(c.surfaces.chart.items().size(), screenItems);      // the screen keeps its chart
    const auto &page = c.surfaces.printer.items();
    ASSERT_FALSE(page.empty());
    const DrawSurface::Item &border = page.back();
    EXPECT_EQ(border.shape, DrawSurface::Shape::Rectangle);
    EXPECT_EQ(border.x1, c.display.page().yAxisWidth());
    EXPECT_EQ(c.surfaces.printer.finishCount(), 1);
    // Every mapped box lies in the chart band.
    for (const DrawSurface::Item &item : page) {
        if (item.shape != DrawSurface::Shape::Ellipse)
            continue;
        EXPECT_GE(item.x1, c.display.page().yAxisWidth());
        EXPECT_LE(item.y2, c.display.page().chartHeight());
    }
    c.display.SetForPrinter(false, false);
    EXPECT_FALSE(c.display.page().forPrinter());
}

} // namespace

namespace {

TEST_F(ChartDisplayTest, AutomaticTrendLinesFollowTheSignals)
{
    BuiltChart c;
    RecordedLines lines;
    c.display.setOverlays(&lines, nullptr, nullptr);
    // The third column's 16 tops the first column's 15: a buy signal. The line starts one box
    // under the lowest point before it and is broken by the O column that reaches 12.
    c.load({10, 15, 11, 16, 12, 17});
    c.show();
    ASSERT_EQ(lines.lines.size(), 1u);
    EXPECT_EQ(lines.lines[0].column, 7);
    EXPECT_EQ(lines.lines[0].price, 9);
    EXPECT_EQ(lines.lines[0].length, 2);
    EXPECT_EQ(lines.drawn, 1);

    lines.saved = true;         // saved lines win unless the override is on
    c.show();
    EXPECT_TRUE(lines.lines.empty());
    EXPECT_EQ(lines.loaded, 1);

    BuiltChart noSignal;
    noSignal.display.setOverlays(&lines, nullptr, nullptr);
    noSignal.load({10, 15, 11, 14, 12});
    noSignal.show();
    EXPECT_TRUE(lines.lines.empty());
}

TEST_F(ChartDisplayTest, MovingAverageIsAPolylineThroughTheColumnEdges)
{
    BuiltChart c;
    MovingAverageList averages;
    averages.Items.push_back({2, 1, 0x00FF00});
    c.display.setOverlays(nullptr, nullptr, &averages);
    c.load({10, 15, 11, 16, 12, 17, 13, 18});
    c.show();
    const std::vector<float> series = c.chart.SetupMovingAverage(2, 1);
    const double s = c.display.grid().msngSquareSize;
    std::vector<const DrawSurface::Item *> drawn;
    for (const DrawSurface::Item &item : c.surfaces.chart.items())
        if (item.shape == DrawSurface::Shape::Line && item.penColor == 0x00FF00)
            drawn.push_back(&item);
    size_t pairs = 0;
    for (size_t i = 2; i < series.size(); ++i)
        if (series[i - 1] != 0 && series[i] != 0) {
            ASSERT_LT(pairs, drawn.size());
            EXPECT_EQ(drawn[pairs]->x2, DrawingMath::rnd(i * s));
            EXPECT_EQ(drawn[pairs]->y2, DrawingMath::rnd(c.display.grid().GetTopFromSquareNo(series[i])));
            ++pairs;
        }
    EXPECT_GT(pairs, 0u);
    EXPECT_EQ(drawn.size(), pairs);

    averages.Show = false;        // a price chart follows Show, not ShowRS
    c.show();
    for (const DrawSurface::Item &item : c.surfaces.chart.items())
        EXPECT_NE(item.penColor, 0x00FF00);
}

// The control's panes laid out in one picture: the Y axis left of the chart, the volume pane
// and the X axis under it.
QImage composedPicture(BuiltChart &c, int pixelsPerSquare = 12)
{
    const double squares = c.surfaces.chart.scaleWidth() / c.display.grid().msngSquareSize;
    const int chartWidth = static_cast<int>(squares * pixelsPerSquare);
    const int chartHeight = static_cast<int>(chartWidth * c.surfaces.chart.height() / c.surfaces.chart.width());
    const int axisWidth = 70;
    const int volumeHeight = 90;
    const int xAxisHeight = 50;
    QImage image(axisWidth + chartWidth, chartHeight + volumeHeight + xAxisHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    c.surfaces.yAxis.render(painter, QRectF(0, 0, axisWidth, chartHeight));
    c.surfaces.chart.render(painter, QRectF(axisWidth, 0, chartWidth, chartHeight));
    c.surfaces.volumeYAxis.render(painter, QRectF(0, chartHeight, axisWidth, volumeHeight));
    c.surfaces.volume.render(painter, QRectF(axisWidth, chartHeight, chartWidth, volumeHeight));
    c.surfaces.xAxis.render(painter, QRectF(axisWidth, chartHeight + volumeHeight, chartWidth, xAxisHeight));
    painter.end();
    return image;
}

TEST_F(ChartDisplayTest, PictureShowsBlueXsAndRedOs)
{
    BuiltChart c;
    std::vector<double> closes;
    std::vector<double> volumes;
    double price = 20;
    for (int i = 0; i < 120; ++i) {
        price += (i / 7) % 2 == 0 ? 1.3 : -1.1;
        closes.push_back(price);
        volumes.push_back(1000 + 37 * (i % 11));
    }
    c.load(closes, day(2023, 11, 1), volumes, 2);
    c.show();
    const QImage image = composedPicture(c);
    if (!qEnvironmentVariableIsEmpty("CORVANE_SAVE_CHART_PNG"))
        image.save(qEnvironmentVariable("CORVANE_SAVE_CHART_PNG"));
    int blue = 0;
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            blue += colour == QColor(0, 0, 255);
            red += colour == QColor(255, 0, 0);
        }
    EXPECT_GT(blue, 100);
    EXPECT_GT(red, 100);

    // The printed page of the same view, the axes and the volume laid out around the chart.
    c.surfaces.viewport.width = 5000;
    c.surfaces.viewport.scrollTop = 1500;
    c.display.DisplayChart(0, 1, true, false, false, c.display.Zoom(), true);
    const QImage page = c.surfaces.printer.toImage(900, 900 * c.surfaces.printer.scaleHeight() / c.surfaces.printer.scaleWidth());
    if (!qEnvironmentVariableIsEmpty("CORVANE_SAVE_PAGE_PNG"))
        page.save(qEnvironmentVariable("CORVANE_SAVE_PAGE_PNG"));
    c.display.SetForPrinter(false, false);
}

} // namespace

namespace {

TEST_F(ChartDisplayTest, ZoomRedrawsOnlyWhenTheBoxModeChanges)
{
    BuiltChart c;
    c.load({10, 15, 11, 16, 12, 17});
    c.show();
    const double s = c.display.grid().msngSquareSize;
    // 51 twips a square: still shapes; 50 twips: characters.
    c.surfaces.chart.setWidth(51 * c.surfaces.chart.scaleWidth() / s);
    EXPECT_FALSE(c.display.IsRedrawRequired());
    const int finished = c.surfaces.chart.finishCount();
    c.display.RedrawIfRequired();
    EXPECT_EQ(c.surfaces.chart.finishCount(), finished);
    c.surfaces.chart.setWidth(50 * c.surfaces.chart.scaleWidth() / s);
    EXPECT_TRUE(c.display.IsRedrawRequired());
    c.display.RedrawIfRequired();
    EXPECT_EQ(c.surfaces.chart.finishCount(), finished + 1);
    EXPECT_TRUE(c.display.textRequired());
}

TEST_F(ChartDisplayTest, OneBoxReversalAfterASingleBoxStaysInItsColumn)
{
    BuiltChart c(1, 0);
    c.load({10, 14, 13, 16, 12});
    c.show();
    // The single O of column 7 is followed by X boxes in the same column; after those the
    // next reversal opens column 8.
    std::vector<DrawnBox> expected{{6, 10, '1'}};
    for (const auto &part : {column(6, 'X', 11, 14), column(7, 'O', 13, 13), column(7, 'X', 14, 16),
                             column(8, 'O', 15, 12)})
        expected.insert(expected.end(), part.begin(), part.end());
    expected.push_back({9, 12, '?'});
    const std::vector<DrawnBox> boxes = drawnBoxes(c);
    ASSERT_EQ(boxes.size(), expected.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(boxes[i], expected[i]);
    }
}

} // namespace

namespace {

// A second pass on the same model (resize, refresh, printing) draws what the first drew: no
// marker left over from the end of the first pass takes the place of an X or O.
TEST_F(ChartDisplayTest, SecondPassDrawsTheSameBoxes)
{
    struct Case { std::vector<double> closes; double step; };
    const Case cases[] = {
        {{10, 15, 11, 16, 12, 17}, 1},
        {{10, 15, 11, 16, 12, 17}, 10},
        {{10, 15, 11, 16, 12, 17, 17}, 40},
        {{20, 12, 18, 11, 19, 13, 13.5}, 17},
        {{22, 25, 25, 20, 23, 24, 25}, 20},   // the last move adds no box: its period text waits
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.step);
        BuiltChart chart;
        chart.load(c.closes, day(2024, 1, 2), {}, c.step);
        chart.show();
        const std::vector<DrawnBox> first = drawnBoxes(chart);
        chart.show();
        EXPECT_EQ(drawnBoxes(chart), first);
    }
}

} // namespace
