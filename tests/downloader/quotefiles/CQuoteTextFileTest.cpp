#include "downloader/quotefiles/CQuoteTextFile.h"
#include "downloader/quotefiles/MetaStockTools.h"
#include "downloader/quotefiles/CTextFormat.h"
#include "downloader/quotefiles/TextHelpers.h"

#include "MetaStockFolderCheck.h"
#include "platform/runtime/FileWrites.h"
#include "platform/metastock/MetaStockFile.h"
#include "tests/support/MetaStockLocks.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/SecondTestProcess.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace {

QString writeFormat(const QTemporaryDir &dir, const QStringList &lines)
{
    const QString path = dir.filePath(u"test.cfg"_qs);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(lines.join(u"\r\n"_qs).toLatin1());
    return path;
}

// The usual layout: date 1, open 2, high 3, low 4, close 5, volume 6, separator ",".
CTextFormat usualFormat()
{
    CTextFormat f;
    f.SetDefaults();
    f.m_iDelimeter = 2;
    f.DeriveSeparator();
    return f;
}

TEST(CTextFormatTest, LoadsLinesAndSeparators)
{
    QTemporaryDir dir;
    QStringList lines(42);
    lines[21] = u"1"_qs;
    lines[22] = u"3"_qs;
    lines[23] = u"\\<SYMBOL>.txt"_qs;
    lines[30] = u"2"_qs;
    CTextFormat format;
    ASSERT_TRUE(format.Load(writeFormat(dir, lines)));
    EXPECT_EQ(format.GetSeparator(), u"   "_qs);
    EXPECT_EQ(format.m_strFileName, u"<SYMBOL>.txt"_qs);
    EXPECT_FALSE(format.m_bCommaSign);
    lines[21] = u"2"_qs;
    lines[20] = u"; "_qs;
    lines[30] = u"1"_qs;
    ASSERT_TRUE(format.Load(writeFormat(dir, lines)));
    EXPECT_EQ(format.GetSeparator(), u"; "_qs);
    EXPECT_TRUE(format.m_bCommaSign);
    ASSERT_TRUE(format.Load(writeFormat(dir, lines.mid(0, 20))));
    EXPECT_EQ(format.GetSeparator(), u"\t"_qs);
    EXPECT_FALSE(format.Load(dir.filePath(u"none.cfg"_qs)));
    CTextFormat defaults;
    defaults.SetDefaults();
    EXPECT_EQ(defaults.GetSeparator(), u" "_qs);

    // What the editor saves loads back the same.
    const QString saved = dir.filePath(u"saved.cfg"_qs);
    CTextFormat edited = usualFormat();
    edited.m_strStartLine = u"Date,Open\\LSecond"_qs;
    ASSERT_TRUE(edited.Save(saved));
    const QByteArray bytes = ReadFileBytes(saved);
    EXPECT_EQ(bytes.count("\r\n"), 42);
    EXPECT_TRUE(bytes.startsWith("1\r\n\r\n2\r\n3\r\n4\r\n5\r\n6\r\n\r\n"));
    CTextFormat again;
    ASSERT_TRUE(again.Load(saved));
    EXPECT_EQ(again.m_strStartLine, edited.m_strStartLine);
    EXPECT_EQ(again.GetSeparator(), u","_qs);
}

// A format whose file names, header and custom text are in any script saves and loads back
// unchanged, and names its files so; a Western European format keeps the bytes it always had,
// and such a file written elsewhere loads as before.
TEST(CTextFormatTest, AFormatInAnyScriptLoadsBackUnchanged)
{
    QTemporaryDir dir;
    const QString saved = dir.filePath(u"\u0444\u043e\u0440\u043c\u0430\u0442.cfg"_qs);
    CTextFormat edited = usualFormat();
    edited.m_strFileName = u"\u041a\u043e\u0442\u0438\u0440\u043e\u0432\u043a\u0438_<NAME>.txt"_qs;
    edited.m_strStartLine = u"\u0414\u0430\u0442\u0430,\u0426\u0435\u043d\u0430"_qs;
    edited.m_strCustomText = u"\u5e02\u5834"_qs;
    ASSERT_TRUE(edited.Save(saved));
    EXPECT_TRUE(ReadFileBytes(saved).startsWith("\xEF\xBB\xBF"));
    CTextFormat again;
    ASSERT_TRUE(again.Load(saved));
    EXPECT_EQ(again.m_strFileName, edited.m_strFileName);
    EXPECT_EQ(again.m_strStartLine, edited.m_strStartLine);
    EXPECT_EQ(again.m_strCustomText, edited.m_strCustomText);
    EXPECT_EQ(again.m_strDate, u"1"_qs);
    EXPECT_EQ(again.GetSeparator(), u","_qs);
    QuoteListFields list;
    list.m_strTextFolder = u"/\u0142ukasz"_qs;
    EXPECT_EQ(CQuoteTextFile{again}.SecurityPath(list, u"\u03a9\u03bc\u03ad\u03b3\u03b1 \u516c\u53f8"_qs, u"OMG"_qs, QString()),
              u"/\u0142ukasz/\u041a\u041e\u0422\u0418\u0420\u041e\u0412\u041a\u0418_\u03a9\u03bc\u03ad\u03b3\u03b1 \u516c\u53f8.TXT"_qs);

    CTextFormat western = usualFormat();
    western.m_strStartLine = u"Datum,Schlu\u00df in \u20ac"_qs;
    ASSERT_TRUE(western.Save(saved));
    const QByteArray bytes = ReadFileBytes(saved);
    EXPECT_TRUE(bytes.contains("\r\nDatum,Schlu\xdf in \x80\r\n")) << bytes.toStdString();
    EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
    QFile written(saved);
    ASSERT_TRUE(written.open(QIODevice::WriteOnly));
    written.write(QByteArray("\r\n").repeated(28) + "Datum,Schlu\xdf in \x80\r\n");
    written.close();
    ASSERT_TRUE(again.Load(saved));
    EXPECT_EQ(again.m_strStartLine, western.m_strStartLine);
}

TEST(CTextFormatTest, HostileWidthsAndPrecisionsAreClamped)
{
    QTemporaryDir dir;
    QStringList lines(42);
    lines[21] = u"1"_qs;
    lines[22] = u"2000000000"_qs;     // separator spaces
    CTextFormat format;
    ASSERT_TRUE(format.Load(writeFormat(dir, lines)));
    EXPECT_EQ(format.GetSeparator().size(), CTextFormat::MaxSeparatorSpaces);
    lines[22] = u"-5"_qs;
    ASSERT_TRUE(format.Load(writeFormat(dir, lines)));
    EXPECT_EQ(format.GetSeparator(), QString());

    EXPECT_EQ(FormatDecimal(1.5, u"2000000000"_qs), u"1.500000000000000"_qs);
    EXPECT_EQ(FormatDecimal(1.5, u"-3"_qs), u"2"_qs);
}

TEST(CQuoteTextFileTest, LinesWithNumbersOutOfRangeAreRefused)
{
    QTemporaryDir dir;
    CQuoteTextFile file{usualFormat()};
    const QString path = dir.filePath(u"x.txt"_qs);
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("20050103,1,2,0.5,1.5,100\r\n"
              "20050104,nan.15,2,0.5,1.5,100\r\n"
              "20050105,1,inf,0.5,1.5,100\r\n"
              "20050106,1,2,0.5,1e400,100\r\n"
              "20050108,1,1e39,0.5,1.5,100\r\n"
              "20050109,1,2,-1e39,1.5,100\r\n"
              "20050107,1,2,0.5,1.75,100\r\n");
    out.close();
    ASSERT_TRUE(file.OpenForReading(path));
    QList<double> closes;
    QString date, name, symbol;
    int time = 0;
    double open, high, low, close, volume;
    while (file.ReadRecordValues(date, time, open, high, low, close, volume, name, symbol))
        closes.append(close);
    EXPECT_EQ(closes, (QList<double>{1.5, 1.75}));
    EXPECT_EQ(file.RejectedLines(), 5);
}

TEST(CQuoteTextFileTest, NamesAndLastDateFiles)
{
    CQuoteTextFile file{usualFormat()};
    QuoteListFields list;
    list.m_strTextFolder = u"/quotes"_qs;
    list.m_storeSymbols = QStringList{u"bmw.de"_qs};
    list.m_strListFile = u"/lists/dax.tkh"_qs;
    EXPECT_EQ(file.ExpandNameForList(u"<SYMBOL>.txt"_qs, list, 0, u"x"_qs, false), u"bmw.de.TXT"_qs);
    EXPECT_EQ(file.ExpandNameForList(u"<dllist>_<interval>.csv"_qs, list, 0, u"x"_qs, false), u"dax_D.CSV"_qs);
    EXPECT_EQ(file.ExpandNameForList(u"<NAME>.txt"_qs, list, 0, u"fallback"_qs, false), u"fallback.TXT"_qs);
    EXPECT_EQ(CQuoteTextFile::ReservedNameRule(u"/q/CON.DE.TXT"_qs), u"/q/CON_.DE.TXT"_qs);
    file.m_strPath = u"/quotes/AAPL.TXT"_qs;
    EXPECT_EQ(file.GetLastDateFile(), u"/quotes/tk_ld/AAPL.TXT.ld"_qs);
    EXPECT_EQ(FormatDecimal(12.5, u"2"_qs), u"12.50"_qs);
    EXPECT_EQ(FormatDecimal(1500, u"0"_qs), u"1500"_qs);
    EXPECT_EQ(FormatDecimal(12.5, QString()), u"12.5"_qs);
    EXPECT_EQ(FormatDecimal(12.0, QString()), u"12"_qs);
}

struct LineCase { const char *name; void (*setup)(CTextFormat &); const char *line; };

TEST(CQuoteTextFileTest, RecordLines)
{
    const LineCase cases[] = {
        {"usual", [](CTextFormat &) {}, "20100510,10.00,11.00,9.00,10.50,1000"},
        {"enclosed", [](CTextFormat &f) { f.m_bEnclose = 1; }, "\"20100510\",10.00,11.00,9.00,10.50,1000"},
        {"comma sign", [](CTextFormat &f) { f.m_bCommaSign = true; f.m_strComma = u","_qs; f.m_strChars = u";"_qs;
                                            f.DeriveSeparator(); }, "20100510;10,00;11,00;9,00;10,50;1000"},
        {"gap columns", [](CTextFormat &f) { f.m_bOpen = f.m_bHigh = f.m_bLow = f.m_bVolume = 0; f.m_strClose = u"4"_qs; },
         "20100510,,,10.50"},
        {"first column unused", [](CTextFormat &f) { f.m_strDate = u"2"_qs; f.m_strOpen = u"9"_qs; f.m_bHigh = f.m_bLow = 0;
                                                     f.m_bVolume = 0; }, ",20100510,,,10.50,,,,10.00"},
        {"time and symbol", [](CTextFormat &f) { f.m_bTime = 1; f.m_strTime = u"7"_qs; f.m_bSymbol = 1; f.m_strSymbol = u"8"_qs;
                                                 f.m_bUseHyphens = true; }, "20100510,10.00,11.00,9.00,10.50,1000,09:30,BRK-B"},
    };
    for (const LineCase &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        CTextFormat format = usualFormat();
        c.setup(format);
        CQuoteTextFile file{format};
        ASSERT_TRUE(file.OpenForSymbol(dir.filePath(u"X.TXT"_qs)));
        file.WriteRecord(20100510, {}, 93000, {}, 10, 11, 9, 10.5, 1000, u"Name"_qs, u"BRK.B|BRK.B"_qs, 0, 0, 0);
        file.Finish(true);
        EXPECT_EQ(ReadFileBytes(dir.filePath(u"X.TXT"_qs)), QByteArray(c.line) + "\r\n");
    }
}

