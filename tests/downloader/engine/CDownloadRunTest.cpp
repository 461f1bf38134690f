/*
 * Runs whole downloads against HTTP servers inside the test process and checks what is left
 * behind: records in the MetaStock folder, logged errors and warnings, texts in the window's
 * controls and messages posted to the window. A test writes the host settings and options first,
 * queues a symbol list (or a single security or gap lists), then calls SetUp and WaitForRun, and
 * looks at results after that. The server's script picks its answer by the request path, so the
 * symbol in the address decides whether a download succeeds. A few tests call RequestListQuotes or
 * ReadSettings directly, without starting a run.
 */
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/CDialUpLink.h"
#include "downloader/engine/CDownloadRun.h"
#include "downloader/engine/GapFill.h"
#include "downloader/engine/MarketPlaces.h"
#include "platform/dialup/CRasDialer.h"
#include "downloader/engine/QuoteSources.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/quotefiles/CMetaStockReader.h"
#include "platform/metastock/CMetaStockFolder.h"

#include "EngineFakes.h"
#include "LoopbackServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QFile>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <system_error>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Rows come newest first, as the history server sends them, while the folder keeps them oldest
// first. After a download dates[0] is therefore 20100507 with close 9.5, and dates[1] is 20100510
// with close 10.5; many expectations below rest on these two rows.
const QByteArray History = "Date,Open,High,Low,Close,Volume,Adj Close\n"
                           "2010-05-10,10.00,11.00,9.00,10.50,1000,10.50\n"
                           "2010-05-07,9.00,10.00,8.00,9.50,2000,9.50\n";

// Answers the snapshot site, the reference probe and the history server as the real ones lay out.
QByteArray answer(const QString &path)
{
    // Both rows go back whatever symbols the query names, so a list with only MSFT also receives a
    // row for IBM.
    if (path.startsWith(u"/d/quotes.csv"_qs))
        return "MSFT,24.50,5/10/2010,4:00PM,+0.12,24.30,24.80,24.10,51234567\n"
               "IBM,120.00,5/10/2010,4:00PM,+1.00,119.00,121.00,118.00,7654321\n";
    // The special symbols have to be tested before the general "/x?" branch, since their requests
    // start with "/x?" too and would otherwise get the good history.
    if (path.contains(u"s=BAD"_qs))
        return "<html><body>404 Not Found</body></html>";
    if (path.contains(u"s=ERR"_qs))
        return "ERROR: unknown account";
    if (path.contains(u"s=EMPTY"_qs))
        return "Date,Open,High,Low,Close,Volume,Adj Close\n";
    // Any other symbol gets the same two days, which is why MSFT, IBM and AAPL can be used
    // interchangeably in date-range tests.
    if (path.startsWith(u"/x?"_qs))
        return History;
    return {};
}

// A record of each symbol in the MetaStock folder, dated the Sunday before the day of the snapshot
// quotes: the securities are not new to the folder (an update stores the day's quote of those
// only), and no day before the snapshot's is missing.
void storeSunday(const QString &folder, const QStringList &symbols)
{
    // A failed ASSERT leaves this helper but not the test that called it, so the test then goes on
    // with an unprepared folder and reports further failures. The seeded record closes at 1.0,
    // which tells it apart from downloaded prices.
    ASSERT_TRUE(StoreMetaStockRecords(folder, symbols, 20100509));
}

// Gives each test its own settings, server, fakes and run, so nothing carries over between tests.
// The usual order is addList, storeSunday where a snapshot has to be stored, the run's options,
// SetUp, WaitForRun, and then the checks.
class DownloadRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // These three hosts are enough for list and date-range runs. A test that needs another
        // one, such as the intraday or the currency server, writes that setting itself before the
        // run is set up.
        for (const char *key : {"m_strSnapshotSite_us", "m_strHistoryServer", "m_strReferenceServer"})
            TickhaulProfile::WriteProfileString(ServiceHosts::Section, QString::fromLatin1(key), server.base());
        root = env.path() + u"/MS"_qs;
        listPath = env.path() + u"/a.tkh"_qs;
        // The file stays empty: the symbols come from the fake lists, which are looked up by this
        // path. It still has to exist on disk, because a run logs a queued path without a file as
        // an error and drops it.
        QFile file(listPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        run = std::make_unique<CDownloadRun>(view, report, lists);
    }
    // Stores the list under listPath and queues that path in the current run, so a test that
    // replaces the run has to do so before calling this. A second call would queue the same path
    // twice. Other runs built inside a test are not served; they must append the path to their own
    // m_listFiles.
    void addList(const QStringList &symbols)
    {
        CSymbolList symbolList;
        symbolList.m_nServer = 22;
        symbolList.m_strMetaStockFolder = root;
        symbolList.m_strAsciiFolder = env.path() + u"/text"_qs;
        symbolList.m_names = symbols;
        symbolList.m_storeSymbols = symbols;
        symbolList.m_downloadSymbols = symbols;
        lists.m_lists.insert(listPath, symbolList);
        run->m_listFiles << listPath;
    }
    // Reads the folder through a new reader each time, so call it once the run has ended. The
    // results of opening and finding are deliberately not checked here: tests of cancelled or
    // failed downloads expect a missing folder or symbol to come back as zero records.
    MetaStockColumns stored(const QString &symbol)
    {
        CMetaStockReader reader;
        reader.OpenDirectory(root);
        reader.FindSecurity(symbol);
        reader.ReadAllRecords(1.0f);
        return reader.GetArrays();
    }
    // The final texts of every worker; a slot freed early may carry several workers in turn.
    QStringList statusEnds()
    {
        // The ids 1007 to 1026 are the status lines of the 20 slots. Workers end in no fixed
        // order, so the texts are sorted before they are compared; duplicates stay, and four
        // symbols give four entries.
        QStringList ends;
        for (int slot = 0; slot < 20; ++slot) {
            for (const QString &text : view.Line(1007 + slot).Texts()) {
                if (text.startsWith(u"Finished"_qs))
                    ends << text;
            }
        }
        ends.sort();
        return ends;
    }

    // Members are destroyed in reverse order, so the run goes before the lists, report, view,
    // server and settings it works with. Keep it declared after them.
    TestEnvironment env;
    LoopbackServer server{answer};
    FakeDownloadView view;
    FakeReport report;
    FakeSymbolLists lists;
    std::unique_ptr<CDownloadRun> run;
    QString root, listPath;
};

