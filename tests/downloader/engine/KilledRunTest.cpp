#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "platform/metastock/MetaStockFile.h"

#include "EngineFakes.h"
#include "LoopbackServer.h"
#include "tests/downloader/quotefiles/MetaStockFolderCheck.h"
#include "tests/support/MetaStockLocks.h"
#include "tests/support/NamedCases.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SecondTestProcess.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>
#include <ostream>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Daily closes of one security by date, as the history server sends them and a reader finds them.
using Closes = QMap<int, float>;

QByteArray historyOf(const Closes &closes)
{
    QByteArray text = "Date,Open,High,Low,Close,Volume,Adj Close\n";
    for (auto day = closes.constKeyValueEnd(); day != closes.constKeyValueBegin();) {
        --day;
        const QByteArray date = QByteArray::number((*day).first);
        const QByteArray close = QByteArray::number((*day).second);
        text += date.left(4) + '-' + date.mid(4, 2) + '-' + date.mid(6) + ',' + close + ',' + close + ',' + close + ','
                + close + ",1000," + close + '\n';
    }
    return text;
}

QString textOf(const Closes &closes)
{
    QStringList days;
    for (auto day = closes.constKeyValueBegin(); day != closes.constKeyValueEnd(); ++day)
        days << u"%1:%2"_qs.arg((*day).first).arg((*day).second);
    return days.join(u' ');
}

const Closes Stored = {{20100503, 1}, {20100504, 2}, {20100505, 3}};
// Adds two days and changes the last one stored.
const Closes More = {{20100505, 30}, {20100506, 40}, {20100507, 50}};
// Ends on the last day stored: the stored days are cut out and written again.
const Closes Again = {{20100504, 20}, {20100505, 30}};
// The next run's answer.
const Closes Next = {{20100505, 105}, {20100506, 106}, {20100507, 107}, {20100510, 110}, {20100511, 111}};

struct KilledChange
{
    const char *name;
    bool stored;                   // the folder holds the security before the run
    const Closes *answer;          // what the killed run downloads
    MetaStockFile::Step step;      // where the run is killed
    const char *file;
    // The errno every lock call fails with, as on a file system that keeps no locks; 0 when
    // locks work.
    int lockFailure = 0;
    // The run has written over part of the file when it is killed: a rewrite stopped half-way.
    bool halfWritten = false;
};

const KilledChange killedChanges[] = {
    {"a new security, between its records and their count", false, &More, MetaStockFile::Step::RecordWritten, "F1.DAT"},
    {"records added, between them and their count", true, &More, MetaStockFile::Step::RecordWritten, "F1.DAT"},
    {"a rewrite, between the old content's copy and the change", true, &Again, MetaStockFile::Step::CopyWritten, "F1.DAT"},
    {"the index's dates, after the data file", true, &More, MetaStockFile::Step::InPlaceChange, "EMASTER"},
    {"a rewrite half-way through writing over, locks refused with ENOLCK", true, &Again,
     MetaStockFile::Step::CopyWritten, "F1.DAT", ENOLCK, true},
    {"a rewrite half-way through writing over, locks refused with EOPNOTSUPP", true, &Again,
     MetaStockFile::Step::CopyWritten, "F1.DAT", EOPNOTSUPP, true},
};

void PrintTo(const KilledChange &change, std::ostream *out)
{
    *out << change.name;
}

// The folder and the history server's address of the run to kill, a line each.
const char FolderVariable[] = "TICKHAUL_TEST_KILLED_RUN_FOLDER";
// The bytes of a daily record of the data file, and of its header before the records.
constexpr qint64 RecordLength = 28;

// One date-range run of the symbol MSFT into the folder, from the history server at base; the
// errors it listed.
QStringList downloadInto(const QString &folder, const QString &base, const QString &listPath)
{
    QFile listFile(listPath);
    if (!listFile.open(QIODevice::WriteOnly))
        return {u"the list cannot be written"_qs};
    listFile.close();
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strHistoryServer"_qs, base);
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strReferenceServer"_qs, base);
    MsftListRun download(folder, listPath, true, u"20100511"_qs);
    QStringList errors;
    for (const auto &error : download.run.m_errors.Errors())
        errors << error.symbol + u": "_qs + error.reason;
    return errors;
}

// The security's records as the program reads them, or why they cannot be read.
Closes readCloses(const QString &folder, QString &failure)
{
    Closes closes;
    CMetaStockReader reader;
    if (const int32_t opened = reader.OpenDirectory(folder); opened != 0) {
        failure = u"the folder cannot be opened: %1"_qs.arg(opened);
        return closes;
    }
    if (reader.FindSecurity(u"MSFT"_qs) != 0)
        return closes;
    reader.ReadAllRecords(1.0f);
    const MetaStockColumns &columns = reader.GetArrays();
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (closes.contains(columns.dates[i]) || (i > 0 && columns.dates[i] < columns.dates[i - 1]))
            failure = u"the records are out of order at %1"_qs.arg(columns.dates[i]);
        closes.insert(columns.dates[i], columns.close[i]);
    }
    return closes;
}

