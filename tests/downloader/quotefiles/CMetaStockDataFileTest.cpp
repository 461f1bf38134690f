#include "downloader/quotefiles/CMetaStockDataFile.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "platform/metastock/CMetaStockRecordReader.h"
#include "platform/metastock/MetaStockFile.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "downloader/quotefiles/MetaStockMaintenance.h"

#include "MetaStockFolderCheck.h"
#include "platform/runtime/FileWrites.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SmallDisk.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

namespace {

// A folder with one daily security holding the given dates (close = date % 100).
struct DatedFolder
{
    explicit DatedFolder(const QList<int> &dates, int code = 1)
    {
        writer.CreateDirectory(dir.path(), false);
        writer.CreateSecurity(u"X"_qs, u"X"_qs, code);
        for (int date : dates)
            writer.AppendRecord(date, 0, 1, 2, 0.5f, float(date % 100), 1000, 0);
    }
    QList<int> dates()
    {
        CMetaStockReader reader;
        reader.OpenDirectory(dir.path());
        reader.FindSecurity(u"x"_qs);
        reader.ReadAllRecords(1.0f);
        return reader.GetArrays().dates;
    }
    QTemporaryDir dir;
    CMetaStockWriter writer;
};

TEST(CMetaStockDataFileTest, SortKeepsLastAddedOfEqualDates)
{
    MetaStockColumns c;
    c.dates = {20050102, 20050101, 20050101};
    c.times = {0, 0, 0};
    c.open = c.high = c.low = c.volume = c.openInterest = {1, 1, 1};
    c.close = {1, 2, 3};
    ASSERT_TRUE(SortColumns(c, true, true));
    EXPECT_EQ(c.dates, QList<int32_t>({20050101, 20050101, 20050102}));
    EXPECT_EQ(c.close, QList<float>({-1.0f, 3.0f, 1.0f}));

    DatedFolder folder({20050102, 20050101, 20050101});
    ASSERT_EQ(folder.writer.RemoveDuplicateRecords(), 0);
    EXPECT_EQ(folder.dates(), QList<int32_t>({20050101, 20050102}));
    folder.writer.CloseDirectory();
    EXPECT_TRUE(CheckMetaStockFolder(folder.dir.path()).isEmpty())
        << CheckMetaStockFolder(folder.dir.path()).join(u'\n').toStdString();
}

TEST(CMetaStockDataFileTest, FailedRewritesLeaveTheHistoryAsItWas)
{
    // The new file cannot be made (its name is taken by a folder): sorting, deleting and
    // splitting report the failure and the data file keeps every byte.
    DatedFolder folder({20050103, 20050101, 20050102});
    const QString data = folder.dir.filePath(u"F1.DAT"_qs);
    QFile file(data);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    ASSERT_TRUE(QDir(folder.dir.path()).mkdir(u"F1.DAT~"_qs));
    EXPECT_LT(folder.writer.SortRecords(), 0);
    EXPECT_LT(folder.writer.DeleteRecords(20050101, 20050101), 0);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    file.close();
    EXPECT_EQ(folder.dates(), QList<int32_t>({20050103, 20050101, 20050102}));

    // Once the name is free the sort goes through.
    ASSERT_TRUE(QDir(folder.dir.path()).rmdir(u"F1.DAT~"_qs));
    EXPECT_EQ(folder.writer.SortRecords(), 0);
    EXPECT_EQ(folder.dates(), QList<int32_t>({20050101, 20050102, 20050103}));
}

// A rewrite stopped in the middle of writing its new content over the data file's (made here by
// hand: the copy of the old content taken at the step before, put back beside a file half written
// over) is undone by whoever locks the file next, a reader included: the file holds its old
// records again. A copy cut short (its writer stopped before touching the file) is dropped and
// the file read as it is.
TEST(CMetaStockDataFileTest, ARewriteStoppedHalfWayIsUndoneByTheNextToLockTheFile)
{
    DatedFolder folder({20050101, 20050102, 20050103, 20050104});
    const QString data = folder.dir.filePath(u"F1.DAT"_qs);
    const QString journal = data + u'~';
    const QString kept = folder.dir.filePath(u"kept"_qs);
    const QByteArray old = ReadFileBytes(data);
    MetaStockFile::SetStepHook([&](MetaStockFile::Step step, const QString &path) {
        if (step == MetaStockFile::Step::CopyWritten && path == data)
            QFile::copy(journal, kept);
    });
    ASSERT_EQ(folder.writer.DeleteRecords(20050102, 20050103), 0);
    MetaStockFile::SetStepHook({});
    folder.writer.CloseDirectory();
    const QByteArray rewritten = ReadFileBytes(data);
    ASSERT_TRUE(QFile::exists(kept));
    ASSERT_FALSE(QFile::exists(journal));

    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "a whole copy" : "a copy cut short");
        QFile file(data);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The old records, the first two already written over with the new content's; or the
        // new content whole, which a copy cut short cannot have been followed by.
        file.write(whole ? rewritten.left(2 * 28) + old.mid(2 * 28) : rewritten);
        file.close();
        ASSERT_TRUE(QFile::copy(kept, journal));
        if (!whole) {
            ASSERT_TRUE(QFile::resize(journal, QFileInfo(journal).size() - 1));
        }
        EXPECT_EQ(folder.dates(), whole ? QList<int>({20050101, 20050102, 20050103, 20050104})
                                        : QList<int>({20050101, 20050104}));
        EXPECT_FALSE(QFile::exists(journal));
        EXPECT_EQ(ReadFileBytes(data), whole ? old : rewritten);
    }
}

