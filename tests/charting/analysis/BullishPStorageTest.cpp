/*
 * Checks how BullishPStorage packs one state per chart and date into words of two-bit fields, and
 * how it reports wrong use. The order of calls is setDates, InitialiseStorage, setCurrentSet, then
 * adding charts and saving or reading by the slot received. CountingPresenter answers Ignore to
 * each reported error, so a faulty call returns its fallback value and the test can go on to count
 * the reports.
 */
#include "charting/analysis/BullishPStorage.h"
#include "charting/core/Errors.h"

#include <gtest/gtest.h>

namespace {

// Records the reports the storage hands to the central handler.
class CountingPresenter : public ErrorPresenter
{
public:
    CountingPresenter() { Errors::setPresenter(this); }
    ~CountingPresenter() override { Errors::setPresenter(nullptr); }
    ErrorAction askUser(int number, const QString &, int, const QString &location) override
    {
        numbers.push_back(number);
        locations.push_back(location);
        return ErrorAction::Ignore;
    }
    void showOutOfMemory(const QString &, const QString &) override {}
    void exitApplication() override {}
    std::vector<int> numbers;
    QStringList locations;
};

BullishPStorage storageWithDates(int count)
{
    BullishPStorage storage;
    QList<double> dates;
    for (int i = 0; i < count; ++i)
        dates.append(38000 + i);
    storage.setDates(dates);
    return storage;
}

TEST(BullishPStorageTest, PacksFifteenDatesToAWord)
{
    struct Case { int dates, words; };
    // Fifteen dates at two bits fill 30 bits of a word, so the count rounds up: 15 dates need one
    // word, 16 need two and 31 need three.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{15, 1}, Case{16, 2}, Case{30, 2}, Case{31, 3}}) {
        SCOPED_TRACE(c.dates);
        EXPECT_EQ(BullishPStorage::GetLongVarsRequired(c.dates), c.words);
    }
    struct Pos { int position, word, bit; };
    // Positions and words count from 1, bits from 0. Position 31 has 30 before it, which fill two
    // words, so it starts word 3 at bit 0; position 15 sits at bit 14 * 2 = 28.
    for (const Pos p : {Pos{1, 1, 0}, Pos{2, 1, 2}, Pos{15, 1, 28}, Pos{16, 2, 0}, Pos{30, 2, 28},
                        Pos{31, 3, 0}}) {
        SCOPED_TRACE(p.position);
        int32_t word = 0, bit = 0;
        BullishPStorage::GetValuePos(p.position, word, bit);
        EXPECT_EQ(word, p.word);
        EXPECT_EQ(bit, p.bit);
    }
}

TEST(BullishPStorageTest, StoresStatesPerSlotDateAndSet)
{
    CountingPresenter presenter;
    BullishPStorage storage = storageWithDates(31);
    ASSERT_TRUE(storage.InitialiseStorage());
    storage.setCurrentSet(1);
    // Slots start at 1, which leaves 0 free to mean that the chart is not in the current set.
    EXPECT_EQ(storage.ChartKey(7), 0);
    const int32_t slot = storage.AddChartToStorage(7);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(storage.ChartKey(7), 1);
    EXPECT_EQ(storage.capacity(), 1);
    for (int p = 1; p <= 31; ++p)
        EXPECT_EQ(storage.GetBullishValue(slot, p), -1);

    for (int p = 1; p <= 15; ++p)
        storage.SaveBullishValue(slot, p, p % 2);
    storage.SaveBullishValue(slot, 16, 1);
    // Overwriting with 1, 0 and -1 shows that a save replaces the old two bits instead of merging
    // with them, and the loop below that the neighbours in the same word keep their values.
    storage.SaveBullishValue(slot, 8, 1);
    storage.SaveBullishValue(slot, 8, 0);
    EXPECT_EQ(storage.GetBullishValue(slot, 8), 0);
    storage.SaveBullishValue(slot, 8, -1);
    EXPECT_EQ(storage.GetBullishValue(slot, 8), -1);
    for (int p = 1; p <= 15; ++p) {
        if (p != 8) {
            EXPECT_EQ(storage.GetBullishValue(slot, p), p % 2) << p;
        }
    }
    EXPECT_EQ(storage.GetBullishValue(slot, 16), 1);
    EXPECT_EQ(storage.GetBullishValue(slot, 17), -1);

    // Growth by 20 keeps what is stored.
    for (int id = 100; id < 121; ++id)
        storage.AddChartToStorage(id);
    EXPECT_EQ(storage.count(), 22);
    // Capacity goes 1, 21, 41: the 2nd chart causes the first growth and the 22nd the next.
    EXPECT_EQ(storage.capacity(), 41);
    EXPECT_EQ(storage.GetBullishValue(slot, 16), 1);
    EXPECT_EQ(storage.GetBullishValue(slot, 1), 1);
    EXPECT_EQ(storage.chartIdAt(22), 120);

    // The other set is independent.
    storage.setCurrentSet(2);
    EXPECT_EQ(storage.ChartKey(7), 0);
    const int32_t rsSlot = storage.AddChartToStorage(7);
    EXPECT_EQ(rsSlot, 1);
    EXPECT_EQ(storage.GetBullishValue(rsSlot, 1), -1);
    ASSERT_EQ(storage.patterns().size(), 2u);
    EXPECT_TRUE(storage.patterns()[0]->IsBullish());
    storage.setCurrentSet(1);
    EXPECT_EQ(storage.GetBullishValue(slot, 1), 1);

    storage.DeallocateStorage();
    // No second setDates call is needed: the dates outlive the release, while the charts are gone.
    ASSERT_TRUE(storage.InitialiseStorage());
    EXPECT_EQ(storage.ChartKey(7), 0);
    EXPECT_TRUE(presenter.numbers.empty());
}

TEST(BullishPStorageTest, ReportsMisuseToTheCentralHandler)
{
    CountingPresenter presenter;
    BullishPStorage none = storageWithDates(0);
    EXPECT_FALSE(none.InitialiseStorage());
    EXPECT_EQ(none.ChartKey(1), 0);

    BullishPStorage storage = storageWithDates(3);
    ASSERT_TRUE(storage.InitialiseStorage());
    storage.setCurrentSet(1);
    storage.AddChartToStorage(5);
    EXPECT_EQ(storage.AddChartToStorage(5), 0);
    EXPECT_EQ(storage.GetBullishValue(1, 4), -1);
    storage.setCurrentSet(3);
    storage.SaveBullishValue(1, 1, 1);
    // In order: the storage without dates, chart 5 added twice (457), position 4 of only 3 dates,
    // and a save into set 3.
    EXPECT_EQ(presenter.numbers, (std::vector<int>{9, 457, 9, 9}));
    EXPECT_EQ(presenter.locations.at(1), QStringLiteral("BullishP.AddChartToStorage"));
}

} // namespace
