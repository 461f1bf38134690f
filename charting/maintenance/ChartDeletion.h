#pragma once

#include <QList>

#include <cstdint>
#include <functional>

class JetDatabase;

// A selected block of a grid: rows first to last, both included; a first row of -1 stands for
// every row (whole columns selected).
struct GridRowBlock
{
    int32_t firstRow = 0;
    int32_t lastRow = 0;

    bool holds(int32_t row) const { return firstRow == -1 || (row >= firstRow && row <= lastRow); }
};

// Which grid rows a Delete Chart(s) run removes, counted before the question is asked.
struct ChartDeletionPlan
{
    QList<int32_t> rows;        // the rows to delete, last row first
    int32_t returnRow = 0;      // the row whose Code cell becomes active afterwards
    qsizetype count() const { return rows.size(); }
};

// Deleting own-database charts from the chart details grid, apart from the grid itself.
namespace ChartDeletion {

// With blocks selected, every qualifying row of rows 1 to rowCount that lies in a block (once,
// however many blocks hold it); else the active row when it qualifies. A row qualifies when it
// shows a saved chart of the own database.
ChartDeletionPlan PlanDeletion(int32_t rowCount, const QList<GridRowBlock> &blocks, int32_t activeRow,
                               const std::function<bool(int32_t row)> &qualifies);

enum class Outcome { Deleted, Missing, Failed };

// Deletes the chart with everything that hangs on it, in one transaction. Missing when there
// is no such chart; Failed when the deletion was given up after an error (reported to the
// central handler; the chart is then left whole).
Outcome DeleteChartFromDatabase(JetDatabase &db, int64_t chartId);

} // namespace ChartDeletion
