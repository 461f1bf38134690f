/*
 * Checks how the size of a text box is worked out from its text: the text is measured by a
 * function the caller supplies, the window's borders are added, and the sum is scaled to the
 * container's units. Recorder plays the measuring function, so the results need no real font or
 * window.
 */
#include "charting/chart/annotations/TextBoxAutoSize.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace TextBoxAutoSize;

namespace {

// Client area 200 x 50 pixels inside a window of 204 x 54 (two-pixel borders).
TextBox noteBox()
{
    TextBox box;
    box.clientRect = QRect(0, 0, 200, 50);
    // Only the size matters against the client area: 204 - 200 and 54 - 50 leave 4 pixels of
    // border each way.
    box.windowRect = QRect(300, 400, 204, 54);
    box.text = QStringLiteral("A note");
    box.containerType = QStringLiteral("VSDraw");
    return box;
}

// Wraps nothing: the text needs 120 pixels by 32, whatever it is offered; keeps the call.
struct Recorder
{
    int calls = 0;
    uint32_t flags = 0;
    QRect offered;
    bool fail = false;
    // The returned function points back to this object, which must therefore outlive it. The width
    // is reported through the rectangle and the height as the result; no value means failure.
    Measurer measurer()
    {
        return [this](const QString &, QRect &rect, uint32_t f) -> std::optional<int32_t> {
            ++calls;
            flags = f;
            // Copied before the width is overwritten below, so a test sees what was offered.
            offered = rect;
            if (fail)
                return std::nullopt;
            rect.setWidth(120);
            return 32;
        };
    }
};

TEST(TextBoxAutoSizeTest, MeasuresOnePixelNarrowerAndAddsTheBordersInTwips)
{
    Recorder r;
    const TextBoxSize size = GetTextBoxSize(noteBox(), r.measurer());
    EXPECT_EQ(r.offered, QRect(0, 0, 199, 50));
    EXPECT_EQ(r.flags, 0x2C50u);
    // (120 + 4) and (32 + 4) pixels at 15 twips a pixel on a surface that is no form.
    EXPECT_EQ(size, (TextBoxSize{1860, 540}));
}

TEST(TextBoxAutoSizeTest, FlagsFollowAlignmentAndReadingOrder)
{
    struct Case
    {
        int32_t alignment;
        bool rtl;
        uint32_t flags;
    };
    // Alignment 1 adds 2 and alignment 2 adds 1, so the two are not passed through unchanged;
    // right-to-left adds 0x20000 on top.
    for (const Case &c : {Case{0, false, 0x2C50}, Case{1, false, 0x2C52}, Case{2, false, 0x2C51},
                          Case{1, true, 0x22C52}, Case{0, true, 0x22C50}}) {
        SCOPED_TRACE(c.alignment * 10 + int(c.rtl));
        TextBox box = noteBox();
        box.alignment = c.alignment;
        box.rightToLeft = c.rtl;
        EXPECT_EQ(FormatFlags(box), c.flags);
    }
}

TEST(TextBoxAutoSizeTest, FixedSingleBorderAddsTwoPixelsEachWay)
{
    Recorder r;
    TextBox box = noteBox();
    // One twip a pixel makes the results plain pixel counts.
    box.screenTwipsPerPixelX = 1;
    box.screenTwipsPerPixelY = 1;
    const TextBoxSize plain = GetTextBoxSize(box, r.measurer());
    box.borderStyle = 1;
    const TextBoxSize bordered = GetTextBoxSize(box, r.measurer());
    EXPECT_EQ(bordered.Width - plain.Width, 2);
    EXPECT_EQ(bordered.Height - plain.Height, 2);
}

TEST(TextBoxAutoSizeTest, FormsAndPictureBoxesUseTheirOwnScale)
{
    Recorder r;
    for (const QString &kind : {QStringLiteral("Form"), QStringLiteral("PictureBox")}) {
        SCOPED_TRACE(kind.toStdString());
        TextBox box = noteBox();
        box.containerType = kind;
        // 124 x 0.5 is 62 and 36 x 0.5 is 18.
        box.containerUnitsPerPixelX = 0.5;   // 124 and 36 pixels
        box.containerUnitsPerPixelY = 0.5;
        EXPECT_EQ(GetTextBoxSize(box, r.measurer()), (TextBoxSize{62, 18}));
    }
    TextBox box = noteBox();
    // For another kind of container this scale is ignored and the screen's is used: 124 x 12 is
    // 1488.
    box.containerUnitsPerPixelX = 0.125;
    box.containerUnitsPerPixelY = 0.125;
    box.screenTwipsPerPixelX = 12;
    EXPECT_EQ(GetTextBoxSize(box, r.measurer()).Width, 1488);
}

TEST(TextBoxAutoSizeTest, FailuresMeasureZero)
{
    Recorder r;
    TextBox noFont = noteBox();
    noFont.hasFont = false;
    EXPECT_EQ(GetTextBoxSize(noFont, r.measurer()), TextBoxSize{});
    // Without a font the text is not measured at all.
    EXPECT_EQ(r.calls, 0);
    TextBox noWindow = noteBox();
    noWindow.windowRect.reset();
    EXPECT_EQ(GetTextBoxSize(noWindow, r.measurer()), TextBoxSize{});
    r.fail = true;
    EXPECT_EQ(GetTextBoxSize(noteBox(), r.measurer()), TextBoxSize{});
}

} // namespace
