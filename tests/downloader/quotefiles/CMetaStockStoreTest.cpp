/*
 * Drives the store through whole download sessions and reads the result back from disk. A session
 * opens the entry folder once, then for each symbol calls OpenFolderFor, stores records or arrays,
 * and ends with FinishSecurity, where sorting and the removal of empty securities show their
 * effect. Opening a symbol again continues its stored data, so many tests run two rounds. Options
 * are set before the symbol is opened, those from the profile even before the store is
 * constructed. The writer inside the store is closed before CheckMetaStockFolder examines the
 * files.
 */
#include "downloader/base/TickhaulProfile.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CMetaStockStore.h"
#include "downloader/quotefiles/CMetaStockWriter.h"

#include "MetaStockFolderCheck.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Uses a new reader for every call, so the columns come from the files and not from anything the
// store remembers. Return codes are not checked here; a folder or symbol that cannot be read shows
// up in the caller's comparison.
MetaStockColumns readAll(const QString &folder, const QString &symbol)
{
    CMetaStockReader reader;
    reader.OpenDirectory(folder);
    reader.FindSecurity(symbol);
    reader.ReadAllRecords(1.0f);
    return reader.GetArrays();
}

// Day i counted from 1 January 2010 as a yyyyMMdd number: day(0) is 20100101 and day(5) is
// 20100106. Going through QDate keeps the numbers valid across a month's end, so day(31) is
// 20100201.
int day(int i) { return QDate(2010, 1, 1).addDays(i).toString(u"yyyyMMdd"_qs).toInt(); }

TEST(CMetaStockStoreTest, ChangesStoredDatesAndAppendsNewOnes)
{
    TestEnvironment env;
    const QString root = env.path() + u"/MS"_qs;
    CMetaStockStore store;
    ASSERT_TRUE(store.OpenEntryFolder(root, false));
    ASSERT_EQ(store.OpenFolderFor(u"AAPL"_qs, u"Apple"_qs), 0);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(store.StoreRecord(day(i), 0, 1, 1, 1, 1.0f, 1, 0), 0);
    store.FinishSecurity();
    // The second opening must pick up the stored security; LastDate then comes from its records.
    ASSERT_EQ(store.OpenFolderFor(u"AAPL"_qs, u"Apple"_qs), 0);
    EXPECT_EQ(store.LastDate(), day(2));
    // Days 0 to 2 are already stored and have their close changed from 1 to 2, days 3 to 9 are
    // appended. That gives 10 records, where plain appending would give 13.
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(store.StoreRecord(day(i), 0, 1, 1, 1, 2.0f, 1, 0), 0);
    store.FinishSecurity();
    const MetaStockColumns c = readAll(root, u"aapl"_qs);
    ASSERT_EQ(c.size(), 10);
    EXPECT_EQ(c.close, QList<float>(10, 2.0f));
    store.Writer().CloseDirectory();
    EXPECT_TRUE(CheckMetaStockFolder(root).isEmpty()) << CheckMetaStockFolder(root).join(u'\n').toStdString();
}

// A security is made only for records: one opened for an answer that brought none (a symbol the
// server does not know) is gone again when finished, while one that held records stays as it was.
TEST(CMetaStockStoreTest, ASecurityThatGetsNoRecordIsNotLeftBehind)
{
    TestEnvironment env;
    const QString root = env.path() + u"/MS"_qs;
    CMetaStockStore store;
    ASSERT_TRUE(store.OpenEntryFolder(root, false));
    ASSERT_EQ(store.OpenFolderFor(u"AAPL"_qs, u"Apple"_qs), 0);
    ASSERT_EQ(store.StoreRecord(day(0), 0, 1, 1, 1, 1.0f, 1, 0), 0);
    store.FinishSecurity();
    ASSERT_EQ(store.OpenFolderFor(u"NOSUCH"_qs, u"Unknown"_qs), 0);
    store.FinishSecurity();
    // An existing security that gets nothing new this time keeps its records.
    ASSERT_EQ(store.OpenFolderFor(u"AAPL"_qs, u"Apple"_qs), 0);
    store.FinishSecurity();
    store.Writer().CloseDirectory();

    CMetaStockReader reader;
    ASSERT_GE(reader.OpenDirectory(root), 0);
    EXPECT_FALSE(reader.HasSymbol(u"NOSUCH"_qs));
    EXPECT_TRUE(reader.HasSymbol(u"AAPL"_qs));
    // The second, empty round on AAPL must neither drop its one record nor add another.
    EXPECT_EQ(readAll(root, u"AAPL"_qs).size(), 1);
    EXPECT_TRUE(CheckMetaStockFolder(root).isEmpty()) << CheckMetaStockFolder(root).join(u'\n').toStdString();
}

