#include "downloader/app/CSymbolList.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "platform/metastock/MetaStockFile.h"
#include "platform/msfl/Msfl.h"
#include "platform/msfl/MsflCodes.h"

#include "tests/downloader/app/ui/UnattendedTickhaul.h"
#include "tests/downloader/engine/LoopbackServer.h"
#include "tests/downloader/quotefiles/MetaStockFolderCheck.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

constexpr int Securities = 30;
constexpr int Days = 15;

int dateOf(int day)
{
    const QDate date = QDate(2020, 1, 1).addDays(day);
    return date.year() * 10000 + date.month() * 100 + date.day();
}

// Every security has prices of its own: a close tells the security, the day and which of the
// server's answers it came from (a download again gets other prices for the same days).
float closeOf(int security, int day, int answer)
{
    return float(security * 100 + day + 1) + float(answer) / 4;
}

QString symbolOf(int security)
{
    return u"S%1"_qs.arg(security);
}

// Tickhaul runs started as cron starts a scheduled task, with no display, downloading the daily
// history of one list from the loopback quote server into one MetaStock folder; the test reads
// the folder as CorvaneApp's Online source does, through the MetaStock library.
class SharedFolderRunsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UnattendedTickhaul::UseServer(server);
        TickhaulApp::CSymbolList list;
        list.SetMetaStockFolder(folder);
        list.SetAsciiFolder(textFolder);
        for (int s = 0; s < Securities; ++s) {
            list.m_arrNames << u"Security %1"_qs.arg(s);
            list.m_arrSymbols << symbolOf(s);
            list.m_arrDownloadSymbols << symbolOf(s);
        }
        ASSERT_TRUE(list.Write(listPath));
        TickhaulProfile::WriteProfileString(u"Scheduling"_qs, u"TKH_Shared"_qs, u" |e |"_qs + listPath);
        // The daily history from a fixed first day to today.
        TickhaulProfile::WriteProfileString(u"Scheduling"_qs, u"TKH_Shared2"_qs, u"Yahoo (Worldwide)|Daily|1|20200101"_qs);
        // The same list from a day earlier: its requests tell which of two runs asked.
        TickhaulProfile::WriteProfileString(u"Scheduling"_qs, u"TKH_Earlier"_qs, u" |e |"_qs + listPath);
        TickhaulProfile::WriteProfileString(u"Scheduling"_qs, u"TKH_Earlier2"_qs, u"Yahoo (Worldwide)|Daily|1|20191231"_qs);
        ASSERT_EQ(MSFL1_Initialize("Corvane", "CorvaneApp", 8000), 0);
    }
    void TearDown() override
    {
        openGate();
        MSFL1_Shutdown();
    }

    // One run of the scheduled task, started and left to go on by itself.
    std::unique_ptr<QProcess> start(const QString &task = u"TKH_Shared"_qs) const
    {
        auto program = UnattendedTickhaul::Start({u'-' + task});
        EXPECT_NE(program, nullptr);
        return program;
    }
    struct Ended
    {
        int exitCode = -1;
        QString errors;   // what the run told on its error output
    };
    // Waits for the run to end by itself (a bound against hanging only).
    static Ended finish(QProcess *program)
    {
        Ended ended;
        if (!program) {
            ended.errors = u"the run did not start"_qs;
            return ended;
        }
        if (program->state() != QProcess::NotRunning && !program->waitForFinished(120000)) {
            program->kill();
            program->waitForFinished();
            ended.errors = u"the run did not end"_qs;
            return ended;
        }
        ended.exitCode = program->exitStatus() == QProcess::NormalExit ? program->exitCode() : -2;
        ended.errors = QString::fromLocal8Bit(program->readAllStandardError());
        return ended;
    }

    // The answers for the second half of the securities wait until the gate opens (a bound
    // against hanging only).
    void closeGate()
    {
        std::lock_guard lock(gateMutex);
        gateOpen = false;
    }
    void openGate()
    {
        {
            std::lock_guard lock(gateMutex);
            gateOpen = true;
        }
        gateOpened.notify_all();
    }
    void passGate(int security)
    {
        std::unique_lock lock(gateMutex);
        if (security >= Securities / 2)
            gateOpened.wait_for(lock, std::chrono::minutes(2), [this] { return gateOpen; });
    }

    // What is wrong with the folder as CorvaneApp reads it: each security listed once, holding
    // every day with the prices of one of the server's answers given, read whole. The answers
    // whose prices were met are added to held.
    QStringList readFolder(const QList<int> &answers, QSet<int> *held = nullptr) const
    {
        QStringList problems;
        uint8_t number = 0;
        const QByteArray path = QFile::encodeName(folder + u'/');
        if (const int32_t opened = MSFL1_OpenDirectory(path.constData(), &number, MsflOpenFlag::Shared); opened != 0)
            return {u"the folder cannot be opened: %1"_qs.arg(opened)};
        QSet<QString> seen;
        int32_t after = 0;
        for (;;) {
            int32_t handles[50] = {};
            int32_t count = 0;
            if (const int32_t listed = MSFL2_GetSecurityHandles(number, after, 50, handles, &count); listed != 0) {
                problems << u"the securities cannot be listed: %1"_qs.arg(listed);
                break;
            }
            for (int32_t i = 0; i < count; ++i)
                problems << readSecurity(handles[i], answers, seen, held);
            if (count < 50)
                break;
            after = handles[49];
        }
        MSFL1_CloseDirectory(number);
        if (seen.size() != Securities)
            problems << u"%1 securities listed"_qs.arg(seen.size());
        return problems;
    }
    static QStringList readSecurity(int32_t handle, const QList<int> &answers, QSet<QString> &seen, QSet<int> *held)
    {
        MetaStockSecurityInfo info;
        if (const int32_t got = MSFL1_GetSecurityInfo(handle, &info); got != 0)
            return {u"a security cannot be read: %1"_qs.arg(got)};
        const QString symbol = QString::fromLatin1(info.symbol);
        if (seen.contains(symbol))
            return {symbol + u" listed twice"_qs};
        seen.insert(symbol);
        // As the chart reads: the security locked for reading, its records from the first day on.
        if (const int32_t locked = MSFL1_LockSecurity(handle, MsflLockType::SharedRead); locked != 0)
            return {symbol + u" cannot be locked: %1"_qs.arg(locked)};
        MetaStockPriceRecord records[64];
        MetaStockDateTime from{19000101, 0};
        const MetaStockDateTime to{MsflLimits::LastDate, MsflLimits::LastTime};
        int16_t count = 64;
        const int32_t read = MSFL2_ReadMultipleRecsByDates(handle, records, &from, &to, &count, 1);
        MSFL1_UnlockSecurity(handle);
        if (read != MsflCode::Ok && read != MsflCode::AfterLastRecord)
            return {symbol + u" cannot be read: %1"_qs.arg(read)};
        if (count != Days)
            return {u"%1 holds %2 records"_qs.arg(symbol).arg(count)};
        const int security = symbol.mid(1).toInt();
        for (const int answer : answers) {
            int k = 0;
            while (k < count && records[k].date == dateOf(k) && records[k].close == closeOf(security, k, answer))
                ++k;
            if (k == count) {
                if (held)
                    held->insert(answer);
                return {};
            }
        }
        return {u"%1 holds no answer whole: %2"_qs.arg(symbol).arg(records[0].close)};
    }

    TestEnvironment env;
    std::mutex gateMutex;
    std::condition_variable gateOpened;
    bool gateOpen = true;
    // The daily history of the symbol asked for, newest day first, as the history server sends it;
    // the prices of the answer the test sets (0, then 1).
    std::atomic<int> prices{0};
    LoopbackServer server{[this](const QString &path) -> QByteArray {
                              const QString symbol = QUrlQuery(path.section(u'?', 1)).queryItemValue(u"s"_qs);
                              const int security = symbol.mid(1).toInt();
                              if (!symbol.startsWith(u'S') || symbolOf(security) != symbol)
                                  return {};
                              passGate(security);
                              QByteArray answer = "Date,Open,High,Low,Close,Volume,Adj Close\n";
                              for (int day = Days - 1; day >= 0; --day) {
                                  const QByteArray close = QByteArray::number(closeOf(security, day, prices));
                                  answer += QDate(2020, 1, 1).addDays(day).toString(u"yyyy-MM-dd"_qs).toLatin1() + ','
                                      + close + ',' + close + ',' + close + ',' + close + ",1000," + close + '\n';
                              }
                              return answer;
                          },
                          1000};
    const QString folder = QDir(env.path()).filePath(u"ms"_qs);
    const QString listPath = QDir(env.path()).filePath(u"Shared.tkh"_qs);
    // Where the runs write text files too, when text output is on.
    const QString textFolder = QDir(env.path()).filePath(u"text"_qs);
};

