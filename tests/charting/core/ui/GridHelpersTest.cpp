/*
 * Exercises pasting, deleting, selection queries and printing on a real SpreadGrid. Each paste or
 * delete test selects blocks or an active cell, calls the helper with the grid alone, then checks
 * the cell texts and the rows the hosting window was asked to save. Blocks are written as first
 * column, first row, last column, last row, where -1 stands for a whole column or row. Row 0 holds
 * the headings, and which operations reach it is part of what is checked.
 */
#include "charting/core/ui/GridHelpers.h"

#include "charting/core/General.h"
#include "charting/core/StatusDisplay.h"
#include "platform/grid/SpreadGrid.h"
#include "tests/charting/core/CoreTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingPrinter.h"
#include "tests/support/RecordingStatus.h"
#include "tests/support/Utf16Text.h"

#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A window hosting a grid that records the rows it is asked to save.
class GridWindow : public QWidget, public IGridRowSaver
{
public:
    // The grid is a child of this window, so Qt deletes it with the window and the raw pointer
    // needs no delete.
    explicit GridWindow(int cols = 5, int rows = 6)
    {
        grid = new SpreadGrid(this);
        grid->setMaxCols(cols);
        grid->setMaxRows(rows);
        (new QVBoxLayout(this))->addWidget(grid);
    }
    // The helpers are handed just the grid, so they have to find this saver through the window
    // that hosts it. The order and number of calls are kept, so a row saved twice would show up.
    void SaveRow(int32_t nRow) override { saved.push_back(nRow); }

    // The grid's texts of rows 0 to the last, cells joined by "|".
    QStringList rows() const
    {
        // Columns start at 1, leaving out the row headers in column 0, while rows start at the
        // headings. An empty row of five columns therefore reads "||||", and callers use mid(1, n)
        // to skip the headings.
        QStringList result;
        for (int32_t r = 0; r <= grid->MaxRows(); ++r) {
            QStringList cells;
            for (int32_t c = 1; c <= grid->MaxCols(); ++c)
                cells.append(grid->text(c, r));
            result.append(cells.join(u'|'));
        }
        return result;
    }

    SpreadGrid *grid;
    std::vector<int32_t> saved;
};

TEST(GridPasteTest, OneValueFillsTheBlock)
{
    CoreFixture f;
    GridWindow w;
    // False replaces the selection and true adds to it. This block covers columns 2 to 5 and rows
    // 2 to 4, hence four filled cells in each of three rows.
    w.grid->selectBlock({2, 2, 5, 4}, false);
    CorvaneGen::GridPasteText(w.grid, s(u"7"));
    EXPECT_EQ(w.rows().mid(1, 5), (QStringList{s(u"||||"), s(u"|7|7|7|7"), s(u"|7|7|7|7"),
                                               s(u"|7|7|7|7"), s(u"||||")}));
    EXPECT_EQ(w.saved, (std::vector<int32_t>{2, 3, 4}));
    EXPECT_EQ(w.grid->selectedBlocks(), (QList<GridBlock>{{2, 2, 5, 4}}));
}

TEST(GridPasteTest, SmallerTextRepeatsAsWholeTiles)
{
    CoreFixture f;
    GridWindow w;
    // The block is 3 columns by 5 rows and the text 2 by 2, so one tile fits across and two fit
    // down. Column 3 and row 5 stay empty because a tile is never cut, and row 5 is not saved.
    w.grid->selectBlock({1, 1, 3, 5}, false);
    CorvaneGen::GridPasteText(w.grid, s(u"a\tb\r\nc\td\r\n"));
    EXPECT_EQ(w.rows().mid(1, 6), (QStringList{s(u"a|b|||"), s(u"c|d|||"), s(u"a|b|||"),
                                               s(u"c|d|||"), s(u"||||"), s(u"||||")}));
    EXPECT_EQ(w.saved, (std::vector<int32_t>{1, 2, 3, 4}));
}

