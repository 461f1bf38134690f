/*
 * Saves rows of chart details through ChartDetailsStore and reads the tables back to see which
 * values were written, turned into Null or left alone. A row without a soft id becomes a new
 * chart; one with a soft id is looked up in the chart list, which gives the id in Charts.
 * startLoad must come first, as it hands the store that list and the portfolio whose weightings it
 * edits. AttemptSaveRow refuses a bad code before it writes, and ValidateCode and ValidateName can
 * also be asked alone.
 */
#include "charting/maintenance/ChartDetailsStore.h"

#include "charting/chart/clsBoxSetting.h"
#include "charting/datasources/IRSChart.h"
#include "tests/charting/maintenance/MaintenanceFixture.h"
#include "tests/support/QtPrinters.h"

#include <QMap>

namespace {

// A chart list holding soft ids mapped to Charts ids, as an outside source's list gives them.
class FakeChartList : public IRSChart
{
public:
    // The key is the soft id and the value the Charts id. Tests on existing charts map an id to
    // itself; the outside chart has two different ones.
    QMap<int32_t, int32_t> hardIds;
    int32_t current = 0;

    // The same number as nDirectDataSourceID in the outside chart inserted by the last test.
    int32_t DirectDataSource() override { return 2; }
    bool IsEOF() override { return true; }
    bool Find(const QString &, const Variant &key1, const Variant &, const Variant &, const Variant &,
              const Variant &) override
    {
        // Remembered even when the search fails. GetData answers for this id, so Find has to come
        // before it.
        current = key1.toInt32();
        return hardIds.contains(current);
    }
    // Field 0 is the Charts id, and it is 0 when the id last sought is not in the map. Other
    // fields give an empty Variant.
    Variant GetData(int32_t field) override { return field == 0 ? Variant(hardIds.value(current)) : Variant(); }
    float GetStatus() override { return 1.0f; }
    bool IsHardRecord() override { return true; }
    void MoveFirst() override {}
    void MoveNext() override {}
    int32_t RecordCount() override { return int32_t(hardIds.size()); }
    void SetValid() override {}
    std::shared_ptr<IChartInfo> GetChartInfoObject() override { return nullptr; }
};

class ChartDetailsStoreTest : public MaintenanceFixture
{
protected:
    void SetUp() override
    {
        MaintenanceFixture::SetUp();
        store.startLoad(&list, weightingPortfolio);
    }
    // The soft id stays empty, which marks the row as a chart still to be created.
    ChartDetailsRow newRow(const QString &code)
    {
        ChartDetailsRow row;
        row.code = code;
        return row;
    }
    QVariant chartColumn(const char *column, const QString &id)
    {
        // A column name cannot be bound as a parameter, so it is put into the text, while the id
        // is bound.
        return value(u"SELECT %1 FROM Charts WHERE nChartID = ?"_qs.arg(QLatin1StringView(column)), {id.toInt()});
    }
    QVariant weighting(const QString &id)
    {
        return value(u"SELECT sngWeighting FROM BullishPercentWeightings WHERE nPortfolioID = ? AND nChartID = ?"_qs,
                     {weightingPortfolio, id.toInt()});
    }

