#include "platform/grid/SpreadGrid.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/RecordingPrinter.h"
#include "tests/support/Utf16Text.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QPrinter>
#include <QProgressDialog>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

TEST(SpreadGridTest, CellsHeadersAndLocks)
{
    SpreadGrid grid;
    grid.setMaxCols(3);
    grid.setMaxRows(4);
    grid.setText(2, 0, s(u"Close"));
    grid.setText(0, 3, s(u"R3"));
    grid.setText(2, 3, s(u"12.5"));
    EXPECT_EQ(grid.text(2, 0), s(u"Close"));
    EXPECT_EQ(grid.text(0, 3), s(u"R3"));
    EXPECT_EQ(grid.text(2, 3), s(u"12.5"));
    EXPECT_EQ(grid.text(1, 1), QString());
    EXPECT_FALSE(grid.isLocked(1, 1));
    grid.setLocked(1, 1, true);
    EXPECT_TRUE(grid.isLocked(1, 1));
    grid.setText(4, 1, s(u"outside"));   // past the last column: dropped
    EXPECT_EQ(grid.MaxCols(), 3);
}

// An editor opened for the user and left as it began changes no cell when the focus moves on,
// so a window's checks of a changed cell stay silent; a typed text is taken on Enter.
TEST(SpreadGridTest, AnEditLeftAsItBeganChangesNothing)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *grid = new SpreadGrid(&window);
    auto *other = new QLineEdit(&window);
    layout->addWidget(grid);
    layout->addWidget(other);
    grid->setMaxCols(2);
    grid->setMaxRows(2);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy changed(grid, &QTableWidget::itemChanged);

    grid->setFocus();
    grid->setActiveCell(1, 2);
    QTest::keyClick(grid, Qt::Key_F2);
    ASSERT_TRUE(grid->isEditMode());
    other->setFocus(Qt::MouseFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grid->isEditMode(); }, 5000));
    EXPECT_EQ(changed.size(), 0);

    grid->setFocus();
    grid->setActiveCell(1, 2);
    QTest::keyClick(grid, Qt::Key_F2);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, s(u"AB"));
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grid->isEditMode(); }, 5000));
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(grid->text(1, 2), s(u"AB"));
}

TEST(SpreadGridTest, ColumnsSizedToTheirWidestTextShowItWhole)
{
    // Short codes and long headings alike: a column as wide as its widest text measures shows
    // every cell and its heading without "...".
    SpreadGrid grid;
    grid.setMaxCols(2);
    grid.setMaxRows(2);
    grid.setText(1, 0, s(u"Code"));
    grid.setText(1, 1, s(u"AAA"));
    grid.setText(1, 2, s(u"BHP"));
    grid.setText(2, 0, s(u"Last Pattern Price"));
    grid.setText(2, 1, s(u"$1.2500"));
    grid.show();
    for (int32_t col = 1; col <= 2; ++col) {
        SCOPED_TRACE(col);
        grid.setColumnWidthChars(col, std::ceil(grid.maxTextColWidth(col)));
        const QAbstractItemView &view = grid;
        EXPECT_GE(grid.columnWidth(col - 1), view.sizeHintForColumn(col - 1));
        EXPECT_GE(grid.columnWidth(col - 1), grid.horizontalHeader()->sectionSizeHint(col - 1));
    }
}

// A ruled row shows a black line along the top and the bottom of every cell, and keeps it when
// the rows are sorted.
TEST(SpreadGridTest, RuledRowIsLinedAboveAndBelowAndSortsWithItsRow)
{
    SpreadGrid grid;
    grid.setMaxCols(2);
    grid.setMaxRows(3);
    grid.setShowGrid(false);
    for (int row = 1; row <= 3; ++row)
        grid.setText(1, row, QString::number(4 - row));
    grid.setRowRuled(1, true);
    grid.resize(300, 200);
    grid.show();
    const auto blackAcross = [&grid](int y) {
        const QImage image = grid.viewport()->grab().toImage();
        int black = 0;
        for (int x = 0; x < image.width(); ++x)
            black += image.pixelColor(x, y) == QColor(Qt::black);
        return black;
    };
    const QRect cell = grid.visualRect(grid.model()->index(0, 0));
    EXPECT_GT(blackAcross(cell.top()), cell.width());
    EXPECT_GT(blackAcross(cell.bottom()), cell.width());
    const QRect plain = grid.visualRect(grid.model()->index(2, 0));
    EXPECT_EQ(blackAcross(plain.top()), 0);
    EXPECT_EQ(blackAcross(plain.bottom()), 0);

    grid.sortItems(0, Qt::AscendingOrder);
    EXPECT_EQ(grid.text(1, 3), QStringLiteral("3"));
    EXPECT_TRUE(grid.isRowRuled(3));
    EXPECT_FALSE(grid.isRowRuled(1));
}

