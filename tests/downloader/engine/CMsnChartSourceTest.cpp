/*
 * Runs the chart source and the latest-date probe against a loopback server whose lambda picks an
 * answer from the request path. Each networked test writes the server's base into the ServiceHosts
 * section of the profile before it calls the code under test, because that is how the downloader
 * is led to the test's server. The chart test then checks both the rows returned and the request
 * paths the server recorded; the probe tests check one text for each of three sites.
 */
#include "downloader/base/CStringArrayEx.h"
#include "downloader/base/TickhaulProfile.h"
#include "downloader/engine/CMsnChartSource.h"
#include "downloader/engine/LatestQuoteDateProbe.h"
#include "downloader/engine/ServiceHosts.h"

#include "EngineFakes.h"
#include "LoopbackServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

// A leading caret becomes a dollar sign, and an exchange suffix moves to the front as a country
// code that need not have the same letters: .DE gives DE: but .TO gives CA:.
TEST(CMsnChartSourceTest, ServerSymbols)
{
    EXPECT_EQ(CMsnChartSource::ServerSymbol(u"^DJI"_qs), u"$DJI"_qs);
    EXPECT_EQ(CMsnChartSource::ServerSymbol(u"BMW.DE"_qs), u"DE:BMW"_qs);
    EXPECT_EQ(CMsnChartSource::ServerSymbol(u"RY.TO"_qs), u"CA:RY"_qs);
    EXPECT_EQ(CMsnChartSource::ServerSymbol(u"MSFT"_qs), u"MSFT"_qs);
}

// Six heading lines, then days newest first with month/day/year dates.
QByteArray chartAnswer(const QStringList &days)
{
    QByteArray text = "h1\nh2\nh3\nh4\nh5\nDATE,OPEN,HIGH,LOW,CLOSE,VOLUME\n";
    for (const QString &day : days)
        text += day.toLatin1() + ",1,2,0.5,1.5,100\n";
    return text;
}

TEST(CMsnChartSourceTest, RangeInPiecesOldestFirst)
{
    TestEnvironment env;
    LoopbackServer server([](const QString &path) -> QByteArray {
        // C6 carries the start year, so the piece starting in January 2004 gets this answer and
        // the one starting in December 2005 gets the other.
        if (path.contains(u"C6=2004"_qs))
            return chartAnswer({u"3/31/2004"_qs, u"1/12/2004"_qs, u"1/10/2004"_qs});
        return chartAnswer({u"10/6/2006"_qs, u"12/1/2005"_qs, u"11/30/2005"_qs});
    });
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strMsnChartServer"_qs, server.base());

    CStringArrayEx result;
    RecordingStatusLine status;
    CMsnChartSource().Download(u"^X"_qs, u"20040110"_qs, u"20040331"_qs, result, &status);
    // The request names only months and years, so days outside the range can come back. Here
    // 1/10/2004 is the start day itself and is dropped.
    EXPECT_EQ(result, (QStringList{u"20040112|1|2|0.5|1.5|100"_qs, u"20040331|1|2|0.5|1.5|100"_qs}));
    ASSERT_EQ(server.requestCount(), 1);
    EXPECT_EQ(server.requests()[0].path,
              u"/scripts/chrtsrv.dll?Symbol=$X&FileDownload=&C1=2&c2=&C5=01&C6=2004&C7=03&C8=2004"_qs);
    EXPECT_TRUE(status.Texts().contains(u"DL from 20040110 to 20040331"_qs));

    // 1,000 days: two pieces, the first ending 700 days after the start.
    result.clear();
    CMsnChartSource().Download(u"M"_qs, u"20040110"_qs, u"20061006"_qs, result, nullptr);
    ASSERT_EQ(server.requestCount(), 3);
    // 20040110 plus 700 days is 20051210, so the first piece ends in 12/2005 and the second starts
    // there.
    EXPECT_TRUE(server.requests()[1].path.endsWith(u"C5=01&C6=2004&C7=12&C8=2005"_qs));
    EXPECT_TRUE(server.requests()[2].path.endsWith(u"C5=12&C6=2005&C7=10&C8=2006"_qs));
    // Days on or before a piece's start belong to the piece before it.
    EXPECT_EQ(result.size(), 3);
    // Kept are 1/12 and 3/31/2004 from the first piece and 10/6/2006 from the second, whose 12/1
    // and 11/30/2005 lie before 20051210.
    EXPECT_TRUE(result.first().startsWith(u"20040112"_qs));
    EXPECT_TRUE(result.last().startsWith(u"20061006"_qs));
}

TEST(LatestQuoteDateProbeTest, DatesOrNotAvailable)
{
    TestEnvironment env;
    LoopbackServer server([](const QString &path) -> QByteArray {
        // The German line is split at semicolons, since the comma in 40,10 is the decimal sign.
        if (path.contains(u"BMW.DE"_qs))
            return "BMW.DE;40,10;\"5/7/2010\";17h35\n";
        return "MSFT,24.50,\"5/10/2010\",4:00PM\n";
    });
    for (const char *site : {"us", "de"})
        TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strSnapshotSite_"_qs + QString::fromLatin1(site),
                                            server.base());
    // A site that cannot be reached must still fill its place with N/A, so that the list keeps its
    // order of us, de, hk.
    TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strSnapshotSite_hk"_qs,
                                        LoopbackServer::ClosedPortBase());
    EXPECT_EQ(LatestQuoteDateProbe::ProbeLatestQuoteDates(),
              (QStringList{u"5/10/2010"_qs, u"5/7/2010"_qs, u"N/A"_qs}));
}

// Servers that end each answer by closing the connection, with no length and no line end: a
// whole quote line gives its date, one cut short gives none.
TEST(LatestQuoteDateProbeTest, LinesEndedByTheCloseGiveTheirDatesWhenWhole)
{
    TestEnvironment env;
    LoopbackServer server([](const QString &path) -> QByteArray {
        if (path.contains(u"BMW.DE"_qs))
            return LoopbackServer::EndedByClose("\"BMW.DE\";40,10;\"5/7/2010\";\"17h35\";+0,10;39,90;40,50;39,80;123456");
        // The date field is complete here, but the cut inside the quoted time makes the whole line
        // untrusted, hence N/A.
        if (path.contains(u"HSI"_qs))
            return LoopbackServer::EndedByClose("\"^HSI\",20000.50,\"5/10/2010\",\"4:0");
        return LoopbackServer::EndedByClose("\"MSFT\",24.50,\"5/10/2010\",\"4:00pm\",+0.12,24.30,24.80,24.10,51234567");
    });
    for (const char *site : {"us", "de", "hk"})
        TickhaulProfile::WriteProfileString(ServiceHosts::Section, u"m_strSnapshotSite_"_qs + QString::fromLatin1(site),
                                            server.base());
    EXPECT_EQ(LatestQuoteDateProbe::ProbeLatestQuoteDates(),
              (QStringList{u"5/10/2010"_qs, u"5/7/2010"_qs, u"N/A"_qs}));
}

} // namespace