TEST_F(DownloadRunTest, ListRunStoresTheSnapshotAnswers)
{
    addList({u"MSFT"_qs, u"IBM"_qs});
    storeSunday(root, {u"MSFT"_qs, u"IBM"_qs});
    run->SetUp();
    run->WaitForRun();
    EXPECT_EQ(view.Line(1130).Texts().last(), u"Succeeded!"_qs);
    EXPECT_EQ(report.m_paths, listPath + u"; "_qs);
    EXPECT_EQ(run->m_errors.GetProblemCount(), 0);
    // Two records are the seeded Sunday, 20100509, and the snapshot's day, 20100510. The close of
    // 120 at index 1 is the last price in IBM's row, not one of its open, high or low values.
    const MetaStockColumns ibm = stored(u"IBM"_qs);
    ASSERT_EQ(ibm.size(), 2);
    EXPECT_EQ(ibm.dates[1], 20100510);
    EXPECT_FLOAT_EQ(ibm.close[1], 120.0f);
    EXPECT_EQ(stored(u"MSFT"_qs).size(), 2);
    EXPECT_TRUE(view.Posted().contains(DownloadControls::MsgDownloadReport));
    EXPECT_FALSE(view.Posted().contains(DownloadControls::MsgDownloadErrors));
    EXPECT_EQ(view.Line(DownloadControls::CancelButton).Text(), u"Close"_qs);
}

// A symbol the server does not know answers a row without a price: new to the folder, it is
// listed as new and leaves no empty security in the folder, which would show as a chart without
// prices.
TEST_F(DownloadRunTest, AnUnknownSymbolLeavesNoEmptySecurity)
{
    LoopbackServer unknown([](const QString &path) -> QByteArray {
        if (path.startsWith(u"/d/quotes.csv"_qs))
            return "MSFT,24.50,5/10/2010,4:00PM,+0.12,24.30,24.80,24.10,51234567\n"
                   "NOSUCH,0.00,N/A,N/A,N/A,N/A,N/A,N/A,N/A\n";
        return {};
    });
    // Replaces the host written by the fixture, and therefore has to come after the fixture's
    // set-up and before the run's own.
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strSnapshotSite_us"_qs, unknown.base());
    addList({u"MSFT"_qs, u"NOSUCH"_qs});
    // NOSUCH is left out on purpose: the test is about a symbol the folder does not hold yet.
    storeSunday(root, {u"MSFT"_qs});
    run->SetUp();
    run->WaitForRun();
    // The unknown symbol counts as a warning and not as an error, so the two lists are checked
    // separately.
    EXPECT_EQ(run->m_errors.GetErrorCount(), 0);
    const auto warnings = run->m_errors.Warnings();
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0].symbol, u"NOSUCH"_qs);
    CMetaStockReader reader;
    ASSERT_GE(reader.OpenDirectory(root), 0);
    EXPECT_TRUE(reader.HasSymbol(u"MSFT"_qs));
    EXPECT_FALSE(reader.HasSymbol(u"NOSUCH"_qs));
    EXPECT_EQ(stored(u"MSFT"_qs).size(), 2);
}

TEST_F(DownloadRunTest, ListAndGapRunsClosingWhenDoneCloseTheWindow)
{
    // A scheduled run ends only when its window closes.
    addList({u"MSFT"_qs});
    storeSunday(root, {u"MSFT"_qs});
    run->m_bCloseWhenDone = true;
    run->SetUp();
    run->WaitForRun();
    EXPECT_TRUE(view.Posted().contains(DownloadControls::MsgClose));

    // The second run gets a view of its own. With the shared one, the close message posted by the
    // first run would satisfy the last check whatever the gap run did.
    FakeDownloadView gapView;
    CDownloadRun gaps(gapView, report, lists);
    GapFill::AddGapLists(gaps, {{u"MSFT"_qs, root, u"20100501"_qs, u"20100510"_qs}});
    gaps.m_bQuietEnd = true;
    gaps.SetUp();
    gaps.WaitForRun();
    EXPECT_TRUE(gapView.Posted().contains(DownloadControls::MsgClose));
}

TEST_F(DownloadRunTest, WithoutItsHostADownloadFailsAtOnceNamingTheSetting)
{
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strHistoryServer"_qs, QString());
    // Repeating failed downloads is switched on so that the single error and the request count of
    // zero also show that a missing host is not tried again.
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bRetryDownload"_qs, 1);
    addList({u"MSFT"_qs});
    run->m_bDateRange = true;
    run->m_strFrom = u"20100501"_qs;
    run->m_strTo = u"20100510"_qs;
    run->SetUp();
    run->WaitForRun();
    EXPECT_EQ(server.requestCount(), 0);
    const auto errors = run->m_errors.Errors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].reason.contains(u"URLSettings/m_strHistoryServer"_qs)) << errors[0].reason.toStdString();
    EXPECT_TRUE(view.Posted().contains(DownloadControls::MsgDownloadErrors));
}

TEST_F(DownloadRunTest, AnIntradayRunWithoutItsPasswordRequestsNothing)
{
    // The host and the user are both given, which leaves the password as the one thing missing and
    // makes the listed reason unambiguous.
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strIntradayServer"_qs, server.base());
    addList({u"ES"_qs});
    run->SetSource(QuoteSources::Intraday);
    run->m_strUser = u"me"_qs;
    run->m_bDateRange = true;
    run->m_strFrom = u"20100501"_qs;
    run->m_strTo = u"20100510"_qs;
    run->SetUp();
    run->WaitForRun();
    EXPECT_EQ(server.requestCount(), 0);
    const auto errors = run->m_errors.Errors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].reason.contains(u"password"_qs));
    EXPECT_TRUE(view.Posted().contains(DownloadControls::MsgDownloadErrors));
}

