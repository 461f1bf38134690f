/*
 * Draws chart lines on a view with a fixed grid and checks what reaches the screen elements:
 * position, border look, tag, print data and selection handles. A test adds lines, lets DrawLines
 * or Refresh turn them into elements, then reads them through lneControl or the view. The fixture
 * binds one clsChartLines to that view and to a real test database, because tags and reloading
 * depend on stored rows. Expected positions can be worked out by hand from the grid's three
 * numbers.
 */
#include "charting/chart/annotations/TrendLineElements.h"
#include "charting/chart/annotations/clsChartLines.h"
#include "tests/charting/chart/annotations/AnnotationsTestSupport.h"

using namespace annotations_test;

namespace {

// 15 twips a surface unit, squares of 10 units (150 twips); the square of value v has its
// top at 200 - 10 v units.
class GridElements : public TrendLineElements
{
public:
    double TwipsPerUnit() const override { return 15; }
    double SquareSize() const override { return 10; }
    double SurfaceHeight() const override { return 3000; }
    float GetValueFromSquareNo(int32_t n) const override { return static_cast<float>(n); }
    double GetTopFromValue(double value) const override { return 200 - 10 * value; }
};

class TrendLineElementsTest : public AnnotationsFixture
{
protected:
    void SetUp() override
    {
        AnnotationsFixture::SetUp();
        box = boxSetting(0, 20000, 0);
        host.hardChartId = 7;
        lines = std::make_unique<clsChartLines>(dbPath, &host);
        lines->Setup(&view, box.get(), 7, 3, &lookup, {}, {}, 0);
    }
    void TearDown() override
    {
        // The options a test makes current are a local of its body and are gone by now, so the
        // pointer to them is dropped even when the body left early.
        clsCVNOptions::setCurrent(nullptr);
        AnnotationsFixture::TearDown();
    }

