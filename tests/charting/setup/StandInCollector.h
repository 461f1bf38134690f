#pragma once

#include "platform/winmsg/WinMsgClient.h"
#include "platform/winmsg/WinMsgServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

// A quote collector standing in for the outside one: it listens on its own thread (the program
// waits for its answers on the window thread), records the messages it is sent and answers them
// as told; it sends file-update notices to the endpoint a subscriber named.
class StandInCollector
{
public:
    struct Received
    {
        uint32_t message = 0;
        int64_t lParam = 0;
        QString text;
    };

    StandInCollector()
    {
        m_thread.start();
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
    }
    ~StandInCollector()
    {
        stop();
        QMetaObject::invokeMethod(m_context, [this] { delete m_context; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    bool start(const QString &name)
    {
        bool listening = false;
        QMetaObject::invokeMethod(
            m_context,
            [&] {
                m_server = new WinMsgServer([this](uint32_t message, int64_t, int64_t lParam, const QString &text) {
                    const std::lock_guard lock(m_mutex);
                    m_received.push_back({message, lParam, text});
                    return m_answer.load();
                });
                listening = m_server->listen(name);
            },
            Qt::BlockingQueuedConnection);
        return listening;
    }
    void stop()
    {
        QMetaObject::invokeMethod(
            m_context,
            [this] {
                delete m_server;
                m_server = nullptr;
            },
            Qt::BlockingQueuedConnection);
    }
    void setAnswer(int64_t answer) { m_answer = answer; }
    std::vector<Received> received()
    {
        const std::lock_guard lock(m_mutex);
        return m_received;
    }

    // Sends a notice as the collector does while the window thread goes on handling its events;
    // found is False when nobody took it.
    static bool notify(const QString &endpoint, uint32_t message, const QString &notice)
    {
        bool found = false;
        std::atomic<bool> done{false};
        std::thread sender([&] {
            WinMsgClient::sendMessage(endpoint, message, 0, 0, notice, found, 2000);
            done = true;
        });
        const QDeadlineTimer deadline(5000);
        while (!done && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        sender.join();
        return found;
    }

private:
    QThread m_thread;
    QObject *m_context = nullptr;
    WinMsgServer *m_server = nullptr;
    std::mutex m_mutex;
    std::vector<Received> m_received;
    std::atomic<int64_t> m_answer{1};
};
