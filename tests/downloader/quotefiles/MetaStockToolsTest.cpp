/*
 * Exercises the price test, the security search, splitting, text conversion and the folder walk on
 * real files. Most tests build small MetaStock folders through makeFolder, run one tool on them
 * and compare its messages, hits or output files with values worked out from the bars. After a
 * split, CheckMetaStockFolder also confirms that index and data files still agree. Several tests
 * call makeFolder more than once on one folder, which adds securities to it, numbered in the order
 * of the calls.
 */
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CMetaStockSearch.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "downloader/quotefiles/CPriceDataTest.h"
#include "downloader/quotefiles/CTextFormat.h"
#include "downloader/quotefiles/MetaStockTools.h"

#include "MetaStockFolderCheck.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

struct Bar { int date; float open, high, low, close, volume; };

// The code sets the periodicity: 1 daily, 2 weekly, 3 monthly. An empty bar list leaves a security
// with an index entry and no records. A failed ASSERT leaves only this helper, and the calling
// test goes on.
void makeFolder(const QString &folder, const QString &symbol, const QList<Bar> &bars, int code = 1)
{
    CMetaStockWriter writer;
    ASSERT_EQ(writer.CreateDirectory(folder, false), 0);
    ASSERT_EQ(writer.CreateSecurity(symbol, symbol + u" Inc"_qs, code), 0);
    for (const Bar &b : bars)
        writer.AppendRecord(b.date, 0, b.open, b.high, b.low, b.close, b.volume, 0);
    writer.CloseDirectory();
}

// Keeps what the search reports. A hit is stored as "MSFT@a", with only the last part of the
// folder, so that expectations do not depend on the temporary path.
class RecordingView : public ISearchSecuritiesView
{
public:
    void SetTitle(const QString &) override {}
    void SetStatus(const QString &status, const QString &) override { statuses.append(status); }
    void AddHit(const QString &, const QString &symbol, const QString &folder) override
    {
        hits.append(symbol + u'@' + QDir(folder).dirName());
    }
    QStringList statuses, hits;
};

TEST(MetaStockToolsTest, PriceDataFindings)
{
    TestEnvironment env;
    const QString folder = env.path() + u"/MS"_qs;
    // The last bar (low 12, high 10, close 11) breaks all three price rules: its high is below
    // its close, so 1002 fires beside 1001 and 1003.
    makeFolder(folder, u"BAD"_qs, {{20100104, 0, 0, 0, 0, 0}, {20100105, 10, 10, 12, 9.5f, 5}, {20100106, 1, 2, 1, 1, -1},
                                   {20100107, 11, 10, 12, 11, 5}});
    CPriceDataTest test;
    ASSERT_TRUE(test.CheckSecurity(folder, u"BAD"_qs));
    EXPECT_EQ(test.m_kinds.count(1u), 1);
    // Five findings for record 1 (volume and the four prices are zero), two for record 2, one for
    // record 3 and three for record 4 make 11. The indexes used below follow from that order.
    ASSERT_EQ(test.m_messages.size(), 11);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(test.m_messages.at(8 + i).startsWith(u"Error: 100%1, Record #4"_qs.arg(i + 1))) << i;
    EXPECT_TRUE(test.m_messages.first().startsWith(u"Error: 1004, Record #1: Volume is zero. Date: "_qs));
    EXPECT_TRUE(test.m_messages.at(1).startsWith(u"Error: 1005, Record #1: Open price is zero. Date: "_qs));
    EXPECT_TRUE(test.m_messages.at(5).startsWith(u"Error: 1001, Record #2: Low price greater than High price."_qs));
    EXPECT_TRUE(test.m_messages.at(6).startsWith(u"Error: 1003, Record #2"_qs));
    EXPECT_TRUE(test.m_messages.at(7).startsWith(u"Error: 1004, Record #3: Volume price less than zero."_qs));
    EXPECT_EQ(test.m_names.first(), u"BAD ("_qs + folder + u')');
    QString error;
    EXPECT_FALSE(test.CheckSecurity(env.path() + u"/none"_qs, u"BAD"_qs, &error));
    EXPECT_FALSE(error.isEmpty());
    // With no symbol named, the check still succeeds on a folder that exists.
    EXPECT_TRUE(test.CheckSecurity(folder, QString()));
}

