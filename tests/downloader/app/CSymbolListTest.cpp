#include "downloader/app/AnsiLines.h"
#include "downloader/app/CSymbolList.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "downloader/quotefiles/TextHelpers.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using TickhaulApp::CSymbolList;

namespace {

// GoogleTest builds a new fixture object for each test, so each one starts with its own
// TestEnvironment and file names may repeat between tests.
class CSymbolListTest : public ::testing::Test
{
protected:
    QString file(const QString &name) const { return QDir(env.path()).filePath(name); }

    // Opening without the Text flag keeps the bytes as given, so "\r\n" stays two bytes on any
    // platform. The file is flushed and closed when out leaves scope, before the caller reads it.
    // A failed ASSERT here leaves just this helper; the calling test goes on.
    void writeRaw(const QString &path, const QByteArray &bytes)
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
    }

    static QByteArray header(const QByteArray &count, const QByteArray &msFolder, int subDirs = 0,
                             const QByteArray &filter = "Reserved")
    {
        return "Tickhaul V7.1\r\n" + count + "\r\n" + msFolder + "\r\nYahoo USA\r\n" + QByteArray::number(subDirs)
               + "\r\n0\r\n" + filter + "\r\nReserved\r\nC:\\Ascii\\USA\\\r\n7\r\nReserved\r\n";
    }

    TestEnvironment env;
};

TEST_F(CSymbolListTest, WriteAndReadBack)
{
    CSymbolList list;
    list.SetMetaStockFolder(u"USA\\Dow30\\"_qs);
    list.SetAsciiFolder(u"USA"_qs);
    list.m_bMetaStockSubDirs = 1;
    list.m_iExtra = 5;
    list.m_arrNames << u"Microsoft"_qs << u"Berkshire"_qs;
    list.m_arrSymbols << u"MSFT"_qs << u"BRK"_qs;
    // Blanks inside a download symbol are dropped on the way to disk, so "BRK B" becomes "BRKB".
    // The list read back is therefore compared with literal values here and not with the array
    // that was written.
    list.m_arrDownloadSymbols << u"MSFT"_qs << u"BRK B"_qs;
    ASSERT_TRUE(list.Write(file(u"a.tkh"_qs)));

    QStringList lines;
    ASSERT_TRUE(AnsiLines::ReadLines(file(u"a.tkh"_qs), lines));
    // Eleven header lines plus two entries of three lines make 17, so the last download symbol
    // stands at index 16.
    ASSERT_EQ(lines.size(), 11 + 6);
    EXPECT_EQ(lines.at(0), u"Tickhaul V7.1"_qs);
    EXPECT_EQ(lines.at(1), u"2"_qs);
    EXPECT_EQ(lines.at(2), u"USA\\Dow30"_qs);
    EXPECT_EQ(lines.at(6), u"Reserved"_qs);
    EXPECT_EQ(lines.at(7), u"Reserved"_qs);
    EXPECT_EQ(lines.at(10), u"Reserved"_qs);
    EXPECT_EQ(lines.at(16), u"BRKB"_qs);
    // ReadLines hands over separate lines, which says nothing about how they end. The raw bytes
    // show that Write puts "\r\n" after each of the first two.
    QFile raw(file(u"a.tkh"_qs));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_TRUE(raw.readAll().startsWith("Tickhaul V7.1\r\n2\r\n"));

    CSymbolList back;
    ASSERT_TRUE(back.Read(file(u"a.tkh"_qs), true, false));
    EXPECT_EQ(back.m_arrNames, list.m_arrNames);
    EXPECT_EQ(back.m_arrSymbols, list.m_arrSymbols);
    EXPECT_EQ(back.m_arrDownloadSymbols, (QStringList{u"MSFT"_qs, u"BRKB"_qs}));
    EXPECT_EQ(back.m_bMetaStockSubDirs, 1);
    EXPECT_EQ(back.m_iExtra, 5);
    // The test never sets m_iServer; an untouched list has to come back with 22.
    EXPECT_EQ(back.m_iServer, 22);
    EXPECT_EQ(back.m_strFile, file(u"a.tkh"_qs));
}

