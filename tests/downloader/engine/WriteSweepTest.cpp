#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CTextFormat.h"
#include "platform/runtime/FileWrites.h"

#include "DailyQuoteServer.h"
#include "EngineFakes.h"
#include "LoopbackServer.h"
#include "tests/downloader/quotefiles/MetaStockFolderCheck.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FixedClock.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SecondTestProcess.h"
#include "tests/support/TestEnvironment.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QStringList>
#include <QUrlQuery>

#include <cstdio>
#include <memory>
#include <ostream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

// A small run swept through every write it makes: at each write in turn the disk fills and stays
// full, that one write fails, or the run is killed there. Whatever the run left, the next updates
// with room store every day of the server once, and a run that lost a day does not end clean.
namespace WriteSweep {
namespace {

constexpr int Securities = 3;
// The server's ten trading days; the snapshot quotes are of the last, at 4:00pm.
const QDate FirstDay(2024, 4, 29);
const QDate LastDay(2024, 5, 10);
// What the folders of an update are stored through before it.
const QDate StoredThrough(2024, 5, 6);

QList<QDate> serverDays()
{
    QList<QDate> days;
    for (QDate day = FirstDay; day <= LastDay; day = day.addDays(1)) {
        if (day.dayOfWeek() <= 5)
            days << day;
    }
    return days;
}

QString symbolOf(int security)
{
    return u"W%1"_qs.arg(security);
}

int dateNumber(const QDate &day)
{
    return day.year() * 10000 + day.month() * 100 + day.day();
}

// A close of its own for each security and day, exact as a float and as long in every line.
float closeOf(int security, const QDate &day)
{
    return float(10 * (security + 1)) + float(serverDays().indexOf(day) + 1) / 4.0f;
}

// The server of these days and closes.
QByteArray serverAnswer(const QString &path)
{
    return DailyQuoteServerAnswer(path, serverDays(), closeOf);
}

// One row of the sweep: the text files' layout, whether their lines carry the Symbol column (else
// the name, the same text, tells them apart), MetaStock besides or not, and the run swept: a
// download of the history into empty folders, or an update of folders stored through a day before.
struct Row
{
    const char *layout;
    bool symbolColumn;
    bool metaStock;
    bool history;
};

std::string nameOf(const Row &row)
{
    const QString layout = QString::fromLatin1(row.layout);
    std::string name = layout == u"<SYMBOL>.txt"_qs ? "FilePerSecurity"
                       : layout == u"<DATE>.txt"_qs ? "FilePerDay"
                       : layout == u"<DLLIST>.txt"_qs ? "FilePerList"
                                                      : "OneFileForAll";
    name += row.symbolColumn ? "_Symbol" : "_Name";
    name += row.metaStock ? "_MetaStock" : "_TextOnly";
    name += row.history ? "_History" : "_Update";
    return name;
}

void PrintTo(const Row &row, std::ostream *out)
{
    *out << nameOf(row);
}

std::vector<Row> rows()
{
    std::vector<Row> all;
    for (const char *layout : {"<SYMBOL>.txt", "<DATE>.txt", "all.txt", "<DLLIST>.txt"}) {
        for (const bool symbolColumn : {true, false}) {
            for (const bool metaStock : {true, false}) {
                for (const bool history : {true, false})
                    all.push_back({layout, symbolColumn, metaStock, history});
            }
        }
    }
    return all;
}

// The folders of one run: MetaStock, the text files, and the (empty) list file below a root.
struct Folders
{
    QString root, metaStock, text, list;

