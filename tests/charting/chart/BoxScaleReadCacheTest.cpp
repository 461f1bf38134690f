/*
 * Checks that a read cache placed over the current box scale store saves repeated reads without
 * serving stale or failed ones. A counting store is installed as the process-wide current store
 * before each test and removed after it. The tests read through one cache, or through several
 * chained to a shared one, then compare the returned values and the store's counters. Writing,
 * switching stores and failing reads are each mixed in to see what the cache must forget.
 */
#include "charting/chart/BoxScaleReadCache.h"
#include "charting/chart/clsBoxSetting.h"
#include "tests/charting/chart/FakeBoxScaleStore.h"

#include <gtest/gtest.h>

namespace {

// The fake store, counting every read and failing them on demand.
class CountingStore : public FakeBoxScaleStore
{
public:
    int optionReads = 0;
    int listReads = 0;
    bool failReads = false;

    RtStatus readGridPapers(std::vector<GridPaperRecord> &rows) override
    {
        // Counted before the failure check, so a failed attempt counts too; the failure test
        // relies on this to see two attempts reach the store.
        ++listReads;
        if (failReads)
            return RtError{3044, QStringLiteral("not a valid path")};
        return FakeBoxScaleStore::readGridPapers(rows);
    }
    RtStatus readOptions(const QStringList &columns, QVariantList &values) override
    {
        ++optionReads;
        if (failReads)
            return RtError{3044, QStringLiteral("not a valid path")};
        return FakeBoxScaleStore::readOptions(columns, values);
    }
    RtStatus readIncrements(int32_t id, std::vector<GridIncrementRecord> &rows) override
    {
        // Has no counter of its own here; the chained-cache test checks increment reads through
        // the inherited reads counter.
        if (failReads)
            return RtError{3044, QStringLiteral("not a valid path")};
        return FakeBoxScaleStore::readIncrements(id, rows);
    }
};

class BoxScaleReadCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        store->papers = {{7, QStringLiteral("Seven"), std::nullopt}};
        store->increments[7] = {{0.0f, 0.5f}};
        // The 5000 here and the 20000 given to replacement stores differ so that a value shows
        // which store it came from.
        store->options[BoxColumns::nBoxValue] = 5000;
        BoxScaleStore::setCurrent(store);
    }
    // The current store outlives a test, so it is cleared to keep this one from leaking into the
    // next.
    void TearDown() override { BoxScaleStore::setCurrent({}); }

    // Googletest builds a new fixture for each test, so the counters start at zero.
    std::shared_ptr<CountingStore> store = std::make_shared<CountingStore>();
};

TEST_F(BoxScaleReadCacheTest, ChartsOfOneRunReadTheDefaultsOnce)
{
    // Must be set before the first read, since the cache keeps the options it has read.
    store->options[BoxColumns::nBoxGridPaperID] = 7;
    BoxScaleReadCache cache;
    ASSERT_EQ(cache.overCurrent(), &cache);
    for (int chart = 0; chart < 3; ++chart) {
        clsBoxSetting setting;
        setting.InitialiseWithoutInterface(clsBoxSetting::Primary, false, false, cache.overCurrent());
        EXPECT_EQ(setting.BoxGridPaperID(), 7);
        EXPECT_EQ(setting.DefaultBoxSetting()->Text(), QStringLiteral("Seven"));
    }
    EXPECT_EQ(store->optionReads, 1);
    EXPECT_EQ(store->listReads, 1);

    std::vector<GridIncrementRecord> rows;
    for (int i = 0; i < 2; ++i) {
        // A status that tests true carries an error, so ASSERT_FALSE means the read succeeded. The
        // size check on the second round also shows that rows are replaced, not appended.
        ASSERT_FALSE(cache.readIncrements(7, rows));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_FLOAT_EQ(rows[0].sngGridIncrement, 0.5f);
    }

    // What another store or a write may have changed is read again.
    int32_t id = 7;
    // Saving through the cache changes the increment from 0.5 to 1.0 and also drops the kept
    // options, which is why optionReads goes from 1 to 2 below.
    ASSERT_FALSE(cache.saveGridPaper(id, QStringLiteral("Seven"), std::nullopt, {{0.0f, 1.0f}}));
    ASSERT_FALSE(cache.readIncrements(7, rows));
    EXPECT_FLOAT_EQ(rows[0].sngGridIncrement, 1.0f);
    QVariantList values;
    ASSERT_FALSE(cache.readOptions({BoxColumns::nBoxValue}, values));
    EXPECT_EQ(store->optionReads, 2);

    auto other = std::make_shared<CountingStore>();
    other->options[BoxColumns::nBoxValue] = 20000;
    BoxScaleStore::setCurrent(other);
    ASSERT_FALSE(cache.readOptions({BoxColumns::nBoxValue}, values));
    EXPECT_EQ(values.value(0).toInt(), 20000);
    EXPECT_EQ(other->optionReads, 1);
}

