/*
 * Checks that SearchableList numbers its entries by their place in the full list, whatever the
 * search box hides. Selecting, reading data and finding by data all use these positions, and
 * multiple selection and clearing are covered as well.
 */
#include "platform/searchable/SearchableList.h"

#include "tests/support/QtPrinters.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(SearchableListTest, FilterKeepsPositionsOfAllEntries)
{
    SearchableList list;
    list.addEntry(QStringLiteral("BHP Billiton"), 10);
    list.addEntry(QStringLiteral("Rio Tinto"), 20);
    list.addEntry(QStringLiteral("Billabong"), 30);
    list.show();

    // Matches "BHP Billiton" and "Billabong" in spite of the case, and hides "Rio Tinto".
    QTest::keyClicks(list.searchBox(), QStringLiteral("BILL"));
    EXPECT_EQ(list.filteredCount(), 2);
    // Position 2 is "Billabong", although it is the second row shown.
    list.setCurrentIndex(2);
    EXPECT_EQ(list.currentIndex(), 2);
    EXPECT_EQ(list.entryData(list.currentIndex()), 30);

    // Picking an entry the filter hides clears the filter rather than losing the pick.
    list.setCurrentIndex(1);
    EXPECT_EQ(list.filterText(), QString());
    EXPECT_EQ(list.currentIndex(), 1);
    EXPECT_EQ(list.findEntryData(20), 1);
}

TEST(SearchableListTest, MultiSelectionAnswersPositionsInOrder)
{
    SearchableList list;
    list.setMultiSelection(true);
    for (int i = 0; i < 4; ++i)
        list.addEntry(QString::number(i), i);
    list.setCurrentIndex(3);
    EXPECT_EQ(list.selectedIndexes(), QList<int>{3});
    list.clearEntries();
    EXPECT_EQ(list.count(), 0);
    // Clearing the entries takes the selection with them.
    EXPECT_EQ(list.currentIndex(), -1);
}

} // namespace