    explicit Folders(const QString &at)
        : root(at), metaStock(at + u"/MS"_qs), text(at + u"/text"_qs), list(at + u"/list.tkh"_qs)
    {
    }
};

// The settings of the row, the runs asking the loopback server for everything, one security at a
// time so that each run with the same folders writes in the same order.
bool configure(const Row &row, const QString &serverBase, const QString &formatPath)
{
    for (const char *key : {"m_strSnapshotSite_us", "m_strHistoryServer", "m_strReferenceServer"})
        TickhaulProfile::WriteProfileString(ServiceHosts::Section, QString::fromLatin1(key), serverBase);
    CTextFormat format;
    format.SetDefaults();
    format.m_strFileName = QString::fromLatin1(row.layout);
    format.m_bSymbol = row.symbolColumn ? 1 : 0;
    format.m_strSymbol = row.symbolColumn ? u"7"_qs : QString();
    format.m_bName = row.symbolColumn ? 0 : 1;
    format.m_strName = row.symbolColumn ? QString() : u"7"_qs;
    TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strOutputFormatFile"_qs, formatPath);
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAsciiFormat"_qs, 1);
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bMetaStockFormat"_qs, row.metaStock ? 1 : 0);
    TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strSimDownloads"_qs, u"1"_qs);
    return format.Save(formatPath);
}

bool makeFolders(const Folders &folders)
{
    QFile list(folders.list);
    return QDir().mkpath(folders.metaStock) && QDir().mkpath(folders.text) && list.open(QIODevice::WriteOnly);
}

bool copyFolder(const QString &from, const QString &to)
{
    if (!QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(path);
        const bool copied = it.fileInfo().isDir() ? QDir().mkpath(target) : QFile::copy(path, target);
        if (!copied)
            return false;
    }
    return true;
}

enum class RunKind { Update, History, NewSecurities };

// One run of the list's securities to its end.
std::unique_ptr<MsftListRun> runOf(const Row &row, const Folders &folders, RunKind kind, const QDate &historyTo = LastDay)
{
    QStringList symbols;
    for (int s = 0; s < Securities; ++s)
        symbols << symbolOf(s);
    const bool history = kind != RunKind::Update;
    return std::make_unique<MsftListRun>(row.metaStock ? folders.metaStock : QString(), folders.list, history,
                                         history ? QString::number(dateNumber(historyTo)) : QString(), symbols,
                                         folders.text, kind != RunKind::NewSecurities);
}

QStringList errorsOf(CDownloadRun &run)
{
    QStringList errors;
    for (const auto &error : run.m_errors.Errors())
        errors << error.symbol + u": "_qs + error.reason;
    return errors;
}

// The run the row sweeps, into folders laid out for it.
std::unique_ptr<MsftListRun> sweptRun(const Row &row, const Folders &folders)
{
    return runOf(row, folders, row.history ? RunKind::History : RunKind::Update);
}

// What is wrong with the stored days: each server day of each security once, with its close, in
// the text files and in MetaStock; each line of a text file whole, none torn or joined to another.
QStringList dayProblems(const Row &row, const Folders &folders)
{
    QStringList problems;
    QMap<QString, QMap<int, QStringList>> textDays;   // by symbol, by date: the closes
    QDirIterator it(folders.text, QDir::Files);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = it.fileName();
        if (FileWrites::IsWritersOwnName(name))
            continue;
        const QByteArray bytes = bytesOf(path);
        if (!bytes.isEmpty() && !bytes.endsWith('\n'))
            problems << u"%1 ends inside a line"_qs.arg(name);
        QList<QByteArray> lines = bytes.split('\n');
        lines.removeLast();
        for (const QByteArray &line : std::as_const(lines)) {
            const QList<QByteArray> fields = line.trimmed().split(' ');
            const QDate day = QDate::fromString(QString::fromLatin1(fields.value(0)), u"yyyyMMdd"_qs);
            if (fields.size() != 7 || !day.isValid()) {
                problems << u"%1 holds a line torn or joined: %2"_qs.arg(name, QString::fromLatin1(line));
                continue;
            }
            textDays[QString::fromLatin1(fields.at(6))][fields.at(0).toInt()] << QString::fromLatin1(fields.at(4));
        }
    }
    for (int s = 0; s < Securities; ++s) {
        const QString symbol = symbolOf(s);
        QList<int32_t> dates;
        QList<float> closes;
        QStringList wrong;
        for (const QDate &day : serverDays()) {
            dates << dateNumber(day);
            closes << closeOf(s, day);
            const QStringList stored = textDays.value(symbol).value(dateNumber(day));
            if (stored != QStringList{QString::number(double(closeOf(s, day)), 'f', 2)})
                wrong << u"%1: [%2]"_qs.arg(dateNumber(day)).arg(stored.join(u' '));
        }
        if (textDays.value(symbol).size() != serverDays().size())
            wrong << u"%1 days in all"_qs.arg(textDays.value(symbol).size());
        if (!wrong.isEmpty())
            problems << u"%1 in the text files: %2"_qs.arg(symbol, wrong.join(u", "_qs));
        if (!row.metaStock)
            continue;
        CMetaStockReader reader;
        if (reader.OpenDirectory(folders.metaStock) != 0 || reader.FindSecurity(symbol) != 0) {
            problems << symbol + u" is not in MetaStock"_qs;
            continue;
        }
        reader.ReadAllRecords(1.0f);
        const MetaStockColumns &columns = reader.GetArrays();
        if (columns.dates != dates || columns.close != closes) {
            QStringList held;
            for (qsizetype i = 0; i < columns.dates.size(); ++i)
                held << u"%1: %2"_qs.arg(columns.dates.at(i)).arg(double(columns.close.at(i)));
            problems << u"%1 in MetaStock: %2"_qs.arg(symbol, held.join(u", "_qs));
        }
    }
    if (row.metaStock) {
        for (const QString &problem : CheckMetaStockFolder(folders.metaStock))
            problems << u"MetaStock: "_qs + problem;
    }
    return problems;
}

// The runs after a fault, with room and a working server: an update, a download of new
// securities where the update left some new and said so, and one more update. Every one ends
// clean, and then every day stands once.
QStringList whatTheNextUpdatesLeave(const Row &row, const Folders &folders)
{
    QStringList wrong;
    bool newLeft = false;
    {
        const auto update = runOf(row, folders, RunKind::Update);
        for (const QString &error : errorsOf(update->run))
            wrong << u"the next update: "_qs + error;
        newLeft = !update->run.m_errors.Warnings().isEmpty();
    }
    if (newLeft) {
        const auto newOnes = runOf(row, folders, RunKind::NewSecurities);
        for (const QString &error : errorsOf(newOnes->run))
            wrong << u"the download of new securities: "_qs + error;
    } else {
        for (const QString &problem : dayProblems(row, folders))
            wrong << u"after the next update: "_qs + problem;
    }
    const auto again = runOf(row, folders, RunKind::Update);
    for (const QString &error : errorsOf(again->run))
        wrong << u"the update after: "_qs + error;
    for (const QString &problem : dayProblems(row, folders))
        wrong << u"after the update after: "_qs + problem;
    return wrong;
}

// How the run swept meets write k.
enum class Fault { DiskFull, OneWriteFails, Killed };

const char *faultName(Fault fault)
{
    return fault == Fault::DiskFull ? "the disk full" : fault == Fault::OneWriteFails ? "one write failing" : "a kill";
}

// The folders of the runs to kill, a line each, each with the write to kill its run at after a
// space: set for the process that makes the killed runs.
const char KillVariable[] = "TICKHAUL_TEST_WRITE_SWEEP_KILLS";

// In the process KillVariable is set for (this program run again, for the case alone): each run is
// a process forked of this one while it has no thread besides its own, so that it starts at no
// cost of its own, and ends itself with SIGKILL where its write is about to be made, as a kill
// ends a run there. Says of each whether it was killed so.
void makeKilledRuns(const Row &row, const QString &runs)
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, qEnvironmentVariable("XDG_CONFIG_HOME"));
    FixedClock clock(QDateTime(LastDay, QTime(18, 0)));
    ASSERT_EQ(QDir(u"/proc/self/task"_qs).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1)
        << "a process with threads cannot fork a run";
    // A few at a time: each writes into its own folders.
    constexpr int atOnce = 4;
    QMap<pid_t, QString> running;
    const auto waitForOne = [&running] {
        int status = 0;
        const pid_t ended = ::waitpid(-1, &status, 0);
        if (ended <= 0)
            return false;
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        std::fputs(qPrintable(u"%1 %2\n"_qs.arg(killed ? u"killed"_qs : u"ended"_qs, running.take(ended))), stdout);
        return true;
    };
    for (const QString &line : runs.split(u'\n', Qt::SkipEmptyParts)) {
        if (running.size() >= atOnce) {
            ASSERT_TRUE(waitForOne());
        }
        const QString folder = line.section(u' ', 0, -2);
        const int at = line.section(u' ', -1).toInt();
        std::fflush(stdout);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int write = 0;
            FileWrites::TraceForTesting([&write, at](const QString &, int64_t) {
                if (write++ == at)
                    ::kill(::getpid(), SIGKILL);
            });
            sweptRun(row, Folders(folder));
            ::_exit(0);
        }
        running.insert(pid, folder);
    }
    while (!running.isEmpty())
        ASSERT_TRUE(waitForOne());
    std::fflush(stdout);
}

