#include "charting/maintenance/ChartDeletion.h"

#include "charting/core/Errors.h"
#include "charting/database/ChartRemoval.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"

#include <QStringView>
#include <QVariant>

namespace ChartDeletion {

ChartDeletionPlan PlanDeletion(int32_t rowCount, const QList<GridRowBlock> &blocks, int32_t activeRow,
                               const std::function<bool(int32_t row)> &qualifies)
{
    ChartDeletionPlan plan;
    if (blocks.isEmpty()) {
        plan.returnRow = activeRow;
        if (activeRow >= 1 && qualifies(activeRow))
            plan.rows.append(activeRow);
        return plan;
    }
    plan.returnRow = blocks.first().firstRow;
    // From the last row up, so that removing a row never moves one still to be visited.
    for (int32_t row = rowCount; row >= 1; --row) {
        for (const GridRowBlock &block : blocks) {
            if (block.holds(row)) {
                if (qualifies(row))
                    plan.rows.append(row);
                break;
            }
        }
    }
    return plan;
}

Outcome DeleteChartFromDatabase(JetDatabase &db, int64_t chartId)
{
    ErrorScope err(QStringLiteral("frmChartDetails.DeleteChartFromRow"));
    const QVariantList id{QVariant::fromValue(chartId)};
    bool found = false;
    if (!err.step(10, [&] {
            JetStatement seek(db, u"SELECT 1 FROM Charts WHERE nChartID = ?");
            seek.bindAll(id);
            found = seek.next();
            return seek.status();
        }))
        return Outcome::Failed;
    if (!found)
        return Outcome::Missing;
    // A step the user ignored still left the chart whole: only a clean run deletes it.
    const bool deleted = err.step(20, [&] { return ChartRemoval::DeleteChart(db, chartId); }) && !err.failed();
    return deleted ? Outcome::Deleted : Outcome::Failed;
}

} // namespace ChartDeletion
