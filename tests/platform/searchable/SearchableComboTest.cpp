/*
 * Drives SearchableCombo with real key presses in an active window and checks its positions, item
 * data, filter and signals. ComboWindow supplies the box and a second field, since several rules
 * take effect when the focus leaves the box. Positions always refer to the full list, whereas
 * filteredCount() tells how many entries the typed text leaves.
 */
#include "platform/searchable/SearchableCombo.h"

#include "tests/support/QtPrinters.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// A combo and a second field to move the focus to, in a shown window.
struct ComboWindow
{
    // Declared first because the two fields below pass it as parent while they are initialised. As
    // parent it also deletes them.
    QWidget window;
    SearchableCombo *combo = new SearchableCombo(&window);
    QLineEdit *next = new QLineEdit(&window);

    ComboWindow()
    {
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(combo);
        layout->addWidget(next);
        window.show();
        window.activateWindow();
        // Focus and key handling depend on an active window, so wait for that before giving the
        // box the focus.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        combo->setFocus();
    }

    // Data is one more than the position, so a mix-up of the two shows up in the checks.
    void fill()
    {
        combo->addEntry(QStringLiteral("Daily"), 1);
        combo->addEntry(QStringLiteral("Weekly"), 2);
        combo->addEntry(QStringLiteral("Monthly"), 3);
    }
};

TEST(SearchableComboTest, KeepsEntriesWithItemDataAndNoSelection)
{
    ComboWindow w;
    w.fill();
    EXPECT_EQ(w.combo->count(), 3);
    // A plain QComboBox selects the first entry added to an empty list; this one must stay without
    // a selection.
    EXPECT_EQ(w.combo->currentIndex(), -1);
    EXPECT_EQ(w.combo->newIndex(), 2);
    EXPECT_EQ(w.combo->entryData(1), 2);
    EXPECT_EQ(w.combo->findEntryData(3), 2);
    EXPECT_EQ(w.combo->findEntryData(9), -1);
    // A position past the end answers 0 instead of failing, so 0 can also mean that there is no
    // such entry.
    EXPECT_EQ(w.combo->entryData(7), 0);
}

TEST(SearchableComboTest, SortedListReportsWhereEachEntryWent)
{
    ComboWindow w;
    w.combo->setSorted(true);
    EXPECT_EQ(w.combo->addEntry(QStringLiteral("Main Menu"), 1), 0);
    EXPECT_EQ(w.combo->addEntry(QStringLiteral("(None)"), 0), 0);
    // Lands between "(None)" and "Main Menu", so the order ignores case: by character code the
    // small "i" would come after the capital "M".
    EXPECT_EQ(w.combo->addEntry(QStringLiteral("import Screen"), 2), 1);
    EXPECT_EQ(w.combo->newIndex(), 1);
    EXPECT_EQ(w.combo->itemText(2), QStringLiteral("Main Menu"));
    // The data moved along with its text: "Main Menu" was added at 0 and pushed to 2 by the two
    // later entries.
    EXPECT_EQ(w.combo->entryData(2), 1);
}

TEST(SearchableComboTest, TypingNarrowsTheListToEntriesContainingTheText)
{
    ComboWindow w;
    w.fill();
    // All three names contain "ly" and none begins with it, so the match is not limited to the
    // start.
    QTest::keyClicks(w.combo, QStringLiteral("ly"));
    EXPECT_EQ(w.combo->filteredCount(), 3);
    w.combo->lineEdit()->clear();
    QTest::keyClicks(w.combo, QStringLiteral("WEE"));
    EXPECT_EQ(w.combo->filteredCount(), 1);
    // The combo's own positions do not move while the list is narrowed.
    EXPECT_EQ(w.combo->count(), 3);
    EXPECT_EQ(w.combo->entryData(2), 3);
}

TEST(SearchableComboTest, EnterPicksTheMatchAndMovesOn)
{
    ComboWindow w;
    w.fill();
    QSignalSpy picked(w.combo, &SearchableCombo::itemSelected);
    QTest::keyClicks(w.combo, QStringLiteral("mon"));
    QTest::keyClick(w.combo, Qt::Key_Return);
    // "mon" leaves one row in the narrowed list, but the selection is reported as position 2 of
    // the full list.
    EXPECT_EQ(w.combo->currentIndex(), 2);
    EXPECT_EQ(w.combo->currentText(), QStringLiteral("Monthly"));
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(picked.at(0).at(0).toInt(), 2);
    // The pick also lifts the filter, so the next drop-down offers all entries again.
    EXPECT_EQ(w.combo->filteredCount(), 3);
    EXPECT_TRUE(w.next->hasFocus());
}

