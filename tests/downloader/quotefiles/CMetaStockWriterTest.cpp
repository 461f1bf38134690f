/*
 * Exercises the MetaStock writer on real folders below temporary directories. A typical test
 * creates or opens a folder, creates or finds a security, which the AppendRecord calls that follow
 * then write to, and closes the folder before reading it back. Results are judged by raw bytes at
 * fixed offsets, by the writer's own columns, by a separate CMetaStockReader, and by
 * CheckMetaStockFolder, whose empty list means a consistent folder. The failure tests put an
 * obstacle in the way, compare filesOf snapshots taken before and after, and then show that the
 * same writer can carry on.
 */
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "platform/metastock/MetaStockFile.h"

#include "MetaStockFolderCheck.h"
#include "platform/runtime/FileWrites.h"
#include "tests/support/MetaStockLocks.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// Numbering starts at 1, so in a folder filled in order SYMn owns data file number n. The checks
// on F7, F256 and F300 below depend on that.
QString symbolOf(int i) { return u"SYM%1"_qs.arg(i); }

// Adds securities from..to (1-based) with three daily records each.
void addSecurities(CMetaStockWriter &writer, int from, int to)
{
    // The ASSERT macros need a function that returns void, and a failure leaves only this helper,
    // not the test that called it. CreateSecurity also selects the new security, so the records
    // below go to it without a FindSecurity call.
    for (int i = from; i <= to; ++i) {
        ASSERT_EQ(writer.CreateSecurity(symbolOf(i), u"Name of %1"_qs.arg(i), 1), 0) << i;
        // The dates are 20050101, 20050102 and 20050103, which the index checks on XMASTER expect
        // as first and last date.
        for (int d = 1; d <= 3; ++d)
            ASSERT_EQ(writer.AppendRecord(20050100 + d, 0, 10.0f + d, 11, 9, 10.5f, 1000, 0), 0);
    }
}

TEST(CMetaStockWriterTest, NewFolderBytes)
{
    // The folder lies one level below the temporary directory and does not exist yet, so
    // CreateDirectory has to make it.
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"US"_qs);
    CMetaStockWriter writer;
    ASSERT_EQ(writer.CreateDirectory(folder, false), 0);
    ASSERT_EQ(writer.CreateSecurity(u"MSFT"_qs, u"Microsoft Corporation Common Stock"_qs, 1), 0);
    // A data file starts with a header as long as one record, 28 bytes, so a security without
    // records already has a file of that size. With n records the size is 28 * (n + 1).
    EXPECT_EQ(QFileInfo(folder + u"/F1.DAT"_qs).size(), 28);
    ASSERT_EQ(writer.AppendRecord(20050315, 0, 1, 2, 0.5f, 1.5f, 100, 0), 0);
    const QByteArray data = ReadFileBytes(folder + u"/F1.DAT"_qs);
    ASSERT_EQ(data.size(), 56);
    // The count in the header includes the header itself: one appended record gives 2, in step
    // with 56 / 28.
    EXPECT_EQ(qFromLittleEndian<quint16>(data.constData() + 2), 2);
    // Dates are stored less 19000000, so 20050315 becomes 1050315. In MBF the last byte is the
    // exponent: 95 hex is 149, and 149 - 128 = 21 puts the value between 2^20 and 2^21. The rest,
    // 1050315 - 1048576 = 1739, times 8 is 3658 hex, stored low byte first as 58 36 00.
    EXPECT_EQ(data.mid(28, 4).toHex(), QByteArray("58360095"));   // 1050315 as MBF
    // Dates of the three centuries as the data file stores them (CYYMMDD as MBF).
    ASSERT_EQ(writer.CreateSecurity(u"CENT"_qs, u"Centuries"_qs, 1), 0);
    struct Century { int date; const char *bytes; };
    // The stored values are 991231, 1050315 and 2000101. The first lies below 2^20 = 1048576, so
    // its exponent byte is 94 and not 95; the set therefore covers a change of exponent as well as
    // the change of century.
    const Century centuries[] = {{19991231, "f0ff7194"}, {20050315, "58360095"}, {21000101, "28277495"}};
    for (const Century &c : centuries)
        ASSERT_EQ(writer.AppendRecord(c.date, 0, 1, 1, 1, 1, 1, 0), 0);
    writer.CloseDirectory();
    const QByteArray stored = ReadFileBytes(folder + u"/F2.DAT"_qs);
    ASSERT_EQ(stored.size(), 28 * 4);
    // Record i starts at 28 * (i + 1) because the header takes the first 28 bytes.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(centuries[i].date);
        EXPECT_EQ(stored.mid(28 * (i + 1), 4).toHex(), QByteArray(centuries[i].bytes));
    }
    // The index keeps the first and last date: MBF in MASTER, IEEE in EMASTER.
    EXPECT_EQ(ReadFileBytes(folder + u"/MASTER"_qs).mid(2 * 53 + 25, 8).toHex(), QByteArray("f0ff719428277495"));
    // MASTER records are 53 bytes long and EMASTER records 192, each file with a header of the
    // same length in front. CENT is the second security, so its records start at 2 * 53 and 2 *
    // 192. The float comparison can be exact because 2000101 is below 2^24.
    const float last = qFromLittleEndian<float>(ReadFileBytes(folder + u"/EMASTER"_qs).constData() + 2 * 192 + 72);
    EXPECT_EQ(last, 2000101.0f);

    const QByteArray master = ReadFileBytes(folder + u"/MASTER"_qs);
    // A header and two securities: 3 * 53 = 159. The same count gives 3 * 192 = 576 for EMASTER
    // below.
    ASSERT_EQ(master.size(), 159);
    EXPECT_EQ(master.left(5).toHex(), QByteArray("0200020000"));
    const QByteArray record = master.mid(53);
    // The fourth byte, 1c hex, is 28, the record length of the data file; 07 fits the seven
    // four-byte fields that make up those 28 bytes.
    EXPECT_EQ(record.left(5).toHex(), QByteArray("0165001c07"));
    // The name is cut at 16 characters in MASTER. EMASTER has a short form of 14 characters
    // followed by two zero bytes, and the whole name of 34 characters further on at offset 139.
    EXPECT_EQ(record.mid(7, 16), QByteArray("Microsoft Corpor"));
    // MSFT holds a single record, so its first and last date are the same four bytes twice.
    EXPECT_EQ(record.mid(25, 8).toHex(), QByteArray("5836009558360095"));
    EXPECT_EQ(record.mid(33, 2), QByteArray("D\0", 2));
    EXPECT_EQ(record.mid(36, 15), QByteArray("MSFT\0\0\0\0\0\0\0\0\0\0\0", 15));
    const QByteArray emaster = ReadFileBytes(folder + u"/EMASTER"_qs);
    ASSERT_EQ(emaster.size(), 576);
    // The rest of the EMASTER header, from byte 53 to its end at 192, is filled with spaces, not
    // zeros.
    EXPECT_EQ(emaster.mid(53, 139), QByteArray(139, ' '));
    const QByteArray e = emaster.mid(192);
    EXPECT_EQ(e.left(8).toHex(), QByteArray("363601000000" "07ff"));
    EXPECT_EQ(e.mid(32, 16), QByteArray("Microsoft Corp\0\0", 16));
    EXPECT_EQ(e.mid(139, 34), QByteArray("Microsoft Corporation Common Stock"));
    EXPECT_TRUE(CheckMetaStockFolder(folder).isEmpty()) << CheckMetaStockFolder(folder).join(u'\n').toStdString();
    EXPECT_FALSE(QFile::exists(folder + u"/XMASTER"_qs));
}

