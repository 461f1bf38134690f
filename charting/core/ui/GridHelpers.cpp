/*
 * Turns a grid's selection into inclusive cell bounds and copies, clears or pastes over them; it
 * also prints, previews and fits column widths. A selected block holds -1 where it spans whole
 * columns or rows, and one shared resolver replaces that with the grid's extent. Clearing and
 * pasting write the cells first, then hand the rows to the nearest parent window that can save
 * them. A save that returns false ends the work early, but redraw, progress and pointer are still
 * put back.
 */
#include "charting/core/ui/GridHelpers.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "charting/core/StatusDisplay.h"
#include "charting/core/ui/FormHelpers.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/runtime/VbNumbers.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>

namespace {

constexpr int kObjectDoesNotSupport = 438;

// The rows a delete or paste changed go to the window that hosts the grid.
class RowSaver
{
public:
    // The search stops at the first parent that implements the interface, so an inner host wins
    // over the window around it. The error scope is kept by reference and must outlive the saver.
    RowSaver(const SpreadGrid *grid, ErrorScope &err) : m_err(err)
    {
        for (QWidget *w = grid->parentWidget(); w && !m_saver; w = w->parentWidget())
            m_saver = dynamic_cast<IGridRowSaver *>(w);
    }
    // false: leave the operation.
    bool save(int32_t row, int line)
    {
        // The error for a missing host is thrown inside the step, so it takes the same route as an
        // error raised by SaveRow itself.
        return m_err.step(line, [&] {
            if (!m_saver)
                throw RtException(RtError{kObjectDoesNotSupport,
                                          QStringLiteral("Object doesn't support this property or method")});
            m_saver->SaveRow(row);
        });
    }

private:
    ErrorScope &m_err;
    IGridRowSaver *m_saver = nullptr;
};

// Resolves columns and rows independently, ends included. With start 1 and MaxRows 10, a block of
// columns 2 to 3 whose row1 is -1 gives rows 1..10; with start 0 it gives rows 0..10, headings
// included.
void boundsOf(const SpreadGrid *grid, const GridBlock &b, int32_t start, int32_t &col1,
              int32_t &col2, int32_t &row1, int32_t &row2)
{
    if (b.col1 == -1) {
        col1 = start;
        col2 = grid->MaxCols();
    } else {
        col1 = b.col1;
        col2 = b.col2;
    }
    if (b.row1 == -1) {
        row1 = start;
        row2 = grid->MaxRows();
    } else {
        row1 = b.row1;
        row2 = b.row2;
    }
}

struct Entry
{
    int32_t col1, col2, row1, row2;
};

} // namespace

namespace Spread {

// The arguments run col1, row1, col2, row2, while GetSelectedBounds takes both columns first; all
// are int32_t references, so the compiler accepts a mix-up. Only the first block counts, and whole
// rows or columns start at 1, without headings.
void GetGridBlock(const SpreadGrid *grid, int32_t &col1, int32_t &row1, int32_t &col2, int32_t &row2)
{
    if (!grid->isBlockSelected()) {
        col1 = col2 = grid->activeCol();
        row1 = row2 = grid->activeRow();
        return;
    }
    int32_t c1, c2, r1, r2;
    boundsOf(grid, grid->selectedBlocks().first(), 1, c1, c2, r1, r2);
    col1 = c1;
    col2 = c2;
    row1 = r1;
    row2 = r2;
}

QString GridBlockText(const SpreadGrid *grid)
{
    int32_t col1 = 0, row1 = 0, col2 = 0, row2 = 0;
    GetGridBlock(grid, col1, row1, col2, row2);
    QStringList lines;
    for (int32_t row = row1; row <= row2; ++row) {
        QStringList fields;
        // Visibility is not checked, so hidden rows and columns are part of the text, whereas
        // GridDelete skips them.
        for (int32_t col = col1; col <= col2; ++col)
            fields << grid->text(col, row);
        lines << fields.join(u'\t');
    }
    return lines.join(QStringLiteral("\r\n"));
}

} // namespace Spread

