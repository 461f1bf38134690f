/*
 * Checks the search for symbols that occur in more than one list of a portfolio, and the export
 * and removal that build on it. The search tests use lists held in memory only. The fixture adds a
 * real MetaStock folder in a temporary directory, because export takes last prices from it and
 * removal deletes from it. Export writes what an earlier FindDuplicates found, whereas RemoveRow
 * needs nothing but the text of a row.
 */
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "downloader/quotefiles/DuplicateSecurities.h"
#include "tests/downloader/quotefiles/MemoryListFiles.h"
#include "tests/support/QtPrinters.h"

#include <QBuffer>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <vector>

namespace {

// One search scenario: the lists are named L1, L2 and so on by position, and rows holds the
// expected texts in their exact order.
struct FindCase
{
    const char *name;
    std::vector<std::vector<const char *>> lists;   // symbols of L1, L2, ...
    std::vector<const char *> rows;
};

QStringList texts(const std::vector<const char *> &items)
{
    QStringList result;
    for (const char *item : items)
        result.append(QString::fromLatin1(item));
    return result;
}

TEST(DuplicateSecuritiesTest, ReportsLaterListsAgainstTheFirstHolder)
{
    // Each later holder gives a pair of rows, itself and then the first holder. With S in three
    // lists, L2 and L3 are each paired with L1, which therefore appears twice, and L2 is never
    // paired with L3. A symbol repeated inside a single list gives no row.
    const FindCase cases[] = {
        {"distinct symbols", {{"A", "B"}, {"C"}}, {}},
        {"first and third list", {{"S"}, {"T"}, {"S"}}, {"S - L3", "S - L1"}},
        {"three lists", {{"S"}, {"S"}, {"S"}}, {"S - L2", "S - L1", "S - L3", "S - L1"}},
        {"symbols keep their case", {{"ABC"}, {"abc"}}, {}},
        {"repeats within one list", {{"S", "S"}, {"T"}}, {}},
    };
    for (const FindCase &c : cases) {
        SCOPED_TRACE(c.name);
        MemoryListFiles files;
        QStringList paths;
        for (size_t i = 0; i < c.lists.size(); ++i) {
            paths.append(QStringLiteral("L") + QString::number(i + 1));
            files.addList(paths.last(), texts(c.lists.at(i)));
        }
        files.portfolios[QStringLiteral("P")] = paths;
        DuplicateSecurities duplicates(files);
        int steps = 0;
        duplicates.FindDuplicates(QStringLiteral("P"), [&steps] { ++steps; });
        EXPECT_EQ(duplicates.RowTexts(), texts(c.rows));
        // The callback runs once per list, whether or not the list holds duplicates.
        EXPECT_EQ(size_t(steps), c.lists.size());
        EXPECT_EQ(size_t(duplicates.Occurrences().size()), c.rows.size());
    }
}

TEST(DuplicateSecuritiesTest, UnreadableListsArePassedOver)
{
    MemoryListFiles files;
    files.addList(QStringLiteral("L1"), {QStringLiteral("S")});
    files.addList(QStringLiteral("L3"), {QStringLiteral("S")});
    // "missing" was never added to files, so it can't be read. The search must go on to L3 and
    // still compare it with L1.
    files.portfolios[QStringLiteral("P")] = {QStringLiteral("L1"), QStringLiteral("missing"), QStringLiteral("L3")};
    DuplicateSecurities duplicates(files);
    duplicates.FindDuplicates(QStringLiteral("P"));
    EXPECT_EQ(duplicates.RowTexts(), (QStringList{QStringLiteral("S - L3"), QStringLiteral("S - L1")}));
    // Occurrences run parallel to the rows, with path and symbol in reverse order.
    EXPECT_EQ(duplicates.Occurrences(), (QStringList{QStringLiteral("L3 | S"), QStringLiteral("L1 | S")}));
}

TEST(DuplicateSecuritiesTest, TextsOfRowsAndExchanges)
{
    // Both the symbol and the path contain hyphens, so only " - " with its spaces can separate
    // them.
    EXPECT_EQ(DuplicateSecurities::RowListPath(QStringLiteral("BRK-B - /lists/NYSE a-k.tkh")),
              QStringLiteral("/lists/NYSE a-k.tkh"));
    // Folder, extension and letter range are cut off, but the space before the range stays: "NYSE
    // a-k.tkh" gives "NYSE ".
    EXPECT_EQ(DuplicateSecurities::ExchangeOf(QStringLiteral("/lists/NYSE a-k.tkh")), QStringLiteral("NYSE "));
    EXPECT_EQ(DuplicateSecurities::ExchangeOf(QStringLiteral("/lists/XETRA.tkh")), QStringLiteral("XETRA"));
    EXPECT_EQ(DuplicateSecurities::ExchangeOf(QStringLiteral("/lists/LSE s-z.tkh")), QStringLiteral("LSE "));
    EXPECT_EQ(DuplicateSecurities::ExportNumber(12.5), QStringLiteral("12,50"));
}

// Sets up two lists with the same two symbols, both pointing to one MetaStock folder, so that each
// symbol is a duplicate.
class DuplicateFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = dir.path() + QStringLiteral("/ms");
        CMetaStockWriter writer;
        // A fatal failure in SetUp keeps the test body from running on a half-built folder.
        ASSERT_GE(writer.CreateDirectory(folder, true), 0);
        for (const auto &[symbol, volume] : {std::pair{"ABC", 1000.0f}, std::pair{"XYZ", 0.0f}}) {
            ASSERT_GE(writer.CreateSecurity(QString::fromLatin1(symbol), QString::fromLatin1(symbol), 1), 0);
            writer.AppendRecord(20240102, 0, 10, 11, 9, 10, 500, 0);
            // The later day supplies the exported values. XYZ gets no volume on it, which makes
            // the export show 0 for its last price too, despite the close of 12.5.
            writer.AppendRecord(20240103, 0, 12, 13, 12, 12.5f, volume, 0);
        }
        // The writer closes the folder before a test opens it through another object.
        writer.CloseDirectory();
        first = dir.path() + QStringLiteral("/NYSE a-k.tkh");
        second = dir.path() + QStringLiteral("/XETRA.tkh");
        files.addList(first, {QStringLiteral("ABC"), QStringLiteral("XYZ")}, folder);
        files.addList(second, {QStringLiteral("ABC"), QStringLiteral("XYZ")}, folder);
        // The semicolon is the export's field separator. It must become a space there, which gives
        // "Abc  Inc" with two spaces.
        files.lists[first].names[0] = QStringLiteral("Abc; Inc");
        files.portfolios[QStringLiteral("P")] = {first, second};
    }

    bool inFolder(const QString &symbol)
    {
        // A fresh reader per call sees the folder as it is now; a negative result means failure in
        // both calls.
        CMetaStockReader reader;
        return reader.OpenDirectory(folder) >= 0 && reader.FindSecurity(symbol) >= 0;
    }

    // Declared first and so destroyed last; its destructor deletes the folder with its contents.
    QTemporaryDir dir;
    QString folder, first, second;
    MemoryListFiles files;
};