TEST(CMetaStockWriterTest, GrowsIntoXmasterAndShrinksConsistently)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"Grow"_qs);
    CMetaStockWriter writer;
    ASSERT_EQ(writer.CreateDirectory(folder, false), 0);
    // 255 securities are the most that MASTER and EMASTER take; this step stops exactly at the
    // limit, so XMASTER must not appear yet.
    addSecurities(writer, 1, 255);
    writer.CloseDirectory();
    EXPECT_FALSE(QFile::exists(folder + u"/XMASTER"_qs));
    EXPECT_TRUE(CheckMetaStockFolder(folder).isEmpty()) << CheckMetaStockFolder(folder).join(u'\n').toStdString();

    ASSERT_EQ(writer.OpenDirectory(folder), 0);
    addSecurities(writer, 256, 300);
    writer.CloseDirectory();
    EXPECT_TRUE(QFile::exists(folder + u"/F256.MWD"_qs));
    const QByteArray xmaster = ReadFileBytes(folder + u"/XMASTER"_qs);
    // XMASTER has records of 150 bytes: one header and the 45 securities 256 to 300 make 46.
    ASSERT_EQ(xmaster.size(), 150 * 46);
    EXPECT_EQ(qFromLittleEndian<quint32>(xmaster.constData() + 10), 45u);
    // The header holds the number of XMASTER securities at offset 10, and at offset 18 a value one
    // above the highest number in use, 300 + 1.
    EXPECT_EQ(qFromLittleEndian<quint32>(xmaster.constData() + 18), 301u);
    EXPECT_EQ(qFromLittleEndian<quint32>(xmaster.constData() + 150 + 65), 256u);
    EXPECT_EQ(uint8_t(xmaster.at(150 + 70)), 0x7F);
    // Unlike MASTER and EMASTER, XMASTER stores dates as plain integers with the full year, so
    // nothing is subtracted here.
    EXPECT_EQ(qFromLittleEndian<qint32>(xmaster.constData() + 150 + 108), 20050101);
    EXPECT_EQ(qFromLittleEndian<qint32>(xmaster.constData() + 150 + 116), 20050103);
    EXPECT_TRUE(CheckMetaStockFolder(folder).isEmpty()) << CheckMetaStockFolder(folder).join(u'\n').toStdString();

    // Reading walks the first part, then XMASTER.
    CMetaStockReader reader;
    ASSERT_EQ(reader.OpenDirectory(folder), 0);
    ASSERT_EQ(reader.GetSecurityCount(), 300);
    for (int i = 1; i <= 300; ++i) {
        ASSERT_EQ(reader.ReadNextSecurity(), 0);
        ASSERT_EQ(reader.GetSecuritySymbol(), symbolOf(i));
    }
    reader.CloseDirectory();

    // A security of the first part goes: the last XMASTER security moves into its number.
    ASSERT_EQ(writer.OpenDirectory(folder), 0);
    // The symbol is given in small letters on purpose: lookups ignore case.
    ASSERT_EQ(writer.DeleteSecurity(u"sym7"_qs), 0);
    EXPECT_EQ(writer.RowCount(), 299);
    // A deletion leaves no security selected, shown by -1, so a FindSecurity or CreateSecurity has
    // to come before the next append.
    EXPECT_EQ(writer.CurrentRow(), -1);
    // Moving SYM300 into number 7 keeps the first part at 255 and takes one off XMASTER, 45 - 1 =
    // 44. The data file moves along, from F300.MWD to F7.DAT, which changes its extension too.
    EXPECT_EQ(writer.XmasterCount(), 44);
    writer.CloseDirectory();
    EXPECT_FALSE(QFile::exists(folder + u"/F300.MWD"_qs));
    EXPECT_TRUE(QFile::exists(folder + u"/F7.DAT"_qs));
    EXPECT_TRUE(CheckMetaStockFolder(folder).isEmpty()) << CheckMetaStockFolder(folder).join(u'\n').toStdString();
    ASSERT_EQ(reader.OpenDirectory(folder), 0);
    ASSERT_EQ(reader.FindSecurity(u"sym300"_qs), 0);
    // The reader gives the file name in small letters here, and the comparison of the two strings
    // is sensitive to case.
    EXPECT_EQ(reader.GetDataFilePath(), folder + u"/f7.dat"_qs);
    EXPECT_EQ(reader.GetRecordCount(), 3);
    reader.CloseDirectory();

    // Shrink below 256 by deleting XMASTER securities, then the last first-part ones.
    ASSERT_EQ(writer.OpenDirectory(folder), 0);
    // SYM300 now has number 7, so 256 to 299 are all the securities left in XMASTER. Deleting the
    // last of them has to remove the file at once, before CloseDirectory.
    for (int i = 256; i <= 299; ++i)
        ASSERT_EQ(writer.DeleteSecurity(symbolOf(i)), 0) << i;
    EXPECT_FALSE(QFile::exists(folder + u"/XMASTER"_qs));
    // XMASTER is gone by now, so nothing can move into the freed places: numbers 1 and 7 stay open
    // and 255 - 2 = 253 rows remain.
    ASSERT_EQ(writer.DeleteSecurity(u"SYM1"_qs), 0);
    ASSERT_EQ(writer.DeleteSecurity(u"SYM300"_qs), 0);
    writer.CloseDirectory();
    EXPECT_TRUE(CheckMetaStockFolder(folder).isEmpty()) << CheckMetaStockFolder(folder).join(u'\n').toStdString();

    // Growing again takes the lowest free numbers first.
    ASSERT_EQ(writer.OpenDirectory(folder), 0);
    EXPECT_EQ(writer.RowCount(), 253);
    addSecurities(writer, 401, 404);
    // New rows are added at the end, from index 253. The two gaps are filled first; that brings
    // the first part back to 255, and the next two securities start a new XMASTER at 256.
    EXPECT_EQ(writer.FileNumbers().mid(253), QStringList({u"1"_qs, u"7"_qs, u"256"_qs, u"257"_qs}));
    writer.CloseDirectory();
    EXPECT_TRUE(CheckMetaStockFolder(folder).isEmpty()) << CheckMetaStockFolder(folder).join(u'\n').toStdString();
}

