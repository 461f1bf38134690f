/*
 * Checks the moving average dialog against real clsMovingAverage objects. A test hands an average
 * to open(), works the controls, presses OK or Cancel and then calls Save(), which returns true
 * after OK and false after Cancel. The colour dialog is replaced by a chooser function that is
 * shared by the whole program and stays set until it is replaced.
 */
#include "charting/windows/frmMovingAverage.h"

#include "charting/chart/annotations/clsMovingAverage.h"
#include "charting/windows/ColourDialog.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class MovingAverageDialogTest : public ::testing::Test
{
protected:
    // Clearing the chooser in the destructor keeps it from reaching the next test, even when an
    // assertion ends this one early.
    ~MovingAverageDialogTest() override { ColourDialog::setChooser(nullptr); }

    void open(clsMovingAverage &average)
    {
        dialog = std::make_unique<frmMovingAverage>();
        dialog->setMovingAverage(&average);
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        QCoreApplication::processEvents();
    }
    void typeAndLeave(const QString &typed)
    {
        dialog->txtBoxes()->setFocus();
        dialog->txtBoxes()->setText(typed);
        // Focus on Cancel makes the box lose it, which cleans the number, without pressing
        // anything.
        dialog->cmdCancel()->setFocus();
        QCoreApplication::processEvents();
    }

    TestEnvironment env;
    std::unique_ptr<frmMovingAverage> dialog;
};

TEST_F(MovingAverageDialogTest, BoxesAreWholeNumbersFromOneToFiveHundred)
{
    clsMovingAverage average;
    open(average);
    struct Case { const char *typed, *shown; };
    // Halves go to the even neighbour, so 2.5 gives 2 but 3.5 gives 4. What is too large for an
    // int is still held to 500.
    const Case cases[] = {{"0", "1"},   {"501", "500"}, {"2.5", "2"},         {"3.5", "4"},
                          {"abc", "1"}, {"-7", "1"},    {"99999999999", "500"}, {"25", "25"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        typeAndLeave(QString::fromLatin1(c.typed));
        EXPECT_EQ(dialog->txtBoxes()->text(), QString::fromLatin1(c.shown));
    }
    // Enter in the field presses OK with the field's number cleaned.
    dialog->txtBoxes()->setFocus();
    dialog->txtBoxes()->setText(QStringLiteral("0"));
    // The focus has not left the box when Enter arrives, so the 0 must be cleaned to 1 on the way
    // to OK.
    QTest::keyClick(dialog->txtBoxes(), Qt::Key_Return);
    EXPECT_TRUE(dialog->Save());
    EXPECT_EQ(average.Boxes(), 1);
}

TEST_F(MovingAverageDialogTest, OkWritesTheValuesAndCancelLeavesThem)
{
    clsMovingAverage fresh;
    open(fresh);
    EXPECT_EQ(dialog->cboType()->currentData().toInt(), 1);
    EXPECT_EQ(dialog->txtBoxes()->text(), QStringLiteral("10"));
    EXPECT_EQ(dialog->colour(), 0);

    // A type the list lacks stays; boxes and colour are taken.
    clsMovingAverage odd;
    // Type 3 has no entry in the list, so OK must not write the missing choice over it.
    odd.setAverageType(3);
    odd.setBoxes(20);
    open(odd);
    EXPECT_EQ(dialog->cboType()->currentIndex(), -1);
    ColourDialog::setChooser([](QWidget *, int32_t) { return std::optional<int32_t>(0x0000FF); });
    dialog->cmdChange()->click();
    typeAndLeave(QStringLiteral("30"));
    dialog->cmdOK()->click();
    EXPECT_TRUE(dialog->Save());
    EXPECT_EQ(odd.AverageType(), 3);
    EXPECT_EQ(odd.Boxes(), 30);
    EXPECT_EQ(odd.Color(), 0x0000FF);

    // Cancel after changing everything: nothing changes, not even the dirty flag.
    clsMovingAverage kept;
    open(kept);
    dialog->cboType()->setCurrentIndex(1);
    typeAndLeave(QStringLiteral("40"));
    // The chooser set above still answers 0x0000FF, so the colour 0 expected below shows that
    // Cancel dropped a real change.
    dialog->cmdChange()->click();
    dialog->cmdCancel()->click();
    EXPECT_FALSE(dialog->Save());
    EXPECT_EQ(kept.AverageType(), 1);
    EXPECT_EQ(kept.Boxes(), 10);
    EXPECT_EQ(kept.Color(), 0);
    EXPECT_FALSE(kept.Dirty());

    // OK without a change still marks the overlay for storing; a cancelled colour dialog keeps
    // the swatch.
    ColourDialog::setChooser([](QWidget *, int32_t) { return std::optional<int32_t>(); });
    clsMovingAverage unchanged;
    unchanged.setColor(0x00FF00);
    open(unchanged);
    dialog->cmdChange()->click();
    EXPECT_EQ(dialog->colour(), 0x00FF00);
    dialog->cmdOK()->click();
    EXPECT_TRUE(unchanged.Dirty());
    EXPECT_EQ(unchanged.Color(), 0x00FF00);
}

} // namespace
