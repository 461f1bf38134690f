#include "ChartTestSupport.h"
#include "FakeBoxScaleStore.h"

#include "charting/chart/ChartCodes.h"
#include "charting/chart/ChartServices.h"
#include "charting/chart/GridPaper.h"
#include "charting/chart/clsChart.h"
#include "charting/core/CorvaneGen.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/datasources/EmptyLists.h"
#include "charting/datasources/MemoryBarSeries.h"
#include "platform/runtime/Clock.h"
#include "platform/settings/SettingsStore.h"
#include "tests/support/TestEnvironment.h"

#include <QHash>

#include <gtest/gtest.h>

using namespace ChartTest;

namespace {

// One entry of a chart list.
class StandInChartList : public EmptyChartList
{
public:
    // Whether the entry has a stored chart row of its own; when false, the chart must work without
    // one.
    bool hard = true;
    QHash<int32_t, Variant> fields;
    bool atEnd = false;
    bool IsEOF() override { return atEnd; }
    bool IsHardRecord() override { return hard; }
    // A field that was not filled in answers with a default Variant.
    Variant GetData(int32_t field) override { return fields.value(field); }
};

// A database row held as a map; a column never set reads as an invalid QVariant, as null would.
class StandInRow : public BoxSettingRow
{
public:
    QHash<QString, QVariant> columns;
    QVariant value(const QString &column) const override { return columns.value(column); }
    void setValue(const QString &column, const QVariant &value) override { columns[column] = value; }
};

// Chart rows by id and the program's default reversal.
class StandInRows : public IChartRowSource
{
public:
    QHash<int32_t, StandInRow> rows;
    int32_t defaultReversal = 3;
    // An unknown id gives null, so a chart without an entry in rows falls back to its defaults. A
    // known one gives a copy owned by the caller, so changes made to it do not reach the map.
    std::unique_ptr<BoxSettingRow> seekChart(int32_t id) override
    {
        if (!rows.contains(id))
            return nullptr;
        return std::make_unique<StandInRow>(rows.value(id));
    }
    int32_t GetDefaultReversalBoxes() override { return defaultReversal; }
};

// Bars held in memory; remembers what the chart asked for.
class StandInProvider : public IChartDataProvider
{
public:
    PriceBars bars;
    // Starts at -1, which no test expects, so a chart that never asked for relative strength data
    // cannot pass by accident.
    int32_t lastRatio = -1;
    int32_t lastRSChart = -1;
    int32_t marketAverageSoftId = 0;     // 0: the source cannot show the market average

    // A bound of 0 leaves that side open, and both bounds are inclusive. Each call builds a new
    // series from bars, so a test can replace the bars between two loads.
    std::unique_ptr<IRSChartData> select(double start, double end)
    {
        auto chosen = std::make_shared<PriceBars>();
        for (const PriceBar &b : bars)
            if ((start == 0 || b.date >= start) && (end == 0 || b.date <= end))
                chosen->push_back(b);
        return std::make_unique<MemoryBarSeries>(chosen);
    }
    std::unique_ptr<IRSChartData> GetChartDataNew(int32_t, const QString &, double start, double end,
                                                  bool, bool) override
    {
        return select(start, end);
    }
    // Notes the ratio but hands out the plain bars without dividing by a market average, so the
    // column arithmetic stays the same as for a price chart.
    std::unique_ptr<IRSChartData> GetRSChartDataNew(int32_t, const QString &, int32_t marketAverage,
                                                    const QString &, int32_t ratio, double start,
                                                    double end, bool, bool) override
    {
        lastRatio = ratio;
        lastRSChart = marketAverage;
        return select(start, end);
    }
    std::unique_ptr<IRSChart> GetChartListFromHardChartID(int32_t) override
    {
        auto list = std::make_unique<StandInChartList>();
        // With no market average set the list is already at its end, which is how the chart learns
        // that the average cannot be shown.
        list->atEnd = marketAverageSoftId == 0;
        list->fields[ChartField::SoftId] = Variant(static_cast<double>(marketAverageSoftId));
        list->fields[ChartField::Code] = Variant(QStringLiteral("AVG"));
        return list;
    }
};

class clsChartTest : public testing::Test
{
protected:
    void SetUp() override
    {
        store = std::make_shared<FakeBoxScaleStore>();
        // Made current before boxOne is set up, so that box defaults are looked up in the fake
        // store.
        BoxScaleStore::setCurrent(store);
        GridPaper::ResetCache();
        // Id 7 links this entry to rows.rows[7], where the tests put the columns of the chart's
        // own row.
        list.fields[ChartField::HardId] = Variant(7.0);
        list.fields[ChartField::SoftId] = Variant(7.0);
        list.fields[ChartField::Code] = Variant(QStringLiteral("ABC"));
        list.fields[ChartField::Name] = Variant(QStringLiteral("Abc Ltd"));
        boxOne.InitialiseWithoutInterface(clsBoxSetting::Primary, false);
        StandInRow row;
        // Box values are stored times 10000, so this is a box of 1 point.
        row.columns[BoxColumns::nBoxValue] = 10000;
        boxOne.LoadValue(row);
        // The abort flag is global, and a load that finds it raised would come out empty.
        CorvaneGen::gbAbort = false;
    }
    // The store and the fixed clock are global and would carry over into the next test.
    void TearDown() override
    {
        BoxScaleStore::setCurrent(nullptr);
        Clock::setFixed(std::nullopt);
    }

