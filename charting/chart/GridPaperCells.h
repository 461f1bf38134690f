#pragma once

#include <QString>

#include <array>
#include <vector>

// The table of the grid paper window as the grid paper logic reads and writes it: columns 1
// "Chart Range Start", 2 "Chart Range End" and 3 "Box Size", data rows from 1. A cell holds data
// when its text is not empty. The window binds its grid to it.
class GridPaperCells
{
public:
    virtual ~GridPaperCells() = default;
    virtual int rowCount() const = 0;                     // all rows
    virtual int lastDataRow() const = 0;                  // the last row holding data; 0 when none
    virtual QString text(int column, int row) const = 0;  // empty outside the table
    virtual void setText(int column, int row, const QString &text) = 0;   // grows the table
};

// A table of cells in memory.
class GridPaperCellTable : public GridPaperCells
{
public:
    explicit GridPaperCellTable(int rows = 0) : m_rows(static_cast<size_t>(rows)) {}

    int rowCount() const override { return static_cast<int>(m_rows.size()); }
    int lastDataRow() const override
    {
        for (size_t r = m_rows.size(); r > 0; --r) {
            for (const QString &cell : m_rows[r - 1]) {
                if (!cell.isEmpty())
                    return static_cast<int>(r);
            }
        }
        return 0;
    }
    QString text(int column, int row) const override
    {
        if (row < 1 || row > rowCount() || column < 1 || column > 3)
            return {};
        return m_rows[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)];
    }
    void setText(int column, int row, const QString &text) override
    {
        if (row < 1 || column < 1 || column > 3)
            return;
        if (row > rowCount())
            m_rows.resize(static_cast<size_t>(row));
        m_rows[static_cast<size_t>(row - 1)][static_cast<size_t>(column - 1)] = text;
    }

private:
    std::vector<std::array<QString, 3>> m_rows;
};
