#include "downloader/engine/CWebSession.h"

#include "EngineFakes.h"
#include "LoopbackServer.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

namespace {

TEST(CWebSessionTest, AnswerHoldsTheBytesWithMarkersRemoved)
{
    TestEnvironment env;
    LoopbackServer server([](const QString &path) -> QByteArray {
        if (path == u"/cut"_qs)
            return "Date,Close\n2009-01-05,10\n<!-- ichart comment \xCD -->\n";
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
    // A fetch within the first second shows the byte count without a rate, then an empty text.
    EXPECT_TRUE(status.Texts().contains(u"Read 51 bytes"_qs)) << status.Texts().join(u'|').toStdString();
    EXPECT_EQ(status.Text(), QString());

    ASSERT_TRUE(session.ReadUrl(server.base() + u"/cd"_qs, answer, u"agent-two"_qs, nullptr));
    EXPECT_EQ(answer, QByteArray("ab\n"));
    // An error page is an answer too: the caller judges it.
    ASSERT_TRUE(session.ReadUrl(server.base() + u"/missing"_qs, answer, u"agent-two"_qs, nullptr));
    EXPECT_TRUE(answer.contains("404 Not Found"));

    // The agent is fixed when the session opens.
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3);
    for (const auto &request : requests)
        EXPECT_EQ(request.userAgent, u"agent-one"_qs);
}

TEST(CWebSessionTest, RefusedConnectionFailsWithItsReasonShown)
{
    TestEnvironment env;
    CWebSession session;
    RecordingStatusLine status;
    QByteArray answer = "old";
    EXPECT_FALSE(session.ReadUrl(LoopbackServer::ClosedPortBase() + u"/x"_qs, answer, u"a"_qs, &status));
    EXPECT_TRUE(answer.isEmpty());
    EXPECT_FALSE(status.Text().isEmpty());
}

TEST(CWebSessionTest, ProxyTextAndStatusTexts)
{
    CWebSession session;
    session.SetProxy(u"cache.local:3128"_qs);
    EXPECT_EQ(session.ProxyHost(), u"cache.local"_qs);
    EXPECT_EQ(session.ProxyPort(), 3128);
    EXPECT_TRUE(session.IsProxySet());
    session.SetProxy(u"8080"_qs);
    EXPECT_EQ(session.ProxyHost(), QString());
    EXPECT_EQ(session.ProxyPort(), 8080);

    EXPECT_EQ(CWebSession::StatusText(10, u"host"_qs), u"Resolving name for host"_qs);
    EXPECT_EQ(CWebSession::StatusText(60, {}), QString());
    EXPECT_EQ(CWebSession::StatusText(99, {}), u"Unknown status: 99"_qs);
}

} // namespace
