/*
 * Exercises the static Portfolio functions that find or create portfolios, create bullish charts
 * and word the summary of an import block. The database tests prepare rows through
 * PortfolioTestDatabase, call the function with a path or an open connection, and judge it by the
 * returned id, the stored rows and what the two recorders caught. An id of 0 stands for not found
 * or refused. The summary needs counts alone, so its test runs without the fixture.
 */
#include "charting/portfolios/Portfolio.h"

#include "tests/charting/portfolios/PortfolioTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// presenter installs itself for the life of the test, so errors raised inside the static functions
// end up there; window has to be passed in by the call that should report to it.
class PortfolioStoreTest : public ::testing::Test
{
protected:
    TestEnvironment env;
    PortfolioTestDatabase data;
    RecordingPresenter presenter;
    RecordingLogWindow window;
};

TEST_F(PortfolioStoreTest, GetPortfolioFindsOwnPortfoliosByNameAndCreatesOnce)
{
    const int32_t tech = data.addPortfolio(u"Tech"_qs);
    data.addPortfolio(u"Miners"_qs, 1);   // a MetaStock mirror of the same kind of name

    // The lookup ignores case but sees own portfolios alone, those of source 0. Miners exists for
    // source 1 and so gives 0.
    EXPECT_EQ(Portfolio::GetPortfolio(data.path(), u"TECH"_qs, false), tech);
    EXPECT_EQ(Portfolio::GetPortfolio(data.path(), u"Miners"_qs, false), 0);

    // With true, the missing own portfolio is created next to the mirror of the same name. The
    // second call finds it, returns the same id and adds no further status text.
    const int32_t created = Portfolio::GetPortfolio(data.path(), u"Miners"_qs, true, &window);
    EXPECT_GT(created, 0);
    EXPECT_EQ(window.statusTexts, QStringList{u"Portfolio 'Miners' created."_qs});
    EXPECT_EQ(Portfolio::GetPortfolio(data.path(), u"Miners"_qs, true, &window), created);
    EXPECT_EQ(window.statusTexts.size(), 1);
    EXPECT_EQ(data.scalar(u"SELECT COUNT(*) FROM Portfolio WHERE sName = 'Miners' AND nDirectDataSourceID = 0"_qs)
                  .toInt(),
              1);
    EXPECT_TRUE(presenter.numbers.isEmpty());
}

TEST_F(PortfolioStoreTest, CreateNewPortfolioRefusesASecondPortfolioOfTheName)
{
    const int32_t id = Portfolio::CreateNewPortfolio(data.db(), u"Breakouts"_qs);
    EXPECT_GT(id, 0);
    EXPECT_EQ(data.scalar(u"SELECT sName FROM Portfolio WHERE nPortfolioID = ?"_qs, {id}).toString(), u"Breakouts"_qs);

    // The name differs in case alone and is still refused. The caller gets 0, and the reason goes
    // to the presenter as a number with a location.
    EXPECT_EQ(Portfolio::CreateNewPortfolio(data.db(), u"breakouts"_qs), 0);
    EXPECT_EQ(presenter.numbers, QList<int>{3022});
    EXPECT_EQ(presenter.locations, QStringList{u"Portfolio.CreateNewPortfolio"_qs});
}

TEST_F(PortfolioStoreTest, CreateBullishPChartCutsTheNameTo150Characters)
{
    // The change of letter sits exactly at the limit: a cut one character late would leave an x,
    // and one too early would leave 149 letters.
    const QString name = QString(150, u'N') + QString(50, u'x');
    const int32_t id = Portfolio::CreateBullishPChart(data.path(), u"BP-TECH"_qs, name);
    ASSERT_GT(id, 0);
    EXPECT_EQ(data.scalar(u"SELECT sChartName FROM Charts WHERE nChartID = ?"_qs, {id}).toString(), QString(150, u'N'));
    EXPECT_EQ(data.scalar(u"SELECT sCode FROM Charts WHERE nChartID = ?"_qs, {id}).toString(), u"BP-TECH"_qs);
    // Any nonzero value counts as set, so the test does not fix how true is stored.
    EXPECT_NE(data.scalar(u"SELECT bBullishPChart FROM Charts WHERE nChartID = ?"_qs, {id}).toInt(), 0);

    // A code the table already holds is refused, and no id is handed out for it.
    EXPECT_EQ(Portfolio::CreateBullishPChart(data.path(), u"bp-tech"_qs, u"Again"_qs), 0);
    EXPECT_EQ(presenter.numbers, QList<int>{3022});
}

// The counts are filled by position: charts added, charts removed, links added, links removed,
// codes found, codes not found. So {0, 2, 0, 1, 0, 0} is two charts and one link removed.
struct SummaryCase
{
    const char *name;
    PortfolioBlockCounts counts;
    const char16_t *expected;
};

TEST(PortfolioSummaryTest, SummaryLineNamesOnlyWhatHappened)
{
    // The first four counts choose between "unchanged" and "updated". Unknown codes are mentioned
    // only after found ones: with 0 found and 2 unknown, the unchanged line says nothing about
    // codes. The double blanks after the commas belong to the expected text.
    const SummaryCase cases[] = {
        {"nothing at all", {}, u"Portfolio 'Tech' is unchanged."},
        {"unchanged, all known", {0, 0, 0, 0, 3, 0}, u"Portfolio 'Tech' is unchanged. 3 chart code(s) found."},
        {"unchanged, some unknown", {0, 0, 0, 0, 3, 2},
         u"Portfolio 'Tech' is unchanged. 3 chart code(s) found, 2 chart code(s) not found."},
        {"unchanged, all unknown", {0, 0, 0, 0, 0, 2}, u"Portfolio 'Tech' is unchanged."},
        {"changed without codes", {0, 2, 0, 1, 0, 0},
         u"Portfolio 'Tech' updated: 0 chart(s) added,  2 chart(s) removed,  0 linked portfolio(s) added,  "
         u"1 linked portfolio(s) removed."},
        {"changed with unknown codes", {1, 0, 0, 0, 2, 1},
         u"Portfolio 'Tech' updated: 1 chart(s) added,  0 chart(s) removed,  0 linked portfolio(s) added,  "
         u"0 linked portfolio(s) removed. 2 chart code(s) found, 1 chart code(s) not found."},
    };
    for (const SummaryCase &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Portfolio::blockSummary(u"Tech"_qs, c.counts), QString::fromUtf16(c.expected));
    }
}

} // namespace