// A list of Western European names, as other programs and earlier versions wrote it, reads as
// before and is written back byte for byte; names and folders in other scripts come back as
// they were written.
TEST_F(CSymbolListTest, NamesAndFoldersInAnyScriptReadBackAndWesternListsKeepTheirBytes)
{
    // The literal is broken after \xe9 because a hex escape takes in every hex digit that follows,
    // and the "e" of "es" is one. Byte \x80 is the euro sign in Windows-1252 but a control
    // character in Latin-1, so it tells the two encodings apart.
    const QByteArray western = "Tickhaul V7.1\r\n1\r\nC:\\Donn\xe9" "es\\Z\xfc" "rich\r\nYahoo USA\r\n0\r\n0\r\nReserved\r\n"
                               "Reserved\r\nC:\\Ascii\r\n7\r\nReserved\r\nSoci\xe9t\xe9 G\xe9n\xe9rale \x80\r\nGLE\r\nGLE.PA\r\n";
    writeRaw(file(u"western.tkh"_qs), western);
    CSymbolList read;
    ASSERT_TRUE(read.Read(file(u"western.tkh"_qs), true, false));
    EXPECT_EQ(read.m_strMetaStockFolder, u"C:\\Donn\u00e9es\\Z\u00fcrich"_qs);
    EXPECT_EQ(read.m_arrNames, QStringList{u"Soci\u00e9t\u00e9 G\u00e9n\u00e9rale \u20ac"_qs});
    // Writing over the file just read must give the same bytes. The folders here have no closing
    // backslash and the symbols no blanks, so there is nothing for the clean-up to change and any
    // difference comes from the encoding.
    ASSERT_TRUE(read.Write(file(u"western.tkh"_qs)));
    QFile rewritten(file(u"western.tkh"_qs));
    ASSERT_TRUE(rewritten.open(QIODevice::ReadOnly));
    EXPECT_EQ(rewritten.readAll(), western);

    // Polish and Cyrillic folder names with a Greek file name fit no single Western code page, so
    // neither the path nor the text may pass through one.
    const QString folder = file(u"\u0142ukasz/\u043a\u0432\u043e\u0442\u044b"_qs);
    const QString path = folder + u"/\u03bb\u03af\u03c3\u03c4\u03b1.tkh"_qs;
    // The folder has to exist first, since Write fails when it does not.
    ASSERT_TRUE(QDir().mkpath(folder));
    CSymbolList list;
    list.SetMetaStockFolder(folder + u"/ms"_qs);
    list.SetAsciiFolder(u"\u0442\u0435\u043a\u0441\u0442"_qs);
    // The second name would fit the Western encoding, the first does not. Both stand in one file
    // and must survive together.
    list.m_arrNames << u"\u03a9\u03bc\u03ad\u03b3\u03b1 \u516c\u53f8"_qs << u"Soci\u00e9t\u00e9 G\u00e9n\u00e9rale"_qs;
    list.m_arrSymbols << u"OMG"_qs << u"GLE"_qs;
    list.m_arrDownloadSymbols << u"OMG"_qs << u"GLE.PA"_qs;
    ASSERT_TRUE(list.Write(path));
    CSymbolList back;
    ASSERT_TRUE(back.Read(path, true, false));
    EXPECT_EQ(back.GetMetaStockFolder(false), folder + u"/ms"_qs);
    EXPECT_EQ(back.GetAsciiFolder(false), u"\u0442\u0435\u043a\u0441\u0442"_qs);
    EXPECT_EQ(back.m_arrNames, list.m_arrNames);
    // The version text must match exactly, so nothing that serves to tell the encoding may stick
    // to the first line.
    EXPECT_EQ(back.m_strVersion, u"Tickhaul V7.1"_qs);
}

TEST_F(CSymbolListTest, WriteKeepsFilterText)
{
    CSymbolList list;
    ASSERT_TRUE(list.Write(file(u"f.tkh"_qs), u"MSFT;IBM"_qs));
    QStringList lines;
    ASSERT_TRUE(AnsiLines::ReadLines(file(u"f.tkh"_qs), lines));
    EXPECT_EQ(lines.at(6), u"MSFT;IBM"_qs);
}

TEST_F(CSymbolListTest, ReadCleansEntriesAndFolders)
{
    // The first name has outer blanks to trim and a no-break space, \xA0, that must turn into a
    // plain blank. The folder ends in a backslash followed by two blanks, so the blanks have to go
    // before the backslash can be found at the end. The third entry stops after its name.
    writeRaw(file(u"b.tkh"_qs), header("3", "C:\\MetaStock\\USA\\  ")
                                   + "  Micro\xA0soft \r\n MSFT \r\n MSFT\r\n"
                                   + "IBM Corp\r\nIBM\r\nIBM\r\n"
                                   + "Last\r\n");
    CSymbolList list;
    ASSERT_TRUE(list.Read(file(u"b.tkh"_qs), true, false));
    EXPECT_EQ(list.m_strMetaStockFolder, u"C:\\MetaStock\\USA"_qs);
    EXPECT_EQ(list.m_strAsciiFolder, u"C:\\Ascii\\USA"_qs);
    EXPECT_EQ(list.m_iExtra, 7);
    // Lines missing at the end read as empty texts.
    EXPECT_EQ(list.m_arrNames, (QStringList{u"Micro soft"_qs, u"IBM Corp"_qs, u"Last"_qs}));
    EXPECT_EQ(list.m_arrSymbols, (QStringList{u"MSFT"_qs, u"IBM"_qs, QString()}));
    // The download symbols must be padded as well, because the three arrays are used by common
    // index.
    EXPECT_EQ(list.m_arrDownloadSymbols.size(), 3);
}

