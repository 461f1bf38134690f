/*
 * Answers HTTP requests from tests on a loopback port, with replies a script supplies by path. One
 * thread accepts connections and hands each to a detached handler, which reads the request,
 * records it, waits out any delay or hold, then replies and closes the connection. The settings,
 * the request record and the counters are shared under one mutex. A single condition variable
 * wakes handlers, waiting tests and the destructor alike, so each wait checks its own predicate.
 */
#include "LoopbackServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int listenOnLoopback(int &port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(fd, 32);
    // The port was left zero, so the kernel chose a free one at bind; getsockname reads back
    // which.
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

} // namespace

LoopbackServer::LoopbackServer(Script script, int maxRequests)
    : m_script(std::move(script))
    , m_maxRequests(maxRequests)
{
    qputenv("no_proxy", "127.0.0.1");
    qputenv("NO_PROXY", "127.0.0.1");
    m_socket = listenOnLoopback(m_port);
    // Started last, since the thread reads the socket and the limit as soon as it runs.
    m_thread = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    // Wakes handlers waiting in a delay or a hold; the accept loop and stalled handlers poll, and
    // see the flag within about 50 ms.
    m_stopping.notify_all();
    // Joined before the handlers are waited for: once the accepting thread is gone, m_active can
    // only fall.
    m_thread.join();
    // The handlers run detached; each says when it is done with this object.
    std::unique_lock lock(m_mutex);
    m_stopping.wait(lock, [this] { return m_active == 0; });
    lock.unlock();
    ::close(m_socket);
}

void LoopbackServer::SetDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_delay = delay;
}

void LoopbackServer::SetStall(bool stall)
{
    std::lock_guard lock(m_mutex);
    m_stall = stall;
}

void LoopbackServer::Hold()
{
    std::lock_guard lock(m_mutex);
    m_hold = true;
}

void LoopbackServer::Release()
{
    {
        std::lock_guard lock(m_mutex);
        m_hold = false;
        // Counted because the flag alone could be missed: a handler that noted 0 sees 1 and goes
        // on, even if Hold has set the flag again before it wakes.
        ++m_releases;
    }
    m_stopping.notify_all();
}

bool LoopbackServer::WaitForRequests(const std::function<bool(const QList<Request> &)> &enough,
                                     std::chrono::milliseconds bound)
{
    std::unique_lock lock(m_mutex);
    // The predicate runs with m_mutex held, so it must judge by the list it is given; calling
    // requests() or requestCount() from it would deadlock.
    return m_stopping.wait_for(lock, bound, [&] { return enough(m_requests); });
}

bool LoopbackServer::stopped()
{
    std::lock_guard lock(m_mutex);
    return m_stop;
}

QString LoopbackServer::base() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

QList<LoopbackServer::Request> LoopbackServer::requests()
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int LoopbackServer::requestCount()
{
    std::lock_guard lock(m_mutex);
    return int(m_requests.size());
}

int LoopbackServer::hangUpCount()
{
    std::lock_guard lock(m_mutex);
    return m_hangUps;
}

QString LoopbackServer::ClosedPortBase()
{
    int port = 0;
    const int fd = listenOnLoopback(port);
    ::close(fd);
    return QStringLiteral("http://127.0.0.1:%1").arg(port);
}

QByteArray LoopbackServer::CutWithoutLength(const QByteArray &body, qsizetype kept)
{
    return "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + body.left(kept);
}

QByteArray LoopbackServer::ShorterThanLength(const QByteArray &body, qsizetype kept)
{
    return "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n"
           + body.left(kept);
}

QByteArray LoopbackServer::EndedByClose(const QByteArray &body)
{
    return "HTTP/1.0 200 OK\r\nContent-Type: text/csv\r\n\r\n" + body;
}

QByteArray LoopbackServer::RedirectTo(const QString &address)
{
    return "HTTP/1.1 302 Found\r\nLocation: " + address.toLatin1() + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

void LoopbackServer::serve()
{
    for (int served = 0; served < m_maxRequests && !stopped();) {
        pollfd waiting{m_socket, POLLIN, 0};
        // The short timeout lets the loop notice a stop while no client connects.
        if (::poll(&waiting, 1, 50) <= 0)
            continue;
        const int client = ::accept(m_socket, nullptr, nullptr);
        if (client < 0)
            continue;
        ++served;
        {
            std::lock_guard lock(m_mutex);
            // Counted here and not in the handler, so the destructor cannot find zero while a new
            // thread has yet to start.
            ++m_active;
        }
        std::thread([this, client] {
            answer(client);
            std::lock_guard lock(m_mutex);
            --m_active;
            // Notified under the lock, so the destructor cannot go on to destroy the condition
            // variable during this call.
            m_stopping.notify_all();
        }).detach();
    }
}

void LoopbackServer::answer(int client)
{
    QByteArray request;
    char buffer[4096];
    while (!request.contains("\r\n\r\n")) {
        pollfd readable{client, POLLIN, 0};
        if (::poll(&readable, 1, 5000) <= 0)
            break;
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        request.append(buffer, n);
    }
    const QList<QByteArray> lines = request.split('\n');
    const QList<QByteArray> first = lines.value(0).split(' ');
    // "GET /x?s=A HTTP/1.1" gives "/x?s=A", query included; a request that never arrived is
    // recorded with an empty path.
    Request kept{QString::fromLatin1(first.value(1)), QString()};
    for (const QByteArray &line : lines) {
        if (line.toLower().startsWith("user-agent:"))
            kept.userAgent = QString::fromLatin1(line.mid(11).trimmed());
    }
    bool stall = false;
    {
        std::unique_lock lock(m_mutex);
        m_requests.append(kept);
        // Whether the request is held is settled as it is counted: the delay's wait lets go of the
        // lock, and a test that saw the request counted may release and hold again meanwhile.
        const bool held = m_hold;
        const int releases = m_releases;
        m_stopping.notify_all();
        // Copied under the lock before the waits, so a later SetStall does not change this
        // request.
        stall = m_stall;
        // The delay ends early when the server stops.
        m_stopping.wait_for(lock, m_delay, [this] { return m_stop; });
        if (held)
            m_stopping.wait(lock, [this, releases] { return m_stop || m_releases != releases; });
    }
    if (stall) {
        const QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\nConnection: close\r\n\r\n";
        ::send(client, head.constData(), size_t(head.size()), MSG_NOSIGNAL);
        while (!stopped()) {
            pollfd closing{client, POLLIN | POLLRDHUP, 0};
            // Bytes that still arrive are read and dropped; only an end of stream or an error
            // counts as a hang-up.
            if (::poll(&closing, 1, 50) > 0 && ::recv(client, buffer, sizeof buffer, 0) <= 0) {
                std::lock_guard lock(m_mutex);
                ++m_hangUps;
                break;
            }
        }
    } else {
        // Called without the lock and possibly from several handlers at once, so a script must
        // guard the state it shares.
        const QByteArray body = m_script(kept.path);
        const QByteArray reply = body.startsWith("HTTP/")
                                     ? body
                                     : "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size())
                                           + "\r\nConnection: close\r\n\r\n" + body;
        ::send(client, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
    }
    ::close(client);
}
