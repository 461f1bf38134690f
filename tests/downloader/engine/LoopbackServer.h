#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <mutex>
#include <thread>

// A small HTTP server on 127.0.0.1 with scripted answers for the engine's tests. Serves one
// connection at a time on its own thread, at most a bounded number of requests, and stops
// when destroyed. Requests are kept with their path and user agent.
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

    QString base() const;               // "http://127.0.0.1:port"
    QList<Request> requests();
    int requestCount();

    static QString ClosedPortBase();    // a loopback address where nothing listens

private:
    void serve();

    Script m_script;
    int m_maxRequests;
    int m_socket = -1;
    int m_port = 0;
    bool m_stop = false;
    std::mutex m_mutex;
    QList<Request> m_requests;
    std::thread m_thread;
};