// Frozen columns stay in view when the grid scrolls sideways; a hidden one stays hidden there,
// and a click on them picks the grid's cell.
TEST(SpreadGridTest, FrozenColumnsStayInViewWhileTheGridScrollsSideways)
{
    SpreadGrid grid;
    grid.setMaxCols(12);
    grid.setMaxRows(3);
    for (int col = 1; col <= 12; ++col)
        grid.setText(col, 1, QString::number(col));
    grid.resize(300, 200);
    grid.setFrozenColumns(3);
    grid.setColumnHidden(2, true);   // the third column
    grid.show();
    QTableView *frozen = grid.frozenView();
    ASSERT_NE(frozen, nullptr);
    EXPECT_TRUE(frozen->isVisible());
    EXPECT_EQ(frozen->width(), grid.columnWidth(0) + grid.columnWidth(1));
    for (int col = 0; col < 12; ++col)
        EXPECT_EQ(frozen->isColumnHidden(col), col >= 2) << col;

    grid.horizontalScrollBar()->setValue(grid.horizontalScrollBar()->maximum());
    QCoreApplication::processEvents();
    ASSERT_GT(grid.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(frozen->visualRect(grid.model()->index(0, 0)).left(), 0);
    EXPECT_EQ(frozen->geometry().left(), grid.frameWidth() + grid.verticalHeader()->width());

    const QRect cell = frozen->visualRect(grid.model()->index(1, 1));
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(grid.activeCol(), 2);
    EXPECT_EQ(grid.activeRow(), 2);
}

TEST(SpreadGridTest, SelectionBlocksUseMinusOneForWholeRowsAndColumns)
{
    SpreadGrid grid;
    grid.setMaxCols(4);
    grid.setMaxRows(5);
    grid.setActiveCell(2, 2);
    EXPECT_FALSE(grid.isBlockSelected());
    grid.selectBlock({2, 2, 3, 4}, false);
    grid.selectBlock({-1, 5, -1, 5}, true);
    grid.selectBlock({1, -1, 1, -1}, true);
    EXPECT_EQ(grid.selectedBlocks(),
              (QList<GridBlock>{{2, 2, 3, 4}, {-1, 5, -1, 5}, {1, -1, 1, -1}}));
}

TEST(SpreadGridTest, PasteFromTheActiveCellDropsWhatFallsOutside)
{
    SpreadGrid grid;
    grid.setMaxCols(2);
    grid.setMaxRows(2);
    grid.setActiveCell(2, 1);
    grid.pasteText(s(u"a\tb\r\nc\td\r\ne\r\n"));
    EXPECT_EQ(grid.text(2, 1), s(u"a"));
    EXPECT_EQ(grid.text(2, 2), s(u"c"));
    EXPECT_EQ(grid.text(1, 1), QString());
    grid.setActiveCell(1, 0);   // the heading row
    grid.pasteText(s(u"H1\tH2"));
    EXPECT_EQ(grid.text(1, 0), s(u"H1"));
    EXPECT_EQ(grid.text(2, 0), s(u"H2"));
}

TEST(SpreadGridTest, PrintingShowsItsMessageAndNamesTheJobByIt)
{
    QTemporaryDir dir;
    SpreadGrid grid;
    grid.setMaxCols(2);
    grid.setMaxRows(2);
    grid.setText(1, 1, s(u"10"));
    grid.setPrintMessage(s(u"Printing Chart Details..."));
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(s(u"grid.pdf")));
    bool shown = false;
    QTimer::singleShot(0, [&shown] {
        for (QWidget *widget : QApplication::topLevelWidgets())
            shown = shown || (qobject_cast<QProgressDialog *>(widget) && widget->isVisible()
                              && static_cast<QProgressDialog *>(widget)->labelText() == s(u"Printing Chart Details..."));
    });
    grid.print(&printer);
    EXPECT_TRUE(shown);
    EXPECT_EQ(printer.docName(), s(u"Printing Chart Details..."));
    EXPECT_GT(QFileInfo(dir.filePath(s(u"grid.pdf"))).size(), 0);
}

// A grid to print across pages: headings, a row of cells, a second row of the texts given
// (empty without), and a closing note spread over every column; the second column hidden; a
// title above the cells and the page number below them.
void fillWideGrid(SpreadGrid &grid, int32_t cols, const std::function<QString(int32_t)> &secondRow)
{
    grid.setMaxCols(cols);
    grid.setMaxRows(3);
    for (int32_t col = 1; col <= cols; ++col) {
        grid.setText(col, 0, s(u"Heading %1").arg(col));
        grid.setText(col, 1, s(u"Cell %1").arg(col));
        if (secondRow)
            grid.setText(col, 2, secondRow(col));
    }
    grid.setColumnHidden(1, true);
    grid.setText(1, 3, s(u"Closing note"));
    grid.setSpan(2, 0, 1, cols);
    grid.setPrintHeader(s(u"/c/fz\"16\"Title/n"));
    grid.setPrintFooter(s(u"/rPage /p"));
}

