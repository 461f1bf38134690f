#include "charting/datasources/COMPRSChartList.h"
#include "charting/datasources/COMPRSPortfolioList.h"

#include "tests/charting/datasources/StandInSources.h"

#include "tests/charting/datasources/VariantPrinter.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using standin::Chart;

struct CompositeFixture : ::testing::Test
{
    CompositeFixture()
    {
        // In a chart row the first value is the soft id, the third the name and the fourth, which
        // may be left out, the hard id.
        own.portfolioCharts[1] = {{5, QStringLiteral("AAA"), QStringLiteral("own A"), 5},
                                  {6, QStringLiteral("BBB"), QStringLiteral("own B"), 6}};
        own.portfolioCharts[7] = {{6, QStringLiteral("BBB"), QStringLiteral("own B"), 6}};
        outside.portfolioCharts[1] = {{12, QStringLiteral("XXX"), QStringLiteral("out X")},
                                      {42, QStringLiteral("YYY"), QStringLiteral("out Y"), 77}};
        outside.portfolioCharts[5] = {{42, QStringLiteral("YYY"), QStringLiteral("out Y"), 77}};
    }

    std::unique_ptr<COMPRSChartList> charts(const Variant &portfolio, const Variant &chartId = {},
                                            const QString &code = {}, const Variant &top = {})
    {
        auto list = std::make_unique<COMPRSChartList>();
        list->Initialise(own, outside, foreignMaker(), portfolio, chartId, code, top);
        return list;
    }

    // The lambda holds a pointer to the fixture and must not be called after the fixture is gone.
    // It answers chart 42 whatever portfolio it is asked for, which is why 10000042 turns up even
    // for portfolio 9999999, unknown to the own source.
    COMPRSChartList::ForeignListMaker foreignMaker()
    {
        return [this](const Variant &portfolio, const Variant &top) -> std::unique_ptr<IRSChart> {
            foreignAsked << QStringLiteral("%1 %2").arg(portfolio.toString(),
                                                        top.isEmpty() ? QStringLiteral("missing") : top.toString());
            return std::make_unique<standin::ChartList>(
                std::vector<Chart>{{42, QStringLiteral("YYY"), QStringLiteral("out Y"), 77}}, 2,
                QStringLiteral("TC2000"));
        };
    }

    // Field 1 of every row of a walk from MoveFirst.
    static std::vector<int32_t> softIds(IRSChart &list)
    {
        std::vector<int32_t> ids;
        for (list.MoveFirst(); !list.IsEOF(); list.MoveNext())
            ids.push_back(list.GetData(ChartField::SoftId).toInt32());
        return ids;
    }

    standin::Source own{0, QStringLiteral("CorvaneApp")};
    standin::Source outside{2, QStringLiteral("TC2000")};
    QStringList foreignAsked;
};