TEST(MetaStockToolsTest, SearchListsHitsAcrossFolders)
{
    TestEnvironment env;
    const QString root = env.path() + u"/root"_qs;
    // No bars are needed, as the search finds securities by their index entries.
    makeFolder(root + u"/a"_qs, u"MSFT"_qs, {});
    makeFolder(root + u"/b"_qs, u"MSFT"_qs, {});
    makeFolder(root + u"/c"_qs, u"MSXX"_qs, {});
    CMetaStockSearch search;
    RecordingView view;
    // SearchFirst gives the first hit and each SearchNext one more, until NameMissing says there
    // are none left. The symbol matches whatever its case.
    ASSERT_EQ(search.SearchFirst(u"msft"_qs, root, &view), 0);
    ASSERT_EQ(search.SearchNext(), 0);
    EXPECT_EQ(search.SearchNext(), MsError::NameMissing);
    EXPECT_EQ(view.hits, QStringList({u"MSFT@a"_qs, u"MSFT@b"_qs}));
    EXPECT_EQ(view.statuses.first(), u"Searching for sub folders... Please wait!"_qs);
    RecordingView pattern;
    int hits = 0;
    // Calling SearchFirst again on the same object starts a new search; the pattern takes MSFT
    // twice and MSXX once.
    for (int32_t r = search.SearchFirst(u"ms*"_qs, root, &pattern); r == 0; r = search.SearchNext())
        ++hits;
    EXPECT_EQ(hits, 3);
    search.m_bIncludeSubfolders = false;
    // The root holds no securities itself, so nothing is found without its subfolders. The view
    // may be null.
    EXPECT_EQ(search.SearchFirst(u"msft"_qs, root, nullptr), MsError::NameMissing);
}

TEST(MetaStockToolsTest, SplitAndConvert)
{
    TestEnvironment env;
    const QString folder = env.path() + u"/MS"_qs;
    makeFolder(folder, u"SPL"_qs, {{20100104, 10, 12, 8, 10, 100}, {20100105, 20, 22, 18, 20, 100}});
    makeFolder(folder + u"/US"_qs, u"SUB"_qs, {{20100104, 1, 1, 1, 1, 1}});
    QString error;
    ASSERT_TRUE(MetaStockTools::SplitSecurity(u"SPL"_qs, {}, folder, 2, 1, {}, {}, &error));
    EXPECT_FALSE(MetaStockTools::SplitSecurity(u"NONE"_qs, {}, folder, 2, 1, {}, {}, &error));
    EXPECT_EQ(error, u"The security symbol does not exist."_qs);
    // The split rewrites stored prices, so the folder must still be consistent afterwards.
    EXPECT_TRUE(CheckMetaStockFolder(folder).isEmpty());

    MetaStockTools::ConversionOptions options;
    options.metaStockFolder = folder;
    options.includeSubfolders = true;
    options.textFolder = env.path() + u"/Text"_qs;
    options.formatFile = env.path() + u"/none.cfg"_qs;   // defaults: "<SYMBOL>.txt", blank separated
    options.dateRange = true;
    options.startDate = 20100105;
    options.endDate = 20100131;
    const QStringList skipped = MetaStockTools::ConvertToText(options, {});
    EXPECT_TRUE(skipped.isEmpty()) << skipped.join(u'\n').toStdString();
    // A 2 for 1 split halves prices and doubles volume: 20, 22, 18, 20 and 100 become 10, 11, 9,
    // 10 and 200. The bar of 20100104 is before the start date and is left out.
    EXPECT_EQ(ReadFileBytes(options.textFolder + u"/SPL.TXT"_qs), QByteArray("20100105 10.00 11.00 9.00 10.00 200\r\n"));
    // The subfolder is repeated under the text folder. SUB's only bar lies before the date range,
    // yet its file is still expected.
    EXPECT_TRUE(QFile::exists(options.textFolder + u"/US/SUB.TXT"_qs));

    QDir().mkpath(folder + u"/empty"_qs);
    options.dateRange = false;
    // A folder without securities is returned as skipped, while the folders that were converted
    // are not listed.
    EXPECT_EQ(MetaStockTools::ConvertToText(options, {}), QStringList({folder + u"/empty"_qs}));
}

TEST(MetaStockToolsTest, WeeklyAndMonthlySecuritiesConvertWithTheirInterval)
{
    TestEnvironment env;
    const QString folder = env.path() + u"/MS"_qs;
    makeFolder(folder, u"DAY"_qs, {{20100104, 10, 12, 8, 10, 100}});
    makeFolder(folder, u"WEEK"_qs, {{20100108, 10, 12, 8, 10, 100}}, 2);
    makeFolder(folder, u"MONTH"_qs, {{20100129, 10, 12, 8, 10, 100}}, 3);
    CTextFormat format;
    format.SetDefaults();
    // The interval in the name shows which periodicity the conversion saw: d, w or m.
    format.m_strFileName = u"<SYMBOL>_<INTERVAL>.txt"_qs;
    ASSERT_TRUE(format.Save(env.path() + u"/interval.cfg"_qs));

    MetaStockTools::ConversionOptions options;
    options.metaStockFolder = folder;
    options.textFolder = env.path() + u"/Text"_qs;
    options.formatFile = env.path() + u"/interval.cfg"_qs;
    EXPECT_TRUE(MetaStockTools::ConvertToText(options, {}).isEmpty());
    QStringList written = QDir(options.textFolder).entryList(QDir::Files, QDir::Name);
    // Lowering the names makes the comparison independent of the case they were written in;
    // sorting must follow it, since the case can affect the order.
    for (QString &name : written)
        name = name.toLower();
    written.sort();
    EXPECT_EQ(written, (QStringList{u"day_d.txt"_qs, u"month_m.txt"_qs, u"week_w.txt"_qs}));
    // A weekly bar is a dated bar, written without a time of day.
    const QDir text(options.textFolder);
    // If no name matches, value(0) gives an empty string, so the checks below fail instead of
    // reading past the list's end.
    const QByteArray weekly = ReadFileBytes(text.filePath(text.entryList({u"*_[Ww].*"_qs}).value(0)));
    EXPECT_TRUE(weekly.startsWith("20100108")) << weekly.toStdString();
    EXPECT_FALSE(weekly.contains(':')) << weekly.toStdString();
}