TEST(CMetaStockWriterTest, AppendChecks)
{
    QTemporaryDir dir;
    CMetaStockWriter writer;
    ASSERT_EQ(writer.CreateDirectory(dir.path(), false), 0);
    ASSERT_EQ(writer.CreateSecurity(u"A"_qs, u"A"_qs, 1), 0);
    struct DateCase { int date; int32_t result; };
    // Accepted dates run from 1910 to 2199. The cases stand on both sides of each limit, and
    // 2005010 has a digit too few.
    for (const DateCase &c : {DateCase{19091231, MsError::InvalidDate}, {19100101, 0}, {21991231, 0},
                              {22000101, MsError::InvalidDate}, {2005010, MsError::InvalidDate}}) {
        SCOPED_TRACE(c.date);
        EXPECT_EQ(writer.AppendRecord(c.date, 0, 1, 1, 1, 1, 1, 0), c.result);
    }
    // A fresh security starts without a previous close, so the dates and prices appended to A have
    // no bearing on the price check.
    ASSERT_EQ(writer.CreateSecurity(u"B"_qs, u"B"_qs, 1), 0);
    writer.SetPriceCheck(true, 30);
    // Each close is compared with the one before it, 30 % either way.
    struct CloseCase { float close; int32_t result; };
    int date = 20050101;
    // 13.5 is 35 % above 10 and 6.5 is 35 % below it, so both are reported. The second 6.5 passes,
    // which shows that a reported close still becomes the reference for the next one; measured
    // against 10 it would be reported again. The later steps, to 8, 10 and 12, are rises of about
    // 23, 25 and 20 %.
    for (const CloseCase &c : {CloseCase{10.0f, 0}, {13.5f, MsError::LargeGap}, {10.0f, 0}, {6.5f, MsError::LargeGap},
                               {6.5f, 0}, {8.0f, 0}, {10.0f, 0}, {12.0f, 0}}) {
        SCOPED_TRACE(c.close);
        EXPECT_EQ(writer.AppendRecord(date++, 0, 10, 10, 10, c.close, 1, 0), c.result);
    }
    // The date advances on every call, reported or not, so the eighth close falls on 20050108. The
    // selected record, its text form and the column of last dates must all agree on it.
    EXPECT_EQ(writer.GetLastRecordDate(), 20050108);
    EXPECT_EQ(writer.GetLastDate(), u"20050108"_qs);
    EXPECT_EQ(writer.LastDates().at(writer.CurrentRow()), u"20050108"_qs);
    writer.SetPriceCheck(false, 30);

    ASSERT_EQ(writer.CreateIntradaySecurity(u"T"_qs, u"Ticks"_qs, 0, 0, 0), 0);
    EXPECT_EQ(writer.SelectedFieldCount(), 4);
    // 126000 reads as 12:60:00, and there is no minute 60.
    EXPECT_EQ(writer.AppendRecord(20050101, 126000, 1, 1, 1, 1, 1, 0), MsError::InvalidTime);
    for (int time : {93015, 93045, 93130})
        ASSERT_EQ(writer.AppendRecord(20050101, time, 1, 1, 1, 1, 1, 0), 0);
    writer.CloseDirectory();
    CMetaStockReader reader;
    ASSERT_EQ(reader.OpenDirectory(dir.path()), 0);
    ASSERT_EQ(reader.FindSecurity(u"t"_qs), 0);
    QList<int> times;
    for (int i = 0; i < reader.GetRecordCount(); ++i) {
        reader.ReadNextRecord();
        times.append(reader.GetTime());
    }
    // Seconds are not kept for ticks. The two trades of 9:30 become 93000 and 93001, the last
    // digits counting trades within the minute, and 9:31:30 starts again at 93100.
    EXPECT_EQ(times, QList<int>({93000, 93001, 93100}));
    // Reading past the last record sets the date to -1 and leaves the count of remaining records
    // at 0, not below it.
    reader.ReadNextRecord();
    EXPECT_EQ(reader.GetDate(), -1);
    EXPECT_EQ(reader.GetRecordsLeft(), 0);
}

