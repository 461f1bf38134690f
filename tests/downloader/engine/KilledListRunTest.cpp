#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "downloader/quotefiles/CTextFormat.h"
#include "platform/metastock/CMetaStockFolder.h"
#include "platform/metastock/MetaStockFile.h"

#include "EngineFakes.h"
#include "LoopbackServer.h"
#include "tests/downloader/quotefiles/MetaStockFolderCheck.h"
#include "tests/support/FileBytes.h"
#include "tests/support/NamedCases.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SecondTestProcess.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QStringList>
#include <QUrlQuery>

#include <cstdio>
#include <ostream>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

namespace {

// More securities than MASTER holds, so the run goes on into XMASTER.
constexpr int ListSecurities = 300;
const int ListDays[] = {20100503, 20100504, 20100505};

QString listSymbolOf(int security)
{
    return u"K%1"_qs.arg(security, 3, 10, QChar(u'0'));
}

float listCloseOf(int security, int day)
{
    return float(security * 10 + day + 1);
}

// The daily history of the symbol asked for, newest day first, as the history server sends it.
QByteArray listHistoryAnswer(const QString &path)
{
    const QString symbol = QUrlQuery(path.section(u'?', 1)).queryItemValue(u"s"_qs);
    const int security = symbol.mid(1).toInt();
    if (!path.startsWith(u"/x?"_qs) || listSymbolOf(security) != symbol)
        return {};
    QByteArray text = "Date,Open,High,Low,Close,Volume,Adj Close\n";
    for (int day = int(std::size(ListDays)) - 1; day >= 0; --day) {
        const QByteArray date = QByteArray::number(ListDays[day]);
        const QByteArray close = QByteArray::number(listCloseOf(security, day));
        text += date.left(4) + '-' + date.mid(4, 2) + '-' + date.mid(6) + ',' + close + ',' + close + ',' + close + ','
                + close + ",1000," + close + '\n';
    }
    return text;
}

// One date-range run of the list into the folder (and the text folder), to its end; the errors
// it listed.
QStringList downloadList(const QString &folder, const QString &listPath, const QString &textFolder = QString())
{
    QStringList symbols;
    for (int s = 0; s < ListSecurities; ++s)
        symbols << listSymbolOf(s);
    MsftListRun download(folder, listPath, true, u"20100511"_qs, symbols, textFolder);
    QStringList errors;
    for (const auto &error : download.run.m_errors.Errors())
        errors << error.symbol + u": "_qs + error.reason;
    return errors;
}

// The runs ask the server for the list's histories; the folder they store into and the (empty)
// list file are made.
bool prepareListRun(const LoopbackServer &server, const QString &folder, const QString &listPath)
{
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strHistoryServer"_qs, server.base());
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strReferenceServer"_qs, server.base());
    QFile listFile(listPath);
    return QDir().mkpath(folder) && listFile.open(QIODevice::WriteOnly);
}

// A moment of a run adding securities to a new folder, where it is killed.
struct KillMoment
{
    const char *name;
    int security;                 // the security (counted from 1) whose adding the run is killed in
    // An index file held by a reader from that security's folder lock on: the entry the writer
    // adds to it waits, and the run is killed there, its earlier files written.
    const char *held;
    // Else the run is killed where it passes this step (in that file, when one is named).
    MetaStockFile::Step step = MetaStockFile::Step::LockWaitBegins;
    const char *file = nullptr;
};

const KillMoment killMoments[] = {
    {"the second data file made, its MASTER entry not", 2, "MASTER"},
    {"the 51st MASTER entry written, its EMASTER entry not", 51, "EMASTER"},
    {"the last data file MASTER takes made, its entry not", 255, "MASTER"},
    {"the second XMASTER data file made, its entry not", 257, "XMASTER"},
    {"the first records of the first XMASTER security written, their count not", 256, nullptr,
     MetaStockFile::Step::RecordWritten},
    {"the 50th security's first date written back, its last date not", 50, nullptr,
     MetaStockFile::Step::InPlaceChange, "EMASTER"},
};

void PrintTo(const KillMoment &moment, std::ostream *out)
{
    *out << moment.name;
}

const char KilledVariable[] = "TICKHAUL_TEST_KILLED_LIST_RUN";

bool namedFile(const QString &path, const char *name)
{
    return QFileInfo(path).fileName().compare(QString::fromLatin1(name), Qt::CaseInsensitive) == 0;
}

// The killed run, in its own process: held at its moment until it is killed.
void runUntilKilled(const KillMoment &moment, const QString &folder, const QString &listPath)
{
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, qEnvironmentVariable("XDG_CONFIG_HOME"));
    int added = 0;
    static MetaStockFile reader;
    MetaStockFile::SetStepHook([&](MetaStockFile::Step step, const QString &path) {
        if (step == MetaStockFile::Step::FolderLocked && ++added == moment.security && moment.held
            && reader.Open(MetaStockFile::Resolve(folder, QString::fromLatin1(moment.held)), MetaStockFile::Mode::Read,
                           MetaStockFile::Lock::Shared)
                   != 0) {
            std::fputs("the index cannot be held\n", stdout);
            std::fflush(stdout);
        }
        const bool there = moment.held ? step == MetaStockFile::Step::LockWaitBegins && namedFile(path, moment.held)
                                       : step == moment.step && (!moment.file || namedFile(path, moment.file));
        if (added < moment.security || !there)
            return;
        std::fputs(qPrintable(u"stopped after %1 folder locks\n"_qs.arg(added)), stdout);
        std::fflush(stdout);
        for (;;)
            ::pause();
    });
    const QStringList errors = downloadList(folder, listPath);
    MetaStockFile::SetStepHook({});
    std::fputs(qPrintable(u"the run ended: "_qs + errors.join(u"; "_qs) + u'\n'), stdout);
}

