/*
 * Checks how securities in MetaStock folders turn into rows of Charts, Portfolio and
 * PortfolioCharts, and how their codes and names are kept unique. Most tests write folders through
 * the fixture, call MS::InitializeCharts and compare the tables by SQL. The others call the naming
 * functions directly with a hand-filled MSChartRow or plain text. Where a code is wanted, these
 * functions are given a Charts table that is already open and set to the sCode index.
 */
#include "charting/datasources/metastock/MS.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "platform/jet/JetTable.h"
#include "tests/charting/datasources/metastock/MetaStockFixture.h"
#include "tests/support/QtPrinters.h"

namespace {

using MirrorTest = MetaStockFixture;

QString codeOf(MetaStockFixture *, TestDatabase &t, int32_t chart)
{
    return t.scalar(u"SELECT sCode FROM Charts WHERE nChartID = ?"_qs, {chart}).toString();
}

// One security must give one chart and one membership in its folder's portfolio, 120 of each here.
// The chart takes its code, name and periodicity from the file.
TEST_F(MirrorTest, SecuritiesBecomeChartsAndPortfolioMembers)
{
    std::vector<TestSecurity> many;
    // Symbols are padded to three digits but names are not: number 7 is S007 with the name "Name
    // 7".
    for (int i = 0; i < 120; ++i)
        many.push_back({u"S%1"_qs.arg(i, 3, 10, QLatin1Char('0')), u"Name %1"_qs.arg(i), 1});
    const QString dir = writeFolder(u"Big"_qs, many);
    ASSERT_TRUE(MS::InitializeCharts());
    const int32_t dirId = dirOf(dir);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Charts WHERE nMSDirID = ? AND nDirectDataSourceID = 1"_qs, {dirId}).toInt(),
              120);
    // The folder is closed again: no handles left.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Charts WHERE nMShSecurity <> 0"_qs).toInt(), 0);
    // The members are reached through the directory row's nPortfolioID, so this also proves that
    // the folder is tied to its portfolio.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM PortfolioCharts pc JOIN MetastockDirectory d ON d.nPortfolioID ="
                     u" pc.nPortfolioID WHERE d.nMSDirID = ?"_qs,
                     {dirId})
                  .toInt(),
              120);
    const int32_t chart = chartOf(u"S007"_qs);
    EXPECT_EQ(codeOf(this, t, chart), u"S007"_qs);
    EXPECT_EQ(scalar(u"SELECT sChartName FROM Charts WHERE nChartID = ?"_qs, {chart}).toString(), u"Name 7"_qs);
    EXPECT_EQ(scalar(u"SELECT sMSPeriodicity FROM Charts WHERE nChartID = ?"_qs, {chart}).toString(), u"D"_qs);
    EXPECT_TRUE(scalar(u"SELECT sMSCompOperator FROM Charts WHERE nChartID = ?"_qs, {chart}).isNull());

    // An own chart put into the mirror portfolio is taken out again.
    const int32_t own = t.addChart(u"OWNX"_qs);
    const int32_t portfolio = scalar(u"SELECT nPortfolioID FROM MetastockDirectory WHERE nMSDirID = ?"_qs, {dirId}).toInt();
    t.addMember(portfolio, own);
    ASSERT_TRUE(MS::UpdatePortfolios(0.7f, 0.3f));
    // Counts memberships in all portfolios: the own chart was in none but the mirror portfolio and
    // must now be in none.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM PortfolioCharts WHERE nChartID = ?"_qs, {own}).toInt(), 0);
}

