// Damaged or hostile MetaStock folders: a reader refuses or clamps and reports, never invents
// securities or values, and never changes the files it reads.
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "platform/metastock/CMetaStockFolder.h"
#include "platform/metastock/CMetaStockRecordReader.h"
#include "platform/metastock/MetaStockErrors.h"
#include "platform/metastock/MetaStockFields.h"

#include "tests/support/FileBytes.h"
#include "tests/support/QtPrinters.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A folder of `count` daily securities written by the writer, with a fingerprint of its files.
struct WrittenFolder
{
    explicit WrittenFolder(int count)
    {
        CMetaStockWriter writer;
        writer.CreateDirectory(dir.path(), false);
        for (int i = 0; i < count; ++i) {
            const QString symbol = u"S"_qs + QString::number(i);
            writer.CreateSecurity(symbol, symbol, 1);
            for (int date : {20050103, 20050104, 20050105})
                writer.AppendRecord(date, 0, 1, 2, 0.5f, 1.5f, 1000, 0);
        }
        writer.CloseDirectory();
    }
    QString path(const QString &name) const { return dir.filePath(name); }
    // Puts a little-endian count at an offset of an index file.
    void setCount(const QString &name, int offset, uint32_t value, int width)
    {
        QByteArray bytes = bytesOf(path(name));
        if (bytes.size() < offset + width)
            bytes.resize(offset + width, '\0');
        if (width == 2)
            qToLittleEndian<quint16>(quint16(value), bytes.data() + offset);
        else
            qToLittleEndian<quint32>(value, bytes.data() + offset);
        writeBytes(path(name), bytes);
    }
    QByteArray fingerprint() const
    {
        QCryptographicHash hash(QCryptographicHash::Sha1);
        for (const QFileInfo &info : QDir(dir.path()).entryInfoList(QDir::Files, QDir::Name)) {
            hash.addData(info.fileName().toUtf8());
            hash.addData(bytesOf(info.filePath()));
        }
        return hash.result();
    }
    QTemporaryDir dir;
};

TEST(MetaStockHostileInputTest, IndexCountsBeyondTheFileAreRefusedOrClamped)
{
    struct Case { const char *name; int securities; const char *file; int offset; int width; uint32_t count;
                  int32_t result; int rows; };
    const Case cases[] = {
        // XMASTER: a count the file cannot hold refuses the folder, whatever its sign.
        {"xmaster 2^30", 300, "XMASTER", 10, 4, 0x40000000u, MsError::InvalidFile, 0},
        {"xmaster int max", 300, "XMASTER", 10, 4, 0x7fffffffu, MsError::InvalidFile, 0},
        {"xmaster negative", 300, "XMASTER", 10, 4, 0x80000000u, MsError::InvalidFile, 0},
        // EMASTER and MASTER: the records that exist load, and the damage is reported.
        {"emaster 65535 over 4", 4, "EMASTER", 0, 2, 65535u, MsError::InvalidFile, 4},
        {"master 65535 over 4", 4, "MASTER", 0, 4, 0x0000FFFFu, MsError::InvalidFile, 4},
        {"emaster as written", 4, "EMASTER", 0, 2, 4u, 0, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WrittenFolder folder(c.securities);
        if (QString::fromLatin1(c.file) == u"MASTER")
            QFile::remove(folder.path(u"EMASTER"_qs));
        folder.setCount(QString::fromLatin1(c.file), c.offset, c.count, c.width);
        const QByteArray before = folder.fingerprint();
        CMetaStockFolder index;
        EXPECT_EQ(index.LoadIndex(folder.dir.path()), c.result);
        EXPECT_EQ(index.RowCount(), c.rows);
        for (int row = 0; row < index.RowCount(); ++row)
            EXPECT_EQ(index.Symbols().at(row), u"S"_qs + QString::number(row));
        EXPECT_EQ(folder.fingerprint(), before);
    }
}

TEST(MetaStockHostileInputTest, NumbersAreAlwaysFinite)
{
    // Exponent byte 1 is about 2^-128: zero, never the infinity or NaN that wrapping gave.
    const uint8_t mbf[][4] = {{0, 0, 0, 1}, {0xFF, 0xFF, 0x7F, 1}, {0xFF, 0xFF, 0xFF, 1}, {0, 0, 0x80, 0}};
    for (const auto &m : mbf)
        EXPECT_EQ(MetaStockFields::MbfToIeee(m), 0.0f);
    const uint8_t largest[4] = {0xFF, 0xFF, 0x7F, 0xFF};
    EXPECT_TRUE(std::isfinite(MetaStockFields::MbfToIeee(largest)));

    // Stored dates that are no date read as 0, never as a wrapped or negative number.
    for (double stored : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                          3e38, -5.0, -0.5, 1e12})
        EXPECT_EQ(MetaStockFields::StoredDateValueToInt(stored), 0) << stored;
    EXPECT_EQ(MetaStockFields::StoredDateValueToInt(-1.0), -1);
    EXPECT_EQ(MetaStockFields::StoredDateValueToInt(1050103.0), 20050103);
}

