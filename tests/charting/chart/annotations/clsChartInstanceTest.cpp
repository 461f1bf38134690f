/*
 * Checks how a chart's key is turned into the id of its ChartInstance row. A test fills the key
 * through mainKey, then calls GetChartInstanceID with false to look only, or with true to add the
 * row when none matches; 0 means no id. All tests work on the fixture's one instance object, so
 * the key has to be refilled between cases, while the data series is set apart from it and
 * outlives Clear.
 */
#include "charting/chart/annotations/clsChartInstance.h"
#include "tests/charting/chart/annotations/AnnotationsTestSupport.h"

using namespace annotations_test;

namespace {

class clsChartInstanceTest : public AnnotationsFixture
{
protected:
    void SetUp() override
    {
        AnnotationsFixture::SetUp();
        instance.Initialise(db);
        box = boxSetting(0, 20000, 0);
    }
    // Clear comes first so that relative-strength parts or a spoiled field from an earlier step
    // cannot leak into the new key. The data series is not touched by it.
    void mainKey(int32_t chartId = 7, int32_t reversal = 3)
    {
        instance.Clear();
        instance.vChartID = chartId;
        instance.oBoxSetting = box.get();
        instance.vReversalBoxes = reversal;
    }
    int64_t rows() { return count(QStringLiteral("SELECT COUNT(*) FROM ChartInstance")); }

    clsChartInstance instance;
    std::unique_ptr<clsBoxSetting> box;
};

TEST_F(clsChartInstanceTest, CreatesOnceAndFindsTheSameRowAgain)
{
    mainKey();
    // A look-up alone must not add the row, which the count below confirms.
    EXPECT_EQ(instance.GetChartInstanceID(false), 0);
    EXPECT_EQ(rows(), 0);
    const int32_t id = instance.GetChartInstanceID(true);
    EXPECT_GT(id, 0);
    EXPECT_EQ(instance.GetChartInstanceID(true), id);
    EXPECT_EQ(instance.GetChartInstanceID(false), id);
    EXPECT_EQ(rows(), 1);
    // The row holds the key as written: box triple, Null relative-strength parts, series 1.
    EXPECT_EQ(count(QStringLiteral("SELECT COUNT(*) FROM ChartInstance WHERE nChartInstanceID = ? AND nChartID = 7 "
                                   "AND nBoxGridPaperID = 0 AND nBoxValue = 20000 AND nBoxLogValue = 0 AND "
                                   "nReversalBoxes = 3 AND nRSChartID IS NULL AND nRSRatioMultiplier IS NULL AND "
                                   "nDataSeries = 1"),
                    {id}),
              1);
    EXPECT_TRUE(presenter.reports.empty());
}

TEST_F(clsChartInstanceTest, IncompleteKeysGiveZeroAndAddNothing)
{
    struct Case
    {
        const char *name;
        std::function<void(clsChartInstance &)> spoil;
    };
    const std::vector<Case> cases{
        {"null chart", [](clsChartInstance &i) { i.vChartID = QVariant(); }},
        {"no box setting", [](clsChartInstance &i) { i.oBoxSetting = nullptr; }},
        {"null reversal", [](clsChartInstance &i) { i.vReversalBoxes = QVariant(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Refilled for each case, so exactly one part of the key is missing when the id is asked
        // for.
        mainKey();
        c.spoil(instance);
        EXPECT_EQ(instance.GetChartInstanceID(true), 0);
    }
    EXPECT_EQ(rows(), 0);
    // Chart 0 is a complete key.
    mainKey(0);
    // This 0 means that no row was found, not that the key is incomplete: the same key with true
    // gets an id.
    EXPECT_EQ(instance.GetChartInstanceID(false), 0);
    EXPECT_GT(instance.GetChartInstanceID(true), 0);
}

TEST_F(clsChartInstanceTest, NullRelativeStrengthPartsMatchOnlyNull)
{
    mainKey();
    const int32_t mainId = instance.GetChartInstanceID(true);
    instance.vRSChartID = 12;
    instance.vRSRatioMultiplier = 100;
    // The main chart's row holds Null in both parts and must not answer for 12 and 100. In SQL a
    // comparison with Null is never true, so Null parts need a test of their own.
    EXPECT_EQ(instance.GetChartInstanceID(false), 0);
    const int32_t rsId = instance.GetChartInstanceID(true);
    EXPECT_NE(rsId, mainId);
    // A market average without a hard id (-1) is a complete key that finds nothing.
    instance.vRSChartID = -1;
    EXPECT_EQ(instance.GetChartInstanceID(false), 0);
    mainKey();
    EXPECT_EQ(instance.GetChartInstanceID(false), mainId);
}

TEST_F(clsChartInstanceTest, DataSeriesZeroIsSeriesOneAndSurvivesClear)
{
    instance.setDataSeries(0);
    EXPECT_EQ(instance.nDataSeries(), 1);
    mainKey();
    const int32_t id = instance.GetChartInstanceID(true);
    // Series 0 was stored as 1, so asking for 1 must find the row just added.
    instance.setDataSeries(1);
    mainKey();
    EXPECT_EQ(instance.GetChartInstanceID(false), id);
    // Set before mainKey on purpose: the 4 has to survive the Clear inside it and then lead to a
    // different row.
    instance.setDataSeries(4);
    mainKey();
    EXPECT_EQ(instance.nDataSeries(), 4);
    EXPECT_EQ(instance.GetChartInstanceID(false), 0);
    EXPECT_NE(instance.GetChartInstanceID(true), id);
}

TEST_F(clsChartInstanceTest, DefaultedBoxSettingSharesTheExplicitEqualSetting)
{
    // The store's default is 1 %: a setting of its own 1 % and the default are one instance.
    const auto defaulted = boxSetting(0, 0, 0);
    // The first setting leaves all three parts 0 and takes the default; this one names the same
    // size itself. Both must resolve to equal key values before the look-up.
    const auto explicitOne = boxSetting(0, 0, 10000);
    mainKey();
    instance.oBoxSetting = defaulted.get();
    const int32_t id = instance.GetChartInstanceID(true);
    mainKey();
    instance.oBoxSetting = explicitOne.get();
    EXPECT_EQ(instance.GetChartInstanceID(false), id);
    // Another box size is another instance.
    mainKey();
    EXPECT_EQ(instance.GetChartInstanceID(false), 0);
}

} // namespace
