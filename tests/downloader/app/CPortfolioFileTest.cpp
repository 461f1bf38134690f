/*
 * Checks how portfolio files become a flat list of symbol list paths and, on request, stored
 * download settings, and how a symbol list file passes between the classes that read and write it.
 * The first tests feed handwritten text to CPortfolioFile and look at the paths and the profile.
 * The last one writes a list with one class, reads it into two other forms through
 * CSymbolListFiles, and writes one of them back to see what survives.
 */
#include "downloader/app/CPortfolioFile.h"
#include "downloader/app/CSymbolList.h"
#include "downloader/app/CSymbolListFiles.h"
#include "downloader/base/TickhaulProfile.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class CPortfolioFileTest : public ::testing::Test
{
protected:
    QString file(const QString &name) const { return QDir(env.path()).filePath(name); }
    void writeRaw(const QString &path, const QByteArray &bytes)
    {
        QFile out(path);
        // A failed assertion leaves just this helper, not the calling test. The file is opened
        // without text mode, so tabs and line ends arrive as given.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }
    static QString option(const char *name)
    {
        // The default tells a setting that was never stored from one stored as 0 or as empty text.
        return TickhaulProfile::GetProfileString(u"DownloadOptions"_qs, QString::fromLatin1(name), u"unset"_qs);
    }

    TestEnvironment env;
};

TEST_F(CPortfolioFileTest, ReadsListsAndSettings)
{
    // Records starting with 1 give a path at whatever tab depth. Group records starting with 0,
    // the bare 1 without a path and the record starting with 2 give none, which leaves Dow and
    // Nasdaq.
    writeRaw(file(u"p.pfl"_qs), "TKH Portfolio file;1;0;Yahoo USA;0;;\r\n"
                                "0;USA;Groups\r\n"
                                "\t1;/lists/Dow.tkh;Dow\r\n"
                                "\t\t1;/lists/Nasdaq.tkh\r\n"
                                "\t0;Inner\r\n"
                                "\t1\r\n"
                                "2;/lists/Other.tkh\r\n");
    EXPECT_TRUE(CPortfolioFile::IsPortfolioFile(file(u"p.pfl"_qs)));
    CPortfolioFile portfolio;
    CStringArrayEx lists{QStringList{u"old"_qs}};
    ASSERT_TRUE(portfolio.Read(file(u"p.pfl"_qs), lists, true));
    // The earlier entry "old" is gone: with true as the last argument the read replaces the list.
    EXPECT_EQ(lists, (QStringList{u"/lists/Dow.tkh"_qs, u"/lists/Nasdaq.tkh"_qs}));
    EXPECT_EQ(portfolio.m_strServer, u"Yahoo USA"_qs);
    EXPECT_EQ(option("m_bMetaStockFormat"), u"1"_qs);
    EXPECT_EQ(option("m_bAsciiFormat"), u"0"_qs);
    EXPECT_EQ(option("m_strServer"), u"Yahoo USA"_qs);

    // With false the paths are appended, duplicates included: two plus two makes four.
    ASSERT_TRUE(portfolio.Read(file(u"p.pfl"_qs), lists, false));
    EXPECT_EQ(lists.size(), 4);
}

TEST_F(CPortfolioFileTest, UnsetFieldsChangeNothing)
{
    // A field of -1 and a field that is absent are treated alike. Both passes share one profile,
    // so the second also relies on the first having stored nothing.
    for (const QByteArray &first : {QByteArray("TKH Portfolio file;-1;-1;-1"), QByteArray("TKH Portfolio file")}) {
        SCOPED_TRACE(first.constData());
        writeRaw(file(u"q.pfl"_qs), first + "\r\n");
        CPortfolioFile portfolio;
        CStringArrayEx lists;
        ASSERT_TRUE(portfolio.Read(file(u"q.pfl"_qs), lists, true));
        EXPECT_EQ(option("m_bMetaStockFormat"), u"unset"_qs);
        EXPECT_EQ(option("m_bAsciiFormat"), u"unset"_qs);
        EXPECT_EQ(option("m_strServer"), u"unset"_qs);
        EXPECT_TRUE(portfolio.m_strServer.isEmpty());
    }
}

TEST_F(CPortfolioFileTest, MissingOrForeignFile)
{
    CPortfolioFile portfolio;
    CStringArrayEx lists;
    EXPECT_FALSE(portfolio.Read(file(u"none.pfl"_qs), lists, true));
    EXPECT_FALSE(CPortfolioFile::IsPortfolioFile(file(u"none.pfl"_qs)));
    // This line stops short of the word "file", and the shared beginning alone is not enough.
    writeRaw(file(u"x.pfl"_qs), "TKH Portfolio\r\n");
    EXPECT_FALSE(CPortfolioFile::IsPortfolioFile(file(u"x.pfl"_qs)));
}

TEST_F(CPortfolioFileTest, SeamsReadAndWriteThroughTheListFile)
{
    // The relative folder USA is joined to this root on reading, giving /root/ms/USA, while the
    // absolute text folder stays as it is.
    TickhaulProfile::WriteProfileString(u"DataFolders"_qs, u"m_strMSRootFolder"_qs, u"/root/ms"_qs);
    TickhaulApp::CSymbolList shell;
    shell.SetMetaStockFolder(u"USA"_qs);
    shell.SetAsciiFolder(u"/text/USA"_qs);
    shell.SetServerName(u"Yahoo Germany"_qs);
    shell.m_bMetaStockSubDirs = 1;
    shell.m_iExtra = 9;
    // The arrays for names, symbols and download symbols run in parallel, so one entry goes into
    // each.
    shell.m_arrNames << u"Microsoft"_qs;
    shell.m_arrSymbols << u"MSFT"_qs;
    shell.m_arrDownloadSymbols << u"MSFT"_qs;
    ASSERT_TRUE(shell.Write(file(u"l.tkh"_qs)));

    CSymbolListFiles files;
    ::CSymbolList engine;
    ASSERT_TRUE(files.Read(file(u"l.tkh"_qs), true, false, engine));
    EXPECT_EQ(engine.GetMetaStockFolder(), u"/root/ms/USA"_qs);
    EXPECT_EQ(engine.GetAsciiFolder(), u"/text/USA"_qs);
    EXPECT_EQ(engine.GetServerName(), u"Yahoo Germany"_qs);
    EXPECT_EQ(engine.m_nMetaStockByLetter, 1);
    EXPECT_EQ(engine.m_storeSymbols, QStringList{u"MSFT"_qs});
    EXPECT_FALSE(files.Read(file(u"none.tkh"_qs), true, false, engine));

    SymbolListData data;
    ASSERT_TRUE(files.ReadList(file(u"l.tkh"_qs), data));
    // The data form holds both the folder as stored and the folder joined to the root.
    EXPECT_EQ(data.metaStockFolder, u"USA"_qs);
    EXPECT_EQ(data.resolvedMetaStockFolder, u"/root/ms/USA"_qs);
    // Removes the sole entry, so the list read back below must be empty while its header remains.
    data.RemoveAt(0);
    ASSERT_TRUE(files.WriteList(file(u"l.tkh"_qs), data));
    TickhaulApp::CSymbolList back;
    ASSERT_TRUE(back.Read(file(u"l.tkh"_qs), true, false));
    EXPECT_EQ(back.GetCount(), 0);
    // The header values the data tools do not know survive their write.
    EXPECT_EQ(back.GetServerName(), u"Yahoo Germany"_qs);
    EXPECT_EQ(back.m_iExtra, 9);

    writeRaw(file(u"p.pfl"_qs), "TKH Portfolio file;1;1;Yahoo USA\r\n1;/a.tkh;A\r\n0;G\r\n\t1;/b.tkh;B\r\n");
    QStringList lists;
    ASSERT_TRUE(files.ReadPortfolio(file(u"p.pfl"_qs), lists));
    EXPECT_EQ(lists, (QStringList{u"/a.tkh"_qs, u"/b.tkh"_qs}));
    // ReadPortfolio collects the paths but does not store the server named in the header, unlike
    // Read with true.
    EXPECT_EQ(option("m_strServer"), u"unset"_qs);
}

} // namespace