// A run of a list of 300 securities into a new folder, killed while it adds securities (about
// the first index entries, the last MASTER takes and the start of XMASTER), then run again: the
// run again stores every security of the list once, with the server's bars, and leaves the folder
// whole. The killed run is this program again, held at its moment until it is killed there.
class KilledListRunTest : public ::testing::TestWithParam<KillMoment>
{
};

TEST_P(KilledListRunTest, TheRunAgainStoresEverySecurityOnce)
{
    const KillMoment &moment = GetParam();
    if (const QString killed = qEnvironmentVariable(KilledVariable); !killed.isEmpty()) {
        runUntilKilled(moment, killed, QFileInfo(killed).path() + u"/list.tkh"_qs);
        return;
    }

    TestEnvironment env;
    LoopbackServer server(listHistoryAnswer, 3 * ListSecurities);
    const QString folder = env.path() + u"/MS"_qs;
    const QString listPath = env.path() + u"/list.tkh"_qs;
    ASSERT_TRUE(prepareListRun(server, folder, listPath));
    {
        SecondTestProcess run(KilledVariable, folder);
        ASSERT_TRUE(run.waitToSay("stopped after")) << run.said().toStdString();
        ASSERT_FALSE(run.saidLine("the index cannot be held")) << run.said().toStdString();
        ::kill(pid_t(run.pid()), SIGKILL);
        run.end();
    }

    EXPECT_EQ(downloadList(folder, listPath), QStringList());
    CMetaStockFolder index;
    ASSERT_EQ(index.LoadIndex(folder), 0);
    QStringList problems;
    for (int s = 0; s < ListSecurities; ++s) {
        const QString symbol = listSymbolOf(s);
        if (const qsizetype rows = index.SymbolsLower().count(symbol.toLower()); rows != 1) {
            problems << u"%1 in %2 rows"_qs.arg(symbol).arg(rows);
            continue;
        }
        CMetaStockReader reader;
        if (reader.OpenDirectory(folder) != 0 || reader.FindSecurity(symbol) != 0) {
            problems << symbol + u" cannot be read"_qs;
            continue;
        }
        reader.ReadAllRecords(1.0f);
        const MetaStockColumns &columns = reader.GetArrays();
        QStringList bars, expected;
        for (qsizetype i = 0; i < columns.size(); ++i)
            bars << u"%1:%2"_qs.arg(columns.dates[i]).arg(columns.close[i]);
        for (int day = 0; day < int(std::size(ListDays)); ++day)
            expected << u"%1:%2"_qs.arg(ListDays[day]).arg(listCloseOf(s, day));
        if (bars != expected)
            problems << symbol + u": "_qs + bars.join(u' ');
    }
    EXPECT_EQ(problems, QStringList());
    EXPECT_EQ(index.RowCount(), ListSecurities);
    EXPECT_EQ(CheckMetaStockFolder(folder), QStringList());
}

INSTANTIATE_TEST_SUITE_P(Moments, KilledListRunTest, ::testing::ValuesIn(killMoments), NamedCases());

const char KilledDayFilesVariable[] = "TICKHAUL_TEST_KILLED_DAY_FILES_RUN";

