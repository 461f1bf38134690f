#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CQuoteTextFile.h"
#include "downloader/quotefiles/CTextFormat.h"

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
#include <QSettings>
#include <QStringList>
#include <QUrlQuery>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ostream>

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

// The close the server gives a security on its day: a different one each day, exact as a float.
float closeOf(int security, const QDate &day)
{
    return float(security + 1) + float(serverDays().indexOf(day) + 1) / 4.0f;
}

int dateNumber(const QDate &day)
{
    return day.year() * 10000 + day.month() * 100 + day.day();
}

QDate queryDay(const QUrlQuery &query, const char *year, const char *month, const char *day)
{
    return QDate(query.queryItemValue(QString::fromLatin1(year)).toInt(),
                 query.queryItemValue(QString::fromLatin1(month)).toInt() + 1,
                 query.queryItemValue(QString::fromLatin1(day)).toInt());
}

// The snapshot quotes of the symbols asked for, the missing-days probe's reference series and
// each symbol's daily history between the dates asked for, newest day first.
QByteArray serverAnswer(const QString &path)
{
    const QUrlQuery query(path.section(u'?', 1));
    if (path.startsWith(u"/d/quotes.csv"_qs)) {
        QByteArray text;
        for (const QString &symbol : query.queryItemValue(u"s"_qs).split(u'+')) {
            const QByteArray close = QByteArray::number(closeOf(symbol.mid(1).toInt(), LastDay));
            text += symbol.toLatin1() + ',' + close + ',' + LastDay.toString(u"M/d/yyyy"_qs).toLatin1() + ",4:00pm,+0.25,"
                    + close + ',' + close + ',' + close + ",1000\n";
        }
        return text;
    }
    if (path.startsWith(u"/table.csv"_qs))
        return "Date,Open,High,Low,Close,Volume,Adj Close\n" + LastDay.toString(Qt::ISODate).toLatin1() + ",1,1,1,1,1000,1\n";
    if (!path.startsWith(u"/x?"_qs))
        return {};
    const QDate from = queryDay(query, "c", "a", "b");
    const QDate to = queryDay(query, "f", "d", "e");
    const int security = query.queryItemValue(u"s"_qs).mid(1).toInt();
    QByteArray text = "Date,Open,High,Low,Close,Volume,Adj Close\n";
    const QList<QDate> days = serverDays();
    for (auto day = days.crbegin(); day != days.crend(); ++day) {
        if (*day < from || *day > to)
            continue;
        const QByteArray close = QByteArray::number(closeOf(security, *day));
        text += day->toString(Qt::ISODate).toLatin1() + ',' + close + ',' + close + ',' + close + ',' + close + ",1000,"
                + close + '\n';
    }
    return text;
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

// Whether each security has text files of its own; the lines of shared files name their symbol.
bool ownFiles(const Storage &storage)
{
    return QString::fromLatin1(storage.fileName).contains(u"<SYMBOL>"_qs);
}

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
bool prepare(const LoopbackServer &server, const Storage &storage, const Folders &folders)
{
    for (const char *key : {"m_strSnapshotSite_us", "m_strHistoryServer", "m_strReferenceServer"})
        TickhaulProfile::WriteProfileString(ServiceHosts::Section, QString::fromLatin1(key), server.base());
    CTextFormat format;
    format.SetDefaults();
    format.m_strFileName = QString::fromLatin1(storage.fileName);
    format.m_bSymbol = 1;
    format.m_strSymbol = u"7"_qs;
    const QString formatPath = QFileInfo(folders.list).path() + u"/days.cfg"_qs;
    TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strOutputFormatFile"_qs, formatPath);
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAsciiFormat"_qs, 1);
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bMetaStockFormat"_qs, storage.metaStock ? 1 : 0);
    QFile listFile(folders.list);
    return format.Save(formatPath) && QDir().mkpath(folders.metaStock) && QDir().mkpath(folders.text)
           && listFile.open(QIODevice::WriteOnly);
}

// One run of the list to its end: an update (today's quotes, then the days missing since what
// is stored), or the history up to a day; the errors it listed.
QStringList runList(const Storage &storage, const Folders &folders, const QDate &historyTo = QDate())
{
    QStringList symbols;
    for (int s = 0; s < Securities; ++s)
        symbols << symbolOf(s);
    MsftListRun download(storage.metaStock ? folders.metaStock : QString(), folders.list, historyTo.isValid(),
                         historyTo.isValid() ? QString::number(dateNumber(historyTo)) : QString(), symbols, folders.text);
    QStringList errors;
    for (const auto &error : download.run.m_errors.Errors())
        errors << error.symbol + u": "_qs + error.reason;
    return errors;
}

// What is wrong with the stored days of every security: each of the server's days up to the last
// must stand once, with the server's close, in the text files and in MetaStock.
QStringList storedDayProblems(const Storage &storage, const Folders &folders)
{
    QMap<QString, QMap<int, QStringList>> textDays;   // by symbol, by date: the closes
    for (QDirIterator it(folders.text, {u"*.TXT"_qs}, QDir::Files); it.hasNext();) {
        const QString path = it.next();
        for (const QByteArray &line : bytesOf(path).split('\n')) {
            const QList<QByteArray> fields = line.trimmed().split(' ');
            if (fields.size() < 5)
                continue;
            const QString symbol = ownFiles(storage) ? QFileInfo(path).baseName() : QString::fromLatin1(fields.value(6));
            textDays[symbol][fields.at(0).toInt()] << QString::fromLatin1(fields.at(4));
        }
    }
    QStringList problems;
    const QList<QDate> days = serverDays();
    for (int s = 0; s < Securities; ++s) {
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
            problems << u"%1 in the text files, %2 days wrong: %3"_qs.arg(symbol).arg(wrong.size()).arg(wrong.mid(0, 4).join(u", "_qs));
        }
        if (!storage.metaStock)
            continue;
        CMetaStockReader reader;
        if (reader.OpenDirectory(folders.metaStock) != 0 || reader.FindSecurity(symbol) != 0) {
            problems << symbol + u" is not in MetaStock"_qs;
            continue;
        }
        reader.ReadAllRecords(1.0f);
        const MetaStockColumns &columns = reader.GetArrays();
        if (columns.dates != expectedDates || columns.close != expectedCloses)
            problems << u"%1 in MetaStock: %2 records"_qs.arg(symbol).arg(columns.dates.size());
    }
    return problems;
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

// An update of a list whose file holds lines of securities without a span of their stored days
// (their span files deleted) reads the file once for them all before its first request, not
// once for each, and fills the days since what they are stored through.
TEST(SharedFileUpdateTest, TheFileIsReadOnceForTheSecuritiesWithoutASpan)
{
    const Storage &storage = layouts[7];
    UpdateSetting setting;
    const Folders &folders = setting.folders;
    ASSERT_NO_FATAL_FAILURE(storeThrough(setting.server, storage, folders));
    const QString spans = folders.text + u"/tk_ld"_qs;
    for (const QString &span : QDir(spans).entryList({u"*.dates"_qs}, QDir::Files))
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

} // namespace
} // namespace UpdateRunDays
