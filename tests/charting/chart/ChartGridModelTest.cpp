/*
 * Checks how ChartGridModel turns a price range into numbered squares and back, keeps one axis
 * label per column, and answers while no ladder is set.
 */
#include "ChartTestSupport.h"

#include <gtest/gtest.h>

using namespace ChartTest;

namespace {

TEST(ChartGridModelTest, SetupWithoutInterfaceLaysSquaresBetweenFiveBoxLines)
{
    ChartGridModel grid;
    grid.setLadder(fixedLadder(0.5));
    double low = 8.0;
    double high = 13.0;
    // Both limits are changed in place to multiples of five boxes, here 2.5: 8 goes down to 7.5
    // and 13 up to 15. That makes 15 steps of 0.5 and so 16 squares.
    grid.SetupWithoutInterface(low, high);
    EXPECT_EQ(low, 7.5);
    EXPECT_EQ(high, 15.0);
    ASSERT_EQ(grid.TotalSquares(), 16);
    EXPECT_EQ(grid.CountPoints(low, high), 15);
    EXPECT_EQ(grid.GetSquareNoFromValue(7.5), 1);
    EXPECT_EQ(grid.GetSquareNoFromValue(10.00005), 6);    // within the tolerance
    EXPECT_EQ(grid.GetSquareNoFromValue(10.2), 0);        // between squares
    EXPECT_EQ(grid.GetSquareNoFromValue(-1), 0);
    EXPECT_EQ(grid.GetValueFromSquareNo(16), 15.0f);
    // Squares count from 1. The two ends answer differently: -1 for number 0, and 0 past the last
    // square.
    EXPECT_EQ(grid.GetValueFromSquareNo(0), -1.0f);
    EXPECT_EQ(grid.GetValueFromSquareNo(17), 0.0f);
    // Positions grow downwards: square n sits n squares below the top of 20000 units.
    EXPECT_NEAR(grid.GetTopFromSquareNo(3), 20000.0 - 3.0 * 20000.0 / 15, 1e-3);
    EXPECT_EQ(grid.GetTopFromSquareNo(40), 0);
}

TEST(ChartGridModelTest, AxisLabelOfTheSameColumnIsReplaced)
{
    ChartGridModel grid;
    grid.XAxisSetYear(7, QStringLiteral("2023"));
    grid.XAxisSetYear(7, QStringLiteral("Feb"));
    grid.XAxisSetYear(9, QStringLiteral("2024"));
    ASSERT_EQ(grid.axisLabels().size(), 2u);
    EXPECT_EQ(grid.axisLabels()[0].text, QStringLiteral("Feb"));
    EXPECT_EQ(grid.axisLabels()[1].column, 9);
}

TEST(ChartGridModelTest, WithoutLadderNothingIsCounted)
{
    ChartGridModel grid;
    EXPECT_EQ(grid.CountPoints(10, 13), 0);
    double low = 1;
    double high = 2;
    grid.SetupWithoutInterface(low, high);
    EXPECT_EQ(grid.TotalSquares(), 0);
    EXPECT_EQ(grid.GetSquareNoFromValue(1), 0);
}

} // namespace