    // Runs the calls in the order the chart needs. A null box means boxOne, and rsId and rsCode
    // are passed as members because InitialiseChart can replace them.
    void initialise(clsChart &chart, bool rs = false, int pane = 0, int32_t reversal = 3,
                    bool newChart = false, const clsBoxSetting *box = nullptr)
    {
        chart.setServices(&provider, &rows);
        chart.Initialise(rs, pane, true);
        chart.InitialiseChart(list, box ? box : &boxOne, reversal, 0, 0, rsId, rsCode, newChart);
    }

    TestEnvironment env;
    std::shared_ptr<FakeBoxScaleStore> store;
    StandInChartList list;
    StandInRows rows;
    StandInProvider provider;
    clsBoxSetting boxOne;
    int32_t rsId = 0;
    QString rsCode;
};

TEST_F(clsChartTest, SettingsResolveFromTheRowTheOptionsAndTheCaller)
{
    StandInRow &row = rows.rows[7];
    row.columns[ChartRowColumns::nReversalBoxes] = 2;
    row.columns[ChartRowColumns::nRSMarketAverage] = 44;
    row.columns[ChartRowColumns::nRSRatioMultiplier] = 250;
    clsChart chart;
    ChartModelOptions options;
    options.bSaveRSRatioMultiplier = true;
    options.fVolumeScaling = 1.5f;
    chart.setOptions(options);
    // The row names market average 44; the provider translates that into the id 12 and the code
    // AVG.
    provider.marketAverageSoftId = 12;
    rsId = 3;
    rsCode = QStringLiteral("OLD");
    initialise(chart, true, 0, ReversalBoxesCode::ChartsOwn, true);
    EXPECT_EQ(chart.ReversalBoxes(), 2);
    EXPECT_EQ(chart.RSRatioMultiplier(), 250);
    EXPECT_EQ(chart.RSChartID(), 12);          // the chart's own market average replaces the proposed one
    EXPECT_EQ(rsId, 12);
    EXPECT_EQ(rsCode, QStringLiteral("AVG"));
    // A relative strength chart has no volume scaling, whatever the option says.
    EXPECT_EQ(chart.volumeScaling(), 0.0);
    EXPECT_EQ(chart.BoxSetting().BoxSettingType(), ChartBoxSettingType::RelativeStrength);
    EXPECT_EQ(chart.GetChartCode(), QStringLiteral("ABC"));
    EXPECT_EQ(chart.GetChartName(), QStringLiteral("Abc Ltd"));
}

TEST_F(clsChartTest, OptionsAreReadAtTheMomentOfUse)
{
    clsCVNOptions options;
    options.fVolumeScaling = 0.25f;
    clsCVNOptions::setCurrent(&options);
    clsChart chart;
    initialise(chart);
    EXPECT_EQ(chart.volumeScaling(), 0.25);
    // The chart takes the option during initialisation, so the new value shows after a second one
    // without building another chart.
    options.fVolumeScaling = 0.5f;
    initialise(chart);
    EXPECT_EQ(chart.volumeScaling(), 0.5);
    // The options object is local to this test, so the pointer to it must be cleared before it
    // goes away.
    clsCVNOptions::setCurrent(nullptr);
}

TEST_F(clsChartTest, ChartWithoutOwnRowFallsBackToTheDefaults)
{
    // Without a row there is no own reversal, multiplier or market average. The reversal becomes
    // the program default code, the multiplier comes from the settings entry for the second pane,
    // and the proposed average 3 stays.
    list.hard = false;
    SettingsStore::corvane().setValue(ChartSettingsKeys::ChartOptions, ChartSettingsKeys::RatioMultiplier2,
                                      QStringLiteral("500"));
    clsChart chart;
    rsId = 3;
    initialise(chart, true, 1, ReversalBoxesCode::ChartsOwn, true);
    EXPECT_EQ(chart.idHard(), 0);
    EXPECT_EQ(chart.ReversalBoxes(), ReversalBoxesCode::ProgramDefault);
    EXPECT_EQ(chart.RSRatioMultiplier(), 500);
    EXPECT_EQ(chart.RSChartID(), 3);
    EXPECT_EQ(chart.BoxSetting().BoxSettingType(), ChartBoxSettingType::RelativeStrength2);
}

TEST_F(clsChartTest, BullishPercentChartKeepsNoMarketAverage)
{
    // A bullish percent chart is not measured against a market average, so even in a relative
    // strength pane the proposed id and code are dropped and the box type changes to match.
    rows.rows[7].columns[ChartRowColumns::bBullishPChart] = true;
    clsChart chart;
    rsId = 5;
    rsCode = QStringLiteral("IDX");
    initialise(chart, true, 0);
    EXPECT_TRUE(chart.IsBullishP());
    EXPECT_EQ(chart.RSChartID(), 0);
    EXPECT_TRUE(chart.RSChartCode().isEmpty());
    EXPECT_EQ(chart.BoxSetting().BoxSettingType(), ChartBoxSettingType::BullishPercent);
}

TEST_F(clsChartTest, ReversalCodesResolveAtLoad)
{
    struct Case { int32_t code; int32_t programDefault; int32_t boxes; bool oneBox; };
    // Code -1 stands for the program default, and 0 for a one-box chart, which still counts as 1
    // box. A program default of 0 therefore also ends as a one-box chart, as in the first case.
    const Case cases[] = {{-1, 0, 1, true}, {-1, 3, 3, false}, {0, 3, 1, true}, {5, 0, 5, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        rows.defaultReversal = c.programDefault;
        clsChart chart;
        initialise(chart, false, 0, c.code);
        EXPECT_EQ(chart.DefaultedReversalBoxes(), c.boxes);
        EXPECT_EQ(chart.oneBox(), c.oneBox);
    }
    clsChart chart;
    chart.setReversalBoxes(0);
    EXPECT_TRUE(chart.oneBox());
    chart.setReversalBoxes(5);
    EXPECT_FALSE(chart.oneBox());
}

TEST_F(clsChartTest, RatioMultiplierZeroBecomesThousandForDisplayAndAnalysis)
{
    StandInRow &row = rows.rows[7];
    row.columns[ChartRowColumns::nRSRatioMultiplier] = 0;
    ChartModelOptions options;
    options.bSaveRSRatioMultiplier = true;
    provider.bars = closes({10, 13});
    for (bool display : {true, false}) {
        SCOPED_TRACE(display ? "display" : "analysis");
        clsChart chart;
        chart.setOptions(options);
        initialise(chart, true, 0);
        // The stored 0 stays visible on the chart; it turns into 1000 in the request to the
        // provider, for both ways of loading.
        EXPECT_EQ(chart.RSRatioMultiplier(), 0);
        if (display)
            chart.LoadChart(0, 0);
        else
            chart.LoadChartForAnalysis(0, 0, true);
        EXPECT_EQ(provider.lastRatio, 1000);
    }
}

TEST_F(clsChartTest, LoadsBuildFromAnEmptyStoreAndKeepTheLastBar)
{
    Clock::setFixed(QDateTime(QDate(2024, 1, 10), QTime(12, 0)));
    PriceBars bars = closes({10, 11, 12, 13, 12});
    // The last bar gets a high but no low, so GetLastLow must answer with an invalid value instead
    // of a made-up number.
    bars.back().high = 12.5;
    bars.back().volume = 900;
    provider.bars = bars;
    clsChart chart;
    initialise(chart);
    chart.LoadChartForAnalysis(0, 0, true, true);
    EXPECT_FALSE(chart.noPoints());
    // Columns are numbered from 6. The closes rise from 10 to 13, and the final 12 is a fall of
    // one box, short of the three needed for a new column, so there is just one.
    EXPECT_EQ(chart.lastColumn(), 6);
    EXPECT_EQ(chart.GetLastDate(), bars.back().date);
    EXPECT_EQ(chart.GetLastClose(), QVariant(12.0));
    EXPECT_EQ(chart.GetLastHigh(), QVariant(12.5));
    EXPECT_FALSE(chart.GetLastLow().isValid());
    // The last box filled is 13, while the last close is 12.
    EXPECT_EQ(chart.GetLastBoxValue(), 13.0f);
    ASSERT_NE(chart.InactivePeriods(), nullptr);

    // Loading again must start afresh: point 1 is now 20. The rise to 25 and the fall of 4 boxes
    // to 21 make two columns, 6 and 7.
    provider.bars = closes({20, 25, 21}, day(2024, 1, 4));
    chart.LoadChartForAnalysis(0, 0, true);
    EXPECT_EQ(chart.lastColumn(), 7);
    EXPECT_EQ(chart.store().point(1).dblValue, 20);
    EXPECT_EQ(chart.GetLastClose(), QVariant(21.0));
}

TEST_F(clsChartTest, ColourFromDateSkipsTheWeekend)
{
    ChartModelOptions options;
    // The three weekdays ending on Monday 10 June are the 10th, Friday the 7th and Thursday the
    // 6th.
    options.nNumberOfDays = 3;
    provider.bars = closes({10, 13});
    clsChart chart;
    chart.setOptions(options);
    chart.setServices(&provider, &rows);
    chart.Initialise(false, 0, true);
    chart.InitialiseChart(list, &boxOne, 3, 0, day(2024, 6, 10), rsId, rsCode, false);   // a Monday
    chart.LoadChart(0, 0);
    EXPECT_EQ(chart.store().colourFromDate, day(2024, 6, 6));                              // Thursday
}

TEST_F(clsChartTest, AbortEmptiesADisplayLoad)
{
    std::vector<double> values;
    // Enough bars, swinging between 10 and 16, for the load to report its status at least once;
    // the handler then raises the abort flag in the middle of the work.
    for (int i = 0; i < 300; ++i)
        values.push_back(10 + i % 7);
    provider.bars = closes(values);
    clsChart chart;
    int statusCalls = 0;
    chart.setStatusHandler([&statusCalls](float) {
        ++statusCalls;
        CorvaneGen::gbAbort = true;
    });
    initialise(chart);
    chart.LoadChart(0, 1);
    EXPECT_GT(statusCalls, 0);
    // A display load that is aborted leaves no points at all, so a half-built chart is never
    // shown.
    EXPECT_EQ(chart.store().pointCount(), 0);
    CorvaneGen::gbAbort = false;
}

TEST_F(clsChartTest, QueriesOverColumns)
{
    // One bar per day from 2 January. Each turn is at least 3 boxes, giving five columns: 6 up to
    // 15, 7 down to 12, 8 up to 15, 9 down to 12 and 10 up to 16.
    provider.bars = closes({10, 15, 12, 15, 12, 16});
    clsChart chart;
    initialise(chart);
    chart.LoadChart(0, 0);
    chart.grid().layOut(0, 200, 20000);
    double start = -1, end = -1, valueStart = -1, valueEnd = -1, volume = -1;
    // Columns 5 and 11 lie just outside the range 6 to 10. The query returns false and leaves the
    // output variables as they were.
    EXPECT_FALSE(chart.GetColumnInfo(5, start, end, valueStart, valueEnd, volume));
    EXPECT_EQ(start, -1);
    EXPECT_FALSE(chart.GetColumnInfo(11, start, end, valueStart, valueEnd, volume));
    ASSERT_TRUE(chart.GetColumnInfo(6, start, end, valueStart, valueEnd, volume));
    EXPECT_EQ(start, day(2024, 1, 2));
    EXPECT_EQ(valueStart, 10);
    EXPECT_EQ(valueEnd, 15);
    ASSERT_TRUE(chart.GetColumnInfo(7, start, end, valueStart, valueEnd, volume));
    EXPECT_EQ(valueStart, 14);   // one box below the anchor at 15
    EXPECT_EQ(valueEnd, 12);
    EXPECT_EQ(start, day(2024, 1, 4));

    EXPECT_EQ(chart.GetBoxDate(7, 15), 0);                  // the anchor's box
    EXPECT_EQ(chart.GetBoxDate(7, 12), day(2024, 1, 4));
    EXPECT_EQ(chart.GetBoxDate(10, 14), day(2024, 1, 7));   // between 12 and 16
    EXPECT_EQ(chart.GetBoxSize(1), 1);
    EXPECT_EQ(chart.GetBoxSize(0), 0);                      // the lowest square answers its value
    // 10.5 falls between two squares of the grid, and -1 says that there is no such box.
    EXPECT_EQ(chart.GetBoxSize(10.5), -1);

    double date = 0;
    int32_t offset = 0;
    // Outside the chart the date is that of the nearest column and the offset is the distance to
    // it: 3 is 3 before column 6, and 12 is 2 after column 10.
    chart.GetDate(3, date, offset);
    EXPECT_EQ(date, day(2024, 1, 2));
    EXPECT_EQ(offset, -3);
    chart.GetDate(12, date, offset);
    EXPECT_EQ(date, day(2024, 1, 7));
    EXPECT_EQ(offset, 2);
    chart.GetDate(8, date, offset);
    // GetCol reverses GetDate within the chart; a date after the last bar gives the last column.
    EXPECT_EQ(chart.GetCol(date), 8);
    EXPECT_EQ(chart.GetCol(day(2024, 2, 1)), 10);
    // The tolerance lies between 0.0001 and 0.0002.
    EXPECT_TRUE(chart.IsAproximatelyEqual(10.0001, 10));
    EXPECT_FALSE(chart.IsAproximatelyEqual(10.0002, 10));
}

TEST_F(clsChartTest, PatternInformationGivesThePriceObjectives)
{
    provider.bars = closes({10, 15, 12, 15, 12, 16});
    clsChart chart;
    initialise(chart);
    chart.LoadChart(0, 0);
    chart.grid().layOut(0, 200, 20000);
    chart.SetupPatterns();
    clsChart::PatternInfo info;
    // An odd starting value shows that a failed query leaves info untouched.
    info.boxSize = -7;
    EXPECT_FALSE(chart.GetPatternInfo(day(2024, 1, 7), 10, 15, info));
    EXPECT_EQ(info.boxSize, -7);
    // The pattern is found at the box that completes it: 16 passes the two earlier tops at 15, and
    // 15 itself does not.
    ASSERT_TRUE(chart.GetPatternInfo(day(2024, 1, 7), 10, 16, info));
    EXPECT_EQ(info.patternName, QStringLiteral("Triple Top"));
    EXPECT_EQ(info.patternPrice, 16);
    EXPECT_EQ(info.horizontalCountCols, 5);
    EXPECT_EQ(info.reversalBoxes, 3);
    EXPECT_EQ(info.horizontalCount, 25);        // 5 columns × 3 boxes × 1 above 10
    EXPECT_EQ(info.verticalCountSize, 4);
    EXPECT_EQ(info.verticalCount, 25);          // 4 boxes × 3 above 13
    // Column 10 is the last one and can still grow, so the count drawn from it is not final.
    EXPECT_TRUE(info.verticalCountIncomplete);
    EXPECT_TRUE(info.patternIsBullish);
    EXPECT_EQ(chart.CalculateBullishValue(), 1);
}

TEST_F(clsChartTest, PatternInformationOfABearishPatternCountsDownToZeroAtMost)
{
    // A triple bottom broken at 2 after bottoms at 3: five columns wide, highest point 8, and a
    // breakout column falling 4 boxes from its anchor at 6.
    provider.bars = closes({8, 3, 6, 3, 6, 2});
    struct Case { const char *name; int32_t code; int32_t boxes; double horizontal, vertical; };
    // Horizontal is 8 less 5 columns times the boxes, vertical is 5 less 4 times the boxes. With 3
    // both give -7 and with 2 they give -2 and -3, all raised to 0, since a price objective cannot
    // be negative; with 1 they stay at 3 and 1.
    const Case cases[] = {
        {"three boxes: both counts below 0", 3, 3, 0, 0},
        {"program default of 2", ReversalBoxesCode::ProgramDefault, 2, 0, 0},
        {"one-box chart counts with 1", ReversalBoxesCode::OneBox, 1, 3, 1},
    };
    // Used by the second case alone; the others name their reversal directly.
    rows.defaultReversal = 2;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        clsChart chart;
        initialise(chart, false, 0, c.code);
        chart.LoadChart(0, 0);
        chart.grid().layOut(0, 200, 20000);
        chart.SetupPatterns();
        clsChart::PatternInfo info;
        ASSERT_TRUE(chart.GetPatternInfo(day(2024, 1, 7), 10, 2, info));
        EXPECT_EQ(info.patternName, QStringLiteral("Triple Bottom"));
        EXPECT_FALSE(info.patternIsBullish);
        EXPECT_EQ(info.reversalBoxes, c.boxes);
        EXPECT_EQ(info.horizontalCountCols, 5);
        EXPECT_EQ(info.horizontalCountStartPoint, 8);
        EXPECT_EQ(info.horizontalCount, c.horizontal);
        // The falling column starts one box below its anchor at 6 and fills 5, 4, 3 and 2; the
        // size is negative because it falls.
        EXPECT_EQ(info.verticalCountStartPoint, 5);
        EXPECT_EQ(info.verticalCountSize, -4);
        EXPECT_EQ(info.verticalCount, c.vertical);
        EXPECT_TRUE(info.verticalCountIncomplete);
    }
}

} // namespace