TEST(CMetaStockWriterTest, SecuritiesByPeriodicityAndNames)
{
    QTemporaryDir dir;
    CMetaStockWriter writer;
    ASSERT_EQ(writer.CreateDirectory(dir.path(), false), 0);
    ASSERT_EQ(writer.CreateSecurity(u"MSFT"_qs, u"Microsoft"_qs, 1), 0);
    // A security is identified by its symbol without case together with its periodicity, and for
    // intraday data also its interval. The same symbol is therefore accepted for periodicity 2 and
    // for intervals 5 and 240, but refused for a repeated pair.
    EXPECT_EQ(writer.CreateSecurity(u"msft"_qs, u"Microsoft"_qs, 1), MsError::RecordExists);
    EXPECT_EQ(writer.CreateSecurity(u"msft"_qs, u"Microsoft"_qs, 2), 0);
    EXPECT_EQ(writer.CreateIntradaySecurity(u"msft"_qs, u"M"_qs, 5, 0, 0), 0);
    EXPECT_EQ(writer.CreateIntradaySecurity(u"msft"_qs, u"M"_qs, 5, 0, 0), MsError::RecordExists);
    EXPECT_EQ(writer.CreateIntradaySecurity(u"msft"_qs, u"M"_qs, 240, 0, 0), 0);
    EXPECT_EQ(writer.CreateSecurity(u"TOOLONGSYMBOL15"_qs, u"x"_qs, 1), MsError::InvalidSymbol);
    EXPECT_EQ(writer.CreateSecurity(u"X"_qs, QString(), 1), MsError::InvalidName);
    EXPECT_EQ(writer.CreateSecurity(u"X"_qs, u"x"_qs, 9), MsError::InvalidTimeFrame);
    ASSERT_EQ(writer.CreateSecurity(u"LONG"_qs, QString(50, u'n'), 1), 0);
    // CreateSecurity shortens a name of 50 characters to 45, whereas ChangeSecurity refuses it. In
    // ChangeSecurity the text -1 means that this field stays as it is.
    EXPECT_EQ(writer.Names().last().size(), 45);
    EXPECT_EQ(writer.ChangeSecurity(u"long"_qs, QString(50, u'n'), u"-1"_qs), MsError::InvalidName);
    EXPECT_EQ(writer.ChangeSecurity(u"long"_qs, u"-1"_qs, u"LNG"_qs), 0);
    writer.CloseDirectory();
    CMetaStockReader reader;
    ASSERT_EQ(reader.OpenDirectory(dir.path()), 0);
    EXPECT_EQ(reader.FindSecurity(u"lng"_qs), 0);
    EXPECT_EQ(reader.GetSecurityName(), QString(45, u'n'));
    EXPECT_EQ(reader.Index().Intervals().at(3), u"240"_qs);
    // Periodicities are listed as character codes: 87 is the letter W, where the first test finds
    // D in MASTER for periodicity 1.
    EXPECT_EQ(reader.Index().Periodicities().at(1), u"87"_qs);
    ASSERT_EQ(reader.FindSecurity(u"msft"_qs), 0);
    EXPECT_EQ(reader.GetSecuritySymbol(), u"MSFT"_qs);
    EXPECT_EQ(reader.FindSecurity(u"none"_qs), MsError::SymbolMissing);
    // The interval 240 fills one byte, F0 hex, in the record of the fourth security. It has to be
    // compared as a char, since F0 is negative where char is signed.
    EXPECT_EQ(ReadFileBytes(dir.filePath(u"EMASTER"_qs)).at(192 * 4 + 62), char(0xF0));
}

