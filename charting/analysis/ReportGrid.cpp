/*
 * Keeps a report's texts in rows of cells that grow as they are written, separately from the
 * declared row and column counts, which writing neither checks nor changes. Reading beyond the
 * stored cells gives an empty text. Row 0 holds the headings and is left in place by sorting.
 * Total-row marks are kept by row number, so whatever moves rows has to move the marks with them.
 */
#include "charting/analysis/ReportGrid.h"

#include <algorithm>
#include <vector>

void ReportGrid::setMaxRows(int32_t rows)
{
    // Only a lower count touches the cells; a higher one allocates nothing. A count of 5 keeps six
    // entries, rows 0 to 5, and -1 or less keeps none.
    if (rows < m_rows) {
        if (m_cells.size() > size_t(std::max(rows, -1) + 1))
            m_cells.resize(size_t(std::max(rows, -1) + 1));
        for (auto it = m_totalRows.begin(); it != m_totalRows.end();) {
            if (*it > rows)
                it = m_totalRows.erase(it);
            else
                ++it;
        }
    }
    m_rows = rows;
}

QString ReportGrid::text(int32_t col, int32_t row) const
{
    if (row < 0 || col < 0 || size_t(row) >= m_cells.size())
        return {};
    const Row &cells = m_cells[size_t(row)];
    return size_t(col) < cells.size() ? cells[size_t(col)] : QString();
}

void ReportGrid::setText(int32_t col, int32_t row, const QString &text)
{
    if (row < 0 || col < 0)
        return;
    // An empty text clears a cell that exists but never makes room for a new one.
    if (text.isEmpty()) {
        if (size_t(row) < m_cells.size() && size_t(col) < m_cells[size_t(row)].size())
            m_cells[size_t(row)][size_t(col)] = QString();
        return;
    }
    if (size_t(row) >= m_cells.size())
        m_cells.resize(size_t(row) + 1);
    Row &cells = m_cells[size_t(row)];
    // The first text in a row makes room up to maxCols(), so later cells of that row need no
    // further growth.
    if (size_t(col) >= cells.size())
        cells.resize(size_t(std::max(col, m_cols)) + 1);
    cells[size_t(col)] = text;
}

void ReportGrid::placeRows(ReportGrid &&piece, int32_t first, int32_t last, int32_t at)
{
    if (first < 0 || at < 0)
        return;
    // Row from goes to at + (from - first): with first 1, last 3 and at 11, rows 1 to 3 become 11
    // to 13. The row count stays as it is, so the caller raises it.
    for (int32_t from = first; from <= last; ++from) {
        const size_t to = size_t(at) + size_t(from - first);
        if (size_t(from) < piece.m_cells.size() && !piece.m_cells[size_t(from)].empty()) {
            if (m_cells.size() <= to)
                m_cells.resize(to + 1);
            m_cells[to] = std::move(piece.m_cells[size_t(from)]);
        }
        if (piece.m_totalRows.contains(from))
            m_totalRows.insert(int32_t(to));
    }
}

void ReportGrid::clear()
{
    // Counts, widths, alignment, shading and hidden columns stay.
    m_cells.clear();
    m_totalRows.clear();
}

void ReportGrid::setColHidden(int32_t col, bool hidden)
{
    if (hidden)
        m_hidden.insert(col);
    else
        m_hidden.remove(col);
}

void ReportGrid::autoSizeCols(int32_t first, int32_t last)
{
    for (int32_t col = first; col <= last; ++col) {
        qsizetype widest = 0;
        for (int32_t row = 0; row <= m_rows; ++row)
            widest = std::max(widest, text(col, row).size());
        m_widths[col] = int32_t(widest);
    }
}

void ReportGrid::sortRows(const QList<int32_t> &keyColumns)
{
    std::vector<int32_t> order(size_t(std::max(m_rows, 0)));
    for (int32_t i = 0; i < m_rows; ++i)
        order[size_t(i)] = i + 1;
    // The keys compare as texts without regard to case, so "10" comes before "9".
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        for (int32_t col : keyColumns) {
            const int c = text(col, a).compare(text(col, b), Qt::CaseInsensitive);
            if (c != 0)
                return c < 0;
        }
        return false;
    });
    // Only columns 1 to maxCols() of the rows move; the headings keep columns 0 to maxCols().
    const size_t width = size_t(std::max(m_cols, 0)) + 1;
    const auto within = [width](Row cells, size_t first) {
        if (cells.size() > width)
            cells.resize(width);
        for (size_t col = 0; col < first && col < cells.size(); ++col)
            cells[col] = QString();
        return cells;
    };
    std::vector<Row> sorted(size_t(std::max(m_rows, 0)) + 1);
    QSet<int32_t> totals;
    for (int32_t to = 1; to <= m_rows; ++to) {
        // order holds the old row for each new place; texts and total-row marks are moved by it in
        // the same pass.
        const int32_t from = order[size_t(to - 1)];
        if (size_t(from) < m_cells.size())
            sorted[size_t(to)] = within(std::move(m_cells[size_t(from)]), 1);
        if (m_totalRows.contains(from))
            totals.insert(to);
    }
    if (!m_cells.empty())
        sorted[0] = within(std::move(m_cells[0]), 0);
    m_cells = std::move(sorted);
    m_totalRows = std::move(totals);
}
