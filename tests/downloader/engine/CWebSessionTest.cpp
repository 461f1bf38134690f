/*
 * Exercises CWebSession over real loopback connections: which bytes an answer keeps, which answers
 * are refused as cut off or as no quotes, and how time-outs, proxy texts and missing hosts are
 * handled. The server's lambda maps each path to a prepared answer, and a table of cases pairs it
 * with the outcome expected from ReadUrl and LastError. A session judges answers only when told
 * to, by ExpectQuotes or ExpectLines before the read. The later tests steer sessions through the
 * profile instead, so their settings are written before the sessions are made.
 */
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/CMsnChartSource.h"
#include "downloader/engine/CWebSession.h"
#include "downloader/engine/DownloadAgain.h"
#include "downloader/engine/LatestQuoteDateProbe.h"
#include "downloader/engine/MarketPlaces.h"
#include "downloader/engine/ServiceHosts.h"

#include "EngineFakes.h"
#include "LoopbackServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QUrl>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace {

TEST(CWebSessionTest, AnswerHoldsTheBytesWithMarkersRemoved)
{
    TestEnvironment env;
    LoopbackServer server([](const QString &path) -> QByteArray {
        // These are 11 + 14 + 26 = 51 bytes. The status line counts all of them, although the 26
        // of the comment line are taken out of the answer.
        if (path == u"/cut"_qs)
            return "Date,Close\n2009-01-05,10\n<!-- ichart comment \xCD -->\n";
        // The literal is split because a hex escape takes every hex digit that follows: without
        // the break, the b would become part of the escape.
        if (path == u"/cd"_qs)
            return "a\xCD" "b\xCD\n";
        const QByteArray page = "<html>404 Not Found</html>";
        return "HTTP/1.1 404 Not Found\r\nContent-Length: " + QByteArray::number(page.size())
               + "\r\nConnection: close\r\n\r\n" + page;
    });
    CWebSession session;
    RecordingStatusLine status;
    QByteArray answer;
    ASSERT_TRUE(session.ReadUrl(server.base() + u"/cut"_qs, answer, u"agent-one"_qs, &status));
    EXPECT_EQ(answer, QByteArray("Date,Close\n2009-01-05,10\n"));
    // The byte count of the whole answer is shown, then an empty text.
    const QStringList texts = status.Texts();
    // Either wording passes, since the rate is added only once a second has gone by, and that
    // depends on how fast the machine is.
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [](const QString &text) {
        return text == CWebSession::ReadText(51, 0) || text.startsWith(u"Read 51 bytes ("_qs);
    })) << texts.join(u'|').toStdString();
    EXPECT_EQ(status.Text(), QString());

    ASSERT_TRUE(session.ReadUrl(server.base() + u"/cd"_qs, answer, u"agent-two"_qs, nullptr));
    EXPECT_EQ(answer, QByteArray("ab\n"));
    // An error page is an answer too: the caller judges it.
    ASSERT_TRUE(session.ReadUrl(server.base() + u"/missing"_qs, answer, u"agent-two"_qs, nullptr));
    EXPECT_TRUE(answer.contains("404 Not Found"));

    // The agent is fixed when the session opens.
    const auto requests = server.requests();
    // The second and third calls passed agent-two, yet all three requests must carry the agent of
    // the first call.
    ASSERT_EQ(requests.size(), 3);
    for (const auto &request : requests)
        EXPECT_EQ(request.userAgent, u"agent-one"_qs);
}