TEST_F(DuplicateFolderTest, ExportsLastCloseAndVolumeOncePerExchangeAndSymbol)
{
    DuplicateSecurities duplicates(files);
    duplicates.FindDuplicates(QStringLiteral("P"));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(duplicates.Export(buffer));
    // Lines are ordered by exchange and then symbol, unlike the rows, where the later list comes
    // first.
    const QString expected = QStringLiteral("Exchange;Name;RIC;ISIN;Last;Volume\r\n"
                                            "NYSE ;Abc  Inc;ABC.X;ABC;12,50; 1000,00\r\n"
                                            "NYSE ;XYZ Corp;XYZ.X;XYZ;0;0\r\n"
                                            "XETRA;ABC Corp;ABC.X;ABC;12,50; 1000,00\r\n"
                                            "XETRA;XYZ Corp;XYZ.X;XYZ;0;0\r\n");
    EXPECT_EQ(QString::fromUtf8(buffer.data()), expected);
}

TEST_F(DuplicateFolderTest, EmptyExportHoldsTheHeaderOnly)
{
    // No search runs before this export, so there are no rows to write.
    DuplicateSecurities duplicates(files);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(duplicates.Export(buffer));
    EXPECT_EQ(buffer.data(), QByteArray("Exchange;Name;RIC;ISIN;Last;Volume\r\n"));
}

TEST_F(DuplicateFolderTest, RemovalTakesTheEntryFromListAndFolder)
{
    DuplicateSecurities duplicates(files);
    const QString row = QStringLiteral("ABC - ") + second;
    EXPECT_TRUE(duplicates.RemoveRow(row));
    EXPECT_EQ(files.lists[second].symbols, QStringList{QStringLiteral("XYZ")});
    // Download symbols run parallel to the symbols, so both must lose the same position.
    EXPECT_EQ(files.lists[second].downloadSymbols, QStringList{QStringLiteral("XYZ.X")});
    EXPECT_FALSE(inFolder(QStringLiteral("ABC")));
    EXPECT_TRUE(inFolder(QStringLiteral("XYZ")));

    // Forgets the writes of the first removal, so that an empty record proves the second one saved
    // no list.
    files.written.clear();
    EXPECT_TRUE(duplicates.RemoveRow(row));            // already gone: only the row goes
    EXPECT_TRUE(files.written.isEmpty());
    // A list that can't be read makes removal fail, unlike a symbol that is merely gone.
    EXPECT_FALSE(duplicates.RemoveRow(QStringLiteral("ABC - ") + dir.path() + QStringLiteral("/none.tkh")));
}

} // namespace
