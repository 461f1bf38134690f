/*
 * Builds small MetaStock folders in temporary directories and checks what the index reader, the
 * writer and the quote reader make of them. Data flows from a writer, which creates the folder and
 * its securities and appends records to the selected one, to a reader or index opened on the same
 * path. Create and find calls set the selection that append and move then work on, so the order of
 * calls matters. Writers are closed before CheckMetaStockFolder looks at a folder; an empty list
 * from it means it has nothing to report.
 */
#include "platform/metastock/CMetaStockFolder.h"
#include "platform/metastock/MetaStockFile.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "downloader/quotefiles/CQuoteTextFile.h"

#include "MetaStockFolderCheck.h"
#include "tests/support/MetaStockLocks.h"
#include "tests/support/QtPrinters.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Leaves two entries: a daily IBM holding one record, in the first data file, and a 240-interval
// intraday IBM without records. The return type has to be void because ASSERT_EQ returns from the
// function it stands in; a failure here ends the helper but not the calling test.
void writeDaily(const QString &folder)
{
    CMetaStockWriter writer;
    ASSERT_EQ(writer.CreateDirectory(folder, false), 0);
    ASSERT_EQ(writer.CreateSecurity(u"IBM"_qs, u"Intl Business"_qs, 1), 0);
    ASSERT_EQ(writer.AppendRecord(20050315, 0, 1, 1, 1, 1, 1, 0), 0);
    ASSERT_EQ(writer.CreateIntradaySecurity(u"IBM"_qs, u"Intl Business"_qs, 240, 93000, 160000), 0);
    writer.CloseDirectory();
}

TEST(CMetaStockFolderTest, FieldTextsByIndexFile)
{
    QTemporaryDir dir;
    writeDaily(dir.path());
    // The same entry reads differently by index file: with masterOnly the periodicity is the
    // letter D and there is no start time, otherwise it is 68, the character code of D, with a
    // start time of 0.
    struct Case { bool masterOnly; const char *periodicity; const char *startTime; };
    for (const Case &c : {Case{false, "68", "0"}, Case{true, "D", ""}}) {
        SCOPED_TRACE(c.masterOnly);
        CMetaStockFolder index;
        // The folder is passed with a trailing slash here and without one further down; both forms
        // must open, and the data path must come out with a single slash.
        ASSERT_EQ(index.OpenIndex(dir.path() + u'/', c.masterOnly), 0);
        EXPECT_EQ(index.GetTotalCount(), 2);
        ASSERT_EQ(index.NextIndexRecord(), 0);
        EXPECT_EQ(index.GetPeriodicity(), QString::fromLatin1(c.periodicity));
        // Dates in the index count years from 1900: 20050315 - 19000000 = 1050315, written with
        // two decimals.
        EXPECT_EQ(index.GetFirstDate(), u"1050315.00"_qs);
        EXPECT_EQ(index.GetLastDate(), u"1050315.00"_qs);
        EXPECT_EQ(index.GetStartTime(), QString::fromLatin1(c.startTime));
        EXPECT_EQ(index.GetDataPath(), dir.path() + u"/f1.dat"_qs);
        ASSERT_EQ(index.NextIndexRecord(), 0);
        // The second entry is the intraday one. Its records carry a time beside the date, which
        // makes eight fields.
        EXPECT_EQ(index.GetInterval(), u"240"_qs);
        EXPECT_EQ(index.GetFieldCountText(), u"8"_qs);
        EXPECT_EQ(index.GetRemainingCount(), 0);
    }
    // A MASTER name padded with blanks is read without them.
    QFile master(dir.filePath(u"MASTER"_qs));
    // ReadWrite keeps the existing contents, whereas WriteOnly alone would truncate MASTER and
    // lose its entries.
    ASSERT_TRUE(master.open(QIODevice::ReadWrite));
    // Byte 60 starts the name of the first entry: 53 bytes of header record, then 7 bytes into the
    // entry. Exactly 16 bytes are written, the width of the name, so the fields behind it stay
    // untouched.
    master.seek(53 + 7);
    master.write("Padded          ", 16);
    // Closing flushes the buffered bytes, which the index opened next has to see.
    master.close();
    CMetaStockFolder index;
    ASSERT_EQ(index.OpenIndex(dir.path(), true), 0);
    index.NextIndexRecord();
    EXPECT_EQ(index.GetName(), u"Padded"_qs);
}

