#include "charting/analysis/ChartListEntry.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using Row = std::array<Variant, 8>;

// A list standing on one chart whose fields are given.
class OneChart : public IRSChart
{
public:
    explicit OneChart(Row row) : m_row(std::move(row)) {}

    int32_t DirectDataSource() override { return 7; }
    bool IsEOF() override { return false; }
    bool Find(const QString &, const Variant &, const Variant &, const Variant &, const Variant &,
              const Variant &) override
    {
        return false;
    }
    Variant GetData(int32_t field) override { return m_row[size_t(field)]; }
    float GetStatus() override { return 0.25f; }
    bool IsHardRecord() override { return true; }
    void MoveFirst() override {}
    void MoveNext() override {}
    int32_t RecordCount() override { return 40; }
    void SetValid() override {}
    std::shared_ptr<IChartInfo> GetChartInfoObject() override { return nullptr; }

private:
    Row m_row;
};

// Every kind of value, in the fields lists give them in and in others, answers as the cursor
// gave it: the same type and the same value.
TEST(ChartListEntryTest, AnswersEveryFieldAsTheCursorGaveIt)
{
    const std::vector<Row> rows = {
        // a chart of the own database
        {Variant(int32_t(12)), Variant(int32_t(12)), Variant(QStringLiteral("Alpha Mining")),
         Variant(QStringLiteral("AMX")), Variant(2.5), Variant::null(), Variant(QStringLiteral("CVN")),
         Variant::null()},
        // texts that are empty, beside one another, in fields that usually hold numbers
        {Variant(QString()), Variant(int32_t(-1)), Variant(QString()), Variant(QStringLiteral("Ωmega é")),
         Variant(QStringLiteral("3")), Variant(QStringLiteral("x")), Variant(QString()), Variant(QStringLiteral("0.5"))},
        // every other type, and fields never set
        {Variant(int32_t(2147483647)), Variant(int32_t(-2147483647 - 1)), Variant(), Variant(true),
         Variant(false), Variant::date(36528.75), Variant(), Variant(-0.125)},
    };
    for (const Row &row : rows) {
        OneChart cursor(row);
        ChartListEntry entry(cursor);
        const ChartListEntry copy = entry;
        for (int32_t field = 0; field < 8; ++field) {
            const Variant &given = row[size_t(field)];
            EXPECT_EQ(entry.GetData(field).type(), given.type()) << "field " << field;
            EXPECT_EQ(entry.GetData(field), given) << "field " << field;
            EXPECT_EQ(copy.data(field), given) << "field " << field;
        }
        EXPECT_TRUE(entry.GetData(8).isEmpty());
        EXPECT_TRUE(entry.GetData(-1).isEmpty());
        EXPECT_EQ(entry.DirectDataSource(), 7);
        EXPECT_EQ(entry.GetStatus(), 0.25f);
        EXPECT_EQ(entry.RecordCount(), 40);
        EXPECT_TRUE(entry.IsHardRecord());
    }
}

} // namespace