// What a line-reading caller gets of answers changed in transit: the text the server meant, or
// a refusal that says why.
TEST(CWebSessionTest, AnswersChangedInTransitAreReadOrRefused)
{
    TestEnvironment env;
    const QByteArray csv = "Date,Close\n2010-05-10,10.5\n2010-05-07,9.5\n";
    // The redirect answers need the server's own address, which exists only after the server is
    // made. The lambda therefore holds base by reference, and it is filled in before the first
    // request.
    QString base;
    LoopbackServer server([&csv, &base](const QString &path) -> QByteArray {
        // The text has 42 bytes. Its first 36 end in "2010-05-0", a single field where the line
        // before has two, and that gives the cut away.
        if (path == u"/cut-without-length"_qs)
            return LoopbackServer::CutWithoutLength(csv, csv.size() - 6);
        if (path == u"/whole-without-length"_qs)
            return LoopbackServer::CutWithoutLength(csv, csv.size());
        if (path == u"/no-final-line-end"_qs)
            return LoopbackServer::CutWithoutLength(csv, csv.size() - 1);
        if (path == u"/no-final-line-end-http10"_qs)
            return LoopbackServer::EndedByClose(csv.left(csv.size() - 1));
        // Cutting just before 9.5 leaves "2010-05-07,". The number of fields is still right, so
        // the empty last field has to tell.
        if (path == u"/field-missing-at-end"_qs)
            return LoopbackServer::CutWithoutLength(csv, csv.indexOf("9.5"));
        // Without its last 3 bytes the text ends in "2010-05-07,9", which has two filled fields
        // and looks like a whole row with a wrong price. Only the announced length shows that
        // something is missing.
        if (path == u"/shorter-than-length"_qs)
            return LoopbackServer::ShorterThanLength(csv, csv.size() - 3);
        if (path == u"/elsewhere"_qs)
            return LoopbackServer::RedirectTo(QString(base).replace(u"127.0.0.1"_qs, u"localhost"_qs) + u"/csv"_qs);
        if (path == u"/here"_qs)
            return LoopbackServer::RedirectTo(base + u"/csv"_qs);
        if (path == u"/page"_qs)
            return "\n  <!DOCTYPE html><html><body>Sign in</body></html>";
        if (path == u"/missing"_qs)
            return "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\nConnection: close\r\n\r\nNot Found";
        if (path == u"/bom"_qs)
            return "\xEF\xBB\xBF" + csv;
        if (path == u"/utf16le"_qs || path == u"/utf16be"_qs) {
            const bool big = path.endsWith(u"be"_qs);
            QByteArray bytes = big ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
            // The text is plain ASCII, so each UTF-16 unit is the character and a zero byte: D is
            // 00 44 in big-endian order and 44 00 in little-endian. The zero is made by count,
            // because a "\0" literal would give an empty array.
            for (const char c : csv)
                bytes += big ? QByteArray(1, '\0') + c : QByteArray(1, c) + '\0';
            return bytes;
        }
        // Lone carriage returns must reach the caller as line feeds, as the comparison with the
        // CSV below demands.
        if (path == u"/cr"_qs)
            return QByteArray(csv).replace('\n', '\r');
        return csv;
    });
    base = server.base();
    struct Case
    {
        const char *path;
        const char *refusal;        // in LastError(); none: the text read is the CSV
        bool lastLineEnded = true;  // read: the CSV as sent, with or without its final line end
    };
    const Case cases[] = {
        {"/cut-without-length", "cut off"},
        {"/whole-without-length", nullptr},
        // Only the connection's close ends these: a whole last line is read, a short one refused.
        {"/no-final-line-end", nullptr, false},
        {"/no-final-line-end-http10", nullptr, false},
        {"/field-missing-at-end", "cut off"},
        {"/shorter-than-length", "cut off"},
        // Another host's answer is read, as a browser would show it.
        {"/elsewhere", nullptr},
        {"/here", nullptr},
        {"/page", "web page"},
        {"/missing", "error 404"},
        {"/bom", nullptr},
        {"/utf16le", nullptr},
        {"/utf16be", nullptr},
        {"/cr", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        CWebSession session;
        // This call is what makes web pages and error statuses refusals; the session called pages
        // further down omits it and gets both as answers.
        session.ExpectQuotes(true);
        QString answer;
        const bool read = session.ReadUrl(base + QString::fromLatin1(c.path), answer, u"agent"_qs, nullptr);
        if (c.refusal) {
            EXPECT_FALSE(read);
            EXPECT_TRUE(session.LastError().contains(QString::fromLatin1(c.refusal))) << session.LastError().toStdString();
        } else {
            EXPECT_TRUE(read) << session.LastError().toStdString();
            EXPECT_EQ(answer, QString::fromLatin1(c.lastLineEnded ? csv : csv.chopped(1)));
        }
    }
    // Without quotes expected, a page and an error page are answers for the caller to judge.
    CWebSession pages;
    QString answer;
    EXPECT_TRUE(pages.ReadUrl(base + u"/page"_qs, answer, u"agent"_qs, nullptr));
    EXPECT_TRUE(pages.ReadUrl(base + u"/missing"_qs, answer, u"agent"_qs, nullptr));
    EXPECT_EQ(answer, u"Not Found"_qs);
}

// An answer that only the closing connection ends (HTTP/1.0, no length, no chunks) is refused
// only for what a cut leaves at the end of its last line; a lone line is read when nothing can
// judge it, and by the caller's check of its answers when it gives one.
TEST(CWebSessionTest, ALastLineEndedByTheCloseIsRefusedOnlyForWhatACutLeaves)
{
    TestEnvironment env;
    // A full line has nine fields. With no line before it to compare against, a lone cut line can
    // look complete, so the caller's own check has to know the format.
    const QByteArray snapshot = "\"MSFT\",24.50,\"5/10/2010\",\"4:00pm\",+0.12,24.30,24.80,24.10,51234567";
    const QString snapshotPath = u"/d/quotes.csv?s=MSFT&f=sl1d1t1c1ohgv&e=.csv"_qs;
    struct Case
    {
        const char *name;
        QByteArray body;          // sent without its final line end
        bool snapshotCheck;       // the caller checks the lines as snapshot lines
        bool read;
    };
    // A cut can only damage the end of the text. An empty field in the middle is therefore
    // accepted, while a last line with too few fields, an empty last field or an open quote is
    // refused. Separators inside quotes do not count: "Apple, Inc.",9.5 is two fields. The
    // snapshot cut before 24.30 keeps five filled fields and no trailing comma, so it is the
    // snapshot check that must refuse it.
    const Case cases[] = {
        {"a lone line", "2010-05-10,10.5", false, true},
        {"more fields than the line before", "Date,Close\n2010-05-10,10.5,x", false, true},
        {"an empty field inside", "Date,Open,Close\n2010-05-10,10,10.5\n2010-05-07,,9.5", false, true},
        {"a quoted field holding the separator", "Name,Close\nMicrosoft,10.5\n\"Apple, Inc.\",9.5", false, true},
        {"a closing comment block", "Date,Close\n2010-05-10,10.5\n<!-- ichart comment -->", false, true},
        {"fewer fields than the line before", "Date,Open,Close\n2010-05-10,10,10.5\n2010-05-07,9", false, false},
        {"an empty last field", "Date,Close\n2010-05-10,10.5\n2010-05-07,", false, false},
        {"open quotes", "Name,Close\nMicrosoft,10.5\n\"Apple, In", false, false},
        {"a whole snapshot line", snapshot, true, true},
        {"two whole snapshot lines", snapshot + "\n" + snapshot, true, true},
        {"a snapshot line cut after a field", snapshot.left(snapshot.indexOf("24.30") - 1), true, false},
        {"a snapshot line cut after its separator", snapshot.left(snapshot.lastIndexOf(',') + 1), true, false},
        {"the server's no-quotes reply", "No Quotes", true, true},
    };
    LoopbackServer server([&cases](const QString &path) -> QByteArray {
        // The first part of the path is the index of the case: /3/d/quotes.csv?... is answered
        // with cases[3].
        const qsizetype n = path.section(u'/', 1, 1).toInt();
        return LoopbackServer::EndedByClose(cases[n].body);
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The index goes in front of a real snapshot path because SnapshotLineWhole is given the
        // URL as well as the line. Changing that path may change how the lines are judged.
        const QString url = server.base() + u'/' + QString::number(&c - cases) + snapshotPath;
        CWebSession session;
        if (c.snapshotCheck)
            session.ExpectLines([&url](const QString &line) { return MarketPlaces::SnapshotLineWhole(url, line); });
        QByteArray answer;
        const bool read = session.ReadUrl(url, answer, u"agent"_qs, nullptr);
        EXPECT_EQ(read, c.read) << session.LastError().toStdString();
        // The comment block is removed but the line feed before it stays, so the expected text is
        // everything up to "<!--", or the whole body where there is none.
        if (c.read)
            EXPECT_EQ(answer, c.body.left(c.body.indexOf("<!--") < 0 ? c.body.size() : c.body.indexOf("<!--")));
        else
            EXPECT_TRUE(session.LastError().contains(u"cut off"_qs)) << session.LastError().toStdString();
    }
}

TEST(CWebSessionTest, RefusedConnectionFailsWithItsReasonShown)
{
    TestEnvironment env;
    CWebSession session;
    RecordingStatusLine status;
    // Starts filled, to show that a failed read empties the answer and leaves no old data for the
    // caller to take as new.
    QByteArray answer = "old";
    EXPECT_FALSE(session.ReadUrl(LoopbackServer::ClosedPortBase() + u"/x"_qs, answer, u"a"_qs, &status));
    EXPECT_TRUE(answer.isEmpty());
    EXPECT_FALSE(status.Text().isEmpty());
    // Said so, in plain words: a refusal is no time-out.
    EXPECT_EQ(session.LastError(), u"The server "_qs + QUrl(LoopbackServer::ClosedPortBase()).host() + u" refused the connection"_qs);
}

// The rate is bytes / 1024 / seconds: 2048 bytes in 2 seconds is 1.0. At 0 seconds there is no
// rate to work out, so the text ends after the byte count.
TEST(CWebSessionTest, ReadTextShowsTheRateOnceASecondHasPassed)
{
    EXPECT_EQ(CWebSession::ReadText(51, 0), u"Read 51 bytes"_qs);
    EXPECT_EQ(CWebSession::ReadText(2048, 2), u"Read 2048 bytes (1.0 Kb/s)"_qs);
    EXPECT_EQ(CWebSession::ReadText(1536, 1), u"Read 1536 bytes (1.5 Kb/s)"_qs);
}

TEST(CWebSessionTest, ProxyTextAndStatusTexts)
{
    CWebSession session;
    session.SetProxy(u"cache.local:3128"_qs);
    EXPECT_EQ(session.ProxyHost(), u"cache.local"_qs);
    EXPECT_EQ(session.ProxyPort(), 3128);
    EXPECT_TRUE(session.IsProxySet());
    // Text without a colon that is a number is taken as the port alone, and the host stays empty.
    session.SetProxy(u"8080"_qs);
    EXPECT_EQ(session.ProxyHost(), QString());
    EXPECT_EQ(session.ProxyPort(), 8080);

    EXPECT_EQ(CWebSession::StatusText(10, u"host"_qs), u"Resolving name for host"_qs);
    EXPECT_EQ(CWebSession::StatusText(60, {}), QString());
    EXPECT_EQ(CWebSession::StatusText(99, {}), u"Unknown status: 99"_qs);
}

} // namespace

namespace {

// Gives all these host settings the same base, so the different fetches of the stalled-server test
// end up at one server.
void pointHostsAt(const QString &base)
{
    for (const char *key : {"m_strHistoryServer", "m_strReferenceServer", "m_strIntradayServer", "m_strDataServer",
                            "m_strNseServer", "m_strMsnChartServer", "m_strSnapshotSite_us", "m_strSnapshotSite_de",
                            "m_strSnapshotSite_hk"})
        TickhaulProfile::WriteProfileString(ServiceHosts::Section, QString::fromLatin1(key), base);
}

TEST(SessionTimeoutTest, OptionGivesTheTimeoutWithAMinuteAsFloor)
{
    TestEnvironment env;
    struct Case { int on; const char *seconds; int expected; };
    // The minute replaces a setting that is switched off or is no positive number. It does not
    // raise a shorter one: 5 with the option on stays 5000 ms.
    const Case cases[] = {{1, "5", 5000}, {0, "5", 60000}, {1, "soon", 60000}, {1, "0", 60000}, {1, "", 60000}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.seconds);
        TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bTimeOut"_qs, c.on);
        TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strTimeOutInterval"_qs,
                                            QString::fromLatin1(c.seconds));
        EXPECT_EQ(CWebSession::ConfiguredTimeout(), c.expected);
        EXPECT_EQ(CWebSession().Timeout(), c.expected);
    }
    CWebSession session;
    session.SetTimeout(0);
    EXPECT_EQ(session.Timeout(), CWebSession::FloorTimeout);
}

