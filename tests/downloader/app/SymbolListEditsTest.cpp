/*
 * Checks the text work behind editing symbol lists: changing prefixes and suffixes, exporting rows
 * as text and reading rows from lines. The functions under test take plain values and return their
 * result, so the cases need no fixture and no files. Import and export share the Row type, which
 * holds a name, a symbol and a download symbol.
 */
#include "downloader/app/SymbolListEdits.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace SymbolListEdits;

namespace {

TEST(SymbolListEditsTest, PrefixesAndSuffixes)
{
    struct Case { const char *symbol; const char *affix; bool suffix; bool remove; const char *result; };
    // Adding a suffix replaces the one already there, so BMW.F becomes BMW.DE and not BMW.F.DE.
    // Removing cuts at the dot whatever affix is given, and with several dots the first one
    // counts: A.B.C becomes A.
    const Case cases[] = {
        {"BMW.F", ".DE", true, false, "BMW.DE"},  {"BMW", ".DE", true, false, "BMW.DE"},
        {"BMW.DE", ".DE", true, true, "BMW"},     {"BMW.F", ".DE", true, true, "BMW"},
        {"VOD", "L:", false, false, "L:VOD"},     {"L:VOD", "L:", false, true, "VOD"},
        {"A.B.C", "", true, false, "A"},          {"XY", "", false, true, "XY"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ChangeAffix(QString::fromLatin1(c.symbol), QString::fromLatin1(c.affix), c.suffix, c.remove),
                  QString::fromLatin1(c.result))
            << c.symbol << " " << c.affix;
    EXPECT_EQ(DefaultAffix({u"BMW"_qs, u"BMW"_qs, u"BMW.DE"_qs}), u".DE"_qs);
    // An empty download symbol makes the symbol the source of the affix. Without a dot, as in the
    // next case, the whole symbol comes back.
    EXPECT_EQ(DefaultAffix({u"BMW"_qs, u"BMW.F"_qs, QString()}), u".F"_qs);
    EXPECT_EQ(DefaultAffix({u"BMW"_qs, u"BMW"_qs, u"BMW"_qs}), u"BMW"_qs);
}

TEST(SymbolListEditsTest, ExportEndsNoRowAfterTheLast)
{
    const QList<Row> rows{{u"Apple"_qs, u"AAPL"_qs, u"AAPL"_qs}, {u"BMW"_qs, u"BMW"_qs, u"BMW.DE"_qs}};
    EXPECT_EQ(ExportText(rows, u","_qs, false), u"Apple,AAPL,AAPL\nBMW,BMW,BMW.DE"_qs);
    EXPECT_EQ(ExportText(rows.mid(0, 1), u"|"_qs, true), u"Apple|AAPL|AAPL"_qs);
    // With the last argument true the separator also stands between rows, in place of the line
    // break.
    EXPECT_EQ(ExportText(rows, u"\t"_qs, true), u"Apple\tAAPL\tAAPL\tBMW\tBMW\tBMW.DE"_qs);
}

TEST(SymbolListEditsTest, ImportedLines)
{
    struct Case { const char *name; ImportSettings settings; QStringList lines; QList<Row> rows; };
    // The settings are the name column, the symbol column, the separator and the rows to skip;
    // columns count from 1, and "T" stands for a tab. A column that a line lacks gives empty text,
    // and an empty line still gives a row. The download symbol is filled from the symbol.
    const Case cases[] = {
        {"usual", {}, {u"Apple;AAPL"_qs, u"BMW;BMW.DE"_qs}, {{u"Apple"_qs, u"AAPL"_qs, u"AAPL"_qs}, {u"BMW"_qs, u"BMW.DE"_qs, u"BMW.DE"_qs}}},
        {"columns swapped, header skipped", {2, 1, u","_qs, 1}, {u"Symbol,Name"_qs, u"AAPL,Apple"_qs},
         {{u"Apple"_qs, u"AAPL"_qs, u"AAPL"_qs}}},
        {"tab and missing field", {1, 3, u"T"_qs, 0}, {u"Apple\tAAPL"_qs}, {{u"Apple"_qs, QString(), QString()}}},
        {"empty line and doubled separator", {1, 2, u";"_qs, 0}, {QString(), u";X"_qs}, {{}, {QString(), u"X"_qs, u"X"_qs}}},
        {"more rows skipped than lines", {1, 2, u";"_qs, 5}, {u"a;b"_qs}, {}},
    };
    for (const Case &c : cases) {
        const QList<Row> rows = ImportLines(c.lines, c.settings);
        // The sizes must agree before the loop, since at() may not be called with an index past
        // the end.
        ASSERT_EQ(rows.size(), c.rows.size()) << c.name;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows.at(i).name, c.rows.at(i).name) << c.name;
            EXPECT_EQ(rows.at(i).symbol, c.rows.at(i).symbol) << c.name;
            EXPECT_EQ(rows.at(i).downloadSymbol, c.rows.at(i).downloadSymbol) << c.name;
        }
    }
}

} // namespace