TEST(CMetaStockWriterTest, ChangeSecurityWritesEveryFieldOrSaysWhyNot)
{
    QTemporaryDir dir;
    CMetaStockWriter writer;
    ASSERT_EQ(writer.CreateDirectory(dir.path(), false), 0);
    ASSERT_EQ(writer.CreateSecurity(u"OLD"_qs, u"Old name"_qs, 1), 0);
    ASSERT_EQ(writer.CreateSecurity(u"KEEP"_qs, u"Kept"_qs, 1), 0);
    const QByteArray master = ReadFileBytes(dir.filePath(u"MASTER"_qs));
    const QByteArray emaster = ReadFileBytes(dir.filePath(u"EMASTER"_qs));
    // A disk that takes no byte: the failure is reported, and the writer still knows the old texts.
    FileWrites::LimitForTesting(0);
    // The result is kept and checked only after the limit is lifted. An assertion that left the
    // test in between would leave later writes without any room.
    const int32_t refused = writer.ChangeSecurity(u"old"_qs, u"New name"_qs, u"NEW"_qs);
    FileWrites::LimitForTesting(-1);
    EXPECT_EQ(refused, MsError::DiskFull);
    EXPECT_TRUE(writer.HasSymbol(u"old"_qs));
    // Neither index file may be half changed, so both are compared whole with the bytes read
    // before the attempt.
    EXPECT_EQ(ReadFileBytes(dir.filePath(u"MASTER"_qs)), master);
    EXPECT_EQ(ReadFileBytes(dir.filePath(u"EMASTER"_qs)), emaster);

    // Done, the writer's own columns follow: the security is found by its new symbol at once.
    ASSERT_EQ(writer.ChangeSecurity(u"old"_qs, u"New name"_qs, u"NEW"_qs), 0);
    EXPECT_FALSE(writer.HasSymbol(u"old"_qs));
    ASSERT_EQ(writer.FindSecurity(u"new"_qs), 0);
    EXPECT_EQ(writer.Symbols().first(), u"NEW"_qs);
    EXPECT_EQ(writer.Names().first(), u"New name"_qs);
    EXPECT_EQ(writer.AppendRecord(20050103, 0, 1, 1, 1, 1, 1, 0), 0);
    writer.CloseDirectory();
    CMetaStockReader reader;
    ASSERT_EQ(reader.OpenDirectory(dir.path()), 0);
    ASSERT_EQ(reader.FindSecurity(u"new"_qs), 0);
    EXPECT_EQ(reader.GetSecurityName(), u"New name"_qs);
    EXPECT_TRUE(CheckMetaStockFolder(dir.path()).isEmpty()) << CheckMetaStockFolder(dir.path()).join(u'\n').toStdString();
}

TEST(CMetaStockWriterTest, ANewSecuritysIndexDatesComeWithItsFirstRecords)
{
    // Read while the writer still holds the folder, as after a stop: the index never says 0
    // for a security that holds records, whether appended one by one or in one batch.
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch" : "one by one");
        QTemporaryDir dir;
        CMetaStockWriter writer;
        ASSERT_EQ(writer.CreateDirectory(dir.path(), false), 0);
        ASSERT_EQ(writer.CreateSecurity(u"NEW"_qs, u"New"_qs, 1), 0);
        if (batch) {
            MetaStockColumns c;
            c.resize(2);
            c.dates = {20050103, 20050104};
            c.close = {1, 2};
            ASSERT_EQ(writer.AppendArrays(c), 0);
        } else {
            ASSERT_EQ(writer.AppendRecord(20050103, 0, 1, 1, 1, 1, 1, 0), 0);
            ASSERT_EQ(writer.AppendRecord(20050104, 0, 1, 1, 1, 2, 1, 0), 0);
        }
        CMetaStockReader reader;
        ASSERT_EQ(reader.OpenDirectory(dir.path()), 0);
        ASSERT_EQ(reader.FindSecurity(u"new"_qs), 0);
        // The reader gives the index date in its stored form, 20050103 - 19000000 = 1050103. For
        // the last date the test asks only that it is not 0, so it does not settle whether the
        // second record is already in the index before CloseDirectory.
        EXPECT_EQ(reader.GetFirstDateText().toDouble(), 1050103.0);
        EXPECT_NE(reader.GetLastDateText().toDouble(), 0.0);
        writer.CloseDirectory();
    }
}

