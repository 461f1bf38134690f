/*
 * Tests how the members of one portfolio are listed and changed. Loading fills two lists, selected
 * for what the portfolio holds directly and available for what can still be added, first with
 * portfolios and then with charts. Moves write rows one at a time and tell whether anything
 * changed, while addChartSoon collects charts for a later write. The lists are read through
 * recordsets on listDb, and the stored rows are checked through data.
 */
#include "charting/portfolios/PortfolioMembership.h"

#include "charting/core/CorvaneGen.h"
#include "charting/datasources/CVNRSChartLIst.h"
#include "charting/datasources/CVNRSPortfolioList.h"
#include "tests/charting/portfolios/PortfolioTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Sorted, so that a comparison does not depend on the order in which the list was filled.
QStringList textsOf(const QList<MembershipEntry> &entries)
{
    QStringList texts;
    for (const MembershipEntry &entry : entries)
        texts << entry.text;
    texts.sort();
    return texts;
}

// Tech holds AAA directly and BBB through its linked portfolio Energy; Broad links Tech.
class PortfolioMembershipTest : public ::testing::Test
{
protected:
    PortfolioMembershipTest()
    {
        aaa = data.addChart(u"AAA"_qs);
        bbb = data.addChart(u"BBB"_qs);
        tech = data.addPortfolio(u"Tech"_qs);
        energy = data.addPortfolio(u"Energy"_qs);
        broad = data.addPortfolio(u"Broad"_qs);
        data.addPortfolio(u"Mirror"_qs, 1);
        data.addMember(tech, aaa);
        data.addMember(energy, bbb);
        data.link(tech, energy);
        data.link(broad, tech);
        listDb = std::make_shared<JetDatabase>();
        // A fatal ASSERT returns from its function and cannot be used in a constructor, so a
        // failed open is recorded here and the test body still runs.
        EXPECT_FALSE(listDb->open(data.path()).has_value());
    }

    // Each call makes a new list, so the members of a portfolio and all charts can be open side by
    // side. Without arguments no portfolio narrows the list.
    std::unique_ptr<CVNRSChartLIst> chartList(const Variant &portfolio = {}, const Variant &topLevelOnly = {})
    {
        auto list = std::make_unique<CVNRSChartLIst>();
        list->Initialise(listDb, 0, u"CorvaneApp"_qs, portfolio, {}, topLevelOnly);
        return list;
    }

    TestEnvironment env;
    PortfolioTestDatabase data;
    RecordingPresenter presenter;
    std::shared_ptr<JetDatabase> listDb;
    int32_t aaa = 0, bbb = 0, tech = 0, energy = 0, broad = 0;
};

TEST_F(PortfolioMembershipTest, ListsOfferLinkableOwnPortfoliosAndChartsNotDirectlyHeld)
{
    CVNRSPortfolioList portfolios;
    portfolios.Initialise(listDb, u"CorvaneApp"_qs, 0, true);
    QList<float> fractions;
    PortfolioMembership membership(data.path(), tech, [&](float f) { fractions << f; });
    MembershipLists lists;
    ASSERT_TRUE(membership.LoadPortfoliosIntoLists(portfolios, lists));
    EXPECT_EQ(textsOf(lists.selected), QStringList{u"(Energy)"_qs});
    // Broad already includes Tech and is still offered; All Charts, the bullish-percent
    // portfolio, Tech itself and the other source's portfolio are not.
    EXPECT_EQ(textsOf(lists.available), (QStringList{u"(Broad)"_qs, u"(Indices)"_qs}));
    // The sign of itemData tells the two kinds of entry apart: a linked portfolio carries its
    // negated ID, a chart its plain ID.
    EXPECT_EQ(lists.selected.first().itemData, -energy);

    auto members = chartList(tech, true);
    auto all = chartList();
    // The charts are appended behind the portfolios already in lists, which is why AAA is the last
    // selected entry. Tech reaches BBB through Energy alone; that does not count as holding it, so
    // BBB is still on offer.
    ASSERT_TRUE(membership.LoadChartsIntoLists(*members, [&] { return all.get(); }, 1, lists));
    EXPECT_EQ(lists.selected.last(), (MembershipEntry{u"AAA"_qs, aaa, u"AAA"_qs}));
    EXPECT_TRUE(textsOf(lists.available).contains(u"BBB"_qs));
    EXPECT_FALSE(textsOf(lists.available).contains(u"AAA"_qs));
    EXPECT_EQ(fractions.first(), 0.15f);
    EXPECT_EQ(fractions.last(), 1.0f);
    EXPECT_TRUE(presenter.numbers.isEmpty());
}

TEST_F(PortfolioMembershipTest, AbortLeavesTheLoadUnfinished)
{
    CorvaneGen::gbAbort = true;
    PortfolioMembership membership(data.path(), tech);
    MembershipLists lists;
    auto members = chartList(tech, true);
    bool askedForAll = false;
    // With the flag already up, the load gives up before it asks for the list of all charts; the
    // callback is there to record such a request.
    EXPECT_FALSE(membership.LoadChartsIntoLists(*members, [&]() -> IRSChart * { askedForAll = true; return nullptr; }, 1,
                                                lists));
    EXPECT_FALSE(askedForAll);
    // Cleared by hand, because the flag is global and would stop loads in later tests.
    CorvaneGen::gbAbort = false;
}