    std::unique_ptr<clsBoxSetting> box;
    FakeHost host;
    FakeLookup lookup;
    GridElements view;
    // Declared last so that it is destroyed first, while the view, host, lookup and box setting it
    // was given pointers to still exist.
    std::unique_ptr<clsChartLines> lines;
};

TEST_F(TrendLineElementsTest, WidthAndStyleFollowThicknessAndStyle)
{
    struct Case
    {
        int32_t style;
        float thickness;
        int32_t borderStyle, borderWidth;
    };
    lines->AddLine(8, 10, 2);
    lines->DrawLines();
    clsChartLine &line = *lines->Line(1);
    // Thickness 0 and 0.25 both give 1 pixel, 0.5 gives 2, and 0.75 and 1 give 3. Style 2 appears
    // as border style 3 only at 1 pixel; at 0.75 the same style falls back to border style 1.
    for (const Case &c : {Case{2, 0.25f, 3, 1}, Case{2, 0.75f, 1, 3}, Case{1, 0.0f, 1, 1}, Case{2, 0.0f, 3, 1},
                          Case{1, 0.5f, 1, 2}, Case{1, 1.0f, 1, 3}}) {
        SCOPED_TRACE(c.thickness);
        line.setStyle(c.style);
        line.setThickness(c.thickness);
        line.setColour(0x123456);
        line.Refresh();
        EXPECT_EQ(line.lneControl->BorderStyle, c.borderStyle);
        EXPECT_EQ(line.lneControl->BorderWidth, c.borderWidth);
        EXPECT_EQ(line.lneControl->BorderColor, 0x123456);
    }
}

TEST_F(TrendLineElementsTest, LinesArePlacedFromColumnsAndPrices)
{
    lines->AddLine(5, 10, -3);
    lines->AddLine(5, 10, 3);
    lines->DrawLines();
    // A vertical free line from 10 to 14.
    lines->Line(2)->vPerpLen = QVariant();
    // Without a perpendicular length the end comes from the column length and the end price;
    // length 0 keeps both ends on one x.
    lines->Line(2)->vColLen = 0;
    lines->Line(2)->sngEndPrice = 14;
    lines->DrawLines();
    ASSERT_EQ(lines->LineControls(), 2);
    const TrendLineElement &falling = *lines->Line(1)->lneControl;
    // Column 5 starts after four squares: 4 x 150 = 600. Three columns on, the end is at 7 x 150 =
    // 1050.
    EXPECT_DOUBLE_EQ(falling.X1, 600);
    EXPECT_DOUBLE_EQ(falling.X2, 1050);
    EXPECT_DOUBLE_EQ(falling.Y1, 1500);   // 15 x (200 - 100)
    EXPECT_DOUBLE_EQ(falling.Y2, 1950);   // three squares lower
    EXPECT_TRUE(falling.Visible);
    // The tag carries the stored id, which is 0 until the line is saved.
    EXPECT_EQ(falling.Tag, QStringLiteral("0"));
    const TrendLineElement &vertical = *lines->Line(2)->lneControl;
    EXPECT_DOUBLE_EQ(vertical.X2, vertical.X1);
    EXPECT_DOUBLE_EQ(vertical.Y2, 15 * (200 - 140));

    lines->AddLine(5, 10, 3);
    lines->DrawLines();
    EXPECT_DOUBLE_EQ(lines->Line(3)->lneControl->Y2, 1050);   // rising three squares
    EXPECT_EQ(lines->LineControls(), 3);
    // Three lines but four elements: the view keeps one of its own, which also remains after the
    // lines are cleared.
    EXPECT_EQ(view.Elements().size(), 4u);
    lines->SaveLines();
    lines->DrawLines();
    EXPECT_EQ(lines->Line(1)->lneControl->Tag, QString::number(lines->Line(1)->nChartLineID));
}

TEST_F(TrendLineElementsTest, HiddenLinesStillPrintClearedLinesDoNot)
{
    clsCVNOptions options;
    options.nPrintTrendLineThickness = 35;
    clsCVNOptions::setCurrent(&options);
    lines->AddLine(5, 10, 3);   // broken, 1 pixel
    lines->AddLine(8, 12, 2);
    lines->DrawLines();
    lines->Line(2)->setStyle(1);
    lines->Line(2)->setThickness(0.5f);
    lines->Line(2)->Refresh();
    lines->MakeInvisible();
    EXPECT_FALSE(lines->Line(1)->lneControl->Visible);

    const auto plain = lines->PrintLines(false);
    ASSERT_EQ(plain.size(), 2u);
    // The ends are in surface units, not twips: 600 / 15 = 40, 1500 / 15 = 100 and 1050 / 15 = 70.
    EXPECT_EQ(plain[0], (clsChartLines::PrintedLine{40, 100, 70, 70, 0, 0, 2}));
    EXPECT_EQ(plain[1].penStyle, 0);
    EXPECT_EQ(plain[1].width, 30);   // 15 twips for each of its 2 pixels
    // The thickness from the options replaces the width of the broken line only; the 2-pixel line
    // keeps its 30.
    EXPECT_EQ(lines->PrintLines(true)[0].width, 35);
    EXPECT_EQ(lines->PrintLines(true)[1].width, 30);

    lines->ClearLines();
    EXPECT_TRUE(lines->PrintLines(false).empty());
    EXPECT_EQ(view.Elements().size(), 1u);
}

TEST_F(TrendLineElementsTest, SelectionShowsHandlesAndSurvivesAZoom)
{
    lines->AddLine(5, 10, 3);
    // The line must be stored first, since LoadLines below builds the lines again from their rows.
    lines->SaveLines();
    lines->DrawLines();
    lines->SelectLine(1);
    EXPECT_EQ(lines->mnSelectedLine, 1);
    ASSERT_TRUE(view.Handles()[0].Visible);
    // Each handle lies 37.5 twips before the line's end, here X1 = 600 and Y2 = 1050.
    EXPECT_DOUBLE_EQ(view.Handles()[0].Left, 600 - 37.5);
    EXPECT_DOUBLE_EQ(view.Handles()[1].Top, 1050 - 37.5);

    lines->MakeInvisible();
    EXPECT_EQ(lines->mnSelectedLine, 0);
    EXPECT_FALSE(view.Handles()[0].Visible);
    lines->LoadLines();
    EXPECT_EQ(lines->mnSelectedLine, 1);
    EXPECT_TRUE(view.Handles()[1].Visible);
    // The remembered selection is used up by the load, so a later load does not bring it back.
    EXPECT_EQ(lines->HiddenSelection(), 0);

    lines->UnloadLines();
    EXPECT_EQ(lines->mnSelectedLine, 0);
    EXPECT_FALSE(view.Handles()[0].Visible);
    ASSERT_EQ(view.Elements().size(), 1u);
    EXPECT_EQ(view.RubberBand().BorderStyle, 3);
    EXPECT_FALSE(view.RubberBand().Visible);
}

} // namespace
