#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CQuoteTextFile.h"
#include "downloader/quotefiles/CTextFormat.h"
#include "platform/runtime/FileWrites.h"

#include "DailyQuoteServer.h"
#include "EngineFakes.h"
#include "LoopbackServer.h"
#include "tests/support/FileBytes.h"
#include "tests/support/FixedClock.h"
#include "tests/support/NamedCases.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SecondTestProcess.h"
#include "tests/support/TestEnvironment.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QSettings>
#include <QStringList>
#include <QUrlQuery>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

namespace UpdateRunDays {
namespace {

// More securities than a batch of records for files of one day each holds.
constexpr int Securities = 70;
// The server's last trading day, a Friday: the snapshot quotes are of that day, at 4:00pm.
const QDate LastDay(2024, 5, 10);
// The day the folders are stored through before the updates: the runs then fill the days after it.
const QDate StoredThrough(2024, 4, 22);

QString symbolOf(int security)
{
    return u"U%1"_qs.arg(security, 3, 10, QChar(u'0'));
}

// The server's trading days: the weekdays from the first of April to the last day.
QList<QDate> serverDays()
{
    QList<QDate> days;
    for (QDate day(2024, 4, 1); day <= LastDay; day = day.addDays(1)) {
        if (day.dayOfWeek() <= 5)
            days << day;
    }
    return days;
}

// The close the server gives a security on its day: a different one each day, exact as a float,
// and as long in a text file for every security, so that a security's records take as many bytes
// whichever security is stored first.
float closeOf(int security, const QDate &day)
{
    return float(security + 101) + float(serverDays().indexOf(day) + 1) / 4.0f;
}

int dateNumber(const QDate &day)
{
    return day.year() * 10000 + day.month() * 100 + day.day();
}

// The server of these days and closes.
QByteArray serverAnswer(const QString &path)
{
    return DailyQuoteServerAnswer(path, serverDays(), closeOf);
}

// How the quotes are stored: the text files' name, MetaStock besides or not.
struct Storage
{
    const char *name;
    const char *fileName;
    bool metaStock;
};

const Storage storages[] = {
    {"MetaStock and one text file per security", "<SYMBOL>.txt", true},
    {"one text file per security only", "<SYMBOL>.txt", false},
    {"MetaStock and text files of one day each", "<DATE>.txt", true},
    {"text files of one day each only", "<DATE>.txt", false},
};

// Every text layout, MetaStock besides or not: the above, one fixed name and one file per list.
const Storage layouts[] = {
    storages[0],
    storages[1],
    storages[2],
    storages[3],
    {"MetaStock and one text file for all", "all.txt", true},
    {"one text file for all only", "all.txt", false},
    {"MetaStock and one text file per list", "<DLLIST>.txt", true},
    {"one text file per list only", "<DLLIST>.txt", false},
};

// The folders of a test: the MetaStock folder, the text folder and the (empty) list file.
struct Folders
{
    QString metaStock, text, list;

