#include "charting/database/ChartRemoval.h"

#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetTransaction.h"

#include <QVariant>

namespace ChartRemoval {

namespace {

enum class Part { Always, WithRow, WithPrices };

struct Statement
{
    Part part;
    const char16_t *sql;
};

// The references first, the chart row last. Each binds the chart id once.
constexpr Statement kStatements[] = {
    {Part::WithRow, u"UPDATE Portfolio SET nBullishPChartID = NULL WHERE nBullishPChartID = ?"},
    {Part::WithRow, u"UPDATE Portfolio SET nRSBullishPChartID = NULL WHERE nRSBullishPChartID = ?"},
    {Part::Always, u"DELETE FROM PortfolioCharts WHERE nChartID = ?"},
    {Part::WithPrices, u"DELETE FROM DataDaily WHERE nChartID = ?"},
    {Part::Always, u"DELETE FROM ChartLines WHERE nChartInstanceID IN"
                   u" (SELECT nChartInstanceID FROM ChartInstance WHERE nChartID = ?)"},
    {Part::Always, u"DELETE FROM ChartInstance WHERE nChartID = ?"},
    {Part::WithRow, u"DELETE FROM ChartNotes WHERE nChartID = ?"},
    {Part::WithRow, u"DELETE FROM BullishPercentWeightings WHERE nChartID = ?"},
    {Part::WithRow, u"DELETE FROM Charts WHERE nChartID = ?"},
};

} // namespace

RtStatus DeleteChart(JetDatabase &db, int64_t chartId, Keep keep)
{
    // Nested in an open transaction this is a savepoint of it.
    JetTransaction transaction(db);
    if (transaction.beginStatus())
        return transaction.beginStatus();
    const QVariantList id{QVariant::fromValue(chartId)};
    for (const Statement &statement : kStatements) {
        if ((statement.part == Part::WithRow && keep.chartRow)
            || (statement.part == Part::WithPrices && keep.prices))
            continue;
        if (RtStatus status = db.execute(QStringView(statement.sql), id))
            return status; // the guard rolls the chart back whole
    }
    return transaction.commit();
}

} // namespace ChartRemoval