TEST(CQuoteTextFileTest, AFailedRewriteKeepsTheFile)
{
    // The sorted copy cannot be written (the disk is full): the file keeps every record it had,
    // as it stood, and never had the older one.
    TestEnvironment env;
    QuoteListFields list;
    list.m_strTextFolder = env.path() + u"/Quotes"_qs;
    list.m_storeSymbols = QStringList{u"AAPL"_qs};
    const QString path = list.m_strTextFolder + u"/AAPL.TXT"_qs;
    QString error;
    CQuoteTextFile file{usualFormat()};
    ASSERT_TRUE(file.OpenForList(list, 0, error, false));
    file.WriteRecord(20100511, {}, 0, {}, 2, 2, 2, 2, 20, {}, {}, 0, 0, 0);
    file.WriteRecord(20100510, {}, 0, {}, 1, 1, 1, 1, 10, {}, {}, 0, 0, 0);
    ASSERT_TRUE(file.m_bRewrite);
    FileWrites::LimitForTesting(0);
    file.Finish(true);
    FileWrites::LimitForTesting(-1);
    EXPECT_EQ(ReadFileBytes(path), QByteArray("20100511,2.00,2.00,2.00,2.00,20\r\n"));
    EXPECT_EQ(QDir(list.m_strTextFolder).entryList(QDir::Files), QStringList{u"AAPL.TXT"_qs});
}

// A security's file that is a link to a missing file (a removal deleted the file it named): the
// writer makes the file the link names in its folder and stores through the link, which stays; where
// that folder is gone too, the error names the link and the missing file.
TEST(CQuoteTextFileTest, AStoreThroughALinkToAMissingFileMakesThatFile)
{
    TestEnvironment env;
    QuoteListFields list;
    list.m_strTextFolder = env.path() + u"/Quotes"_qs;
    list.m_storeSymbols = QStringList{u"AAPL"_qs};
    const QString path = list.m_strTextFolder + u"/AAPL.TXT"_qs;
    ASSERT_TRUE(QDir().mkpath(list.m_strTextFolder));
    for (const bool folderThere : {true, false}) {
        SCOPED_TRACE(folderThere ? "the link's folder is there" : "the link's folder is gone");
        const QString target = env.path() + (folderThere ? u"/far/AAPL.TXT"_qs : u"/gone/AAPL.TXT"_qs);
        if (folderThere) {
            ASSERT_TRUE(QDir().mkpath(env.path() + u"/far"_qs));
        }
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(target, path));
        QString error;
        CQuoteTextFile file{usualFormat()};
        EXPECT_EQ(file.OpenForList(list, 0, error, false), folderThere) << error.toStdString();
        if (folderThere) {
            EXPECT_TRUE(file.WriteRecord(20100510, {}, 0, {}, 1, 1, 1, 1, 10, {}, {}, 0, 0, 0));
            file.Finish(true);
            EXPECT_EQ(ReadFileBytes(target), QByteArray("20100510,1.00,1.00,1.00,1.00,10\r\n"));
        } else {
            EXPECT_TRUE(error.startsWith(u"Failed to open/create the file "_qs + path + u": it is a link to the missing file "_qs
                                         + target))
                << error.toStdString();
            EXPECT_FALSE(QFileInfo::exists(env.path() + u"/gone"_qs));
        }
        EXPECT_TRUE(QFileInfo(path).isSymLink());
    }
}

// A security's file that is a link to a file that may not be written: the error names that file,
// the one to see to, and the link it was reached through; the link stays.
TEST(CQuoteTextFileTest, AStoreThroughALinkToAReadOnlyFileNamesThatFile)
{
    TestEnvironment env;
    QuoteListFields list;
    list.m_strTextFolder = env.path() + u"/Quotes"_qs;
    list.m_storeSymbols = QStringList{u"AAPL"_qs};
    const QString path = list.m_strTextFolder + u"/AAPL.TXT"_qs;
    const QString target = env.path() + u"/kept/AAPL.TXT"_qs;
    ASSERT_TRUE(QDir().mkpath(list.m_strTextFolder));
    ASSERT_TRUE(QDir().mkpath(env.path() + u"/kept"_qs));
    QFile kept(target);
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("20100507,1.00,1.00,1.00,1.00,10\r\n");
    kept.close();
    ASSERT_TRUE(QFile::link(target, path));
    ReadOnlyFolder readOnly(env.path() + u"/kept"_qs);
    if (!readOnly.ReadOnly())
        GTEST_SKIP() << readOnly.Reason().toStdString();
    QString error;
    CQuoteTextFile file{usualFormat()};
    EXPECT_FALSE(file.OpenForList(list, 0, error, false));
    EXPECT_TRUE(error.startsWith(u"Failed to open/create the file "_qs + target + u" (through the link "_qs + path + u"): "_qs))
        << error.toStdString();
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(ReadFileBytes(target), QByteArray("20100507,1.00,1.00,1.00,1.00,10\r\n"));
}

