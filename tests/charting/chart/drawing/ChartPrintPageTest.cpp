#include "charting/chart/drawing/ChartPrintPage.h"

#include <QRectF>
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
        EXPECT_EQ(placed.margin, 950.5);
        EXPECT_EQ(placed.picture, c.picture);
        ASSERT_EQ(placed.charts.size(), c.charts.size());
        for (size_t i = 0; i < c.charts.size(); ++i)
            EXPECT_EQ(placed.charts[i], c.charts[i]) << "chart " << i;
    }
    EXPECT_TRUE(ChartPrintPage().layout(kPage).charts.empty());
}

TEST(ChartPrintPageTest, FooterValuesDoubleTheirPercentSigns)
{
    EXPECT_EQ(ChartPrintPage::FormatFooterStr(QStringLiteral("50.00%")), QStringLiteral("50.00%%"));
    EXPECT_EQ(ChartPrintPage::FormatFooterStr(QStringLiteral("%a%%")), QStringLiteral("%%a%%%%"));
    EXPECT_EQ(ChartPrintPage::FormatFooterStr(QStringLiteral("Default (Standard)")), QStringLiteral("Default (Standard)"));
}

} // namespace