    explicit Folders(const QString &root)
        : metaStock(root + u"/MS"_qs), text(root + u"/text"_qs), list(root + u"/list.tkh"_qs)
    {
    }
};

// The runs ask the server for everything; the text files are laid out as the storage says, each
// line naming its symbol in the seventh column.
bool prepare(const LoopbackServer &server, const Storage &storage, const Folders &folders, bool nameColumn = false)
{
    for (const char *key : {"m_strSnapshotSite_us", "m_strHistoryServer", "m_strReferenceServer"})
        TickhaulProfile::WriteProfileString(ServiceHosts::Section, QString::fromLatin1(key), server.base());
    CTextFormat format;
    format.SetDefaults();
    format.m_strFileName = QString::fromLatin1(storage.fileName);
    // Without the symbol column the name, the same text here, tells the securities' lines apart.
    format.m_bSymbol = nameColumn ? 0 : 1;
    format.m_strSymbol = u"7"_qs;
    format.m_bName = nameColumn ? 1 : 0;
    format.m_strName = nameColumn ? u"7"_qs : QString();
    const QString formatPath = QFileInfo(folders.list).path() + u"/days.cfg"_qs;
    TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strOutputFormatFile"_qs, formatPath);
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAsciiFormat"_qs, 1);
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bMetaStockFormat"_qs, storage.metaStock ? 1 : 0);
    QFile listFile(folders.list);
    return QDir().mkpath(QFileInfo(formatPath).path()) && format.Save(formatPath) && QDir().mkpath(folders.metaStock) && QDir().mkpath(folders.text)
           && listFile.open(QIODevice::WriteOnly);
}

// One run of the list to its end: an update (today's quotes, then the days missing since what
// is stored), or the history up to a day.
std::unique_ptr<MsftListRun> runOf(const Storage &storage, const Folders &folders, const QDate &historyTo = QDate(),
                                   int securities = Securities)
{
    QStringList symbols;
    for (int s = 0; s < securities; ++s)
        symbols << symbolOf(s);
    return std::make_unique<MsftListRun>(storage.metaStock ? folders.metaStock : QString(), folders.list, historyTo.isValid(),
                                         historyTo.isValid() ? QString::number(dateNumber(historyTo)) : QString(), symbols,
                                         folders.text);
}

// The errors the run listed.
QStringList errorsOf(CDownloadRun &run)
{
    QStringList errors;
    for (const auto &error : run.m_errors.Errors())
        errors << error.symbol + u": "_qs + error.reason;
    return errors;
}

QStringList runList(const Storage &storage, const Folders &folders, const QDate &historyTo = QDate(),
                    int securities = Securities)
{
    return errorsOf(runOf(storage, folders, historyTo, securities)->run);
}

// What is wrong with the stored days of each security, by symbol: each of the server's days up to
// the last must stand once, with the server's close, in the text files and in MetaStock.
QMap<QString, QStringList> dayProblems(const Storage &storage, const Folders &folders, int securities = Securities)
{
    QMap<QString, QMap<int, QStringList>> textDays;   // by symbol, by date: the closes
    for (QDirIterator it(folders.text, {u"*.TXT"_qs}, QDir::Files); it.hasNext();) {
        const QString path = it.next();
        for (const QByteArray &line : bytesOf(path).split('\n')) {
            const QList<QByteArray> fields = line.trimmed().split(' ');
            if (fields.size() < 7)
                continue;
            textDays[QString::fromLatin1(fields.at(6))][fields.at(0).toInt()] << QString::fromLatin1(fields.at(4));
        }
    }
    QMap<QString, QStringList> problems;
    const QList<QDate> days = serverDays();
    for (int s = 0; s < securities; ++s) {
        const QString symbol = symbolOf(s);
        QMap<int, QStringList> expected;
        QList<int32_t> expectedDates;
        QList<float> expectedCloses;
        for (const QDate &day : days) {
            expected[dateNumber(day)] = QStringList{QString::number(double(closeOf(s, day)), 'f', 2)};
            expectedDates << dateNumber(day);
            expectedCloses << closeOf(s, day);
        }
        if (textDays.value(symbol) != expected) {
            QStringList wrong;
            const QMap<int, QStringList> stored = textDays.value(symbol);
            for (const QDate &day : days) {
                if (stored.value(dateNumber(day)) != expected.value(dateNumber(day)))
                    wrong << u"%1: %2"_qs.arg(dateNumber(day)).arg(stored.value(dateNumber(day)).join(u' '));
            }
            problems[symbol] << u"%1 in the text files, %2 days wrong: %3"_qs.arg(symbol).arg(wrong.size()).arg(wrong.mid(0, 4).join(u", "_qs));
        }
        if (!storage.metaStock)
            continue;
        CMetaStockReader reader;
        if (reader.OpenDirectory(folders.metaStock) != 0 || reader.FindSecurity(symbol) != 0) {
            problems[symbol] << symbol + u" is not in MetaStock"_qs;
            continue;
        }
        reader.ReadAllRecords(1.0f);
        const MetaStockColumns &columns = reader.GetArrays();
        if (columns.dates != expectedDates || columns.close != expectedCloses)
            problems[symbol] << u"%1 in MetaStock: %2 records"_qs.arg(symbol).arg(columns.dates.size());
    }
    return problems;
}

QStringList storedDayProblems(const Storage &storage, const Folders &folders, int securities = Securities)
{
    QStringList all;
    for (const QStringList &problems : dayProblems(storage, folders, securities))
        all << problems;
    return all;
}

void PrintTo(const Storage &storage, std::ostream *out)
{
    *out << storage.name;
}

// The folders laid out as the storage says, stored through a day weeks back by a history run.
void storeThrough(const LoopbackServer &server, const Storage &storage, const Folders &folders)
{
    ASSERT_TRUE(prepare(server, storage, folders));
    FixedClock clock(QDateTime(StoredThrough, QTime(18, 0)));
    ASSERT_EQ(runList(storage, folders, StoredThrough), QStringList());
}

// The environment, server and folders of an update test.
struct UpdateSetting
{
    TestEnvironment env;
    LoopbackServer server{serverAnswer, 20 * Securities};
    const Folders folders{env.path()};
    Storage storage = storages[0];
};

// A folder stored through a day weeks back, updated by the scheduled task (no history setting:
// today's quotes, then the days missing since what is stored) several times on the server's last
// day and on the Saturday after it, whose quotes are Friday's: the first update fills every
// security's gap, and after each every day of every security stands once.
class RepeatedUpdateTest : public ::testing::TestWithParam<Storage>
{
};

TEST_P(RepeatedUpdateTest, EachUpdateOfTheDayLeavesEveryDayOnce)
{
    const Storage &storage = GetParam();
    UpdateSetting setting;
    const Folders &folders = setting.folders;
    ASSERT_NO_FATAL_FAILURE(storeThrough(setting.server, storage, folders));

    FixedClock clock(QDateTime(LastDay, QTime(18, 0)));
    for (const QDate &today : {LastDay, LastDay.addDays(1)}) {
        clock.set(QDateTime(today, QTime(18, 0)));
        for (int update = 1; update <= 4; ++update) {
            SCOPED_TRACE(u"update %1 on %2"_qs.arg(update).arg(today.toString(Qt::ISODate)).toStdString());
            EXPECT_EQ(runList(storage, folders), QStringList());
            EXPECT_EQ(storedDayProblems(storage, folders), QStringList());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Storages, RepeatedUpdateTest, ::testing::ValuesIn(storages), NamedCases());

// An update while the history server refuses every request and the snapshot site answers, then
// the next with both up: the first stores no day's quote past the days it could not fetch, so the
// second fetches and stores them, and every day of every security stands once.
class RefusedHistoryTest : public ::testing::TestWithParam<Storage>
{
};

TEST_P(RefusedHistoryTest, TheNextUpdateFillsTheDaysNotFetched)
{
    const Storage &storage = GetParam();
    UpdateSetting setting;
    const Folders &folders = setting.folders;
    ASSERT_NO_FATAL_FAILURE(storeThrough(setting.server, storage, folders));
    FixedClock clock(QDateTime(LastDay, QTime(18, 0)));
    for (const char *key : {"m_strHistoryServer", "m_strReferenceServer"})
        TickhaulProfile::WriteProfileString(ServiceHosts::Section, QString::fromLatin1(key), LoopbackServer::ClosedPortBase());
    EXPECT_EQ(runList(storage, folders).size(), Securities);

    ASSERT_TRUE(prepare(setting.server, storage, folders));
    EXPECT_EQ(runList(storage, folders), QStringList());
    EXPECT_EQ(storedDayProblems(storage, folders), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Layouts, RefusedHistoryTest, ::testing::ValuesIn(layouts), NamedCases());

// How the server answers the first update short of the days: an error page for the missing-days
// check, a heading without days for each history, or histories that stop three trading days
// before the day of the snapshot quotes.
enum class ShortAnswer { None, ReferenceErrorPage, HeadingOnly, ThreeDaysShort };

QByteArray shortAnswer(ShortAnswer fault, const QString &path)
{
    if (fault == ShortAnswer::ReferenceErrorPage && path.startsWith(u"/table.csv"_qs))
        return "HTTP/1.0 404 Not Found\r\nContent-Type: text/html\r\n\r\n<html><body>404 Not Found</body></html>";
    if (!path.startsWith(u"/x?"_qs))
        return serverAnswer(path);
    if (fault == ShortAnswer::HeadingOnly)
        return "Date,Open,High,Low,Close,Volume,Adj Close\n";
    if (fault != ShortAnswer::ThreeDaysShort)
        return serverAnswer(path);
    const QList<QDate> days = serverDays();
    const QByteArray firstLeftOut = days.at(days.size() - 3).toString(Qt::ISODate).toLatin1();
    QByteArray text;
    for (const QByteArray &line : serverAnswer(path).split('\n')) {
        if (!line.isEmpty() && !(line.front() >= '0' && line.front() <= '9' && line.left(10) >= firstLeftOut))
            text += line + '\n';
    }
    return text;
}

struct ShortAnswerCase
{
    const char *name;
    ShortAnswer fault;
    const char *error;   // a part of each error the run lists
};

const ShortAnswerCase shortAnswers[] = {
    {"the missing-days check answers 404", ShortAnswer::ReferenceErrorPage, "The check for missing days failed"},
    {"each history is a heading only", ShortAnswer::HeadingOnly, "No data available"},
    {"each history stops three days short", ShortAnswer::ThreeDaysShort, "quotes stop before"},
};

// An update whose server answers short of the days (see ShortAnswer), then the next with a whole
// server: the first lists an error for what it could not fetch (so it does not end as clean) and
// stores no quote of the day past the days missing, so the second fills every day of every
// security once.
class ShortAnswerTest : public ::testing::TestWithParam<Storage>
{
};

TEST_P(ShortAnswerTest, TheNextUpdateFillsEveryDayOnce)
{
    const Storage &storage = GetParam();
    constexpr int securities = 3;
    for (const ShortAnswerCase &c : shortAnswers) {
        SCOPED_TRACE(c.name);
        TestEnvironment env;
        std::atomic<ShortAnswer> fault = ShortAnswer::None;
        LoopbackServer server([&fault](const QString &path) { return shortAnswer(fault, path); });
        const Folders folders(env.path());
        ASSERT_TRUE(prepare(server, storage, folders));
        {
            FixedClock clock(QDateTime(StoredThrough, QTime(18, 0)));
            ASSERT_EQ(runList(storage, folders, StoredThrough, securities), QStringList());
        }
        FixedClock clock(QDateTime(LastDay, QTime(18, 0)));
        fault = c.fault;
        const QStringList errors = runList(storage, folders, QDate(), securities);
        EXPECT_FALSE(errors.isEmpty());
        for (const QString &error : errors)
            EXPECT_TRUE(error.contains(QString::fromLatin1(c.error))) << error.toStdString();

        fault = ShortAnswer::None;
        EXPECT_EQ(runList(storage, folders, QDate(), securities), QStringList());
        EXPECT_EQ(storedDayProblems(storage, folders, securities), QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ShortAnswerTest, ::testing::ValuesIn(layouts), NamedCases());

// A security added to a list that was downloaded: the update stores none of it (neither the days
// the list missed nor the day's quote, which would end its being new and cut its history off) and
// says so; a download of new securities then asks for its history alone and stores it whole, once.
class AddedSecurityTest : public ::testing::TestWithParam<Storage>
{
};

TEST_P(AddedSecurityTest, ItsWholeHistoryIsStoredOnce)
{
    const Storage &storage = GetParam();
    constexpr int securities = 3;
    const QString added = symbolOf(securities);
    TestEnvironment env;
    LoopbackServer server(serverAnswer);
    const Folders folders(env.path());
    ASSERT_TRUE(prepare(server, storage, folders));
    {
        FixedClock clock(QDateTime(StoredThrough, QTime(18, 0)));
        ASSERT_EQ(runList(storage, folders, StoredThrough, securities), QStringList());
    }
    FixedClock clock(QDateTime(LastDay, QTime(18, 0)));
    {
        const auto update = runOf(storage, folders, QDate(), securities + 1);
        EXPECT_EQ(errorsOf(update->run), QStringList());
        QStringList warned;
        for (const auto &warning : update->run.m_errors.Warnings())
            warned << warning.symbol;
        EXPECT_EQ(warned, QStringList{added});
    }
    EXPECT_EQ(dayProblems(storage, folders, securities + 1).keys(), QStringList{added});

    QStringList symbols;
    for (int s = 0; s <= securities; ++s)
        symbols << symbolOf(s);
    const int before = server.requestCount();
    const auto newOnly = std::make_unique<MsftListRun>(storage.metaStock ? folders.metaStock : QString(), folders.list, true,
                                                       QString::number(dateNumber(LastDay)), symbols, folders.text, false);
    EXPECT_EQ(errorsOf(newOnly->run), QStringList());
    QStringList asked;
    for (const LoopbackServer::Request &request : server.requests().mid(before))
        asked << QUrlQuery(request.path.section(u'?', 1)).queryItemValue(u"s"_qs);
    EXPECT_EQ(asked, QStringList{added});
    EXPECT_EQ(storedDayProblems(storage, folders, securities + 1), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Layouts, AddedSecurityTest, ::testing::ValuesIn(layouts), NamedCases());

// An update of a list whose file holds lines of securities without a span of their stored days
// and without its index (their side files deleted) reads the file once for them all before its
// first request, not once for each, and fills the days since what they are stored through.
TEST(SharedFileUpdateTest, TheFileIsReadOnceForTheSecuritiesWithoutASpan)
{
    const Storage &storage = layouts[7];
    UpdateSetting setting;
    const Folders &folders = setting.folders;
    ASSERT_NO_FATAL_FAILURE(storeThrough(setting.server, storage, folders));
    const QString spans = folders.text + u"/tk_ld"_qs;
    for (const QString &span : QDir(spans).entryList({u"*.dates"_qs, u"*.index"_qs}, QDir::Files))
        ASSERT_TRUE(QFile::remove(spans + u'/' + span));

    std::atomic<int> reads = 0;
    const QString listFile = folders.text + u"/list.TXT"_qs;
    ASSERT_TRUE(QFile::exists(listFile));
    FixedClock clock(QDateTime(LastDay, QTime(18, 0)));
    // Before the update's first request.
    const int before = setting.server.requestCount();
    CQuoteTextFile::SetReadHook([&](const QString &path) {
        if (path == listFile && setting.server.requestCount() == before)
            ++reads;
    });
    EXPECT_EQ(runList(storage, folders), QStringList());
    CQuoteTextFile::SetReadHook({});
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(storedDayProblems(storage, folders), QStringList());
}

// An update of a list whose newer half was never stored into its folder of files of one day each,
// or into its file for all, reads no text file for them before its first request: the folder's
// marks tell that nothing of them is there. The securities stored before are filled as ever.
TEST(SharedFileUpdateTest, NoFileIsReadForSecuritiesNeverStoredThere)
{
    for (const Storage &storage : {layouts[3], layouts[5]}) {
        SCOPED_TRACE(storage.name);
        UpdateSetting setting;
        const Folders &folders = setting.folders;
        ASSERT_TRUE(prepare(setting.server, storage, folders));
        {
            FixedClock clock(QDateTime(StoredThrough, QTime(18, 0)));
            ASSERT_EQ(runList(storage, folders, StoredThrough, Securities / 2), QStringList());
        }
        FixedClock clock(QDateTime(LastDay, QTime(18, 0)));
        std::atomic<int> reads = 0;
        const int before = setting.server.requestCount();
        CQuoteTextFile::SetReadHook([&](const QString &) {
            if (setting.server.requestCount() == before)
                ++reads;
        });
        EXPECT_EQ(runList(storage, folders), QStringList());
        CQuoteTextFile::SetReadHook({});
        EXPECT_EQ(reads, 0);
        EXPECT_EQ(storedDayProblems(storage, folders, Securities / 2), QStringList());
    }
}

// An update killed part-way, and the same update run again: every day of every security stands
// once, in each format. The kill comes once the server has answered as many histories as the
// moment says, while it holds back the rest: the records of the securities answered wait, are
// being written, or are written (the last answered, the run then storing and ending).
struct KilledUpdate
{
    const char *name;
    Storage storage;
    int answered;
};

const KilledUpdate killedUpdates[] = {
    {"MetaStock and one file per security, the first history answered", storages[0], 1},
    {"MetaStock and one file per security, half the histories answered", storages[0], Securities / 2},
    {"MetaStock and one file per security, every history answered", storages[0], Securities},
    {"one file per security only, half the histories answered", storages[1], Securities / 2},
    {"one file per security only, every history answered", storages[1], Securities},
    {"MetaStock and files of one day each, the first history answered", storages[2], 1},
    {"MetaStock and files of one day each, half the histories answered", storages[2], Securities / 2},
    {"MetaStock and files of one day each, every history answered", storages[2], Securities},
    {"files of one day each only, the first history answered", storages[3], 1},
    {"files of one day each only, half the histories answered", storages[3], Securities / 2},
    {"files of one day each only, every history answered", storages[3], Securities},
};

void PrintTo(const KilledUpdate &killed, std::ostream *out)
{
    *out << killed.name;
}

const char KilledUpdateVariable[] = "TICKHAUL_TEST_KILLED_UPDATE";

class KilledUpdateTest : public ::testing::TestWithParam<KilledUpdate>
{
};

TEST_P(KilledUpdateTest, TheSameUpdateAgainStoresEveryDayOnce)
{
    const KilledUpdate &killed = GetParam();
    const QDateTime now(LastDay, QTime(18, 0));
    if (const QString root = qEnvironmentVariable(KilledUpdateVariable); !root.isEmpty()) {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, qEnvironmentVariable("XDG_CONFIG_HOME"));
        FixedClock clock(now);
        const QStringList errors = runList(killed.storage, Folders(root));
        std::fputs(qPrintable(u"the run ended: "_qs + errors.join(u"; "_qs) + u'\n'), stdout);
        return;
    }

    TestEnvironment env;
    LoopbackServer server(serverAnswer, 20 * Securities);
    const Folders folders(env.path());
    ASSERT_NO_FATAL_FAILURE(storeThrough(server, killed.storage, folders));
    const auto histories = [](const QList<LoopbackServer::Request> &requests) {
        return std::count_if(requests.begin(), requests.end(),
                             [](const LoopbackServer::Request &request) { return request.path.startsWith(u"/x?"_qs); });
    };
    const qsizetype before = histories(server.requests());
    {
        SecondTestProcess run(KilledUpdateVariable, env.path());
        ASSERT_TRUE(server.WaitForRequests([&](const QList<LoopbackServer::Request> &requests) {
            return histories(requests) >= before + killed.answered;
        }, std::chrono::minutes(2)))
            << run.said().toStdString();
        server.Hold();
        ::kill(pid_t(run.pid()), SIGKILL);
        run.end();
        server.Release();
    }

    FixedClock clock(now);
    EXPECT_EQ(runList(killed.storage, folders), QStringList());
    EXPECT_EQ(storedDayProblems(killed.storage, folders), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Moments, KilledUpdateTest, ::testing::ValuesIn(killedUpdates), NamedCases());

// The kinds of file a run writes.
enum class Written { Record, Span, LastDate, MetaStock, Other };

Written writtenOf(const QString &path, const Folders &folders)
{
    if (path.startsWith(folders.metaStock + u'/'))
        return Written::MetaStock;
    if (path.endsWith(u".dates"_qs))
        return Written::Span;
    if (path.endsWith(u".ld"_qs))
        return Written::LastDate;
    return path.startsWith(folders.text + u'/') && !path.contains(u"/tk_ld/"_qs) ? Written::Record : Written::Other;
}

// Where the disk fills during an update, found among the writes of the same update with room: the
// first write of the run of a kind, or the first after one of that kind, the disk full from its
// first byte on, or cut in two.
struct Fill
{
    const char *what;
    Written kind;
    bool after;   // the first write of another kind after it
    bool cut;     // the write cut in two
};

const Fill fills[] = {
    {"a record's line", Written::Record, false, true},
    {"the first write after the records", Written::Record, true, false},
    {"a span", Written::Span, false, false},
    {"the first write after a span", Written::Span, true, false},
    {"a last-date file", Written::LastDate, false, false},
    {"MetaStock", Written::MetaStock, false, false},
};

// The bytes the run may write before the disk is full at the fill, of the writes (the kind and
// bytes of each, in order) of the run with room; none where the run makes no such write.
std::optional<int64_t> limitAt(const Fill &fill, const QList<std::pair<Written, int64_t>> &writes)
{
    int64_t before = 0;
    for (qsizetype w = 0; w < writes.size(); ++w) {
        const auto [written, bytes] = writes.at(w);
        const Written previous = w > 0 ? writes.at(w - 1).first : Written::Other;
        if (fill.after ? previous == fill.kind && written != fill.kind : written == fill.kind)
            return before + (fill.cut ? bytes / 2 : 0);
        before += bytes;
    }
    return std::nullopt;
}

// How the run that finds the disk full stores: the text files and MetaStock, and whether the
// records of files of one day each wait for more securities than a batch holds (written by count)
// or for the clock (the securities fetched one at a time, the sixth answered slowly). Where no
// batch is to be filled, a few securities show each write. The run is an update, or a download of
// the history through the last day.
struct FullDiskUpdate
{
    const char *name;
    Storage storage;
    bool byClock;
    int securities;
    bool history = false;
};

constexpr int FewSecurities = 10;

const FullDiskUpdate fullDiskUpdates[] = {
    {"MetaStock and one text file per security", storages[0], false, FewSecurities},
    {"one text file per security only", storages[1], false, FewSecurities},
    {"MetaStock and files of one day each, the batch written by count", storages[2], false, Securities},
    {"files of one day each only, the batch written by count", storages[3], false, Securities},
    {"MetaStock and files of one day each, the batch written by the clock", storages[2], true, FewSecurities},
    {"files of one day each only, the batch written by the clock", storages[3], true, FewSecurities},
    {"MetaStock and one text file for all", {"", "quotes.txt", true}, false, FewSecurities},
    {"one text file for all only", {"", "quotes.txt", false}, false, FewSecurities},
    {"MetaStock and one text file per list", {"", "<DLLIST>.txt", true}, false, FewSecurities},
    {"one text file per list only", {"", "<DLLIST>.txt", false}, false, FewSecurities},
    {"one text file per security, a download of the history", storages[1], false, FewSecurities, true},
    {"files of one day each, a download of the history", storages[3], false, FewSecurities, true},
    {"one text file for all, a download of the history", {"", "quotes.txt", false}, false, FewSecurities, true},
    {"one text file per list, a download of the history", {"", "<DLLIST>.txt", false}, false, FewSecurities, true},
};

void PrintTo(const FullDiskUpdate &update, std::ostream *out)
{
    *out << update.name;
}

// What the run says of a security against what is on the disk: a security counted as stored (the
// count, and the names Cancel's message gives) or whose row reads "Finished - OK" has every day on
// the disk once, and has no error; a security whose days are not all on the disk has an error
// that names its own file, not another security's span.
QStringList saidAgainstDisk(CDownloadRun &run, FakeDownloadView &view, const QMap<QString, QStringList> &problems,
                            const Folders &folders)
{
    QStringList wrong;
    QSet<QString> failed;
    for (const auto &error : run.m_errors.Errors()) {
        failed << error.symbol;
        const qsizetype span = error.reason.indexOf(u"/tk_ld/"_qs);
        if (span >= 0 && error.reason.contains(u".dates:"_qs)
            && !error.reason.mid(span).startsWith(u"/tk_ld/"_qs + error.symbol + u".dates:"_qs))
            wrong << u"%1's error names another's span: %2"_qs.arg(error.symbol, error.reason);
    }
    QStringList claimed = run.m_storedSecurities;
    for (int slot = 0; slot < CDownloadRun::MaxSlots; ++slot) {
        if (view.Line(DownloadControls::SlotStatusBase + slot).Text() == u"Finished - OK"_qs)
            claimed << view.Line(DownloadControls::SymbolLabel(slot)).Text().section(u' ', 0, 0);
    }
    for (const QString &symbol : std::as_const(claimed)) {
        if (problems.contains(symbol))
            wrong << u"%1 is said to be stored: %2"_qs.arg(symbol, problems.value(symbol).join(u"; "_qs));
        if (failed.contains(symbol))
            wrong << u"%1 is said to be stored and to have failed"_qs.arg(symbol);
    }
    for (auto at = problems.cbegin(); at != problems.cend(); ++at) {
        if (!failed.contains(at.key()) && !failed.contains(folders.metaStock))
            wrong << u"%1 has no error: %2"_qs.arg(at.key(), at.value().join(u"; "_qs));
    }
    return wrong;
}

// An update, or a download of the history, that finds the disk full at a write of a kind, the
// first of its kind in the run: what the run says of each security matches the disk, it ends with
// errors, and the next update, with room, stores every day of every security once.
class FullDiskUpdateTest : public ::testing::TestWithParam<FullDiskUpdate>
{
};

TEST_P(FullDiskUpdateTest, WhatTheRunSaysMatchesTheDiskAndTheNextUpdateFillsEveryDay)
{
    const FullDiskUpdate &update = GetParam();
    const Storage &storage = update.storage;
    const int securities = update.securities;
    TestEnvironment env;
    const QString slow = symbolOf(5);
    std::atomic<bool> slowly{false};
    LoopbackServer server(
        [&slowly, &slow](const QString &path) {
            if (slowly && path.startsWith(u"/x?"_qs) && QUrlQuery(path.section(u'?', 1)).queryItemValue(u"s"_qs) == slow)
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            return serverAnswer(path);
        },
        30 * Securities);
    // The update whose writes are noted, and the one that finds the disk full, batch as the case
    // says; the others run at full speed.
    const auto batchAsTheCaseSays = [&update, &slowly](bool on) {
        slowly = on && update.byClock;
        TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strSimDownloads"_qs,
                                            slowly ? u"1"_qs : u"20"_qs);
    };
    FixedClock clock(QDateTime(StoredThrough, QTime(18, 0)));
    // The folders stored through a day weeks back; the clock then at the last day, for the updates.
    const auto historyInto = [&](const Folders &folders) {
        clock.set(QDateTime(StoredThrough, QTime(18, 0)));
        const bool stored = prepare(server, storage, folders) && runList(storage, folders, StoredThrough, securities).isEmpty();
        clock.set(QDateTime(LastDay, QTime(18, 0)));
        return stored;
    };

    // The update with room, its writes noted.
    const Folders roomy(env.path() + u"/room"_qs);
    ASSERT_TRUE(historyInto(roomy));
    QList<std::pair<Written, int64_t>> writes;
    FileWrites::TraceForTesting([&](const QString &path, int64_t count) { writes.append({writtenOf(path, roomy), count}); });
    batchAsTheCaseSays(true);
    const QDate through = update.history ? LastDay : QDate();
    const QStringList roomyErrors = runList(storage, roomy, through, securities);
    batchAsTheCaseSays(false);
    FileWrites::TraceForTesting({});
    ASSERT_EQ(roomyErrors, QStringList());

    int index = 0;
    for (const Fill &fill : fills) {
        const std::optional<int64_t> limit = limitAt(fill, writes);
        if (!limit)
            continue;
        SCOPED_TRACE(u"the disk full at %1, after %2 bytes"_qs.arg(QString::fromLatin1(fill.what)).arg(*limit).toStdString());
        const Folders folders(env.path() + u"/fill %1"_qs.arg(++index));
        ASSERT_TRUE(historyInto(folders));
        FileWrites::LimitForTesting(*limit);
        batchAsTheCaseSays(true);
        const std::unique_ptr<MsftListRun> full = runOf(storage, folders, through, securities);
        batchAsTheCaseSays(false);
        FileWrites::LimitForTesting(-1);
        EXPECT_FALSE(full->run.m_errors.Errors().isEmpty());
        EXPECT_EQ(saidAgainstDisk(full->run, full->view, dayProblems(storage, folders, securities), folders), QStringList());

        EXPECT_EQ(runList(storage, folders, QDate(), securities), QStringList());
        EXPECT_EQ(storedDayProblems(storage, folders, securities), QStringList());
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, FullDiskUpdateTest, ::testing::ValuesIn(fullDiskUpdates), NamedCases());

// The side files beside the text files put out of step with them, then an update: what each
// security is stored through comes from its own lines in the files, so every server day stands once
// in each file and none is missing.
namespace OutOfStep {

constexpr int Few = 6;
// A day the folders are stored through before the one most cases start from.
const QDate EarlierDay(2024, 4, 12);

const Storage perList = layouts[7];
const Storage forAll = layouts[5];
const Storage perDay = layouts[3];

// The text files of the folder (not what "tk_ld" keeps), by name.
QStringList textFiles(const QString &folder)
{
    return QDir(folder).entryList({u"*.TXT"_qs}, QDir::Files, QDir::Name);
}

void copyTextFiles(const QString &from, const QString &to)
{
    QDir().mkpath(to);
    for (const QString &name : textFiles(from)) {
        QFile::remove(to + u'/' + name);
        ASSERT_TRUE(QFile::copy(from + u'/' + name, to + u'/' + name));
    }
}

// What is wrong with the days of each file: each security in it holds each server day once,
// with its close.
QStringList fileDayProblems(const QString &folder, int securities)
{
    QStringList problems;
    for (const QString &name : textFiles(folder)) {
        if (name.at(0).isDigit())
            continue;   // files of one day each are checked together
        QMap<QString, QMap<int, QStringList>> days;
        for (const QByteArray &line : bytesOf(folder + u'/' + name).split('\n')) {
            const QList<QByteArray> fields = line.trimmed().split(' ');
            if (fields.size() >= 7)
                days[QString::fromLatin1(fields.at(6))][fields.at(0).toInt()] << QString::fromLatin1(fields.at(4));
        }
        // A file of one security's own is checked for that security alone.
        const bool own = days.size() == 1;
        for (int s = 0; s < securities; ++s) {
            if (own && !days.contains(symbolOf(s)))
                continue;
            QMap<int, QStringList> expected;
            for (const QDate &day : serverDays())
                expected[dateNumber(day)] = QStringList{QString::number(double(closeOf(s, day)), 'f', 2)};
            if (days.value(symbolOf(s)) != expected)
                problems << u"%1 in %2: %3 days"_qs.arg(symbolOf(s), name).arg(days.value(symbolOf(s)).size());
        }
    }
    return problems;
}

struct Case
{
    const char *name;
    Storage storage;
    bool nameColumn;
    // Puts the side files out of step once the folder is stored through StoredThrough; the
    // update runs after it.
    std::function<void(UpdateSetting &setting, bool nameColumn)> change;
};

void storeFew(UpdateSetting &setting, const Storage &storage, const QDate &through, int securities = Few)
{
    FixedClock clock(QDateTime(through, QTime(18, 0)));
    ASSERT_EQ(runList(storage, setting.folders, through, securities), QStringList());
}

void removeTrailingLines(const QString &path, int count)
{
    QList<QByteArray> lines = bytesOf(path).split('\n');
    ASSERT_GT(lines.size(), count + 1);
    lines.remove(lines.size() - 1 - count, count);
    writeBytes(path, lines.join('\n'));
}

std::vector<Case> cases()
{
    std::vector<Case> all;
    const auto tkLdDeleted = [](UpdateSetting &setting, bool) {
        ASSERT_TRUE(QDir(setting.folders.text + u"/tk_ld"_qs).removeRecursively());
    };
    const auto spanAndMarkDeleted = [](UpdateSetting &setting, bool) {
        for (const char *name : {"/tk_ld/U001.dates", "/tk_ld/U001.dates.kept"})
            QFile::remove(setting.folders.text + QString::fromLatin1(name));
    };
    const auto replacedByAnothers = [](UpdateSetting &setting, bool nameColumn) {
        // The other folder's list stored through a later day, its file brought in.
        const Folders other(setting.env.path() + u"/other"_qs);
        ASSERT_TRUE(QDir().mkpath(setting.env.path() + u"/other"_qs));
        ASSERT_TRUE(prepare(setting.server, setting.storage, other, nameColumn));
        {
            FixedClock clock(QDateTime(LastDay.addDays(-7), QTime(18, 0)));
            ASSERT_EQ(runList(setting.storage, other, LastDay.addDays(-7), Few), QStringList());
        }
        ASSERT_NO_FATAL_FAILURE(copyTextFiles(other.text, setting.folders.text));
        ASSERT_TRUE(prepare(setting.server, setting.storage, setting.folders, nameColumn));
    };
    const auto backupRestored = [](UpdateSetting &setting, bool) {
        // The folder as it was through an earlier day comes back under the last dates of later.
        const QString backup = setting.env.path() + u"/backup"_qs;
        ASSERT_TRUE(QDir(setting.folders.text).removeRecursively());
        storeFew(setting, setting.storage, EarlierDay);
        copyTextFiles(setting.folders.text, backup);
        storeFew(setting, setting.storage, StoredThrough);
        for (const QString &name : textFiles(setting.folders.text))
            QFile::remove(setting.folders.text + u'/' + name);
        copyTextFiles(backup, setting.folders.text);
    };
    const auto linesDeleted = [](UpdateSetting &setting, bool) {
        const QStringList files = textFiles(setting.folders.text);
        ASSERT_FALSE(files.isEmpty());
        // The newest lines of the file, or the newest file of one day each.
        removeTrailingLines(setting.folders.text + u'/' + files.last(), 2);
    };
    const auto copiedWithoutTkLd = [](UpdateSetting &setting, bool) {
        const QString copy = setting.env.path() + u"/copy"_qs;
        copyTextFiles(setting.folders.text, copy);
        ASSERT_TRUE(QDir(setting.folders.text).removeRecursively());
        ASSERT_TRUE(QDir().rename(copy, setting.folders.text));
    };
    const auto removedAndAddedBack = [](UpdateSetting &setting, bool) {
        // Stored through an earlier day; the list's first half then alone, through a later one.
        ASSERT_TRUE(QDir(setting.folders.text).removeRecursively());
        storeFew(setting, setting.storage, EarlierDay);
        storeFew(setting, setting.storage, StoredThrough, Few / 2);
    };
    for (const Storage &storage : {perList, forAll, perDay}) {
        all.push_back({"tk_ld deleted", storage, false, tkLdDeleted});
        all.push_back({"a span and its mark deleted", storage, false, spanAndMarkDeleted});
        all.push_back({"a file replaced by another folder's", storage, false, replacedByAnothers});
        all.push_back({"a backup restored under newer last dates", storage, false, backupRestored});
        all.push_back({"lines deleted by hand", storage, false, linesDeleted});
        all.push_back({"copied to a new folder without tk_ld", storage, false, copiedWithoutTkLd});
        all.push_back({"removed from the list and added back", storage, false, removedAndAddedBack});
        all.push_back({"removed from the list and added back, no symbol column", storage, true, removedAndAddedBack});
    }
    // One file per security: its last-date file is a note beside it, the file the record.
    all.push_back({"tk_ld deleted", layouts[1], false, tkLdDeleted});
    all.push_back({"copied to a new folder without tk_ld", layouts[1], false, copiedWithoutTkLd});
    all.push_back({"a backup restored under newer last dates", layouts[1], false, backupRestored});
    all.push_back({"lines deleted by hand, MetaStock besides", layouts[6], false, linesDeleted});
    all.push_back({"a backup restored under newer last dates, MetaStock besides", layouts[4], false, backupRestored});
    return all;
}

TEST(OutOfStepSideFilesTest, TheNextUpdateStoresEveryDayOnce)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(std::string(c.name) + ", " + c.storage.name);
        UpdateSetting setting;
        setting.storage = c.storage;
        ASSERT_TRUE(prepare(setting.server, c.storage, setting.folders, c.nameColumn));
        ASSERT_NO_FATAL_FAILURE(storeFew(setting, c.storage, StoredThrough));
        ASSERT_NO_FATAL_FAILURE(c.change(setting, c.nameColumn));
        FixedClock clock(QDateTime(LastDay, QTime(18, 0)));
        for (int update = 1; update <= 2; ++update) {
            SCOPED_TRACE(update);
            EXPECT_EQ(runList(c.storage, setting.folders, QDate(), Few), QStringList());
            EXPECT_EQ(storedDayProblems(c.storage, setting.folders, Few), QStringList());
            EXPECT_EQ(fileDayProblems(setting.folders.text, Few), QStringList());
        }
    }
}

// One security in two lists, each writing its file into one folder: each file fills its own days.
TEST(OutOfStepSideFilesTest, ASecurityInTwoListsFilesFillsEach)
{
    UpdateSetting setting;
    const Folders &folders = setting.folders;
    ASSERT_TRUE(prepare(setting.server, perList, folders));
    const QString secondList = setting.env.path() + u"/second.tkh"_qs;
    ASSERT_NO_FATAL_FAILURE(writeBytes(secondList, QByteArray()));
    const auto runSecond = [&](const QDate &historyTo) {
        QStringList symbols;
        for (int s = 0; s < Few; ++s)
            symbols << symbolOf(s);
        MsftListRun second(QString(), secondList, historyTo.isValid(),
                           historyTo.isValid() ? QString::number(dateNumber(historyTo)) : QString(), symbols, folders.text);
        return errorsOf(second.run);
    };
    ASSERT_NO_FATAL_FAILURE(storeFew(setting, perList, StoredThrough));
    {
        FixedClock clock(QDateTime(EarlierDay, QTime(18, 0)));
        ASSERT_EQ(runSecond(EarlierDay), QStringList());
    }
    FixedClock clock(QDateTime(LastDay, QTime(18, 0)));
    EXPECT_EQ(runList(perList, folders, QDate(), Few), QStringList());
    EXPECT_EQ(runSecond(QDate()), QStringList());
    EXPECT_EQ(textFiles(folders.text).size(), 2);
    EXPECT_EQ(fileDayProblems(folders.text, Few), QStringList());
}

} // namespace OutOfStep


} // namespace
} // namespace UpdateRunDays