TEST(GridPasteTest, ActiveCellAloneTakesTheWholeText)
{
    CoreFixture f;
    GridWindow w;
    // With no block to bound it, the text runs on below the active cell: three lines from row 3
    // reach row 5.
    w.grid->setActiveCell(2, 3);
    CorvaneGen::GridPasteText(w.grid, s(u"1\r\n2\r\n3\r\n"));
    EXPECT_EQ(w.grid->text(2, 3), s(u"1"));
    EXPECT_EQ(w.grid->text(2, 5), s(u"3"));
    EXPECT_EQ(w.saved, (std::vector<int32_t>{3, 4, 5}));
}

TEST(GridPasteTest, WholeColumnsStartAtTheHeadingRow)
{
    CoreFixture f;
    GridWindow w(2, 4);
    // A whole column counts from row 0, which gives five rows here. Two tiles of two lines fill
    // rows 0 to 3, and row 4 is left over.
    w.grid->selectBlock({1, -1, 1, -1}, false);
    CorvaneGen::GridPasteText(w.grid, s(u"x\r\ny\r\n"));
    EXPECT_EQ(w.rows(), (QStringList{s(u"x|"), s(u"y|"), s(u"x|"), s(u"y|"), s(u"|")}));
    EXPECT_EQ(w.saved, (std::vector<int32_t>{0, 1, 2, 3}));
}

