/*
 * Checks that the combo helpers in Charts work the same through two wrappers:
 * SearchableComboPicker over a SearchableCombo, and ComboBoxList over a plain QComboBox. Each test
 * fills the widget through its wrapper and then reads positions and item data back.
 */
#include "charting/database/ui/SearchableComboPicker.h"

#include "charting/database/Charts.h"
#include "charting/database/ui/ComboBoxList.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/support/QtPrinters.h"

#include <QComboBox>

#include <gtest/gtest.h>

namespace {

TEST(SearchableComboPickerTest, HelpersFillAComboThroughIt)
{
    SearchableCombo combo;
    combo.setSorted(true);
    SearchableComboPicker picker(&combo);
    EXPECT_EQ(picker.AddItem(QStringLiteral("b"), 2), 0);
    // The combo is sorted, so "a" goes in front of "b": the second add returns 0 as well, and the
    // entry with ID 2 moves to index 1.
    EXPECT_EQ(picker.AddItem(QStringLiteral("a"), 1), 0);
    EXPECT_EQ(picker.NewIndex(), 0);
    EXPECT_EQ(Charts::GetComboListIndexFromID(picker, 2), 1);
    picker.SetListIndex(1);
    picker.RefreshList();
    EXPECT_EQ(picker.Text(), QStringLiteral("b"));
    // Index 7 is past the two entries, so the selection is dropped instead of staying on "b".
    picker.SetListIndex(7);
    EXPECT_EQ(picker.ListIndex(), -1);
    picker.Clear();
    EXPECT_EQ(picker.ListCount(), 0);
}

TEST(ComboBoxListTest, PlainComboTakesTheReversalList)
{
    QComboBox combo;
    ComboBoxList list(&combo);
    Charts::LoadReversalBoxesCombo(list, false, false, QString());
    EXPECT_EQ(combo.count(), 20);
    EXPECT_EQ(combo.currentIndex(), -1);
    EXPECT_EQ(list.ItemData(19), 250);
    EXPECT_EQ(list.NewIndex(), 19);
    EXPECT_EQ(Charts::GetComboListIndexFromID(list, 7), 7);
}

} // namespace
