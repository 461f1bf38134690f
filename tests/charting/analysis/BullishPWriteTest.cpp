/*
 * Checks the database side of bullish-percent runs: how stored weightings are completed, which
 * daily rows a write adds or changes, and which rows clearing a period removes. Each test has its
 * own BullishPTestDatabase, so no rows pass between tests. The write test fills a BullishPStorage
 * by hand through storageWith, passes it on with the members' slots and reads the result back from
 * DataDaily. No portfolio is created; its number only links the weightings to the call.
 */
#include "charting/analysis/BullishP.h"
#include "charting/analysis/BullishPStorage.h"
#include "platform/jet/JetStatement.h"
#include "tests/charting/analysis/BullishPTestDatabase.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

constexpr double kMonday = 38047;   // 1 March 2004

// Three members' states on three dates: [member][date], -1 none.
BullishPStorage storageWith(const std::vector<int32_t> &chartIds,
                            const std::vector<std::vector<int32_t>> &states, std::vector<int32_t> &slots)
{
    // The first member's states set the number of dates, so states must not be empty and each
    // member needs as many entries as the first.
    BullishPStorage storage;
    QList<double> dates;
    for (size_t i = 0; i < states.front().size(); ++i)
        dates.append(kMonday + double(i));
    storage.setDates(dates);
    storage.InitialiseStorage();
    storage.setCurrentSet(1);
    slots.clear();
    for (size_t j = 0; j < chartIds.size(); ++j) {
        // The slots keep the order of chartIds and stand for the members when the values are
        // written. Dates count from 1 in SaveBullishValue but from 0 in states, hence i + 1.
        slots.push_back(storage.AddChartToStorage(chartIds[j]));
        for (size_t i = 0; i < states[j].size(); ++i)
            storage.SaveBullishValue(slots.back(), int32_t(i + 1), states[j][i]);
    }
    return storage;
}

TEST(BullishPWriteTest, SharesWhatTheStoredWeightingsLeave)
{
    BullishPTestDatabase data;
    struct Case
    {
        const char *name;
        QList<QVariant> stored;     // per chart 1 to 4; invalid: no row
        std::vector<float> expected;
    };
    // In the first case 0.3 and 0.2 leave 0.5, which the two charts without a row share as 0.25
    // each. In the last, 0.5 is left for three charts, as the one stored with -1 takes a share
    // too.
    const Case cases[] = {
        {"two of four weighted", {0.3, 0.2, {}, {}}, {0.3f, 0.2f, 0.25f, 0.25f}},
        {"weights adding up to 1", {0.6, 0.4, {}, {}}, {0.6f, 0.4f, 0.f, 0.f}},
        {"-1 counts as none", {-1.0, 0.5, {}, {}}, {0.5f / 3, 0.5f, 0.5f / 3, 0.5f / 3}},
    };
    int32_t portfolio = 100;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A number of its own for each case (101, 102, 103) keeps the rows of earlier cases out,
        // as all share one database.
        ++portfolio;
        for (int chart = 0; chart < 4; ++chart) {
            if (c.stored[chart].isValid())
                data.addWeighting(portfolio, chart + 1, c.stored[chart]);
        }
        std::vector<float> weights;
        ASSERT_TRUE(BullishP::GetPortfolioChartWeightings(data.db(), portfolio, {1, 2, 3, 4}, weights));
        // Asserted, since the loop below indexes both lists by the same j.
        ASSERT_EQ(weights.size(), c.expected.size());
        for (size_t j = 0; j < weights.size(); ++j)
            EXPECT_FLOAT_EQ(weights[j], c.expected[j]) << j;
    }

    // Portfolio 200 has a row whose weighting is NULL, portfolio 201 has no row at all. Both must
    // answer false and leave the caller's vector alone, which the 7 in it shows.
    data.addWeighting(200, 1, QVariant());
    std::vector<float> untouched{7.f};
    EXPECT_FALSE(BullishP::GetPortfolioChartWeightings(data.db(), 200, {1, 2}, untouched));
    EXPECT_FALSE(BullishP::GetPortfolioChartWeightings(data.db(), 201, {1, 2}, untouched));
    EXPECT_EQ(untouched, std::vector<float>{7.f});
}