TEST_F(DownloadRunTest, DateRangeRunDownloadsEverySymbolThroughTheWorkers)
{
    addList({u"MSFT"_qs, u"IBM"_qs, u"BAD"_qs, u"ERR"_qs});
    run->m_bDateRange = true;
    run->m_strFrom = u"20100501"_qs;
    run->m_strTo = u"20100510"_qs;
    run->SetUp();
    run->WaitForRun();

    // Counts just the history requests, so that requests of another kind to the same server would
    // not disturb the number.
    QStringList history;
    for (const auto &request : server.requests()) {
        if (request.path.startsWith(u"/x?"_qs))
            history << request.path;
    }
    EXPECT_EQ(history.size(), 4);
    // Months in the address count from zero: 20100501 becomes a=4, b=1, c=2010 and 20100510
    // becomes d=4, e=10, f=2010. A month written as 5 would ask for June.
    EXPECT_TRUE(history.contains(u"/x?a=4&b=1&c=2010&s=MSFT&d=4&e=10&f=2010&g=d&y=0&z=30000"_qs));
    for (const char *symbol : {"MSFT", "IBM"}) {
        SCOPED_TRACE(symbol);
        const MetaStockColumns c = stored(QString::fromLatin1(symbol));
        ASSERT_EQ(c.size(), 2);
        EXPECT_EQ(c.dates[0], 20100507);
        EXPECT_FLOAT_EQ(c.close[1], 10.5f);
    }
    const auto errors = run->m_errors.Errors();
    ASSERT_EQ(errors.size(), 2);
    // The workers log in the order they end, so each error is recognised by its symbol and not by
    // its position. BAD received a web page and gets the run's own wording under code 1000; ERR
    // received a plain error line, and that text is passed on unchanged under code 1010.
    for (const auto &error : errors) {
        if (error.symbol == u"BAD"_qs) {
            EXPECT_EQ(error.code, 1000);
            EXPECT_EQ(error.reason, u"Invalid download symbol or no historical data available for this symbol!"_qs);
        } else {
            EXPECT_EQ(error.symbol, u"ERR"_qs);
            EXPECT_EQ(error.code, 1010);
            EXPECT_EQ(error.reason, u"ERROR: unknown account"_qs);
        }
    }
    EXPECT_EQ(statusEnds(), (QStringList{u"Finished - Error(s)"_qs, u"Finished - Error(s)"_qs, u"Finished - OK"_qs,
                                         u"Finished - OK"_qs}));
    EXPECT_TRUE(view.Posted().contains(DownloadControls::MsgDownloadErrors));
}

// Answers changed on their way reach no parser as good answers: in a list run and in a
// date-range run each is stored as the server meant it or refused, with the reason listed.
TEST_F(DownloadRunTest, AnswersChangedInTransitAreStoredCorrectlyOrRefusedAndListed)
{
    // Puts the byte-order mark in front and widens each character with a zero byte: "M" becomes 00
    // 4D with the big end first and 4D 00 with the little end first. This is enough because the
    // bodies are plain ASCII.
    const auto utf16 = [](const QByteArray &text, bool bigEndian) {
        QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
        for (const char c : text)
            bytes += bigEndian ? QByteArray(1, '\0') + c : QByteArray(1, c) + '\0';
        return bytes;
    };
    using Change = std::function<QByteArray(const QByteArray &body, const QString &base, const QString &path)>;
    // One way of changing an answer and what must come of it. The change receives the good body,
    // the server's own address and the requested path; the last two matter to the redirect alone.
    struct Case
    {
        const char *name;
        Change change;
        const char *refusal;        // what the listed reason says; none: stored as sent
    };
    // Each change is applied to both the history and the one-line snapshot. Ten bytes off the end
    // remove "2000,9.50" and the line end from the history's last row, or ",51234567" and the line
    // end from the snapshot, so a row lacks fields and is refused. One byte off removes just the
    // line end, the row keeps all its fields, and it has to be stored.
    const Case cases[] = {
        {"a body cut inside a line, without a length",
         [](const QByteArray &body, const QString &, const QString &) { return LoopbackServer::CutWithoutLength(body, body.size() - 10); },
         "cut off"},
        {"a body shorter than its length",
         [](const QByteArray &body, const QString &, const QString &) { return LoopbackServer::ShorterThanLength(body, body.size() - 6); },
         "cut off"},
        {"a web page",
         [](const QByteArray &, const QString &, const QString &) {
             // The page begins with a line break, so its markup is not the first thing in the
             // body; it must still be recognised as a page.
             return QByteArray("\r\n<!DOCTYPE html>\n<html><head><title>Sign in</title></head><body>Accept</body></html>\n");
         },
         "web page"},
        {"a redirect to another host",
         [](const QByteArray &, const QString &base, const QString &path) {
             // Swapping the numeric loopback address for "localhost" changes the host name while
             // the same server still answers. The "/moved" prefix keeps the second request from
             // being redirected again: "/x?..." comes back as "/moved/x?..." and gets the good
             // body.
             return LoopbackServer::RedirectTo(QString(base).replace(u"127.0.0.1"_qs, u"localhost"_qs) + u"/moved"_qs + path);
         },
         nullptr},
        // The snapshot's one line, too, is whole when it holds every field asked for.
        {"a last line whole without its line end, without a length",
         [](const QByteArray &body, const QString &, const QString &) { return LoopbackServer::CutWithoutLength(body, body.size() - 1); },
         nullptr},
        {"a last line whole without its line end, from an HTTP/1.0 server",
         [](const QByteArray &body, const QString &, const QString &) { return LoopbackServer::EndedByClose(body.chopped(1)); },
         nullptr},
        {"a byte-order mark", [](const QByteArray &body, const QString &, const QString &) { return "\xEF\xBB\xBF" + body; }, nullptr},
        {"UTF-16, little end first", [utf16](const QByteArray &body, const QString &, const QString &) { return utf16(body, false); }, nullptr},
        {"UTF-16, big end first", [utf16](const QByteArray &body, const QString &, const QString &) { return utf16(body, true); }, nullptr},
        {"bare CR line ends",
         [](const QByteArray &body, const QString &, const QString &) { return QByteArray(body).replace('\n', '\r'); }, nullptr},
    };
    // A single row, because the lists in this test hold MSFT alone; cutting the end of the body
    // thus always damages the row that is looked for.
    const QByteArray snapshot = "MSFT,24.50,5/10/2010,4:00PM,+0.12,24.30,24.80,24.10,51234567\n";
    for (const Case &c : cases) {
        for (const bool dateRange : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (dateRange ? " (date range)" : " (list)"));
            // The position in the table and the kind of run give each pass a folder of its own,
            // for example "MS_2_list" and "MS_2_range" for the web page. In a shared folder, the
            // records of an earlier good pass would make a refused answer look stored.
            const QString folder = env.path() + u"/MS_"_qs + QString::number(&c - cases) + (dateRange ? u"_range"_qs : u"_list"_qs);
            // The script reads the server's own address, for the redirect, once it is known.
            QString base;
            LoopbackServer changing([&c, &snapshot, &base](const QString &path) -> QByteArray {
                if (path.startsWith(u"/moved"_qs))
                    return path.contains(u"quotes.csv"_qs) ? snapshot : History;
                if (path.startsWith(u"/d/quotes.csv"_qs))
                    return c.change(snapshot, base, path);
                if (path.startsWith(u"/x?"_qs))
                    return c.change(History, base, path);
                return {};
            });
            base = changing.base();
            for (const char *key : {"m_strSnapshotSite_us", "m_strHistoryServer", "m_strReferenceServer"})
                TickhaulProfile::WriteProfileString(ServiceHosts::Section, QString::fromLatin1(key), base);
            // The seed is needed in a list run, where the day's quote is stored for securities
            // already in the folder. In a date-range run it would add 20100509 to the two dates
            // expected below.
            if (!dateRange)
                storeSunday(folder, {u"MSFT"_qs});
            // The folder and the error list are read right after this line, so the constructor has
            // to leave the run finished.
            MsftListRun download(folder, listPath, dateRange, u"20100510"_qs);

            CMetaStockReader reader;
            MetaStockColumns columns;
            // A refused answer may leave neither folder nor security behind. The columns then stay
            // empty, which counts as not stored.
            if (reader.OpenDirectory(folder) >= 0 && reader.FindSecurity(u"MSFT"_qs) >= 0) {
                reader.ReadAllRecords(1.0f);
                columns = reader.GetArrays();
            }
            // The day looked for is the history's first row, which is complete even when the end
            // of the body is cut. Its absence shows that a damaged answer is refused as a whole,
            // not just its broken row. The name hides the fixture's stored() within this loop.
            const bool stored = columns.dates.contains(20100510);
            if (c.refusal) {
                EXPECT_FALSE(stored);
                const auto errors = download.run.m_errors.Errors();
                ASSERT_EQ(errors.size(), 1);
                EXPECT_TRUE(errors[0].reason.contains(QString::fromLatin1(c.refusal))) << errors[0].reason.toStdString();
                EXPECT_TRUE(download.view.Posted().contains(DownloadControls::MsgDownloadErrors));
            } else {
                EXPECT_EQ(download.run.m_errors.GetErrorCount(), 0);
                ASSERT_TRUE(stored);
                if (dateRange) {
                    EXPECT_EQ(columns.dates, (QList<int32_t>{20100507, 20100510}));
                    EXPECT_EQ(columns.close, (QList<float>{9.5f, 10.5f}));
                } else {
                    // The first record is the seed with its close of 1.0; the second is the
                    // snapshot's day at 24.5.
                    EXPECT_EQ(columns.dates, (QList<int32_t>{20100509, 20100510}));
                    EXPECT_EQ(columns.close, (QList<float>{1.0f, 24.5f}));
                }
            }
        }
    }
}