// A new file of that name beside the file (another writer's, or left by one that stopped):
// the rewrite writes into a file of its own, and leaves that one as it is.
TEST(CQuoteTextFileTest, ARewriteLeavesANewFileOfAnotherWriterAlone)
{
    QTemporaryDir dir;
    QuoteListFields list;
    list.m_strTextFolder = dir.path();
    list.m_storeSymbols = QStringList{u"A"_qs};
    const QString path = dir.filePath(u"A.TXT"_qs);
    const QString others = path + u"_new"_qs;
    QFile other(others);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("20100509,9.00,9.00,9.00,9.00,90\r\n");
    other.close();
    QString error;
    CQuoteTextFile file{usualFormat()};
    ASSERT_TRUE(file.OpenForList(list, 0, error, false));
    file.WriteRecord(20100511, {}, 0, {}, 2, 2, 2, 2, 20, {}, {}, 0, 0, 0);
    file.WriteRecord(20100510, {}, 0, {}, 1, 1, 1, 1, 10, {}, {}, 0, 0, 0);
    ASSERT_TRUE(file.m_bRewrite);
    file.Finish(true);
    EXPECT_EQ(ReadFileBytes(path), QByteArray("20100510,1.00,1.00,1.00,1.00,10\r\n20100511,2.00,2.00,2.00,2.00,20\r\n"));
    EXPECT_EQ(ReadFileBytes(others), QByteArray("20100509,9.00,9.00,9.00,9.00,90\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{u"A.TXT"_qs, u"A.TXT_new"_qs}));
}

TEST(CQuoteTextFileTest, DownloadsAppendAndRewriteInOrder)
{
    TestEnvironment env;
    QuoteListFields list;
    list.m_strTextFolder = env.path() + u"/Quotes"_qs;
    list.m_storeSymbols = QStringList{u"AAPL"_qs};
    list.m_bTextByLetter = true;
    CTextFormat format = usualFormat();
    format.m_strStartLine = u"Date,Open,High,Low,Close,Volume"_qs;
    format.m_strEndLine = u"END"_qs;
    const QString path = list.m_strTextFolder + u"/A/AAPL.TXT"_qs;
    QString error;
    {
        CQuoteTextFile file{format};
        ASSERT_TRUE(file.OpenForList(list, 0, error, false));
        EXPECT_EQ(file.m_strPath, path);
        file.WriteRecord(20100510, {}, 0, {}, 1, 1, 1, 1, 10, {}, {}, 0, 0, 0);
        file.WriteRecord(20100511, {}, 0, {}, 2, 2, 2, 2, 20, {}, {}, 0, 0, 0);
        file.Finish(true);
    }
    EXPECT_EQ(ReadFileBytes(path), QByteArray("DATE,OPEN,HIGH,LOW,CLOSE,VOLUME\r\n20100510,1.00,1.00,1.00,1.00,10\r\n"
                                              "20100511,2.00,2.00,2.00,2.00,20\r\nEND\r\n"));
    EXPECT_EQ(ReadFileBytes(list.m_strTextFolder + u"/A/tk_ld/AAPL.TXT.ld"_qs).left(10), QByteArray("20100511\r\n"));
    {
        // The same days again and one more: the file is sorted and each day kept once, the newest copy.
        CQuoteTextFile file{format};
        ASSERT_TRUE(file.OpenForList(list, 0, error, false));
        file.WriteRecord(20100511, {}, 0, {}, 3, 3, 3, 3, 30, {}, {}, 0, 0, 0);
        file.WriteRecord(20100512, {}, 0, {}, 4, 4, 4, 4, 40, {}, {}, 0, 0, 0);
        file.WriteRecord(20100509, {}, 0, {}, 5, 5, 5, 5, 50, {}, {}, 0, 0, 0);
        EXPECT_TRUE(file.m_bRewrite);
        file.Finish(true);
    }
    EXPECT_EQ(ReadFileBytes(path), QByteArray("DATE,OPEN,HIGH,LOW,CLOSE,VOLUME\r\n20100509,5.00,5.00,5.00,5.00,50\r\n"
                                              "20100510,1.00,1.00,1.00,1.00,10\r\n20100511,3.00,3.00,3.00,3.00,30\r\n"
                                              "20100512,4.00,4.00,4.00,4.00,40\r\nEND\r\n"));

    // A file shared by several securities is never rewritten from one security's view.
    CTextFormat shared = usualFormat();
    shared.m_strFileName = u"all.txt"_qs;
    CQuoteTextFile file{shared};
    ASSERT_TRUE(file.OpenForList(list, 0, error, false));
    file.WriteRecord(20100511, {}, 0, {}, 1, 1, 1, 1, 1, {}, {}, 0, 0, 0);
    file.WriteRecord(20100510, {}, 0, {}, 1, 1, 1, 1, 1, {}, {}, 0, 0, 0);
    EXPECT_FALSE(file.m_bRewrite);
    file.Finish(true);

    // Reading back, and a split applied to the file.
    CQuoteTextFile reader{format};
    ASSERT_TRUE(reader.SplitFile(path, 2, 1));
    ASSERT_TRUE(reader.OpenForReading(path));
    QString date, name, symbol;
    int time = 0;
    double open, high, low, close, volume;
    ASSERT_TRUE(reader.ReadRecordValues(date, time, open, high, low, close, volume, name, symbol));
    EXPECT_EQ(date, u"20100509"_qs);
    EXPECT_EQ(close, 2.5);
    EXPECT_EQ(volume, 100);
    reader.CloseReader();
    EXPECT_TRUE(QFile::exists(path + u"_old"_qs));
}

} // namespace

namespace {

// Every place that shows, stores, checks or removes a security's text file names it by one rule:
// the list's name and interval, "/" left out, the letter sub-folder after the file's own name
// when the list keeps text files by letter.
TEST(CQuoteTextFileTest, ASecurityFileIsNamedAsTheListsDownloadsStoreIt)
{
    struct Case
    {
        const char *name, *nameTemplate;
        int interval;
        bool intraday, byLetter;
        const char *securityName, *symbol, *date, *expected;
    };
    const Case cases[] = {
        {"weekly list", "<SYMBOL>_<INTERVAL>.txt", 2, false, false, "Apple", "AAPL", "", "/q/AAPL_W.TXT"},
        {"monthly list", "<SYMBOL>_<INTERVAL>.txt", 3, false, false, "Apple", "AAPL", "", "/q/AAPL_M.TXT"},
        {"intraday list", "<SYMBOL>_<INTERVAL>.txt", 1, true, false, "Apple", "AAPL", "", "/q/AAPL_15.TXT"},
        {"list name", "<DLLIST>_<SYMBOL>.txt", 1, false, false, "Apple", "AAPL", "", "/q/tech.list_AAPL.TXT"},
        {"slash left out", "<SYMBOL>.txt", 1, false, false, "Berkshire", "BRK/B", "", "/q/BRKB.TXT"},
        {"letter of the file's name", "<NAME>_<SYMBOL>.txt", 1, false, true, "Apple", "XAAPL", "",
         "/q/A/Apple_XAAPL.TXT"},
        {"letter of the list's name", "<DLLIST>_<DATE>.txt", 1, false, true, "Apple", "AAPL", "20100510",
         "/q/t/tech.list_20100510.TXT"},
        {"reserved name", "<SYMBOL>.txt", 1, false, false, "Con", "CON.DE", "", "/q/CON_.DE.TXT"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CTextFormat format = usualFormat();
        format.m_strFileName = QString::fromLatin1(c.nameTemplate);
        CQuoteTextFile file{format};
        QuoteListFields list;
        list.m_strTextFolder = u"/q"_qs;
        list.m_strListFile = u"/lists.d/tech.list.tkh"_qs;
        list.m_nInterval = c.interval;
        list.m_bIntraday = c.intraday;
        list.m_nIntradayMinutes = 15;
        list.m_bTextByLetter = c.byLetter;
        EXPECT_EQ(file.SecurityPath(list, QString::fromLatin1(c.securityName), QString::fromLatin1(c.symbol),
                                    QString::fromLatin1(c.date)),
                  QString::fromLatin1(c.expected));
    }

    // Where the interval of the downloads is not known: daily, monthly, weekly; one file when the
    // name does not hold the interval.
    QuoteListFields list;
    list.m_strTextFolder = u"/q"_qs;
    list.m_bIntraday = true;
    CTextFormat format = usualFormat();
    format.m_strFileName = u"<SYMBOL>_<INTERVAL>.txt"_qs;
    CQuoteTextFile byInterval{format};
    EXPECT_EQ(byInterval.SecurityPaths(list, u"Apple"_qs, u"AAPL"_qs),
              (QStringList{u"/q/AAPL_D.TXT"_qs, u"/q/AAPL_M.TXT"_qs, u"/q/AAPL_W.TXT"_qs}));
    format.m_strFileName = u"<SYMBOL>.txt"_qs;
    CQuoteTextFile single{format};
    EXPECT_EQ(single.SecurityPaths(list, u"Apple"_qs, u"AAPL"_qs), QStringList{u"/q/AAPL.TXT"_qs});
}

TEST(CQuoteTextFileTest, PerDayFilesFailuresAndOddColumns)
{
    QTemporaryDir dir;
    QuoteListFields list;
    list.m_strTextFolder = dir.path();
    list.m_storeSymbols = QStringList{u"A"_qs, u"B"_qs};
    list.m_strListFile = u"/lists/us.tkh"_qs;
    CTextFormat format = usualFormat();
    format.m_strFileName = u"<DATE>.txt"_qs;
    format.m_strEndLine = u"END"_qs;
    format.m_strClose = u"25"_qs;          // outside the twenty columns: left out
    CQuoteTextFile file{format};
    QString error;
    // The first security of a day replaces the day's file, the next ones append to it.
    for (int entry = 0; entry < 2; ++entry) {
        ASSERT_TRUE(file.OpenForList(list, entry, error, false));
        file.WriteRecord(20100510 + entry, {}, 0, {}, 1, 1, 1, 1, 1, {}, {}, 0, 0, 0);
        file.Finish(true);
    }
    const QString path = file.SecurityPath(list, {}, {});
    EXPECT_EQ(path, dir.path() + u'/' + TextHelpers::TodayText() + u".TXT"_qs);
    EXPECT_EQ(ReadFileBytes(path), QByteArray("20100510,1.00,1.00,1.00,,1\r\n20100511,1.00,1.00,1.00,,1\r\nEND\r\n"));
    // A temporary list of a repeated download never replaces a file.
    CQuoteTextFile again{format};
    list.m_strListFile = u"/lists/again.tk"_qs;
    ASSERT_TRUE(again.OpenForList(list, 0, error, true));
    again.WriteRecord(20100512, {}, 0, {}, 1, 1, 1, 1, 1, {}, {}, 0, 0, 0);
    again.Finish(false);
    EXPECT_TRUE(ReadFileBytes(path).startsWith("20100510"));

    // A file that cannot be made refuses every record until the next opening.
    QFile blocker(dir.filePath(u"blocked"_qs));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    list.m_strTextFolder = dir.filePath(u"blocked/sub"_qs);
    CQuoteTextFile failing{usualFormat()};
    EXPECT_FALSE(failing.OpenForList(list, 0, error, false));
    EXPECT_TRUE(error.startsWith(u"Failed to open/create the file "_qs));
    EXPECT_FALSE(failing.WriteRecord(20100510, {}, 0, {}, 1, 1, 1, 1, 1, {}, {}, 0, 0, 0));
}

} // namespace

namespace {

// A split rewrites every column as it stood, prices and volume by the ratio, and keeps the
// file's start and end lines and its last-date file.
TEST(CQuoteTextFileTest, SplitWithinADateRangeAndOnlyOnce)
{
    // Two MetaStock folders split with the text file adjust the text file once, within the range.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"ABC.TXT"_qs);
    CQuoteTextFile file{usualFormat()};
    ASSERT_TRUE(file.OpenForSymbol(path));
    file.WriteRecord(20100510, {}, 0, {}, 10, 10, 10, 10, 100, {}, {}, 0, 0, 0);
    file.WriteRecord(20100511, {}, 0, {}, 10, 10, 10, 10, 100, {}, {}, 0, 0, 0);
    file.WriteRecord(20100512, {}, 0, {}, 10, 10, 10, 10, 100, {}, {}, 0, 0, 0);
    file.Finish(true);
    CTextFormat format = usualFormat();
    ASSERT_TRUE(format.Save(dir.filePath(u"f.cfg"_qs)));
    EXPECT_FALSE(MetaStockTools::SplitTextFile(u"ABC"_qs, {}, dir.path(), dir.filePath(u"f.cfg"_qs), 0, 1, {}, {}));
    ASSERT_TRUE(MetaStockTools::SplitTextFile(u"ABC"_qs, {}, dir.path(), dir.filePath(u"f.cfg"_qs), 2, 1,
                                              u"20100511"_qs, u"20100512"_qs));
    EXPECT_EQ(ReadFileBytes(path), QByteArray("20100510,10.00,10.00,10.00,10.00,100\r\n"
                                              "20100511,5.00,5.00,5.00,5.00,200\r\n"
                                              "20100512,5.00,5.00,5.00,5.00,200\r\n"));
}

TEST(CQuoteTextFileTest, SplitKeepsEveryColumnAsItStood)
{
    struct Case { const char *name; int enclose; const char *first, *second; };
    const Case cases[] = {
        {"plain", 0, "20100510,10.00,11.00,9.00,10.50,1000,09:30,21.00,1.00,0.25,Acme,BRK-B",
         "20100511,12.00,12.00,12.00,12.00,10,16:05,24.00,2.00,0.00,Acme,BRK-B"},
        {"enclosed", 1, "\"20100510\",10.00,11.00,9.00,10.50,1000,\"09:30\",21.00,1.00,0.25,\"Acme\",\"BRK-B\"",
         "\"20100511\",12.00,12.00,12.00,12.00,10,\"16:05\",24.00,2.00,0.00,\"Acme\",\"BRK-B\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        CTextFormat format = usualFormat();
        format.m_bEnclose = c.enclose;
        format.m_bTime = 1;
        format.m_strTime = u"7"_qs;
        format.m_bUnAdClose = format.m_bSplit = format.m_bDividend = 1;
        format.m_strUnAdClose = u"8"_qs;
        format.m_strSplit = u"9"_qs;
        format.m_strDividend = u"10"_qs;
        format.m_bName = format.m_bSymbol = 1;
        format.m_strName = u"11"_qs;
        format.m_strSymbol = u"12"_qs;
        format.m_bUseHyphens = true;
        format.m_strStartLine = u"Date\\LSecond"_qs;
        format.m_strEndLine = u"END"_qs;
        const QString path = dir.filePath(u"BRK.TXT"_qs);
        CQuoteTextFile file{format};
        ASSERT_TRUE(file.OpenForSymbol(path));
        file.WriteRecord(20100510, {}, 93000, {}, 10, 11, 9, 10.5, 1000, u"Acme"_qs, u"BRK.B|BRK.B"_qs, 21, 1, 0.25f);
        file.WriteRecord(20100511, {}, 160500, {}, 12, 12, 12, 12, 10, u"Acme"_qs, u"BRK.B|BRK.B"_qs, 24, 2, 0);
        file.Finish(true);
        const QByteArray written = ReadFileBytes(path);
        ASSERT_EQ(written, "Date\r\nSecond\r\n" + QByteArray(c.first) + "\r\n" + c.second + "\r\nEND\r\n");
        const QByteArray lastDate = ReadFileBytes(file.GetLastDateFile());

        CQuoteTextFile splitter{format};
        // The split tool names the file from the template as typed: the stored name is matched without case.
        ASSERT_TRUE(splitter.SplitFile(dir.filePath(u"BRK.txt"_qs), 2, 1));
        QByteArray expected = written;
        expected.replace(",10.00,11.00,9.00,10.50,1000,", ",5.00,5.50,4.50,5.25,2000,");
        expected.replace(",12.00,12.00,12.00,12.00,10,", ",6.00,6.00,6.00,6.00,20,");
        EXPECT_EQ(ReadFileBytes(path), expected);
        EXPECT_EQ(ReadFileBytes(path + u"_old"_qs), written);
        EXPECT_EQ(ReadFileBytes(file.GetLastDateFile()).left(18), lastDate.left(18));   // date and time
    }
}

// A file that several securities share takes every security's records, also those at a date and
// time already written; a file of one security skips them when it has a time column.
TEST(CQuoteTextFileTest, SharedFilesTakeEverySecuritysRecords)
{
    struct Case { const char *nameTemplate; QStringList symbols; const char *file; int lines; };
    const Case cases[] = {
        {"all.txt", {u"A"_qs, u"B"_qs}, "ALL.TXT", 2},
        {"<DLLIST>.txt", {u"A"_qs, u"B"_qs}, "us.TXT", 2},
        {"<SYMBOL>.txt", {u"A"_qs, u"A"_qs}, "A.TXT", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nameTemplate);
        QTemporaryDir dir;
        QuoteListFields list;
        list.m_strTextFolder = dir.path();
        list.m_strListFile = u"/lists/us.tkh"_qs;
        list.m_storeSymbols = c.symbols;
        CTextFormat format = usualFormat();
        format.m_strFileName = QString::fromLatin1(c.nameTemplate);
        format.m_bTime = 1;
        format.m_strTime = u"7"_qs;
        CQuoteTextFile file{format};
        QString error;
        for (int entry = 0; entry < 2; ++entry) {
            ASSERT_TRUE(file.OpenForList(list, entry, error, false));
            file.WriteRecord(20100510, {}, 93000, {}, 1, 1, 1, 1, 1, {}, {}, 0, 0, 0);
            EXPECT_FALSE(file.m_bRewrite);
            file.Finish(true);
        }
        EXPECT_EQ(ReadFileBytes(dir.filePath(QString::fromLatin1(c.file))).count("\r\n"), c.lines);
    }
}

// A last line cut short (a writer killed in it, or stopped by a full disk) is cut off before the
// next record is written, in every layout: no record joins it, and its day, not stored, is
// stored whole by the next run.
TEST(CQuoteTextFileTest, ATornLastLineIsCutOffBeforeTheNextRecord)
{
    struct Case { const char *nameTemplate; const char *file; };
    const Case cases[] = {
        {"<SYMBOL>.txt", "A.TXT"},
        {"all.txt", "ALL.TXT"},
        {"<DLLIST>.txt", "us.TXT"},
        {"<DATE>.txt", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nameTemplate);
        QTemporaryDir dir;
        CTextFormat format = usualFormat();
        format.m_strFileName = QString::fromLatin1(c.nameTemplate);
        format.m_bSymbol = 1;
        format.m_strSymbol = u"7"_qs;
        CQuoteTextFile file{format};
        const auto pathOf = [&](int date) {
            return dir.filePath(c.file ? QString::fromLatin1(c.file) : QString::number(date) + u".TXT"_qs);
        };
        const auto store = [&](int date) {
            ASSERT_TRUE(file.OpenForSymbol(pathOf(date)));
            const double close = date % 100;
            ASSERT_TRUE(file.WriteRecord(date, {}, 0, {}, close, close, close, close, 100, u"A"_qs, u"A"_qs, 0, 0, 0));
            ASSERT_TRUE(file.Finish(true));
        };
        ASSERT_NO_FATAL_FAILURE(store(20100104));
        ASSERT_NO_FATAL_FAILURE(store(20100105));
        {
            // The file the next record goes to: of one day each, the new file of that day.
            QFile torn(pathOf(20100106));
            ASSERT_TRUE(torn.open(QIODevice::Append));
            ASSERT_EQ(torn.write("20100106,6.0"), 12);
        }
        for (const int date : {20100106, 20100107})
            ASSERT_NO_FATAL_FAILURE(store(date));
        QByteArray stored;
        for (const QString &name : QDir(dir.path()).entryList({u"*.TXT"_qs}, QDir::Files, QDir::Name))
            stored += ReadFileBytes(dir.filePath(name));
        EXPECT_EQ(stored, "20100104,4.00,4.00,4.00,4.00,100,A\r\n20100105,5.00,5.00,5.00,5.00,100,A\r\n"
                          "20100106,6.00,6.00,6.00,6.00,100,A\r\n20100107,7.00,7.00,7.00,7.00,100,A\r\n");
    }
}

} // namespace

namespace {

// A file sorted again reads its dates back in the pattern they were written in.
TEST(CQuoteTextFileTest, RewriteReadsDatesAsWritten)
{
    struct Case { const char *pattern; int enclose; const char *first, *second; };
    const Case cases[] = {
        {"", 0, "20100510", "20100511"},
        {"DD-MMM-YY", 1, "\"10-MAY-10\"", "\"11-MAY-10\""},
        {"MM/DD/YYYY", 0, "05/10/2010", "05/11/2010"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pattern);
        QTemporaryDir dir;
        QuoteListFields list;
        list.m_strTextFolder = dir.path();
        list.m_storeSymbols = QStringList{u"A"_qs};
        CTextFormat format = usualFormat();
        format.m_strDateFormat = QString::fromLatin1(c.pattern);
        format.m_bEnclose = c.enclose;
        format.m_bOpen = format.m_bHigh = format.m_bLow = format.m_bVolume = 0;
        CQuoteTextFile file{format};
        QString error;
        ASSERT_TRUE(file.OpenForList(list, 0, error, false));
        file.WriteRecord(20100511, {}, 0, {}, 0, 0, 0, 2, 0, {}, {}, 0, 0, 0);
        file.WriteRecord(20100510, {}, 0, {}, 0, 0, 0, 1, 0, {}, {}, 0, 0, 0);
        ASSERT_TRUE(file.m_bRewrite);
        file.Finish(true);
        EXPECT_EQ(ReadFileBytes(dir.filePath(u"A.TXT"_qs)),
                  QByteArray(c.first) + ",,,,1.00\r\n" + c.second + ",,,,2.00\r\n");
    }
}

} // namespace

namespace {

// A text file of the usual layout holding count days of prices just under 10.
QByteArray writeDays(const QString &path, int count)
{
    QByteArray text;
    QDate day(2000, 1, 3);
    for (int i = 0; i < count; ++i, day = day.addDays(1))
        text += day.toString(u"yyyyMMdd"_qs).toLatin1() + ",9.99,9.99,9.99,9.99,1000\r\n";
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return text;
}

// A span whose records are still being stored says the security is stored through the calendar
// day before the first of them, across the start of a month or a year: an update starts there.
TEST(CQuoteTextFileTest, ASpanWithDaysBeingStoredIsStoredThroughTheDayBefore)
{
    const struct { const char *marks; int through; } cases[] = {
        {"20240401000000\r\n20240422235959\r\n", 20240422},
        {"20240401000000\r\n20240422235959\r\n20240422000000\r\n20240510235959\r\n", 20240421},
        {"20240401000000\r\n20240422235959\r\n20240401000000\r\n20240510235959\r\n", 20240331},
        {"20240101000000\r\n20240422235959\r\n20240301000000\r\n20240510235959\r\n", 20240229},
        {"20240101000000\r\n20240422235959\r\n20240101000000\r\n20240510235959\r\n", 20231231},
    };
    QTemporaryDir dir;
    const QString spanFile = dir.filePath(u"AAA.dates"_qs);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.marks);
        QFile file(spanFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.marks);
        file.close();
        EXPECT_EQ(CQuoteTextFile::StoredThrough(spanFile), c.through);
    }
}

TEST(CQuoteTextFileTest, ASplitThatCannotBeWrittenFailsAndKeepsTheFile)
{
    // The disk takes the "_old" copy but fills while the split file is written.
    QTemporaryDir dir;
    const QString path = dir.filePath(u"X.TXT"_qs);
    const QByteArray before = writeDays(path, 50);
    CQuoteTextFile file{usualFormat()};
    FileWrites::LimitForTesting(before.size());
    const bool split = file.SplitFile(path, 1, 10);
    FileWrites::LimitForTesting(-1);
    EXPECT_FALSE(split);
    EXPECT_EQ(ReadFileBytes(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{u"X.TXT"_qs, u"X.TXT_old"_qs}));

    ASSERT_TRUE(file.SplitFile(path, 1, 10));
    EXPECT_TRUE(ReadFileBytes(path).startsWith("20000103,99.90,99.90,99.90,99.90,100\r\n"));
}

TEST(CQuoteTextFileTest, ASplitOnAFullDiskFailsAndKeepsTheFile)
{
    // Room for the "_old" copy and not a page more; the split file is longer than the old.
    SmallDisk disk(160);
    SKIP_WITHOUT_SMALL_DISK(disk);
    const QString path = disk.Path() + u"/X.TXT"_qs;
    const QByteArray before = writeDays(path, 1000);
    const QString reserve = disk.Path() + u"/reserve"_qs;
    ASSERT_TRUE(QFile::copy(path, reserve));
    ASSERT_TRUE(disk.Fill());
    ASSERT_TRUE(QFile::remove(reserve));
    CQuoteTextFile file{usualFormat()};
    EXPECT_FALSE(file.SplitFile(path, 1, 10));
    EXPECT_EQ(ReadFileBytes(path), before);
}

TEST(CQuoteTextFileTest, ARewriteKeepsLinesWhoseDateDoesNotRead)
{
    QTemporaryDir dir;
    QuoteListFields list;
    list.m_strTextFolder = dir.path();
    list.m_storeSymbols = QStringList{u"A"_qs};
    for (const char *endLine : {"", "END"}) {
        SCOPED_TRACE(endLine);
        CTextFormat format = usualFormat();
        format.m_strEndLine = QString::fromLatin1(endLine);
        const QByteArray end = *endLine ? QByteArray(endLine) + "\r\n" : QByteArray();
        QFile text(dir.filePath(u"A.TXT"_qs));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("20100511,2.00,2.00,2.00,2.00,20\r\nholiday,,,,,\r\n" + end);
        text.close();
        QDir(dir.path()).mkdir(u"tk_ld"_qs);
        QFile last(dir.filePath(u"tk_ld/A.TXT.ld"_qs));
        ASSERT_TRUE(last.open(QIODevice::WriteOnly));
        last.write("20100511\r\n0\r\n0\r\n");
        last.close();
        CQuoteTextFile file{format};
        QString error;
        ASSERT_TRUE(file.OpenForList(list, 0, error, false));
        file.WriteRecord(20100510, {}, 0, {}, 1, 1, 1, 1, 10, {}, {}, 0, 0, 0);
        ASSERT_TRUE(file.m_bRewrite);
        file.Finish(true);
        EXPECT_EQ(ReadFileBytes(dir.filePath(u"A.TXT"_qs)),
                  "holiday,,,,,\r\n20100510,1.00,1.00,1.00,1.00,10\r\n20100511,2.00,2.00,2.00,2.00,20\r\n" + end);
    }
}

} // namespace

namespace {

// The text file of security "A" in folder, its days written with one close.
void writeTextDays(const QString &folder, const QList<int> &dates, double close, const CTextFormat &format)
{
    QuoteListFields list;
    list.m_strTextFolder = folder;
    list.m_storeSymbols = QStringList{u"A"_qs};
    CQuoteTextFile file{format};
    QString error;
    if (!file.OpenForList(list, 0, error, false)) {
        std::fputs("not opened\n", stdout);
        return;
    }
    for (const int date : dates)
        file.WriteRecord(date, {}, 0, {}, close, close, close, close, 100, {}, {}, 0, 0, 0);
    file.Finish(true);
}

// The dates as another process is told them.
QString datesText(const QList<int> &dates)
{
    QStringList texts;
    for (const int date : dates)
        texts << QString::number(date);
    return texts.join(u',');
}

QByteArray dayLines(const QList<int> &dates, const char *close)
{
    QByteArray lines;
    for (const int date : dates)
        lines += QByteArray::number(date) + ',' + close + ',' + close + ',' + close + ',' + close + ",100\r\n";
    return lines;
}

// Security A's file of the folder, opened for writing as a download opens it; "not opened" is
// printed for the test where it cannot be.
bool openSecurityA(CQuoteTextFile &file, const QString &folder)
{
    QuoteListFields list;
    list.m_strTextFolder = folder;
    list.m_storeSymbols = QStringList{u"A"_qs};
    QString error;
    if (file.OpenForList(list, 0, error, false))
        return true;
    std::fputs("not opened\n", stdout);
    return false;
}

// The last-date file of a file of one security's own is a cache of the file: taken while the
// file is as it was when the last-date file was written (and was changed before it, not in the
// same moment), else the file's last whole record tells, read from its end. Either way the next
// records join the file each day once.
TEST(CQuoteTextFileTest, ALastDateFileIsTakenOnlyWhileItDescribesItsFile)
{
    struct Case
    {
        const char *name;
        std::function<void(const QString &path, const QString &lastDateFile, const QString &backup)> change;
        int storedThrough;
        bool read;   // the file is read to tell it
    };
    const auto modifiedOf = [](const QString &path) {
        struct stat status{};
        ::stat(QFile::encodeName(path).constData(), &status);
        return status.st_mtim;
    };
    const auto setModified = [](const QString &path, const timespec &when) {
        const timespec times[2] = {{0, UTIME_OMIT}, when};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    };
    const auto rewrite = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    const auto append = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::Append));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    const Case cases[] = {
        {"unchanged", [](const QString &, const QString &, const QString &) {}, 20100512, false},
        {"the last-date file written in the moment the file was",
         [&](const QString &path, const QString &lastDateFile, const QString &) {
             setModified(lastDateFile, modifiedOf(path));
         },
         20100512, true},
        {"a backup of the file put back",
         [](const QString &path, const QString &, const QString &backup) {
             ASSERT_TRUE(QFile::remove(path));
             ASSERT_TRUE(QFile::copy(backup, path));
         },
         20100511, true},
        {"its newest line deleted by hand",
         [&](const QString &path, const QString &, const QString &backup) { rewrite(path, ReadFileBytes(backup)); },
         20100511, true},
        {"a last line cut short",
         [&](const QString &path, const QString &, const QString &) { append(path, "20100513,9"); }, 20100512, true},
        {"a last-date file without the file's stamp, written before it kept one",
         [&](const QString &path, const QString &lastDateFile, const QString &) {
             rewrite(lastDateFile, "20100601\r\n0\r\n0\r\n");
             setModified(lastDateFile, {modifiedOf(path).tv_sec + 1, 0});
         },
         20100512, true},
        {"the last-date file deleted",
         [](const QString &, const QString &lastDateFile, const QString &) { ASSERT_TRUE(QFile::remove(lastDateFile)); },
         20100512, true},
        {"the file deleted", [](const QString &path, const QString &, const QString &) { ASSERT_TRUE(QFile::remove(path)); },
         0, true},
        {"the file holding its start line alone",
         [&](const QString &path, const QString &, const QString &) { rewrite(path, "DATE,OPEN,HIGH,LOW,CLOSE,VOLUME\r\n"); },
         0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        CTextFormat format = usualFormat();
        format.m_strFileName = u"<SYMBOL>.txt"_qs;
        format.m_strStartLine = u"Date,Open,High,Low,Close,Volume"_qs;
        const QString path = dir.filePath(u"A.TXT"_qs);
        const QString lastDateFile = dir.filePath(u"tk_ld/A.TXT.ld"_qs);
        const QString backup = dir.filePath(u"backup"_qs);
        writeTextDays(dir.path(), {20100510, 20100511}, 1, format);
        ASSERT_TRUE(QFile::copy(path, backup));
        writeTextDays(dir.path(), {20100512}, 2, format);
        // Written a moment after the file, as a store that took longer than the clock's step.
        ASSERT_NO_FATAL_FAILURE(setModified(lastDateFile, {modifiedOf(path).tv_sec + 1, 0}));
        ASSERT_NO_FATAL_FAILURE(c.change(path, lastDateFile, backup));

        int reads = 0;
        CQuoteTextFile::SetReadHook([&reads](const QString &) { ++reads; });
        CQuoteTextFile file{format};
        EXPECT_EQ(file.OwnFileLastDate(path), c.storedThrough);
        CQuoteTextFile::SetReadHook({});
        EXPECT_EQ(reads, c.read ? 1 : 0);

        writeTextDays(dir.path(), {20100511, 20100512, 20100513}, 3, format);
        QList<QByteArray> dates;
        for (const QByteArray &line : ReadFileBytes(path).split('\n'))
            dates << line.split(',').first();
        QList<QByteArray> expected{"DATE", "20100510", "20100511", "20100512", "20100513", ""};
        if (c.storedThrough == 0)
            expected.remove(1);
        EXPECT_EQ(dates, expected);
    }
}

// Another run storing the same security's text file, in another process: this test program run
// again for the running test alone, which opens the file of security "A", writes its days and
// stops there with the file open, until the test lets it go; it then finishes the file.
class TextWriterElsewhere
{
public:
    static constexpr char Variable[] = "CORVANE_TEST_TEXT_WRITER";

    // In the second process: writes the days asked for, stops, finishes the file and answers
    // true. False in the test's own process.
    static bool WriteWhenAsked()
    {
        const QStringList asked = qEnvironmentVariable(Variable).split(u'\n');
        if (asked.size() != 3)
            return false;
        CQuoteTextFile file{usualFormat()};
        if (!openSecurityA(file, asked[0]))
            return true;
        const double close = asked[2].toDouble();
        for (const QString &date : asked[1].split(u','))
            file.WriteRecord(date.toInt(), {}, 0, {}, close, close, close, close, 100, {}, {}, 0, 0, 0);
        std::fputs("held\n", stdout);
        std::fflush(stdout);
        char line[16];
        if (!std::fgets(line, sizeof line, stdin))
            line[0] = 0;   // the test let go or ended: either way the writer goes on
        file.Finish(true);
        std::fputs(file.m_writeFailed ? "not stored\n" : "stored\n", stdout);
        std::fflush(stdout);
        return true;
    }

    TextWriterElsewhere(const QString &folder, const QList<int> &dates, double close)
        : m_child(Variable, QStringList{folder, datesText(dates), QString::number(close)}.join(u'\n'))
    {
    }

    // Whether the other run holds the file open, its days written (waits for it to get there).
    bool Holds() { return m_child.waitToSay("held\n"); }
    // How the holder is named to the user: this test program in the second process.
    QString Named() const { return m_child.holderNamed(); }
    // Lets the other run finish its file and end; whether it stored its days.
    bool Release() { return m_child.end() && m_child.saidLine("stored"); }
    QString Said() { return m_child.said(); }

private:
    SecondTestProcess m_child;
};

// A run that opens the file while another run stores it waits for that run's change to end, then
// reads the last date it left and appends after its records: every day is in the file once, the
// prices of the run that stored it last, and the last date is the file's.
TEST(CQuoteTextFileTest, ARunWaitsForAnotherRunStoringTheSameFileAndKeepsEachDayOnce)
{
    if (TextWriterElsewhere::WriteWhenAsked())
        return;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"A.TXT"_qs);
    writeTextDays(dir.path(), {20100104, 20100105, 20100106}, 10, usualFormat());
    TextWriterElsewhere other(dir.path(), {20100107, 20100108}, 50);
    ASSERT_TRUE(other.Holds()) << other.Said().toStdString();

    // Once this run waits for the file, the other one is let go to finish it.
    LockWaitFor patient(std::chrono::minutes(2));
    bool waited = false;
    bool released = false;
    MetaStockFile::SetStepHook([&](MetaStockFile::Step step, const QString &held) {
        if (step != MetaStockFile::Step::LockWaitBegins || held != path || waited)
            return;
        waited = true;
        released = other.Release();
    });
    writeTextDays(dir.path(), {20100107, 20100108, 20100109, 20100110, 20100111}, 60, usualFormat());
    MetaStockFile::SetStepHook({});
    EXPECT_TRUE(waited) << "the run did not wait for the other";
    if (!waited)
        released = other.Release();
    EXPECT_TRUE(released) << other.Said().toStdString();

    EXPECT_EQ(ReadFileBytes(path), dayLines({20100104, 20100105, 20100106}, "10.00")
                                       + dayLines({20100107, 20100108, 20100109, 20100110, 20100111}, "60.00"));
    EXPECT_TRUE(ReadFileBytes(dir.filePath(u"tk_ld/A.TXT.ld"_qs)).startsWith("20100111\r\n"));
}

