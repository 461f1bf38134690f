/*
 * Checks how result rows named like "ABC (/data/ms/us)" are taken apart into symbol and folder,
 * how those parts fill a gap request or a symbol list, and which row messages count as gaps. The
 * functions are called on plain values, so no test needs files or set-up.
 */
#include "downloader/quotefiles/TestResultRows.h"
#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

TEST(TestResultRowsTest, NamesGiveSymbolAndFolder)
{
    const QString name = QStringLiteral("ABC (/data/ms/us)");
    EXPECT_EQ(TestResultRows::SymbolOfName(name), QStringLiteral("ABC"));
    EXPECT_EQ(TestResultRows::ListFolderOfName(name), QStringLiteral("/data/ms/us"));
    // Day 0 means no date and leaves both ends of the range empty; a day such as 20240105 becomes
    // both ends, a range of one day.
    const GapFillList gap = TestResultRows::GapOfRow(name, 0);
    EXPECT_EQ(gap.symbol, QStringLiteral("ABC"));
    EXPECT_EQ(gap.folder, QStringLiteral("/data/ms/us"));
    EXPECT_EQ(gap.from, QString());
    EXPECT_EQ(gap.to, QString());
    const GapFillList dated = TestResultRows::GapOfRow(name, 20240105);
    EXPECT_EQ(dated.from, QStringLiteral("20240105"));
    EXPECT_EQ(dated.to, QStringLiteral("20240105"));
}

TEST(TestResultRowsTest, SymbolListHoldsEachSymbolOnce)
{
    // The two ABC rows give one entry, in the order of first appearance, and the names and
    // download symbols run parallel to the symbols.
    const SymbolListData list = TestResultRows::SymbolListOfRows(
        {QStringLiteral("ABC (/ms)"), QStringLiteral("ABC (/ms)"), QStringLiteral("XYZ (/ms)")});
    EXPECT_EQ(list.metaStockFolder, QStringLiteral("/ms"));
    EXPECT_EQ(list.symbols, (QStringList{QStringLiteral("ABC"), QStringLiteral("XYZ")}));
    EXPECT_EQ(list.names, list.symbols);
    EXPECT_EQ(list.downloadSymbols, list.symbols);
}

TEST(TestResultRowsTest, SymbolListFileNamesEndInTkhOnceInLowerCase)
{
    // Only the file's own name is put in lower case: "/Home/Lists" keeps its capitals, which
    // matter on a case-sensitive file system. An ending already there, in either case, is not
    // added again.
    const struct { const char *chosen, *expected; } cases[] = {
        {"/Home/Lists/MyList.TKH", "/Home/Lists/mylist.tkh"},
        {"/Home/Lists/MyList", "/Home/Lists/mylist.tkh"},
        {"/Home/Lists/a.tkh", "/Home/Lists/a.tkh"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen);
        EXPECT_EQ(TestResultRows::SymbolListFileName(QString::fromLatin1(c.chosen)), QString::fromLatin1(c.expected));
    }
}

TEST(TestResultRowsTest, GapRowsByTheirMessage)
{
    // The word "Error" alone does not make a gap: 1000 and 1008 do and 1009 does not, whether or
    // not text follows the record number.
    const struct { const char *message; bool gap; } cases[] = {
        {"Error: 1000, Record #1", true},
        {"Error: 1008, Record #1: Close price is zero", true},
        {"Error: 1009, Record #1", false},
        {"A Large gap between two records", true},
        {"Warning", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(TestResultRows::IsGapRow(QString::fromLatin1(c.message)), c.gap);
    }
}

} // namespace