// The total bar counts answers, not requests sent: with every request still waiting for its
// answer it has not moved; each answer moves it once.
TEST_F(DownloadRunTest, TheTotalBarCountsAnswersNotRequests)
{
    LoopbackServer stalled([](const QString &) { return QByteArray(); });
    // The server accepts requests but holds back its answers, which keeps all three downloads
    // waiting while the bar is read.
    stalled.SetStall(true);
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strHistoryServer"_qs, stalled.base());
    addList({u"MSFT"_qs, u"IBM"_qs, u"AAPL"_qs});
    run->m_bDateRange = true;
    run->m_strFrom = u"20100501"_qs;
    run->m_strTo = u"20100510"_qs;
    run->SetUp();
    // Waits up to 20 seconds (2000 times 10 ms) for the three requests to arrive. Reading the bar
    // earlier would prove nothing, since zero is also its value before any request has gone out.
    for (int waited = 0; stalled.requestCount() < 3 && waited < 2000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(stalled.requestCount(), 3);
    EXPECT_EQ(view.Steps(DownloadControls::DispatchProgress), 0);
    // The held-back answers will not come, so the run has to be cancelled for the wait below to
    // end soon.
    run->RequestCancel();
    run->WaitForRun();

    // Answered, the three requests have moved it three times.
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strHistoryServer"_qs, server.base());
    // A new view starts counting its steps at zero, so the three steps checked at the end belong
    // to this run alone.
    FakeDownloadView answeredView;
    CDownloadRun answered(answeredView, report, lists);
    answered.m_listFiles << listPath;
    answered.m_bDateRange = true;
    answered.m_strFrom = u"20100501"_qs;
    answered.m_strTo = u"20100510"_qs;
    answered.SetUp();
    answered.WaitForRun();
    EXPECT_EQ(answeredView.Steps(DownloadControls::DispatchProgress), 3);
}

TEST_F(DownloadRunTest, HeaderOnlyAnswerIsAskedAgainThenHasNoQuotes)
{
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bRetryDownload"_qs, 1);
    addList({u"EMPTY"_qs});
    run->m_bDateRange = true;
    run->m_strFrom = u"20100501"_qs;
    run->m_strTo = u"20100510"_qs;
    run->SetUp();
    run->WaitForRun();
    // One symbol accounts for all four requests: the first one and three repeats, each answered
    // with a header and no rows.
    EXPECT_EQ(server.requestCount(), 4);
    // With a single symbol the download uses the first slot, whose status line is 1007.
    const QStringList texts = view.Line(1007).Texts();
    EXPECT_TRUE(texts.contains(u"No quotes available!"_qs));
    EXPECT_EQ(texts.last(), u"Finished - Error(s)"_qs);
    const auto errors = run->m_errors.Errors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].code, 1004);
}

