#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CMetaStockWriter.h"

#include "MetaStockFolderCheck.h"
#include "platform/metastock/MetaStockErrors.h"
#include "tests/support/FileLockedElsewhere.h"
#include "tests/support/MetaStockLocks.h"
#include "tests/support/NamedCases.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <ostream>
#include <sys/stat.h>
#include <utility>
#include <thread>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// What a reader of the folder sees of the security "S": each record's date and close (after
// the index's last date when that is what changes); or the failure that kept it from reading.
struct Seen
{
    int32_t code = 0;
    QString state;
};

Seen readSecurity(const QString &folder, bool withIndexDate)
{
    Seen seen;
    CMetaStockReader reader;
    seen.code = reader.OpenDirectory(folder);
    if (seen.code == 0)
        seen.code = reader.FindSecurity(u"S"_qs);
    if (seen.code != 0)
        return seen;
    reader.ReadAllRecords(1.0f);
    const MetaStockColumns &c = reader.GetArrays();
    if (withIndexDate)
        seen.state = reader.GetLastDateText();
    for (qsizetype i = 0; i < c.size(); ++i)
        seen.state += (seen.state.isEmpty() ? u""_qs : u" "_qs) + QString::number(c.dates[i]) + u':' + QString::number(c.close[i]);
    return seen;
}

QString makeFolder(const QTemporaryDir &dir)
{
    const QString folder = dir.filePath(u"Shared"_qs);
    CMetaStockWriter writer;
    EXPECT_EQ(writer.CreateDirectory(folder, false), 0);
    EXPECT_EQ(writer.CreateSecurity(u"S"_qs, u"Shared"_qs, 1), 0);
    for (int day = 3; day <= 5; ++day)
        EXPECT_EQ(writer.AppendRecord(20050100 + day, 0, 1, 1, 1, float(day - 2), 100, 0), 0);
    writer.CloseDirectory();
    return folder;
}

int32_t appendLater(CMetaStockWriter &writer)
{
    return writer.AppendRecord(20050110, 0, 5, 5, 5, 5, 100, 0);
}

// A second writer that appends to "S" of the folder while this process holds it: refused,
// told the folder and the process.
void expectAppendRefused(const QString &folder)
{
    CMetaStockWriter second;
    int32_t refused = second.OpenDirectory(folder);
    if (refused == 0)
        refused = second.FindSecurity(u"S"_qs);
    if (refused == 0)
        refused = appendLater(second);
    second.CloseDirectory();
    EXPECT_EQ(refused, MsError::LockViolation);
    const QString why = MetaStockFailureText(refused);
    EXPECT_TRUE(why.contains(folder)) << why.toStdString();
    EXPECT_TRUE(why.contains(u"process %1"_qs.arg(::getpid()))) << why.toStdString();
}

// A second writer's change, made while the first writer is held: the first goes on once the
// second waits for it (a second that does not wait ends first, and the first is let go then).
// The second's result.
int32_t whileHeld(WriterPause &pause, std::thread &first, const std::function<int32_t()> &second)
{
    pause.ReleaseWhenWaitedFor();
    int32_t result = -1;
    std::thread waiting([&] { result = second(); });
    waiting.join();
    pause.Release();
    if (first.joinable())
        first.join();
    return result;
}

struct Change
{
    const char *name;
    MetaStockFile::Step step;
    const char *file;                                // the file the writer is held on
    std::function<int32_t(CMetaStockWriter &)> make;
    const char *after;                               // what a reader sees once the change is whole
    bool index = false;                              // a change of the index
};