TEST(MetaStockToolsTest, SplitTakesEverySecurityOfTheSymbol)
{
    // One symbol kept daily and weekly in one folder: the split changes the share, so both.
    TestEnvironment env;
    const QString folder = env.path() + u"/MS"_qs;
    makeFolder(folder, u"SPL"_qs, {{20100104, 10, 12, 8, 10, 100}});
    makeFolder(folder, u"SPL"_qs, {{20100108, 20, 22, 18, 20, 100}}, 2);
    QString error;
    // The symbol is given in lower case on purpose: SPL must be found all the same.
    ASSERT_TRUE(MetaStockTools::SplitSecurity(u"spl"_qs, {}, folder, 2, 1, {}, {}, &error)) << error.toStdString();
    CMetaStockReader reader;
    ASSERT_EQ(reader.OpenDirectory(folder), 0);
    // Both securities have the same symbol, so the data file's path tells them apart. Closes of 10
    // and 20 become 5 and 10, which proves that each was split, and split once.
    for (const auto &[file, close] : {std::pair{"f1.dat", 5.0f}, std::pair{"f2.dat", 10.0f}}) {
        SCOPED_TRACE(file);
        ASSERT_EQ(reader.FindSecurityByPath(folder + u'/' + QLatin1String(file)), 0);
        reader.ReadAllRecords(1.0f);
        EXPECT_EQ(reader.GetArrays().close, QList<float>{close});
    }
}

TEST(MetaStockToolsTest, PriceTestChecksTheEntryChosen)
{
    // Only the weekly security of the symbol has a zero volume.
    TestEnvironment env;
    const QString folder = env.path() + u"/MS"_qs;
    makeFolder(folder, u"TWO"_qs, {{20100104, 10, 12, 8, 10, 100}});
    makeFolder(folder, u"TWO"_qs, {{20100108, 10, 12, 8, 10, 0}}, 2);
    CPriceDataTest daily;
    // The symbol alone would fit both securities; the data file path selects one. f1.dat is the
    // daily security because it was created first.
    ASSERT_TRUE(daily.CheckSecurity(folder, u"TWO"_qs, nullptr, folder + u"/f1.dat"_qs));
    EXPECT_FALSE(daily.HasResults());
    CPriceDataTest weekly;
    ASSERT_TRUE(weekly.CheckSecurity(folder, u"TWO"_qs, nullptr, folder + u"/f2.dat"_qs));
    EXPECT_TRUE(weekly.HasResults());
}

} // namespace

namespace {

TEST(CollectSubfoldersTest, FollowsNoLinksSkipsDottedFoldersAndCollectsFiles)
{
    TestEnvironment env;
    const QDir root(env.path() + u"/walk"_qs);
    // A dot anywhere in a name leaves the folder out together with what is below it, so Old.2005/y
    // is missed as well as .hidden/c and a/.cache.
    for (const char *folder : {"a/b", "a/.cache", ".hidden/c", "Old.2005/y", "z"})
        ASSERT_TRUE(root.mkpath(QString::fromLatin1(folder)));
    // A link back up the tree would walk for ever if it were followed.
    ASSERT_TRUE(QFile::link(root.path(), root.filePath(u"a/b/loop"_qs)));
    QStringList folders;
    CollectSubfolders(root.path(), folders);
    // Each folder comes before its own subfolders, and the root is not in the list.
    EXPECT_EQ(folders, (QStringList{root.filePath(u"a"_qs), root.filePath(u"a/b"_qs), root.filePath(u"z"_qs)}));

    for (const char *name : {"z/F1.DAT", "z/f2.dat", "z/notes.txt"}) {
        QFile file(root.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    QStringList files;
    CollectFiles(root.filePath(u"z/*.dat"_qs), files);
    // The second call must add nothing: files already in the list are not collected twice. The
    // pattern takes F1.DAT and f2.dat alike and leaves notes.txt.
    CollectFiles(root.filePath(u"z/*.dat"_qs), files);
    EXPECT_EQ(files, (QStringList{root.filePath(u"z/F1.DAT"_qs), root.filePath(u"z/f2.dat"_qs)}));
}

} // namespace