TEST(CMetaStockWriterTest, FoldersAreOpenedNeverEmptied)
{
    QTemporaryDir dir;
    CMetaStockWriter writer;
    EXPECT_EQ(writer.OpenDirectory(dir.filePath(u"missing"_qs)), MsError::DirectoryMissing);
    // An empty folder is a valid start for a writer; for a reader it is an error,
    // NoMetaStockFiles, as a later test shows.
    EXPECT_EQ(writer.OpenDirectory(dir.path()), 0);   // existing, empty
    const QString folder = dir.filePath(u"Kept"_qs);
    ASSERT_EQ(writer.CreateDirectory(folder, false), 0);
    ASSERT_EQ(writer.CreateSecurity(u"A"_qs, u"A"_qs, 1), 0);
    writer.CloseDirectory();
    QFile stray(folder + u"/notes.txt"_qs);
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    // Neither value of the second argument empties an existing folder: even with true, the
    // security and the unrelated file stay.
    ASSERT_EQ(writer.CreateDirectory(folder, true), 0);
    EXPECT_EQ(writer.RowCount(), 1);
    EXPECT_TRUE(QFile::exists(folder + u"/notes.txt"_qs));
    writer.CloseDirectory();

    // An index held by another program longer than the wait: the open reports it and the
    // folder stays as it was.
    MetaStockFile holder;
    ASSERT_EQ(holder.Open(folder + u"/EMASTER"_qs, MetaStockFile::Mode::Read, MetaStockFile::Lock::Exclusive), 0);
    {
        // The shorter wait applies until the end of this block, so the refusals come after a
        // fraction of a second.
        const LockWaitFor brief(std::chrono::milliseconds(200));
        EXPECT_EQ(writer.CreateDirectory(folder, false), MsError::LockViolation);
        EXPECT_FALSE(writer.IsOpen());
        CMetaStockReader reader;
        EXPECT_EQ(reader.OpenDirectory(folder), MsError::LockViolation);
    }
    holder.Close();
    EXPECT_TRUE(CheckMetaStockFolder(folder).isEmpty());

    // A stray data file does not push a new security out of its number.
    ASSERT_EQ(writer.OpenDirectory(folder), 0);
    QFile f5(folder + u"/F5.DAT"_qs);
    ASSERT_TRUE(f5.open(QIODevice::WriteOnly));
    f5.close();
    ASSERT_EQ(writer.CreateSecurity(u"B"_qs, u"B"_qs, 1), 0);
    // A is number 1, so B gets 2. The next number comes from the index and not from the data files
    // found in the folder.
    EXPECT_EQ(writer.FileNumbers().last(), u"2"_qs);
    EXPECT_EQ(writer.DeleteSecurity(u"b"_qs), 0);
    // A data file locked by another program past the wait keeps its security; the refusal names
    // the file and who held it.
    MetaStockFile data;
    // A shared lock is enough to stop the deletion, even though the holder only reads.
    ASSERT_EQ(data.Open(folder + u"/F1.DAT"_qs, MetaStockFile::Mode::Read, MetaStockFile::Lock::Shared), 0);
    {
        const LockWaitFor brief(std::chrono::milliseconds(200));
        EXPECT_EQ(writer.DeleteSecurity(u"a"_qs), MsError::LockViolation);
    }
    EXPECT_TRUE(MetaStockFile::LastLockRefusal().startsWith(u"F1.DAT in the folder "_qs))
        << MetaStockFile::LastLockRefusal().toStdString();
    EXPECT_EQ(writer.RowCount(), 1);
}

