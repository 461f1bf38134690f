/*
 * Checks where a printed page puts its charts and its footer, working on the geometry that
 * layout() and footerBand() return without painting anything. The layout test compares exact
 * rectangles for one to three charts. The footer tests cover the doubling of percent signs and
 * then the three text columns, which must stay inside the margins and clear of each other. The
 * expected lengths are in twips, 20 to a point, and assume the page size passed in.
 */
#include "charting/chart/drawing/ChartPrintPage.h"

#include <QRectF>
#include <QString>
#include <QSizeF>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A landscape letter page in twips.
const QSizeF kPage(15840, 12240);

struct LayoutCase
{
    const char *name;
    std::vector<ChartPrintPage::Pane> panes;
    QRectF picture;
    std::vector<QRectF> charts;
};

// Takes the right and bottom edges instead of a size, so that neighbouring charts can be written
// with the same edge, such as 11172 in the cases below.
QRectF corners(double left, double top, double right, double bottom)
{
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// The picture area takes 88 % of the width and 80 % of the height, shrunk to the charts' shape,
// centred across and shared 1 to 1.75 above and below plus 300; a relative-strength chart takes
// its share of the width on the right, a second one its share of the height below the first.
// Every length is rounded with halves to the even neighbour.
TEST(ChartPrintPageTest, ChartsArePlacedAsOnScreenAndScaledTogether)
{
    // In the first case 88 % of 15840 is 13939, and the 2 to 1 shape makes the height 6970. The
    // left edge is 950.5, rounded to the even 950; the top is (12240 - 6970) / 2.75 + 300 = 2216.
    // In the third case the shape is 8000 by 3000, giving a height of 5227, yet the width is split
    // 6600 to 2400, counting each pane's fifth figure: 13939 * 6600 / 9000 = 10222, so the charts
    // meet at 11172. In the fourth, heights of 1500 and 500 split 5227 at 3920, which is 6770 on
    // the page.
    const std::vector<LayoutCase> cases{
        {"wide main chart: the width decides", {{nullptr, 6000, 3000, 0, 600, 3000}},
         corners(950, 2216, 950 + 13939, 2216 + 6970), {corners(950, 2216, 950 + 13939, 2216 + 6970)}},
        {"tall main chart with volume: the height decides", {{nullptr, 3000, 3000, 1000, 600, 3000}},
         corners(4248, 1190, 4248 + 7344, 1190 + 9792), {corners(4248, 1190, 4248 + 7344, 1190 + 9792)}},
        {"one relative-strength chart on the right",
         {{nullptr, 6000, 3000, 0, 600, 3000}, {nullptr, 2000, 1500, 0, 400, 1500}},
         corners(950, 2850, 14889, 8077), {corners(950, 2850, 11172, 8077), corners(11172, 2850, 14889, 8077)}},
        {"two relative-strength charts, the second below the first",
         {{nullptr, 6000, 3000, 0, 600, 3000}, {nullptr, 2000, 1500, 0, 400, 1500}, {nullptr, 2000, 500, 0, 400, 500}},
         corners(950, 2850, 14889, 8077),
         {corners(950, 2850, 11172, 8077), corners(11172, 2850, 14889, 6770), corners(11172, 6770, 14889, 8077)}},
    };
    for (const LayoutCase &c : cases) {
        SCOPED_TRACE(c.name);
        ChartPrintPage page;
        page.panes = c.panes;
        const ChartPrintPage::Layout placed = page.layout(kPage);
        // The margin is half of what the rounded width leaves, (15840 - 13939) / 2, and is itself
        // not rounded. It depends on the page alone: the tall chart starts at 4248 but has the
        // same margin.
        EXPECT_EQ(placed.margin, 950.5);
        EXPECT_EQ(placed.picture, c.picture);
        // Stops the test on a wrong count, since the loop below indexes both lists.
        ASSERT_EQ(placed.charts.size(), c.charts.size());
        for (size_t i = 0; i < c.charts.size(); ++i)
            EXPECT_EQ(placed.charts[i], c.charts[i]) << "chart " << i;
    }
    // A page without panes must give an empty list rather than fail on a total size of zero.
    EXPECT_TRUE(ChartPrintPage().layout(kPage).charts.empty());
}

// Each sign is doubled on its own, without treating an existing pair as already escaped: the three
// signs in "%a%%" become six.
TEST(ChartPrintPageTest, FooterValuesDoubleTheirPercentSigns)
{
    EXPECT_EQ(ChartPrintPage::FormatFooterStr(QStringLiteral("50.00%")), QStringLiteral("50.00%%"));
    EXPECT_EQ(ChartPrintPage::FormatFooterStr(QStringLiteral("%a%%")), QStringLiteral("%%a%%%%"));
    EXPECT_EQ(ChartPrintPage::FormatFooterStr(QStringLiteral("Default (Standard)")), QStringLiteral("Default (Standard)"));
}

// The footer's columns as painted stand apart on the page, however long the chart's values
// and settings are: short ones keep their 8 points with the notice centred, long ones shrink
// together rather than running into each other.
TEST(ChartPrintPageTest, FooterColumnsStandApart)
{
    const QString values = QStringLiteral("Last: 27/09/2023  High: $1,234,567.0000  Low: $1,234,000.0000  "
                                          "Close: $1,234,321.0000\r\nBox Size: $10,000.00  Last Box: "
                                          "$1,230,000.00\r\nBox Setting: Percentage of the price (Traditional)  "
                                          "Reversal: 3");
    const QString notice = QStringLiteral("Copyright (C) 2026 Corvane Charting Software Pty Ltd. All rights "
                                          "reserved.\r\nwww.corvane.example.com");
    // The percent signs are already doubled here, the form FormatFooterStr() gives to values put
    // into a footer.
    const QString average = QStringLiteral("Relative Strength against S&P 500 Composite Index (Sample)\r\n"
                                           "Additional Relative Strength against All Ordinaries (Sample)\r\n"
                                           "RS Box Setting: Percentage 2.00%% Additional RS Box Setting: 1.00%%");
    // Kept expects the full 8 points and Shrunk a smaller font; Either checks only the positions,
    // leaving the font size open.
    enum class Type { Kept, Shrunk, Either };
    struct Case { const char *name; QString footer; Type type; };
    // A bar separates the left, centre and right columns, so two bars in a row leave the centre
    // empty.
    const Case cases[] = {
        {"short columns", QStringLiteral("Last: 1/2/24|Notice|RS"), Type::Kept},
        {"values, notice and relative strength", values + u'|' + notice + u'|' + average, Type::Shrunk},
        {"values and the notice on the right", values + QStringLiteral("||") + notice, Type::Either},
        {"values far too long", values + values + QStringLiteral("||") + notice, Type::Shrunk},
    };
    // Landscape letter and landscape A4, the latter wider but lower.
    for (const QSizeF &size : {kPage, QSizeF(16838, 11906)}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            ChartPrintPage page;
            page.panes = {{nullptr, 6000, 3000, 0, 600, 3000}};
            page.footer = c.footer;
            const double margin = page.layout(size).margin;
            const ChartPrintPage::TextBand band = page.footerBand(size);
            // Three columns are required even when one is empty, because the checks below index
            // them directly.
            ASSERT_EQ(band.columns.size(), 3u);
            std::vector<QRectF> inked;
            for (const ChartPrintPage::TextColumn &column : band.columns) {
                // An empty column puts no ink on the page, so its rectangle may lie anywhere.
                if (column.text.isEmpty())
                    continue;
                EXPECT_GE(column.rect.left(), margin);
                EXPECT_LE(column.rect.right(), size.width() - margin);
                // The text must fit in the bottom margin strip, below the area left to the charts.
                EXPECT_GE(column.rect.top(), size.height() - ChartPrintPage::kBottomMargin);
                EXPECT_LE(column.rect.bottom(), size.height());
                // Comparing with the columns already accepted covers every pair once. Rectangles
                // that merely touch do not count as intersecting.
                for (const QRectF &other : inked)
                    EXPECT_FALSE(column.rect.intersects(other)) << column.text.toStdString();
                inked.push_back(column.rect);
            }
            // The values are given with "\r\n" line ends; the carriage returns must be gone from
            // the column text.
            EXPECT_FALSE(band.columns[0].text.contains(QStringLiteral("\r")));
            // The page is measured in twips, so 8 points are 8 * 20 = 160 pixels. The band has one
            // font for its columns, which is why one long column shrinks them all.
            if (c.type == Type::Shrunk) {
                EXPECT_LT(band.font.pixelSize(), 8 * 20);
            }
            if (c.type == Type::Kept) {
                EXPECT_EQ(band.font.pixelSize(), 8 * 20);
                // The notice is centred on the page, at 7920 for letter and 8419 for A4, whatever
                // the widths of the columns beside it.
                EXPECT_DOUBLE_EQ(band.columns[1].rect.center().x(), size.width() / 2);
            }
        }
    }
}

} // namespace