// Text files of one day for all securities, each line naming its symbol, and nothing else stored.
void storeIntoDayFiles(const QString &formatPath)
{
    CTextFormat format;
    format.SetDefaults();
    format.m_strFileName = u"<DATE>.txt"_qs;
    format.m_bSymbol = 1;
    format.m_strSymbol = u"7"_qs;
    ASSERT_TRUE(format.Save(formatPath));
    TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strOutputFormatFile"_qs, formatPath);
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAsciiFormat"_qs, 1);
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bMetaStockFormat"_qs, 0);
}

// The list of 300 securities stored into files of one day each, the records of many securities
// written to each file in one opening: a run killed half-way through such a writing (the first
// day's file holding the records of the first securities, the second day's file held by a reader
// and waited for, the spans of those securities widened) is run again, and each day's file then
// holds every security's day once, with the server's prices.
TEST(KilledDayFilesRunTest, TheRunAgainStoresEachSecuritysDayOnce)
{
    const QString day2 = QString::number(ListDays[1]) + u".TXT"_qs;
    if (const QString killed = qEnvironmentVariable(KilledDayFilesVariable); !killed.isEmpty()) {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, qEnvironmentVariable("XDG_CONFIG_HOME"));
        static MetaStockFile reader;
        if (reader.Open(killed + u'/' + day2, MetaStockFile::Mode::Read, MetaStockFile::Lock::Shared) != 0) {
            std::fputs("the day file cannot be held\n", stdout);
            std::fflush(stdout);
        }
        MetaStockFile::SetStepHook([&](MetaStockFile::Step step, const QString &path) {
            if (step != MetaStockFile::Step::LockWaitBegins || !namedFile(path, qPrintable(day2)))
                return;
            std::fputs("stopped at the second day\n", stdout);
            std::fflush(stdout);
            for (;;)
                ::pause();
        });
        const QStringList errors = downloadList(QString(), QFileInfo(killed).path() + u"/list.tkh"_qs, killed);
        MetaStockFile::SetStepHook({});
        std::fputs(qPrintable(u"the run ended: "_qs + errors.join(u"; "_qs) + u'\n'), stdout);
        return;
    }

    TestEnvironment env;
    LoopbackServer server(listHistoryAnswer, 3 * ListSecurities);
    storeIntoDayFiles(env.path() + u"/days.cfg"_qs);
    const QString textFolder = env.path() + u"/text"_qs;
    const QString listPath = env.path() + u"/list.tkh"_qs;
    ASSERT_TRUE(prepareListRun(server, textFolder, listPath));
    // There for the killed run's reader to hold; empty, it is taken for a new file.
    QFile(textFolder + u'/' + day2).open(QIODevice::WriteOnly);
    {
        SecondTestProcess run(KilledDayFilesVariable, textFolder);
        ASSERT_TRUE(run.waitToSay("stopped at the second day")) << run.said().toStdString();
        ASSERT_FALSE(run.saidLine("the day file cannot be held")) << run.said().toStdString();
        ::kill(pid_t(run.pid()), SIGKILL);
        run.end();
    }
    const QByteArray killedFirstDay = bytesOf(textFolder + u'/' + QString::number(ListDays[0]) + u".TXT"_qs);
    EXPECT_GT(killedFirstDay.count('\n'), 0);
    EXPECT_LT(killedFirstDay.count('\n'), ListSecurities);

    EXPECT_EQ(downloadList(QString(), listPath, textFolder), QStringList());
    QStringList problems;
    for (int day = 0; day < int(std::size(ListDays)); ++day) {
        const QString path = textFolder + u'/' + QString::number(ListDays[day]) + u".TXT"_qs;
        QMap<QString, QStringList> closes;
        for (const QByteArray &line : bytesOf(path).split('\n')) {
            const QList<QByteArray> fields = line.trimmed().split(' ');
            if (fields.size() >= 7)
                closes[QString::fromLatin1(fields.at(6))] << QString::fromLatin1(fields.at(4));
        }
        if (closes.size() != ListSecurities)
            problems << u"%1: %2 securities"_qs.arg(path).arg(closes.size());
        for (int s = 0; s < ListSecurities; ++s) {
            const QStringList expected{u"%1"_qs.arg(double(listCloseOf(s, day)), 0, 'f', 2)};
            if (closes.value(listSymbolOf(s)) != expected)
                problems << u"%1 %2: %3"_qs.arg(path, listSymbolOf(s), closes.value(listSymbolOf(s)).join(u' '));
        }
    }
    EXPECT_EQ(problems, QStringList());
}

} // namespace
