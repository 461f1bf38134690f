/*
 * Runs PortfolioRowStore against a real database in a temporary folder, covering the checks on
 * names and codes, saving, and deleting. A test builds a list of PortfolioRow values, hands the
 * store the list with a row index, and reads the tables back with SQL. Saving writes new ids into
 * the rows, so later steps depend on the saves before them. Two connections are open on the same
 * file: the store writes through the one in data, while list has its own. Refresh messages gather
 * in refreshes and error reports in presenter, so a test can also show that nothing was sent.
 */
#include "charting/portfolios/PortfolioRowStore.h"

#include "charting/datasources/CVNRSPortfolioList.h"
#include "tests/charting/portfolios/PortfolioTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Refusal = PortfolioRowStore::Refusal;

// An id of 0 marks a row that is not stored yet; a successful SaveRow replaces it with the new
// portfolio's id.
PortfolioRow row(const QString &name, int32_t id = 0)
{
    PortfolioRow r;
    r.name = name;
    r.portfolioId = id;
    return r;
}

// The own database's portfolio list on a connection of its own, as the window holds it.
class PortfolioRowStoreTest : public ::testing::Test
{
protected:
    // The members are built before this body runs, so data has already copied the database file
    // that is opened here a second time.
    PortfolioRowStoreTest()
    {
        listDb = std::make_shared<JetDatabase>();
        EXPECT_FALSE(listDb->open(data.path()).has_value());
        list.Initialise(listDb, u"CorvaneApp"_qs, 0, true);
    }

    // The callback holds the fixture's this pointer, so a store must not outlive the test body
    // that asked for it.
    PortfolioRowStore store() { return PortfolioRowStore(data.db(), data.path(), list, [this](int m) { refreshes << m; }); }

    int count(const QString &sql, const QVariantList &values) { return data.scalar(sql, values).toInt(); }

    TestEnvironment env;
    // Declared ahead of listDb and list: members are destroyed in reverse order, so the second
    // connection is let go before the temporary folder is removed.
    PortfolioTestDatabase data;
    RecordingPresenter presenter;
    std::shared_ptr<JetDatabase> listDb;
    CVNRSPortfolioList list;
    // Message numbers in the order sent. The tests compare the order as well as the values.
    QList<int> refreshes;
};

TEST_F(PortfolioRowStoreTest, NamesMustBeFilledAndUniqueIgnoringCaseOnly)
{
    // Rows 0 and 1 clash from both sides, so a row is compared with those after it as well as
    // those before it. Rows 2 and 3 differ by a trailing blank alone and both pass, because names
    // are not trimmed before the comparison.
    const QList<PortfolioRow> rows{row(u"Tech"_qs), row(u"TECH"_qs), row(u"Energy "_qs), row(u"Energy"_qs), row({})};
    EXPECT_EQ(PortfolioRowStore::ValidateName(rows, 0), Refusal::DuplicateName);
    EXPECT_EQ(PortfolioRowStore::ValidateName(rows, 1), Refusal::DuplicateName);
    EXPECT_EQ(PortfolioRowStore::ValidateName(rows, 2), Refusal::None);
    EXPECT_EQ(PortfolioRowStore::ValidateName(rows, 3), Refusal::None);
    EXPECT_EQ(PortfolioRowStore::ValidateName(rows, 4), Refusal::BlankName);
}

TEST_F(PortfolioRowStoreTest, CodesMustBeFreeUnlessTheyAreTheRowsOwn)
{
    const int32_t msft = data.addChart(u"MSFT"_qs);
    PortfolioRowStore s = store();
    EXPECT_EQ(s.ValidateBullishPCode({}, 0), Refusal::BlankCode);
    // The second argument is the chart id the row already owns. With 0 the stored MSFT belongs to
    // someone else and clashes despite the different case; with its own id the same hit is
    // accepted.
    EXPECT_EQ(s.ValidateBullishPCode(u"msft"_qs, 0), Refusal::DuplicateCode);
    EXPECT_EQ(s.ValidateBullishPCode(u"msft"_qs, msft), Refusal::None);
    EXPECT_EQ(s.ValidateBullishPCode(u"B%99"_qs, 0), Refusal::None);
}

TEST_F(PortfolioRowStoreTest, DefaultCodeFollowsTheHighestChartIdOrGridCode)
{
    PortfolioRowStore s = store();
    // Charts are removed first so that the expected code is a fixed one: no chart and no usable
    // number in the grid count as 0, and 0 + 1 gives B%1.
    ASSERT_FALSE(data.db().execute(u"DELETE FROM Charts").has_value());
    QList<PortfolioRow> rows{row(u"A"_qs), row(u"B"_qs)};
    rows[0].bullishP.code = u"B%"_qs;      // no number: not counted
    rows[1].rsBullishP.code = u"B%ab"_qs;  // letters count as 0
    EXPECT_EQ(s.SetDefaultBullishPCode(rows), u"B%1"_qs);

    const int32_t chart = data.addChart(u"X"_qs);
    // The larger of the highest chart id and the highest grid number wins, plus one. Were the new
    // chart's id 1, this would be B%2; the grid code B%11 set next would then outrank the id and
    // give B%12.
    EXPECT_EQ(s.SetDefaultBullishPCode(rows), u"B%"_qs + QString::number(chart + 1));
    rows[0].rsBullishP.code = u"B%"_qs + QString::number(chart + 10);
    EXPECT_EQ(s.SetDefaultBullishPCode(rows), u"B%"_qs + QString::number(chart + 11));
}

