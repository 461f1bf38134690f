/*
 * Checks the eight handles that GrabHandles puts around a widget: where they stand, which ones a
 * small target keeps, how pulling one changes the target, and what remains once they are
 * destroyed. They are numbered clockwise from the top-left corner, so even numbers are corners and
 * odd ones edge middles. Each test starts from the fixture's 80 by 40 target at (100, 50) and a
 * counter fed by the resize callback.
 */
#include "charting/windows/GrabHandles.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

class GrabHandlesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parent.resize(400, 300);
        // The parent owns the target. Created before parent.show(), it becomes visible along with
        // the parent.
        target = new QWidget(&parent);
        target->setGeometry(100, 50, 80, 40);
        parent.show();
        handles = std::make_unique<GrabHandles>(target, Qt::black);
        handles->setTargetResized([this] { ++resized; });
    }

    QWidget parent;
    QWidget *target = nullptr;
    std::unique_ptr<GrabHandles> handles;
    int resized = 0;
};

TEST_F(GrabHandlesTest, HandlesStandJustOutsideTheTargetOnceShown)
{
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(handles->handle(i)->isVisible()) << i;
    handles->setShowHandles(true);
    // Target 100..180 x 50..90, handles of 5: the middle ones stand 2 pixels before the middle.
    const QPoint expected[8]{{95, 45}, {138, 45}, {180, 45}, {180, 68},
                             {180, 90}, {138, 90}, {95, 90}, {95, 68}};
    // The middle across is 140, less 2 gives 138; the middle down is 70, less 2 gives 68. The
    // top-left handle starts its own size before the target, at 100 - 5 and 50 - 5.
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(handles->handle(i)->isVisible()) << i;
        EXPECT_EQ(handles->handle(i)->geometry(), QRect(expected[i], QSize(5, 5))) << i;
    }
    // They follow the target; a move is no resize.
    target->move(120, 60);
    EXPECT_EQ(handles->handle(0)->pos(), QPoint(115, 55));
    EXPECT_EQ(resized, 0);
    handles->setShowHandles(false);
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(handles->handle(i)->isVisible()) << i;
}

TEST_F(GrabHandlesTest, ShortSidesKeepOnlyTheirCorners)
{
    struct Case
    {
        QSize size;
        // The width decides about handles 1 and 5, the height about 3 and 7: a target of 7 by 40
        // loses the first pair and keeps the second.
        bool topAndBottomMiddles, sideMiddles;
    };
    // 5 × 1.5 = 7.5: seven pixels is too short, eight is not.
    for (const Case &c : {Case{{7, 40}, false, true}, Case{{8, 40}, true, true}, Case{{80, 7}, true, false},
                          Case{{80, 8}, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.size.width() << "x" << c.size.height());
        // Hiding first makes each case test the choice made when the handles are shown at the new
        // size.
        handles->setShowHandles(false);
        target->resize(c.size);
        handles->setShowHandles(true);
        EXPECT_EQ(handles->handle(1)->isVisible(), c.topAndBottomMiddles);
        EXPECT_EQ(handles->handle(5)->isVisible(), c.topAndBottomMiddles);
        EXPECT_EQ(handles->handle(3)->isVisible(), c.sideMiddles);
        EXPECT_EQ(handles->handle(7)->isVisible(), c.sideMiddles);
        for (int corner : {0, 2, 4, 6})
            EXPECT_TRUE(handles->handle(corner)->isVisible()) << corner;
    }
}

TEST_F(GrabHandlesTest, PullingAHandleResizesFromItsEdgeOrCorner)
{
    struct Case
    {
        int handle;
        QPoint pull;
        QRect after;
    };
    // Handle 0 pulled by (-10, -5) moves the corner to (90, 45) and adds 10 and 5 to the size, so
    // the opposite corner stays at (180, 90). Handle 7 pulled by 100 would put the left edge at
    // 200; it stops at 179, leaving a width of 1.
    const Case cases[]{
        {3, {20, 7}, {100, 50, 100, 40}},     // right edge: only the width
        {5, {9, 15}, {100, 50, 80, 55}},      // bottom edge: only the height
        {0, {-10, -5}, {90, 45, 90, 45}},     // top-left corner moves the corner
        {7, {100, 0}, {179, 50, 1, 40}},      // the left edge never crosses the right
    };
    handles->setShowHandles(true);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.handle);
        target->setGeometry(100, 50, 80, 40);
        // Zeroed after setGeometry, since putting the target back can itself count as a resize.
        resized = 0;
        QWidget *handle = handles->handle(c.handle);
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(2, 2));
        // Positions are relative to the handle, so adding the pull to the pressed spot makes the
        // distance moved exactly the pull.
        QTest::mouseMove(handle, QPoint(2, 2) + c.pull);
        EXPECT_EQ(target->geometry(), c.after);
        EXPECT_GE(resized, 1);
        // The handle has followed the pull: the same spot on it is where the button comes up.
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(2, 2));
        EXPECT_EQ(target->geometry(), c.after);
    }
}

TEST_F(GrabHandlesTest, EndingTakesTheHandlesAwayAndLeavesTheTarget)
{
    handles->setShowHandles(true);
    // No events are processed before the search below, so the handles must be gone as soon as the
    // destructor returns, not at some later deletion. The resize after it must no longer reach the
    // callback.
    handles.reset();
    EXPECT_TRUE(parent.findChildren<QWidget *>(QStringLiteral("grabHandle0")).isEmpty());
    target->resize(30, 30);
    EXPECT_EQ(resized, 0);
}

} // namespace