TEST_F(DownloadRunTest, MissingListFileIsLoggedAndDropped)
{
    // The path is queued without creating the file, and it is the only entry, so the run is left
    // with an empty list of files.
    run->m_listFiles << env.path() + u"/gone.tkh"_qs;
    run->SetUp();
    run->WaitForRun();
    const auto errors = run->m_errors.Errors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].code, 1010);
    EXPECT_EQ(errors[0].reason, u"The symbol list does not exist!"_qs);
    EXPECT_TRUE(run->m_listFiles.isEmpty());
}

// Points every host at a server whose answers may act on the run while it runs.
void useHosts(const LoopbackServer &server)
{
    for (const char *key : {"m_strSnapshotSite_us", "m_strHistoryServer", "m_strReferenceServer"})
        TickhaulProfile::WriteProfileString(ServiceHosts::Section, QString::fromLatin1(key), server.base());
}

TEST_F(DownloadRunTest, SkipStopsTheDispatchAndADownloadAgainStartsAfresh)
{
    addList({u"MSFT"_qs, u"IBM"_qs});
    run->m_bDateRange = true;
    run->m_strFrom = u"20100501"_qs;
    run->m_strTo = u"20100510"_qs;
    // One download at a time, so that the second symbol has not been requested yet when Skip
    // arrives with the first request. With more slots the count of one would depend on timing.
    TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strSimDownloads"_qs, u"1"_qs);
    bool skipped = false;
    // Skip is requested from within the first answer, which is a moment when the dispatch is
    // surely under way. The flag limits this to one request; otherwise the second run would be
    // skipped as well.
    LoopbackServer skipping([&](const QString &path) {
        if (!skipped) {
            skipped = true;
            run->RequestSkip();
        }
        return answer(path);
    });
    useHosts(skipping);
    run->SetUp();
    run->WaitForRun();
    EXPECT_EQ(skipping.requestCount(), 1);

    // Download again after Skip: the flag of the last run must not stop this one.
    run->StartRun();
    run->WaitForRun();
    // The total of three is the one request before Skip plus two from the new run, which asks for
    // both symbols again, including the one already answered.
    EXPECT_EQ(skipping.requestCount(), 3);
    EXPECT_EQ(stored(u"MSFT"_qs).size(), 2);
    EXPECT_EQ(stored(u"IBM"_qs).size(), 2);
}

// A system out of threads when the first worker is to start.
class ThreadlessRun : public CDownloadRun
{
public:
    using CDownloadRun::CDownloadRun;
    void StartWorker() override
    {
        // The exchange reads and clears the flag in one step, so exactly one call is refused. The
        // exception is the one std::thread throws when the system cannot start a thread, so the
        // run meets the failure in its real form.
        if (m_refuse.exchange(false))
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        CDownloadRun::StartWorker();
    }

private:
    std::atomic<bool> m_refuse{true};
};

TEST_F(DownloadRunTest, AWorkerThatCannotStartIsLoggedAndTheRunGoesOn)
{
    // Replaces the fixture's run before addList is called, because addList queues the path in
    // whichever run is current.
    run = std::make_unique<ThreadlessRun>(view, report, lists);
    addList({u"MSFT"_qs, u"IBM"_qs});
    run->m_bDateRange = true;
    run->m_strFrom = u"20100501"_qs;
    run->m_strTo = u"20100510"_qs;
    run->SetUp();
    run->WaitForRun();
    const auto errors = run->m_errors.Errors();
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0].code, 1099);
    // MSFT is first in the list and so meets the refused start. IBM, dispatched after it, must
    // still be downloaded and stored.
    EXPECT_EQ(errors[0].symbol, u"MSFT"_qs);
    EXPECT_EQ(errors[0].reason, u"The download thread could not be started."_qs);
    EXPECT_TRUE(view.Line(DownloadControls::SlotStatusBase).Texts().contains(u"Download unsuccessful"_qs));
    EXPECT_EQ(stored(u"MSFT"_qs).size(), 0);
    EXPECT_EQ(stored(u"IBM"_qs).size(), 2);
}

TEST_F(DownloadRunTest, ForexListBesideAYahooListParsesEachByItsOwnSource)
{
    // The currency server answers date, open, high, low, close, newest first.
    LoopbackServer both([](const QString &path) -> QByteArray {
        // Dates are written as 10-May-10 here and as 2010-05-10 in the Yahoo history, and rows
        // have five fields instead of seven. Using one list's source for the other would therefore
        // show in the stored records. The four prices of a row all differ, so exchanged columns
        // show up too.
        if (path.contains(u"dlforex.php"_qs))
            return "Date,Open,High,Low,Close\n10-May-10,1.2700,1.2800,1.2600,1.2750\n"
                   "07-May-10,1.2900,1.3000,1.2500,1.2600\n";
        return answer(path);
    });
    useHosts(both);
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strDataServer"_qs, both.base());
    // Refilling marks the Yahoo list for the download phase as well, beside the currency list.
    run->m_bReFillDays = true;
    addList({u"MSFT"_qs});
    storeSunday(root, {u"MSFT"_qs});
    const QString forexPath = env.path() + u"/fx.tkh"_qs;
    // As with the first list, an empty file is enough; it must exist for the path to be accepted.
    QFile forexFile(forexPath);
    ASSERT_TRUE(forexFile.open(QIODevice::WriteOnly));
    CSymbolList forex;
    forex.m_nServer = MarketPlaces::ForexIndex;
    forex.m_strServerName = QuoteSources::Forex;
    forex.m_strMetaStockFolder = env.path() + u"/FX"_qs;
    forex.m_names = forex.m_storeSymbols = forex.m_downloadSymbols = QStringList{u"EURUSD"_qs};
    lists.m_lists.insert(forexPath, forex);
    run->m_listFiles << forexPath;
    run->SetUp();
    run->WaitForRun();

    EXPECT_EQ(run->m_errors.GetProblemCount(), 0);
    int forexRequests = 0;
    for (const auto &request : both.requests())
        forexRequests += request.path.contains(u"dlforex.php?EURUSD"_qs) ? 1 : 0;
    EXPECT_EQ(forexRequests, 1);
    const MetaStockColumns msft = stored(u"MSFT"_qs);
    ASSERT_GE(msft.size(), 2);
    // This day is older than the seeded Sunday and is not in the snapshot, so it can come only
    // from the history. Its close and volume are those of the history's second row.
    EXPECT_EQ(msft.dates[0], 20100507);
    EXPECT_FLOAT_EQ(msft.close[0], 9.5f);
    EXPECT_FLOAT_EQ(msft.volume[0], 2000.0f);

    CMetaStockReader reader;
    reader.OpenDirectory(env.path() + u"/FX"_qs);
    ASSERT_GE(reader.FindSecurity(u"EURUSD"_qs), 0);
    reader.ReadAllRecords(1.0f);
    const MetaStockColumns fx = reader.GetArrays();
    ASSERT_EQ(fx.size(), 2);
    EXPECT_EQ(fx.dates[0], 20100507);
    EXPECT_EQ(fx.dates[1], 20100510);
    EXPECT_FLOAT_EQ(fx.open[0], 1.29f);
    EXPECT_FLOAT_EQ(fx.high[0], 1.30f);
    EXPECT_FLOAT_EQ(fx.low[0], 1.25f);
    EXPECT_FLOAT_EQ(fx.close[0], 1.26f);
    EXPECT_FLOAT_EQ(fx.close[1], 1.275f);
}