TEST(GridPasteTest, WholeSheetPastesOnceAtTheCornerAndTheViewStays)
{
    CoreFixture f;
    GridWindow w(3, 40);
    w.resize(300, 150);
    w.show();
    // Scrolling needs a shown window too small for 40 rows. The assertion after it makes sure the
    // view really moved, as the last check would otherwise prove nothing.
    w.grid->setTopRow(10);
    ASSERT_EQ(w.grid->topRow(), 10);
    w.grid->selectBlock({-1, -1, -1, -1}, false);
    CorvaneGen::GridPasteText(w.grid, s(u"h\r\nv\r\n"));
    EXPECT_EQ(w.grid->text(0, 0), s(u"h"));
    EXPECT_EQ(w.grid->text(0, 1), s(u"v"));
    EXPECT_EQ(w.grid->text(0, 2), QString());   // no second tile row
    EXPECT_EQ(w.grid->text(1, 0), QString());   // no second tile
    EXPECT_EQ(w.saved, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(w.grid->selectedBlocks(), (QList<GridBlock>{{-1, -1, -1, -1}}));
    EXPECT_EQ(w.grid->topRow(), 10);
}

TEST(GridPasteTest, SeveralBlocksEachTakeTheTextAndReportTheirShare)
{
    CoreFixture f;
    RecordingStatus status;
    GridWindow w;
    w.grid->selectBlock({1, 1, 1, 1}, false);
    w.grid->selectBlock({3, 3, 4, 4}, true);
    CorvaneGen::GridPasteText(w.grid, s(u"z"));
    EXPECT_EQ(w.rows().mid(1, 4), (QStringList{s(u"z||||"), s(u"||||"), s(u"||z|z|"), s(u"||z|z|")}));
    EXPECT_EQ(w.saved, (std::vector<int32_t>{1, 3, 4}));
    // The fractions do not start again for the second block: they rise from 0.5 to 1.0 and never
    // fall back.
    EXPECT_EQ(status.fractions, (std::vector<float>{0.5f, 1.0f, 1.0f}));
    EXPECT_EQ(w.grid->selectedBlocks(), (QList<GridBlock>{{1, 1, 1, 1}, {3, 3, 4, 4}}));
}

TEST(GridPasteTest, RowsBeyondSixteenBitsAndProgress)
{
    CoreFixture f;
    RecordingStatus status;
    GridWindow w(1, 40000);
    // The block straddles 32767, the largest signed 16-bit number. Its 12 rows take six tiles of
    // two lines: row 32770 is 10 rows in, an even offset, so it gets v, and row 32771 gets w.
    w.grid->selectBlock({1, 32760, 1, 32771}, false);
    CorvaneGen::GridPasteText(w.grid, s(u"v\r\nw\r\n"));
    EXPECT_EQ(w.grid->text(1, 32770), s(u"v"));
    EXPECT_EQ(w.grid->text(1, 32771), s(u"w"));
    EXPECT_EQ(w.saved.size(), 12u);
    EXPECT_EQ(status.texts, QStringList{s(u"Pasting...")});
    EXPECT_EQ(status.fractions.back(), 1.0f);
}

TEST(GridDeleteTest, ClearsVisibleUnlockedCellsAndSavesTheirRows)
{
    CoreFixture f;
    GridWindow w(3, 4);
    // Each cell holds row * 10 + column, so 23 is row 2, column 3, and a surviving text tells
    // where it came from.
    for (int r = 0; r <= 4; ++r)
        for (int c = 1; c <= 3; ++c)
            w.grid->setText(c, r, QString::number(r * 10 + c));
    // Row 1 is locked in one cell and row 2 in all three, which separates a partly cleared row
    // from one where nothing changes.
    w.grid->setLocked(2, 1, true);
    w.grid->setLocked(1, 2, true);
    w.grid->setLocked(2, 2, true);
    w.grid->setLocked(3, 2, true);
    // Hiding counts rows from 0 without the headings, unlike the cell calls, so 2 means row 3
    // here.
    w.grid->setRowHidden(2, true);   // row 3
    w.grid->selectBlock({-1, 1, -1, 4}, false);
    CorvaneGen::GridDelete(w.grid);
    EXPECT_EQ(w.rows(), (QStringList{s(u"1|2|3"), s(u"|12|"), s(u"21|22|23"), s(u"31|32|33"),
                                     s(u"||")}));
    // A row is saved when something in it was cleared: row 2 is fully locked and row 3 hidden, so
    // neither is reported.
    EXPECT_EQ(w.saved, (std::vector<int32_t>{1, 4}));
}

TEST(GridDeleteTest, WholeColumnsKeepTheHeadingsAndLockedActiveCellStays)
{
    CoreFixture f;
    GridWindow w(2, 2);
    w.grid->setText(1, 0, s(u"Head"));
    w.grid->setText(1, 1, s(u"a"));
    w.grid->setText(1, 2, s(u"b"));
    // The same whole-column block that makes a paste start at the headings makes a delete start at
    // row 1.
    w.grid->selectBlock({1, -1, 1, -1}, false);
    CorvaneGen::GridDelete(w.grid);
    EXPECT_EQ(w.rows(), (QStringList{s(u"Head|"), s(u"|"), s(u"|")}));
    EXPECT_EQ(w.saved, (std::vector<int32_t>{1, 2}));

    w.saved.clear();
    w.grid->clearSelection();
    w.grid->setText(2, 2, s(u"locked"));
    w.grid->setLocked(2, 2, true);
    w.grid->setActiveCell(2, 2);
    // Cleared once more after the active cell has moved, so that GridDelete has no block and must
    // go by the active cell.
    w.grid->clearSelection();
    CorvaneGen::GridDelete(w.grid);
    EXPECT_EQ(w.grid->text(2, 2), s(u"locked"));
    EXPECT_TRUE(w.saved.empty());
}

TEST(GridHelpersTest, SelectionEditableAndBlocks)
{
    CoreFixture f;
    GridWindow w(3, 3);
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 3; ++c)
            w.grid->setLocked(c, r, true);
    w.grid->setLocked(3, 3, false);
    w.grid->selectBlock({1, 1, 3, 3}, false);
    // One unlocked cell among the nine is enough; the 2 by 2 block below leaves it out and is
    // refused.
    EXPECT_TRUE(CorvaneGen::SelectionEditable(w.grid));
    w.grid->selectBlock({1, 1, 2, 2}, false);
    EXPECT_FALSE(CorvaneGen::SelectionEditable(w.grid));

    w.grid->selectBlock({-1, 2, -1, 2}, false);
    int32_t c1, r1, c2, r2;
    Spread::GetGridBlock(w.grid, c1, r1, c2, r2);
    EXPECT_EQ((std::vector<int32_t>{c1, r1, c2, r2}), (std::vector<int32_t>{1, 2, 3, 2}));
    // The outputs come in another order than in GetGridBlock: both columns first, then both rows.
    // For the same whole row, the first column is 0 here and 1 there.
    CorvaneGen::GetSelectedBounds(w.grid, c1, c2, r1, r2, 0);
    EXPECT_EQ((std::vector<int32_t>{c1, c2, r1, r2}), (std::vector<int32_t>{0, 3, 2, 2}));
}