TEST(CMetaStockWriterTest, FilesAreFoundWithoutCase)
{
    QTemporaryDir dir;
    CMetaStockWriter writer;
    ASSERT_EQ(writer.CreateDirectory(dir.path(), false), 0);
    ASSERT_EQ(writer.CreateSecurity(u"A"_qs, u"A"_qs, 1), 0);
    ASSERT_EQ(writer.AppendRecord(20050101, 0, 1, 1, 1, 1, 1, 0), 0);
    writer.CloseDirectory();
    for (const char *name : {"MASTER", "EMASTER", "F1.DAT"})
        ASSERT_TRUE(QDir(dir.path()).rename(QString::fromLatin1(name), QString::fromLatin1(name).toLower()));
    ASSERT_EQ(writer.OpenDirectory(dir.path()), 0);
    ASSERT_EQ(writer.FindSecurity(u"A"_qs), 0);
    EXPECT_EQ(writer.GetLastRecordDate(), 20050101);
    ASSERT_EQ(writer.AppendRecord(20050102, 0, 1, 1, 1, 1, 1, 0), 0);
    writer.CloseDirectory();
    // This needs a file system that tells F1.DAT from f1.dat. The append must go to the existing
    // file, whose size is then a header and two records, and must not start a second one.
    EXPECT_FALSE(QFile::exists(dir.filePath(u"F1.DAT"_qs)));
    EXPECT_EQ(QFileInfo(dir.filePath(u"f1.dat"_qs)).size(), 28 * 3);

    // Index files named with an extension are read as they are; only a writer renames them.
    QTemporaryDir old;
    // Only the MASTER index is copied, without EMASTER or data files, and the reader still counts
    // its one security.
    ASSERT_TRUE(QFile::copy(dir.filePath(u"master"_qs), old.filePath(u"MASTER.DAT"_qs)));
    CMetaStockReader reader;
    ASSERT_EQ(reader.OpenDirectory(old.path()), 0);
    EXPECT_FALSE(QFile::exists(old.filePath(u"MASTER"_qs)));
    EXPECT_EQ(reader.GetSecurityTotal(), 1);
    reader.CloseDirectory();
    CMetaStockWriter repairing;
    ASSERT_EQ(repairing.OpenDirectory(old.path()), 0);
    EXPECT_TRUE(QFile::exists(old.filePath(u"MASTER"_qs)));
    QTemporaryDir empty;
    EXPECT_EQ(reader.OpenDirectory(empty.path()), MsError::NoMetaStockFiles);
}

// Every file of a folder and its sub-folders by relative name, with its bytes.
QMap<QString, QByteArray> filesOf(const QString &folder)
{
    QMap<QString, QByteArray> files;
    // Folders themselves are not listed, only files, so an empty folder used as an obstacle leaves
    // the snapshot unchanged. Relative names let snapshots of different folders be compared or
    // copied.
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), ReadFileBytes(path));
    }
    return files;
}