TEST(CMetaStockDataFileTest, DamagedRecordsDoNotEndACopy)
{
    // A record without a real date in the middle of the file: deleting a range and splitting
    // keep it as it stands and keep every record after it.
    DatedFolder folder({20050101, 20050102, 20050103, 20050104});
    folder.writer.CloseDirectory();
    const QString data = folder.dir.filePath(u"F1.DAT"_qs);
    QFile file(data);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const int length = 28;
    file.seek(2 * length);                       // the second record's date
    file.write(QByteArray(4, '\0'));
    file.close();
    ASSERT_EQ(folder.writer.OpenDirectory(folder.dir.path()), 0);
    ASSERT_EQ(folder.writer.FindSecurity(u"X"_qs), 0);
    ASSERT_EQ(folder.writer.DeleteRecords(20050101, 20050101), 0);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.size(), 4 * length);          // header, the damaged record and two after it
    file.close();
    EXPECT_EQ(folder.dates(), QList<int32_t>({20050103, 20050104}));
}

TEST(CMetaStockDataFileTest, SortingKeepsDamagedRecords)
{
    // A record without a real date among records out of order: the sort keeps it as it stands
    // (ahead of the sorted ones) and counts it.
    DatedFolder folder({20050103, 20050101, 20050104, 20050102});
    folder.writer.CloseDirectory();
    const QString data = folder.dir.filePath(u"F1.DAT"_qs);
    QByteArray bytes = ReadFileBytes(data);
    bytes.replace(3 * 28, 4, QByteArray(4, '\0'));   // the third record's date
    QFile file(data);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    CMetaStockDataFile dataFile;
    dataFile.m_folder = folder.dir.path();
    dataFile.m_periodicity = u"D"_qs;
    dataFile.m_fieldsFixed = true;
    ASSERT_EQ(dataFile.Open(), 0);
    QString first, last;
    ASSERT_EQ(dataFile.SortRecords(first, last), 0);
    EXPECT_EQ(dataFile.m_damagedRecords, 1);
    dataFile.Close();
    const QByteArray sorted = ReadFileBytes(data);
    EXPECT_EQ(sorted.size(), 5 * 28);
    EXPECT_EQ(sorted.mid(28, 28), bytes.mid(3 * 28, 28));
    EXPECT_EQ(qFromLittleEndian<quint16>(sorted.constData() + 2), 5);
    EXPECT_EQ(folder.dates(), QList<int32_t>({20050101, 20050102, 20050103}));
    EXPECT_EQ(last, u"20050103"_qs);
}