// A file another run keeps past the wait is refused to writers and readers alike, naming the file,
// its folder and the holder; it keeps what that run stored. Readers share a file, and keep
// writers out while they read.
TEST(CQuoteTextFileTest, AFileHeldPastTheWaitIsRefusedNamingItsHolderAndReadersShareIt)
{
    if (TextWriterElsewhere::WriteWhenAsked())
        return;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"A.TXT"_qs);
    writeTextDays(dir.path(), {20100104, 20100105}, 10, usualFormat());
    QuoteListFields list;
    list.m_strTextFolder = dir.path();
    list.m_storeSymbols = QStringList{u"A"_qs};
    const QString file = u"A.TXT in the folder %1 "_qs.arg(dir.path());
    {
        TextWriterElsewhere other(dir.path(), {20100106}, 50);
        ASSERT_TRUE(other.Holds()) << other.Said().toStdString();
        LockWaitFor brief(std::chrono::milliseconds(100));
        CQuoteTextFile writer{usualFormat()};
        QString error;
        EXPECT_FALSE(writer.OpenForList(list, 0, error, false));
        EXPECT_TRUE(error.contains(file + other.Named())) << error.toStdString();
        EXPECT_FALSE(writer.WriteRecord(20100107, {}, 0, {}, 1, 1, 1, 1, 1, {}, {}, 0, 0, 0));
        writer.Finish(true);
        CQuoteTextFile reader{usualFormat()};
        EXPECT_FALSE(reader.OpenForReading(path));
        EXPECT_TRUE(reader.OpenFailure().contains(file + other.Named())) << reader.OpenFailure().toStdString();
        EXPECT_FALSE(reader.SplitFile(path, 1, 2));
        EXPECT_TRUE(reader.OpenFailure().contains(file + other.Named())) << reader.OpenFailure().toStdString();
        EXPECT_TRUE(other.Release()) << other.Said().toStdString();
    }
    EXPECT_EQ(ReadFileBytes(path), dayLines({20100104, 20100105}, "10.00") + dayLines({20100106}, "50.00"));
    EXPECT_TRUE(ReadFileBytes(dir.filePath(u"tk_ld/A.TXT.ld"_qs)).startsWith("20100106\r\n"));

    CQuoteTextFile first{usualFormat()};
    CQuoteTextFile second{usualFormat()};
    ASSERT_TRUE(first.OpenForReading(path));
    EXPECT_TRUE(second.OpenForReading(path));
    {
        LockWaitFor brief(std::chrono::milliseconds(100));
        CQuoteTextFile writer{usualFormat()};
        QString error;
        EXPECT_FALSE(writer.OpenForList(list, 0, error, false));
        EXPECT_TRUE(error.contains(file + u"is in use by process %1"_qs.arg(QCoreApplication::applicationPid())))
            << error.toStdString();
    }
    first.CloseReader();
    second.CloseReader();
    CQuoteTextFile writer{usualFormat()};
    QString error;
    ASSERT_TRUE(writer.OpenForList(list, 0, error, false)) << error.toStdString();
    writer.WriteRecord(20100107, {}, 0, {}, 1, 1, 1, 1, 100, {}, {}, 0, 0, 0);
    writer.Finish(true);
    EXPECT_TRUE(ReadFileBytes(path).endsWith(dayLines({20100107}, "1.00")));
}

} // namespace

