/*
 * Checks how a price range becomes a grid of equal squares. Setup rounds the range to the ladder's
 * steps, adds rows below it, picks a margin and derives the square size from the surface, and the
 * conversions between value, square number and position rest on these results. The drawing tests
 * then read the recorded items to see which lines, ticks and labels came out. The ladder is shared
 * with the model, and the grid works on that model, so both must be in place before Setup runs.
 * Label patterns are also checked directly, without any surface.
 */
#include "ChartDrawingFixture.h"

#include "charting/chart/ChartGridModel.h"
#include "charting/chart/clsGridPaper.h"
#include "charting/chart/drawing/ChartDisplayHost.h"
#include "charting/chart/drawing/DrawingMath.h"
#include "charting/chart/drawing/clsChartPage.h"
#include "charting/chart/drawing/clsGrid.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <map>
#include <vector>

using namespace DrawingTest;

namespace {

// A grid over a fixed box on the standard test surfaces, drawing through a screen page.
struct GridFixture
{
    std::shared_ptr<clsGridPaper> ladder = std::make_shared<clsGridPaper>();
    ChartGridModel model;
    TestSurfaces s;
    clsChartPage page;
    // The grid is built on the model, so the model has to be declared before it.
    clsGrid grid{model};

    explicit GridFixture(double box = 1)
    {
        ladder->SetupSingleFixed(box);
        model.setLadder(ladder);
        page.Setup(false, s.all(), nullptr, 0, false);
        grid.Initialise(false, false, s.all());
    }
    void setup(double &min, double &max, int32_t columns = 7, bool bullishP = false, bool chartcraft = false)
    {
        // Both bounds are passed by reference and come back rounded, which is why callers hand in
        // variables and compare them afterwards.
        grid.Setup(min, max, columns, bullishP, s.all(), page, nullptr, chartcraft);
    }
};

// The fewer squares the range has, the wider the margin. With a minimum of 100 the grid starts at
// 95, so a maximum of 115 gives 20 squares and a margin of 30, while 135 gives 40 squares and a
// margin of 10.
TEST(clsGridTest, MarginFollowsTheNumberOfSquares)
{
    struct Case
    {
        double max;
        int32_t squares;
        int32_t margin;
    };
    for (const Case c : {Case{115, 20, 30}, Case{120, 25, 20}, Case{130, 35, 20}, Case{135, 40, 10}}) {
        SCOPED_TRACE(c.squares);
        GridFixture f;
        double min = 100;
        double max = c.max;
        f.setup(min, max, 7);
        EXPECT_EQ(f.grid.CountPoints(f.grid.gridMinPoint(), max), c.squares);
        EXPECT_EQ(f.grid.marginSquares(), c.margin);
        // 7 columns become 10, with the margin on each side.
        const double columnWidth = 20000.0 / (10 + 2 * c.margin);
        // The height carries the margin once and the width carries it twice. The smaller result
        // wins, so that the squares stay square and fit both ways.
        const double squareHeight = static_cast<double>(f.s.chart.scaleHeight()) / (c.squares + c.margin);
        EXPECT_FLOAT_EQ(static_cast<float>(f.grid.msngSquareSize), static_cast<float>(std::min(columnWidth, squareHeight)));
    }
}

// The minimum is first rounded down to a multiple of five boxes and then lowered by five boxes, or
// by four in chartcraft display. With a box of 1, 12 becomes 10 and then 5 or 6. With a box of 3,
// 15 stays and becomes 15 - 15 = 0 or 15 - 12 = 3.
TEST(clsGridTest, LadderStartsFiveBoxesBelowTheRoundedMinimumAndStopsAtZero)
{
    struct Case
    {
        const char *name;
        double box, min;
        bool chartcraft;
        double gridMin;
    };
    const Case cases[] = {
        {"five squares below", 1, 12, false, 5},
        {"four squares below in chartcraft display", 1, 12, true, 6},
        {"stops at zero", 3, 15, false, 0},
        {"chartcraft keeps the last positive value", 3, 15, true, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GridFixture f(c.box);
        double min = c.min;
        double max = c.min + 40 * c.box;
        f.setup(min, max, 7, false, c.chartcraft);
        EXPECT_DOUBLE_EQ(f.grid.gridMinPoint(), c.gridMin);
        EXPECT_FLOAT_EQ(f.grid.GetValueFromSquareNo(1), static_cast<float>(c.gridMin));
    }
}

TEST(clsGridTest, BullishPercentChartSpansZeroToHundredAndWidensTheSurface)
{
    GridFixture f(2);
    double min = 37;
    double max = 61;
    // Read before Setup, because Setup itself changes the surface's width.
    const double widthBefore = f.s.chart.width();
    f.setup(min, max, 200, true);
    // The range handed in is replaced: a bullish percent chart shows 0 to 100 whatever the data
    // spans.
    EXPECT_EQ(min, 0);
    EXPECT_EQ(max, 100);
    EXPECT_EQ(f.grid.marginSquares(), 5);
    EXPECT_FLOAT_EQ(f.grid.GetValueFromSquareNo(1), 0);
    // 200 columns would make the squares narrow: the surface grows sideways instead.
    EXPECT_GT(f.s.chart.width(), widthBefore);
    // The height holds the rows of 0 and of 100: 51 rows, the 100 % row at the surface's top.
    EXPECT_NEAR(f.grid.msngSquareSize, f.s.chart.scaleHeight() / 51.0, 1e-3);
    // With a box of 2 there are 50 steps from 0 to 100, and the row of 0 itself makes 51.
    EXPECT_EQ(f.grid.GetSquareNoFromValue(100), 51);
    EXPECT_NEAR(f.grid.GetTopFromValue(100), 0, 1);
    // Its label is printed whole, inside the axis, above the label of 90.
    f.grid.DrawYAxis(2, false);
    std::map<QString, double> labelTop;
    for (const DrawSurface::Item &item : f.s.yAxis.items())
        if (item.shape == DrawSurface::Shape::Text)
            labelTop[item.text] = item.y1;
    // The check must come before the lookups below, since operator[] on a map adds a missing label
    // with a top of 0, which would pass the next line.
    ASSERT_TRUE(labelTop.count(QStringLiteral("100.00")));
    EXPECT_GE(labelTop[QStringLiteral("100.00")], 0);
    EXPECT_LT(labelTop[QStringLiteral("100.00")], labelTop[QStringLiteral("90.00")]);

    // A zoom keeps that widening: the width follows the height's change.
    const double widened = f.s.chart.width();
    ChartDisplayHost host;
    host.SetZoom(f.s.all(), 100);
    EXPECT_EQ(f.s.chart.height(), f.s.viewport.height);
    EXPECT_EQ(f.s.chart.width(), widened);
    host.SetZoom(f.s.all(), 150);
    // 9000 is one and a half times the viewport's height, and the width grows by the same factor
    // from its widened value.
    EXPECT_EQ(f.s.chart.height(), 9000);
    EXPECT_EQ(f.s.chart.width(), DrawingMath::rnd(widened * 1.5));
    EXPECT_EQ(f.s.xAxis.width(), f.s.chart.width());
}

TEST(clsGridTest, ValuesSquaresAndPositionsConvert)
{
    GridFixture f;
    double min = 10;
    double max = 17;
    f.setup(min, max);
    EXPECT_EQ(min, 10);
    EXPECT_EQ(max, 20);
    const double s = f.grid.msngSquareSize;
    const double h = f.s.chart.scaleHeight();
    // The grid starts five boxes below 10, so square 1 holds 5 and square 6 holds 10.
    EXPECT_EQ(f.grid.GetSquareNoFromValue(10), 6);
    // Squares are numbered from the bottom and positions from the top, so a square's upper edge is
    // the height less its number of squares.
    EXPECT_DOUBLE_EQ(f.grid.GetTopFromValue(10), h - 6 * s);
    EXPECT_EQ(f.grid.GetTopFromValue(10.5), 0);          // between two ladder values: the top
    EXPECT_EQ(f.grid.GetTopFromValue(-1), h);
    // -1 and square 0 stand for each other as the place below the grid. A square number past the
    // last one gives the value 0 and the top position 0.
    EXPECT_EQ(f.grid.GetSquareNoFromValue(-1), 0);
    EXPECT_EQ(f.grid.GetValueFromSquareNo(0), -1);
    EXPECT_EQ(f.grid.GetValueFromSquareNo(f.grid.TotalSquares() + 1), 0);
    EXPECT_EQ(f.grid.GetTopFromSquareNo(static_cast<float>(f.grid.TotalSquares() + 5)), 0);
    // Columns count from 1, so five columns lie to the left of column 6.
    EXPECT_FLOAT_EQ(f.grid.GetLeftFromColumn(6), static_cast<float>(5 * s));
    EXPECT_EQ(f.grid.CountPoints(20, 10), f.grid.CountPoints(10, 20));
    // The model's scans number the squares as the drawing does.
    EXPECT_EQ(f.model.GetSquareNoFromValue(10), 6);
}

// The larger the value, the fewer decimals are shown: with four price decimals 5 keeps four, while
// 50 and 500 keep two. From 1234.5 the pattern has no decimals and ends in a blank. Halves round
// up, so 1234.5 reads 1235 and 0.5 without decimals reads 1.
TEST(clsGridTest, LabelFormatFollowsTheValueAndThePriceDecimals)
{
    struct Case
    {
        double value;
        int32_t decimals;
        const char *pattern;
        const char *label;
    };
    const Case cases[] = {
        {1234.5, 4, "0000 ", "1235 "},
        {0.5, 2, "0.00", "0.50"},
        {0.5, 6, ".00000", ".50000"},
        {0.5, 0, "0", "1"},
        {5, 4, "0.0000", "5.0000"},
        {50, 4, "0.00", "50.00"},
        {500, 4, "000.00", "500.00"},
        {105.125, 1, "000.0", "105.1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        const QString pattern = clsGrid::GetFormat(c.value, c.decimals);
        EXPECT_EQ(pattern, QString::fromLatin1(c.pattern));
        EXPECT_EQ(clsGrid::formatLabel(c.value, pattern), QString::fromLatin1(c.label));
    }
}

// On the printer, styles 0 and 1 draw both kinds of line, 2 only the major ones and 3 none.
TEST(clsGridTest, PrinterGridStylesChooseTheLinesDrawn)
{
    struct Case
    {
        int32_t style;
        bool minor;
        bool major;
    };
    for (const Case c : {Case{0, true, true}, Case{1, true, true}, Case{2, false, true}, Case{3, false, false}}) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(clsGrid::GetPenSettings(true, false, c.style).draw, c.minor);
        EXPECT_EQ(clsGrid::GetPenSettings(true, true, c.style).draw, c.major);
    }
    GridFixture f;
    double min = 10;
    double max = 17;
    f.setup(min, max);
    f.grid.Draw(true, 3);
    EXPECT_TRUE(f.s.chart.items().empty());
    f.grid.Draw(true, 2);
    for (const DrawSurface::Item &line : f.s.chart.items())
        EXPECT_EQ(line.penColor, 0);
    // Taken before the surface is cleared, for comparison with the screen's lines.
    const size_t majors = f.s.chart.items().size();
    f.s.chart.clear();
    f.grid.Draw(false, 2);
    // The screen does not follow style 2: the minor lines are drawn as well, and they far
    // outnumber the major ones.
    EXPECT_GT(f.s.chart.items().size(), 4 * majors);
    EXPECT_EQ(f.s.chart.items().front().penColor, 0x808080);   // the bottom line is major
}

TEST(clsGridTest, XAxisLabelsKeepTheirMinimumGap)
{
    GridFixture f;
    double min = 10;
    double max = 17;
    f.setup(min, max);
    // Set after Setup, which would otherwise work out its own size.
    f.grid.msngSquareSize = 100;      // 45 twips a square: labels need 3 columns apart
    f.model.XAxisSetYear(6, QStringLiteral("2024"));
    f.model.XAxisSetYear(7, QStringLiteral("2025"));
    f.model.XAxisSetYear(11, QStringLiteral("2026"));
    f.grid.DrawXAxis();
    QStringList texts;
    for (const DrawSurface::Item &item : f.s.xAxis.items())
        if (item.shape == DrawSurface::Shape::Text)
            texts.append(item.text);
    // Columns 6 and 7 are one apart, less than the three needed, so 2025 is left out; column 11 is
    // five away from 6 and is printed. The digits stand below each other, one per line.
    EXPECT_EQ(texts, QStringList({QStringLiteral("2\r\n0\r\n2\r\n4"), QStringLiteral("2\r\n0\r\n2\r\n6")}));
    EXPECT_EQ(f.s.xAxis.finishCount(), 1);
}

TEST(clsGridTest, YAxisLabelsEveryIntervalOfFiveSquares)
{
    GridFixture f;
    double min = 10;
    double max = 17;
    f.setup(min, max);
    f.grid.DrawYAxis(2, false);
    QStringList texts;
    int ticks = 0;
    for (const DrawSurface::Item &item : f.s.yAxis.items()) {
        if (item.shape == DrawSurface::Shape::Text)
            texts.append(item.text);
        else
            ++ticks;
    }
    // Each square has its tick, while only some of them carry a label.
    EXPECT_EQ(ticks, f.grid.YAxisSquares());
    // Squares 1, 1 + interval ... from the value 5; the label height decides the interval.
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.front(), QStringLiteral("5.00"));
    EXPECT_EQ(texts.at(1), QStringLiteral("10.00"));
}

// Labels on both sides of 10 with four price decimals would read "7.5000" beside "10.00": one
// axis reads in one number of decimals, enough for every label (7.50 needs one, 10.00 shows two).
TEST(clsGridTest, YAxisLabelsShareOneNumberOfDecimals)
{
    GridFixture f(0.5);
    double min = 7.5;
    double max = 14;
    f.setup(min, max);
    f.grid.DrawYAxis(4, false);
    QStringList texts;
    for (const DrawSurface::Item &item : f.s.yAxis.items())
        if (item.shape == DrawSurface::Shape::Text)
            texts.append(item.text);
    ASSERT_GE(texts.size(), 2) << texts.join(u' ').toStdString();
    // Both flags must end up true, or the range would not cross 10 and the test would prove
    // nothing about mixed patterns.
    bool below = false, above = false;
    for (const QString &text : texts) {
        const double value = QLocale().toDouble(text.trimmed());
        below = below || value < 10;
        above = above || value >= 10;
        // Counts the characters after the decimal point: 7.50 has four characters with the point
        // at index 1, which leaves 4 - 1 - 1 = 2.
        EXPECT_EQ(text.size() - text.indexOf(QLocale().decimalPoint()) - 1, 2) << text.toStdString();
    }
    EXPECT_TRUE(below && above) << texts.join(u' ').toStdString();

    // Patterns that already agree stay as they are; 1000 and over keep their own when all are.
    struct Case { std::vector<double> values; int32_t decimals; QStringList patterns; };
    // The rows fit one rule: the common number of decimals is the larger of what the values need
    // and the fewest that any value's own pattern shows. For 7.125 and 10 that is 3 against 2, so
    // three. For 995 with 1000 it is 0 against 0, so none, and the trailing blank goes as well.
    const Case cases[] = {
        {{5, 7.5, 10, 12.5}, 4, {QStringLiteral("0.00"), QStringLiteral("0.00"), QStringLiteral("0.00"), QStringLiteral("0.00")}},
        {{7.25, 10}, 4, {QStringLiteral("0.00"), QStringLiteral("0.00")}},
        {{7.125, 10}, 4, {QStringLiteral("0.000"), QStringLiteral("0.000")}},
        {{15, 20}, 4, {QStringLiteral("0.00"), QStringLiteral("0.00")}},
        {{995, 1000, 1005}, 2, {QStringLiteral("000"), QStringLiteral("0000"), QStringLiteral("0000")}},
        {{999.5, 1000, 1000.5}, 2, {QStringLiteral("000.0"), QStringLiteral("0000.0"), QStringLiteral("0000.0")}},
        {{1000, 2000}, 2, {QStringLiteral("0000 "), QStringLiteral("0000 ")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(clsGrid::AxisFormats(c.values, c.decimals), c.patterns) << c.values.front();
}

} // namespace

namespace {

TEST(clsGridTest, GridWithoutSurfacesIsTwentyThousandUnitsHigh)
{
    GridFixture f;
    double min = 12;
    double max = 17;
    f.grid.SetupWithoutInterface(min, max);
    // Never set up for display: no margin, the minimum stays on its five-box line.
    EXPECT_EQ(min, 10);
    EXPECT_EQ(max, 20);
    // The range from 10 to 20 has ten boxes, so each takes 20000 / 10 = 2000, and the upper edge
    // of square 1 lies at 20000 - 2000 = 18000.
    EXPECT_FLOAT_EQ(static_cast<float>(f.grid.msngSquareSize), 2000.0f);
    EXPECT_FLOAT_EQ(f.grid.GetValueFromSquareNo(1), 10);
    EXPECT_DOUBLE_EQ(f.grid.GetTopFromSquareNo(1), 18000);

    double displayMin = 12;
    double displayMax = 17;
    f.setup(displayMin, displayMax);
    // The first call wrote its rounded bounds back, so the raw ones are restored before the
    // second.
    min = 12;
    max = 17;
    f.grid.SetupWithoutInterface(min, max);
    EXPECT_EQ(min, 0);          // lowered by the display's margin of 30, held at 0
}

} // namespace