TEST(CMetaStockDataFileTest, DeleteRecordsByDateAndTime)
{
    DatedFolder folder({20050101, 20050102, 20050103, 20050104});
    EXPECT_EQ(folder.writer.DeleteRecords(20050110, 20050120), MsError::DateMissing);
    EXPECT_EQ(folder.dates().size(), 4);
    ASSERT_EQ(folder.writer.DeleteRecords(20050103, 20050104), 0);
    EXPECT_EQ(folder.dates(), QList<int32_t>({20050101, 20050102}));
    folder.writer.CloseDirectory();
    EXPECT_TRUE(CheckMetaStockFolder(folder.dir.path()).isEmpty())
        << CheckMetaStockFolder(folder.dir.path()).join(u'\n').toStdString();

    QTemporaryDir dir;
    CMetaStockWriter writer;
    writer.CreateDirectory(dir.path(), false);
    writer.CreateIntradaySecurity(u"I"_qs, u"I"_qs, 5, 0, 0);
    for (int time : {93000, 93500, 94000})
        writer.AppendRecord(20050101, time, 1, 1, 1, 1, 1, 0);
    CMetaStockDataFile file;
    file.m_folder = dir.path();
    file.m_fieldCount = 8;
    file.m_periodicity = u"I"_qs;
    file.m_fileNumber = 0;
    writer.CloseDirectory();
    ASSERT_EQ(file.Open(), 0);
    ASSERT_EQ(file.DeleteRecords(20050101, 20050101, 93000, -1), 0);
    EXPECT_EQ(file.m_recordCount, 3);
    file.Close();
    const QByteArray data = ReadFileBytes(dir.filePath(u"F1.DAT"_qs));
    EXPECT_EQ(data.size(), 32 * 3);
    EXPECT_EQ(qFromLittleEndian<quint16>(data.constData() + 2), 3);
}

TEST(CMetaStockDataFileTest, SplitHalvesPricesAndDoublesVolume)
{
    DatedFolder folder({20050101, 20050102});
    ASSERT_EQ(folder.writer.SplitRecordsInRange(2, 1, 20050102, -1, true), 0);
    folder.writer.CloseDataFile();
    CMetaStockReader reader;
    reader.OpenDirectory(folder.dir.path());
    reader.FindSecurity(u"x"_qs);
    reader.ReadAllRecords(1.0f);
    const MetaStockColumns &c = reader.GetArrays();
    EXPECT_EQ(c.close, QList<float>({1.0f, 1.0f}));
    EXPECT_EQ(c.high, QList<float>({2.0f, 1.0f}));
    EXPECT_EQ(c.volume, QList<float>({1000.0f, 2000.0f}));
    reader.ReadAllRecords(0.5f);
    EXPECT_EQ(reader.GetArrays().volume, QList<float>());   // the read position is at the end
    // A factor scales prices, volume and open interest, never date and time.
    reader.FindSecurity(u"x"_qs);
    reader.ReadAllRecords(0.5f);
    EXPECT_EQ(reader.GetArrays().close, QList<float>({0.5f, 0.5f}));
    EXPECT_EQ(reader.GetArrays().volume, QList<float>({500.0f, 1000.0f}));
    EXPECT_EQ(reader.GetArrays().dates, QList<int32_t>({20050101, 20050102}));
}