namespace {

// A run storing days into the text file of security "A", in another process: this test program
// run again for the running test alone, which stops at a moment of its change until the test lets
// it go or kills it there: once its records are written, before the file is finished, or, when a
// day before the file's last one makes the file be sorted again, once the new file is written
// whole, before it takes the file's place.
class TextRewriterElsewhere
{
public:
    static constexpr char Variable[] = "CORVANE_TEST_TEXT_REWRITER";
    enum class Moment { RecordsWritten, CopyWritten };

    // In the second process: stores the days and answers true; false in the test's own.
    static bool RewriteWhenAsked()
    {
        const QStringList asked = qEnvironmentVariable(Variable).split(u'\n');
        if (asked.size() != 4)
            return false;
        std::optional<LockCallsFail> withoutLocks;
        if (asked[1] == u"without locks")
            withoutLocks.emplace(ENOLCK);
        const auto stop = [] {
            std::fputs("stopped\n", stdout);
            std::fflush(stdout);
            char line[16];
            if (!std::fgets(line, sizeof line, stdin))
                line[0] = 0;   // the test let go or ended: either way the writer goes on
        };
        const bool atCopy = asked[2] == u"copy";
        MetaStockFile::SetStepHook([&](MetaStockFile::Step step, const QString &path) {
            if (atCopy && step == MetaStockFile::Step::CopyWritten && path.endsWith(u"/A.TXT"_qs))
                stop();
        });
        CQuoteTextFile file{usualFormat()};
        if (!openSecurityA(file, asked[0]))
            return true;
        for (const QString &date : asked[3].split(u','))
            file.WriteRecord(date.toInt(), {}, 0, {}, 5, 5, 5, 5, 100, {}, {}, 0, 0, 0);
        if (!atCopy)
            stop();
        file.Finish(true);
        MetaStockFile::SetStepHook({});
        std::fputs("rewritten\n", stdout);
        return true;
    }

