/*
 * Checks how a chart page turns drawing calls into items on a surface, either the printer's, where
 * chart, axes and volume share one page, or the separate screen surfaces. Setup takes proportions
 * and bands from the surfaces, and SetSquareSize then works out the visible window that printer
 * drawing is mapped and cut to, so the tests run these calls again after changing a viewport or a
 * scale. The test surfaces record what was drawn, and the expected coordinates, pens and brushes
 * are compared with those records. The last tests cover the reporting of an empty window and the
 * numbering of quadrants.
 */
#include "ChartDrawingFixture.h"

#include "charting/chart/drawing/clsChartPage.h"
#include "charting/core/Errors.h"

#include <gtest/gtest.h>

using namespace DrawingTest;

namespace {

// A printer page whose chart band maps one to one onto the screen chart: 10000 x 8000 units,
// no axis bands, no volume, square size 1.
struct IdentityPage
{
    TestSurfaces s{10000, 8000, false};
    clsChartPage page;

    IdentityPage()
    {
        s.chart.setScaleWidth(10000);
        s.chart.setScaleHeight(8000);
        // The window is 60 smaller than the viewport in each direction, so 10060 by 8060 leaves
        // exactly the 10000 by 8000 of the chart. A viewport narrower than the chart would lose
        // another 240 and spoil the one to one mapping.
        s.viewport.width = 10060;
        s.viewport.height = 8060;
        s.yAxisPane.innerWidth = 0;
        s.xAxisPane.innerHeight = 0;
        s.printer.setScaleWidth(10000);
        page.Setup(true, s.all(), &s.printer, 0.2f, false);
        // The window is rounded to whole squares, so a square of 1 leaves it as it is.
        page.SetSquareSize(1);
    }
    const std::vector<DrawSurface::Item> &items() const { return s.printer.items(); }
};

// The chart is five times as high as wide, so a printer width of 9000 would ask for a height of
// 45000. The height is held at 30000 and the width shrinks with it: 30000 * 9000 / 45000 = 6000.
TEST(clsChartPageTest, PrinterLayoutKeepsTheScreenProportionsWithinTheExtentLimit)
{
    TestSurfaces s(9000, 6000, false);
    s.chart.setScaleWidth(9000);
    s.chart.setScaleHeight(45000);
    s.printer.setScaleWidth(9000);
    clsChartPage page;
    page.Setup(true, s.all(), &s.printer, 0.2f, false);
    EXPECT_EQ(s.printer.scaleHeight(), 30000);
    EXPECT_EQ(s.printer.scaleWidth(), 6000);
    EXPECT_EQ(page.chartWidth(), page.pageWidth() - page.yAxisWidth());
    EXPECT_EQ(page.chartHeight(), page.pageHeight() - page.xAxisHeight() - page.volumeHeight());
    EXPECT_FALSE(page.UsePrintSettings());
}

TEST(clsChartPageTest, PrinterLayoutGivesTheVolumeItsShare)
{
    TestSurfaces s(9000, 6000, true);
    clsChartPage page;
    page.Setup(true, s.all(), &s.printer, 0.25f, true);
    EXPECT_TRUE(page.UsePrintSettings());
    // The screen chart's height grows by the volume share before the page takes its shape.
    EXPECT_EQ(s.printer.scaleHeight(), 17777);    // 13333 / 0.75 of the width 20000
    EXPECT_EQ(page.xAxisHeight(), 1778);          // 600 of 6000 twips
    EXPECT_EQ(page.yAxisWidth(), 2000);           // 900 of 9000 twips
    EXPECT_EQ(page.volumeHeight(), 4000);         // a quarter of 17777 - 1778
    EXPECT_EQ(page.chartHeight(), 17777 - 1778 - 4000);

    // The same arguments with the first flag off give a screen page, which reports no print
    // settings although the last argument asks for them.
    clsChartPage screen;
    screen.Setup(false, s.all(), &s.printer, 0.25f, true);
    EXPECT_FALSE(screen.UsePrintSettings());
}

TEST(clsChartPageTest, VisibleWindowSnapsToWholeSquares)
{
    TestSurfaces s(9000, 4000, false);
    s.chart.setScaleWidth(9000);
    s.chart.setScaleHeight(4000);
    s.viewport.width = 6000;
    s.viewport.height = 4000;
    clsChartPage page;
    page.Setup(true, s.all(), &s.printer, 0, false);
    page.SetSquareSize(1);
    // 60 twips off both, and 240 more because the viewport is narrower than the surface.
    EXPECT_EQ(page.windowWidth(), 5700);
    EXPECT_EQ(page.windowHeight(), 3700);

    s.chart.setScaleHeight(5000);
    s.viewport.scrollLeft = 1500;
    // The surface is 4000 high while its scale now counts 5000, so a scroll position of 987.2
    // stands for 1234 in chart units.
    s.viewport.scrollTop = 1234.0 * 4000 / 5000;
    page.Setup(true, s.all(), &s.printer, 0, false);
    page.SetSquareSize(120);
    // The left edge snaps down from 1500 to 12 squares of 120. Rows are counted from the chart's
    // bottom: 5000 leaves 80 over after 41 squares, so the top edge can lie at 80 plus whole
    // squares, and 1234 snaps to 80 + 9 * 120 = 1160.
    EXPECT_EQ(page.windowLeft(), 1440);
    EXPECT_EQ(page.windowTop(), 1160);
    EXPECT_EQ(page.windowWidth() % 120, 0);
}

// Lines that cross the band are shortened to it, and lines wholly outside leave no item. A slanted
// line must keep its slope when cut: from (9000, 1000) to (11000, 3000) it falls one unit per
// unit, so it meets the right edge 10000 at y 2000.
TEST(clsChartPageTest, ChartLinesAreCutToTheChartBand)
{
    struct Case
    {
        const char *name;
        int32_t x1, y1, x2, y2;
        bool drawn;
        int32_t ex1, ey1, ex2, ey2;
    };
    const Case cases[] = {
        {"vertical line through the band", 500, -50, 500, 9000, true, 500, 0, 500, 8000},
        {"vertical line right of the band", 10001, 10, 10001, 20, false, 0, 0, 0, 0},
        {"horizontal line on the bottom edge", 20, 8000, 400, 8000, true, 20, 8000, 400, 8000},
        {"horizontal line reaching out left", -30, 100, 400, 100, true, 0, 100, 400, 100},
        {"slanted, both ends left", -10, 100, -5, 200, false, 0, 0, 0, 0},
        {"slanted, both ends above", 100, -10, 200, -5, false, 0, 0, 0, 0},
        {"slanted inside", 100, 100, 300, 400, true, 100, 100, 300, 400},
        {"slanted out through the right edge", 9000, 1000, 11000, 3000, true, 9000, 1000, 10000, 2000},
        {"slanted on the top and left edges", 0, 500, 500, 0, false, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh page for each case keeps the items of earlier cases out of the count.
        IdentityPage p;
        p.page.DrawLine(c.x1, c.y1, c.x2, c.y2, 0xFF, 0, 0);
        // This has to stop the test on a mismatch, because front() below needs an item to be
        // there.
        ASSERT_EQ(p.items().size(), c.drawn ? 1u : 0u);
        if (!c.drawn)
            continue;
        const DrawSurface::Item &line = p.items().front();
        EXPECT_EQ(line.x1, c.ex1);
        EXPECT_EQ(line.y1, c.ey1);
        EXPECT_EQ(line.x2, c.ex2);
        EXPECT_EQ(line.y2, c.ey2);
        EXPECT_EQ(line.penColor, 0xFF);
    }
}

// A thick dotted line is built from separate solid pieces with gaps between them, whereas a line
// of width 0 goes out as one item and leaves the dots to the pen style.
TEST(clsChartPageTest, ThickDottedLinesAreDrawnAsEveryOtherPiece)
{
    struct Case
    {
        int32_t length;
        size_t pieces;
    };
    for (const Case c : {Case{100, 1}, Case{130, 2}, Case{260, 2}, Case{390, 3}}) {
        SCOPED_TRACE(c.length);
        TestSurfaces s;
        clsChartPage page;
        page.Setup(false, s.all(), nullptr, 0, false);
        page.DrawLine(0, 0, c.length, 0, 0, 10, DrawSurface::PenDotted);
        ASSERT_EQ(s.chart.items().size(), c.pieces);
        EXPECT_EQ(s.chart.items().front().penStyle, DrawSurface::PenSolid);
        // The last piece ends exactly at the line's end for each of these lengths, so the line
        // does not look shorter than it is.
        EXPECT_EQ(s.chart.items().back().x2, c.length);
    }
    TestSurfaces s;
    clsChartPage page;
    page.Setup(false, s.all(), nullptr, 0, false);
    page.DrawLine(0, 0, 390, 0, 0, 0, DrawSurface::PenDotted);
    ASSERT_EQ(s.chart.items().size(), 1u);
    EXPECT_EQ(s.chart.items().front().penStyle, DrawSurface::PenDotted);
}

TEST(clsChartPageTest, AxisTextAtTheBandEdgeIsDroppedWhileItsLineIsDrawn)
{
    IdentityPage p;
    p.s.xAxis.setScaleHeight(600);
    // The fixture has already laid out the page, so a changed axis scale calls for Setup and
    // SetSquareSize once more.
    p.page.Setup(true, p.s.all(), &p.s.printer, 0, false);
    p.page.SetSquareSize(1);
    // Texts at 0 and at 10000, the two edges of the band, are both dropped, while the line at 0
    // further down is still drawn.
    p.page.PrintXAxisText(0, 10, QStringLiteral("2024"), 100);
    p.page.PrintXAxisText(10000, 10, QStringLiteral("2025"), 100);
    EXPECT_TRUE(p.items().empty());
    p.page.DrawXAxisLine(0, 0, 0, 100, 0, 0);
    ASSERT_EQ(p.items().size(), 1u);
    EXPECT_EQ(p.items().front().x1, -30);       // x-axis lines sit 30 units left
    p.page.PrintXAxisText(500, 10, QStringLiteral("2024"), 100);
    ASSERT_EQ(p.items().size(), 2u);
    EXPECT_EQ(p.items().back().x1, 500);
}

// A price label whose text would hang below the chart band, over the volume's or the years'
// labels, is left off the page; one whose text ends at the band's bottom is printed.
TEST(clsChartPageTest, PriceLabelsStayInsideTheChartBand)
{
    IdentityPage p;
    p.s.yAxis.setScaleWidth(7000);
    p.page.Setup(true, p.s.all(), &p.s.printer, 0, false);
    p.page.SetSquareSize(1);
    const auto printed = [&](int32_t y) {
        // Clearing first makes the count stand for this one label, whatever the calls before it
        // printed.
        p.s.printer.clear();
        p.page.PrintYAxisText(0, y, QStringLiteral("85.00"), 100);
        return p.items().size();
    };
    EXPECT_EQ(printed(4000), 1u);
    EXPECT_EQ(printed(7850), 1u);   // mapped to 7879, its text ends at 7979
    EXPECT_EQ(printed(7950), 0u);   // mapped to 7980: its text would end 80 below the band
}

TEST(clsChartPageTest, NotesAndRectanglesArePrintedOnlyInsideTheBand)
{
    IdentityPage p;
    // A note starting on the right edge has no room and is refused, while the next one, whose
    // bottom lies exactly on 8000, still counts as inside.
    EXPECT_FALSE(p.page.DrawNote(10000, 100, 10500, 300, QStringLiteral("left edge on the border")));
    p.s.printer.setBrushColor(0x123456);
    EXPECT_TRUE(p.page.DrawNote(100, 7000, 1600, 8000, QStringLiteral("bottom on the border")));
    // The white rectangle comes before the text, since the other order would paint over the words.
    ASSERT_EQ(p.items().size(), 2u);
    EXPECT_EQ(p.items().front().shape, DrawSurface::Shape::Rectangle);
    EXPECT_EQ(p.items().front().brushColor, 0xFFFFFF);
    EXPECT_EQ(p.items().back().shape, DrawSurface::Shape::Text);
    // The size follows the note's width: 1600 - 100 = 1500, divided by 15 is 100, and 0.95 of that
    // is 95.
    EXPECT_DOUBLE_EQ(p.items().back().textSize, 1500.0f / 15 * 0.95f);
    EXPECT_EQ(p.s.printer.brushColor(), 0x123456);   // the brush comes back

    TestSurfaces s;
    clsChartPage screen;
    screen.Setup(false, s.all(), nullptr, 0, false);
    // On a screen page both calls do nothing, and DrawNote says so by returning false.
    EXPECT_FALSE(screen.DrawNote(100, 100, 900, 900, QStringLiteral("note")));
    screen.DrawRectangle(100, 100, 900, 900, 0, 0);
    EXPECT_TRUE(s.chart.items().empty());
}

TEST(clsChartPageTest, PrinterPageTouchesOnlyThePrinterSurface)
{
    IdentityPage p;
    p.s.xAxis.printText(0, 0, QStringLiteral("kept"));
    p.s.volumeYAxis.printText(0, 0, QStringLiteral("erased"));
    p.page.ClearXAxis();
    // This clear does reach its own surface on a printer page, unlike ClearXAxis, which leaves the
    // kept text alone.
    p.page.ClearVolumeYAxis();
    p.page.DrawXAxis();
    p.page.Draw();
    EXPECT_EQ(p.s.xAxis.items().size(), 1u);
    EXPECT_EQ(p.s.xAxis.finishCount(), 0);
    EXPECT_TRUE(p.s.volumeYAxis.items().empty());
    EXPECT_EQ(p.s.printer.finishCount(), 1);
    p.page.DrawBorder();
    ASSERT_EQ(p.items().size(), 1u);
    EXPECT_EQ(p.items().front().y1, 30);
    // A hollow brush lets the border go round the finished page without covering it.
    EXPECT_EQ(p.items().front().brushStyle, DrawSurface::BrushHollow);
}

TEST(clsChartPageTest, AWindowOfZeroIsReportedOnceNotForEveryPrimitive)
{
    struct CountingPresenter : ErrorPresenter
    {
        QStringList reports;
        ErrorAction askUser(int number, const QString &, int, const QString &location) override
        {
            reports << QString::number(number) + u' ' + location;
            // Ignore lets the drawing calls carry on, so repeated reports would show up in the
            // list.
            return ErrorAction::Ignore;
        }
        void showOutOfMemory(const QString &, const QString &) override {}
        void exitApplication() override {}
    } presenter;
    Errors::setPresenter(&presenter);
    // A viewport with no room left inside its margins leaves the window at zero.
    IdentityPage p;
    // 300 less the 60 and the 240 is exactly 0.
    p.s.viewport.width = 300;
    p.s.viewport.height = 300;
    p.page.SetSquareSize(1);
    ASSERT_EQ(p.page.windowWidth(), 0);
    for (int i = 0; i < 3; ++i) {
        p.page.DrawLine(0, 100 * i, 5000, 100 * i, 0, 1, 0);
        p.page.PrintText(100, 100 * i, QStringLiteral("text"), 10, 0);
    }
    EXPECT_TRUE(p.items().empty());
    // The single report names the first call that failed. The PrintText calls and the later lines
    // stay silent.
    EXPECT_EQ(presenter.reports, QStringList{QStringLiteral("11 clsChartPage.DrawLine")});

    // The next printing with a window draws again; a new zero window is told again.
    p.s.viewport.width = 10060;
    p.s.viewport.height = 8060;
    p.page.SetSquareSize(1);
    p.page.DrawLine(0, 100, 5000, 100, 0, 1, 0);
    EXPECT_EQ(p.items().size(), 1u);
    p.page.Setup(true, p.s.all(), &p.s.printer, 0.2f, false);
    // Only the width is made too small here, so one empty direction is enough for a report.
    p.s.viewport.width = 300;
    p.page.SetSquareSize(1);
    p.page.DrawLine(0, 100, 5000, 100, 0, 1, 0);
    p.page.DrawLine(0, 200, 5000, 200, 0, 1, 0);
    EXPECT_EQ(presenter.reports.size(), 2);
    // The presenter is a local object, so the pointer to it must be withdrawn before the test
    // returns.
    Errors::setPresenter(nullptr);
}

// Quadrants run counterclockwise from the upper right, with y growing downwards, so (5, -5) is
// above and to the right. A point on an axis, such as (0, 5), belongs to none and gives 0.
TEST(clsChartPageTest, QuadrantsAreCountedAroundTheBandsTopLeft)
{
    EXPECT_EQ(clsChartPage::GetQuadrant(5, -5), 1);
    EXPECT_EQ(clsChartPage::GetQuadrant(-5, -5), 2);
    EXPECT_EQ(clsChartPage::GetQuadrant(-5, 5), 3);
    EXPECT_EQ(clsChartPage::GetQuadrant(5, 5), 4);
    EXPECT_EQ(clsChartPage::GetQuadrant(0, 5), 0);
}

} // namespace