TEST_F(DownloadRunTest, ListRequestProbesTheReferenceSeriesAndRefills)
{
    // RequestListQuotes is called directly here, on a list built by hand, so no worker starts and
    // the fields it fills in can be read at once.
    CDownloadList list;
    list.m_strFrom = u"20100503"_qs;
    list.m_strRequestUrl = server.base() + u"/d/quotes.csv?s=MSFT"_qs;
    run->m_bAutoFillDays = true;
    // The reference answer's newest day (7 May) lies after the list's last day: a download is due.
    LoopbackServer reference([](const QString &) -> QByteArray {
        return "Date,Open,High,Low,Close,Volume,Adj Close\n7-May-10,1,1,1,1,1,1\n";
    });
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strReferenceServer"_qs, reference.base());
    ASSERT_TRUE(run->RequestListQuotes(list));
    // The end of the range comes from the date in the snapshot rows, 5/10/2010. Both rows are kept
    // as answer lines although the address asks for MSFT alone.
    EXPECT_EQ(list.m_strTo, u"20100510"_qs);
    EXPECT_EQ(list.m_answerLines.size(), 2);
    EXPECT_TRUE(list.m_bDownload);
    EXPECT_TRUE(view.Shown(DownloadControls::SkipButton));
    // The probe asks from the list's last day to the snapshot's day: a=4, b=3, c=2010 is 3 May and
    // d=4, e=10, f=2010 is 10 May, with months counted from zero.
    EXPECT_EQ(reference.requests().value(0).path,
              u"/table.csv?s=MSFT&d=4&e=10&f=2010&g=d&a=4&b=3&c=2010&ignore=.csv"_qs);

    CDownloadList refill;
    refill.m_strFrom = u"0"_qs;
    refill.m_strRequestUrl = list.m_strRequestUrl;
    run->m_bReFillDays = true;
    run->m_nRefillDays = 3;
    ASSERT_TRUE(run->RequestListQuotes(refill));
    // Three days back from the snapshot's 10 May is 7 May, which takes the place of the "0" given
    // as the start.
    EXPECT_EQ(refill.m_strFrom, u"20100507"_qs);
    EXPECT_TRUE(refill.m_bDownload);

    // A list without a request address is turned down quietly: the result is false, but neither an
    // error nor a warning is logged.
    CDownloadList empty;
    EXPECT_FALSE(run->RequestListQuotes(empty));
    EXPECT_EQ(run->m_errors.GetProblemCount(), 0);
}

// A list days behind gets its missing days when the option asks for them, also when the
// reference series cannot say which days there are (no server for it, or none answering).
TEST_F(DownloadRunTest, MissingDaysAreDownloadedWhenTheReferenceSeriesCannotBeAsked)
{
    // Refilling stays off, so the download flag checked below is the work of this option alone.
    run->m_bAutoFillDays = true;
    for (const QString &reference : {QString(), LoopbackServer::ClosedPortBase()}) {
        SCOPED_TRACE(reference.toStdString());
        TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strReferenceServer"_qs, reference);
        // A new list for each pass, because the call writes its end date and download flag into
        // the list it is given.
        CDownloadList list;
        list.m_strFrom = u"20100503"_qs;
        list.m_strRequestUrl = server.base() + u"/d/quotes.csv?s=MSFT"_qs;
        ASSERT_TRUE(run->RequestListQuotes(list));
        EXPECT_EQ(list.m_strTo, u"20100510"_qs);
        EXPECT_TRUE(list.m_bDownload);
    }
}

TEST_F(DownloadRunTest, SingleSecurityRunStoresIntoItsFolders)
{
    run->m_strSymbol = u"IBM"_qs;
    // Two folders separated by a semicolon, the MetaStock folder first and the text folder second.
    run->m_strFolders = root + u";"_qs + env.path() + u"/text"_qs;
    run->m_bDateRange = true;
    run->m_strFrom = u"20100501"_qs;
    run->m_strTo = u"20100510"_qs;
    run->m_bCloseWhenDone = true;
    run->SetUp();
    run->WaitForRun();
    // No list file belongs to a single security, and the run enters "-" in its place. Code that
    // goes through m_listFiles must not take each entry for a path.
    EXPECT_EQ(run->m_listFiles, QStringList{u"-"_qs});
    EXPECT_TRUE(report.m_description.singleSecurity);
    EXPECT_EQ(report.m_description.symbol, u"IBM"_qs);
    EXPECT_EQ(report.m_description.marketPlace, u"Argentina"_qs);
    // No time-out is stored, so the default applies; the run keeps it as 60000 ms and the report
    // shows it in seconds.
    EXPECT_EQ(report.m_description.timeOutSeconds, 60);
    EXPECT_EQ(run->m_strStepTitle, u"Downloading historical data from 20100501 to 20100510:"_qs);
    EXPECT_EQ(stored(u"IBM"_qs).size(), 2);
    EXPECT_EQ(view.Line(1124).Text(), u"IBM"_qs);
    EXPECT_TRUE(view.Posted().contains(DownloadControls::MsgClose));
}