    TextRewriterElsewhere(const QString &folder, bool withLocks, Moment moment = Moment::CopyWritten,
                          const QList<int> &dates = {20100104})
        : m_child(Variable,
                  QStringList{folder, withLocks ? u"with locks"_qs : u"without locks"_qs,
                              moment == Moment::CopyWritten ? u"copy"_qs : u"records"_qs, datesText(dates)}
                      .join(u'\n'),
                  SecondTestProcess::Temporary::Own)
    {
    }

    // Whether it stopped with its new file written (waits for it to get there).
    bool Stopped() { return m_child.waitToSay("stopped\n"); }
    void Kill() { m_child.kill(); }
    // Lets it put its new file in the file's place and end.
    bool Release() { return m_child.end() && m_child.saidLine("rewritten"); }
    QString Said() { return m_child.said(); }

private:
    SecondTestProcess m_child;
};

// The new files writers left beside security A's file (the list of those named apart is none).
QStringList newFilesIn(const QString &folder)
{
    QStringList files = QDir(folder).entryList({u"A.TXT_new.*"_qs}, QDir::Files);
    files.removeAll(u"A.TXT_new.others"_qs);
    return files;
}

// A rewrite killed half-way leaves its new file, sorted and whole, beside the file it was to
// replace, and the file as it was. The next writer that takes the file alone (another rewrite,
// the next run storing it, a split) removes it: one is left at most, never one more at each stop.
TEST(CQuoteTextFileTest, TheNewFileOfARewriteKilledHalfWayGoesAtTheNextWriterOfTheFile)
{
    if (TextRewriterElsewhere::RewriteWhenAsked())
        return;
    const QByteArray sorted = dayLines({20100104}, "5.00") + dayLines({20100105, 20100106}, "10.00");
    const struct
    {
        const char *name;
        std::function<void(const QString &folder)> write;
        QByteArray days;
    } nextWriters[] = {
        {"the next run storing the file",
         [](const QString &folder) { writeTextDays(folder, {20100103}, 3, usualFormat()); },
         dayLines({20100103}, "3.00") + dayLines({20100105, 20100106}, "10.00")},
        {"a rewrite of the file",
         [](const QString &folder) { CQuoteTextFile(usualFormat()).RewriteFile(folder + u"/A.TXT"_qs); },
         dayLines({20100105, 20100106}, "10.00")},
        {"a split of the file",
         [](const QString &folder) { CQuoteTextFile(usualFormat()).SplitFile(folder + u"/A.TXT"_qs, 1, 2); },
         QByteArray(dayLines({20100105, 20100106}, "20.00")).replace(",100\r\n", ",50\r\n")},
    };
    for (const auto &next : nextWriters) {
        SCOPED_TRACE(next.name);
        QTemporaryDir dir;
        writeTextDays(dir.path(), {20100105, 20100106}, 10, usualFormat());
        // The first writer after two kills, to show the second rewrite took the first one's away.
        const int kills = &next == &nextWriters[0] ? 2 : 1;
        for (int kill = 0; kill < kills; ++kill) {
            TextRewriterElsewhere rewriter(dir.path(), true);
            ASSERT_TRUE(rewriter.Stopped()) << rewriter.Said().toStdString();
            rewriter.Kill();
            const QStringList left = newFilesIn(dir.path());
            ASSERT_EQ(left.size(), 1) << left.join(u' ').toStdString();
            EXPECT_EQ(ReadFileBytes(dir.filePath(left.first())), sorted);
        }
        EXPECT_EQ(ReadFileBytes(dir.filePath(u"A.TXT"_qs)), dayLines({20100105, 20100106}, "10.00"));
        next.write(dir.path());
        EXPECT_EQ(newFilesIn(dir.path()), QStringList());
        EXPECT_EQ(ReadFileBytes(dir.filePath(u"A.TXT"_qs)), next.days);
    }
}

// A run storing days into a file, killed at fixed moments of its change, leaves the file as it was
// or with whole days appended in order, each date once, and its last date never ahead of it; the
// same download run again then makes the file whole, with nothing left beside it.
TEST(CQuoteTextFileTest, ARunKilledAtAnyMomentLeavesTheFileWholeAndTheNextRunMendsIt)
{
    if (TextRewriterElsewhere::RewriteWhenAsked())
        return;
    using Moment = TextRewriterElsewhere::Moment;
    const QByteArray before = dayLines({20100105, 20100106}, "10.00");
    const QList<int> older{20100104, 20100105, 20100107};
    const QByteArray merged = dayLines({20100104, 20100105}, "5.00") + dayLines({20100106}, "10.00")
        + dayLines({20100107}, "5.00");
    const struct
    {
        const char *name;
        Moment moment;
        QList<int> dates;
        QByteArray killed, after;
        const char *lastDay;
    } cases[] = {
        {"older days written", Moment::RecordsWritten, older, before, merged, "20100107"},
        {"the sorted file written", Moment::CopyWritten, older, before, merged, "20100107"},
        {"newer days appended", Moment::RecordsWritten, {20100107, 20100108},
         before + dayLines({20100107, 20100108}, "5.00"), before + dayLines({20100107, 20100108}, "5.00"), "20100108"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"A.TXT"_qs);
        const QString lastDate = dir.filePath(u"tk_ld/A.TXT.ld"_qs);
        writeTextDays(dir.path(), {20100105, 20100106}, 10, usualFormat());
        {
            TextRewriterElsewhere run(dir.path(), true, c.moment, c.dates);
            ASSERT_TRUE(run.Stopped()) << run.Said().toStdString();
            run.Kill();
        }
        EXPECT_EQ(ReadFileBytes(path), c.killed);
        EXPECT_TRUE(ReadFileBytes(lastDate).startsWith("20100106\r\n"));
        writeTextDays(dir.path(), c.dates, 5, usualFormat());
        EXPECT_EQ(ReadFileBytes(path), c.after);
        EXPECT_TRUE(ReadFileBytes(lastDate).startsWith(QByteArray(c.lastDay) + "\r\n"));
        EXPECT_EQ(newFilesIn(dir.path()), QStringList());
        // Not killed, the run makes the file as the run again made it.
        QTemporaryDir whole;
        writeTextDays(whole.path(), {20100105, 20100106}, 10, usualFormat());
        EXPECT_TRUE(TextRewriterElsewhere(whole.path(), true, c.moment, c.dates).Release());
        EXPECT_EQ(ReadFileBytes(whole.filePath(u"A.TXT"_qs)), c.after);
    }
}

// Where the names of a writer's new files are taken (a program still has them open), the writer
// names its new file apart. Killed half-way, it leaves that file, which the next writer of the file
// finds and removes as it removes one named by its slot, once nobody has those open any more.
TEST(CQuoteTextFileTest, ANewFileNamedApartBecauseItsNameWasTakenGoesAtTheNextWriterOfTheFile)
{
    if (TextRewriterElsewhere::RewriteWhenAsked())
        return;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"A.TXT"_qs);
    writeTextDays(dir.path(), {20100105, 20100106}, 10, usualFormat());
    std::vector<std::unique_ptr<QFile>> openElsewhere;
    for (const int slot : {0, 1}) {
        openElsewhere.push_back(std::make_unique<QFile>(FileWrites::ReplacementName(path, slot)));
        ASSERT_TRUE(openElsewhere.back()->open(QIODevice::WriteOnly));
    }
    {
        TextRewriterElsewhere rewriter(dir.path(), true);
        ASSERT_TRUE(rewriter.Stopped()) << rewriter.Said().toStdString();
        rewriter.Kill();
    }
    const QByteArray sorted = dayLines({20100104}, "5.00") + dayLines({20100105, 20100106}, "10.00");
    const QStringList left = newFilesIn(dir.path());
    ASSERT_EQ(std::count_if(left.begin(), left.end(), [&](const QString &name) { return ReadFileBytes(dir.filePath(name)) == sorted; }), 1)
        << left.join(u' ').toStdString();
    openElsewhere.clear();

    writeTextDays(dir.path(), {20100107}, 7, usualFormat());
    EXPECT_EQ(QDir(dir.path()).entryList({u"A.TXT_*"_qs}, QDir::Files), QStringList());
    EXPECT_EQ(ReadFileBytes(path), dayLines({20100105, 20100106}, "10.00") + dayLines({20100107}, "7.00"));
}

// A new file beside the file whose writer still runs is left to it: where the file system keeps
// no locks the file's lock does not tell a writer under way, on this machine or another, from one
// that stopped, so no such file is removed there.
TEST(CQuoteTextFileTest, ANewFileIsLeftWhereNoLockTellsItsWriterIsGone)
{
    if (TextRewriterElsewhere::RewriteWhenAsked())
        return;
    QTemporaryDir dir;
    writeTextDays(dir.path(), {20100105, 20100106}, 10, usualFormat());
    LockCallsFail withoutLocks(ENOLCK);
    TextRewriterElsewhere running(dir.path(), false);
    ASSERT_TRUE(running.Stopped()) << running.Said().toStdString();
    const QStringList runnings = newFilesIn(dir.path());
    ASSERT_EQ(runnings.size(), 1);
    {
        TextRewriterElsewhere killed(dir.path(), false);
        ASSERT_TRUE(killed.Stopped()) << killed.Said().toStdString();
        killed.Kill();
    }
    ASSERT_EQ(newFilesIn(dir.path()).size(), 2);
    CQuoteTextFile(usualFormat()).RewriteFile(dir.filePath(u"A.TXT"_qs));
    writeTextDays(dir.path(), {20100107}, 7, usualFormat());
    EXPECT_EQ(newFilesIn(dir.path()).size(), 2);
    EXPECT_TRUE(newFilesIn(dir.path()).contains(runnings.first()));
    EXPECT_TRUE(running.Release()) << running.Said().toStdString();
    EXPECT_EQ(newFilesIn(dir.path()).size(), 1);
}

