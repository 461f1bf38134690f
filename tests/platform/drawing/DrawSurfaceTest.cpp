/*
 * Tests a surface that records shapes and texts as items and plays them back later, onto an image,
 * a painter or a PDF page. Coordinates are logical units that the scale width and height stretch
 * over the target. Most checks render to an image and look at single pixels or search for ink,
 * meaning pixels that differ from the white background.
 */
#include "platform/drawing/DrawSurface.h"

#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each item carries its own copy of the pen and brush, so changing the pen after the line leaves
// the line red and 3 wide.
TEST(DrawSurfaceTest, ShapesKeepTheStateInForceWhenDrawn)
{
    DrawSurface surface;
    surface.setPenColor(0x0000FF);
    surface.setPenWidth(3);
    surface.drawLine(0, 0, 10, 10);
    surface.setPenColor(0xFF0000);
    surface.setBrushStyle(DrawSurface::BrushHollow);
    surface.drawRectangle(1, 2, 3, 4);
    ASSERT_EQ(surface.items().size(), 2u);
    EXPECT_EQ(surface.items()[0].penColor, 0x0000FF);
    EXPECT_EQ(surface.items()[0].penWidth, 3);
    EXPECT_EQ(surface.items()[1].penColor, 0xFF0000);
    EXPECT_EQ(surface.items()[1].brushStyle, DrawSurface::BrushHollow);
    EXPECT_EQ(surface.penColor(), 0xFF0000);      // state stays set
    // Clearing drops the items but not the drawing state, so the pen width is still 3.
    surface.clear();
    EXPECT_TRUE(surface.items().empty());
    EXPECT_EQ(surface.penWidth(), 3);
}

// Values read as 0xBBGGRR, the reverse of QRgb: 0xFF0000 is blue, and 0x00C000 has 0xC0 = 192 in
// the middle byte, green.
TEST(DrawSurfaceTest, ColoursCarryRedInTheLowByte)
{
    EXPECT_EQ(DrawSurface::fromBgr(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(DrawSurface::fromBgr(0xFF0000), QColor(0, 0, 255));
    EXPECT_EQ(DrawSurface::fromBgr(0x00C000), QColor(0, 192, 0));
}

// With 2000 x 1000 units on 200 x 100 pixels, ten units make one pixel: the line at x = 1000 lands
// on column 100, and the rectangle covers columns 0 to 20 and rows 90 to 100, around the pixel
// probed at (10, 95).
TEST(DrawSurfaceTest, LogicalExtentsMapOntoTheWholeImage)
{
    DrawSurface surface;
    surface.setScaleWidth(2000);
    surface.setScaleHeight(1000);
    surface.setPenColor(0x0000FF);
    surface.drawLine(1000, 0, 1000, 1000);         // the middle column of the image
    surface.setBrushColor(0xFF0000);
    surface.drawRectangle(0, 900, 200, 1000);      // bottom left tenth
    const QImage image = surface.toImage(200, 100);
    EXPECT_EQ(image.pixelColor(100, 50), QColor(255, 0, 0));
    EXPECT_EQ(image.pixelColor(10, 95), QColor(0, 0, 255));
    EXPECT_EQ(image.pixelColor(150, 20), QColor(255, 255, 255));
}

TEST(DrawSurfaceTest, LabelModeTwoEndsTextsAtTheirAnchor)
{
    DrawSurface surface;
    surface.setScaleWidth(200);
    surface.setScaleHeight(100);
    surface.setTextSize(20);
    surface.printText(100, 40, QStringLiteral("MMMM"));
    // Gives the first and last column with ink; a blank image gives its width and -1.
    const auto inkColumns = [](const QImage &image) {
        int left = image.width();
        int right = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (image.pixelColor(x, y) != QColor(Qt::white)) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return std::make_pair(left, right);
    };
    const auto started = inkColumns(surface.toImage(200, 100));
    // Without a label mode set, the text runs rightwards from x = 100; the one pixel of slack
    // allows for soft glyph edges.
    EXPECT_GE(started.first, 99);
    // The text is not printed again: the label mode applies at playback and so moves texts already
    // recorded, unlike the pen, which is fixed in each item.
    surface.setLabelMode(2);
    const auto ended = inkColumns(surface.toImage(200, 100));
    EXPECT_LE(ended.second, 101);
    // A blank image would give 200 and -1 and pass the check above, but it fails here.
    EXPECT_LT(ended.first, 100);
}

// Whatever shows a surface hears of a change once until it has shown it, and again at the
// draw step that ends a pass.
TEST(DrawSurfaceTest, TellsOfChangesOnceUntilShownAndAtTheDrawStep)
{
    DrawSurface surface;
    QList<bool> told;
    surface.setChangeHandler([&told](bool complete) { told << complete; });
    surface.drawLine(0, 0, 1, 1);
    surface.printText(0, 0, QStringLiteral("X"));
    // The second drawing is not reported, since nothing has shown the first one yet.
    EXPECT_EQ(told, QList<bool>{false});
    // The end of a pass is reported as true even while an earlier change is still unshown.
    surface.finish();
    EXPECT_EQ(told, (QList<bool>{false, true}));
    // Marking the changes as shown lets the next real change be reported again; setting the width
    // to its present value does not count as one.
    surface.changesShown();
    surface.setScaleWidth(surface.scaleWidth());   // no change
    EXPECT_EQ(told.size(), 2);
    surface.setScaleHeight(500);
    surface.changesShown();
    surface.clear();
    EXPECT_EQ(told, (QList<bool>{false, true, false, false}));
}

// A text of several lines starts each on a line of its own, whichever line break it carries.
TEST(DrawSurfaceTest, EveryLineBreakStartsANewLine)
{
    // Gives the lowest row with ink, or -1 for none; rows are scanned downwards, so the last hit
    // wins.
    const auto inkBottom = [](const QString &text) {
        DrawSurface surface;
        surface.setScaleWidth(200);
        surface.setScaleHeight(200);
        surface.setTextSize(20);
        surface.printText(10, 10, text);
        const QImage image = surface.toImage(200, 200);
        int bottom = -1;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) != QColor(Qt::white))
                    bottom = y;
        return bottom;
    };
    const int oneLine = inkBottom(QStringLiteral("MM"));
    ASSERT_GT(oneLine, 0);
    for (const char *lineBreak : {"\r\n", "\r", "\n"}) {
        // The line breaks are traced in hex because they would be invisible in a failure message.
        SCOPED_TRACE(QByteArray(lineBreak).toHex().toStdString());
        // At text size 20 and one unit per pixel, a second line must reach more than 10 pixels
        // below the first.
        EXPECT_GT(inkBottom(QStringLiteral("MM") + QString::fromLatin1(lineBreak) + QStringLiteral("MM")), oneLine + 10);
    }
}