struct Write
{
    QString path;   // below the folders' root
    int64_t bytes;
};

// The writes of the run with room that are swept: every one, except that of a row of writes of one
// size to one file (its lines, one by one) the first and the last stand for those between, which
// meet the same: lines of the file written before them, and more to come.
QList<int> sweptWrites(const QList<Write> &writes)
{
    QList<int> swept;
    for (int k = 0; k < writes.size(); ++k) {
        const auto alike = [&](int other) {
            return other >= 0 && other < writes.size() && writes.at(other).path == writes.at(k).path
                   && writes.at(other).bytes == writes.at(k).bytes;
        };
        if (!alike(k - 1) || !alike(k + 1))
            swept << k;
    }
    return swept;
}

// A case of the sweep: a row, and what meets the run at each of its writes.
using Case = std::tuple<Row, Fault>;

std::string caseName(const ::testing::TestParamInfo<Case> &info)
{
    const Fault fault = std::get<1>(info.param);
    return nameOf(std::get<0>(info.param))
           + (fault == Fault::DiskFull ? "_DiskFull" : fault == Fault::OneWriteFails ? "_OneWriteFails" : "_Killed");
}

class WriteSweepTest : public ::testing::TestWithParam<Case>
{
};

TEST_P(WriteSweepTest, TheNextUpdatesStoreEveryDayOnceAfterAFaultAtAnyWrite)
{
    const auto &[row, fault] = GetParam();
    if (const QString runs = qEnvironmentVariable(KillVariable); !runs.isEmpty())
        return makeKilledRuns(row, runs);

    TestEnvironment env;
    LoopbackServer server(serverAnswer, 1 << 30);
    ASSERT_TRUE(configure(row, server.base(), env.path() + u"/layout.cfg"_qs));

    // The folders as the swept run finds them: empty for a history, else stored through a day
    // before the server's last. Each case starts from a copy of them.
    const Folders start(env.path() + u"/start"_qs);
    ASSERT_TRUE(makeFolders(start));
    if (!row.history) {
        FixedClock clock(QDateTime(StoredThrough, QTime(18, 0)));
        ASSERT_EQ(errorsOf(runOf(row, start, RunKind::History, StoredThrough)->run), QStringList());
    }
    FixedClock clock(QDateTime(LastDay, QTime(18, 0)));

    // The writes of the run with room, in order.
    QList<Write> writes;
    {
        const Folders roomy(env.path() + u"/room"_qs);
        ASSERT_TRUE(copyFolder(start.root, roomy.root));
        FileWrites::TraceForTesting([&](const QString &path, int64_t bytes) {
            writes.append({QDir(roomy.root).relativeFilePath(path), bytes});
        });
        const QStringList errors = errorsOf(sweptRun(row, roomy)->run);
        FileWrites::TraceForTesting({});
        ASSERT_EQ(errors, QStringList());
        ASSERT_EQ(dayProblems(row, roomy), QStringList());
        ASSERT_FALSE(writes.isEmpty());
    }
    QList<int> swept = sweptWrites(writes);
    // A write of nothing cannot fail alone.
    if (fault == Fault::OneWriteFails)
        swept.removeIf([&writes](int k) { return writes.at(k).bytes == 0; });
    const auto caseFolders = [&env](int k) { return Folders(env.path() + u"/at%1"_qs.arg(k)); };

    // The killed runs, each into a copy of the folders, by one process for them all.
    std::unique_ptr<SecondTestProcess> killer;
    if (fault == Fault::Killed) {
        QString runs;
        for (const int k : std::as_const(swept)) {
            ASSERT_TRUE(copyFolder(start.root, caseFolders(k).root));
            runs += caseFolders(k).root + u' ' + QString::number(k) + u'\n';
        }
        killer = std::make_unique<SecondTestProcess>(QList<std::pair<QString, QString>>{{QString::fromLatin1(KillVariable), runs}},
                                                     SecondTestProcess::runningTest(), SecondTestProcess::Temporary::Own);
        ASSERT_TRUE(killer->end(300000)) << killer->said().toStdString();
        ASSERT_TRUE(killer->endedWell()) << killer->said().toStdString();
    }

    for (const int k : std::as_const(swept)) {
        const Write &at = writes.at(k);
        SCOPED_TRACE(u"%1 at write %2 of %3, %4 bytes of %5"_qs.arg(QString::fromLatin1(faultName(fault)))
                         .arg(k + 1).arg(writes.size()).arg(at.bytes).arg(at.path)
                         .toStdString());
        const Folders folders = caseFolders(k);
        if (killer) {
            ASSERT_TRUE(killer->saidLine("killed " + folders.root.toUtf8())) << killer->said().toStdString();
        } else {
            ASSERT_TRUE(copyFolder(start.root, folders.root));
            // The disk fills part-way through write k: the write is cut in two. It stays full,
            // or has room again from the next write on.
            int write = 0;
            QString reached;
            FileWrites::TraceForTesting([&, fault = fault](const QString &path, int64_t bytes) {
                if (write == k) {
                    reached = QDir(folders.root).relativeFilePath(path);
                    FileWrites::LimitForTesting(bytes / 2);
                } else if (write == k + 1 && fault == Fault::OneWriteFails) {
                    FileWrites::LimitForTesting(-1);
                }
                ++write;
            });
            const auto run = sweptRun(row, folders);
            FileWrites::TraceForTesting({});
            FileWrites::LimitForTesting(-1);
            ASSERT_EQ(reached, at.path) << "the run wrote in another order than with room";
            const QStringList lost = dayProblems(row, folders);
            if (!lost.isEmpty()) {
                EXPECT_FALSE(run->run.m_errors.Errors().isEmpty())
                    << "the run lost days and ended clean: " << lost.join(u"; "_qs).toStdString();
            }
        }
        EXPECT_EQ(whatTheNextUpdatesLeave(row, folders), QStringList());
        QDir(folders.root).removeRecursively();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, WriteSweepTest,
                         ::testing::Combine(::testing::ValuesIn(rows()),
                                            ::testing::Values(Fault::DiskFull, Fault::OneWriteFails, Fault::Killed)),
                         caseName);

} // namespace
} // namespace WriteSweep