TEST(CMetaStockStoreTest, AFailedSortWhenFinishingIsReported)
{
    // The sorted copy cannot be made (its name is taken by a folder).
    TestEnvironment env;
    const QString root = env.path() + u"/MS"_qs;
    CMetaStockStore store;
    ASSERT_TRUE(store.OpenEntryFolder(root, false));
    ASSERT_EQ(store.OpenFolderFor(u"AAPL"_qs, u"Apple"_qs), 0);
    // Day 2 before day 1 leaves the file out of order, so finishing has to sort. Each pass stores
    // a one-row set of columns built by a lambda called on the spot.
    for (int i : {2, 1})
        ASSERT_EQ(store.StoreArrays([i] {
            MetaStockColumns c;
            c.resize(1);
            c.dates[0] = day(i);
            c.close[0] = 1;
            return c;
        }()), 0);
    // Has to happen before FinishSecurity, which is where the sort runs.
    ASSERT_TRUE(QDir(root).mkdir(u"DelFile"_qs));
    // Errors are negative; the stores themselves returned 0, so this is the caller's one chance to
    // learn that the sort failed.
    EXPECT_LT(store.FinishSecurity(), 0);
}

TEST(CMetaStockStoreTest, OutOfOrderRecordsEndSorted)
{
    TestEnvironment env;
    const QString root = env.path() + u"/MS"_qs;
    CMetaStockStore store;
    ASSERT_TRUE(store.OpenEntryFolder(root, false));
    ASSERT_EQ(store.OpenFolderFor(u"X"_qs, QString()), 0);
    // Leaves gaps at days 1 and 3 for the second round to work with.
    for (int i : {0, 2, 4})
        store.StoreRecord(day(i), 0, 1, 1, 1, 1, 1, 0);
    store.FinishSecurity();
    ASSERT_EQ(store.OpenFolderFor(u"X"_qs, QString()), 0);
    // A missing day before the last stored one, then a change of a stored day: still sorted.
    store.StoreRecord(day(1), 0, 1, 1, 1, 5, 1, 0);
    // Day 2 is already stored, so this replaces its close of 1 with 6 and adds no row. Days 6 and
    // 5 after it are both new but arrive in reverse.
    store.StoreRecord(day(2), 0, 1, 1, 1, 6, 1, 0);
    store.StoreRecord(day(6), 0, 1, 1, 1, 7, 1, 0);
    store.StoreRecord(day(5), 0, 1, 1, 1, 8, 1, 0);
    store.FinishSecurity();
    const MetaStockColumns c = readAll(root, u"x"_qs);
    EXPECT_EQ(c.dates, QList<int32_t>({day(0), day(1), day(2), day(4), day(5), day(6)}));
    // Follows the sorted dates: day 4 keeps its 1 from the first round, and 8 comes before 7
    // because day 5 was stored after day 6.
    EXPECT_EQ(c.close, QList<float>({1, 5, 6, 1, 8, 7}));
    // Arrays with a day out of order end sorted too; after a failed opening they reach nothing.
    ASSERT_EQ(store.OpenFolderFor(u"X"_qs, QString()), 0);
    MetaStockColumns more;
    more.resize(2);
    more.dates = {day(8), day(7)};
    more.close = {9, 10};
    EXPECT_EQ(store.StoreArrays(more), 0);
    store.FinishSecurity();
    // The first six rows are the ones checked above; behind them days 7 and 8 must have changed
    // places.
    EXPECT_EQ(readAll(root, u"x"_qs).dates.mid(6), QList<int32_t>({day(7), day(8)}));
    EXPECT_EQ(store.OpenFolderFor(u"Missing Symbol"_qs, QString()), MsError::InvalidSymbol);
    more.dates = {day(9), day(10)};
    // Returns 0 although no security is open: such data is dropped without an error. The count
    // below stays at 6 + 2 = 8, not 10.
    EXPECT_EQ(store.StoreArrays(more), 0);
    store.FinishSecurity();
    EXPECT_EQ(readAll(root, u"x"_qs).size(), 8);
    store.Writer().CloseDirectory();
    EXPECT_TRUE(CheckMetaStockFolder(root).isEmpty()) << CheckMetaStockFolder(root).join(u'\n').toStdString();
}