TEST(BullishPWriteTest, WritesTheWeightedPercentagePerDate)
{
    BullishPTestDatabase data;
    const int32_t bp = data.addBullishPChart(QStringLiteral("BP"));
    // Day 2 holds a full bar already; day 3 has no member with a state but an old value.
    ASSERT_FALSE(data.db().execute(u"INSERT INTO DataDaily (nChartID, dteData, sngOpen, sngHigh, sngLow, "
                                   u"sngClose, sngVolume) VALUES (?, ?, 1, 2, 3, 4, 5), (?, ?, NULL, NULL, "
                                   u"NULL, 42, NULL)",
                                   {bp, kMonday + 1, bp, kMonday + 2}));
    std::vector<int32_t> slots;
    // Members 11 and 13 bullish, 12 bearish on day 1; 12 without state on day 2; none on day 3.
    BullishPStorage storage = storageWith({11, 12, 13}, {{1, 1, -1}, {0, -1, -1}, {1, 1, -1}}, slots);

    BullishP::WriteBullishValue(data.db(), storage, 7, bp, slots);
    // Two of three members are bullish, which gives 66.67. The expected value goes through float
    // first, because an exact comparison with the double 200.0 / 3 would fail on the lost digits.
    EXPECT_EQ(data.closeOn(bp, kMonday).toDouble(), double(float(200.0 / 3)));
    // The member without a state drops out of the total as well, so this is two of two and not two
    // of three.
    EXPECT_EQ(data.closeOn(bp, kMonday + 1).toDouble(), 100.0);
    EXPECT_EQ(data.closeOn(bp, kMonday + 2).toDouble(), 42.0);
    // Day 1 got a new row, while day 2's row was updated in place; a second row for that day would
    // make 4.
    EXPECT_EQ(data.rowCount(bp), 3);
    {
        JetDatabase &db = data.db();
        JetStatement q(db, u"SELECT sngOpen, sngHigh, sngLow, sngVolume FROM DataDaily WHERE nChartID = ? "
                           u"AND dteData = ?");
        q.bindAll({bp, kMonday + 1});
        ASSERT_TRUE(q.next());
        // The other columns of day 2 keep their values: 1 + 2 + 3 + 5 = 11. Only the close of 4
        // was replaced.
        EXPECT_EQ(q.columnDouble(0) + q.columnDouble(1) + q.columnDouble(2) + q.columnDouble(3), 11.0);
        JetStatement fresh(db, u"SELECT sngOpen, sngVolume, nDataDailyID FROM DataDaily WHERE nChartID = ? "
                               u"AND dteData = ?");
        fresh.bindAll({bp, kMonday});
        ASSERT_TRUE(fresh.next());
        // A row the write adds holds no open and no volume, but does get an ID of its own.
        EXPECT_TRUE(fresh.isNull(0));
        EXPECT_TRUE(fresh.isNull(1));
        EXPECT_GT(fresh.columnInt64(2), 0);
    }

    // Weights 0.4, none (the rest: 0.2) and 0.4: the bearish member weighs 1 in 5.
    data.addWeighting(7, 11, 0.4);
    data.addWeighting(7, 13, 0.4);
    // Writing the same storage again replaces the closes of the first write, now with 0.4 + 0.4 of
    // the weight bullish.
    BullishP::WriteBullishValue(data.db(), storage, 7, bp, slots);
    // Compared with a tolerance, as float weights need not add up to exactly 0.8.
    EXPECT_NEAR(data.closeOn(bp, kMonday).toDouble(), 80.0, 1e-4);

    // A portfolio without members writes nothing.
    const int32_t empty = data.addBullishPChart(QStringLiteral("EMPTY"));
    BullishP::WriteBullishValue(data.db(), storage, 8, empty, {});
    EXPECT_EQ(data.rowCount(empty), 0);
}

TEST(BullishPWriteTest, ClearsWholeDaysOfThePeriod)
{
    BullishPTestDatabase data;
    const int32_t bp = data.addBullishPChart(QStringLiteral("BP"));
    const int32_t other = data.addBullishPChart(QStringLiteral("OTHER"));
    // Both charts get the same seven days, so a delete that ignored the chart ID would show in the
    // other's count.
    for (int d = 0; d < 7; ++d) {
        ASSERT_FALSE(data.db().execute(u"INSERT INTO DataDaily (nChartID, dteData, sngClose) VALUES (?, ?, 1), "
                                       u"(?, ?, 1)",
                                       {bp, kMonday + d, other, kMonday + d}));
    }
    // A time of day on the period's ends is dropped.
    BullishP::ClearExistingValues(data.db(), bp, kMonday + 1.75, kMonday + 4.5);
    // The period becomes days 1 to 4 with both ends included, which leaves days 0, 5 and 6. Taken
    // with its time, the start of 1.75 would have spared day 1.
    EXPECT_EQ(data.rowCount(bp), 3);
    EXPECT_TRUE(data.closeOn(bp, kMonday).isValid());
    EXPECT_FALSE(data.closeOn(bp, kMonday + 4).isValid());
    EXPECT_TRUE(data.closeOn(bp, kMonday + 5).isValid());
    EXPECT_EQ(data.rowCount(other), 7);
    // A period that ends before it starts removes nothing, so the three rows stay.
    BullishP::ClearExistingValues(data.db(), bp, kMonday + 6, kMonday);
    EXPECT_EQ(data.rowCount(bp), 3);
}

} // namespace
