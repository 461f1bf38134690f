/*
 * Fills a ReportGrid cell by cell, then checks how sorting and shrinking treat what was stored.
 * Cells are addressed as column, then row, both from 1, with the headings in row 0. The test is
 * one sequence on one grid, so each step relies on the cells left by the one before.
 */
#include "charting/analysis/ReportGrid.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(ReportGridTest, CellsRowsAndTheSort)
{
    ReportGrid grid;
    grid.setMaxCols(2);
    grid.setText(1, 0, QStringLiteral("Chart"));
    grid.setText(2, 0, QStringLiteral("Profit"));
    const char *rows[][3] = {{"", "beta", "3"}, {"x", "Alpha", "1"}, {"", "beta", "2"}};
    grid.setMaxRows(3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            grid.setText(c, r + 1, QString::fromLatin1(rows[r][c]));
    grid.setTotalRow(3);
    // Column 5 and row 9 lie beyond both limits, yet the cell is kept until the sort drops it.
    grid.setText(5, 9, QStringLiteral("far out"));

    EXPECT_EQ(grid.text(5, 9), QStringLiteral("far out"));
    EXPECT_EQ(grid.text(7, 1), QString());
    EXPECT_EQ(grid.text(-1, 1), QString());
    grid.setText(2, 2, QString());
    EXPECT_EQ(grid.text(2, 2), QString());
    grid.setText(2, 2, QStringLiteral("1"));

    // Case-insensitive and stable; the headings stay, column 0 and rows beyond the count go.
    grid.sortRows({1});
    // The two beta rows compare equal, so 3 stays ahead of 2.
    const QString sorted[][2] = {{u"Alpha"_qs, u"1"_qs}, {u"beta"_qs, u"3"_qs}, {u"beta"_qs, u"2"_qs}};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(grid.text(1, r + 1), sorted[r][0]);
        EXPECT_EQ(grid.text(2, r + 1), sorted[r][1]);
        EXPECT_EQ(grid.text(0, r + 1), QString());
    }
    EXPECT_EQ(grid.text(1, 0), QStringLiteral("Chart"));
    EXPECT_EQ(grid.text(5, 9), QString());
    EXPECT_TRUE(grid.totalRow(3));

    // Fewer rows drop the cells and total rows beyond them.
    grid.setMaxRows(1);
    EXPECT_EQ(grid.text(1, 1), QStringLiteral("Alpha"));
    EXPECT_EQ(grid.text(1, 2), QString());
    EXPECT_FALSE(grid.totalRow(3));
    // Growing again must show blanks, not the dropped cells.
    grid.setMaxRows(3);
    EXPECT_EQ(grid.text(1, 3), QString());
}

} // namespace