TEST(SessionTimeoutTest, EverySessionKindEndsAgainstAStalledServer)
{
    TestEnvironment env;
    LoopbackServer stalled([](const QString &) { return QByteArray(); });
    stalled.SetStall(true);
    pointHostsAt(stalled.base());
    // Only the interval is written here. The m_bTimeOut option must already be on, for with it off
    // the limit would be a minute and the 8-second check below would fail.
    TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strTimeOutInterval"_qs, u"1"_qs);
    FakeSymbolLists lists;
    struct Kind { const char *name; std::function<void()> fetch; };
    const Kind kinds[] = {
        {"plain session", [&] {
             QByteArray answer;
             EXPECT_FALSE(CWebSession().ReadUrl(stalled.base() + u"/x"_qs, answer, u"a"_qs, nullptr));
         }},
        {"MSN chart pieces", [&] {
             CStringArrayEx result;
             // Nine days fit into one piece, so this waits for a single time-out.
             CMsnChartSource().Download(u"MSFT"_qs, u"20090101"_qs, u"20090110"_qs, result, nullptr);
             EXPECT_TRUE(result.isEmpty());
         }},
        {"latest-date probe", [&] {
             // Each of the three sites runs into the stall and must still yield its own N/A.
             EXPECT_EQ(LatestQuoteDateProbe::ProbeLatestQuoteDates(), QStringList(3, u"N/A"_qs));
         }},
        {"inspection of invalid symbols", [&] {
             CDownloadErrorLog::Entry entry;
             entry.symbol = u"OLD"_qs;
             // The look-up that timed out is no clean result.
             EXPECT_TRUE(DownloadAgain::InspectInvalidSymbols({entry}, lists, {})
                             .startsWith(u"1 of 1 symbols could not be checked"_qs));
         }},
    };
    for (const Kind &kind : kinds) {
        SCOPED_TRACE(kind.name);
        QElapsedTimer clock;
        clock.start();
        kind.fetch();
        // Leaves room for several one-second time-outs in a row but is far below the one-minute
        // fallback, so a session that ignores the setting is caught.
        EXPECT_LT(clock.elapsed(), 8000);
    }
}