// Stored: 3, 4 and 5 January 2005 closing at 1, 2 and 3; the index's last date is the 5th (in
// the index's own form, century digit and YYMMDD).
const Change changes[] = {
    {"an append, between its record and its count", MetaStockFile::Step::RecordWritten, "F1.DAT",
     [](CMetaStockWriter &w) { return w.AppendRecord(20050106, 0, 4, 4, 4, 4, 100, 0); },
     "20050103:1 20050104:2 20050105:3 20050106:4"},
    {"a record changed in place", MetaStockFile::Step::InPlaceChange, "F1.DAT",
     [](CMetaStockWriter &w) { return w.ChangeRecord(20050104, -1, 0, 9, 9, 9, 9, 100, 0); },
     "20050103:1 20050104:9 20050105:3"},
    {"records added together, between them and their count", MetaStockFile::Step::RecordWritten, "F1.DAT",
     [](CMetaStockWriter &w) {
         MetaStockColumns c;
         c.resize(2);
         c.dates = {20050106, 20050107};
         c.times = {0, 0};
         c.openInterest = {0, 0};
         c.open = c.high = c.low = c.close = {4, 6};
         c.volume = {100, 100};
         return w.AppendArrays(c);
     },
     "20050103:1 20050104:2 20050105:3 20050106:4 20050107:6"},
    {"a range cut out, between the old content's copy and the change", MetaStockFile::Step::CopyWritten, "F1.DAT",
     [](CMetaStockWriter &w) { return w.DeleteRecords(20050104, 20050104); },
     "20050103:1 20050105:3"},
    {"a range cut from the first day", MetaStockFile::Step::CopyWritten, "F1.DAT",
     [](CMetaStockWriter &w) { return w.DeleteRecords(20050103, 20050103); },
     "20050104:2 20050105:3"},
    {"a sort, between the old content's copy and the change", MetaStockFile::Step::CopyWritten, "F1.DAT",
     [](CMetaStockWriter &w) {
         int32_t appended = w.AppendRecord(20050107, 0, 7, 7, 7, 7, 100, 0);
         if (appended == 0)
             appended = w.AppendRecord(20050106, 0, 6, 6, 6, 6, 100, 0);
         return appended != 0 ? appended : w.SortRecords();
     },
     "20050103:1 20050104:2 20050105:3 20050106:6 20050107:7"},
    {"a sort that moves the first day earlier", MetaStockFile::Step::CopyWritten, "F1.DAT",
     [](CMetaStockWriter &w) {
         const int32_t appended = w.AppendRecord(20050102, 0, 9, 9, 9, 9, 100, 0);
         return appended != 0 ? appended : w.SortRecords();
     },
     "20050102:9 20050103:1 20050104:2 20050105:3"},
    {"a split, between the old content's copy and the change", MetaStockFile::Step::CopyWritten, "F1.DAT",
     [](CMetaStockWriter &w) { return w.SplitRecords(2, 1, false); },
     "20050103:0.5 20050104:1 20050105:1.5"},
    {"the history replaced, between the old content's copy and the change", MetaStockFile::Step::CopyWritten, "F1.DAT",
     [](CMetaStockWriter &w) {
         w.BeginReplace();
         w.AppendRecord(20050103, 0, 7, 7, 7, 7, 100, 0);
         w.AppendRecord(20050104, 0, 8, 8, 8, 8, 100, 0);
         return w.EndReplace();
     },
     "20050103:7 20050104:8"},
    {"the history replaced from a later day", MetaStockFile::Step::CopyWritten, "F1.DAT",
     [](CMetaStockWriter &w) {
         w.BeginReplace();
         w.AppendRecord(20050104, 0, 8, 8, 8, 8, 100, 0);
         return w.EndReplace();
     },
     "20050104:8"},
    {"the index's dates changed in place", MetaStockFile::Step::InPlaceChange, "EMASTER",
     [](CMetaStockWriter &w) {
         const int32_t appended = w.AppendRecord(20050106, 0, 4, 4, 4, 4, 100, 0);
         w.CloseDirectory();   // writes the dates back
         return appended;
     },
     "1050106.00 20050103:1 20050104:2 20050105:3 20050106:4", true},
};

class SharedFolderTest : public ::testing::TestWithParam<Change>
{
protected:
    // The first writer makes the change and is held at its step.
    void startChange()
    {
        pause = std::make_unique<WriterPause>(GetParam().step, QString::fromLatin1(GetParam().file));
        first = std::thread([this] {
            CMetaStockWriter writer;
            if (writer.OpenDirectory(folder) == 0 && writer.FindSecurity(u"S"_qs) == 0)
                firstResult = GetParam().make(writer);
            writer.CloseDirectory();
        });
        ASSERT_TRUE(pause->Reached());
    }
    void finishChange()
    {
        pause->Release();
        if (first.joinable())
            first.join();
        EXPECT_GE(firstResult, 0);
    }
    void TearDown() override
    {
        if (pause)
            pause->Release();
        if (first.joinable())
            first.join();
    }

    QTemporaryDir dir;
    QString folder = makeFolder(dir);
    std::unique_ptr<WriterPause> pause;
    std::thread first;
    int32_t firstResult = -1;
};

