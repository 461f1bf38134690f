/*
 * Tests the import of a portfolio list file from raw bytes to the stored rows and the log window.
 * Lines up to an empty one form a block: first the portfolio name, then chart codes and, behind an
 * opening parenthesis, linked portfolios. A block replaces the membership of its portfolio and is
 * applied before the next one, which is why cancelling, progress and repeated names are tested
 * block by block. The recording window collects entries over all runs of a test, so checks after a
 * second run look at the last entry or begin with a new window.
 */
#include "charting/portfolios/Portfolio.h"

#include "charting/core/CorvaneGen.h"
#include "tests/charting/portfolios/PortfolioTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// Three own charts, two portfolios with members and a link, and one portfolio of another
// source whose name the file may not reach.
class PortfolioImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        aaa = data.addChart(u"AAA"_qs);
        bbb = data.addChart(u"BBB"_qs);
        ccc = data.addChart(u"CCC"_qs);
        tech = data.addPortfolio(u"Tech"_qs);
        energy = data.addPortfolio(u"Energy"_qs);
        data.addMember(tech, aaa);
        data.addMember(tech, bbb);
        data.link(tech, energy);
        data.addMember(energy, ccc);
        data.addPortfolio(u"Mirror"_qs, 1);
    }

    void run(const QByteArray &bytes)
    {
        Portfolio::ReadPortfolioFile(data.path(), data.writeFile(u"list.cvp"_qs, bytes), window);
    }

    int32_t portfolio(const QString &name) { return Portfolio::GetPortfolio(data.path(), name, false); }

    TestEnvironment env;
    PortfolioTestDatabase data;
    RecordingPresenter presenter;
    RecordingLogWindow window;
    int32_t aaa = 0, bbb = 0, ccc = 0, tech = 0, energy = 0;
};

TEST_F(PortfolioImportTest, BlocksReplaceMembershipAndCreateMissingPortfolios)
{
    // In Tech, ccc matches CCC without regard to case once its leading spaces are cut. AAA counts
    // as found twice but is stored once. ZZZ is unknown, and so is BBB behind a tab, because just
    // spaces are trimmed. That gives 3 codes found and 2 not found; compared with the old members
    // AAA and BBB, CCC is added and BBB removed. Extra empty lines before and between the blocks
    // form no block of their own.
    run("\r\n  \r\nTech\r\n  ccc\r\nAAA\r\nAAA\r\nZZZ\r\n\tBBB\r\n\r\n\r\nGrowth\r\nBBB\r\n(Tech)\r\n(Mirror)");

    EXPECT_EQ(data.charts(tech), (QList<int32_t>{aaa, ccc}));
    EXPECT_TRUE(data.links(tech).isEmpty());
    const int32_t growth = portfolio(u"Growth"_qs);
    ASSERT_GT(growth, 0);
    EXPECT_EQ(data.charts(growth), QList<int32_t>{bbb});
    EXPECT_EQ(data.links(growth), QList<int32_t>{tech});
    EXPECT_EQ(data.charts(energy), QList<int32_t>{ccc});   // named by no block: untouched

    // The part about codes not found is left out when there are none, as in the line for Growth.
    EXPECT_EQ(window.statusLines,
              (QStringList{u"Portfolio 'Tech' updated: 1 chart(s) added,  1 chart(s) removed,  "
                           u"0 linked portfolio(s) added,  1 linked portfolio(s) removed. "
                           u"3 chart code(s) found, 2 chart code(s) not found."_qs,
                           u"Portfolio 'Growth' updated: 1 chart(s) added,  0 chart(s) removed,  "
                           u"1 linked portfolio(s) added,  0 linked portfolio(s) removed. 1 chart code(s) found."_qs}));
    // Mirror exists, but under another source, so the link counts as not found. The rest of the
    // Growth block is applied all the same.
    EXPECT_EQ(window.errorLines,
              QStringList{u"Linked portfolio 'Mirror' was not found and has been skipped."_qs});
    EXPECT_EQ(window.statusTexts,
              (QStringList{u"Preparing for the import, please wait..."_qs, u"Updating Portfolios..."_qs,
                           u"Portfolio 'Growth' created."_qs, u"Operation Complete"_qs}));
    EXPECT_EQ(window.calls.first(), u"ProcessStart"_qs);
    // Third from the end: the window still receives two calls after ProcessEnd.
    EXPECT_EQ(window.calls.at(window.calls.size() - 3), u"ProcessEnd"_qs);
    EXPECT_EQ(window.fractions.last(), 1.0f);
    EXPECT_TRUE(presenter.numbers.isEmpty());
}