TEST(CMetaStockDataFileTest, ChangeRecordKeepsHeaderAndSeeksGappyFiles)
{
    // Weekly records: a date that exists is found wherever it lies.
    QList<int> weeks;
    for (int i = 0; i < 600; ++i)
        weeks.append(QDate(2000, 1, 7).addDays(7 * i).toString(u"yyyyMMdd"_qs).toInt());
    DatedFolder folder(weeks, 2);
    ASSERT_EQ(folder.writer.ChangeRecord(weeks[450], -1, -1, -1, -1, -1, 99.0f, -1, -1), 0);
    ASSERT_EQ(folder.writer.AppendRecord(20200101, 0, 1, 1, 1, 1, 1, 0), 0);
    folder.writer.CloseDirectory();
    EXPECT_TRUE(CheckMetaStockFolder(folder.dir.path()).isEmpty())
        << CheckMetaStockFolder(folder.dir.path()).join(u'\n').toStdString();
    CMetaStockRecordReader records;
    records.SetFieldCount(7);
    ASSERT_EQ(records.Open(folder.dir.filePath(u"F1.DAT"_qs)), 0);
    EXPECT_EQ(records.GetRecordCount(), 601);
    EXPECT_GT(records.SeekDate(QString::number(weeks[450]), 0, false), 0);
    records.ReadNext();
    EXPECT_EQ(records.m_close, 99.0f);
    EXPECT_EQ(records.SeekDate(u"20000108"_qs, 0, false), 0);
    EXPECT_EQ(records.GetRemaining(), 601);
    EXPECT_EQ(records.SeekDate(u"20000108"_qs, 1, true), 28 * 2);
    EXPECT_EQ(records.SeekDate(u"20000108"_qs, 1, false), 28);

    // One record in a four-field file can be read.
    QTemporaryDir dir;
    CMetaStockWriter writer;
    writer.CreateDirectory(dir.path(), false);
    writer.CreateIntradaySecurity(u"T"_qs, u"T"_qs, 0, 0, 0);
    writer.AppendRecord(20050101, 93000, 0, 0, 0, 7.5f, 10, 0);
    writer.CloseDirectory();
    CMetaStockReader reader;
    ASSERT_EQ(reader.OpenDirectory(dir.path()), 0);
    ASSERT_EQ(reader.FindSecurity(u"t"_qs), 0);
    ASSERT_EQ(reader.GetRecordCount(), 1);
    reader.ReadNextRecord();
    EXPECT_EQ(reader.GetClose(), 7.5f);
    EXPECT_EQ(reader.GetTime(), 93000);
}

// Records of 65,500 days from the day on (which moves past them): a file at the trim mark.
MetaStockColumns daysUpToTheTrim(QDate &day)
{
    MetaStockColumns c;
    c.resize(65500);
    for (int i = 0; i < 65500; ++i, day = day.addDays(1)) {
        c.dates[i] = day.toString(u"yyyyMMdd"_qs).toInt();
        c.close[i] = 1;
    }
    return c;
}

TEST(CMetaStockDataFileTest, TrimDropsTheOldestThousandAndTwo)
{
    QTemporaryDir dir;
    CMetaStockWriter writer;
    writer.CreateDirectory(dir.path(), false);
    writer.CreateSecurity(u"L"_qs, u"L"_qs, 1);
    QDate day(1920, 1, 1);
    const MetaStockColumns c = daysUpToTheTrim(day);
    ASSERT_EQ(writer.AppendArrays(c), 0);
    ASSERT_EQ(writer.AppendRecord(day.toString(u"yyyyMMdd"_qs).toInt(), 0, 1, 1, 1, 1, 1, 0), 0);
    writer.CloseDirectory();
    const QByteArray data = ReadFileBytes(dir.filePath(u"F1.DAT"_qs));
    EXPECT_EQ(data.size() / 28 - 1, 64498 + 1);
    EXPECT_EQ(qFromLittleEndian<quint16>(data.constData() + 2), 64500);
}

} // namespace