// A count that cannot be read as a number gives an empty list, but Read still reports success. The
// three entry lines that follow are ignored.
TEST_F(CSymbolListTest, CountNotANumberReadsNothing)
{
    writeRaw(file(u"c.tkh"_qs), header("many", "USA") + "A\r\nA\r\nA\r\n");
    CSymbolList list;
    ASSERT_TRUE(list.Read(file(u"c.tkh"_qs), true, false));
    EXPECT_EQ(list.GetCount(), 0);
}

// The count is an upper bound and not a size to rely on: nine lines give three entries, however
// many the header announces. Padding each announced entry would make nearly a billion empty ones.
TEST_F(CSymbolListTest, HugeCountReadsOnlyTheEntriesPresent)
{
    writeRaw(file(u"huge.tkh"_qs), header("999999999", "USA") + "A\r\nA\r\nA\r\nB\r\nB\r\nB\r\nC\r\nC\r\nC\r\n");
    CSymbolList list;
    ASSERT_TRUE(list.Read(file(u"huge.tkh"_qs), true, false));
    EXPECT_EQ(list.m_arrSymbols, (QStringList{u"A"_qs, u"B"_qs, u"C"_qs}));
}

// Read must notice the failure before it clears the arrays, so that a caller keeps its old entries
// when the file cannot be opened.
TEST_F(CSymbolListTest, MissingFileLeavesListAsItWas)
{
    CSymbolList list;
    list.m_arrNames << u"kept"_qs;
    EXPECT_FALSE(list.Read(file(u"none.tkh"_qs), true, false));
    EXPECT_EQ(list.m_arrNames, QStringList{u"kept"_qs});
    EXPECT_FALSE(list.Write(file(u"no/such/folder/x.tkh"_qs)));
}

TEST_F(CSymbolListTest, FilterKeepsListedDownloadSymbols)
{
    writeRaw(file(u"d.tkh"_qs), header("3", "USA", 0, "IBM;MSFT") + "A\r\nA\r\nAAPL\r\nI\r\nI\r\nIBM\r\nM\r\nM\r\nMSFT\r\n");
    CSymbolList list;
    ASSERT_TRUE(list.Read(file(u"d.tkh"_qs), true, true));
    EXPECT_EQ(list.m_arrDownloadSymbols, (QStringList{u"IBM"_qs, u"MSFT"_qs}));
    // Reading again into the same object replaces its content. Appending would give 2 + 3 = 5
    // entries instead of 3.
    ASSERT_TRUE(list.Read(file(u"d.tkh"_qs), true, false));
    EXPECT_EQ(list.GetCount(), 3);
}

TEST_F(CSymbolListTest, FoldersResolveAgainstRoots)
{
    // The root is stored before the list is built because the constructor already takes it from
    // the profile. The closing slash is dropped; the ASCII root has no setting here and falls back
    // to a folder below home.
    TickhaulProfile::WriteProfileString(u"DataFolders"_qs, u"m_strMSRootFolder"_qs, u"/data/ms/"_qs);
    CSymbolList list;
    EXPECT_EQ(list.m_strMetaStockRoot, u"/data/ms"_qs);
    EXPECT_EQ(list.m_strAsciiRoot, QDir::homePath() + u"/Ascii"_qs);

    list.SetMetaStockFolder(u"\\USA"_qs);
    // With false the folder comes back as it was set, leading backslash included. With true it is
    // joined to the root, /data/ms plus USA. The field itself holds no leading backslash.
    EXPECT_EQ(list.GetMetaStockFolder(false), u"\\USA"_qs);
    EXPECT_EQ(list.GetMetaStockFolder(true), u"/data/ms/USA"_qs);
    EXPECT_EQ(list.m_strMetaStockFolder, u"USA"_qs);

    // Folders written on Windows land below the home folder or the root, never in the working folder.
    struct Row { const char16_t *stored; QString metaStock; QString ascii; };
    const QString home = QDir::homePath();
    // A drive letter puts the folder below home, so both columns agree, and "c:\" alone gives home
    // itself. A relative path goes below the root of its kind, which is where the columns differ.
    // A path starting with a slash stays as it is.
    const Row rows[] = {{u"D:\\Quotes", home + u"/Quotes"_qs, home + u"/Quotes"_qs},
                        {u"c:\\", home, home},
                        {u"Europe\\Germany", u"/data/ms/Europe/Germany"_qs, home + u"/Ascii/Europe/Germany"_qs},
                        {u"/srv/quotes", u"/srv/quotes"_qs, u"/srv/quotes"_qs},
                        {u"Text", u"/data/ms/Text"_qs, home + u"/Ascii/Text"_qs}};
    for (const Row &row : rows) {
        list.SetMetaStockFolder(QString::fromUtf16(row.stored));
        list.SetAsciiFolder(QString::fromUtf16(row.stored));
        EXPECT_EQ(list.GetMetaStockFolder(true), row.metaStock) << QString::fromUtf16(row.stored).toStdString();
        EXPECT_EQ(list.GetAsciiFolder(true), row.ascii) << QString::fromUtf16(row.stored).toStdString();
    }
    // Both kinds of separator may be mixed in one path: "E:/Data\ms" loses its drive and gets
    // forward slashes throughout.
    EXPECT_EQ(TextHelpers::LocalPath(u"E:/Data\\ms"_qs), home + u"/Data/ms"_qs);
}