TEST(MetaStockHostileInputTest, RecordsWithoutARealDateOrTimeAreLeftOutAndCounted)
{
    WrittenFolder folder(1);
    const QString data = folder.path(u"F1.DAT"_qs);
    QByteArray bytes = bytesOf(data);
    const int length = 28;                      // seven fields of a daily record
    ASSERT_EQ(bytes.size(), 4 * length);        // the header record and three records
    // The second record's date becomes 2^126 (exponent byte 0xFF), the third's a NaN-like wrap.
    const char huge[4] = {0, 0, 0, char(0xFF)};
    const char wrap[4] = {char(0xFF), char(0xFF), char(0xFF), 1};
    bytes.replace(2 * length, 4, QByteArray(huge, 4));
    bytes.replace(3 * length, 4, QByteArray(wrap, 4));
    writeBytes(data, bytes);

    CMetaStockRecordReader reader;
    reader.SetFieldCount(7);
    reader.SetPeriodicity(u"D"_qs);
    ASSERT_EQ(reader.Open(data), 0);
    MetaStockColumns columns;
    columns.resize(reader.GetRecordCount());
    const int read = reader.ReadRecords(reader.GetRecordCount(), columns, 0, 1.0f);
    ASSERT_EQ(read, 1);
    EXPECT_EQ(columns.dates[0], 20050103);
    EXPECT_EQ(reader.DamagedRecords(), 2);
    reader.Close();
    EXPECT_EQ(bytesOf(data), bytes);
}

TEST(MetaStockHostileInputTest, OnlyCalendarDatesAreRead)
{
    struct Case { int date; bool real; };
    const Case cases[] = {
        {20050228, true},  {20050229, false}, {20040229, true},  {21000229, false}, {20000229, true},
        {20050230, false}, {20050431, false}, {20050430, true},  {20051231, true},  {20051131, false},
        {20050631, false}, {20050931, false}, {20050132, false}, {20051301, false}, {20050100, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.date);
        QTemporaryDir dir;
        CMetaStockWriter writer;
        writer.CreateDirectory(dir.path(), false);
        writer.CreateSecurity(u"S"_qs, u"S"_qs, 1);
        for (int date : {20000103, c.date})
            writer.AppendRecord(date, 0, 1, 2, 0.5f, 1.5f, 1000, 0);
        writer.CloseDirectory();
        CMetaStockRecordReader reader;
        reader.SetFieldCount(7);
        reader.SetPeriodicity(u"D"_qs);
        ASSERT_EQ(reader.Open(dir.filePath(u"F1.DAT"_qs)), 0);
        MetaStockColumns columns;
        columns.resize(reader.GetRecordCount());
        const int read = reader.ReadRecords(reader.GetRecordCount(), columns, 0, 1.0f);
        EXPECT_EQ(read, c.real ? 2 : 1);
        EXPECT_EQ(reader.DamagedRecords(), c.real ? 0 : 1);
    }
}

} // namespace