TEST_F(SharedFolderRunsTest, TwoRunsAtOnceOnOneFolderStoreEachSecurityOnceWithItsOwnPrices)
{
    // Both start on a new folder, then both download every security again, with other prices.
    // No answer is given before both runs have asked: they overlap.
    const auto asked = [](const QList<LoopbackServer::Request> &requests, const QString &year) {
        return std::any_of(requests.begin(), requests.end(), [&year](const LoopbackServer::Request &request) {
            return QUrlQuery(request.path.section(u'?', 1)).queryItemValue(u"c"_qs) == year;
        });
    };
    for (const int answer : {0, 1}) {
        SCOPED_TRACE(answer);
        prices = answer;
        const qsizetype before = server.requests().size();
        server.Hold();
        const auto first = start();
        const auto second = start(u"TKH_Earlier"_qs);
        EXPECT_TRUE(server.WaitForRequests(
            [&](const QList<LoopbackServer::Request> &requests) {
                const QList<LoopbackServer::Request> these = requests.mid(before);
                return asked(these, u"2020"_qs) && asked(these, u"2019"_qs);
            },
            std::chrono::minutes(2)));
        server.Release();
        for (const Ended &run : {finish(first.get()), finish(second.get())}) {
            // A run kept out of a security past the wait says so, and ends with a failure.
            const bool refused = run.errors.contains(u" is in use by "_qs);
            EXPECT_EQ(run.exitCode != 0, refused) << run.errors.toStdString();
            EXPECT_GE(run.exitCode, 0) << run.errors.toStdString();
        }
        EXPECT_EQ(readFolder({answer}), QStringList());
        EXPECT_EQ(CheckMetaStockFolder(folder), QStringList());
    }
}