TEST_P(SharedFolderTest, AReaderSeesTheFileWholeBeforeOrAfterNeverBetween)
{
    const bool index = GetParam().index;
    const Seen before = readSecurity(folder, index);
    ASSERT_EQ(before.code, 0);
    ASSERT_EQ(before.state, (index ? u"1050105.00 "_qs : QString()) + u"20050103:1 20050104:2 20050105:3"_qs);
    startChange();
    {
        // A reader that cannot wait that long is refused: it reads nothing half changed.
        const LockWaitFor brief(200ms);
        const Seen during = readSecurity(folder, index);
        EXPECT_EQ(during.code, MsError::LockViolation) << during.state.toStdString();
    }
    // A reader that waits reads the change whole once the writer lets go: the writer goes on
    // only when the reader waits for it (a reader that does not wait ends before the writer).
    pause->ReleaseWhenWaitedFor();
    Seen waited;
    std::thread reader([&] { waited = readSecurity(folder, index); });
    reader.join();
    finishChange();
    EXPECT_TRUE(pause->WaitedFor());
    EXPECT_EQ(waited.code, 0);
    EXPECT_EQ(waited.state, QString::fromLatin1(GetParam().after));
    EXPECT_TRUE(CheckMetaStockFolder(folder).isEmpty()) << CheckMetaStockFolder(folder).join(u'\n').toStdString();
}

TEST_P(SharedFolderTest, ASecondWriterWaitsOrIsRefusedNamingTheFolderAndStoresNothingHalf)
{
    startChange();
    {
        const LockWaitFor brief(200ms);
        expectAppendRefused(folder);
    }
    // A second writer that waits makes its change after the first one's, which goes on only
    // when the second waits for it.
    pause->ReleaseWhenWaitedFor();
    int32_t waitedResult = -1;
    std::thread second([&] {
        CMetaStockWriter writer;
        if (writer.OpenDirectory(folder) == 0 && writer.FindSecurity(u"S"_qs) == 0)
            waitedResult = appendLater(writer);
        writer.CloseDirectory();
    });
    second.join();
    finishChange();
    EXPECT_TRUE(pause->WaitedFor());
    EXPECT_EQ(waitedResult, 0);
    const Seen after = readSecurity(folder, true);
    EXPECT_EQ(after.code, 0);
    // Both changes, and the index's last date is the later append's.
    QString expected = QString::fromLatin1(GetParam().after) + u" 20050110:5"_qs;
    expected = u"1050110.00 "_qs + expected.mid(GetParam().index ? 11 : 0);
    EXPECT_EQ(after.state, expected);
    EXPECT_TRUE(CheckMetaStockFolder(folder).isEmpty()) << CheckMetaStockFolder(folder).join(u'\n').toStdString();
}

// Another maker's program that locks the data file (a record lock of the whole file) while a
// writer changes it: the change is refused while that program holds the file, and leaves every
// byte of it; a program that opened the file and waits for its lock gets, once the change is
// done, the file under its name holding the change (not a file that another took its name from).
TEST_P(SharedFolderTest, AnotherProgramsLockOfTheDataFileIsHonouredBothWays)
{
    const QString dataFile = folder + u"/F1.DAT"_qs;
    const auto identity = [&dataFile] {
        struct stat info = {};
        ::stat(QFile::encodeName(dataFile).constData(), &info);
        return std::pair(info.st_dev, info.st_ino);
    };
    const auto before = identity();
    const QByteArray bytes = ReadFileBytes(dataFile);
    {
        FileLockedElsewhere other(dataFile);
        ASSERT_TRUE(other.Locked());
        const LockWaitFor brief(200ms);
        CMetaStockWriter writer;
        int32_t refused = writer.OpenDirectory(folder);
        if (refused == 0)
            refused = writer.FindSecurity(u"S"_qs);
        if (refused == 0)
            refused = GetParam().make(writer);
        writer.CloseDirectory();
        EXPECT_EQ(refused, MsError::LockViolation);
        const QString why = MetaStockFailureText(refused);
        EXPECT_TRUE(why.contains(u"process %1"_qs.arg(other.Pid()))) << why.toStdString();
        EXPECT_EQ(identity(), before);
        EXPECT_EQ(ReadFileBytes(dataFile), bytes);
    }

    startChange();
    FileLockedElsewhere waiting(dataFile);
    ASSERT_TRUE(waiting.Opened());
    finishChange();
    ASSERT_TRUE(waiting.Locked());
    EXPECT_TRUE(waiting.LockedUnderItsName());
    EXPECT_EQ(identity(), before);
    waiting.Release();
    const Seen after = readSecurity(folder, GetParam().index);
    EXPECT_EQ(after.code, 0);
    EXPECT_EQ(after.state, QString::fromLatin1(GetParam().after));
}