// A security's first file that cannot be written whole (the disk is full) is removed again:
// the next look finds no file, as before, rather than an empty one.
TEST(CQuoteTextFileTest, AFirstFileThatCannotBeWrittenIsNotLeftEmpty)
{
    const struct
    {
        const char *name;
        std::function<bool(const QString &path)> store;
    } firstStores[] = {
        {"a run's store",
         [](const QString &path) {
             QuoteListFields list;
             list.m_strTextFolder = QFileInfo(path).path();
             list.m_storeSymbols = QStringList{u"A"_qs};
             CTextFormat format = usualFormat();
             format.m_strStartLine = u"Date,Open,High,Low,Close,Volume"_qs;
             CQuoteTextFile file{format};
             QString error;
             if (!file.OpenForList(list, 0, error, false))
                 return false;
             file.WriteRecord(20100105, {}, 0, {}, 1, 1, 1, 1, 100, {}, {}, 0, 0, 0);
             file.Finish(true);
             return !file.m_writeFailed;
         }},
        {"a save of typed records",
         [](const QString &path) {
             CQuoteTextFile file{usualFormat()};
             if (!file.OpenReplacement(path))
                 return false;
             file.WriteRecord(20100105, {}, 0, {}, 1, 1, 1, 1, 100, {}, {}, 0, 0, 0);
             file.Finish(true);
             return !file.m_writeFailed;
         }},
    };
    for (const auto &first : firstStores) {
        SCOPED_TRACE(first.name);
        {
            SCOPED_TRACE("a disk whose writes fail");
            QTemporaryDir dir;
            const QString path = dir.filePath(u"Q/A.TXT"_qs);
            FileWrites::LimitForTesting(10);
            const bool stored = first.store(path);
            FileWrites::LimitForTesting(-1);
            EXPECT_FALSE(stored);
            EXPECT_FALSE(QFileInfo::exists(path));
            EXPECT_EQ(QDir(dir.filePath(u"Q"_qs)).entryList(QDir::Files), QStringList());
            ASSERT_TRUE(first.store(path));
            EXPECT_TRUE(ReadFileBytes(path).endsWith(dayLines({20100105}, "1.00")));
        }
        SmallDisk disk(64);
        if (!disk.IsMounted())
            continue;
        SCOPED_TRACE("a full disk");
        const QString path = disk.Path() + u"/A.TXT"_qs;
        ASSERT_TRUE(disk.Fill());
        EXPECT_FALSE(first.store(path));
        EXPECT_FALSE(QFileInfo::exists(path));
        disk.Free();
        ASSERT_TRUE(first.store(path));
        EXPECT_TRUE(ReadFileBytes(path).endsWith(dayLines({20100105}, "1.00")));
    }
}

} // namespace

namespace {

// Files of one day for every security, the symbol in column 7.
CTextFormat dayFormat()
{
    CTextFormat format = usualFormat();
    format.m_strFileName = u"<DATE>.txt"_qs;
    format.m_bSymbol = 1;
    format.m_strSymbol = u"7"_qs;
    return format;
}

// Stores security A's day into the folder's file of that day, as a download stores a history
// into files of one day; false when it was not stored.
bool storeDay(const QString &folder, int date, double close)
{
    CQuoteTextFile file{dayFormat()};
    if (!file.OpenForSymbol(folder + u'/' + QString::number(date) + u".TXT"_qs))
        return false;
    file.WriteRecord(date, {}, 0, {}, close, close, close, close, 100, {}, u"A"_qs, 0, 0, 0);
    file.Finish(true);
    return !file.m_writeFailed;
}

QByteArray dayOfA(int date, const char *close)
{
    return QByteArray::number(date) + ',' + close + ',' + close + ',' + close + ',' + close + ",100,A\r\n";
}

// A run storing security A's day into the folder's file of that day, in another process, that
// stops once it has written the widened span of A's stored days beside the span it widens, before
// that takes the span's place, until the test lets it go or kills it there.
class DayStorerElsewhere
{
public:
    static constexpr char Variable[] = "CORVANE_TEST_DAY_STORER";

    // In the second process: stores the day and answers true; false in the test's own.
    static bool StoreWhenAsked()
    {
        const QStringList asked = qEnvironmentVariable(Variable).split(u'\n');
        if (asked.size() != 2)
            return false;
        MetaStockFile::SetStepHook([](MetaStockFile::Step step, const QString &path) {
            if (step != MetaStockFile::Step::CopyWritten || !path.endsWith(u"/tk_ld/A.dates"_qs))
                return;
            std::fputs("stopped\n", stdout);
            std::fflush(stdout);
            char line[16];
            if (!std::fgets(line, sizeof line, stdin))
                line[0] = 0;   // the test let go or ended: either way the writer goes on
        });
        const bool stored = storeDay(asked[0], asked[1].toInt(), 4);
        MetaStockFile::SetStepHook({});
        std::fputs(stored ? "stored\n" : "not stored\n", stdout);
        return true;
    }

    DayStorerElsewhere(const QString &folder, int date)
        : m_child(Variable, folder + u'\n' + QString::number(date), SecondTestProcess::Temporary::Own)
    {
    }

    bool Stopped() { return m_child.waitToSay("stopped\n"); }
    void Kill() { m_child.kill(); }
    bool Release() { return m_child.end() && m_child.saidLine("stored"); }
    QString Said() { return m_child.said(); }

private:
    SecondTestProcess m_child;
};

// Two runs that store one security into files of different days at the same time each widen the
// span of its stored days the other left, as one change under the span's lock: the span never
// ends narrower than what they stored, so storing those days again changes each day's line rather
// than adding a second one.
TEST(CQuoteTextFileTest, RunsStoringASecurityIntoFilesOfOtherDaysKeepEachOnesDaysInItsSpan)
{
    if (DayStorerElsewhere::StoreWhenAsked())
        return;
    QTemporaryDir dir;
    ASSERT_TRUE(storeDay(dir.path(), 20100105, 5));
    DayStorerElsewhere older(dir.path(), 20100104);
    ASSERT_TRUE(older.Stopped()) << older.Said().toStdString();

    // This run waits for the span the other is writing; once it waits, the other is let go.
    LockWaitFor patient(std::chrono::minutes(2));
    const QString span = dir.filePath(u"tk_ld/A.dates"_qs);
    bool waited = false;
    bool released = false;
    MetaStockFile::SetStepHook([&](MetaStockFile::Step step, const QString &path) {
        if (step != MetaStockFile::Step::LockWaitBegins || path != span || waited)
            return;
        waited = true;
        released = older.Release();
    });
    const bool stored = storeDay(dir.path(), 20100106, 6);
    MetaStockFile::SetStepHook({});
    EXPECT_TRUE(stored);
    EXPECT_TRUE(waited) << "the run did not wait for the other's span";
    if (!waited)
        released = older.Release();
    EXPECT_TRUE(released) << older.Said().toStdString();

    for (const int date : {20100104, 20100105, 20100106})
        ASSERT_TRUE(storeDay(dir.path(), date, 7));
    for (const int date : {20100104, 20100105, 20100106}) {
        SCOPED_TRACE(date);
        EXPECT_EQ(ReadFileBytes(dir.filePath(QString::number(date) + u".TXT"_qs)), dayOfA(date, "7.00"));
    }
}

// A run killed while it widens the span leaves the span as it was, whole, and the day unstored;
// the next run storing the security removes what the killed one left and stores the day once.
TEST(CQuoteTextFileTest, ARunKilledWhileItWidensTheSpanLeavesItWhole)
{
    if (DayStorerElsewhere::StoreWhenAsked())
        return;
    QTemporaryDir dir;
    ASSERT_TRUE(storeDay(dir.path(), 20100105, 5));
    const QString span = dir.filePath(u"tk_ld/A.dates"_qs);
    const QByteArray before = ReadFileBytes(span);
    ASSERT_EQ(before, "20100105000000\r\n20100105000000\r\n");
    {
        DayStorerElsewhere older(dir.path(), 20100104);
        ASSERT_TRUE(older.Stopped()) << older.Said().toStdString();
        older.Kill();
    }
    EXPECT_EQ(ReadFileBytes(span), before);
    EXPECT_EQ(ReadFileBytes(dir.filePath(u"20100104.TXT"_qs)), QByteArray());

    for (const int date : {20100104, 20100104, 20100105})
        ASSERT_TRUE(storeDay(dir.path(), date, 7));
    EXPECT_EQ(ReadFileBytes(dir.filePath(u"20100104.TXT"_qs)), dayOfA(20100104, "7.00"));
    EXPECT_EQ(ReadFileBytes(dir.filePath(u"20100105.TXT"_qs)), dayOfA(20100105, "7.00"));
    EXPECT_EQ(ReadFileBytes(span), "20100104000000\r\n20100105000000\r\n");
    QStringList kept = QDir(dir.filePath(u"tk_ld"_qs)).entryList(QDir::Files);
    EXPECT_EQ(kept, (QStringList{u"20100104.TXT.index"_qs, u"20100104.TXT.ld"_qs, u"20100105.TXT.index"_qs, u"20100105.TXT.ld"_qs,
                                 u"A.dates"_qs, u"A.dates.kept"_qs, u"spans.kept"_qs}));
}

} // namespace