// Moves a seven-field and a five-field security, then tries a move that must fail, then moves one
// of two securities sharing a symbol. The writer stays on the source folder throughout, so its row
// count and selection show what a move does to the side it leaves.
TEST(CMetaStockFolderTest, MoveCarriesTheSecurityWithItsRecords)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(u"A"_qs), target = dir.filePath(u"B"_qs);
    CMetaStockWriter writer;
    ASSERT_EQ(writer.CreateDirectory(source, false), 0);
    ASSERT_EQ(writer.CreateSecurity(u"KEEP"_qs, u"Keep"_qs, 1), 0);
    ASSERT_EQ(writer.CreateSecurity(u"MoVe"_qs, u"Moving Co"_qs, 1), 0);
    // Affects securities created from here on; KEEP and MoVe already have their layout.
    writer.SetFieldCount(5);
    ASSERT_EQ(writer.CreateSecurity(u"FIVE"_qs, u"Five"_qs, 1), 0);
    // FIVE was created last and is selected, so MoVe must be found again before the appends. The
    // lookup ignores case, though the stored spelling is kept, as the reader confirms later.
    ASSERT_EQ(writer.FindSecurity(u"move"_qs), 0);
    writer.AppendRecord(20050103, 0, 1, 2, 0.5f, 1.5f, 10, 0);
    writer.AppendRecord(20050104, 0, 1, 2, 0.5f, 1.5f, 10, 0);
    // Nothing has created folder B yet, so this move also has to make it. The next one meets a
    // folder that already exists.
    ASSERT_EQ(writer.MoveSecurity(target), 0);
    EXPECT_EQ(writer.RowCount(), 2);
    // No row is selected after a successful move, which is why the next security has to be found
    // before it can be moved.
    EXPECT_EQ(writer.CurrentRow(), -1);
    ASSERT_EQ(writer.FindSecurity(u"five"_qs), 0);
    ASSERT_EQ(writer.MoveSecurity(target), 0);
    // A move the destination refuses leaves the security where it was, still selected.
    {
        CMetaStockWriter other;
        ASSERT_EQ(other.OpenDirectory(target), 0);
        // Puts a daily KEEP into the target so that the coming move collides with it.
        ASSERT_EQ(other.CreateSecurity(u"KEEP"_qs, u"Keep"_qs, 1), 0);
    }
    ASSERT_EQ(writer.FindSecurity(u"keep"_qs), 0);
    EXPECT_EQ(writer.MoveSecurity(target), MsError::RecordExists);
    // There is deliberately no find before this append: it succeeds only if the refused move left
    // KEEP selected.
    ASSERT_EQ(writer.AppendRecord(20050103, 0, 1, 2, 0.5f, 1.5f, 10, 0), 0);
    EXPECT_EQ(writer.GetLastRecordDate(), 20050103);
    // Moving the weekly security of a symbol leaves its daily one where it was.
    ASSERT_EQ(writer.CreateSecurity(u"KEEP"_qs, u"Keep weekly"_qs, 2), 0);
    // The weekly security just created is selected, so this record goes to it. Its date differs
    // from the daily one's 20050103, which lets the check after the move tell the two apart.
    ASSERT_EQ(writer.AppendRecord(20050107, 0, 1, 2, 0.5f, 1.5f, 10, 0), 0);
    ASSERT_EQ(writer.MoveSecurity(dir.filePath(u"C"_qs)), 0);
    ASSERT_EQ(writer.FindSecurityWithInterval(u"keep"_qs, 1, 0), 0);
    EXPECT_EQ(writer.GetLastRecordDate(), 20050103);
    // Period 2 is gone from the source while period 1, found just before, remains: the move goes
    // by symbol and period together.
    EXPECT_EQ(writer.FindSecurityWithInterval(u"keep"_qs, 2, 0), MsError::SymbolMissing);
    writer.CloseDirectory();
    EXPECT_TRUE(CheckMetaStockFolder(dir.filePath(u"C"_qs)).isEmpty());
    EXPECT_TRUE(CheckMetaStockFolder(source).isEmpty()) << CheckMetaStockFolder(source).join(u'\n').toStdString();
    EXPECT_TRUE(CheckMetaStockFolder(target).isEmpty()) << CheckMetaStockFolder(target).join(u'\n').toStdString();
    CMetaStockReader reader;
    ASSERT_EQ(reader.OpenDirectory(target), 0);
    ASSERT_EQ(reader.FindSecurity(u"move"_qs), 0);
    EXPECT_EQ(reader.GetSecuritySymbol(), u"MoVe"_qs);
    EXPECT_EQ(reader.GetSecurityName(), u"Moving Co"_qs);
    EXPECT_EQ(reader.GetRecordCount(), 2);
    ASSERT_EQ(reader.FindSecurity(u"five"_qs), 0);
    EXPECT_EQ(reader.GetFieldCount(), 5);
    // The same reader is pointed at another folder, and its answers must now come from the source
    // alone.
    ASSERT_EQ(reader.OpenDirectory(source), 0);
    EXPECT_FALSE(reader.HasSymbol(u"move"_qs));
    EXPECT_TRUE(reader.HasSymbol(u"keep"_qs));
}