// A security moved to another folder: the move holds its data file, and the new one in the
// destination until the records and their dates are there. It is held once its records are
// written beside the destination's new data file (F2.DAT there: F1.DAT holds another security).
class SharedFolderMoveTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CMetaStockWriter writer;
        ASSERT_EQ(writer.CreateDirectory(destination, false), 0);
        ASSERT_EQ(writer.CreateSecurity(u"D"_qs, u"Staying"_qs, 1), 0);
        ASSERT_EQ(writer.AppendRecord(20050103, 0, 7, 7, 7, 7, 100, 0), 0);
        writer.CloseDirectory();
        mover = std::thread([this] {
            CMetaStockWriter writer;
            if (writer.OpenDirectory(source) == 0 && writer.FindSecurity(u"S"_qs) == 0)
                moved = writer.MoveSecurity(destination);
            writer.CloseDirectory();
        });
        ASSERT_TRUE(pause.Reached());
    }
    void TearDown() override
    {
        pause.Release();
        if (mover.joinable())
            mover.join();
    }
    void finishMove()
    {
        pause.Release();
        mover.join();
        EXPECT_EQ(moved, 0);
        EXPECT_EQ(readSecurity(source, false).code, MsError::SymbolMissing);
        const Seen there = readSecurity(destination, true);
        EXPECT_EQ(there.code, 0);
        EXPECT_EQ(there.state, u"1050105.00 20050103:1 20050104:2 20050105:3"_qs);
        for (const QString &folder : {source, destination})
            EXPECT_TRUE(CheckMetaStockFolder(folder).isEmpty()) << CheckMetaStockFolder(folder).join(u'\n').toStdString();
    }

    QTemporaryDir dir;
    QString source = makeFolder(dir);
    QString destination = dir.filePath(u"Other"_qs);
    WriterPause pause{MetaStockFile::Step::CopyWritten, u"F2.DAT"_qs};
    std::thread mover;
    int32_t moved = -1;
};

TEST_F(SharedFolderMoveTest, AReaderOfEitherFolderMeetsTheSecurityWholeOrNotAtAll)
{
    {
        const LockWaitFor brief(200ms);
        EXPECT_EQ(readSecurity(source, false).code, MsError::LockViolation);
        EXPECT_EQ(readSecurity(destination, false).code, MsError::LockViolation);
    }
    // Readers that wait: the source's finds the security gone, the destination's finds it whole.
    Seen inSource, inDestination;
    std::thread sourceReader([&] { inSource = readSecurity(source, false); });
    pause.ReleaseWhenWaitedFor();
    std::thread destinationReader([&] { inDestination = readSecurity(destination, false); });
    destinationReader.join();
    sourceReader.join();
    EXPECT_TRUE(pause.WaitedFor());
    EXPECT_TRUE(inSource.code != 0 || inSource.state == u"20050103:1 20050104:2 20050105:3"_qs) << inSource.state.toStdString();
    EXPECT_TRUE(inSource.state.isEmpty() || inSource.code == 0);
    EXPECT_EQ(inDestination.code, 0);
    EXPECT_EQ(inDestination.state, u"20050103:1 20050104:2 20050105:3"_qs);
    finishMove();
}

TEST_F(SharedFolderMoveTest, AWriterOfEitherFolderIsRefusedNamingItAndAddsNothing)
{
    const LockWaitFor brief(200ms);
    for (const QString &folder : {source, destination}) {
        SCOPED_TRACE(folder.toStdString());
        expectAppendRefused(folder);
    }
    finishMove();
}