    const int32_t weightingPortfolio = 7;
    // Declared before the store, which is given its address, so the list outlives the store.
    FakeChartList list;
    ChartDetailsStore store{db};
};

TEST_F(ChartDetailsStoreTest, NewRowCreatesAnOwnChartWithNullsOnce)
{
    ChartDetailsRow row = newRow(u"ABC"_qs);
    ASSERT_EQ(store.AttemptSaveRow(row), ChartDetailsStore::SaveOutcome::Saved);
    // The save writes the new chart's id back into the row; without it the next save could not
    // find the chart again.
    ASSERT_FALSE(row.softChartId.isEmpty());
    EXPECT_EQ(store.newCharts(), QList<int32_t>{row.softChartId.toInt()});
    EXPECT_EQ(chartColumn("sCode", row.softChartId).toString(), u"ABC"_qs);
    EXPECT_EQ(chartColumn("nDirectDataSourceID", row.softChartId).toInt(), 0);
    // Fields left unset in the row must reach the table as Null, not as 0 or an empty text.
    for (const char *column : {"sChartName", "nReversalBoxes", "nBoxGridPaperID", "nBoxValue", "nBoxLogValue",
                               "nRSBoxValue", "nRS2BoxLogValue", "nRSMarketAverage", "nRSRatioMultiplier",
                               "nRS2MarketAverage", "nRS2RatioMultiplier", "dblDataOffset"}) {
        SCOPED_TRACE(column);
        EXPECT_TRUE(chartColumn(column, row.softChartId).isNull());
    }
    // A weighting that was never given makes no row at all, unlike one that is emptied later.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM BullishPercentWeightings"_qs), 0);

    row.name = u"Alpha"_qs;
    // The fake list never learns of the new chart, so this save has to recognise it without the
    // list and update it instead of adding a second.
    ASSERT_EQ(store.AttemptSaveRow(row), ChartDetailsStore::SaveOutcome::Saved);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Charts WHERE sCode = 'ABC'"_qs), 1);
    EXPECT_EQ(chartColumn("sChartName", row.softChartId).toString(), u"Alpha"_qs);
}

TEST_F(ChartDetailsStoreTest, CodeAndNameRules)
{
    const int64_t other = addChart(u"TAKEN"_qs, u"Taken Name"_qs);
    const int64_t deleted = addChart(u"OLD"_qs, u"Old Name"_qs);
    // The row stays in the table and is only marked, yet its code and name become free again.
    exec(u"UPDATE Charts SET bDeleted = 1 WHERE nChartID = ?"_qs, {QVariant::fromValue(deleted)});
    struct Case { const char *name; std::optional<QString> code; QString softId; ChartDetailsStore::CodeCheck expected; };
    // An empty soft id stands for a new chart, for which any live chart with the code is a
    // duplicate. With its own id the chart does not clash with itself. A code of spaces counts as
    // missing.
    const Case cases[] = {
        {"missing", std::nullopt, {}, ChartDetailsStore::CodeCheck::Missing},
        {"spaces only", u"   "_qs, {}, ChartDetailsStore::CodeCheck::Missing},
        {"free", u"NEW"_qs, {}, ChartDetailsStore::CodeCheck::Valid},
        {"another chart's", u"TAKEN"_qs, {}, ChartDetailsStore::CodeCheck::Duplicate},
        {"its own", u"TAKEN"_qs, QString::number(other), ChartDetailsStore::CodeCheck::Valid},
        {"a deleted chart's", u"OLD"_qs, {}, ChartDetailsStore::CodeCheck::Valid},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChartDetailsRow row;
        row.code = c.code;
        row.softChartId = c.softId;
        EXPECT_EQ(store.ValidateCode(row), c.expected);
    }
    ChartDetailsRow row = newRow(u"NEW"_qs);
    // A name may be left out, while a code may not; only a name held by a live chart is refused.
    EXPECT_TRUE(store.ValidateName(row));
    row.name = u"Taken Name"_qs;
    EXPECT_FALSE(store.ValidateName(row));
    row.name = u"Old Name"_qs;
    EXPECT_TRUE(store.ValidateName(row));
}

TEST_F(ChartDetailsStoreTest, RefusedRowWritesNothing)
{
    addChart(u"TAKEN"_qs);
    const int64_t mine = addChart(u"MINE"_qs, u"Mine"_qs);
    ChartDetailsRow row = newRow(u"TAKEN"_qs);
    row.softChartId = QString::number(mine);
    // Changed along with the code to show that a refusal stops the whole row and not just the
    // column at fault.
    row.notes = u"changed"_qs;
    list.hardIds.insert(int32_t(mine), int32_t(mine));
    EXPECT_EQ(store.AttemptSaveRow(row), ChartDetailsStore::SaveOutcome::Refused);
    EXPECT_EQ(chartColumn("sCode", row.softChartId).toString(), u"MINE"_qs);
    EXPECT_TRUE(chartColumn("sNotes", row.softChartId).isNull());
}

TEST_F(ChartDetailsStoreTest, ValuesFollowTheirRules)
{
    const int64_t id = addChart(u"VAL"_qs);
    list.hardIds.insert(int32_t(id), int32_t(id));
    clsBoxSetting box;
    ASSERT_TRUE(box.SetValue(u"2"_qs, false));
    ChartDetailsRow row = newRow(u"VAL"_qs);
    row.softChartId = QString::number(id);
    // The row only points to the box setting, so box has to live until the last save.
    row.boxSetting = &box;
    // Zero is a choice of its own and is stored as such; only a reset value becomes Null.
    row.reversalBoxes = 0;               // "Wyckoff"
    row.rsMarketAverage = u"5"_qs;
    // A ratio multiplier of zero is stored as Null, unlike the zero for reversal boxes.
    row.rsRatioMultiplier = u"0"_qs;
    row.rs2MarketAverage = u"2.5"_qs;    // halves to even
    row.dataOffset = u"12.25"_qs;
    row.bullishPWeighting = u"12.5"_qs;
    row.notes = u"note"_qs;
    ASSERT_EQ(store.AttemptSaveRow(row), ChartDetailsStore::SaveOutcome::Saved);
    const QString chart = row.softChartId;
    EXPECT_EQ(chartColumn("nReversalBoxes", chart).toInt(), 0);
    // The box value is stored in ten-thousandths, so 2 becomes 20000.
    EXPECT_EQ(chartColumn("nBoxValue", chart).toInt(), 20000);
    EXPECT_TRUE(chartColumn("nBoxGridPaperID", chart).isNull());
    EXPECT_EQ(chartColumn("nRSMarketAverage", chart).toInt(), 5);
    EXPECT_TRUE(chartColumn("nRSRatioMultiplier", chart).isNull());
    EXPECT_EQ(chartColumn("nRS2MarketAverage", chart).toInt(), 2);
    EXPECT_EQ(chartColumn("dblDataOffset", chart).toDouble(), 12.25);
    EXPECT_EQ(chartColumn("sNotes", chart).toString(), u"note"_qs);
    // The weighting is entered in percent and stored as a fraction: 12.5 / 100 = 0.125.
    EXPECT_EQ(weighting(chart).toDouble(), 0.125);

    // An emptied weighting keeps its row with Null; emptied notes leave the stored notes.
    row.bullishPWeighting.clear();
    row.notes.clear();
    row.reversalBoxes.reset();           // "(Default)"
    ASSERT_EQ(store.AttemptSaveRow(row), ChartDetailsStore::SaveOutcome::Saved);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM BullishPercentWeightings"_qs), 1);
    EXPECT_TRUE(weighting(chart).isNull());
    EXPECT_EQ(chartColumn("sNotes", chart).toString(), u"note"_qs);
    EXPECT_TRUE(chartColumn("nReversalBoxes", chart).isNull());
}

TEST_F(ChartDetailsStoreTest, OutsideChartKeepsCodeAndNameAndMissingChartIsNotWritten)
{
    db.execute(u"INSERT INTO Charts (sCode, sChartName, nDirectDataSourceID) VALUES ('H1', 'Hard', 2)"_qs);
    const int32_t hard = int32_t(db.lastInsertId());
    // The soft id is not an id in Charts, so the checks below read the chart by its hard id.
    list.hardIds.insert(10000042, hard);
    ChartDetailsRow row;
    // With code and name locked, the stored "H1" and "Hard" must stay although the row shows other
    // texts. The rest of the row is still written, here the multiplier.
    row.codeLocked = row.nameLocked = true;
    row.code = u"OUTSIDE"_qs;
    row.name = u"Outside Name"_qs;
    row.softChartId = u"10000042"_qs;
    row.rsRatioMultiplier = u"3"_qs;
    ASSERT_EQ(store.AttemptSaveRow(row), ChartDetailsStore::SaveOutcome::Saved);
    EXPECT_EQ(chartColumn("sCode", QString::number(hard)).toString(), u"H1"_qs);
    EXPECT_EQ(chartColumn("sChartName", QString::number(hard)).toString(), u"Hard"_qs);
    EXPECT_EQ(chartColumn("nRSRatioMultiplier", QString::number(hard)).toInt(), 3);

    // Find fails for this id. The row is reported as NotFound and not taken for a new chart,
    // because its soft id is filled.
    row.softChartId = u"10000099"_qs;   // no longer listed
    EXPECT_EQ(store.AttemptSaveRow(row), ChartDetailsStore::SaveOutcome::NotFound);
}

} // namespace
