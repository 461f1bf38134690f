#include "charting/analysis/ReportGrid.h"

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
