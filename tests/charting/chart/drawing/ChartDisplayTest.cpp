#include "ChartDrawingFixture.h"

#include "tests/support/TestEnvironment.h"

#include <QImage>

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