TEST_F(PortfolioMembershipTest, MovesWriteEachRowOnce)
{
    PortfolioMembership membership(data.path(), tech);
    EXPECT_FALSE(membership.AddChart(aaa));   // already a member
    // Tech already reaches BBB through Energy, but has no row of its own for it, so the chart can
    // be added directly.
    EXPECT_TRUE(membership.AddChart(bbb));
    // 0 is not a chart ID and writes nothing.
    EXPECT_FALSE(membership.AddChart(0));
    // Broad links Tech, so this link closes a circle, which is allowed.
    EXPECT_TRUE(membership.AddPortfolio(broad));
    EXPECT_FALSE(membership.AddPortfolio(broad));
    EXPECT_EQ(data.charts(tech), (QList<int32_t>{aaa, bbb}));
    EXPECT_EQ(data.links(tech), (QList<int32_t>{energy, broad}));

    EXPECT_TRUE(membership.RemoveChart(aaa));
    EXPECT_FALSE(membership.RemoveChart(aaa));   // already gone
    EXPECT_TRUE(membership.RemovePortfolio(energy));
    membership.endMoves();
    EXPECT_EQ(data.charts(tech), QList<int32_t>{bbb});
    EXPECT_EQ(data.links(tech), QList<int32_t>{broad});
    EXPECT_TRUE(presenter.numbers.isEmpty());
}

// A run that finds its charts one by one has them written later, many to a transaction: each
// is written once, members already there are not added again, and none is lost across the
// transactions or when the membership goes without endMoves.
TEST_F(PortfolioMembershipTest, ChartsAddedSoonAreWrittenOnceEach)
{
    // BBB and 450 new charts; together with the existing member AAA the portfolio has to end with
    // 452.
    QList<int32_t> found{bbb};
    for (int c = 0; c < 450; ++c)
        found << data.addChart(u"F%1"_qs.arg(c, 3, 10, QLatin1Char('0')));
    QList<int32_t> expected = QList<int32_t>{aaa} + found;
    // The stored charts are compared as an ascending list of IDs, so the expected list is sorted
    // the same way.
    std::sort(expected.begin(), expected.end());
    {
        PortfolioMembership membership(data.path(), tech);
        membership.addChartSoon(aaa);   // already a member
        for (int32_t chart : found)
            membership.addChartSoon(chart);
        // A row left by this repeat or by the 0 below would show as an extra entry in the
        // comparison.
        membership.addChartSoon(bbb);   // found twice
        membership.addChartSoon(0);
        membership.endMoves();
        EXPECT_EQ(data.charts(tech), expected);
    }

    const int32_t later = data.addChart(u"LATE"_qs);
    {
        PortfolioMembership membership(data.path(), energy);
        // There is no endMoves here: the membership is destroyed at the end of the scope and has
        // to write the waiting chart then. The check therefore stands after the brace.
        membership.addChartSoon(later);
    }
    EXPECT_EQ(data.charts(energy), (QList<int32_t>{bbb, later}));
    EXPECT_TRUE(presenter.numbers.isEmpty());
}

TEST(PortfolioMembershipTextTest, EntryTextsAndCountsLabel)
{
    // The last argument chooses the text: 1 gives the code, 2 and 3 the name. A name that is Null
    // or just blanks gives way to the code, but a usable name keeps its outer blanks, as in " Soft
    // ".
    EXPECT_EQ(PortfolioMembership::chartEntryText(Variant(u"Microsoft"_qs), Variant(u"MSFT"_qs), 3), u"Microsoft"_qs);
    EXPECT_EQ(PortfolioMembership::chartEntryText(Variant(u"   "_qs), Variant(u"MSFT"_qs), 3), u"MSFT"_qs);
    EXPECT_EQ(PortfolioMembership::chartEntryText(Variant::null(), Variant(u"MSFT"_qs), 2), u"MSFT"_qs);
    EXPECT_EQ(PortfolioMembership::chartEntryText(Variant(u" Soft "_qs), Variant(u"MSFT"_qs), 2), u" Soft "_qs);
    EXPECT_EQ(PortfolioMembership::chartEntryText(Variant(u"Microsoft"_qs), Variant(u"MSFT"_qs), 1), u"MSFT"_qs);

    // The count runs from the front and stops at the first entry that is not a name in
    // parentheses, so (C) behind AAA is left out. Empty parentheses stop it as well, and so does
    // !chart, which sorts before an opening parenthesis and hides the (B) behind it. The result is
    // therefore the full number of links just when they all stand first.
    EXPECT_EQ(PortfolioMembership::linkedEntryCount({u"(A)"_qs, u"(B)"_qs, u"AAA"_qs, u"(C)"_qs}), 2);
    EXPECT_EQ(PortfolioMembership::linkedEntryCount({u"()"_qs, u"(B)"_qs}), 0);
    EXPECT_EQ(PortfolioMembership::linkedEntryCount({u"!chart"_qs, u"(B)"_qs}), 0);
    // The label takes the linked count from the front and treats the rest as charts: of (Tech) and
    // AAA, 1 is linked and 2 - 1 = 1 is a chart. Without links that part of the text is dropped.
    EXPECT_EQ(PortfolioMembership::selectedItemsLabel({u"AAA"_qs, u"BBB"_qs}), u"2 chart(s) selected"_qs);
    EXPECT_EQ(PortfolioMembership::selectedItemsLabel({u"(Tech)"_qs, u"AAA"_qs}),
              u"1 chart(s) and 1 linked portfolio(s) selected"_qs);
}

} // namespace
