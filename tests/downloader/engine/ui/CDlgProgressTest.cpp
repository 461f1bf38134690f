/*
 * Checks the percentage arithmetic by itself, then drives one window over an owner through
 * position, step, text and keys, watching whether the owner is enabled before, during and after.
 */
#include "downloader/engine/ui/CDlgProgress.h"

#include "platform/runtime/BusyScope.h"
#include "tests/support/QtPrinters.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(CDlgProgressTest, PercentOfTheRange)
{
    EXPECT_EQ(CDlgProgress::Percent(50, 0, 200), u"25%"_qs);
    EXPECT_EQ(CDlgProgress::Percent(200, 0, 200), u"100%"_qs);
    EXPECT_EQ(CDlgProgress::Percent(0, 0, 200), u"0%"_qs);
    // A range with no width counts as finished, where a plain division would be by zero.
    EXPECT_EQ(CDlgProgress::Percent(5, 5, 5), u"100%"_qs);
}

TEST(CDlgProgressTest, OwnerDisabledWhileShownAndKeysKeepItOpen)
{
    QWidget owner;
    owner.show();
    {
        // The progress window moves while its owner's work runs.
        const BusyScope work(&owner);
        CDlgProgress progress;
        progress.SetRange(0, 200);
        ASSERT_TRUE(progress.Create(&owner));
        EXPECT_FALSE(owner.isEnabled());
        // SetPos and StepIt return the position they replace: 0 here, then 50 below, after which
        // 50 + 150 reaches the end of the range at 200.
        EXPECT_EQ(progress.SetPos(50), 0);
        EXPECT_EQ(progress.PercentText(), u"25%"_qs);
        progress.SetStep(150);
        EXPECT_EQ(progress.StepIt(), 50);
        EXPECT_EQ(progress.PercentText(), u"100%"_qs);
        progress.SetText(u"Converting MSFT"_qs);
        EXPECT_EQ(progress.LineText(), u"Converting MSFT"_qs);
        QTest::keyClick(&progress, Qt::Key_Escape);
        QTest::keyClick(&progress, Qt::Key_Return);
        EXPECT_TRUE(progress.isVisible());
        // The keys leave the window up but are remembered as a cancel.
        EXPECT_TRUE(progress.IsCancelled());
    }
    EXPECT_TRUE(owner.isEnabled());

    // An owner disabled before stays disabled.
    owner.setEnabled(false);
    CDlgProgress progress;
    ASSERT_TRUE(progress.Create(&owner));
    progress.DestroyWindow();
    EXPECT_FALSE(owner.isEnabled());
}

} // namespace
