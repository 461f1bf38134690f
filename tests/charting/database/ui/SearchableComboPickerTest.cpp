#include "charting/database/ui/SearchableComboPicker.h"

#include "charting/database/Charts.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(SearchableComboPickerTest, HelpersFillAComboThroughIt)
{
    SearchableCombo combo;
    combo.setSorted(true);
    SearchableComboPicker picker(&combo);
    EXPECT_EQ(picker.AddItem(QStringLiteral("b"), 2), 0);
    EXPECT_EQ(picker.AddItem(QStringLiteral("a"), 1), 0);
    EXPECT_EQ(picker.NewIndex(), 0);
    EXPECT_EQ(Charts::GetComboListIndexFromID(picker, 2), 1);
    picker.SetListIndex(1);
    picker.RefreshList();
    EXPECT_EQ(picker.Text(), QStringLiteral("b"));
    picker.SetListIndex(7);
    EXPECT_EQ(picker.ListIndex(), -1);
    picker.Clear();
    EXPECT_EQ(picker.ListCount(), 0);
}

} // namespace
