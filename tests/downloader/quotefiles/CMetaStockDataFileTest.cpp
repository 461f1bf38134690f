#include "downloader/quotefiles/CMetaStockDataFile.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "platform/metastock/CMetaStockRecordReader.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "downloader/quotefiles/MetaStockMaintenance.h"

#include "MetaStockFolderCheck.h"
#include "tests/support/QtPrinters.h"

#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <limits>
#include <utility>

namespace {

// A folder with one daily security holding the given dates (close = date % 100).
struct Folder
{
    explicit Folder(const QList<int> &dates, int code = 1)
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

    Folder folder({20050102, 20050101, 20050101});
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
    Folder folder({20050103, 20050101, 20050102});
    const QString data = folder.dir.filePath(u"F1.DAT"_qs);
    QFile file(data);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    ASSERT_TRUE(QDir(folder.dir.path()).mkdir(u"DelFile"_qs));
    EXPECT_LT(folder.writer.SortRecords(), 0);
    EXPECT_LT(folder.writer.DeleteRecords(20050101, 20050101), 0);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before);
    file.close();
    EXPECT_EQ(folder.dates(), QList<int32_t>({20050103, 20050101, 20050102}));

    // Once the name is free the sort goes through.
    ASSERT_TRUE(QDir(folder.dir.path()).rmdir(u"DelFile"_qs));
    EXPECT_EQ(folder.writer.SortRecords(), 0);
    EXPECT_EQ(folder.dates(), QList<int32_t>({20050101, 20050102, 20050103}));
}

TEST(CMetaStockDataFileTest, DamagedRecordsDoNotEndACopy)
{
    // A record without a real date in the middle of the file: deleting a range and splitting
    // keep it as it stands and keep every record after it.
    Folder folder({20050101, 20050102, 20050103, 20050104});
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

TEST(CMetaStockDataFileTest, DeleteRecordsByDateAndTime)
{
    Folder folder({20050101, 20050102, 20050103, 20050104});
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
    Folder folder({20050101, 20050102});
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
    Folder folder(weeks, 2);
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

TEST(CMetaStockDataFileTest, TrimDropsTheOldestThousandAndTwo)
{
    QTemporaryDir dir;
    CMetaStockWriter writer;
    writer.CreateDirectory(dir.path(), false);
    writer.CreateSecurity(u"L"_qs, u"L"_qs, 1);
    MetaStockColumns c;
    c.resize(65500);
    QDate day(1920, 1, 1);
    for (int i = 0; i < 65500; ++i, day = day.addDays(1)) {
        c.dates[i] = day.toString(u"yyyyMMdd"_qs).toInt();
        c.close[i] = 1;
    }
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

} // namespace