// The reader stays open while a writer changes the index, so the create succeeds only if reading
// has left no lock behind.
TEST(CMetaStockFolderTest, ReadingNeverHoldsTheIndexLocked)
{
    QTemporaryDir dir;
    writeDaily(dir.path());
    CMetaStockReader reader;
    ASSERT_EQ(reader.OpenDirectory(dir.path()), 0);
    CMetaStockWriter writer;
    ASSERT_EQ(writer.OpenDirectory(dir.path()), 0);
    EXPECT_EQ(writer.CreateSecurity(u"NEW"_qs, u"New"_qs, 1), 0);
    writer.CloseDirectory();
    // A writer holding the index exclusively keeps others out until it is done: they wait for
    // it, and are refused once it keeps the index longer than they wait.
    MetaStockFile held;
    ASSERT_EQ(held.Open(dir.filePath(u"MASTER"_qs), MetaStockFile::Mode::ReadWrite, MetaStockFile::Lock::Exclusive), 0);
    // Opening works even while another handle has MASTER locked exclusively; it is the create
    // below that has to wait for the lock.
    ASSERT_EQ(writer.OpenDirectory(dir.path()), 0);
    {
        // Shortens the wait to 200 ms for this block, so the refusal comes quickly.
        const LockWaitFor brief(std::chrono::milliseconds(200));
        EXPECT_EQ(writer.CreateSecurity(u"LATE"_qs, u"Late"_qs, 1), MsError::LockViolation);
    }
    held.Close();
    // Repeats the refused call unchanged: once the lock is released it must go through, so the
    // refusal may not leave a half-made LATE in the way.
    EXPECT_EQ(writer.CreateSecurity(u"LATE"_qs, u"Late"_qs, 1), 0);
    // FindSecurityByPath opens another folder first and keeps the loaded one otherwise.
    EXPECT_EQ(reader.FindSecurityByPath(dir.path() + u"/F1.DAT"_qs), 0);
    EXPECT_EQ(reader.GetSecuritySymbol(), u"IBM"_qs);
    // The folder is right but no entry has data file 99, which is reported as a missing file name,
    // not as a missing symbol.
    EXPECT_EQ(reader.FindSecurityByPath(dir.path() + u"/f99.dat"_qs), MsError::FileNameMissing);
}

// The first argument chooses the source: true asks the MetaStock folder named in the list, false
// the text file given by path. A source that does not exist yields an empty string.
TEST(CMetaStockFolderTest, LastStoredDateOfAFolder)
{
    QTemporaryDir dir;
    writeDaily(dir.path());
    QuoteListFields list;
    list.m_strMetaStockFolder = dir.path();
    QString message;
    EXPECT_EQ(CheckFirstSecurityDate(true, list, QString(), message), u"20050315"_qs);
    list.m_strMetaStockFolder = dir.filePath(u"none"_qs);
    EXPECT_EQ(CheckFirstSecurityDate(true, list, QString(), message), QString());
    EXPECT_EQ(CheckFirstSecurityDate(false, list, dir.filePath(u"none.ld"_qs), message), QString());
}

} // namespace

