#pragma once

#include <QTimer>

#include <functional>

// Acts once, on the first pass of the event loop on which the condition holds: how a test does
// what a user or a timer does while work that lets messages run is under way (a close, a key, a
// tick). The condition is looked at on every pass, also inside the work's own message runs.
class WhileWorking
{
public:
    WhileWorking(std::function<bool()> condition, std::function<void()> action)
        : m_condition(std::move(condition)), m_action(std::move(action))
    {
        m_timer.setInterval(0);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (!m_condition())
                return;
            m_timer.stop();
            m_done = true;
            m_action();
        });
        m_timer.start();
    }
    bool done() const { return m_done; }

private:
    std::function<bool()> m_condition;
    std::function<void()> m_action;
    QTimer m_timer;
    bool m_done = false;
};