// Deleting a security of the first part moves the last security of XMASTER up into its place,
// which takes a copy of that security's data file: a writer in the middle of adding a record to
// it is waited for (or the deletion refused), never copied half and then lost.
TEST(SharedFolderDeleteTest, ADeletionThatMovesASecurityUpWaitsForItsWriter)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(u"Full"_qs);
    {
        CMetaStockWriter writer;
        ASSERT_EQ(writer.CreateDirectory(folder, false), 0);
        for (int n = 1; n <= 256; ++n)
            ASSERT_EQ(writer.CreateSecurity(u"X%1"_qs.arg(n), u"Name %1"_qs.arg(n), 1), 0);
        ASSERT_EQ(writer.FindSecurity(u"X256"_qs), 0);
        ASSERT_TRUE(writer.SelectedDataPath().endsWith(u"F256.MWD"_qs, Qt::CaseInsensitive));
        ASSERT_EQ(writer.AppendRecord(20050103, 0, 1, 1, 1, 1, 100, 0), 0);
        writer.CloseDirectory();
    }
    const auto deleteFirst = [&folder] {
        CMetaStockWriter writer;
        int32_t result = writer.OpenDirectory(folder);
        if (result == 0)
            result = writer.DeleteSecurity(u"X1"_qs);
        writer.CloseDirectory();
        return result;
    };
    WriterPause pause(MetaStockFile::Step::RecordWritten, u"F256.MWD"_qs);
    int32_t appended = -1;
    std::thread append([&] {
        CMetaStockWriter writer;
        if (writer.OpenDirectory(folder) == 0 && writer.FindSecurity(u"X256"_qs) == 0)
            appended = writer.AppendRecord(20050104, 0, 2, 2, 2, 2, 100, 0);
        writer.CloseDirectory();
    });
    ASSERT_TRUE(pause.Reached());
    {
        const LockWaitFor brief(200ms);
        EXPECT_EQ(deleteFirst(), MsError::LockViolation);
    }
    // The append goes on when the deletion waits for it; a deletion that does not wait ends
    // first, and the append is let go only then.
    const int32_t deleted = whileHeld(pause, append, deleteFirst);
    EXPECT_TRUE(pause.WaitedFor());
    EXPECT_EQ(appended, 0);
    EXPECT_EQ(deleted, 0);
    CMetaStockReader reader;
    ASSERT_EQ(reader.OpenDirectory(folder), 0);
    EXPECT_EQ(reader.FindSecurity(u"X1"_qs), MsError::SymbolMissing);
    ASSERT_EQ(reader.FindSecurity(u"X256"_qs), 0);
    EXPECT_FALSE(reader.GetDataFilePath().endsWith(u".MWD"_qs, Qt::CaseInsensitive));
    reader.ReadAllRecords(1.0f);
    EXPECT_EQ(reader.GetArrays().close, (QList<float>{1, 2}));
    reader.CloseDirectory();
    EXPECT_TRUE(CheckMetaStockFolder(folder).isEmpty()) << CheckMetaStockFolder(folder).join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Steps, SharedFolderTest, ::testing::ValuesIn(changes), NamedCases());

// A writer lets go of its data file after each append and writes the index's dates back when it
// leaves the security. Another writer in between that moves the security up from XMASTER gives
// it a new file number and entry, which the first writer's write-back no longer finds: the
// entry's dates are those of the records that moved, whichever of the two ends last, and no file
// is made again under the number the security had.
struct MoveUp
{
    const char *name;
    std::function<int32_t(CMetaStockWriter &)> make;
    const char *symbol;   // of the moved security afterwards
};

const MoveUp moveUps[] = {
    {"a deletion", [](CMetaStockWriter &w) { return w.DeleteSecurity(u"X1"_qs); }, "X256"},
    {"a move to another folder",
     [](CMetaStockWriter &w) {
         const int32_t found = w.FindSecurity(u"X1"_qs);
         return found != 0 ? found : w.MoveSecurity(w.FolderPath() + u"-Other"_qs);
     },
     "X256"},
    {"a rename, then a deletion",
     [](CMetaStockWriter &w) {
         const int32_t renamed = w.ChangeSecurity(u"X256"_qs, u"-1"_qs, u"Y256"_qs);
         return renamed != 0 ? renamed : w.DeleteSecurity(u"X1"_qs);
     },
     "Y256"},
};

void PrintTo(const MoveUp &change, std::ostream *out)
{
    *out << change.name;
}

