#include "charting/analysis/ReportGrid.h"

#include <algorithm>
#include <vector>

void ReportGrid::setMaxRows(int32_t rows)
{
    if (rows < m_rows) {
        for (auto it = m_cells.begin(); it != m_cells.end();) {
            if ((it.key() >> 32) > rows)
                it = m_cells.erase(it);
            else
                ++it;
        }
        for (auto it = m_totalRows.begin(); it != m_totalRows.end();) {
            if (*it > rows)
                it = m_totalRows.erase(it);
            else
                ++it;
        }
    }
    m_rows = rows;
}

void ReportGrid::setText(int32_t col, int32_t row, const QString &text)
{
    if (text.isEmpty())
        m_cells.remove(key(col, row));
    else
        m_cells[key(col, row)] = text;
}

void ReportGrid::clear()
{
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
    std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
        for (int32_t col : keyColumns) {
            const int c = text(col, a).compare(text(col, b), Qt::CaseInsensitive);
            if (c != 0)
                return c < 0;
        }
        return false;
    });
    QHash<int64_t, QString> sorted;
    QSet<int32_t> totals;
    for (int32_t to = 1; to <= m_rows; ++to) {
        const int32_t from = order[size_t(to - 1)];
        for (int32_t col = 1; col <= m_cols; ++col) {
            const QString t = text(col, from);
            if (!t.isEmpty())
                sorted[key(col, to)] = t;
        }
        if (m_totalRows.contains(from))
            totals.insert(to);
    }
    for (int32_t col = 0; col <= m_cols; ++col) {
        const QString heading = text(col, 0);
        if (!heading.isEmpty())
            sorted[key(col, 0)] = heading;
    }
    m_cells = std::move(sorted);
    m_totalRows = std::move(totals);
}