// The folder's index carries the stored range as soon as the run has ended, not only once the
// window (and with it the run) is gone.
TEST_F(DownloadRunTest, IndexDatesAreWrittenWhenTheRunEnds)
{
    addList({u"MSFT"_qs, u"IBM"_qs});
    run->m_bDateRange = true;
    run->m_strFrom = u"20100501"_qs;
    run->m_strTo = u"20100510"_qs;
    run->SetUp();
    run->WaitForRun();
    // The index is read while the fixture's run still exists, which is the point of the test:
    // dates written by the run's destructor would come too late.
    CMetaStockFolder index;
    ASSERT_EQ(index.LoadIndex(root), 0);
    ASSERT_EQ(index.RowCount(), 2);
    for (int row = 0; row < 2; ++row) {
        // Index dates count years from 1900: 20100507 becomes (2010 - 1900) * 10000 + 507 =
        // 1100507.
        EXPECT_EQ(index.FirstDates().at(row).toDouble(), 1100507.0) << row;
        EXPECT_EQ(index.LastDates().at(row).toDouble(), 1100510.0) << row;
    }
}

TEST_F(DownloadRunTest, NseRunFetchesOneBhavCopyPerWeekday)
{
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strNseServer"_qs, server.base());
    TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strServer"_qs, QuoteSources::NseIndia);
    // This source delivers one file per day for the whole market, so the list's symbol appears in
    // none of the requested paths.
    addList({u"ignored"_qs});
    run->m_bDateRange = true;
    run->m_strFrom = u"20090102"_qs;    // a Friday
    run->m_strTo = u"20090110"_qs;      // a Saturday
    run->SetSource(QuoteSources::NseIndia);
    run->SetUp();
    run->WaitForRun();
    QStringList paths;
    for (const auto &request : server.requests())
        paths << request.path;
    paths.sort();
    // From Friday 2 January to Saturday 10 January there are six weekdays: the 2nd and the 5th to
    // the 9th. Sorting makes the order independent of the workers, and the two-digit days within
    // one month then sort by date.
    EXPECT_EQ(paths, (QStringList{u"/content/historical/EQUITIES/2009/JAN/cm02JAN2009bhav.csv"_qs,
                                  u"/content/historical/EQUITIES/2009/JAN/cm05JAN2009bhav.csv"_qs,
                                  u"/content/historical/EQUITIES/2009/JAN/cm06JAN2009bhav.csv"_qs,
                                  u"/content/historical/EQUITIES/2009/JAN/cm07JAN2009bhav.csv"_qs,
                                  u"/content/historical/EQUITIES/2009/JAN/cm08JAN2009bhav.csv"_qs,
                                  u"/content/historical/EQUITIES/2009/JAN/cm09JAN2009bhav.csv"_qs}));
}

TEST_F(DownloadRunTest, CancelDuringTheListPhaseClosesTheWindow)
{
    addList({u"MSFT"_qs});
    // The cancel comes while the snapshot request is being answered. The answer itself is still a
    // good one, so the run cannot be ending because of bad data.
    LoopbackServer cancelling([&](const QString &path) {
        run->RequestCancel();
        return answer(path);
    });
    useHosts(cancelling);
    run->SetUp();
    run->WaitForRun();
    EXPECT_EQ(stored(u"MSFT"_qs).size(), 0);
    EXPECT_TRUE(view.Posted().contains(DownloadControls::MsgClose));
    EXPECT_EQ(report.m_summaries, QStringList{u"1|"_qs});
}

// A cancelled single-security or gap run ends as a cancelled list run does: nothing stored, no
// report and no errors window (whose countdown would download again what the user cancelled).
TEST_F(DownloadRunTest, CancelledSingleSecurityAndGapRunsEndWithoutReportOrErrors)
{
    // Each entry prepares a run passed in by reference, since every pass builds its own run
    // instead of using the fixture's.
    const std::vector<std::pair<const char *, std::function<void(CDownloadRun &)>>> cases{
        {"single security", [this](CDownloadRun &r) {
             r.m_strSymbol = u"IBM"_qs;
             r.m_strFolders = root;
             r.m_bDateRange = true;
             r.m_strFrom = u"20100501"_qs;
             r.m_strTo = u"20100510"_qs;
         }},
        {"gap filling", [this](CDownloadRun &r) {
             GapFill::AddGapLists(r, {{u"IBM"_qs, root, u"20100501"_qs, u"20100510"_qs}});
         }},
    };
    for (const auto &[name, prepare] : cases) {
        // Own view and report for each pass: the checks that certain messages are absent and that
        // there is a single summary would fail or mislead with entries from an earlier pass.
        FakeDownloadView caseView;
        FakeReport caseReport;
        CDownloadRun cancelled(caseView, caseReport, lists);
        // The script refers to the run, so the server is declared after it and is destroyed first;
        // no request can reach a run that is already gone.
        LoopbackServer cancelling([&](const QString &path) {
            cancelled.RequestCancel();
            return answer(path);
        });
        useHosts(cancelling);
        prepare(cancelled);
        cancelled.SetUp();
        cancelled.WaitForRun();
        EXPECT_EQ(stored(u"IBM"_qs).size(), 0) << name;
        const QList<int> posted = caseView.Posted();
        EXPECT_TRUE(posted.contains(DownloadControls::MsgClose)) << name;
        EXPECT_FALSE(posted.contains(DownloadControls::MsgDownloadReport)) << name;
        EXPECT_FALSE(posted.contains(DownloadControls::MsgDownloadErrors)) << name;
        EXPECT_EQ(caseReport.m_summaries, QStringList{u"1|"_qs}) << name;
    }
}

// Records the questions of the dial-up steps and answers the countdown with OK.
class RecordingPrompts : public IDialUpPrompts
{
public:
    void ShowDialingNotice() override { ++notices; }
    // Notes the connection's name and agrees to the hang-up, so the run can end without anyone at
    // the screen.
    bool ConfirmHangUp(const QString &connection) override
    {
        hangUps << connection;
        return true;
    }
    int notices = 0;
    QStringList hangUps;
};

