#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// A small HTTP server on 127.0.0.1 with scripted answers for the engine's tests and benchmarks.
// Each connection is served on a thread of its own, at most a bounded number of requests, and
// everything stops when the server is destroyed. Requests are kept with their path and user
// agent. An answer can wait a fixed delay first; a stalled server sends the status line and
// headers and then nothing more until it is destroyed or the client hangs up. A held server keeps
// every answer back until the test releases it, so a request stays in flight for exactly as long as
// the test needs.
class LoopbackServer
{
public:
    struct Request
    {
        QString path;
        QString userAgent;
    };
    // Answer body for a request path; a body starting with "HTTP/" is sent as the whole reply.
    using Script = std::function<QByteArray(const QString &path)>;

    explicit LoopbackServer(Script script, int maxRequests = 200);
    ~LoopbackServer();

    void SetDelay(std::chrono::milliseconds delay);
    void SetStall(bool stall);
    // While held, a request is taken but not answered until the test releases it; a release
    // answers every request held so far, and holding again holds only those that come later.
    void Hold();
    void Release();

    // Waits until the requests taken so far satisfy enough, up to bound (against hanging only);
    // whether they did.
    bool WaitForRequests(const std::function<bool(const QList<Request> &)> &enough, std::chrono::milliseconds bound);

    QString base() const;               // "http://127.0.0.1:port"
    QList<Request> requests();
    int requestCount();
    int hangUpCount();                  // stalled requests the client gave up

    static QString ClosedPortBase();    // a loopback address where nothing listens

    // Whole replies for a script, of answers changed in transit: the first bytes of the body
    // with no length given, or under a length the body does not reach; a redirect.
    static QByteArray CutWithoutLength(const QByteArray &body, qsizetype kept);
    static QByteArray ShorterThanLength(const QByteArray &body, qsizetype kept);
    static QByteArray RedirectTo(const QString &address);
    // An HTTP/1.0 reply with neither a length nor chunks: only the closing connection ends it.
    static QByteArray EndedByClose(const QByteArray &body);

private:
    void serve();
    void answer(int client);
    bool stopped();

    Script m_script;
    int m_maxRequests;
    int m_socket = -1;
    int m_port = 0;
    bool m_stop = false;
    bool m_stall = false;
    bool m_hold = false;
    int m_releases = 0;
    std::chrono::milliseconds m_delay{0};
    std::mutex m_mutex;
    std::condition_variable m_stopping;
    QList<Request> m_requests;
    int m_hangUps = 0;
    int m_active = 0;                     // handlers still answering, guarded by m_mutex
    std::thread m_thread;
};