TEST(SessionTimeoutTest, AnEmptyHostFailsAtOnceNamingItsSetting)
{
    TestEnvironment env;
    struct Case { QString url, setting; };
    // These URLs are built before the test writes any host, so they hold only what follows the
    // host. MissingSetting must still tell from each which setting is empty.
    const Case cases[] = {
        {ServiceHosts::HistoryServer() + u"/x?s=MSFT"_qs, u"URLSettings/m_strHistoryServer"_qs},
        {ServiceHosts::DataServer() + u"forex/dlforex.php"_qs, u"URLSettings/m_strDataServer"_qs},
        {MarketPlaces::BuildSnapshotQuoteUrl(u"MSFT"_qs, 22), u"URLSettings/m_strSnapshotSite_us"_qs},
        {ServiceHosts::MsnChartServer(), u"URLSettings/m_strMsnChartServer"_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting.toStdString());
        EXPECT_EQ(ServiceHosts::MissingSetting(c.url), c.setting);
        RecordingStatusLine status;
        QByteArray answer;
        EXPECT_FALSE(CWebSession().ReadUrl(c.url, answer, u"a"_qs, &status));
        EXPECT_TRUE(status.Text().contains(c.setting));
    }
    // Any host will do here, as the test only looks at the URL and makes no request with it.
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strHistoryServer"_qs, u"http://127.0.0.1:1"_qs);
    EXPECT_EQ(ServiceHosts::MissingSetting(ServiceHosts::HistoryServer()), QString());
}

} // namespace
