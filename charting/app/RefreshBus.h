#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>

// The refresh walk over the loaded windows and the message it leaves pending when a window
// postponed its refresh. The walk visits the windows given, in their order (main window first).
class RefreshBus
{
public:
    int32_t RefreshMessagePending() const { return m_pending; }
    // Told every time the pending message is set (0: nothing pending); the main window blinks
    // its Refresh button from it.
    void setPendingChanged(std::function<void(int32_t)> changed) { m_changed = std::move(changed); }

    // windows: the loaded windows taken once, in load order; a window closed during the walk or
    // one without a receiver is passed over.
    void SendRefresh(const QList<QPointer<QObject>> &windows, int32_t message, bool force,
                     const QObject *source, const QObject *only);
    void setPending(int32_t message);
    // Finds the refresh receiver of a window that does not offer IChildForm (windows of other
    // libraries with a RefreshForm of their own); answers nullopt when the window has none,
    // else whether it postponed.
    using Receiver = std::function<std::optional<bool>(QObject *window, int32_t message, bool force)>;
    void setReceiver(Receiver receiver) { m_receiver = std::move(receiver); }

private:
    int32_t m_pending = 0;
    std::function<void(int32_t)> m_changed;
    Receiver m_receiver;
};
