#include "platform/metastock/MetaStockFile.h"

#include "tests/support/FileBytes.h"
#include "tests/support/MetaStockLocks.h"
#include "tests/support/NamedCases.h"
#include "tests/support/QtPrinters.h"

#include <QFile>
#include <QDateTime>
#include <QSysInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <ostream>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

constexpr qsizetype RecordLength = 28;

// What a reader that locks the file finds in it.
QByteArray readLocked(MetaStockFile &reader)
{
    QByteArray read(qsizetype(reader.Length()), '\0');
    read.resize(qsizetype(reader.ReadAt(0, read.data(), read.size())));
    return read;
}

using Field = std::pair<QByteArray, QByteArray>;
using Fields = QList<Field>;

// A record of who wrote a journal with some of its fields said otherwise.
QByteArray withFields(const QByteArray &record, const Fields &fields)
{
    QList<QByteArray> lines = record.split('\n');
    for (QByteArray &line : lines) {
        for (const auto &[key, value] : fields) {
            if (line.startsWith(key + '='))
                line = key + '=' + value;
        }
    }
    return lines.join('\n');
}

// The number of a process that has ended.
qint64 endedProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

const Field otherStart{"boot", "00000000-1111-2222-3333-444444444444"};

struct StoppedWriter
{
    const char *name;
    int lockFailure;                                  // ENOLCK: a file system without locks
    // The record beside the journal, made from this process's own with these fields changed;
    // none for a run that keeps none.
    std::optional<Fields> (*record)();
    bool journalFromAnEarlierStart = false;
    // The journal's content goes back; else the journal is left to its writer.
    bool (*putBack)() = [] { return true; };
};

void PrintTo(const StoppedWriter &writer, std::ostream *out)
{
    *out << writer.name;
}

bool never()
{
    return false;
}

const StoppedWriter stoppedWriters[] = {
    {"a writer of another machine", ENOLCK,
     [] {
         return std::optional(Fields{Field("host", "elsewhere"), Field("machine", "0123456789abcdef0123456789abcdef"),
                                     otherStart});
     },
     false, never},
    {"a writer among processes this one cannot see", ENOLCK,
     [] { return std::optional(Fields{Field("processes", "pid:[1]")}); }, false, never},
    {"a run that names no writer", ENOLCK, [] { return std::optional<Fields>(); }, false, never},
    {"a writer of this machine that has ended", ENOLCK,
     [] { return std::optional(Fields{Field("pid", QByteArray::number(endedProcess()))}); }},
    {"a writer of this machine that let the journal go", ENOLCK, [] { return std::optional(Fields()); }},
    // Only a machine that knows its own identity can tell its earlier starts from another machine.
    {"a writer of this machine before its present start", ENOLCK, [] { return std::optional(Fields{otherStart}); },
     true, [] { return !QSysInfo::machineUniqueId().isEmpty(); }},
    {"a writer of another machine, where locks hold", 0,
     [] { return std::optional(Fields{Field("host", "elsewhere"), otherStart}); }},
};

// A rewrite of a data file stopped half-way through writing over it (made here from a whole
// rewrite: its journal and the record of its writer, kept at the step before, put back beside
// the file half written over). Whoever locks the file next puts the old content back only when
// the journal's writer is known to be done: where the file system keeps no locks, a writer of
// another machine, one among processes this one cannot see, or one of a run that names none
// may still be writing. Then nothing is written back: a reader reads the content the journal
// keeps, a writer is refused naming the rewrite, and the journal stays until its writer is done.
class MetaStockJournalTest : public ::testing::TestWithParam<StoppedWriter>
{
};

TEST_P(MetaStockJournalTest, TheOldContentGoesBackOnlyWhenItsWriterIsKnownToBeDone)
{
    const StoppedWriter &writer = GetParam();
    QTemporaryDir dir;
    const QString data = dir.filePath(u"F1.DAT"_qs);
    const QString journal = data + u'~';
    const QString record = data + u"~writer"_qs;
    QByteArray old, rewritten;
    for (char c = 'a'; c <= 'e'; ++c)
        old += QByteArray(RecordLength, c);
    for (char c = 'v'; c <= 'x'; ++c)
        rewritten += QByteArray(RecordLength, c);
    writeBytes(data, old);

    QByteArray keptJournal, keptRecord;
    MetaStockFile::SetStepHook([&](MetaStockFile::Step step, const QString &path) {
        if (step == MetaStockFile::Step::CopyWritten && path == data) {
            keptJournal = bytesOf(journal);
            keptRecord = bytesOf(record);
        }
    });
    {
        MetaStockFile rewrite;
        ASSERT_EQ(rewrite.Open(data, MetaStockFile::Mode::ReadWrite, MetaStockFile::Lock::Exclusive), 0);
        ASSERT_EQ(rewrite.ReplaceContent(rewritten, -1), 0);
    }
    MetaStockFile::SetStepHook({});
    ASSERT_FALSE(keptJournal.isEmpty());
    ASSERT_FALSE(QFile::exists(journal));
    ASSERT_FALSE(QFile::exists(record));

    const QByteArray halfWritten = rewritten.left(2 * RecordLength) + old.mid(2 * RecordLength);
    writeBytes(data, halfWritten);
    writeBytes(journal, keptJournal);
    const std::optional<Fields> fields = writer.record();
    if (fields)
        writeBytes(record, withFields(keptRecord, *fields));
    if (writer.journalFromAnEarlierStart) {
        QFile file(journal);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(86400), QFileDevice::FileModificationTime));
    }
    const bool putBack = writer.putBack();

    std::optional<LockCallsFail> withoutLocks;
    if (writer.lockFailure != 0)
        withoutLocks.emplace(writer.lockFailure);
    MetaStockFile reader;
    ASSERT_EQ(reader.Open(data, MetaStockFile::Mode::Read, MetaStockFile::Lock::Shared), 0);
    EXPECT_EQ(readLocked(reader), old);
    EXPECT_EQ(bytesOf(data), putBack ? old : halfWritten) << "the file as it stands after the reader";
    EXPECT_EQ(QFile::exists(journal), !putBack);
    EXPECT_EQ(QFile::exists(record), !putBack && fields.has_value());
    reader.Unlock();
    {
        const LockWaitFor briefly(1ms);
        MetaStockFile second;
        const int32_t opened = second.Open(data, MetaStockFile::Mode::ReadWrite, MetaStockFile::Lock::Exclusive);
        EXPECT_EQ(opened, putBack ? 0 : MsError::LockViolation);
        if (!putBack) {
            EXPECT_TRUE(MetaStockFile::LastLockRefusal().contains(u"is being rewritten"_qs))
                << MetaStockFile::LastLockRefusal().toStdString();
        }
    }
    EXPECT_EQ(bytesOf(data), putBack ? old : halfWritten) << "the file as it stands after a writer";
    if (putBack)
        return;

    // Its writer ends the rewrite: the reader's next lock meets the file as it was rewritten.
    writeBytes(data, rewritten);
    ASSERT_TRUE(QFile::remove(journal));
    QFile::remove(record);
    ASSERT_EQ(reader.LockOpenFile(MetaStockFile::Lock::Shared), 0);
    EXPECT_EQ(readLocked(reader), rewritten);
}

INSTANTIATE_TEST_SUITE_P(StoppedWriters, MetaStockJournalTest, ::testing::ValuesIn(stoppedWriters), NamedCases());

} // namespace