TEST_F(PortfolioRowStoreTest, SavingCreatesRenamesAndDropsBullishCharts)
{
    PortfolioRowStore s = store();
    QList<PortfolioRow> rows{row(u"Tech"_qs)};
    // The values are wanted, code and chartId. A chartId of 0 means no chart exists yet, so saving
    // has to create one and put its id here.
    rows[0].bullishP = {true, u"BP-T"_qs, 0};

    ASSERT_TRUE(s.SaveRow(rows, 0));
    const int32_t portfolio = rows[0].portfolioId;
    const int32_t chart = rows[0].bullishP.chartId;
    ASSERT_GT(portfolio, 0);
    ASSERT_GT(chart, 0);
    EXPECT_EQ(refreshes, (QList<int>{3, 2}));
    EXPECT_EQ(data.scalar(u"SELECT nBullishPChartID FROM Portfolio WHERE nPortfolioID = ?"_qs, {portfolio}).toInt(),
              chart);
    // The chart's name is made from the portfolio's: "Tech" becomes "Tech Bullish %", which is why
    // renaming the portfolio below must rename the chart too.
    EXPECT_EQ(data.scalar(u"SELECT sChartName FROM Charts WHERE nChartID = ?"_qs, {chart}).toString(),
              u"Tech Bullish %"_qs);

    // Saving again edits the same portfolio and renames its chart with it.
    rows[0].name = u"Technology"_qs;
    rows[0].bullishP.code = u"BP-TECH"_qs;
    ASSERT_TRUE(s.SaveRow(rows, 0));
    EXPECT_EQ(rows[0].portfolioId, portfolio);
    EXPECT_EQ(data.scalar(u"SELECT sCode FROM Charts WHERE nChartID = ?"_qs, {chart}).toString(), u"BP-TECH"_qs);
    EXPECT_EQ(data.scalar(u"SELECT sChartName FROM Charts WHERE nChartID = ?"_qs, {chart}).toString(),
              u"Technology Bullish %"_qs);

    // Turned to "No": the chart goes with its price rows and the portfolio forgets it.
    ASSERT_FALSE(data.db()
                     .execute(u"INSERT INTO DataDaily (nChartID, dteData, sngClose) VALUES (?, 40000, 50)", {chart})
                     .has_value());
    // chartId is left as the first save set it; wanted and the code are what change.
    rows[0].bullishP.wanted = false;
    rows[0].bullishP.code.clear();
    ASSERT_TRUE(s.SaveRow(rows, 0));
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Charts WHERE nChartID = ?"_qs, {chart}), 0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM DataDaily WHERE nChartID = ?"_qs, {chart}), 0);
    // A NULL column reads as an invalid QVariant while a stored 0 would be a valid one, so the
    // link has to be cleared to NULL.
    EXPECT_FALSE(data.scalar(u"SELECT nBullishPChartID FROM Portfolio WHERE nPortfolioID = ?"_qs, {portfolio}).isValid());
    EXPECT_TRUE(presenter.numbers.isEmpty());
}

TEST_F(PortfolioRowStoreTest, ARefusedRowStoresNothing)
{
    data.addChart(u"USED"_qs);
    PortfolioRowStore s = store();
    // Compared with the count afterwards, so the test does not depend on how many portfolios a new
    // database holds.
    const int before = count(u"SELECT COUNT(*) FROM Portfolio"_qs, {});
    struct Case
    {
        const char *name;
        PortfolioRow::BullishChart rs;
        Refusal refusal;
    };
    // The second case clashes with USED, added above, although its code is in lower case.
    const Case cases[] = {
        {"wanted without a code", {true, {}, 0}, Refusal::BlankCode},
        {"a code another chart has", {true, u"used"_qs, 0}, Refusal::DuplicateCode},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<PortfolioRow> rows{row(u"New"_qs)};
        rows[0].rsBullishP = c.rs;
        // checkRow gives the reason and SaveRow just says no, so both are asked about the same
        // row. The id staying 0 shows that the row still counts as unsaved.
        EXPECT_EQ(s.checkRow(rows, 0), c.refusal);
        EXPECT_FALSE(s.SaveRow(rows, 0));
        EXPECT_EQ(rows[0].portfolioId, 0);
    }
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Portfolio"_qs, {}), before);
    EXPECT_TRUE(refreshes.isEmpty());
}