TEST(GridHelpersTest, ColumnWidthsRoundHalfToEven)
{
    // 10.0 stays at 10 while 11.0 becomes 12, which is the tie going to the even number. The
    // second argument caps the width, so 12.3 ends at 8, and 0 means no cap.
    EXPECT_EQ(General::autoColumnWidth(10.0, 0), 10);
    EXPECT_EQ(General::autoColumnWidth(11.0, 0), 12);
    EXPECT_EQ(General::autoColumnWidth(10.2, 0), 11);
    EXPECT_EQ(General::autoColumnWidth(12.3, 8), 8);
}

// The texts a print put on its pages, in the order drawn.
QStringList printedTexts(const RecordingPrinter &printer)
{
    QStringList texts;
    for (const RecordingPrintEngine::Text &run : printer.texts())
        texts << run.text;
    return texts;
}

TEST(GridHelpersTest, PrintsTheWholeGridWhateverIsSelectedAndPreviews)
{
    CoreFixture f;
    GridWindow w(2, 3);
    w.grid->setText(1, 0, s(u"Code"));
    w.grid->setText(2, 0, s(u"Price"));
    w.grid->setText(1, 1, s(u"cell"));
    w.grid->setText(2, 3, s(u"corner"));
    // The texts sit in the headings, the first cell and the far corner, so a print cut down to any
    // of the selections below would miss at least one.
    const QStringList whole = {s(u"Code"), s(u"Price"), s(u"cell"), s(u"corner")};
    // Nothing, a block, a whole column, a whole row and two blocks selected.
    const QList<QList<GridBlock>> selections = {
        {}, {{1, 1, 1, 2}}, {{2, -1, 2, -1}}, {{-1, 1, -1, 1}}, {{1, 1, 1, 1}, {2, 2, 2, 2}}};
    for (const QList<GridBlock> &selected : selections) {
        SCOPED_TRACE(selected.size());
        w.grid->clearSelection();
        for (const GridBlock &block : selected)
            w.grid->selectBlock(block, true);
        // A new printer for each selection keeps texts of an earlier print from satisfying the
        // check. The test shares ownership, so it can read the pages afterwards.
        auto printer = std::make_shared<RecordingPrinter>();
        w.grid->setPrinter(printer);
        CorvaneGen::PrintGrid(w.grid, false);
        const QStringList texts = printedTexts(*printer);
        for (const QString &text : whole)
            EXPECT_TRUE(texts.contains(text)) << text.toStdString();
    }

    const QString pdf = f.env.path() + s(u"/grid.pdf");
    w.grid->setPrinter(std::make_shared<QPrinter>());
    w.grid->printer()->setOutputFormat(QPrinter::PdfFormat);
    w.grid->printer()->setOutputFileName(pdf);
    CorvaneGen::PrintGrid(w.grid, false);
    // QFileInfo gives size 0 for a file that does not exist, so this also fails when no PDF was
    // written.
    EXPECT_GT(QFileInfo(pdf).size(), 0);

    // The preview call returns while the dialog is still open, so the test can look at it and must
    // close it itself.
    QPrintPreviewDialog *preview = CorvaneGen::PrintPreviewGrid(w.grid);
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    preview->close();
}

} // namespace