// The second initialisation meets three cases: a stored name that differs from the file's, a
// stored name cut short, and a security deleted from the file. Rows that stay must keep their
// chart id.
TEST_F(MirrorTest, ReopeningFollowsNamesAndSweepsGoneSecurities)
{
    const QString dir = writeFolder(u"F"_qs, {{u"KEEP"_qs, u"Acme Corp"_qs, 1}, {u"GONE"_qs, u"Gone"_qs, 1},
                                             {u"BACK"_qs, u"Back"_qs, 1}});
    ASSERT_TRUE(MS::InitializeCharts());
    const int32_t keep = chartOf(u"KEEP"_qs);
    const int32_t back = chartOf(u"BACK"_qs);
    const int32_t gone = chartOf(u"GONE"_qs);
    // This row hangs on the chart that is about to go, to show that the sweep clears it too. The
    // execute call gives a status that holds a value on failure, hence ASSERT_FALSE.
    ASSERT_FALSE(t.db()->execute(u"INSERT INTO ChartInstance (nChartID) VALUES (?)", {gone}));
    // "ACME CORP LTD" begins with the file's "Acme Corp" apart from case and is expected to
    // survive, while "Ba" is shorter than the file's "Back" and is expected to be replaced by it.
    ASSERT_FALSE(t.db()->execute(u"UPDATE Charts SET sChartName = 'ACME CORP LTD' WHERE nChartID = ?", {keep}));
    ASSERT_FALSE(t.db()->execute(u"UPDATE Charts SET sChartName = 'Ba' WHERE nChartID = ?", {back}));
    {
        // The writer's scope ends before the library reads the folder again, so the deletion is on
        // disk by then.
        CMetaStockWriter writer;
        ASSERT_EQ(writer.OpenDirectory(dir), 0);
        ASSERT_EQ(writer.DeleteSecurity(u"GONE"_qs), 0);
        writer.CloseDirectory();
    }
    ASSERT_TRUE(MS::InitializeCharts());
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Charts WHERE nChartID = ?"_qs, {gone}).toInt(), 0);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM ChartInstance WHERE nChartID = ?"_qs, {gone}).toInt(), 0);
    EXPECT_EQ(scalar(u"SELECT sChartName FROM Charts WHERE nChartID = ?"_qs, {keep}).toString(), u"ACME CORP LTD"_qs);
    EXPECT_EQ(scalar(u"SELECT sChartName FROM Charts WHERE nChartID = ?"_qs, {back}).toString(), u"Back"_qs);
    EXPECT_EQ(chartOf(u"KEEP"_qs), keep);
}

// With XYZ and XYZ01 to XYZ99 all taken, the next number needs three digits: XYZ100.
TEST_F(MirrorTest, UniqueCodeTakesTheFirstFreeNumberedForm)
{
    for (int i = 0; i <= 99; ++i)
        t.addChart(i == 0 ? u"XYZ"_qs : u"XYZ%1"_qs.arg(i, 2, 10, QLatin1Char('0')));
    JetTable codes(*t.db());
    ASSERT_FALSE(codes.Open(u"Charts"_qs));
    ASSERT_FALSE(codes.SetIndex(u"sCode"_qs));
    EXPECT_EQ(MS::GetUniqueCode(u"XYZ"_qs, codes), u"XYZ100"_qs);
    // The stored form is XYZ05, not XYZ5, so this code is free and comes back unchanged, lower
    // case included. The same holds for xyz0.
    EXPECT_EQ(MS::GetUniqueCode(u"xyz5"_qs, codes), u"xyz5"_qs);
    EXPECT_EQ(MS::GetUniqueCode(u"xyz0"_qs, codes), u"xyz0"_qs);
}

// XYZ exists as an own chart and in two folders, so both mirrored charts need a mark, while SOLO
// and the own charts keep their codes.
TEST_F(MirrorTest, DuplicatedSymbolsAndNamesGetMarks)
{
    const int32_t ownXyz = t.addChart(u"XYZ"_qs);
    const QString one = writeFolder(u"One"_qs, {{u"XYZ"_qs, u"Xyz Industries"_qs, 1}, {u"SOLO"_qs, u"Solo"_qs, 1}});
    const QString two = writeFolder(u"Two"_qs, {{u"XYZ"_qs, u"Xyz Industries"_qs, 1}});
    // Saves the folders before any charts are made, so that their ids are known and a clashing
    // code can be put in place first.
    ASSERT_TRUE(MS::SaveDirsInRoot(1));
    const int32_t d1 = dirOf(one), d2 = dirOf(two);
    // XYZ-D01 already belongs to an own chart: folder one moves to 02, folder two to 03.
    const int32_t taken = t.addChart(u"XYZ-D%1"_qs.arg(d1, 2, 10, QLatin1Char('0')));
    ASSERT_TRUE(MS::InitializeCharts());
    const int32_t c1 = chartOf(u"XYZ"_qs, d1), c2 = chartOf(u"XYZ"_qs, d2);
    // With folder ids 1 and 2, XYZ-D01 is taken, so folder one gets XYZ-D02. That in turn takes
    // folder two's own number, and it gets XYZ-D03.
    EXPECT_EQ(codeOf(this, t, c1), u"XYZ-D%1"_qs.arg(d1 + 1, 2, 10, QLatin1Char('0')));
    EXPECT_EQ(codeOf(this, t, c2), u"XYZ-D%1"_qs.arg(d2 + 1, 2, 10, QLatin1Char('0')));
    // The name still carries the folder's own id, since no chart has that name yet. The numbers in
    // code and name may therefore differ.
    EXPECT_EQ(scalar(u"SELECT sChartName FROM Charts WHERE nChartID = ?"_qs, {c1}).toString(),
              u"Xyz Industries (D%1)"_qs.arg(d1, 2, 10, QLatin1Char('0')));
    EXPECT_EQ(scalar(u"SELECT sChartName FROM Charts WHERE nChartID = ?"_qs, {c2}).toString(),
              u"Xyz Industries (D%1)"_qs.arg(d2, 2, 10, QLatin1Char('0')));
    EXPECT_EQ(codeOf(this, t, chartOf(u"SOLO"_qs)), u"SOLO"_qs);
    EXPECT_EQ(codeOf(this, t, ownXyz), u"XYZ"_qs);
    EXPECT_EQ(codeOf(this, t, taken), u"XYZ-D%1"_qs.arg(d1, 2, 10, QLatin1Char('0')));

    // A second initialisation changes nothing.
    const QString before = scalar(u"SELECT group_concat(sCode || '/' || sChartName, ';') FROM Charts"_qs).toString();
    ASSERT_TRUE(MS::InitializeCharts());
    EXPECT_EQ(scalar(u"SELECT group_concat(sCode || '/' || sChartName, ';') FROM Charts"_qs).toString(), before);
}