// Unlike daily data, where a stored date is changed, an intraday record not later than the last
// stored one is skipped.
TEST(CMetaStockStoreTest, IntradayAppendsOnlyLaterRecords)
{
    TestEnvironment env;
    const QString root = env.path() + u"/MS"_qs;
    CMetaStockStore store;
    // The period is set before the symbol is opened, since opening is what creates the security.
    store.SetPeriodicity(CMetaStockStore::Intraday, 5);
    ASSERT_TRUE(store.OpenEntryFolder(root, false));
    ASSERT_EQ(store.OpenFolderFor(u"I"_qs, u"I"_qs), 0);
    store.StoreRecord(20100104, 93000, 1, 1, 1, 1, 1, 0);
    store.StoreRecord(20100104, 93500, 1, 1, 1, 1, 1, 0);
    store.FinishSecurity();
    ASSERT_EQ(store.OpenFolderFor(u"I"_qs, u"I"_qs), 0);
    // The last stored record is 93500. The same time does not count as new, 94000 does.
    EXPECT_FALSE(store.IsNewRecord(20100104, 93500));
    EXPECT_TRUE(store.IsNewRecord(20100104, 94000));
    // Reports success although the record is skipped, so a caller can pass a whole answer without
    // filtering it. The times read back hold 93000 once.
    EXPECT_EQ(store.StoreRecord(20100104, 93000, 1, 1, 1, 9, 1, 0), 0);
    store.StoreRecord(20100104, 94000, 1, 1, 1, 2, 1, 0);
    store.FinishSecurity();
    EXPECT_EQ(readAll(root, u"i"_qs).times, QList<int32_t>({93000, 93500, 94000}));
}

TEST(CMetaStockStoreTest, FullFoldersOverflowIntoNumberedFolders)
{
    TestEnvironment env;
    // Limits a folder to three securities. It is written before the store is constructed, which
    // already answers with this capacity on the next lines.
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_iMSFormat"_qs, 3);
    const QString root = env.path() + u"/MS"_qs;
    CMetaStockStore store;
    EXPECT_EQ(store.Capacity(), 3);
    ASSERT_TRUE(store.OpenEntryFolder(root, false));
    // A, B and C fill the first folder and D opens the second. The second A must be found in the
    // full first folder and not be made anew, and E joins D: three securities and two.
    for (const char *symbol : {"A", "B", "C", "D", "A", "E"}) {
        SCOPED_TRACE(symbol);
        ASSERT_EQ(store.OpenFolderFor(QString::fromLatin1(symbol), QString()), 0);
        store.StoreRecord(20100104, 0, 1, 1, 1, 1, 1, 0);
        store.FinishSecurity();
    }
    store.Writer().CloseDirectory();
    CMetaStockReader reader;
    ASSERT_EQ(reader.OpenDirectory(root), 0);
    EXPECT_EQ(reader.GetSecurityTotal(), 3);
    // The overflow folder is a sibling named by appending a number, MS1 beside MS, not a folder
    // inside it.
    ASSERT_EQ(reader.OpenDirectory(root + u"1"_qs), 0);
    EXPECT_EQ(reader.GetSecurityTotal(), 2);
    EXPECT_TRUE(reader.HasSymbol(u"e"_qs));

    EXPECT_EQ(store.OpenFolderFor(u"Missing Symbol"_qs, QString()), MsError::InvalidSymbol);
    EXPECT_FALSE(store.IsValid());
    // With no valid security open the record is dropped and 0 returned, as with arrays.
    EXPECT_EQ(store.StoreRecord(20100105, 0, 1, 1, 1, 1, 1, 0), 0);
}