// While a run downloads every security again, CorvaneApp goes over the folder again and again: it
// meets each security as it was or as it becomes, never empty, short or with a record half there.
TEST_F(SharedFolderRunsTest, AReaderGoingOverTheFolderDuringADownloadAgainNeverMeetsASecurityEmptyOrHalf)
{
    {
        const auto run = start();
        const Ended ended = finish(run.get());
        ASSERT_EQ(ended.exitCode, 0) << ended.errors.toStdString();
    }
    ASSERT_EQ(readFolder({0}), QStringList());

    // The second half of the securities gets its answers only once a round has met old and new
    // prices side by side.
    prices = 1;
    closeGate();
    const auto again = start();
    ASSERT_NE(again, nullptr);
    QStringList seen;
    int rounds = 0;
    bool mixed = false;
    while (again->state() != QProcess::NotRunning) {
        QSet<int> held;
        seen << readFolder({0, 1}, &held);
        ++rounds;
        if (held.size() == 2) {
            mixed = true;
            openGate();
        }
        again->waitForFinished(0);
    }
    openGate();
    const Ended ended = finish(again.get());
    EXPECT_EQ(ended.exitCode, 0) << ended.errors.toStdString();
    EXPECT_GT(rounds, 0);
    EXPECT_TRUE(mixed) << "no round met old and new prices together";
    seen.removeDuplicates();
    EXPECT_EQ(seen, QStringList());
    EXPECT_EQ(readFolder({1}), QStringList());
    EXPECT_EQ(CheckMetaStockFolder(folder), QStringList());
}

