/*
 * Runs the HTTP list source against a real loopback socket and checks both the request it sends
 * and the lines it returns. Each test scripts a whole reply with httpReply, hands it to a
 * OneShotServer and points a source at the server's baseUrl, so that Fetch is answered from the
 * server's thread. One server answers one connection, so a Fetch that expects a reply needs a
 * server of its own. The request may be read only once that thread has ended.
 */
#include "downloader/quotefiles/SplitListHttpSource.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace {

// Answers one HTTP request on a loopback port with a scripted reply and keeps the request.
class OneShotServer
{
public:
    // The socket is bound and listening before the thread starts, so a client may connect as soon
    // as the constructor returns and waits in the backlog until serve() accepts it.
    explicit OneShotServer(QByteArray reply)
        : m_reply(std::move(reply))
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system pick a free port; getsockname reads it back for baseUrl().
        address.sin_port = 0;
        ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(m_socket, 1);
        socklen_t length = sizeof address;
        ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~OneShotServer()
    {
        // serve() uses the socket and the members, so it must end before they go. It blocks in
        // accept() until a client connects, so a test that builds a server must also fetch from
        // it.
        if (m_thread.joinable())
            m_thread.join();
        ::close(m_socket);
    }

    QString baseUrl() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }
    QByteArray request()
    {
        // Joining makes m_request complete and free of races; after it the thread is no longer
        // joinable, so the destructor skips its own join.
        if (m_thread.joinable())
            m_thread.join();
        return m_request;
    }

private:
    void serve()
    {
        const int client = ::accept(m_socket, nullptr, nullptr);
        if (client < 0)
            return;
        char buffer[4096];
        // A request may arrive in pieces, so reading goes on until the blank line that ends the
        // headers; a GET has no body to wait for.
        while (!m_request.contains("\r\n\r\n")) {
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            m_request.append(buffer, n);
        }
        ::send(client, m_reply.constData(), size_t(m_reply.size()), 0);
        ::close(client);
    }

    QByteArray m_reply;
    QByteArray m_request;
    int m_socket = -1;
    int m_port = 0;
    std::thread m_thread;
};

// The loopback server is reached directly even where the machine sets a proxy.
void bypassProxy()
{
    qputenv("no_proxy", "127.0.0.1");
    qputenv("NO_PROXY", "127.0.0.1");
}

QByteArray httpReply(const QByteArray &status, const QByteArray &body)
{
    return "HTTP/1.0 " + status + "\r\nContent-Length: " + QByteArray::number(body.size())
        + "\r\nConnection: close\r\n\r\n" + body;
}

TEST(SplitListHttpSourceTest, AsksFreshAndKeepsTheNonEmptyLines)
{
    TestEnvironment env;
    bypassProxy();
    // The body mixes a CRLF ending, an empty line and a bare LF ending: both endings must be
    // stripped and the empty line dropped.
    OneShotServer server(httpReply("200 OK", "20240315|Abc Corp|ABC|2-1\r\n\r\nN/A|Xyz|XYZ|3-2\n"));
    SplitListHttpSource source(server.baseUrl());
    const QStringList lines = source.Fetch(ISplitListSource::Kind::Dividends, 1);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("20240315|Abc Corp|ABC|2-1"), QStringLiteral("N/A|Xyz|XYZ|3-2")}));
    const QByteArray request = server.request();
    EXPECT_TRUE(request.startsWith("GET /getdividends.php?1 HTTP/1.1\r\n")) << request.constData();
    EXPECT_TRUE(request.contains("User-Agent: Tickhaul\r\n"));
    EXPECT_TRUE(request.contains("Cache-Control: no-cache\r\n"));
}

TEST(SplitListHttpSourceTest, FailuresGiveNoLines)
{
    TestEnvironment env;
    bypassProxy();
    {
        OneShotServer server(httpReply("404 Not Found", "<html>missing</html>"));
        SplitListHttpSource source(server.baseUrl());
        EXPECT_TRUE(source.Fetch(ISplitListSource::Kind::Splits, 0).isEmpty());
    }
    // Kept outside the block so that the address outlives its server, whose destructor closes the
    // listening socket.
    QString closedBase;
    {
        OneShotServer server(httpReply("200 OK", ""));
        closedBase = server.baseUrl();
        SplitListHttpSource source(closedBase);
        EXPECT_TRUE(source.Fetch(ISplitListSource::Kind::Splits, 0).isEmpty());   // an empty answer
    }
    SplitListHttpSource nobody(closedBase);   // nothing listens there any more
    EXPECT_TRUE(nobody.Fetch(ISplitListSource::Kind::Splits, 0).isEmpty());
}

} // namespace