TEST_F(PortfolioImportTest, EdgeBlocks)
{
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QList<int32_t> techCharts;
        QList<int32_t> techLinks;
    };
    const Case cases[] = {
        {"a name line alone empties the portfolio", "Tech", {}, {}},
        {"a name line before a separator", "Tech\r\n\r\nEnergy\r\nCCC", {}, {}},
        {"the later block wins", "Tech\r\nAAA\r\n\r\nTech\r\nccc\r\n", {}, {}},
        {"a portfolio may link itself", "Tech\r\n(tech)\r\nBBB", {}, {}},
        {"unknown codes only", "Tech\r\nXXX\r\nYYY\r\n(Energy)", {}, {}},
    };
    // Entry i belongs to cases[i]. In the third case the second Tech block replaces the first, so
    // AAA is gone again. In the fourth, (tech) matches Tech without regard to case and links it to
    // itself. In the last, the unknown codes leave no charts, but the link to Energy stays.
    const QList<int32_t> expectedCharts[] = {{}, {}, {ccc}, {bbb}, {}};
    const QList<int32_t> expectedLinks[] = {{}, {}, {}, {tech}, {energy}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        run(cases[i].bytes);
        EXPECT_EQ(data.charts(tech), expectedCharts[i]);
        EXPECT_EQ(data.links(tech), expectedLinks[i]);
        EXPECT_EQ(window.statusTexts.last(), u"Operation Complete"_qs);
        // Back to the fixture's membership for the next row.
        data.db().execute(u"DELETE FROM PortfolioCharts WHERE nPortfolioID = ?", {tech});
        data.db().execute(u"DELETE FROM LinkedPortfolios WHERE nPortfolioID = ?", {tech});
        data.addMember(tech, aaa);
        data.addMember(tech, bbb);
        data.link(tech, energy);
    }
    // The second case lists for Energy the one chart it already holds, so its membership is the
    // same after all the rows.
    EXPECT_EQ(data.charts(energy), QList<int32_t>{ccc});
    EXPECT_TRUE(presenter.numbers.isEmpty());
}

TEST_F(PortfolioImportTest, EmptyingABlockReportsTheRemovals)
{
    run("Tech\r\n");
    // No codes were listed, so the line ends without a sentence about codes found.
    EXPECT_EQ(window.statusLines,
              QStringList{u"Portfolio 'Tech' updated: 0 chart(s) added,  2 chart(s) removed,  "
                          u"0 linked portfolio(s) added,  1 linked portfolio(s) removed."_qs});
    // The portfolio is already empty on the second run, and the message says so instead of listing
    // zeros.
    run("Tech\r\n");
    EXPECT_EQ(window.statusLines.last(), u"Portfolio 'Tech' is unchanged."_qs);
}

TEST_F(PortfolioImportTest, LinkedNamesKeepInnerBlanksAndDropTheLastCharacter)
{
    const int32_t padded = data.addPortfolio(u" Energy "_qs);
    // The first and the last character are cut off, whatever the last one is. So (Energyx gives
    // Energy, ( Energy ) keeps its inner blanks and reaches the padded portfolio, and a lone (
    // leaves an empty name that matches nothing. Energy with and without blanks are two different
    // portfolios.
    run("Tech\r\n( Energy )\r\n(Energyx\r\n(\r\n");
    EXPECT_EQ(data.links(tech), (QList<int32_t>{energy, padded}));
    EXPECT_EQ(window.errorLines,
              QStringList{u"Linked portfolio '' was not found and has been skipped."_qs});
}