// A security another program keeps locked past the wait is not stored by the run, which says so
// (naming the file, the folder and the holder) and ends with a failure; the others are stored.
TEST_F(SharedFolderRunsTest, ARunKeptOutOfASecurityStoresTheOthersAndEndsWithAFailure)
{
    {
        const auto run = start();
        ASSERT_EQ(finish(run.get()).exitCode, 0);
    }
    prices = 1;
    // Another program holds the data file of one security.
    CMetaStockReader index;
    ASSERT_EQ(index.OpenDirectory(folder), 0);
    ASSERT_EQ(index.FindSecurity(symbolOf(7)), 0);
    const QString dataFile = MetaStockFile::Resolve(folder, QFileInfo(index.GetDataFilePath()).fileName());
    index.CloseDirectory();
    MetaStockFile held;
    ASSERT_EQ(held.Open(dataFile, MetaStockFile::Mode::ReadWrite, MetaStockFile::Lock::Exclusive), 0);
    const auto run = start();
    const Ended ended = finish(run.get());
    held.Close();
    EXPECT_NE(ended.exitCode, 0);
    const QFileInfo file(dataFile);
    EXPECT_TRUE(ended.errors.contains(u"%1 in the folder %2 is in use by process %3"_qs.arg(file.fileName(), file.path())
                                          .arg(::getpid())))
        << ended.errors.toStdString();
    // That security keeps the prices it had; every other has the new ones.
    EXPECT_EQ(readFolder({1}), QStringList{u"S7 holds no answer whole: %1"_qs.arg(closeOf(7, 0, 0))});
    EXPECT_EQ(readFolder({0, 1}), QStringList());
    EXPECT_EQ(CheckMetaStockFolder(folder), QStringList());
}

// A security's text file another program keeps locked past the wait is not written by the run,
// which says so as it says it of a MetaStock file (naming the file, the folder and the holder)
// and ends with a failure; the other securities' text files are written.
TEST_F(SharedFolderRunsTest, ARunKeptOutOfATextFileStoresTheOthersAndSaysWhoHoldsIt)
{
    TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_bAsciiFormat"_qs, u"1"_qs);
    {
        const auto run = start();
        const Ended ended = finish(run.get());
        ASSERT_EQ(ended.exitCode, 0) << ended.errors.toStdString();
    }
    const auto text = [this](int security) {
        QFile file(textFolder + u'/' + symbolOf(security) + u".TXT"_qs);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray before = text(7);
    ASSERT_TRUE(before.contains(QByteArray::number(closeOf(7, 0, 0), 'f', 2))) << before.toStdString();
    prices = 1;
    // Another program holds the text file of one security, as a run storing it does.
    const QString held = textFolder + u'/' + symbolOf(7) + u".TXT"_qs;
    MetaStockFile holder;
    holder.KeepNoJournal();
    ASSERT_EQ(holder.Open(held, MetaStockFile::Mode::ReadWrite, MetaStockFile::Lock::Exclusive), 0);
    const auto run = start();
    const Ended ended = finish(run.get());
    holder.Close();
    EXPECT_NE(ended.exitCode, 0);
    EXPECT_TRUE(ended.errors.contains(u"%1.TXT in the folder %2 is in use by process %3"_qs.arg(symbolOf(7), textFolder)
                                          .arg(::getpid())))
        << ended.errors.toStdString();
    EXPECT_EQ(text(7), before);
    EXPECT_TRUE(text(8).contains(QByteArray::number(closeOf(8, 0, 1), 'f', 2))) << text(8).toStdString();
    EXPECT_EQ(readFolder({1}), QStringList());
}

} // namespace