TEST_F(BoxScaleReadCacheTest, CachesOfOneRunReadEachRowOnceBetweenThem)
{
    BoxScaleReadCache run;
    BoxScaleReadCache first, second;
    first.readThrough(&run);
    second.readThrough(&run);
    std::vector<GridIncrementRecord> rows;
    QVariantList values;
    // The second cache must find the rows in the shared one, and the repeated first cache must
    // still have them, so three rounds cost one read of each kind.
    for (BoxScaleReadCache *cache : {&first, &second, &first}) {
        ASSERT_FALSE(cache->readIncrements(7, rows));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_FLOAT_EQ(rows[0].sngGridIncrement, 0.5f);
        ASSERT_FALSE(cache->readOptions({BoxColumns::nBoxValue}, values));
        EXPECT_EQ(values.value(0).toInt(), 5000);
    }
    EXPECT_EQ(store->reads, 1);
    EXPECT_EQ(store->optionReads, 1);

    // Another store is read afresh by every cache of the run.
    auto other = std::make_shared<CountingStore>();
    other->options[BoxColumns::nBoxValue] = 20000;
    BoxScaleStore::setCurrent(other);
    for (BoxScaleReadCache *cache : {&first, &second}) {
        ASSERT_FALSE(cache->readOptions({BoxColumns::nBoxValue}, values));
        EXPECT_EQ(values.value(0).toInt(), 20000);
    }
    EXPECT_EQ(other->optionReads, 1);

    // A read that fails is not kept anywhere: it fails again.
    other->failReads = true;
    // Paper 7 was read successfully from the earlier store; those rows must not stand in for the
    // failing read.
    EXPECT_TRUE(first.readIncrements(7, rows));
    EXPECT_TRUE(second.readIncrements(7, rows));
}

TEST_F(BoxScaleReadCacheTest, AFailedReadFailsAgainAndNoStoreIsNone)
{
    store->failReads = true;
    BoxScaleReadCache cache;
    QVariantList values;
    std::vector<GridPaperRecord> papers;
    for (int i = 0; i < 2; ++i) {
        // The value_or fallback lets an unexpected success fail the comparison instead of reading
        // an empty status.
        EXPECT_EQ(cache.readOptions({BoxColumns::nBoxValue}, values).value_or(RtError{}).number, 3044);
        EXPECT_TRUE(cache.readGridPapers(papers));
    }
    EXPECT_EQ(store->optionReads, 2);
    EXPECT_EQ(store->listReads, 2);

    // The same cache recovers as soon as the store does, with no reset.
    store->failReads = false;
    ASSERT_FALSE(cache.readOptions({BoxColumns::nBoxValue}, values));
    EXPECT_EQ(values.value(0).toInt(), 5000);

    BoxScaleStore::setCurrent({});
    EXPECT_EQ(cache.overCurrent(), nullptr);
}

} // namespace