// The mark is the periodicity followed by the operator, "D+", and then the folder id. The name
// carries it in brackets and the code after a hyphen.
TEST_F(MirrorTest, MarksCarryTheOperatorAndTheFolderId)
{
    MSChartRow row;
    row.chartId = 1;
    row.dirId = 12;
    row.symbol = u"XYZ"_qs;
    row.periodicity = u"D"_qs;
    row.compOperator = u"+"_qs;
    row.msChartName = u"Xyz"_qs;
    EXPECT_EQ(MS::GetExtraIDStr(row), u"D+"_qs);
    EXPECT_EQ(MS::GetUniqueNameSmart(row), u"Xyz (D+12)"_qs);
    JetTable codes(*t.db());
    ASSERT_FALSE(codes.Open(u"Charts"_qs));
    ASSERT_FALSE(codes.SetIndex(u"sCode"_qs));
    EXPECT_EQ(MS::GetUniqueCodeSmart(row, codes), u"XYZ-D+12"_qs);
    row.dirId = 40000;
    // A folder id of 40000 yields no code; the presenter is given number 6 instead.
    EXPECT_EQ(MS::GetUniqueCodeSmart(row, codes), QString());
    EXPECT_EQ(presenter.numbers.value(0), 6);
}

// The full code would be 15 characters plus the 6 of "-D+100", 21 in all. The symbol loses its
// last letter to make 14 + 6 = 20, while the mark stays whole.
TEST_F(MirrorTest, LongMarkedCodesFitTheirColumnAndStayUnique)
{
    MSChartRow row;
    row.chartId = 1;
    row.dirId = 100;
    row.symbol = u"ABCDEFGHIJKLMNO"_qs;   // 15 characters, the longest symbol
    row.periodicity = u"D"_qs;
    row.compOperator = u"+"_qs;
    JetTable codes(*t.db());
    ASSERT_FALSE(codes.Open(u"Charts"_qs));
    ASSERT_FALSE(codes.SetIndex(u"sCode"_qs));
    const QString first = MS::GetUniqueCodeSmart(row, codes);
    EXPECT_EQ(first, u"ABCDEFGHIJKLMN-D+100"_qs);
    // Stored, it takes its place; another chart with a symbol of the same beginning gets the next.
    ASSERT_FALSE(t.db()->execute(u"INSERT INTO Charts (nChartID, sCode, sChartName, nDirectDataSourceID) "
                                 u"VALUES (1, ?, 'A', 1)"_qs,
                                 {first}));
    row.chartId = 2;
    // Differs from the first symbol in the 15th letter alone, which is cut off. Both shorten to
    // the same 14 letters, so the number has to tell them apart and goes from 100 to 101.
    row.symbol = u"ABCDEFGHIJKLMNZ"_qs;
    ASSERT_FALSE(codes.Open(u"Charts"_qs));
    ASSERT_FALSE(codes.SetIndex(u"sCode"_qs));
    const QString second = MS::GetUniqueCodeSmart(row, codes);
    EXPECT_EQ(second, u"ABCDEFGHIJKLMN-D+101"_qs);
    EXPECT_LE(second.size(), 20);
}

// An own portfolio is not handed out as a mirror portfolio even though its name and source id
// match: the answer is 0 and no second "Mine" is made. A portfolio that GetPortfolio made itself
// is found again, whatever the case of the name.
TEST_F(MirrorTest, MirrorPortfolioNameOfAnOwnPortfolioIsNotTaken)
{
    const int32_t own = t.addPortfolio(u"Mine"_qs, 1);
    EXPECT_EQ(MS::GetPortfolio(u"Mine"_qs, 1), 0);
    const int32_t made = MS::GetPortfolio(u"Theirs"_qs, 1);
    EXPECT_NE(made, 0);
    EXPECT_EQ(MS::GetPortfolio(u"THEIRS"_qs, 1), made);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Portfolio WHERE sName = 'Mine'"_qs).toInt(), 1);
    (void)own;
}

} // namespace