// A character too small for a glyph (a box's letter on tiny squares) still leaves its colour.
TEST(DrawSurfaceTest, TextTooSmallForGlyphsShowsAsAMark)
{
    DrawSurface surface;
    surface.setScaleWidth(100);
    surface.setScaleHeight(100);
    surface.setTextColor(0x0000FF);
    surface.setTextSize(3);
    surface.printText(50, 50, QStringLiteral("X"));
    const QImage image = surface.toImage(100, 100);
    int red = 0;
    for (int y = 48; y < 56; ++y)
        for (int x = 48; x < 56; ++x)
            red += image.pixelColor(x, y) == QColor(255, 0, 0);
    // Only pure red counts, so a faint blend of the text colour with white would not do.
    EXPECT_GT(red, 0);
}

// A repaint of part of a large surface plays only what can reach that part, texts ending at
// their anchor included.
TEST(DrawSurfaceTest, PlaysOnlyWhatReachesTheExposedPart)
{
    DrawSurface surface;
    surface.setScaleWidth(200);
    surface.setScaleHeight(100);
    surface.setPenColor(0x0000FF);
    surface.drawLine(150, 0, 150, 100);
    surface.setLabelMode(2);
    surface.setTextSize(20);
    surface.printText(120, 40, QStringLiteral("WWW"));   // ends left of x = 120
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    // The exposed part is the right half. The text is anchored inside it at x = 120 but runs
    // leftwards, so it has to be placed by where it ends, not as if it started there.
    const QRectF exposed(100, 0, 100, 100);
    painter.setClipRect(exposed);
    surface.render(painter, QRectF(0, 0, 200, 100), exposed);
    painter.end();
    EXPECT_EQ(image.pixelColor(150, 50), QColor(255, 0, 0));
    bool text = false;
    // Only columns 100 to 119 are searched: they are exposed and left of the anchor, and the line
    // at x = 150 cannot be mistaken for text.
    for (int y = 40; y < 65 && !text; ++y)
        for (int x = 100; x < 120 && !text; ++x)
            text = image.pixelColor(x, y) != QColor(Qt::white);
    EXPECT_TRUE(text);
}

TEST(DrawSurfaceTest, TheSameItemsPlayOntoAPdfPage)
{
    DrawSurface surface;
    surface.setScaleWidth(20000);
    surface.setScaleHeight(10000);
    surface.drawEllipse(1000, 1000, 3000, 3000);
    surface.printText(5000, 5000, QStringLiteral("2024"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("chart.pdf"));
    {
        // The inner block ends the painter first and then the writer, which completes the file
        // before its size is read.
        QPdfWriter writer(path);
        QPainter painter(&writer);
        surface.render(painter, QRectF(0, 0, writer.width(), writer.height()));
    }
    EXPECT_GT(QFileInfo(path).size(), 500);
}

} // namespace