TEST_F(CSymbolListTest, MetaStockCheckLeavesOutStoredSecurities)
{
    const QString root = file(u"ms"_qs);
    // ASSERT macros need a function returning void, which this lambda is. The writer is closed
    // before Read looks into the same folder.
    const auto create = [](const QString &folder, const QString &symbol) {
        CMetaStockWriter writer;
        ASSERT_EQ(writer.CreateDirectory(folder, false), 0);
        ASSERT_EQ(writer.CreateSecurity(symbol, u"Name"_qs, 1), 0);
        writer.CloseDirectory();
    };
    // MSFT lies in a plain letter folder and IBM in a numbered one, I1, so the check has to cover
    // both forms. AAPL lies in "flat", which is no letter folder for it.
    create(root + u"/M"_qs, u"MSFT"_qs);
    create(root + u"/I1"_qs, u"IBM"_qs);
    create(root + u"/flat"_qs, u"AAPL"_qs);

    const QByteArray entries = "Microsoft\r\nMSFT\r\nMSFT\r\nIBM\r\nIBM\r\nIBM\r\nApple\r\nAAPL\r\nAAPL\r\n";
    writeRaw(file(u"sub.tkh"_qs), header("3", root.toUtf8(), 1) + entries);
    CSymbolList list;
    ASSERT_TRUE(list.Read(file(u"sub.tkh"_qs), false, false));
    // With sub-folders switched on, MSFT and IBM are found and left out. AAPL stays because "flat"
    // is not searched.
    EXPECT_EQ(list.m_arrSymbols, QStringList{u"AAPL"_qs});

    // Without sub-folders the named folder itself is searched, so this time AAPL is left out and
    // the other two stay.
    writeRaw(file(u"flat.tkh"_qs), header("3", (root + u"/flat"_qs).toUtf8()) + entries);
    ASSERT_TRUE(list.Read(file(u"flat.tkh"_qs), false, false));
    EXPECT_EQ(list.m_arrSymbols, (QStringList{u"MSFT"_qs, u"IBM"_qs}));

    // A folder that cannot be opened drops the check.
    writeRaw(file(u"none.tkh"_qs), header("3", (root + u"/missing"_qs).toUtf8()) + entries);
    ASSERT_TRUE(list.Read(file(u"none.tkh"_qs), false, false));
    EXPECT_EQ(list.GetCount(), 3);
}

TEST_F(CSymbolListTest, CompareForUpdate)
{
    // MSFT has another name and another symbol in the newer list but the same download symbol.
    // Entries are matched by that one, so the change is not reported.
    CSymbolList older, newer;
    older.m_arrNames << u"Microsoft"_qs << u"Gone Inc"_qs;
    older.m_arrSymbols << u"MSFT"_qs << u"GONE"_qs;
    older.m_arrDownloadSymbols << u"MSFT"_qs << u"GONE"_qs;
    newer.m_arrNames << u"Microsoft Corp"_qs << u"Apple"_qs;
    newer.m_arrSymbols << u"MSFT1"_qs << u"AAPL"_qs;
    newer.m_arrDownloadSymbols << u"MSFT"_qs << u"AAPL"_qs;

    CStringArrayEx report;
    // A list compared with itself gives false and adds nothing to the report, so the same report
    // can be used for the next call.
    EXPECT_FALSE(older.CompareForUpdate(older, report));
    EXPECT_TRUE(report.isEmpty());
    // The call is made on the newer list with the older one as argument. New securities come first
    // in the report, then removed ones, and the download symbols of the new ones are collected in
    // m_arrNewDownloadSymbols.
    EXPECT_TRUE(newer.CompareForUpdate(older, report));
    EXPECT_EQ(report, (QStringList{u"New security: Apple (AAPL)"_qs, u"Removed: Gone Inc (GONE)"_qs}));
    EXPECT_EQ(newer.m_arrNewDownloadSymbols, QStringList{u"AAPL"_qs});
}

} // namespace