TEST_F(CompositeFixture, PortfolioIdsRouteToTheirSide)
{
    struct Case
    {
        const char *name;
        Variant portfolio;
        // An empty string here means "must not be asked": value(0) of an empty QStringList gives
        // an empty QString.
        QString ownAsked, outsideAsked, foreign;
        std::vector<int32_t> ids;
    };
    // Portfolio 1, or none, is asked of both sides. 10000005 becomes 5 for the outside source,
    // while the own source gets the full id and has no rows for it. An own portfolio such as 7
    // means nothing to the outside source, so the foreign list supplies the second half.
    const Case cases[] = {
        {"no portfolio", Variant(), QStringLiteral("charts missing missing"),
         QStringLiteral("charts missing missing"), QString(), {5, 6, 10000012, 10000042}},
        {"all charts", Variant(int32_t(1)), QStringLiteral("charts 1 missing"),
         QStringLiteral("charts 1 missing"), QString(), {5, 6, 10000012, 10000042}},
        {"own portfolio: the foreign list", Variant(int32_t(7)), QStringLiteral("charts 7 missing"),
         QString(), QStringLiteral("7 missing"), {6, 10000042}},
        {"outside portfolio 10,000,005", Variant(int32_t(10000005)),
         QStringLiteral("charts 10000005 missing"), QStringLiteral("charts 5 missing"), QString(),
         {10000042}},
        {"9,999,999 is own", Variant(int32_t(9999999)), QStringLiteral("charts 9999999 missing"),
         QString(), QStringLiteral("9999999 missing"), {10000042}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The checks below read just the first entry of each log, so entries of an earlier case
        // have to go.
        own.asked.clear();
        outside.asked.clear();
        foreignAsked.clear();
        auto list = charts(c.portfolio);
        EXPECT_EQ(own.asked.value(0), c.ownAsked);
        EXPECT_EQ(outside.asked.value(0), c.outsideAsked);
        EXPECT_EQ(foreignAsked.value(0), c.foreign);
        EXPECT_EQ(softIds(*list), c.ids);
        // The count is the sum of both sides: portfolio 7 has one own row and one foreign row,
        // which makes 2.
        EXPECT_EQ(list->RecordCount(), int32_t(c.ids.size()));
    }
}

TEST_F(CompositeFixture, ChartIdsRouteToTheirSide)
{
    // The outside source gets 10000042 - 10000000 = 42 together with the code. The own source is
    // asked for chart 0 without the code, which yields an empty list for its side.
    auto outsideChart = charts(Variant(int32_t(0)), Variant(int32_t(10000042)), QStringLiteral("YYY"));
    EXPECT_EQ(own.asked, QStringList{QStringLiteral("chart 0 ")});
    EXPECT_EQ(outside.asked, QStringList{QStringLiteral("chart 42 YYY")});
    ASSERT_FALSE(outsideChart->IsEOF()) << "an empty own side starts on the outside side";
    EXPECT_EQ(outsideChart->GetData(ChartField::SoftId), Variant(int32_t(10000042)));
    EXPECT_EQ(outsideChart->GetData(ChartField::HardId), Variant(int32_t(77))) << "hard ids carry no offset";
    EXPECT_EQ(outsideChart->DirectDataSource(), 2);

    own.asked.clear();
    outside.asked.clear();
    // For an own chart both halves come from the own source: chart 6 first, then chart 0 as an
    // empty list in place of the outside half.
    auto ownChart = charts(Variant(int32_t(0)), Variant(int32_t(6)));
    EXPECT_EQ(own.asked, (QStringList{QStringLiteral("chart 6 "), QStringLiteral("chart 0 ")}));
    EXPECT_TRUE(outside.asked.isEmpty());
    EXPECT_EQ(softIds(*ownChart), std::vector<int32_t>{6});

    auto none = charts(Variant(int32_t(0)), Variant(int32_t(0)));
    EXPECT_TRUE(none->IsEOF());
    EXPECT_EQ(none->RecordCount(), 0);
    // MoveFirst on a list with no rows must stay at the end, and the status must be 0 although
    // there is no count to divide by.
    none->MoveFirst();
    EXPECT_TRUE(none->IsEOF());
    EXPECT_EQ(none->GetStatus(), 0.0f);
}

TEST_F(CompositeFixture, FindRoutesByTheFirstKeyAndStaysOnTheChosenSide)
{
    auto list = charts(Variant(int32_t(1)));
    // The key alone picks the side: 10000012 moves the cursor outside, and a plain 6 brings it
    // back to the own rows. A negative key finds nothing.
    EXPECT_TRUE(list->Find(QStringLiteral("="), Variant(int32_t(10000012))));
    EXPECT_EQ(list->GetData(ChartField::Name), Variant(QStringLiteral("out X")));
    EXPECT_TRUE(list->Find(QStringLiteral("="), Variant(int32_t(6))));
    EXPECT_EQ(list->GetData(ChartField::Name), Variant(QStringLiteral("own B")));
    EXPECT_FALSE(list->Find(QStringLiteral("="), Variant(int32_t(10000099))));
    EXPECT_TRUE(list->IsEOF()) << "a failed outside search leaves the cursor on the outside side";
    EXPECT_FALSE(list->Find(QStringLiteral("="), Variant(int32_t(-3))));
}

TEST_F(CompositeFixture, StatusWeighsTheSidesByTheirCounts)
{
    // The own side holds 10 of 40 rows and weighs 0.25, the outside side 30 of 40 and weighs 0.75.
    std::vector<Chart> ten, thirty;
    for (int i = 1; i <= 10; ++i)
        ten.push_back({i, QString::number(i), QString(), i});
    for (int i = 1; i <= 30; ++i)
        thirty.push_back({i, QString::number(i), QString()});
    own.portfolioCharts[1] = ten;
    outside.portfolioCharts[1] = thirty;
    auto list = charts(Variant(int32_t(1)));
    // Four moves reach own row 5, and 5/10 * 0.25 = 0.125.
    for (int i = 0; i < 4; ++i)
        list->MoveNext();
    EXPECT_FLOAT_EQ(list->GetStatus(), 0.125f) << "own side at 0.5";
    // Six moves leave the own rows and reach the first outside row, two more reach the third: 0.25
    // + 0.75 * 3/30 = 0.325.
    for (int i = 0; i < 6 + 2; ++i)
        list->MoveNext();
    EXPECT_FLOAT_EQ(list->GetStatus(), 0.325f) << "outside side at 0.1";
    float last = 0;
    // The status is read before each move, so last holds the value of the final row and not that
    // of the end.
    for (; !list->IsEOF(); list->MoveNext())
        last = list->GetStatus();
    EXPECT_FLOAT_EQ(last, 1.0f);
}

TEST_F(CompositeFixture, PortfolioListShowsBothSidesAndAddsToTheOwnOne)
{
    // Ids 1 and 2 exist on both sides, so the shift is what tells these portfolios apart.
    own.portfolios = {{1, QStringLiteral("All Charts")}, {2, QStringLiteral("Indices")}, {7, QStringLiteral("Mine")}};
    outside.portfolios = {{1, QStringLiteral("global")}, {2, QStringLiteral("scans")}};
    COMPRSPortfolioList list;
    list.Initialise(own, outside);
    std::vector<int32_t> soft, hard;
    for (list.MoveFirst(); !list.IsEOF(); list.MoveNext()) {
        soft.push_back(list.GetData(PortfolioField::SoftId).toInt32());
        hard.push_back(list.GetData(PortfolioField::HardId).toInt32());
    }
    EXPECT_EQ(soft, (std::vector<int32_t>{1, 2, 7, 10000001, 10000002}));
    EXPECT_EQ(hard, (std::vector<int32_t>{1, 2, 7, 1, 2}));
    EXPECT_EQ(list.RecordCount(), 5);

    EXPECT_TRUE(list.Find(QStringLiteral("="), Variant(int32_t(10000002))));
    EXPECT_EQ(list.GetData(PortfolioField::Name), Variant(QStringLiteral("scans")));
    EXPECT_EQ(list.DirectDataSource(), 2);
    EXPECT_FALSE(list.IsPortfolio(1)) << "asked of the outside side, unchanged";
    list.AddNew();
    EXPECT_EQ(list.DirectDataSource(), 0) << "a new portfolio goes to the own database";
    // After AddNew the unshifted key 2 must find the own "Indices" and not the outside "scans",
    // whose id in its own source is 2 as well.
    EXPECT_TRUE(list.Find(QStringLiteral("="), Variant(int32_t(2))));
    EXPECT_EQ(list.GetData(PortfolioField::Name), Variant(QStringLiteral("Indices")));
}

TEST_F(CompositeFixture, PortfolioListWithOneEmptySide)
{
    own.portfolios = {{1, QStringLiteral("All Charts")}};
    COMPRSPortfolioList list;
    list.Initialise(own, outside);
    EXPECT_EQ(list.RecordCount(), 1);
    // With no outside rows, the step past the last own row has to land at the end.
    list.MoveNext();
    EXPECT_TRUE(list.IsEOF());

    own.portfolios.clear();
    outside.portfolios = {{3, QStringLiteral("main")}};
    COMPRSPortfolioList onlyOutside;
    onlyOutside.Initialise(own, outside);
    // With no own rows the list must stand on the first outside row straight after Initialise, and
    // MoveFirst must pass over the empty side in the same way.
    ASSERT_FALSE(onlyOutside.IsEOF());
    EXPECT_EQ(onlyOutside.GetData(PortfolioField::SoftId), Variant(int32_t(10000003)));
    onlyOutside.MoveFirst();
    EXPECT_EQ(onlyOutside.GetData(PortfolioField::SoftId), Variant(int32_t(10000003)));
}

} // namespace