// A run killed in the middle of one change of the folder, at a step of the change it reaches
// (the run is this program again, held at that step until it is killed there): the folder
// reads whole, each record as before the run or as the run downloaded it, and the next run
// stores right after the records it holds; on a file system that keeps no locks as well.
class KilledRunTest : public ::testing::TestWithParam<KilledChange>
{
protected:
    TestEnvironment env;
    std::mutex answerMutex;
    QByteArray answer;
    LoopbackServer server{[this](const QString &path) -> QByteArray {
        std::lock_guard lock(answerMutex);
        return path.startsWith(u"/x?"_qs) ? answer : QByteArray();
    }};
    void answerWith(const Closes &closes)
    {
        std::lock_guard lock(answerMutex);
        answer = historyOf(closes);
    }
};

TEST_P(KilledRunTest, TheFolderReadsWholeAndTheNextRunStoresAfterItsRecords)
{
    const KilledChange &change = GetParam();
    const QString listPath = env.path() + u"/killed.tkh"_qs;
    std::optional<LockCallsFail> withoutLocks;
    if (change.lockFailure != 0)
        withoutLocks.emplace(change.lockFailure);
    if (const QStringList killed = qEnvironmentVariable(FolderVariable).split(u'\n'); killed.size() == 2) {
        // The killed run: held where the change reaches its step, until the kill.
        const QString file = QString::fromLatin1(change.file);
        MetaStockFile::SetStepHook([&change, file](MetaStockFile::Step step, const QString &path) {
            if (step != change.step || QFileInfo(path).fileName().compare(file, Qt::CaseInsensitive) != 0)
                return;
            if (change.halfWritten) {
                // Every record after the first is written over, with bytes that read as no record.
                QFile written(path);
                if (written.open(QIODevice::ReadWrite) && written.seek(2 * RecordLength))
                    written.write(QByteArray(written.size() - 2 * RecordLength, '\0'));
            }
            std::fputs("stopped\n", stdout);
            std::fflush(stdout);
            for (;;)
                ::pause();
        });
        const QStringList errors = downloadInto(killed[0], killed[1], listPath);
        MetaStockFile::SetStepHook({});
        std::fputs(qPrintable(u"the run ended: "_qs + errors.join(u"; "_qs) + u'\n'), stdout);
        return;
    }

    const QString folder = env.path() + u"/MS"_qs;
    {
        CMetaStockWriter writer;
        ASSERT_EQ(writer.CreateDirectory(folder, false), 0);
        if (change.stored) {
            ASSERT_EQ(writer.CreateSecurity(u"MSFT"_qs, u"Microsoft"_qs, 1), 0);
            for (auto day = Stored.constKeyValueBegin(); day != Stored.constKeyValueEnd(); ++day)
                ASSERT_EQ(writer.AppendRecord((*day).first, 0, (*day).second, (*day).second, (*day).second, (*day).second,
                                              1000, 0),
                          0);
        }
        writer.CloseDirectory();
    }
    answerWith(*change.answer);
    // Killed, it cannot remove its temporary folders: they are made in one of the test's.
    SecondTestProcess run(FolderVariable, folder + u'\n' + server.base(), SecondTestProcess::Temporary::Own);
    ASSERT_TRUE(run.waitToSay("stopped\n")) << "the run ended before its step: " << run.said().toStdString();
    run.kill();

    // Each record is one the folder held or one the run downloaded, whole and in order.
    QString failure;
    const Closes afterKill = readCloses(folder, failure);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    for (auto day = afterKill.constKeyValueBegin(); day != afterKill.constKeyValueEnd(); ++day) {
        const bool before = change.stored && Stored.value((*day).first, -1) == (*day).second;
        EXPECT_TRUE(before || change.answer->value((*day).first, -1) == (*day).second)
            << (*day).first << ": " << (*day).second;
    }

    answerWith(Next);
    EXPECT_EQ(downloadInto(folder, server.base(), listPath), QStringList());
    Closes expected = Next;
    if (change.stored) {
        expected.insert(20100503, 1);
        expected.insert(20100504, afterKill.value(20100504, 2));
    }
    failure.clear();
    EXPECT_EQ(textOf(readCloses(folder, failure)), textOf(expected));
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_EQ(CheckMetaStockFolder(folder), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Steps, KilledRunTest, ::testing::ValuesIn(killedChanges), NamedCases());

} // namespace
