/*
 * Checks the two halves of deleting charts from a grid: PlanDeletion turns the selection into an
 * ordered list of rows, and DeleteChartFromDatabase removes one chart with its dependent rows. The
 * first needs no database, only a row count, the selected blocks, the active row and a test for
 * which rows qualify. The second is checked with two equally filled charts, so that deleting too
 * much shows as clearly as deleting too little.
 */
#include "charting/maintenance/ChartDeletion.h"

#include "tests/charting/maintenance/MaintenanceFixture.h"
#include "tests/support/QtPrinters.h"

#include <QSet>

namespace {

TEST(ChartDeletionTest, PlansQualifyingSelectedRowsOnceFromTheBottom)
{
    // Rows 4 and 7 of the eight do not qualify, so every case that covers them must leave them
    // out.
    const QSet<int32_t> qualifying{1, 2, 3, 5, 6, 8};
    const auto qualifies = [&](int32_t row) { return qualifying.contains(row); };
    struct Case { const char *name; QList<GridRowBlock> blocks; int32_t active; QList<int32_t> rows; int32_t back; };
    // Rows come from the bottom up, because removing a row moves those below it and would make
    // their numbers wrong. Blocks 5 to 8 and 2 to 6 cover 2 to 8; without 4 and 7 that leaves 8,
    // 6, 5, 3, 2. The row to return to is the start of the first block, here 5 and not the lowest,
    // even when nothing qualifies. A block of -1 means all rows, and with no block the active row
    // counts.
    const Case cases[] = {
        {"one block", {{2, 4}}, 7, {3, 2}, 2},
        {"overlapping blocks count once", {{5, 8}, {2, 6}}, 1, {8, 6, 5, 3, 2}, 5},
        {"whole columns", {{-1, -1}}, 1, {8, 6, 5, 3, 2, 1}, -1},
        {"nothing qualifies", {{4, 4}, {7, 7}}, 1, {}, 4},
        {"active row alone", {}, 5, {5}, 5},
        {"active row without a saved chart", {}, 4, {}, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const ChartDeletionPlan plan = ChartDeletion::PlanDeletion(8, c.blocks, c.active, qualifies);
        EXPECT_EQ(plan.rows, c.rows);
        EXPECT_EQ(plan.returnRow, c.back);
    }
}

class ChartDeletionDbTest : public MaintenanceFixture
{
protected:
    // One chart with a row in every table that hangs on it.
    int64_t addFullChart(const QString &code)
    {
        const int64_t id = addChart(code);
        const QVariant chart = QVariant::fromValue(id);
        addBar(id, QDate(2024, 1, 2), 1.0, 1.0, 1.0, 1.0);
        exec(QStringLiteral("INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (1, ?)"), {chart});
        exec(QStringLiteral("INSERT INTO ChartInstance (nChartID) VALUES (?)"), {chart});
        // Must follow the ChartInstance insert directly, since the line refers to that row's id.
        exec(QStringLiteral("INSERT INTO ChartLines (nChartInstanceID) VALUES (?)"),
             {QVariant::fromValue(db.lastInsertId())});
        exec(QStringLiteral("INSERT INTO ChartNotes (nChartID) VALUES (?)"), {chart});
        exec(QStringLiteral("INSERT INTO BullishPercentWeightings (nPortfolioID, nChartID, sngWeighting)"
                            " VALUES (1, ?, 0.5)"),
             {chart});
        return id;
    }
    // A full chart has one row in each of the six tables, so 6 means untouched and 0 means gone.
    // ChartLines is left out because it has no chart id and is counted apart.
    int64_t rowsOf(int64_t chartId)
    {
        const QVariantList id{QVariant::fromValue(chartId)};
        int64_t rows = 0;
        for (const char *table : {"Charts", "DataDaily", "PortfolioCharts", "ChartInstance", "ChartNotes",
                                  "BullishPercentWeightings"})
            rows += count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE nChartID = ?").arg(QLatin1StringView(table)), id);
        return rows;
    }
};

TEST_F(ChartDeletionDbTest, DeletesTheChartWithEverythingThatHangsOnIt)
{
    const int64_t gone = addFullChart(QStringLiteral("GONE"));
    const int64_t kept = addFullChart(QStringLiteral("KEPT"));
    const QVariant goneId = QVariant::fromValue(gone);
    exec(QStringLiteral("INSERT INTO Portfolio (sName, nBullishPChartID, nRSBullishPChartID) VALUES ('BP', ?, ?)"),
         {goneId, goneId});
    // Read straight after the insert, so that the same portfolio can be looked up once the chart
    // is deleted.
    const QVariant portfolio = QVariant::fromValue(db.lastInsertId());

    EXPECT_EQ(ChartDeletion::DeleteChartFromDatabase(db, gone), ChartDeletion::Outcome::Deleted);

    EXPECT_EQ(rowsOf(gone), 0);
    // Each chart had one line, so the one left must be that of KEPT.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ChartLines")), 1);
    EXPECT_EQ(rowsOf(kept), 6);
    // No portfolio is left calculating a bullish % onto a chart that is gone.
    for (const char *column : {"nBullishPChartID", "nRSBullishPChartID"})
        EXPECT_TRUE(value(QStringLiteral("SELECT %1 FROM Portfolio WHERE nPortfolioID = ?").arg(QLatin1StringView(column)),
                          {portfolio})
                        .isNull())
            << column;
}

TEST_F(ChartDeletionDbTest, MissingChartChangesNothing)
{
    const int64_t kept = addFullChart(QStringLiteral("KEPT"));
    // An id that no chart has gives Missing, which lets the caller tell it from a deletion that
    // took place.
    EXPECT_EQ(ChartDeletion::DeleteChartFromDatabase(db, kept + 100), ChartDeletion::Outcome::Missing);
    EXPECT_EQ(rowsOf(kept), 6);
}

} // namespace