namespace {

TEST(CMetaStockDataFileTest, BulkReadAgreesWithSingleRecords)
{
    // Signs, zeros of both signs, tiny, huge and unstorable values, read both ways.
    const float values[] = {-2.5f, 0.0f, -0.0f, 1e-30f, 3e38f, std::numeric_limits<float>::infinity(), 10.5f};
    QTemporaryDir dir;
    CMetaStockWriter writer;
    ASSERT_EQ(writer.CreateDirectory(dir.path(), false), 0);
    ASSERT_EQ(writer.CreateSecurity(u"V"_qs, u"V"_qs, 1), 0);
    int date = 20050101;
    for (float v : values)
        ASSERT_EQ(writer.AppendRecord(date++, 0, v, -v, v, v, v, v), 0);
    writer.CloseDirectory();
    CMetaStockReader reader;
    ASSERT_EQ(reader.OpenDirectory(dir.path()), 0);
    ASSERT_EQ(reader.FindSecurity(u"v"_qs), 0);
    reader.ReadAllRecords(1.0f);
    const MetaStockColumns bulk = reader.GetArrays();
    ASSERT_EQ(bulk.size(), qsizetype(std::size(values)));
    ASSERT_EQ(reader.FindSecurity(u"v"_qs), 0);
    for (qsizetype i = 0; i < bulk.size(); ++i) {
        SCOPED_TRACE(values[i]);
        reader.ReadNextRecord();
        EXPECT_EQ(bulk.dates[i], reader.GetDate());
        for (auto [a, b] : {std::pair{bulk.open[i], reader.GetOpen()}, {bulk.high[i], reader.GetHigh()},
                            {bulk.close[i], reader.GetClose()}, {bulk.volume[i], reader.GetVolume()}})
            EXPECT_EQ(QByteArray::fromRawData(reinterpret_cast<const char *>(&a), 4).toHex(),
                      QByteArray::fromRawData(reinterpret_cast<const char *>(&b), 4).toHex());
    }
    EXPECT_EQ(bulk.open[0], -2.5f);
    EXPECT_EQ(bulk.high[0], 2.5f);
    EXPECT_EQ(bulk.close[4], 0.0f);       // 2^127 and more cannot be stored
    EXPECT_EQ(bulk.close[5], 0.0f);       // an infinity stores as exponent byte 1 and reads as 0
}

// A disk with this many bytes left for the life of the object.
struct WriteLimit
{
    explicit WriteLimit(int64_t bytes) { FileWrites::LimitForTesting(bytes); }
    ~WriteLimit() { FileWrites::LimitForTesting(-1); }
};

int dayAfter(int date, int days)
{
    return QDate::fromString(QString::number(date), u"yyyyMMdd"_qs).addDays(days).toString(u"yyyyMMdd"_qs).toInt();
}

// The file is whole: a length of whole records, a header that counts them, and every record
// one of those sent, in order.
void expectWholeFile(const QString &folder, const QList<int> &sent)
{
    const QByteArray data = ReadFileBytes(folder + u"/F1.DAT"_qs);
    EXPECT_EQ(data.size() % 28, 0);
    EXPECT_EQ(qFromLittleEndian<quint16>(data.constData() + 2), data.size() / 28);
    CMetaStockReader reader;
    reader.OpenDirectory(folder);
    reader.FindSecurity(u"x"_qs);
    reader.ReadAllRecords(1.0f);
    EXPECT_EQ(reader.GetArrays().dates, sent);
    EXPECT_TRUE(CheckMetaStockFolder(folder).isEmpty()) << CheckMetaStockFolder(folder).join(u'\n').toStdString();
}

TEST(CMetaStockDataFileTest, AFailedAppendLeavesNoPartialRecord)
{
    // One append and one gathered batch meet a disk with room for part of a record: each
    // reports the disk full, and the appends after it land where they belong.
    DatedFolder folder({20050103, 20050104});
    QList<int> sent{20050103, 20050104};
    {
        const WriteLimit limit(10);
        EXPECT_EQ(folder.writer.AppendRecord(20050105, 0, 1, 2, 0.5f, 5, 1000, 0), MsError::DiskFull);
    }
    ASSERT_EQ(folder.writer.AppendRecord(20050106, 0, 1, 2, 0.5f, 6, 1000, 0), 0);
    sent << 20050106;
    {
        const WriteLimit limit(40);
        folder.writer.BeginAppends();
        for (int date : {20050107, 20050108, 20050109})
            EXPECT_EQ(folder.writer.AppendRecord(date, 0, 1, 2, 0.5f, 7, 1000, 0), 0);
        EXPECT_EQ(folder.writer.EndAppends(), MsError::DiskFull);
    }
    ASSERT_EQ(folder.writer.AppendRecord(20050110, 0, 1, 2, 0.5f, 10, 1000, 0), 0);
    sent << 20050110;
    folder.writer.CloseDirectory();
    expectWholeFile(folder.dir.path(), sent);
}

TEST(CMetaStockDataFileTest, AppendsOnAFullDiskStopAtTheLastWholeRecord)
{
    SmallDisk disk(64);
    SKIP_WITHOUT_SMALL_DISK(disk);
    CMetaStockWriter writer;
    ASSERT_EQ(writer.CreateDirectory(disk.Path(), false), 0);
    ASSERT_EQ(writer.CreateSecurity(u"X"_qs, u"X"_qs, 1), 0);
    QList<int> sent;
    int date = 20000103;
    for (int i = 0; i < 3; ++i, date = dayAfter(date, 1)) {
        ASSERT_EQ(writer.AppendRecord(date, 0, 1, 2, 0.5f, 1, 1000, 0), 0);
        sent << date;
    }
    ASSERT_TRUE(disk.Fill());
    // The data file's last page takes records until one fits only in part.
    int32_t result = 0;
    for (int i = 0; i < 400 && result == 0; ++i, date = dayAfter(date, 1)) {
        result = writer.AppendRecord(date, 0, 1, 2, 0.5f, 1, 1000, 0);
        if (result == 0)
            sent << date;
    }
    EXPECT_EQ(result, MsError::DiskFull);
    disk.Free();
    for (int i = 0; i < 3; ++i, date = dayAfter(date, 1)) {
        ASSERT_EQ(writer.AppendRecord(date, 0, 1, 2, 0.5f, 1, 1000, 0), 0);
        sent << date;
    }
    writer.CloseDirectory();
    expectWholeFile(disk.Path(), sent);
}

TEST(CMetaStockDataFileTest, AFileThatCannotBeTrimmedTakesNoMoreRecords)
{
    // Its count stands at the trim mark and the rewrite cannot be made (a folder holds the
    // copy's name): the append is refused rather than let the 16-bit count run on and wrap.
    DatedFolder folder({});
    QDate day(1920, 1, 1);
    const MetaStockColumns c = daysUpToTheTrim(day);
    ASSERT_EQ(folder.writer.AppendArrays(c), 0);
    ASSERT_TRUE(QDir(folder.dir.path()).mkdir(u"F1.DAT~"_qs));
    EXPECT_LT(folder.writer.AppendRecord(day.toString(u"yyyyMMdd"_qs).toInt(), 0, 1, 1, 1, 1, 1, 0), 0);
    folder.writer.CloseDirectory();
    const QByteArray data = ReadFileBytes(folder.dir.filePath(u"F1.DAT"_qs));
    EXPECT_EQ(data.size() / 28, 65501);
    EXPECT_EQ(qFromLittleEndian<quint16>(data.constData() + 2), 65501);
}

TEST(CMetaStockDataFileTest, ARewriteCarriesItsCountIntoTheCopy)
{
    // The disk takes the copy of the old content (with its 16-byte closing mark) and not one
    // byte more: the count must already be in the content that replaces the file's, not written
    // into the file afterwards.
    DatedFolder folder({20050101, 20050102, 20050103, 20050104});
    {
        const WriteLimit limit(5 * 28 + 16);
        ASSERT_EQ(folder.writer.DeleteRecords(20050101, 20050101), 0);
    }
    folder.writer.CloseDirectory();
    const QByteArray data = ReadFileBytes(folder.dir.filePath(u"F1.DAT"_qs));
    EXPECT_EQ(data.size(), 4 * 28);
    EXPECT_EQ(qFromLittleEndian<quint16>(data.constData() + 2), 4);
}

} // namespace