// 255 securities in the first part (SYM1 with records, a companion file and a chart) and two in
// XMASTER (the last with records and a companion): deleting a first-part security moves SYM257 up.
void makeFullFolder(const QString &folder)
{
    CMetaStockWriter writer;
    ASSERT_EQ(writer.CreateDirectory(folder, false), 0);
    addSecurities(writer, 1, 1);
    // These securities get no records, only their header files, because the tests look at the
    // contents of SYM1 and SYM257.
    for (int i = 2; i <= 256; ++i)
        ASSERT_EQ(writer.CreateSecurity(symbolOf(i), u"Name of %1"_qs.arg(i), 1), 0) << i;
    addSecurities(writer, 257, 257);
    writer.CloseDirectory();
    for (const QString &name : {u"F1.DOP"_qs, u"F257.DOP"_qs, u"MSSmart/C1.MWS"_qs}) {
        QDir(folder).mkpath(QFileInfo(folder + u'/' + name).path());
        QFile file(folder + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Each file contains its own original name, so after a move its content still tells where
        // it came from.
        file.write(name.toLatin1());
    }
}

TEST(CMetaStockWriterTest, FailedDeletionsLeaveTheFolderAsItWas)
{
    // Each new index file or moved data file that a deletion needs cannot be made (a folder has
    // its name): the deletion is refused and every file keeps every byte; once the name is free
    // the same deletion goes through and leaves a consistent folder.
    QTemporaryDir dir;
    const QString made = dir.filePath(u"Full"_qs);
    makeFullFolder(made);
    ASSERT_TRUE(CheckMetaStockFolder(made).isEmpty()) << CheckMetaStockFolder(made).join(u'\n').toStdString();
    struct Case { const char *symbol; const char *blocked; };
    // SYM1 lies in the first part, so its deletion rewrites all three index files and moves SYM257
    // into number 1. SYM256 lies in XMASTER, and its case blocks only the new XMASTER.
    const Case cases[] = {
        {"SYM1", "EMASTER_"}, {"SYM1", "MASTER_"}, {"SYM1", "XMASTER_"}, {"SYM1", "F1.DAT~"}, {"SYM1", "F1.DOP_"},
        {"SYM256", "XMASTER_"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.symbol) + " " + c.blocked);
        const QString folder = dir.filePath(QString::fromLatin1(c.symbol) + QString::fromLatin1(c.blocked));
        for (const auto &[name, bytes] : filesOf(made).asKeyValueRange()) {
            QDir(folder).mkpath(QFileInfo(folder + u'/' + name).path());
            QFile file(folder + u'/' + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        const QMap<QString, QByteArray> before = filesOf(folder);
        ASSERT_TRUE(QDir(folder).mkdir(QString::fromLatin1(c.blocked)));
        CMetaStockWriter writer;
        ASSERT_EQ(writer.OpenDirectory(folder), 0);
        EXPECT_EQ(writer.DeleteSecurity(QString::fromLatin1(c.symbol)), MsError::DeleteSecurityFailed);
        // The obstacle is still there, but as a folder it does not show in the snapshot. Equal
        // maps also mean that no temporary file was left behind.
        EXPECT_EQ(filesOf(folder), before);
        EXPECT_EQ(writer.RowCount(), 257);

        ASSERT_TRUE(QDir(folder).rmdir(QString::fromLatin1(c.blocked)));
        // The retry uses the same open writer, so its rows must have survived the refusal as well
        // as the files did.
        EXPECT_EQ(writer.DeleteSecurity(QString::fromLatin1(c.symbol)), 0);
        EXPECT_EQ(writer.RowCount(), 256);
        writer.CloseDirectory();
        EXPECT_TRUE(CheckMetaStockFolder(folder).isEmpty()) << CheckMetaStockFolder(folder).join(u'\n').toStdString();
    }
    // The moved security keeps its records and companion under the freed number.
    const QString folder = dir.filePath(u"SYM1F1.DAT~"_qs);
    // The content shows that this is the companion of SYM257 under its new number. The chart
    // C1.MWS belonged to SYM1 and had no successor, so it must be gone; left in place it would
    // pass to SYM257.
    EXPECT_EQ(ReadFileBytes(folder + u"/F1.DOP"_qs), QByteArray("F257.DOP"));
    EXPECT_FALSE(QFile::exists(folder + u"/F257.MWD"_qs));
    EXPECT_FALSE(QFile::exists(folder + u"/MSSmart/C1.MWS"_qs));
    CMetaStockReader reader;
    ASSERT_EQ(reader.OpenDirectory(folder), 0);
    ASSERT_EQ(reader.FindSecurity(u"sym257"_qs), 0);
    EXPECT_EQ(QFileInfo(reader.GetDataFilePath()).fileName().toUpper(), u"F1.DAT"_qs);
    EXPECT_EQ(reader.GetRecordCount(), 3);
}

TEST(CMetaStockWriterTest, FailedCreationAddsNoIndexRecord)
{
    // EMASTER cannot take the new record: MASTER keeps its length, no data file is left, and a
    // later security's dates land in its own records of both files.
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"F"_qs);
    CMetaStockWriter writer;
    ASSERT_EQ(writer.CreateDirectory(folder, false), 0);
    addSecurities(writer, 1, 1);
    const QMap<QString, QByteArray> before = filesOf(folder);
    // The real EMASTER is set aside and a folder takes its name. Both steps are undone before the
    // comparison, which expects the file under its own name.
    ASSERT_TRUE(QDir(folder).rename(u"EMASTER"_qs, u"EMASTER.keep"_qs));
    ASSERT_TRUE(QDir(folder).mkdir(u"EMASTER"_qs));
    EXPECT_LT(writer.CreateSecurity(u"LOST"_qs, u"Lost"_qs, 1), 0);
    ASSERT_TRUE(QDir(folder).rmdir(u"EMASTER"_qs));
    ASSERT_TRUE(QDir(folder).rename(u"EMASTER.keep"_qs, u"EMASTER"_qs));
    EXPECT_EQ(filesOf(folder), before);

    addSecurities(writer, 2, 2);
    writer.CloseDirectory();
    EXPECT_TRUE(CheckMetaStockFolder(folder).isEmpty()) << CheckMetaStockFolder(folder).join(u'\n').toStdString();
}

TEST(CMetaStockWriterTest, MoveWhoseSourceCannotLetGoLeavesBothFolders)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(u"A"_qs), target = dir.filePath(u"B"_qs);
    CMetaStockWriter writer;
    ASSERT_EQ(writer.CreateDirectory(target, false), 0);
    addSecurities(writer, 1, 1);
    // The writer goes from one folder to the next without a CloseDirectory call. From here on it
    // works in A, which holds SYM2 and SYM3, while B holds SYM1, so no symbol stands in the way of
    // the move.
    ASSERT_EQ(writer.CreateDirectory(source, false), 0);
    addSecurities(writer, 2, 3);
    ASSERT_EQ(writer.FindSecurity(u"SYM2"_qs), 0);
    const QMap<QString, QByteArray> sourceBefore = filesOf(source), targetBefore = filesOf(target);
    // A folder named MASTER_ blocks the new index file that the deletion in A needs. The move
    // fails at that step, so whatever was added to B has to be taken out again.
    ASSERT_TRUE(QDir(source).mkdir(u"MASTER_"_qs));
    EXPECT_EQ(writer.MoveSecurity(target), MsError::DeleteSecurityFailed);
    EXPECT_EQ(filesOf(source), sourceBefore);
    EXPECT_EQ(filesOf(target), targetBefore);
    // The security stays selected where it was.
    EXPECT_EQ(writer.AppendRecord(20050110, 0, 1, 2, 0.5f, 1.5f, 10, 0), 0);
    EXPECT_EQ(writer.GetLastRecordDate(), 20050110);
}

} // namespace
