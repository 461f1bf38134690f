#include "charting/maintenance/ChartDeletion.h"

#include "charting/core/Errors.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/jet/JetTransaction.h"

#include <QStringView>
#include <QVariant>

namespace ChartDeletion {

namespace {

// In order: the references first, the chart row last. Each binds the chart id once.
const char16_t *const kDeleteStatements[] = {
    u"UPDATE Portfolio SET nBullishPChartID = NULL WHERE nBullishPChartID = ?",
    u"DELETE FROM PortfolioCharts WHERE nChartID = ?",
    u"DELETE FROM DataDaily WHERE nChartID = ?",
    u"DELETE FROM ChartLines WHERE nChartInstanceID IN"
    u" (SELECT nChartInstanceID FROM ChartInstance WHERE nChartID = ?)",
    u"DELETE FROM ChartInstance WHERE nChartID = ?",
    // Notes and weightings would be left pointing at no chart otherwise.
    u"DELETE FROM ChartNotes WHERE nChartID = ?",
    u"DELETE FROM BullishPercentWeightings WHERE nChartID = ?",
    u"DELETE FROM Charts WHERE nChartID = ?",
};

} // namespace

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

bool DeleteChartFromDatabase(JetDatabase &db, int64_t chartId)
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
        return false;
    if (!found)
        return false;

    JetTransaction transaction(db);
    if (!err.step(20, [&] { return transaction.beginStatus(); }) || !transaction.isActive())
        return false;
    int line = 30;
    for (const char16_t *sql : kDeleteStatements) {
        if (!err.step(line, [&] { return db.execute(QStringView(sql), id); }))
            return false;   // the guard rolls the chart back whole
        line += 10;
    }
    return err.step(line, [&] { return transaction.commit(); });
}

} // namespace ChartDeletion