TEST_F(PortfolioRowStoreTest, DeletingTakesEverythingThatHangsOnThePortfolio)
{
    const int32_t chart = data.addChart(u"AAA"_qs);
    const int32_t other = data.addPortfolio(u"Other"_qs);
    PortfolioRowStore s = store();
    // One row for each kind of answer: a portfolio with id 1, two that are about to be saved, and
    // a blank row that never is.
    QList<PortfolioRow> rows{row(u"All Charts"_qs, 1), row(u"Tech"_qs), row(u"Energy"_qs), row({})};
    rows[1].bullishP = {true, u"BP1"_qs, 0};
    rows[1].rsBullishP = {true, u"RS1"_qs, 0};
    ASSERT_TRUE(s.SaveRow(rows, 1));
    ASSERT_TRUE(s.SaveRow(rows, 2));
    const int32_t tech = rows[1].portfolioId;
    data.addMember(tech, chart);
    data.link(tech, other);
    // Linked in both directions, so the delete has to clear tech from either column of
    // LinkedPortfolios.
    data.link(other, tech);
    // Without price rows for both bullish charts, the search for orphaned DataDaily rows at the
    // end would have nothing to find.
    for (int32_t bp : {rows[1].bullishP.chartId, rows[1].rsBullishP.chartId})
        ASSERT_FALSE(data.db().execute(u"INSERT INTO DataDaily (nChartID, dteData, sngClose) VALUES (?, 40000, 1)", {bp})
                         .has_value());

    // A stored portfolio needs a question first and a row without an id does not. An id that has
    // no record is reported as NotFound.
    EXPECT_EQ(s.checkDelete(rows[0]), PortfolioRowStore::DeleteCheck::Protected);
    EXPECT_EQ(s.checkDelete(rows[1]), PortfolioRowStore::DeleteCheck::Ask);
    EXPECT_EQ(s.checkDelete(rows[3]), PortfolioRowStore::DeleteCheck::Proceed);
    EXPECT_EQ(s.checkDelete(row(u"Gone"_qs, 999999)), PortfolioRowStore::DeleteCheck::NotFound);

    // The two saves above sent messages of their own, which would mix with those of the delete.
    refreshes.clear();
    bool stayed = false;
    // Row 0 is protected and stays, which sets stayed. The removed indexes come back highest
    // first, so a caller can drop them from a list of its own one by one: taking out 1 before 3
    // would move the last row to index 2.
    const QList<qsizetype> removed = s.deleteRows(rows, {0, 1, 3}, stayed);
    EXPECT_TRUE(stayed);
    EXPECT_EQ(removed, (QList<qsizetype>{3, 1}));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].name, u"All Charts"_qs);
    EXPECT_EQ(rows[1].name, u"Energy"_qs);
    EXPECT_EQ(refreshes, (QList<int>{3, 2}));

    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Portfolio WHERE nPortfolioID = ?"_qs, {tech}), 0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM PortfolioCharts WHERE nPortfolioID = ?"_qs, {tech}), 0);
    // ?1 is used twice so that one bound value is tested against both columns.
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM LinkedPortfolios WHERE nPortfolioID = ?1 OR nLinkedPortfolioID = ?1"_qs,
                    {tech}),
              0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Charts WHERE sCode IN ('BP1', 'RS1')"_qs, {}), 0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM DataDaily WHERE nChartID NOT IN (SELECT nChartID FROM Charts)"_qs, {}), 0);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Portfolio WHERE nPortfolioID = 1"_qs, {}), 1);
    EXPECT_TRUE(presenter.numbers.isEmpty());
}

TEST_F(PortfolioRowStoreTest, PortfoliosOfOtherSourcesAreNeverDeleted)
{
    const int32_t mirror = data.addPortfolio(u"Mirror"_qs, 1);
    CVNRSPortfolioList mirrors;
    // This list is set up for source 1 instead of 0, and that makes the store answer NotEditable
    // for a portfolio which does exist.
    mirrors.Initialise(listDb, u"Metastock"_qs, 1, true);
    PortfolioRowStore s(data.db(), data.path(), mirrors);
    QList<PortfolioRow> rows{row(u"Mirror"_qs, mirror)};
    EXPECT_EQ(s.checkDelete(rows[0]), PortfolioRowStore::DeleteCheck::NotEditable);
    // Starts as false, so the true expected below must come from deleteRows.
    bool stayed = false;
    EXPECT_TRUE(s.deleteRows(rows, {0}, stayed).isEmpty());
    EXPECT_TRUE(stayed);
    EXPECT_EQ(count(u"SELECT COUNT(*) FROM Portfolio WHERE nPortfolioID = ?"_qs, {mirror}), 1);
}

} // namespace