TEST_F(PortfolioImportTest, ANameLineMayBeginWithAParenthesis)
{
    // The first line of a block is a name whatever it begins with. A portfolio called (Tech) is
    // created, and Tech keeps its members.
    run("(Tech)\r\nCCC\r\n");
    const int32_t named = portfolio(u"(Tech)"_qs);
    ASSERT_GT(named, 0);
    EXPECT_EQ(data.charts(named), QList<int32_t>{ccc});
    EXPECT_EQ(data.charts(tech), (QList<int32_t>{aaa, bbb}));
}

TEST_F(PortfolioImportTest, SeparatorsOnlyTouchNothing)
{
    const QVariant before = data.scalar(u"SELECT COUNT(*) FROM Portfolio"_qs);
    for (const QByteArray &bytes : {QByteArray(), QByteArray("  \r\n\r\n   \r")}) {
        // A new window, so that the second run cannot pass on the texts and fractions left by the
        // first.
        window = RecordingLogWindow();
        run(bytes);
        EXPECT_EQ(data.scalar(u"SELECT COUNT(*) FROM Portfolio"_qs), before);
        EXPECT_TRUE(window.statusLines.isEmpty());
        EXPECT_EQ(window.fractions.last(), 1.0f);
        EXPECT_EQ(window.statusTexts.last(), u"Operation Complete"_qs);
    }
}

TEST_F(PortfolioImportTest, ProgressIsTheFractionOfLinesRead)
{
    // Six lines, the last without a line end. A separator counts with the block before it: 1 line,
    // then 1 + 3 = 4, then all 6, and the end of the import reports 1 once more.
    run("\r\nTech\r\nAAA\r\n\r\nEnergy\r\nCCC");
    // After the leading separator, after the Tech block with its separator, after the last block.
    EXPECT_EQ(window.fractions, (QList<float>{1.0f / 6, 4.0f / 6, 1.0f, 1.0f}));
}

TEST_F(PortfolioImportTest, CancelKeepsTheBlocksAlreadyApplied)
{
    // The first status line is logged when Tech has been applied, so the flag is up before Energy
    // begins. Tech therefore holds its new chart CCC, while Energy does not receive AAA.
    window.onLogStatus = [] { CorvaneGen::gbAbort = true; };
    run("Tech\r\nCCC\r\n\r\nEnergy\r\nAAA\r\n");
    EXPECT_EQ(data.charts(tech), QList<int32_t>{ccc});
    EXPECT_EQ(data.charts(energy), QList<int32_t>{ccc});
    EXPECT_EQ(window.statusLines.size(), 1);
    // A cancelled import sets progress back to 0 instead of leaving it where the walk stopped.
    EXPECT_EQ(window.fractions.last(), 0.0f);
    EXPECT_EQ(window.statusTexts.last(), u"Operation Aborted!"_qs);
    EXPECT_TRUE(window.calls.contains(u"ProcessEnd"_qs));
    // This fixture does not reset the global flag, so leaving it up would cancel the tests that
    // follow.
    CorvaneGen::gbAbort = false;
}

TEST_F(PortfolioImportTest, AMissingFileIsReportedAndNeverShownAsComplete)
{
    Portfolio::ReadPortfolioFile(data.path(), data.folder() + u"/missing.cvp"_qs, window);
    // The error reaches the presenter once, with the place it came from, and the window ends in
    // the same state as after a cancel.
    EXPECT_EQ(presenter.numbers, QList<int>{53});
    EXPECT_EQ(presenter.locations, QStringList{u"Portfolio.ReadPortfolioFile"_qs});
    EXPECT_TRUE(window.calls.contains(u"ProcessEnd"_qs));
    EXPECT_EQ(window.statusTexts.last(), u"Operation Aborted!"_qs);
    EXPECT_EQ(window.fractions.last(), 0.0f);
}

} // namespace