namespace CorvaneGen {

void GetSelectedBounds(const SpreadGrid *grid, int32_t &col1, int32_t &col2, int32_t &row1,
                       int32_t &row2, int32_t startIndex)
{
    const QList<GridBlock> blocks = grid->selectedBlocks();
    if (!blocks.isEmpty()) {
        boundsOf(grid, blocks.first(), startIndex, col1, col2, row1, row2);
        return;
    }
    col1 = col2 = grid->activeCol();
    row1 = row2 = grid->activeRow();
}

bool SelectionEditable(const SpreadGrid *grid)
{
    const QList<GridBlock> blocks = grid->selectedBlocks();
    if (blocks.isEmpty()) {
        // Without a block, a cell being edited counts as not editable, matching GridDelete, which
        // leaves it alone too.
        if (grid->isEditMode())
            return false;
        return !grid->isLocked(grid->activeCol(), grid->activeRow());
    }
    for (const GridBlock &b : blocks) {
        int32_t c1, c2, r1, r2;
        boundsOf(grid, b, 1, c1, c2, r1, r2);
        for (int32_t row = r1; row <= r2; ++row) {
            for (int32_t col = c1; col <= c2; ++col) {
                if (!grid->isLocked(col, row))
                    return true;
            }
        }
    }
    return false;
}

void GridDelete(SpreadGrid *grid)
{
    ErrorScope err(QStringLiteral("CorvaneGen.GridDelete"));
    RowSaver saver(grid, err);
    General::SetMouseBusy(true);
    grid->setRedraw(false);
    StatusDisplay::setText(Language::GetString(431, QStringLiteral("Deleting...")));
    const QList<GridBlock> blocks = grid->selectedBlocks();
    // Each way out below goes through this, or the grid would stay without redraw and the pointer
    // busy.
    const auto finish = [&] {
        grid->setRedraw(true);
        StatusDisplay::setFraction(1);
        General::SetMouseBusy(false);
    };
    if (!blocks.isEmpty()) {
        const qsizetype n = blocks.size();
        for (qsizetype i = 0; i < n; ++i) {
            int32_t c1, c2, r1, r2;
            boundsOf(grid, blocks[i], 1, c1, c2, r1, r2);
            for (int32_t row = r1; row <= r2; ++row) {
                if (grid->isRowHiddenAt(row))
                    continue;
                // A row with nothing to clear is not saved. A row that lies in two blocks can be
                // saved once for each.
                bool cleared = false;
                for (int32_t col = c1; col <= c2; ++col) {
                    if (grid->isColHidden(col) || grid->isLocked(col, row))
                        continue;
                    grid->setText(col, row, QString());
                    cleared = true;
                }
                // A single block reports progress by row: row 3 of a block 1..4 gives 0.75.
                // Several blocks report by block instead.
                if (n == 1)
                    StatusDisplay::setFraction(float(row - r1 + 1) / float(r2 - r1 + 1));
                if (cleared && !saver.save(row, 110))
                    return finish();
            }
            if (n >= 2)
                StatusDisplay::setFraction(float(i) / float(n));
        }
    } else if (!grid->isEditMode()) {
        const int32_t col = grid->activeCol(), row = grid->activeRow();
        if (!grid->isLocked(col, row)) {
            grid->setText(col, row, QString());
            saver.save(row, 160);
        }
    }
    finish();
}

void GridPaste(SpreadGrid *grid)
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    GridPasteText(grid, clipboard ? clipboard->text() : QString());
}

// Lays the text as tiles of rowCount by colCount over each selected block, or over the active cell
// when there is none, and saves the rows under each band of tiles.
void GridPasteText(SpreadGrid *grid, const QString &text)
{
    ErrorScope err(QStringLiteral("CorvaneGen.GridPaste"));
    RowSaver saver(grid, err);
    General::SetMouseBusy(true);
    grid->setRedraw(false);
    const int32_t topRow = grid->topRow();
    const int32_t activeCol = grid->activeCol(), activeRow = grid->activeRow();
    StatusDisplay::setText(Language::GetString(432, QStringLiteral("Pasting...")));

    // Counts are 32-bit: texts of any length paste.
    const QString crlf = QStringLiteral("\r\n");
    // Held at 1 or more because the row loop steps by this count and would never advance on 0.
    const int32_t rowCount = std::max<int32_t>(CountStrOccurances(crlf, text), 1);
    const qsizetype firstBreak = text.indexOf(crlf);
    const QString firstLine = firstBreak < 0 ? text : text.left(firstBreak);
    // The first line alone sets the tile's width: two tabs make three columns, whatever later
    // lines hold.
    const int32_t colCount = int32_t(firstLine.count(u'\t')) + 1;

    const QList<GridBlock> blocks = grid->selectedBlocks();
    QList<Entry> entries;
    bool wholeSheet = false;
    for (const GridBlock &b : blocks) {
        Entry e{};
        // Start 0 makes a block of whole columns begin at the heading row, so SaveRow then gets
        // row 0 and the window can restore its headings.
        boundsOf(grid, b, 0, e.col1, e.col2, e.row1, e.row2);
        entries.append(e);
        if (b.col1 == -1 && b.row1 == -1)
            wholeSheet = true;
    }
    if (entries.isEmpty()) {
        Entry e{};
        GetSelectedBounds(grid, e.col1, e.col2, e.row1, e.row2, 0);
        entries.append(e);
    }

    bool leave = false;
    for (qsizetype k = 0; k < entries.size() && !leave; ++k) {
        const Entry &e = entries[k];
        double previous = 0;
        for (int32_t r = e.row1; r <= e.row2 && !leave; r += rowCount) {
            // A tile that would cross the block's end is dropped unless it is the first. Over rows
            // 1..5 a two-row tile lands at rows 1 and 3; the one at 5 would reach row 6. A text
            // larger than the block is therefore still pasted once.
            if (r + rowCount - 1 > e.row2 && r != e.row1)
                break;
            for (int32_t c = e.col1; c <= e.col2; c += colCount) {
                if (c + colCount - 1 > e.col2 && c != e.col1)
                    break;
                grid->setActiveCell(c, r);
                grid->pasteText(text);
                // With the whole sheet selected the text goes in once, at the top left corner,
                // instead of being repeated.
                if (wholeSheet)
                    break;
            }
            const double done = double(r - e.row1) / rowCount + 1;
            // A tile taller than the block stretches the covered range to its own height, so its
            // share ends at 1. For rows 1..4 and two-row tiles the total is 2, and the tiles end
            // at 0.5 and 1.
            const int32_t coveredLast = e.row2 < e.row1 + rowCount ? e.row1 + rowCount - 1 : e.row2;
            const double total = double(coveredLast - e.row1 + 1) / rowCount;
            const double next = done / total;
            for (int32_t row = r; row < r + rowCount; ++row) {
                // Saving waits until all tiles across these rows are in, so each row is saved once
                // per band and not once per tile. A false result stops both outer loops.
                if (!saver.save(row, 330)) {
                    leave = true;
                    break;
                }
                if (entries.size() == 1)
                    StatusDisplay::setFraction(float(previous + (next - previous) * (row - r) / rowCount));
            }
            previous = next;
            if (wholeSheet)
                break;
        }
        if (entries.size() >= 2)
            StatusDisplay::setFraction(float(k + 1) / float(entries.size()));
    }

    // This also runs after a save has stopped the work. The tiles moved the active cell, so cell,
    // blocks and scroll position come back from the values taken before the first tile, while
    // redraw is still off.
    grid->clearSelection();
    grid->setActiveCell(activeCol, activeRow);
    for (const GridBlock &b : blocks)
        grid->selectBlock(b, true);
    grid->setTopRow(topRow);
    grid->setRedraw(true);
    StatusDisplay::setFraction(1);
    General::SetMouseBusy(false);
}