TEST(SearchableComboTest, ListLimitedToItsEntriesRefusesOtherText)
{
    ComboWindow w;
    w.fill();
    w.combo->setLimitToList(true);
    // The selection that the box must return to once the typed text is refused.
    w.combo->setCurrentIndex(1);
    QSignalSpy refused(w.combo, &SearchableCombo::noMatch);
    w.combo->lineEdit()->clear();
    QTest::keyClicks(w.combo, QStringLiteral("Yearly"));
    // Leaving the box ends the edit, and that is when the text is checked against the entries.
    w.next->setFocus();
    ASSERT_EQ(refused.count(), 1);
    EXPECT_EQ(refused.at(0).at(0).toString(), QStringLiteral("Yearly"));
    EXPECT_EQ(w.combo->currentIndex(), 1);
    EXPECT_EQ(w.combo->currentText(), QStringLiteral("Weekly"));
}

TEST(SearchableComboTest, ResetAndRefreshFollowTheSelection)
{
    ComboWindow w;
    w.fill();
    w.combo->setCurrentIndex(0);
    // Drops the selection and its text but keeps the entries, unlike clearEntries() below.
    w.combo->reset();
    EXPECT_EQ(w.combo->currentIndex(), -1);
    EXPECT_EQ(w.combo->currentText(), QString());
    EXPECT_EQ(w.combo->count(), 3);

    w.combo->setCurrentIndex(2);
    // Changes the shown text while entry 2 stays selected, so the refresh has to write "Monthly"
    // back.
    w.combo->lineEdit()->setText(QStringLiteral("xx"));
    w.combo->refreshList();
    EXPECT_EQ(w.combo->currentText(), QStringLiteral("Monthly"));

    w.combo->clearEntries();
    EXPECT_EQ(w.combo->count(), 0);
    EXPECT_EQ(w.combo->newIndex(), -1);
}

// A narrow box shows the start of a long name, whether the selection was set or refreshed.
TEST(SearchableComboTest, ALongSelectedTextShowsItsStart)
{
    ComboWindow w;
    w.combo->setFixedWidth(60);
    w.combo->addEntry(QStringLiteral("Apple Incorporated (Sample)"), 1);
    w.combo->addEntry(QStringLiteral("Berkshire Hathaway Class B (Sample)"), 2);
    w.next->setFocus();
    w.combo->setCurrentIndex(1);
    // A line edit scrolls to keep its cursor in view, so a cursor at 0 means that the start of the
    // text is showing.
    EXPECT_EQ(w.combo->lineEdit()->cursorPosition(), 0);
    // Moves the cursor to the end first; otherwise the check after the refresh would pass without
    // the refresh doing anything.
    w.combo->lineEdit()->end(false);
    w.combo->refreshList();
    EXPECT_EQ(w.combo->lineEdit()->cursorPosition(), 0);

    // A name typed and entered: the box hands the focus on and shows the start of its text.
    w.combo->setFocus();
    // Selects the old text, so that typing replaces it instead of adding to it.
    QTest::keyClick(w.combo, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(w.combo, QStringLiteral("Apple"));
    QTest::keyClick(w.combo, Qt::Key_Return);
    EXPECT_FALSE(w.combo->hasFocus());
    EXPECT_EQ(w.combo->currentIndex(), 0);
    EXPECT_EQ(w.combo->lineEdit()->cursorPosition(), 0);
}

// A box narrower than its entries drops down a list wide enough to show each entry whole.
TEST(SearchableComboTest, TheListShowsLongEntriesWhole)
{
    ComboWindow w;
    w.combo->setFixedWidth(80);
    const QStringList names{QStringLiteral("Bullish % Charts"), QStringLiteral("S&P 500 Composite (Sample)"),
                            QStringLiteral("All")};
    for (const QString &name : names)
        w.combo->addEntry(name, 1);
    w.combo->setFocus();
    // Alt+Down is the key that opens a combo's list.
    QTest::keyClick(w.combo, Qt::Key_Down, Qt::AltModifier);
    QAbstractItemView *list = w.combo->view();
    // The list may appear a little later, so allow it up to two seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->isVisible(); }, 2000));
    const QFontMetrics metrics(list->font());
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex index = list->model()->index(row, w.combo->modelColumn());
        const QString text = index.data().toString();
        // Compares the row's width with the text's width in the list's own font; the box itself is
        // just 80 pixels wide.
        EXPECT_GE(list->visualRect(index).width(), metrics.horizontalAdvance(text)) << text.toStdString();
    }
    // A list left open would go on taking the input while the window is torn down.
    w.combo->hidePopup();
}

} // namespace