namespace {

// A file of names Windows-1252 holds keeps its bytes; a name it cannot hold turns the whole file,
// what it held before included, to UTF-8 behind the byte-order mark, through a new file that takes
// its place only when the writer finishes; every name reads back as it was written.
TEST(CQuoteTextFileTest, ANameWindows1252CannotHoldTurnsTheWholeFileToUtf8)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"ALL.TXT"_qs);
    CTextFormat format = usualFormat();
    format.m_strFileName = u"ALL.txt"_qs;
    format.m_strStartLine = u"Date,Open,High,Low,Close,Volume,Name"_qs;
    format.m_strEndLine = u"Ende"_qs;
    format.m_bName = 1;
    format.m_strName = u"7"_qs;
    const QByteArray western = "Date,Open,High,Low,Close,Volume,Name\r\n20240510,10.00,11.00,9.00,10.50,1000,M\xFCller\r\nEnde\r\n";
    {
        CQuoteTextFile writer(format);
        ASSERT_TRUE(writer.OpenForSymbol(path));
        writer.WriteRecord(20240510, {}, 0, {}, 10, 11, 9, 10.5, 1000, u"Müller"_qs, u"MU|MU"_qs, 0, 0, 0);
        writer.Finish(true);
    }
    ASSERT_EQ(ReadFileBytes(path), western);
    {
        CQuoteTextFile writer(format);
        ASSERT_TRUE(writer.OpenForSymbol(path));
        writer.WriteRecord(20240513, {}, 0, {}, 10, 11, 9, 10.5, 1000, u"Τράπεζα Πειραιώς"_qs, u"TPEIR|TPEIR"_qs, 0, 0, 0);
        writer.WriteRecord(20240513, {}, 0, {}, 10, 11, 9, 10.5, 1000, u"中国银行"_qs, u"3988|3988"_qs, 0, 0, 0);
        // Until the writer finishes, the file is as it was: one encoding, whole.
        EXPECT_EQ(ReadFileBytes(path), western);
        writer.Finish(true);
        EXPECT_FALSE(writer.m_writeFailed);
    }
    EXPECT_EQ(ReadFileBytes(path), "\xEF\xBB\xBF" + QString::fromUtf8("Date,Open,High,Low,Close,Volume,Name\r\n"
                                                                      "20240510,10.00,11.00,9.00,10.50,1000,Müller\r\n"
                                                                      "20240513,10.00,11.00,9.00,10.50,1000,Τράπεζα Πειραιώς\r\n"
                                                                      "20240513,10.00,11.00,9.00,10.50,1000,中国银行\r\nEnde\r\n")
                                                         .toUtf8());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{u"ALL.TXT"_qs});
    CQuoteTextFile reader(format);
    ASSERT_TRUE(reader.OpenForReading(path));
    QStringList names;
    QString date, time, open, high, low, close, volume, name, symbol;
    while (reader.ReadRecord(date, time, open, high, low, close, volume, name, symbol))
        names << name;
    EXPECT_EQ(names, (QStringList{u"Müller"_qs, u"Τράπεζα Πειραιώς"_qs, u"中国银行"_qs}));
}

} // namespace

namespace {

// The split tool on a file several securities share splits the security's lines alone and keeps
// every other line as it stands; where the lines do not say whose they are it splits nothing.
TEST(CQuoteTextFileTest, ASplitOfASharedFileSplitsTheSecuritysLinesAlone)
{
    QTemporaryDir dir;
    CTextFormat format = usualFormat();
    format.m_strFileName = u"ALL.txt"_qs;
    format.m_strEndLine = u"END"_qs;
    format.m_bName = format.m_bSymbol = 1;
    format.m_strName = u"7"_qs;
    format.m_strSymbol = u"8"_qs;
    const QString formatPath = dir.filePath(u"format.cfg"_qs);
    ASSERT_TRUE(format.Save(formatPath));
    const QString path = dir.filePath(u"ALL.TXT"_qs);
    const struct { const char *symbol; int date; } records[] = {{"ABC", 20240513}, {"XYZ", 20240510}, {"ABC", 20240514}};
    for (const auto &record : records) {
        CQuoteTextFile writer(format);
        ASSERT_TRUE(writer.OpenForSymbol(path));
        const QString text = QString::fromLatin1(record.symbol);
        writer.WriteRecord(record.date, {}, 0, {}, 10, 10, 10, 10, 1000, text + u", Inc"_qs, text + u'|' + text, 0, 0, 0);
        writer.Finish(true);
    }
    const QByteArray xyz = "20240510,10.00,10.00,10.00,10.00,1000,XYZ, Inc,XYZ\r\n";
    ASSERT_TRUE(MetaStockTools::SplitTextFile(u"ABC"_qs, u"ABC, Inc"_qs, dir.path(), formatPath, 1, 2, {}, {}));
    EXPECT_EQ(ReadFileBytes(path), "20240513,20.00,20.00,20.00,20.00,500,ABC, Inc,ABC\r\n" + xyz
                                       + "20240514,20.00,20.00,20.00,20.00,500,ABC, Inc,ABC\r\nEND\r\n");

    format.m_bName = format.m_bSymbol = 0;
    ASSERT_TRUE(format.Save(formatPath));
    const QByteArray before = ReadFileBytes(path);
    EXPECT_FALSE(MetaStockTools::SplitTextFile(u"ABC"_qs, u"ABC, Inc"_qs, dir.path(), formatPath, 1, 2, {}, {}));
    EXPECT_EQ(ReadFileBytes(path), before);
}

} // namespace

namespace {

// A security's file without a time column: a record of a stored day takes that day's place,
// whatever its time (the day's history has none, its snapshot quote the time of the quote), in
// the same opening or a later one; with a time column the time tells the records apart.
TEST(CQuoteTextFileTest, ARecordOfAStoredDayTakesItsPlaceWithoutATimeColumn)
{
    struct Case
    {
        const char *name;
        bool timeColumn;
        bool sameOpening;
        QByteArray expected;
    };
    const Case cases[] = {
        {"no time column, later opening", false, false, "20240510,2.00,2.00,2.00,2.00,100\r\n"},
        {"no time column, same opening", false, true, "20240510,2.00,2.00,2.00,2.00,100\r\n"},
        {"time column", true, false,
         "20240510,1.00,1.00,1.00,1.00,100,00:00\r\n20240510,2.00,2.00,2.00,2.00,100,16:00\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"AAPL.TXT"_qs);
        CTextFormat format = usualFormat();
        format.m_bTime = c.timeColumn;
        format.m_strTime = c.timeColumn ? u"7"_qs : QString();
        CQuoteTextFile file(format);
        ASSERT_TRUE(file.OpenForSymbol(path));
        file.WriteRecord(20240510, {}, 0, {}, 1, 1, 1, 1, 100, {}, u"AAPL"_qs, 0, 0, 0);
        if (!c.sameOpening) {
            file.Finish(true);
            ASSERT_TRUE(file.OpenForSymbol(path));
        }
        file.WriteRecord(20240510, {}, 160000, {}, 2, 2, 2, 2, 100, {}, u"AAPL"_qs, 0, 0, 0);
        file.Finish(true);
        EXPECT_EQ(ReadFileBytes(path), c.expected);
    }
}

} // namespace

namespace {

struct DaySecurity
{
    QString name;
    QString symbol;
    double close;
};

// The day's records of the securities, each file of one day opened once for them all, as a
// download stores a batch of histories; false when any was not stored.
bool storeDayBatch(const QString &path, const CTextFormat &format, int date, const QList<DaySecurity> &securities)
{
    CQuoteTextFile file{format};
    for (const DaySecurity &s : securities)
        file.BeginSecurityRecords(path, s.name, s.symbol, date, date);
    if (!file.OpenForSymbol(path))
        return false;
    for (const DaySecurity &s : securities)
        file.WriteRecord(date, {}, 0, {}, s.close, s.close, s.close, s.close, 100, s.name, s.symbol, 0, 0, 0);
    const bool finished = file.Finish(true);
    return finished && file.EndSecurityRecords().empty() && !file.m_writeFailed;
}

// A file of one day takes a record of each security of a batch in one opening: each is found by
// the text of its own column, however other securities' columns or its own name read, so that a
// day stored again stays once and a changed price takes its line's place.
TEST(CQuoteTextFileTest, ABatchStoredAgainIntoAFileOfOneDayFindsEachSecuritysLine)
{
    struct Case
    {
        const char *name;
        bool nameColumn;
        QString separator;
        QList<DaySecurity> securities;   // the second one's close changes in the last run
        QByteArray firstLines;
        QByteArray changedLines;
    };
    const Case cases[] = {
        {"symbols, one of them the volume's digits", false, u","_qs,
         {{{}, u"A"_qs, 1}, {{}, u"100"_qs, 2}, {{}, u"B"_qs, 3}},
         "20240510,1.00,1.00,1.00,1.00,100,A\r\n20240510,2.00,2.00,2.00,2.00,100,100\r\n"
         "20240510,3.00,3.00,3.00,3.00,100,B\r\n",
         "20240510,1.00,1.00,1.00,1.00,100,A\r\n20240510,9.00,9.00,9.00,9.00,100,100\r\n"
         "20240510,3.00,3.00,3.00,3.00,100,B\r\n"},
        {"names, one holding the separator and another's name", true, u","_qs,
         {{u"Alpha"_qs, u"A"_qs, 1}, {u"Alpha,Beta"_qs, u"AB"_qs, 2}, {u"Beta"_qs, u"B"_qs, 3}},
         "20240510,1.00,1.00,1.00,1.00,100,Alpha\r\n20240510,2.00,2.00,2.00,2.00,100,Alpha,Beta\r\n"
         "20240510,3.00,3.00,3.00,3.00,100,Beta\r\n",
         "20240510,1.00,1.00,1.00,1.00,100,Alpha\r\n20240510,9.00,9.00,9.00,9.00,100,Alpha,Beta\r\n"
         "20240510,3.00,3.00,3.00,3.00,100,Beta\r\n"},
        {"names with blanks, separated by semicolons", true, u";"_qs,
         {{u"Alpha Inc"_qs, u"A"_qs, 1}, {u"Alpha Inc;Beta"_qs, u"AB"_qs, 2}, {u"Beta Inc"_qs, u"B"_qs, 3}},
         "20240510;1.00;1.00;1.00;1.00;100;Alpha Inc\r\n20240510;2.00;2.00;2.00;2.00;100;Alpha Inc;Beta\r\n"
         "20240510;3.00;3.00;3.00;3.00;100;Beta Inc\r\n",
         "20240510;1.00;1.00;1.00;1.00;100;Alpha Inc\r\n20240510;9.00;9.00;9.00;9.00;100;Alpha Inc;Beta\r\n"
         "20240510;3.00;3.00;3.00;3.00;100;Beta Inc\r\n"},
        {"names Windows-1252 cannot hold: the file is UTF-8", true, u","_qs,
         {{u"Альфа"_qs, u"A"_qs, 1}, {u"Альфа,Бета"_qs, u"AB"_qs, 2}, {u"Бета"_qs, u"B"_qs, 3}},
         "\xEF\xBB\xBF" "20240510,1.00,1.00,1.00,1.00,100,Альфа\r\n20240510,2.00,2.00,2.00,2.00,100,Альфа,Бета\r\n"
         "20240510,3.00,3.00,3.00,3.00,100,Бета\r\n",
         "\xEF\xBB\xBF" "20240510,1.00,1.00,1.00,1.00,100,Альфа\r\n20240510,9.00,9.00,9.00,9.00,100,Альфа,Бета\r\n"
         "20240510,3.00,3.00,3.00,3.00,100,Бета\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"20240510.TXT"_qs);
        CTextFormat format = dayFormat();
        format.m_strChars = c.separator;
        format.DeriveSeparator();
        if (c.nameColumn) {
            format.m_bSymbol = 0;
            format.m_bName = 1;
            format.m_strName = u"7"_qs;
        }
        ASSERT_TRUE(storeDayBatch(path, format, 20240510, c.securities));
        ASSERT_EQ(ReadFileBytes(path), c.firstLines);
        ASSERT_TRUE(storeDayBatch(path, format, 20240510, c.securities));
        EXPECT_EQ(ReadFileBytes(path), c.firstLines);
        QList<DaySecurity> changed = c.securities;
        changed[1].close = 9;
        ASSERT_TRUE(storeDayBatch(path, format, 20240510, changed));
        EXPECT_EQ(ReadFileBytes(path), c.changedLines);
        // The batch in the other order: the last securities' lines are looked for first.
        std::reverse(changed.begin(), changed.end());
        ASSERT_TRUE(storeDayBatch(path, format, 20240510, changed));
        EXPECT_EQ(ReadFileBytes(path), c.changedLines);
    }
}

} // namespace