void PrintGrid(SpreadGrid *grid, bool showDialog)
{
    ErrorScope err(QStringLiteral("CorvaneGen.PrintGrid"));
    QPrinter *printer = grid->printer();
    if (showDialog) {
        QPrintDialog dialog(printer, grid);
        // The dialog offers no "selection" choice, as the whole grid is printed. What the user
        // accepts is stored in the grid's own printer, which the print call then uses.
        dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    grid->print(printer);
}

namespace {

// Holds the one installed previewer; being a local static, it exists from the first call on.
std::function<void(SpreadGrid *)> &gridPreviewer()
{
    static std::function<void(SpreadGrid *)> previewer;
    return previewer;
}

} // namespace

// An empty function brings back the plain dialog of PrintPreviewGrid.
void setGridPreviewer(std::function<void(SpreadGrid *)> previewer)
{
    gridPreviewer() = std::move(previewer);
}

QPrintPreviewDialog *PrintPreviewGrid(SpreadGrid *grid)
{
    if (gridPreviewer()) {
        gridPreviewer()(grid);
        return nullptr;
    }
    ErrorScope err(QStringLiteral("CorvaneGen.PrintPreviewGrid"));
    QWidget *main = General::mainWindow();
    General::FormBusy(main, true);
    auto *preview = new QPrintPreviewDialog(grid->printer(), main);
    // The dialog deletes itself on closing, so the returned pointer must not be deleted by the
    // caller or used after that.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    // The grid is the connection's context: once it is destroyed, the lambda is no longer called
    // with a dangling pointer.
    QObject::connect(preview, &QPrintPreviewDialog::paintRequested, grid,
                     [grid](QPrinter *printer) { grid->drawPages(printer); });
    preview->setModal(false);
    preview->show();
    General::FormBusy(main, false);
    return preview;
}

} // namespace CorvaneGen

namespace General {

int32_t autoColumnWidth(double need, int32_t maxWidth)
{
    // Works in characters: a need of 12.3 becomes 12.8 and then 13, which a maxWidth of 10 cuts to
    // 10.
    const int32_t width = VbNumbers::toInt32Clamped(need + 0.5);
    return (maxWidth != 0 && maxWidth < width) ? maxWidth : width;
}

void AutoSizeCols(SpreadGrid *grid, int32_t firstCol, int32_t lastCol, int32_t maxWidth)
{
    ErrorScope err(QStringLiteral("General.AutoSizeCols"));
    // The last column is resolved once, before the loop; a lastCol below firstCol, other than 0,
    // changes nothing.
    const int32_t last = lastCol == 0 ? grid->MaxCols() : lastCol;
    for (int32_t col = firstCol; col <= last; ++col)
        grid->setColumnWidthChars(col, autoColumnWidth(grid->maxTextColWidth(col), maxWidth));
}

} // namespace General