namespace {

// A create in a folder that has lost its EMASTER must write all entries there, not just the new
// one: two from MASTER plus NEW make three.
TEST(CMetaStockFolderTest, FolderWithOnlyMasterGainsAFullEmaster)
{
    QTemporaryDir dir;
    writeDaily(dir.path());
    ASSERT_TRUE(QFile::remove(dir.filePath(u"EMASTER"_qs)));
    CMetaStockWriter writer;
    ASSERT_EQ(writer.OpenDirectory(dir.path()), 0);
    ASSERT_EQ(writer.RowCount(), 2);
    ASSERT_EQ(writer.CreateSecurity(u"NEW"_qs, u"New"_qs, 1), 0);
    writer.AppendRecord(20060102, 0, 1, 1, 1, 1, 1, 0);
    writer.CloseDirectory();
    EXPECT_TRUE(CheckMetaStockFolder(dir.path()).isEmpty()) << CheckMetaStockFolder(dir.path()).join(u'\n').toStdString();
    CMetaStockReader reader;
    ASSERT_EQ(reader.OpenDirectory(dir.path()), 0);
    EXPECT_EQ(reader.GetSecurityTotal(), 3);
    EXPECT_TRUE(reader.HasSymbol(u"ibm"_qs));

    // A new folder whose number 1 is taken by a stray file holding records still counts its one record.
    QTemporaryDir fresh;
    QFile stray(fresh.filePath(u"F1.DAT"_qs));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    // 84 bytes are three 28-byte slots: the header and two records of seven 4-byte fields.
    stray.write(QByteArray(3 * 28, '\1'));
    stray.close();
    ASSERT_EQ(writer.OpenDirectory(fresh.path()), 0);
    ASSERT_EQ(writer.CreateSecurity(u"A"_qs, u"A"_qs, 1), 0);
    EXPECT_EQ(QFileInfo(writer.SelectedDataPath()).fileName(), u"F2.DAT"_qs);
    writer.CloseDirectory();
    // The stray belongs to no entry, so it goes before the folder is checked against its index.
    ASSERT_TRUE(QFile::remove(fresh.filePath(u"F1.DAT"_qs)));
    EXPECT_TRUE(CheckMetaStockFolder(fresh.path()).isEmpty()) << CheckMetaStockFolder(fresh.path()).join(u'\n').toStdString();
}

// A data file that no entry lists and that holds no record, as a create stopped before its index
// entries leaves it (empty, or its header alone), gives its number to the next security; one that
// holds records, or that another holds open, keeps it.
TEST(CMetaStockFolderTest, AnEmptyDataFileNoEntryListsGivesItsNumberAgain)
{
    QTemporaryDir dir;
    // True only when the file opened and every byte was accepted; the QFile closes itself on
    // return, so no handle of ours keeps a number taken.
    const auto put = [&dir](const char *name, const QByteArray &bytes) {
        QFile file(dir.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    QByteArray header(28, '\0');
    header[2] = 1;
    ASSERT_TRUE(put("F1.DAT", header));
    ASSERT_TRUE(put("F2.DAT", QByteArray()));
    // The header is the same as in F1.DAT, so what tells this file apart is its length: 56 bytes,
    // one record behind the header.
    ASSERT_TRUE(put("F3.DAT", header + QByteArray(28, '\1')));
    ASSERT_TRUE(put("F4.DAT", header));
    MetaStockFile holder;
    // F4.DAT has the same bytes as F1.DAT and would be reused but for this open handle, which
    // therefore has to last until all three securities are created.
    ASSERT_EQ(holder.Open(dir.filePath(u"F4.DAT"_qs), MetaStockFile::Mode::Read, MetaStockFile::Lock::Shared), 0);
    CMetaStockWriter writer;
    ASSERT_EQ(writer.OpenDirectory(dir.path()), 0);
    QStringList taken;
    // A takes 1 and B takes 2, the two empty files; C passes over 3, which has a record, and 4,
    // which is held open, and gets 5.
    for (const QString &symbol : {u"A"_qs, u"B"_qs, u"C"_qs}) {
        ASSERT_EQ(writer.CreateSecurity(symbol, symbol, 1), 0);
        taken << QFileInfo(writer.SelectedDataPath()).fileName();
        writer.AppendRecord(20060102, 0, 1, 1, 1, 1, 1, 0);
    }
    writer.CloseDirectory();
    holder.Close();
    EXPECT_EQ(taken, (QStringList{u"F1.DAT"_qs, u"F2.DAT"_qs, u"F5.DAT"_qs}));
    ASSERT_TRUE(QFile::remove(dir.filePath(u"F3.DAT"_qs)));
    ASSERT_TRUE(QFile::remove(dir.filePath(u"F4.DAT"_qs)));
    EXPECT_EQ(CheckMetaStockFolder(dir.path()), QStringList());
}

} // namespace