// X1 to X255, the first part full; made once and copied for each case.
class SharedFolderMoveUpTest : public ::testing::TestWithParam<MoveUp>
{
public:
    static void SetUpTestSuite()
    {
        full = std::make_unique<QTemporaryDir>();
        CMetaStockWriter maker;
        ASSERT_EQ(maker.CreateDirectory(full->path(), false), 0);
        for (int n = 1; n <= 255; ++n)
            ASSERT_EQ(maker.CreateSecurity(u"X%1"_qs.arg(n), u"Name %1"_qs.arg(n), 1), 0);
        maker.CloseDirectory();
    }
    static void TearDownTestSuite() { full.reset(); }
    static QString copyOfFull(const QTemporaryDir &dir)
    {
        const QString folder = dir.filePath(u"Full"_qs);
        EXPECT_TRUE(QDir().mkpath(folder));
        for (const QString &file : QDir(full->path()).entryList(QDir::Files)) {
            QFile copy(folder + u'/' + file);
            EXPECT_TRUE(copy.open(QIODevice::WriteOnly) && copy.write(ReadFileBytes(full->filePath(file))) >= 0)
                << file.toStdString();
        }
        return folder;
    }

private:
    static inline std::unique_ptr<QTemporaryDir> full;
};

// The appending writer has X256 (the one security of XMASTER) from before, with the first of
// its two records, or creates it and adds both; the other then moves it up.
TEST_P(SharedFolderMoveUpTest, TheMovedSecurityKeepsTheDatesOfItsRecordsWhoeverEndsLast)
{
    for (const bool created : {false, true}) {
        for (const bool writerEndsLast : {true, false}) {
            SCOPED_TRACE(std::string(created ? "created by the appending writer" : "found by the appending writer")
                         + (writerEndsLast ? ", which ends last" : ", the other ends last"));
            QTemporaryDir dir;
            const QString folder = copyOfFull(dir);
            CMetaStockWriter appender, other;
            if (!created) {
                CMetaStockWriter maker;
                ASSERT_EQ(maker.OpenDirectory(folder), 0);
                ASSERT_EQ(maker.CreateSecurity(u"X256"_qs, u"Name 256"_qs, 1), 0);
                ASSERT_EQ(maker.AppendRecord(20050103, 0, 1, 1, 1, 1, 100, 0), 0);
                maker.CloseDirectory();
            }
            ASSERT_EQ(appender.OpenDirectory(folder), 0);
            if (created) {
                ASSERT_EQ(appender.CreateSecurity(u"X256"_qs, u"Name 256"_qs, 1), 0);
                ASSERT_EQ(appender.AppendRecord(20050103, 0, 1, 1, 1, 1, 100, 0), 0);
            } else {
                ASSERT_EQ(appender.FindSecurity(u"X256"_qs), 0);
            }
            ASSERT_TRUE(appender.SelectedDataPath().endsWith(u"F256.MWD"_qs, Qt::CaseInsensitive));
            ASSERT_EQ(appender.AppendRecord(20050104, 0, 2, 2, 2, 2, 100, 0), 0);
            ASSERT_EQ(other.OpenDirectory(folder), 0);
            if (!writerEndsLast)
                appender.CloseDirectory();
            EXPECT_EQ(GetParam().make(other), 0);
            other.CloseDirectory();
            appender.CloseDirectory();

            CMetaStockReader reader;
            ASSERT_EQ(reader.OpenDirectory(folder), 0);
            EXPECT_EQ(reader.FindSecurity(u"X1"_qs), MsError::SymbolMissing);
            ASSERT_EQ(reader.FindSecurity(QString::fromLatin1(GetParam().symbol)), 0);
            EXPECT_FALSE(reader.GetDataFilePath().endsWith(u".MWD"_qs, Qt::CaseInsensitive));
            reader.ReadAllRecords(1.0f);
            EXPECT_EQ(reader.GetArrays().close, (QList<float>{1, 2}));
            reader.CloseDirectory();
            EXPECT_TRUE(CheckMetaStockFolder(folder).isEmpty())
                << CheckMetaStockFolder(folder).join(u'\n').toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(MoveUps, SharedFolderMoveUpTest, ::testing::ValuesIn(moveUps), NamedCases());


// Two writers that have both selected "S" change its records one after the other, the first
// one's data file still open or already closed (as a run closes it when a security is done),
// and close the folder in either order: the index's dates are those of the records the data
// file begins and ends with, whichever writer writes them back last.
struct OneAfterAnother
{
    const char *name;
    bool empty;   // "S" holds no records when both select it
    std::function<int32_t(CMetaStockWriter &)> first, second;
    const char *after;
};

int32_t appendDay(CMetaStockWriter &w, int day, float close)
{
    return w.AppendRecord(20050100 + day, 0, close, close, close, close, 100, 0);
}

const OneAfterAnother oneAfterAnother[] = {
    {"an append, then the first day cut", false, [](CMetaStockWriter &w) { return appendDay(w, 6, 4); },
     [](CMetaStockWriter &w) { return w.DeleteRecords(20050103, 20050103); }, "20050104:2 20050105:3 20050106:4"},
    {"an append, then a sort that moves the first day earlier", false,
     [](CMetaStockWriter &w) { return appendDay(w, 6, 4); },
     [](CMetaStockWriter &w) {
         const int32_t appended = appendDay(w, 2, 9);
         return appended != 0 ? appended : w.SortRecords();
     },
     "20050102:9 20050103:1 20050104:2 20050105:3 20050106:4"},
    {"an append, then the history replaced from a later day", false,
     [](CMetaStockWriter &w) { return appendDay(w, 6, 4); },
     [](CMetaStockWriter &w) {
         w.BeginReplace();
         appendDay(w, 4, 8);
         return w.EndReplace();
     },
     "20050104:8"},
    {"the last day cut, then an append", false, [](CMetaStockWriter &w) { return w.DeleteRecords(20050105, 20050105); },
     [](CMetaStockWriter &w) { return appendDay(w, 10, 5); }, "20050103:1 20050104:2 20050110:5"},
    {"the first records, then later ones", true, [](CMetaStockWriter &w) { return appendDay(w, 3, 1); },
     [](CMetaStockWriter &w) { return appendDay(w, 10, 5); }, "20050103:1 20050110:5"},
};

void PrintTo(const OneAfterAnother &change, std::ostream *out)
{
    *out << change.name;
}

class SharedFolderDatesTest : public ::testing::TestWithParam<OneAfterAnother>
{
};

TEST_P(SharedFolderDatesTest, TheIndexDatesAreTheDataFilesWhoeverWritesThemLast)
{
    for (const bool fileClosed : {false, true}) {
        for (const bool firstClosesLast : {false, true}) {
            SCOPED_TRACE(std::string(fileClosed ? "file closed" : "file open") + (firstClosesLast ? ", first closes last" : ", second closes last"));
            QTemporaryDir dir;
            QString folder = dir.filePath(u"Shared"_qs);
            if (GetParam().empty) {
                CMetaStockWriter maker;
                ASSERT_EQ(maker.CreateDirectory(folder, false), 0);
                ASSERT_EQ(maker.CreateSecurity(u"S"_qs, u"Shared"_qs, 1), 0);
                maker.CloseDirectory();
            } else {
                folder = makeFolder(dir);
            }
            CMetaStockWriter first, second;
            for (CMetaStockWriter *writer : {&first, &second}) {
                ASSERT_EQ(writer->OpenDirectory(folder), 0);
                ASSERT_EQ(writer->FindSecurity(u"S"_qs), 0);
            }
            EXPECT_GE(GetParam().first(first), 0);
            if (fileClosed)
                first.CloseDataFile();
            EXPECT_GE(GetParam().second(second), 0);
            if (fileClosed)
                second.CloseDataFile();
            (firstClosesLast ? second : first).CloseDirectory();
            (firstClosesLast ? first : second).CloseDirectory();
            const Seen after = readSecurity(folder, false);
            EXPECT_EQ(after.code, 0);
            EXPECT_EQ(after.state, QString::fromLatin1(GetParam().after));
            EXPECT_TRUE(CheckMetaStockFolder(folder).isEmpty()) << CheckMetaStockFolder(folder).join(u'\n').toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(OneAfterAnother, SharedFolderDatesTest, ::testing::ValuesIn(oneAfterAnother), NamedCases());

// Changes of the folder's index that hold the folder's lock from the index read to its last
// record: another writer that adds a security meanwhile waits (or is refused, told the folder
// it is in), then adds it after the change, under a file number of its own.
struct IndexChange
{
    const char *name;
    std::function<int32_t(CMetaStockWriter &)> make;
    QStringList symbols;   // the folder's securities after the change and the second writer's
};

const IndexChange indexChanges[] = {
    {"a new security", [](CMetaStockWriter &w) { return w.CreateSecurity(u"T"_qs, u"Taken first"_qs, 1); },
     {u"S"_qs, u"T"_qs, u"U"_qs}},
    {"a security deleted", [](CMetaStockWriter &w) { return w.DeleteSecurity(u"S"_qs); }, {u"U"_qs}},
};

void PrintTo(const IndexChange &change, std::ostream *out)
{
    *out << change.name;
}

class SharedFolderIndexTest : public ::testing::TestWithParam<IndexChange>
{
};

TEST_P(SharedFolderIndexTest, AnotherNewSecurityWaitsForTheChangeOrIsRefusedNamingTheFolder)
{
    QTemporaryDir dir;
    const QString folder = makeFolder(dir);
    WriterPause pause(MetaStockFile::Step::FolderLocked, QFileInfo(folder).fileName());
    int32_t changed = -1;
    std::thread first([&] {
        CMetaStockWriter writer;
        if (writer.OpenDirectory(folder) == 0)
            changed = GetParam().make(writer);
        writer.CloseDirectory();
    });
    ASSERT_TRUE(pause.Reached());
    const auto addSecurity = [&folder] {
        CMetaStockWriter writer;
        int32_t result = writer.OpenDirectory(folder);
        if (result == 0)
            result = writer.CreateSecurity(u"U"_qs, u"Added second"_qs, 1);
        writer.CloseDirectory();
        return result;
    };
    {
        const LockWaitFor brief(200ms);
        const int32_t refused = addSecurity();
        EXPECT_EQ(refused, MsError::LockViolation);
        const QString why = MetaStockFailureText(refused);
        EXPECT_TRUE(why.contains(folder)) << why.toStdString();
    }
    const int32_t added = whileHeld(pause, first, addSecurity);
    EXPECT_TRUE(pause.WaitedFor());
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(added, 0);
    CMetaStockReader reader;
    ASSERT_EQ(reader.OpenDirectory(folder), 0);
    QStringList symbols;
    for (const QString &symbol : {u"S"_qs, u"T"_qs, u"U"_qs}) {
        if (reader.FindSecurity(symbol) == 0)
            symbols << symbol;
    }
    reader.CloseDirectory();
    EXPECT_EQ(symbols, GetParam().symbols);
    EXPECT_TRUE(CheckMetaStockFolder(folder).isEmpty()) << CheckMetaStockFolder(folder).join(u'\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(IndexChanges, SharedFolderIndexTest, ::testing::ValuesIn(indexChanges), NamedCases());

// Where the file system keeps no locks, a rewrite under way is told from one that stopped by its
// journal, which its writer holds open: a reader reads the content the journal keeps and leaves
// the journal to its writer, a second writer waits for it as for a lock and is refused rather than
// write over that journal, and the first rewrite ends whole.
TEST(SharedFolderWithoutLocksTest, ARewriteUnderWayIsLeftToItsWriter)
{
    const LockCallsFail withoutLocks(ENOLCK);
    // The first writer is held until the second has been refused, however long the second waits.
    const LockWaitFor briefly(100ms);
    QTemporaryDir dir;
    const QString folder = makeFolder(dir);
    const QString journal = folder + u"/F1.DAT~"_qs;
    WriterPause pause(MetaStockFile::Step::CopyWritten, u"F1.DAT"_qs);
    int32_t firstResult = -1;
    std::thread first([&] {
        CMetaStockWriter writer;
        if (writer.OpenDirectory(folder) == 0 && writer.FindSecurity(u"S"_qs) == 0)
            firstResult = writer.DeleteRecords(20050104, 20050104);
        writer.CloseDirectory();
    });
    const bool reached = pause.Reached();
    EXPECT_TRUE(reached);
    if (reached) {
        const Seen during = readSecurity(folder, false);
        EXPECT_EQ(during.code, 0);
        EXPECT_EQ(during.state, u"20050103:1 20050104:2 20050105:3"_qs);
        EXPECT_TRUE(QFile::exists(journal)) << "a reader took the journal of a rewrite under way";
        CMetaStockWriter second;
        int32_t secondResult = second.OpenDirectory(folder);
        if (secondResult == 0)
            secondResult = second.FindSecurity(u"S"_qs);
        if (secondResult == 0)
            secondResult = second.DeleteRecords(20050103, 20050103);
        second.CloseDirectory();
        EXPECT_LT(secondResult, 0) << "a second rewrite wrote over the journal of one under way";
    }
    pause.Release();
    first.join();
    EXPECT_EQ(firstResult, 0);
    const Seen after = readSecurity(folder, false);
    EXPECT_EQ(after.code, 0);
    EXPECT_EQ(after.state, u"20050103:1 20050105:3"_qs);
    EXPECT_FALSE(QFile::exists(journal));
    EXPECT_TRUE(CheckMetaStockFolder(folder).isEmpty()) << CheckMetaStockFolder(folder).join(u'\n').toStdString();
}

} // namespace