TEST(CMetaStockStoreTest, FiveFieldOption)
{
    TestEnvironment env;
    // Set ahead of the store so that the security is created with five fields.
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_b5DataFields"_qs, 1);
    const QString root = env.path() + u"/MS"_qs;
    CMetaStockStore store;
    // With true as second argument securities go into subfolders by first letter, so msft ends up
    // in m.
    ASSERT_TRUE(store.OpenEntryFolder(root, true));
    ASSERT_EQ(store.OpenFolderFor(u"msft"_qs, u"Microsoft"_qs), 0);
    store.StoreRecord(20100104, 0, 1, 3, 1, 2, 100, 0);
    store.FinishSecurity();
    store.Writer().CloseDirectory();
    EXPECT_TRUE(QDir(root + u"/m"_qs).exists());
    // Five 4-byte fields make 20 bytes a record: 20 for the header and 20 for the one record.
    EXPECT_EQ(QFileInfo(root + u"/m/F1.DAT"_qs).size(), 40);
    EXPECT_TRUE(CheckMetaStockFolder(root + u"/m"_qs).isEmpty());
    EXPECT_EQ(readAll(root + u"/m"_qs, u"msft"_qs).high, QList<float>({3.0f}));
}

TEST(CMetaStockStoreTest, AFileOutOfDateOrderIsSortedBeforeADownloadAppends)
{
    // A file written in close order (its last record not its latest): the days a download
    // brings after that last record were appended again beside the ones stored.
    TestEnvironment env;
    const QString root = env.path() + u"/MS"_qs;
    {
        CMetaStockWriter writer;
        ASSERT_EQ(writer.CreateDirectory(root, false), 0);
        ASSERT_EQ(writer.CreateSecurity(u"X"_qs, u"X Corp"_qs, 1), 0);
        // Each close equals its day's index, so the rows left alone by the download can be
        // recognised afterwards.
        for (const int i : {5, 1, 3})
            ASSERT_EQ(writer.AppendRecord(day(i), 0, 1, 1, 1, float(i), 1, 0), 0);
        writer.CloseDirectory();
    }
    CMetaStockStore store;
    ASSERT_TRUE(store.OpenEntryFolder(root, false));
    ASSERT_EQ(store.OpenFolderFor(u"X"_qs, QString()), 0);
    // The last record in the file is day 3. Getting day 5 shows that opening goes by the latest
    // date.
    EXPECT_EQ(store.LastDate(), day(5));
    // Day 4 is new but falls between stored days, day 5 is stored and gets changed, day 6 is new
    // at the end. The closes 14, 15 and 16 mark what came from this round.
    for (const int i : {4, 5, 6})
        ASSERT_EQ(store.StoreRecord(day(i), 0, 1, 1, 1, float(10 + i), 1, 0), 0);
    store.FinishSecurity();
    store.Writer().CloseDirectory();
    const MetaStockColumns c = readAll(root, u"X"_qs);
    EXPECT_EQ(c.dates, (QList<int32_t>{day(1), day(3), day(4), day(5), day(6)}));
    EXPECT_EQ(c.close, (QList<float>{1, 3, 14, 15, 16}));

    // A file in order is read, not rewritten.
    const QString dataFile = root + u'/' + QDir(root).entryList({u"f1.dat"_qs}).value(0);
    // Taken after the writer was closed, so no earlier write can still move the time. QFileInfo
    // caches what it reads, hence a new object for the comparison below.
    const QDateTime written = QFileInfo(dataFile).lastModified();
    ASSERT_EQ(store.OpenFolderFor(u"X"_qs, QString()), 0);
    store.FinishSecurity();
    EXPECT_EQ(QFileInfo(dataFile).lastModified(), written);
}

} // namespace
