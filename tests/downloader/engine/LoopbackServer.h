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
// headers and then nothing more until it is destroyed or the client hangs up.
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
    std::chrono::milliseconds m_delay{0};
    std::mutex m_mutex;
    std::condition_variable m_stopping;
    QList<Request> m_requests;
    int m_hangUps = 0;
    int m_active = 0;                     // handlers still answering, guarded by m_mutex
    std::thread m_thread;
};
