/*
 * Checks the trend line dialog against real clsChartLine objects: thickness, style and colour are
 * loaded from the line, edited in the controls and written back by OK alone. Unlike an average's
 * type, a style the list does not know is replaced on OK. Each open() builds a new dialog for the
 * line given, while the colour chooser is shared by the whole program and carries over from one
 * part of a test to the next.
 */
#include "charting/windows/frmTrendLineSettings.h"

#include "charting/chart/annotations/clsChartLine.h"
#include "charting/windows/ColourDialog.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class TrendLineSettingsTest : public ::testing::Test
{
protected:
    // The chooser outlives the test unless it is cleared here.
    ~TrendLineSettingsTest() override { ColourDialog::setChooser(nullptr); }

    void open(clsChartLine &line)
    {
        dialog = std::make_unique<frmTrendLineSettings>();
        dialog->setSelectedLine(&line);
        dialog->show();
        QApplication::setActiveWindow(dialog.get());
        QCoreApplication::processEvents();
    }
    void typeAndLeave(const QString &typed)
    {
        dialog->txtThickness()->setFocus();
        dialog->txtThickness()->setText(typed);
        // Leaving the box is what cleans its text; Cancel only receives the focus and is not
        // pressed.
        dialog->cmdCancel()->setFocus();
        QCoreApplication::processEvents();
    }

    TestEnvironment env;
    std::unique_ptr<frmTrendLineSettings> dialog;
};

TEST_F(TrendLineSettingsTest, ThicknessIsHeldToFiveMillimetresWithTwoDecimals)
{
    struct Case { const char *typed, *shown; float stored; };
    // The stored value is the cleaned one, not the typed one: 1.234 shows as 1.23 and is stored as
    // 1.23, and 7.5 is cut to 5.
    const Case cases[] = {{"7.5", "5.00", 5}, {"abc", "0.00", 0}, {"-1", "0.00", 0}, {"1.234", "1.23", 1.23f}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        clsChartLine line;
        open(line);
        typeAndLeave(QString::fromLatin1(c.typed));
        EXPECT_EQ(dialog->txtThickness()->text(), QString::fromLatin1(c.shown));
        dialog->cmdOK()->click();
        EXPECT_FLOAT_EQ(line.Thickness(), c.stored);
    }
    // A line stored thicker than allowed opens held to the range.
    clsChartLine thick;
    // The arguments are colour, thickness and style, in that order.
    thick.LoadSettings(0, 7.5f, 1);
    open(thick);
    EXPECT_EQ(dialog->txtThickness()->text(), QStringLiteral("5.00"));
    // Enter moves on and does not close the dialog.
    dialog->txtThickness()->setFocus();
    QTest::keyClick(dialog->txtThickness(), Qt::Key_Return);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->txtThickness()->hasFocus());
}

TEST_F(TrendLineSettingsTest, OkWritesEveryValueAndCancelNone)
{
    // A style the list lacks opens with none chosen, and OK makes it solid.
    clsChartLine odd;
    // Style 7 is unknown to the list, while the colour must come through OK untouched.
    odd.LoadSettings(0x123456, 0.5f, 7);
    open(odd);
    EXPECT_EQ(dialog->cboStyle()->currentIndex(), -1);
    dialog->cmdOK()->click();
    EXPECT_EQ(odd.Style(), 1);
    EXPECT_EQ(odd.Colour(), 0x123456);
    EXPECT_TRUE(odd.bDirty);

    // Text typed into the style box is solid too; a chosen colour is taken.
    clsChartLine typed;
    typed.LoadSettings(0, 0, 2);
    open(typed);
    EXPECT_EQ(dialog->cboStyle()->currentData().toInt(), 2);
    // The line starts with style 2, so the 1 expected below can only come from the typed text.
    dialog->cboStyle()->setEditText(QStringLiteral("Dashed"));
    ColourDialog::setChooser([](QWidget *, int32_t) { return std::optional<int32_t>(0x00FF00); });
    dialog->cmdChangeColor()->click();
    dialog->cmdOK()->click();
    EXPECT_EQ(typed.Style(), 1);
    EXPECT_EQ(typed.Colour(), 0x00FF00);

    // Cancel after changing everything leaves the line as it was.
    clsChartLine kept;
    kept.LoadSettings(0xFF, 1, 2);
    open(kept);
    typeAndLeave(QStringLiteral("3"));
    dialog->cboStyle()->setCurrentIndex(0);
    // The chooser still answers 0x00FF00, so colour, thickness and style have all been worked
    // before Cancel.
    dialog->cmdChangeColor()->click();
    dialog->cmdCancel()->click();
    EXPECT_EQ(kept.Colour(), 0xFF);
    EXPECT_FLOAT_EQ(kept.Thickness(), 1);
    EXPECT_EQ(kept.Style(), 2);
    // Loading leaves the flag clear as well, so the set flag checked after OK above comes from OK
    // itself.
    EXPECT_FALSE(kept.bDirty);
}

} // namespace
