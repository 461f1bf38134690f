/*
 * Drives the grid-paper window with clicks and keys and checks what it shows, what it stores and
 * whom it tells. The fixture opens a window on a fresh database, records the refresh messages with
 * their source widgets, and reads the tables through a connection of its own, so a stored result
 * is checked apart from the window's own state. Cells are addressed column first and counted from
 * 1, while the grid's items are addressed row first and counted from 0. Where a step raises a
 * message box, its answer is armed beforehand.
 */
#include "charting/chart/GridPaperEditor.h"
#include "charting/chart/ui/BoxScaleRefresh.h"
#include "charting/chart/ui/frmGridPaper.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "tests/charting/chart/ui/ChartUiTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/charting/chart/ui/GridPaperSteps.h"

#include <QClipboard>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTest>

#include <memory>

namespace {

class frmGridPaperTest : public ChartUiFixture
{
protected:
    void SetUp() override
    {
        // The base goes first: the window is built over the database, the store and the language
        // table that it installs.
        ChartUiFixture::SetUp();
        BoxScaleRefresh::setHandler([this](int message, QWidget *source) {
            refreshes << message;
            sources << source;
        });
        open();
    }
    void TearDown() override
    {
        // The window goes while the handler, the store and the language settings it was opened
        // with are still in place; the base then takes the rest down.
        window.reset();
        BoxScaleRefresh::setHandler({});
        ChartUiFixture::TearDown();
    }
    void open()
    {
        // The new window is built before the assignment destroys the old one. A test that wants
        // stored settings read back must therefore close the old window before it calls open().
        window = std::make_unique<frmGridPaper>();
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    SpreadGrid *grid() const { return window->ssGridPaper; }
    // Types into a cell as the user does: the cell's editor, the text, Enter.
    void typeCell(int col, int row, const QString &text)
    {
        grid()->setActiveCell(col, row);
        grid()->setFocus();
        // item() takes row then column, both from 0, so cell (2, 1) of the table is item(0, 1).
        grid()->editItem(grid()->item(row - 1, col - 1));
        QCoreApplication::processEvents();
        QLineEdit *editor = nullptr;
        // The viewport can hold line edits that are no longer shown, so the visible one is taken
        // as the open editor.
        for (QLineEdit *line : grid()->viewport()->findChildren<QLineEdit *>()) {
            if (line->isVisible())
                editor = line;
        }
        ASSERT_NE(editor, nullptr);
        editor->setFocus();
        // With the old text selected, the typed text replaces it rather than being added to it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        // processEvents() can leave deferred deletions waiting. Sending them here removes the
        // closed editor, so the next call does not find it among the children.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QStringList column(int col, int rows) const { return gridPaperColumn(*window, col, rows); }
    void select(const QString &name) { selectGridPaper(*window, name); }
    // Runs the query on a separate connection and returns the rows in the query's order, each as a
    // list of its column values. An empty list means that no row matched.
    QList<QVariantList> rows(const QString &sql)
    {
        JetDatabase db;
        // open() gives a value that tests as false when it succeeds.
        EXPECT_FALSE(db.open(path));
        JetStatement st(db, sql);
        QList<QVariantList> result;
        while (st.next()) {
            QVariantList row;
            for (int i = 0; i < st.columnCount(); ++i)
                row << st.column(i);
            result << row;
        }
        return result;
    }

    std::unique_ptr<frmGridPaper> window;
    QList<int> refreshes;
    // Filled together with `refreshes`, so the same index in both lists belongs to one message.
    QList<QWidget *> sources;
};

TEST_F(frmGridPaperTest, OpensOnTheFirstGridPaperReadOnly)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Setup Grid Paper"));
    ASSERT_GT(window->lstGridPaper->count(), 1);
    EXPECT_EQ(window->lstGridPaper->currentRow(), 0);
    EXPECT_EQ(window->lstGridPaper->item(0)->text(), QStringLiteral("Bullish %"));
    EXPECT_FALSE(window->isEditMode());
    for (QWidget *w : {static_cast<QWidget *>(window->cmdEdit), static_cast<QWidget *>(window->cmdAdd),
                       static_cast<QWidget *>(window->cmdDelete), static_cast<QWidget *>(window->lstGridPaper)})
        EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(window->cmdSave->isEnabled());
    EXPECT_FALSE(window->cmdCancel->isEnabled());
    EXPECT_FALSE(window->txtName->isEnabled());
    // While viewing, the table stays enabled and the lock on its cells keeps typing out. That is
    // why Copy is still offered when Cut and Insert are not.
    EXPECT_TRUE(grid()->isEnabled());
    EXPECT_TRUE(grid()->isLocked(2, 1));
    EXPECT_FALSE(window->menuState(frmGridPaper::MenuCut).enabled);
    EXPECT_FALSE(window->menuState(frmGridPaper::MenuInsertRows).enabled);
    EXPECT_TRUE(window->menuState(frmGridPaper::MenuCopy).enabled);

    select(QStringLiteral("Standard"));
    EXPECT_EQ(window->txtName->text(), QStringLiteral("Standard"));
    EXPECT_TRUE(window->optUserDefined->isChecked());
    EXPECT_EQ(grid()->text(1, 1), QStringLiteral("0"));
    // Closing while viewing asks nothing.
    EXPECT_TRUE(window->close());
}

TEST_F(frmGridPaperTest, CreateNewTypeRowsAndSave)
{
    QTest::mouseClick(window->cmdAdd, Qt::LeftButton);
    EXPECT_TRUE(window->isEditMode());
    EXPECT_EQ(window->txtName->text(), QStringLiteral("Grid Paper Name"));
    EXPECT_EQ(QApplication::focusWidget(), window->txtName);
    EXPECT_EQ(window->txtName->selectedText(), QStringLiteral("Grid Paper Name"));
    // The suggested name does not count as a change; it arrives selected, so the typing below
    // replaces it whole.
    EXPECT_FALSE(window->isChanged());
    QTest::keyClicks(window->txtName, QStringLiteral("Mine"));
    QTest::mouseClick(window->optUserDefined, Qt::LeftButton);
    // Leaves the option checked whether or not the click already did so.
    window->optUserDefined->setChecked(true);

    // An empty table: row 1 editable in columns 2 and 3 only.
    EXPECT_TRUE(grid()->isLocked(1, 1));
    EXPECT_FALSE(grid()->isLocked(2, 1));
    EXPECT_FALSE(grid()->isLocked(3, 1));
    EXPECT_TRUE(grid()->isLocked(2, 2));

    typeCell(2, 1, QStringLiteral("10"));
    EXPECT_TRUE(grid()->isLocked(2, 2));   // the row lacks its box size
    // Row 1 now has both its values, 10 and 0.5, which opens row 2 and no row beyond it.
    typeCell(3, 1, QStringLiteral("0.5"));
    EXPECT_FALSE(grid()->isLocked(2, 2));
    EXPECT_TRUE(grid()->isLocked(2, 3));
    typeCell(3, 2, QStringLiteral("1"));
    // Column 1 is worked out, not typed: row 1 starts at 0 and row 2 starts at 10, where row 1
    // ends. Row 3 has no start yet because row 2 was given no upper end.
    EXPECT_EQ(column(1, 3), (QStringList{QStringLiteral("0"), QStringLiteral("10"), QString()}));

    QTest::mouseClick(window->cmdSave, Qt::LeftButton);
    EXPECT_FALSE(window->isEditMode());
    ASSERT_NE(window->lstGridPaper->currentItem(), nullptr);
    EXPECT_EQ(window->lstGridPaper->currentItem()->text(), QStringLiteral("Mine"));
    EXPECT_TRUE(GridPaper::gbGridPaperChanged);
    // Saving sends exactly one refresh, and it names this window as its source.
    EXPECT_EQ(refreshes, QList<int>{BoxScaleRefresh::RefreshGridPapers});
    EXPECT_EQ(sources, QList<QWidget *>{window.get()});
    const QList<QVariantList> stored = rows(QStringLiteral(
        "SELECT i.sngLookupPoint, i.sngGridIncrement FROM GridIncrements i JOIN GridPaper p "
        "ON p.nGridPaperID = i.nGridPaperID WHERE p.sName = 'Mine' ORDER BY i.sngLookupPoint"));
    // Each stored row pairs the start of a range with its box size: 0 with 0.5 and 10 with 1. The
    // second range has no upper end, and nothing more is stored for it.
    ASSERT_EQ(stored.size(), 2);
    EXPECT_DOUBLE_EQ(stored[0][0].toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(stored[0][1].toDouble(), 0.5);
    EXPECT_DOUBLE_EQ(stored[1][0].toDouble(), 10.0);
    EXPECT_DOUBLE_EQ(stored[1][1].toDouble(), 1.0);
    // Saving goes back to viewing, so the cell that was open for typing is locked again.
    EXPECT_TRUE(grid()->isLocked(2, 1));
}

TEST_F(frmGridPaperTest, ChangedCellsAreCleaned)
{
    QTest::mouseClick(window->cmdAdd, Qt::LeftButton);
    window->optUserDefined->setChecked(true);
    struct Row { const char *typed, *shown; };
    // The dollar sign and the comma are dropped and the number kept, so "$1,234.5" becomes 1234.5.
    // Words, zero and negative numbers leave the cell empty, since a box size must be above zero.
    const Row cases[] = {{"$1,234.5", "1234.5"}, {"abc", ""}, {"0", ""}, {"-3", ""}, {"2.25", "2.25"}};
    for (const Row &row : cases) {
        SCOPED_TRACE(row.typed);
        // All cases go into the same cell, so an emptied result also shows that the value before
        // it did not survive.
        typeCell(3, 1, QString::fromUtf8(row.typed));
        EXPECT_EQ(grid()->text(3, 1), QString::fromUtf8(row.shown));
    }
    EXPECT_TRUE(window->isChanged());
}

TEST_F(frmGridPaperTest, EnterMovesAlongTheRows)
{
    struct Row { int col, row, toCol, toRow; };
    const int last = grid()->MaxRows();
    // Enter goes from column 3 to column 2 of the next row, passing over the worked-out column 1:
    // (3, 1) leads to (2, 2). Within a row it goes one column to the right, and in the last cell
    // of the table it stays where it is.
    const Row cases[] = {{3, 1, 2, 2}, {2, 1, 3, 1}, {1, 5, 2, 5}, {3, last, 3, last}};
    for (const Row &c : cases) {
        SCOPED_TRACE(testing::Message() << c.col << ',' << c.row);
        grid()->setActiveCell(c.col, c.row);
        grid()->setFocus();
        QTest::keyClick(grid(), Qt::Key_Return);
        EXPECT_EQ(grid()->activeCol(), c.toCol);
        EXPECT_EQ(grid()->activeRow(), c.toRow);
    }
}

TEST_F(frmGridPaperTest, GridPaperOneKeepsItsKindAndItsRowsCanBeEdited)
{
    select(QStringLiteral("Standard"));
    const int dataRows = gridPaperDataRows(*window);
    // The blocks selected below reach down to row 4, which must lie within the data for the row
    // commands to be offered.
    ASSERT_GE(dataRows, 5);
    QTest::mouseClick(window->cmdEdit, Qt::LeftButton);
    // For this grid paper, edit mode opens the rows but neither the name nor the logarithmic
    // choice and its value.
    EXPECT_FALSE(window->txtName->isEnabled());
    EXPECT_FALSE(window->optLogarithmic->isEnabled());
    EXPECT_FALSE(window->txtLogValue->isEnabled());
    EXPECT_FALSE(grid()->isLocked(3, 2));

    // A selection that takes in column 1 cannot be cut, pasted or deleted; copied it can.
    grid()->selectBlock({1, 2, 2, 2}, false);
    EXPECT_FALSE(window->menuState(frmGridPaper::MenuCut).enabled);
    EXPECT_FALSE(window->menuState(frmGridPaper::MenuPaste).enabled);
    EXPECT_FALSE(window->menuState(frmGridPaper::MenuDelete).enabled);
    EXPECT_TRUE(window->menuState(frmGridPaper::MenuCopy).enabled);
    EXPECT_TRUE(window->menuState(frmGridPaper::MenuInsertRows).enabled);

    // Whole columns, and a selection below the data, leave the row commands off.
    grid()->selectBlock({2, -1, 2, -1}, false);
    EXPECT_FALSE(window->menuState(frmGridPaper::MenuInsertRows).enabled);
    grid()->selectBlock({2, dataRows + 3, 3, dataRows + 4}, false);
    EXPECT_FALSE(window->menuState(frmGridPaper::MenuDeleteRows).enabled);

    // A block is given as column, row, column, row: this one covers columns 2 to 3 of rows 2 to 4.
    grid()->selectBlock({2, 2, 3, 4}, false);
    EXPECT_TRUE(window->menuState(frmGridPaper::MenuDeleteRows).enabled);
}

TEST_F(frmGridPaperTest, LogarithmicDisablesTheGrid)
{
    QTest::mouseClick(window->cmdAdd, Qt::LeftButton);
    QTest::mouseClick(window->optLogarithmic, Qt::LeftButton);
    EXPECT_TRUE(window->optLogarithmic->isChecked());
    EXPECT_FALSE(grid()->isEnabled());
    EXPECT_TRUE(window->txtLogValue->isEnabled());
    EXPECT_EQ(QApplication::focusWidget(), window->txtLogValue);
    QTest::keyClicks(window->txtLogValue, QStringLiteral("2.25"));
    // Moving the focus away is what makes the window reformat the typed value.
    window->txtName->setFocus();
    // The expected text comes from the editor's own formatter, so this checks that the formatter
    // is applied and not how its result is spelled.
    EXPECT_EQ(window->txtLogValue->text(), GridPaperEditor::formatLogValue(2.25));
    QTest::mouseClick(window->optUserDefined, Qt::LeftButton);
    // Going back to the user-defined kind enables the table with its first row open for typing and
    // closes the logarithmic value again.
    EXPECT_TRUE(grid()->isEnabled());
    EXPECT_FALSE(grid()->isLocked(2, 1));
    EXPECT_FALSE(window->txtLogValue->isEnabled());
}

TEST_F(frmGridPaperTest, CancelAndCloseQuestions)
{
    // Cancel without changes asks nothing and shows the first entry again.
    QTest::mouseClick(window->cmdAdd, Qt::LeftButton);
    QTest::mouseClick(window->cmdCancel, Qt::LeftButton);
    EXPECT_FALSE(window->isEditMode());
    EXPECT_EQ(window->lstGridPaper->currentRow(), 0);

    // Changes, then No to the close question: the window closes and nothing is stored.
    const int papers = rows(QStringLiteral("SELECT * FROM GridPaper")).size();
    QTest::mouseClick(window->cmdAdd, Qt::LeftButton);
    QTest::keyClicks(window->txtName, QStringLiteral("Other"));
    QString asked;
    // Armed before close(), which does not return until the question has been answered.
    answerMessageBox(QMessageBox::No, &asked);
    EXPECT_TRUE(window->close());
    EXPECT_TRUE(asked.startsWith(QStringLiteral("Save Changes|")));
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM GridPaper")).size(), papers);

    // Yes for a grid paper that fails a check keeps the window open; a second close closes it.
    open();
    QTest::mouseClick(window->cmdAdd, Qt::LeftButton);
    window->optUserDefined->setChecked(true);
    QTest::keyClicks(window->txtName, QStringLiteral("Empty"));
    QString warned;
    // Both answers are armed together, since both boxes come up inside the one close(). The first
    // timer clicks Yes on the question; the second finds no OK button there and waits for the
    // warning.
    answerMessageBox(QMessageBox::Yes);
    answerMessageBox(QMessageBox::Ok, &warned);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(warned.startsWith(QStringLiteral("No 'Unlimited' Row|")));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isEditMode());
    // No answer is armed here, so this close has to succeed without raising a question.
    EXPECT_TRUE(window->close());
}

TEST_F(frmGridPaperTest, DeleteRefusesGridPaperOneAndRemovesOthers)
{
    select(QStringLiteral("Standard"));
    QString shown;
    answerMessageBox(QMessageBox::Ok, &shown);
    QTest::mouseClick(window->cmdDelete, Qt::LeftButton);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Cannot Delete|")));
    // "Standard" is the grid paper with ID 1. The refusal leaves its row in the table and sends no
    // refresh.
    EXPECT_EQ(rows(QStringLiteral("SELECT * FROM GridPaper WHERE nGridPaperID = 1")).size(), 1);
    EXPECT_TRUE(refreshes.isEmpty());

    select(QStringLiteral("Penny Shares"));
    // `shown` is used again and overwritten by the text of this second box, which asks for a
    // confirmation where the first only refused.
    answerMessageBox(QMessageBox::Yes, &shown);
    QTest::mouseClick(window->cmdDelete, Qt::LeftButton);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Delete Grid Paper|")));
    EXPECT_TRUE(rows(QStringLiteral("SELECT * FROM GridPaper WHERE nGridPaperID = 2")).isEmpty());
    EXPECT_TRUE(window->lstGridPaper->findItems(QStringLiteral("Penny Shares"), Qt::MatchExactly).isEmpty());
    // With the current entry gone, the selection goes back to the top of the list.
    EXPECT_EQ(window->lstGridPaper->currentRow(), 0);
    EXPECT_TRUE(GridPaper::gbGridPaperChanged);
    // The list has one entry although Delete was clicked twice, because the refused attempt sent
    // nothing.
    EXPECT_EQ(refreshes, QList<int>{BoxScaleRefresh::RefreshGridPapers});
}

TEST_F(frmGridPaperTest, RightClickOpensTheEditMenu)
{
    select(QStringLiteral("Standard"));
    QTest::mouseClick(window->cmdEdit, Qt::LeftButton);
    grid()->setActiveCell(2, 1);
    // item(0, 1) is the cell in column 2 of row 1. Its rectangle is in viewport coordinates, so
    // the press is sent to the viewport and not to the grid.
    QTest::mousePress(grid()->viewport(), Qt::RightButton, {}, grid()->visualItemRect(grid()->item(0, 1)).center());
    ASSERT_NE(window->editPopup(), nullptr);
    EXPECT_TRUE(window->editPopup()->isVisible());
    const QList<QAction *> actions = window->editPopup()->actions();
    // actions() also returns any separators, so the count and the positions below include them.
    ASSERT_EQ(actions.size(), 7);
    EXPECT_EQ(actions[5]->text(), QStringLiteral("&Insert Row(s)"));
    EXPECT_TRUE(actions[5]->isEnabled());
    window->editPopup()->hide();
    QTest::mousePress(grid()->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
}

TEST_F(frmGridPaperTest, LayoutKeepsItsMinimumAndThePlacementIsRestored)
{
    window->resize(200, 150);
    const QRect smallClose = window->cmdClose->geometry();
    const QRect smallGrid = window->ssGridPaper->geometry();
    // 6810 / 15 is 454 and 5400 / 15 is 360. The layout at 454 by 360 equals the one at 200 by
    // 150, so below that size the controls stop shrinking.
    window->resize(6810 / 15, 5400 / 15);
    EXPECT_EQ(window->cmdClose->geometry(), smallClose);
    EXPECT_EQ(window->ssGridPaper->geometry(), smallGrid);
    window->resize(700, 600);
    // 105 / 15 is a margin of 7 pixels, and right() is the last pixel inside the rectangle: 700 -
    // 7 - 1 gives 692.
    EXPECT_EQ(window->cmdClose->geometry().right(), 700 - 105 / 15 - 1);
    EXPECT_GT(window->ssGridPaper->width(), smallGrid.width());

    window->setGeometry(40, 50, 640, 560);
    // The window has to be closed before open() builds the next one, which is expected to come up
    // in the size this one had.
    ASSERT_TRUE(window->close());
    open();
    EXPECT_EQ(window->size(), QSize(640, 560));

    // The window draws.
    select(QStringLiteral("Standard"));
    EXPECT_FALSE(window->grab().isNull());
}

TEST_F(frmGridPaperTest, PrintTexts)
{
    select(QStringLiteral("Standard"));
    frmGridPaper::setStartupTexts(QStringLiteral("Notice"), QStringLiteral("example.org"));
    // The name is selected and the startup texts are set before this call; the header carries the
    // first and the footer the other two.
    window->SetPrintInfo();
    EXPECT_EQ(window->printJobText(), QStringLiteral("Printing Grid Paper Table..."));
    EXPECT_EQ(window->printHeader(), QStringLiteral("/c/fz\"16\"Grid Paper - Standard/n"));
    EXPECT_EQ(window->printFooter(), QStringLiteral("/lNotice/nexample.org/rPage /p"));
}

} // namespace

namespace {

TEST_F(frmGridPaperTest, DefaultsButtonOpensTheChartOptions)
{
    int opened = 0;
    frmGridPaper::setChartOptionsHook([&] { ++opened; });
    QTest::mouseClick(window->cmdDefaults, Qt::LeftButton);
    // The hook refers to the local counter, so it is taken out before the counter goes out of
    // scope.
    frmGridPaper::setChartOptionsHook({});
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(window->isEditMode());
}

} // namespace
