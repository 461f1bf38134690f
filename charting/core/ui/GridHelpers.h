#pragma once

#include <cstdint>
#include <functional>

#include <QString>

class QPrintPreviewDialog;
class SpreadGrid;

// What a window that hosts an editable grid does with the rows a delete or paste changed:
// row 0 means the headings were written to and must be restored. The helpers find it on the
// grid's parent windows.
class IGridRowSaver
{
public:
    virtual ~IGridRowSaver() = default;
    virtual void SaveRow(int32_t nRow) = 0;
};

// The selected block, whole rows and columns resolved to the grid's extent; the active cell
// when nothing is selected.
namespace Spread {
void GetGridBlock(const SpreadGrid *grid, int32_t &col1, int32_t &row1, int32_t &col2, int32_t &row2);
// The selected block's texts as the clipboard takes them: cells joined by TAB, rows by CR LF
// (no line end after the last row).
QString GridBlockText(const SpreadGrid *grid);
}

namespace CorvaneGen {

// The grid's first selected block (whole rows or columns starting at startIndex), else the
// active cell.
void GetSelectedBounds(const SpreadGrid *grid, int32_t &col1, int32_t &col2, int32_t &row1,
                       int32_t &row2, int32_t startIndex);
// True when at least one cell of the selection may be edited.
bool SelectionEditable(const SpreadGrid *grid);
// Clears the selection's visible unlocked cells and has the window save each changed row.
void GridDelete(SpreadGrid *grid);
// Pastes the clipboard text over the selection, repeated as whole tiles.
void GridPaste(SpreadGrid *grid);
void GridPasteText(SpreadGrid *grid, const QString &text);
// Prints the whole grid, whatever is selected, after the printer dialog when asked; a
// cancelled dialog prints nothing.
void PrintGrid(SpreadGrid *grid, bool showDialog);
// Opens the program's print preview window on the grid; without one installed (the main
// window installs it), a plain preview dialog, which is then returned.
QPrintPreviewDialog *PrintPreviewGrid(SpreadGrid *grid);
void setGridPreviewer(std::function<void(SpreadGrid *)> previewer);

} // namespace CorvaneGen

namespace General {

// Column widths fitted to their widest text; lastCol 0 is the last column, maxWidth 0 no limit.
void AutoSizeCols(SpreadGrid *grid, int32_t firstCol, int32_t lastCol, int32_t maxWidth);
// The width for a column whose text needs the given width: need + 0.5 rounded half to even,
// held at the maximum.
int32_t autoColumnWidth(double need, int32_t maxWidth);

} // namespace General