TEST_F(DownloadRunTest, DialUpBeforeAndHangUpAfterTheRun)
{
    // Without the dial-up client every dial fails: eleven tries, then the run goes on.
    CRasDialer::SetProgram(u"/nonexistent/nmcli"_qs);
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bUseRasConnection"_qs, 1);
    TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strConnection"_qs, u"Modem"_qs);
    RecordingPrompts prompts;
    run->m_pDialUpPrompts = &prompts;
    addList({u"MSFT"_qs});
    storeSunday(root, {u"MSFT"_qs});
    run->SetUp();
    run->WaitForRun();
    // The program path is set on the class and not on an object, so it would stay changed for
    // later tests. Keep this line ahead of any check that can leave the test early.
    CRasDialer::SetProgram(QString());
    // One notice is shown for each try to dial. The hang-up is still asked for once after the run,
    // even though no try succeeded.
    EXPECT_EQ(prompts.notices, 11);
    EXPECT_EQ(prompts.hangUps, QStringList{u"Modem"_qs});
    EXPECT_EQ(stored(u"MSFT"_qs).size(), 2);
}

TEST_F(DownloadRunTest, GapListsAreFilledAndLabelledWithTheirRanges)
{
    GapFill::AddGapLists(*run, {{u"MSFT"_qs, root, u"20100501"_qs, u"20100510"_qs},
                                {u"IBM"_qs, root, u"20100501"_qs, u"20100510"_qs}});
    EXPECT_EQ(run->m_nGapLists, 2);
    EXPECT_EQ(run->m_lists[1]->m_nServer, 22);
    run->SetUp();
    run->WaitForRun();
    // Gap lists have no files either; the run enters a dash and the list's position in place of a
    // path, "-0" and "-1" here.
    EXPECT_EQ(run->m_listFiles, (QStringList{u"-0"_qs, u"-1"_qs}));
    EXPECT_EQ(run->m_strStepTitle, u"Filling up gaps"_qs);
    EXPECT_EQ(stored(u"MSFT"_qs).size(), 2);
    EXPECT_EQ(stored(u"IBM"_qs).size(), 2);
    QStringList labels;
    // Which slot a gap gets is up to the dispatch, so the labels of all 20 slots are collected
    // before looking for the text.
    for (int slot = 0; slot < 20; ++slot)
        labels << view.Line(DownloadControls::SymbolLabel(slot)).Texts();
    EXPECT_TRUE(labels.contains(u"MSFT (20100501 to 20100510)"_qs));
    EXPECT_TRUE(run->m_bCancel);    // the gap run ends with its window closing
}

TEST(DownloadSettingsTest, SettingsReadAtSetUp)
{
    struct Case { const char *name; QList<std::pair<const char *, QString>> values; int slots, divisor, timeout; };
    // The number of downloads is kept between 1 and 20: 35 becomes 20 and 0 becomes 1. The stored
    // divisor can be a choice or a value: 2 selects 1000, while 7 is used as it stands, and 100
    // applies when nothing is stored. The time-out is stored in seconds and kept in milliseconds,
    // so 90 becomes 90000.
    const Case cases[] = {
        {"nothing stored", {}, 20, 100, 60000},
        {"too many downloads", {{"m_strSimDownloads", u"35"_qs}}, 20, 100, 60000},
        {"no download at all", {{"m_strSimDownloads", u"0"_qs}}, 1, 100, 60000},
        {"divisor and time-out", {{"m_iDividend", u"2"_qs}, {"m_strTimeOutInterval", u"90"_qs}}, 20, 1000, 90000},
        {"divisor used as it is", {{"m_iDividend", u"7"_qs}}, 20, 7, 60000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // New settings for each case, created before the values are written. Otherwise a value
        // stored by one case would still be there where the next one expects a default.
        TestEnvironment env;
        for (const auto &[key, value] : c.values)
            TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, QString::fromLatin1(key), value);
        FakeDownloadView view;
        FakeReport report;
        FakeSymbolLists lists;
        CDownloadRun run(view, report, lists);
        run.ReadSettings();
        EXPECT_EQ(run.m_nSlots, c.slots);
        EXPECT_EQ(run.m_nVolumeDivisor, c.divisor);
        EXPECT_EQ(run.m_nTimeOut, c.timeout);
        EXPECT_TRUE(run.m_bTimeOut);
        EXPECT_FALSE(run.m_bUseProxy);
        EXPECT_EQ(run.m_bMetaStockFormat, 1);
        EXPECT_EQ(run.m_bAsciiFormat, 0);
        // With no time window stored the session start is -1, which cannot be mistaken for
        // midnight, written as 0.
        EXPECT_EQ(run.m_nSessionStart, -1);
        EXPECT_EQ(run.Source(), QuoteSources::Yahoo);
    }
}

TEST(DownloadSettingsTest, IntradayCertainTimeWindow)
{
    TestEnvironment env;
    const QString section = u"StartEndTime"_qs;
    TickhaulProfile::WriteProfileInt(section, u"m_bCertainTimeInterval"_qs, 1);
    TickhaulProfile::WriteProfileInt(section, u"iStartHour"_qs, 9);
    TickhaulProfile::WriteProfileInt(section, u"iStartMinute"_qs, 5);
    TickhaulProfile::WriteProfileInt(section, u"iEndHour"_qs, 16);
    TickhaulProfile::WriteProfileInt(section, u"iEndMinute"_qs, 30);
    FakeDownloadView view;
    FakeReport report;
    FakeSymbolLists lists;
    CDownloadRun run(view, report, lists);
    run.SetSource(QuoteSources::Intraday);
    run.ReadSettings();
    // Times are packed as hour * 10000 + minute * 100, with the last two digits for seconds: 9:05
    // gives 90500 and 16:30 gives 163000. The minute 5 shows that a single digit is padded and
    // does not become 9500.
    EXPECT_EQ(run.m_nSessionStart, 90500);
    EXPECT_EQ(run.m_nSessionEnd, 163000);
}

} // namespace