// Columns too wide to stand side by side print on pages of their own, the first column's band
// first, numbered on; the hidden column prints nowhere; a note spread over every column prints
// once, in the band where it begins, and goes on as an empty cell in the others.
TEST(SpreadGridTest, ColumnsThatDoNotFitPrintOnFurtherPages)
{
    RecordingPrinter printer;
    SpreadGrid grid;
    fillWideGrid(grid, 5, {});
    // Each column a little over a third of the page in the printer's font: two to a page.
    const double unit = QFontMetricsF(QFont(), &printer).averageCharWidth();
    for (int32_t col = 1; col <= 5; ++col)
        grid.setColumnWidthChars(col, printer.paintArea().width() * 0.4 / unit);
    grid.print(&printer);

    ASSERT_EQ(printer.pages(), 2);
    QList<QStringList> pages(2);
    for (const RecordingPrintEngine::Text &run : printer.texts())
        pages[run.page - 1] << run.text;
    EXPECT_EQ(pages[0], (QStringList{s(u"Title"), s(u"Page 1"), s(u"Heading 1"), s(u"Heading 3"), s(u"Cell 1"),
                                     s(u"Cell 3"), s(u"Closing note")}));
    EXPECT_EQ(pages[1], (QStringList{s(u"Title"), s(u"Page 2"), s(u"Heading 4"), s(u"Heading 5"), s(u"Cell 4"),
                                     s(u"Cell 5")}));
    const QRectF area = printer.paintArea().adjusted(-1, -1, 1, 1);
    QList<int> rowsOnPage2;
    for (const RecordingPrintEngine::Box &box : printer.boxes()) {
        EXPECT_TRUE(area.contains(box.rect)) << box.page;
        if (box.page == 2)
            rowsOnPage2 << int(box.rect.width() > area.width() * 0.6);
    }
    // Page 2: two headings, two cells of each of the three rows but the last, which is one
    // empty cell across both columns.
    EXPECT_EQ(rowsOnPage2, (QList<int>{0, 0, 0, 0, 0, 0, 1}));
}

// Row headings (the first two columns, the second hidden) print again on the pages of the
// columns that do not fit beside them, each row's beside its cells; a note spread across the
// row stays on the first page. Row headings that would leave no room for a further column
// print once, as other columns do.
TEST(SpreadGridTest, FurtherPagesRepeatTheRowHeadings)
{
    struct Case
    {
        const char *name;
        double headingShare;   // of the page's width
        QList<QStringList> pages;
    };
    const Case cases[] = {
        {"room beside them", 0.3,
         {{s(u"Title"), s(u"Page 1"), s(u"Heading 1"), s(u"Heading 3"), s(u"Heading 4"), s(u"Cell 1"), s(u"Cell 3"),
           s(u"Cell 4"), s(u"Code 2"), s(u"Cell 3"), s(u"Cell 4"), s(u"Closing note")},
          {s(u"Title"), s(u"Page 2"), s(u"Heading 1"), s(u"Heading 5"), s(u"Heading 6"), s(u"Cell 1"), s(u"Cell 5"),
           s(u"Cell 6"), s(u"Code 2"), s(u"Cell 5"), s(u"Cell 6")}}},
        {"no room beside them", 0.7,
         {{s(u"Title"), s(u"Page 1"), s(u"Heading 1"), s(u"Cell 1"), s(u"Code 2"), s(u"Closing note")},
          {s(u"Title"), s(u"Page 2"), s(u"Heading 3"), s(u"Heading 4"), s(u"Heading 5"), s(u"Cell 3"), s(u"Cell 4"),
           s(u"Cell 5"), s(u"Cell 3"), s(u"Cell 4"), s(u"Cell 5")},
          {s(u"Title"), s(u"Page 3"), s(u"Heading 6"), s(u"Cell 6"), s(u"Cell 6")}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPrinter printer;
        SpreadGrid grid;
        fillWideGrid(grid, 6, [](int32_t col) { return col == 1 ? s(u"Code 2") : s(u"Cell %1").arg(col); });
        grid.setPrintRowHeadings(2);
        const double unit = QFontMetricsF(QFont(), &printer).averageCharWidth();
        grid.setColumnWidthChars(1, printer.paintArea().width() * c.headingShare / unit);
        for (int32_t col = 2; col <= 6; ++col)
            grid.setColumnWidthChars(col, printer.paintArea().width() * 0.3 / unit);
        grid.print(&printer);

        QList<QStringList> pages(printer.pages());
        for (const RecordingPrintEngine::Text &run : printer.texts())
            pages[run.page - 1] << run.text;
        EXPECT_EQ(pages, c.pages);
        // Each row's heading is beside its cells, on the same line.
        QHash<QString, double> tops;
        for (const RecordingPrintEngine::Text &run : printer.texts()) {
            if (run.page == 2 && (run.text == s(u"Code 2") || run.text == s(u"Cell 5")))
                tops[run.text] = run.box.top();
        }
        if (tops.size() == 2) {
            EXPECT_NEAR(tops[s(u"Code 2")], tops[s(u"Cell 5")], 1);
        }
        const QRectF area = printer.paintArea().adjusted(-1, -1, 1, 1);
        for (const RecordingPrintEngine::Box &box : printer.boxes())
            EXPECT_TRUE(area.contains(box.rect)) << box.page;
    }
}

} // namespace
