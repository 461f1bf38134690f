/*
 * Tests the editing of one price row: which message number a contradictory edit gets, how typed
 * text becomes a value, and how the row is saved. The save tests hand the same PriceRowKeys from
 * call to call, because SaveRow keeps track of the stored bar in rowId, where 0 means there is
 * none. Writes go through the table on its own connection, and the checks read the file through
 * the fixture's db.
 */
#include "charting/maintenance/PriceRowEditing.h"

#include "charting/datasources/CVNRSChartDataEditable.h"
#include "tests/charting/maintenance/MaintenanceFixture.h"
#include "tests/support/QtPrinters.h"

#include <memory>

namespace {

TEST(PriceRowEditingTest, ChecksNameTheEditedCell)
{
    struct Case { const char *name; PriceColumn changed; PriceRowCells cells; int expected; };
    // The cells stand in the order open, high, low, close, volume. The first three rows hold the
    // same low of 12 above a high of 10, and the number follows the edited column: 689, 690 or
    // 691. The result 0 means no objection. Values equal to a bound pass, and an open of 0 counts
    // as not entered, although it lies below the low of 8.
    const Case cases[] = {
        {"low above high, high edited", PriceColumn::High, {{}, u"10"_qs, u"12"_qs, u"11"_qs, {}}, 689},
        {"low above high, low edited", PriceColumn::Low, {{}, u"10"_qs, u"12"_qs, u"11"_qs, {}}, 690},
        {"low above high, close edited", PriceColumn::Close, {{}, u"10"_qs, u"12"_qs, u"11"_qs, {}}, 691},
        {"equal values pass", PriceColumn::Close, {{}, u"10"_qs, u"8"_qs, u"10"_qs, {}}, 0},
        {"empty close takes no part", PriceColumn::Close, {{}, u"10"_qs, u"8"_qs, {}, {}}, 0},
        {"open outside", PriceColumn::Open, {u"7"_qs, u"10"_qs, u"8"_qs, u"9"_qs, {}}, 692},
        {"open 0 takes no part", PriceColumn::Open, {u"0"_qs, u"10"_qs, u"8"_qs, u"9"_qs, {}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PriceRowEditing::CheckValues(c.changed, c.cells), c.expected);
    }
}

TEST(PriceRowEditingTest, CellValues)
{
    EXPECT_EQ(PriceRowEditing::cellValue(u"12.5"_qs, false), QVariant(12.5));
    // With the second argument true, the commas are read as group separators.
    EXPECT_EQ(PriceRowEditing::cellValue(u"1,234,000"_qs, true), QVariant(1234000.0));
    EXPECT_TRUE(PriceRowEditing::cellValue(u""_qs, false).isNull());
    // A negative number is not accepted as a cell value and gives Null, the same as empty text.
    EXPECT_TRUE(PriceRowEditing::cellValue(u"-3"_qs, false).isNull());
}

class PriceRowSaveTest : public MaintenanceFixture
{
protected:
    void SetUp() override
    {
        // The base has to run first, as it creates the file that the second connection opens.
        MaintenanceFixture::SetUp();
        chartId = int32_t(addChart(u"AAA"_qs));
        shared = std::make_shared<JetDatabase>();
        ASSERT_FALSE(shared->open(path));
        table.Initialise(shared);
        table.SetIndex(u"nDataDailyID"_qs);
    }
    QVariant column(const char *name, int32_t rowId)
    {
        // A column name cannot be a bound parameter, so it goes into the SQL text, while the row
        // ID is bound.
        return value(u"SELECT %1 FROM DataDaily WHERE nDataDailyID = ?"_qs.arg(QLatin1StringView(name)), {rowId});
    }

    int32_t chartId = 0;
    std::shared_ptr<JetDatabase> shared;
    CVNRSChartDataEditable table;
};

TEST_F(PriceRowSaveTest, TypedCloseAddsABarThatLaterEditsChange)
{
    PriceRowKeys row{0, chartId, QDate(2024, 1, 2)};
    // With rowId 0, one typed cell is enough to insert a bar. SaveRow puts the new ID into row,
    // and the cells left empty are stored as Null, not as 0.
    PriceRowEditing::SaveRow(table, row, {{}, {}, {}, u"11"_qs, {}});
    ASSERT_NE(row.rowId, 0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM DataDaily WHERE nChartID = ?"_qs, {chartId}), 1);
    EXPECT_EQ(column("sngClose", row.rowId).toDouble(), 11.0);
    EXPECT_TRUE(column("sngHigh", row.rowId).isNull());
    EXPECT_EQ(OleDate::toDate(column("dteData", row.rowId).toDouble()), QDate(2024, 1, 2));

    const int32_t first = row.rowId;
    // The keys now carry an ID, so the same bar is changed in place and the count stays at 1.
    PriceRowEditing::SaveRow(table, row, {u"10"_qs, u"12"_qs, u"9"_qs, u"11"_qs, u"1,500"_qs});
    EXPECT_EQ(row.rowId, first);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM DataDaily WHERE nChartID = ?"_qs, {chartId}), 1);
    EXPECT_EQ(column("sngHigh", first).toDouble(), 12.0);
    EXPECT_EQ(column("sngVolume", first).toDouble(), 1500.0);
}

TEST_F(PriceRowSaveTest, ClearingCellsDeletesOrNullsTheBar)
{
    PriceRowKeys row{0, chartId, QDate(2024, 1, 3)};
    PriceRowEditing::SaveRow(table, row, {u"10"_qs, u"12"_qs, u"9"_qs, u"11"_qs, u"100"_qs});
    const int32_t id = row.rowId;
    // The close is still filled, so the bar survives under its ID and the columns of the emptied
    // cells become Null.
    PriceRowEditing::SaveRow(table, row, {{}, {}, {}, u"11"_qs, {}});
    EXPECT_EQ(row.rowId, id);
    EXPECT_TRUE(column("sngOpen", id).isNull());
    EXPECT_TRUE(column("sngVolume", id).isNull());

    // With all five cells empty the bar itself is deleted, and rowId returns to 0 to say that none
    // is stored.
    PriceRowEditing::SaveRow(table, row, {});
    EXPECT_EQ(row.rowId, 0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM DataDaily WHERE nChartID = ?"_qs, {chartId}), 0);

    // An empty row without a stored bar writes nothing.
    PriceRowEditing::SaveRow(table, row, {});
    EXPECT_EQ(row.rowId, 0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM DataDaily WHERE nChartID = ?"_qs, {chartId}), 0);
}

TEST_F(PriceRowSaveTest, BarRemovedMeanwhileIsNotAddedAgain)
{
    // No bar has this ID, as if it had been deleted after the grid was filled. SaveRow finds
    // nothing to change and does not fall back to an insert, and it leaves rowId as it was.
    PriceRowKeys row{987654, chartId, QDate(2024, 1, 4)};
    PriceRowEditing::SaveRow(table, row, {{}, {}, {}, u"11"_qs, {}});
    EXPECT_EQ(row.rowId, 987654);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM DataDaily WHERE nChartID = ?"_qs, {chartId}), 0);
}

} // namespace
