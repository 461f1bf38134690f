/*
 * Checks how the setup wizard finds MetaStock folders, makes a symbol list from one and writes the
 * portfolios that name such lists. The tests build real folders through CMetaStockWriter below the
 * environment's path and hand them to the SetupWizardFiles functions. What those write is read
 * back, either through CSymbolList or as raw bytes where the exact layout matters. The closes and
 * volumes put into the folders are chosen to sit right at the limits of the filters.
 */
#include "downloader/app/AnsiLines.h"
#include "downloader/app/CSymbolList.h"
#include "downloader/app/SetupWizardFiles.h"
#include "downloader/quotefiles/CMetaStockWriter.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace SetupWizardFiles;

namespace {

class SetupWizardFilesTest : public ::testing::Test
{
protected:
    QString file(const QString &name) const { return QDir(env.path()).filePath(name); }
    // A folder of securities, each with closes and volumes of its own.
    void makeFolder(const QString &folder, const QList<std::tuple<QString, float, float>> &securities)
    {
        // Only the last of the 31 records has the given close and only the first has the volume
        // 999999. A filter that took an older close, or counted one record more than 30, would
        // therefore let other symbols through.
        CMetaStockWriter writer;
        ASSERT_EQ(writer.CreateDirectory(folder, false), 0);
        for (const auto &[symbol, close, volume] : securities) {
            ASSERT_EQ(writer.CreateSecurity(symbol, u"Name "_qs + symbol, 1), 0);
            for (int d = 1; d <= 31; ++d)
                ASSERT_EQ(writer.AppendRecord(20240100 + d, 0, 1, 1, 1, d == 31 ? close : 1.0f, d == 1 ? 999999.0f : volume, 0), 0);
        }
        writer.CloseDirectory();
    }
    QByteArray raw(const QString &path) const
    {
        QFile in(path);
        // A file that cannot be opened reads as empty, so the caller's comparison with the
        // expected text fails.
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    }
    TestEnvironment env;
};

TEST_F(SetupWizardFilesTest, FindsMetaStockFoldersRootLast)
{
    makeFolder(file(u"root/Stocks"_qs), {{u"AAA"_qs, 1, 1}});
    makeFolder(file(u"root/Deep/Funds"_qs), {{u"BBB"_qs, 1, 1}});
    // The root holds securities of its own and must come after its subfolders. The order of the
    // other two is left open, and Empty must not be counted.
    makeFolder(file(u"root"_qs), {{u"CCC"_qs, 1, 1}});
    QDir().mkpath(file(u"root/Empty"_qs));
    const QStringList found = FindMetaStockFolders(file(u"root"_qs));
    ASSERT_EQ(found.size(), 3);
    EXPECT_TRUE(found.contains(file(u"root/Stocks"_qs)));
    EXPECT_TRUE(found.contains(file(u"root/Deep/Funds"_qs)));
    EXPECT_EQ(found.last(), file(u"root"_qs));
}

TEST_F(SetupWizardFilesTest, ListWithTranslationAndFilters)
{
    const QString folder = file(u"Stocks"_qs);
    // Volumes: 29 of the last 30 records carry the volume, the oldest of the 30 too.
    makeFolder(folder, {{u"LOW"_qs, 10.0f, 3333.34f}, {u"HIGH"_qs, 20.0f, 10.0f}, {u"OVER"_qs, 20.01f, 99999.0f}});
    Rules rules;
    rules.suffix = u".L"_qs;
    EXPECT_EQ(TranslateSymbol(rules, u"BARC"_qs), u"BARC.L"_qs);

    QStringList names, symbols;
    ASSERT_TRUE(FirstSymbols(folder, 2, names, symbols));
    EXPECT_EQ(symbols, (QStringList{u"LOW"_qs, u"HIGH"_qs}));
    // A limit above the number of securities is no error. The lists are filled anew: if the call
    // appended, the two symbols of the call before would still stand in front.
    ASSERT_TRUE(FirstSymbols(folder, 6, names, symbols));
    EXPECT_EQ(symbols, (QStringList{u"LOW"_qs, u"HIGH"_qs, u"OVER"_qs}));
    EXPECT_FALSE(FirstSymbols(file(u"none"_qs), 6, names, symbols));

    rules.closeFilter = true;
    rules.closeFrom = u"10"_qs;
    // A filter that is switched on needs both ends of its range, and the upper one is still empty.
    EXPECT_FALSE(rules.IsValid());
    rules.closeTo = u"20"_qs;
    ASSERT_TRUE(rules.IsValid());
    const QString path = CreateSymbolList(folder, rules);
    EXPECT_EQ(path, folder + u"/Stocks.tkh"_qs);
    TickhaulApp::CSymbolList list;
    ASSERT_TRUE(list.Read(path, true, false));
    // Both ends belong to the range: the last closes 10 and 20 pass, 20.01 does not. The suffix
    // changes the download symbols alone.
    EXPECT_EQ(list.m_arrSymbols, (QStringList{u"LOW"_qs, u"HIGH"_qs}));
    EXPECT_EQ(list.m_arrDownloadSymbols, (QStringList{u"LOW.L"_qs, u"HIGH.L"_qs}));
    EXPECT_EQ(list.GetServerName(), u"US"_qs);
    EXPECT_EQ(list.m_strMetaStockFolder, folder);
    EXPECT_EQ(list.m_strAsciiFolder, folder);

    rules.closeFilter = false;
    rules.volumeFilter = true;
    rules.volumeFrom = u"100000"_qs;
    ASSERT_TRUE(list.Read(CreateSymbolList(folder, rules), true, false));
    // The volumes of the last 30 records are added up. LOW just passes with 30 x 3333.34 =
    // 100000.2, where 29 records would give 96666.86; HIGH reaches only 300.
    EXPECT_EQ(list.m_arrSymbols, (QStringList{u"LOW"_qs, u"OVER"_qs}));
    EXPECT_TRUE(CreateSymbolList(file(u"none"_qs), rules).isEmpty());
}

TEST_F(SetupWizardFilesTest, PortfolioFiles)
{
    struct Row { const char *name; const char *written; };
    // Only the file name is put into lower case, never the folder, and a backslash separates
    // folders too. The ending is added unless the name already ends in "pfl", even without a dot,
    // as "xpfl" shows.
    for (const Row &row : {Row{"/Lists/MyPortfolio", "/Lists/myportfolio.pfl"}, Row{"/Lists/Mine.PFL", "/Lists/mine.pfl"},
                           Row{"/Lists/xpfl", "/Lists/xpfl"}, Row{"C:\\Lists\\Mine", "C:\\Lists\\mine.pfl"}})
        EXPECT_EQ(PortfolioFileName(QString::fromLatin1(row.name)), QString::fromLatin1(row.written)) << row.name;

    ASSERT_TRUE(WriteListPortfolio(file(u"default.pfl"_qs), {u"/a/A.tkh"_qs, u"/b/B.tkh"_qs}));
    EXPECT_EQ(raw(file(u"default.pfl"_qs)), QByteArray("TKH Portfolio file\n1;/a/A.tkh;\n1;/b/B.tkh;\n"));

    const QString program = env.tickhaulDir();
    QDir().mkpath(program + u"/Symbol Lists/USA"_qs);
    // Opening for writing creates an empty file, which is enough because the portfolio takes only
    // the list's path.
    QFile(program + u"/Symbol Lists/USA/Dow.tkh"_qs).open(QIODevice::WriteOnly);
    const int uk = 23, usa = 24;
    ASSERT_TRUE(WriteCountryPortfolio(file(u"c.pfl"_qs), {uk, usa}, program));
    // A country without a folder of lists still gets its heading. Lists are indented by a tab
    // below their country.
    EXPECT_EQ(raw(file(u"c.pfl"_qs)),
              "TKH Portfolio file\n0;UK;\n0;USA;\n\t1;" + (program + u"/Symbol Lists/USA/Dow.tkh"_qs).toUtf8() + ";\n");
}

} // namespace
