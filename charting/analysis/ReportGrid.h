#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <vector>

// The content of a report window's grid as the reports write it: texts by (column, row) with
// the headings in row 0, column widths in characters, right-aligned and shaded columns, and
// the rows set in the total-row style (bold, ruled above and below). The report window shows
// it; tests read it.
class ReportGrid
{
public:
    QString caption;
    int32_t reportType = 0;
    int32_t helpContext = 0;
    int32_t headingHeight = 0;
    // What the run left out of the rows and why; the window shows it below them, across the grid.
    QString closingNote;
    // The first columns, which name the row's chart: printed again beside further columns.
    int32_t rowHeadingCols = 0;

    int32_t maxCols() const { return m_cols; }
    void setMaxCols(int32_t cols) { m_cols = cols; }
    int32_t maxRows() const { return m_rows; }
    // Rows beyond the count lose their cells.
    void setMaxRows(int32_t rows);

    QString text(int32_t col, int32_t row) const;
    void setText(int32_t col, int32_t row, const QString &text);
    void clear();

    int32_t colWidth(int32_t col) const { return m_widths.value(col); }
    void setColWidth(int32_t col, int32_t width) { m_widths[col] = width; }
    bool rightAligned(int32_t col) const { return m_rightAligned.contains(col); }
    void setRightAligned(int32_t col) { m_rightAligned.insert(col); }
    // 0xRRGGBB; -1 when the column keeps the grid's own background.
    int32_t background(int32_t col) const { return m_backgrounds.value(col, -1); }
    void setBackground(int32_t col, int32_t rgb) { m_backgrounds[col] = rgb; }
    bool colHidden(int32_t col) const { return m_hidden.contains(col); }
    void setColHidden(int32_t col, bool hidden);
    // Each column from first to last as wide as its widest text (headings included).
    void autoSizeCols(int32_t first, int32_t last);
    // Sorts rows 1 to maxRows() by the texts of the key columns, ascending, keeping the order
    // of equal rows.
    void sortRows(const QList<int32_t> &keyColumns);
    bool totalRow(int32_t row) const { return m_totalRows.contains(row); }
    void setTotalRow(int32_t row) { m_totalRows.insert(row); }
    // Moves rows first to last of piece (texts and total-row style) to rows at, at + 1, ...:
    // rows written apart, on a worker thread, come together as if written here. The rows
    // moved to must be empty.
    void placeRows(ReportGrid &&piece, int32_t first, int32_t last, int32_t at);

private:
    // Cells by row, then column: reports fill them row by row, a row at a time.
    using Row = std::vector<QString>;

    int32_t m_cols = 0;
    int32_t m_rows = 0;
    std::vector<Row> m_cells;
    QHash<int32_t, int32_t> m_widths;
    QSet<int32_t> m_rightAligned;
    QHash<int32_t, int32_t> m_backgrounds;
    QSet<int32_t> m_totalRows;
    QSet<int32_t> m_hidden;
};
