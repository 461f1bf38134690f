/*
 * Hands a refresh message to the given windows in turn. Their postponed answers merge into one
 * pending message, reported through the change callback. A forced walk clears it whatever the
 * windows answer.
 */
#include "charting/app/RefreshBus.h"

#include "charting/app/IChildForm.h"

void RefreshBus::SendRefresh(const QList<QPointer<QObject>> &windows, int32_t message, bool force,
                             const QObject *source, const QObject *only)
{
    for (const QPointer<QObject> &window : windows) {
        if (window.isNull())
            continue;
        if (source && window.data() == source)
            continue;
        if (only && window.data() != only)
            continue;
        bool postponed = false;
        if (auto *receiver = dynamic_cast<IChildForm *>(window.data())) {
            postponed = receiver->RefreshForm(message, force);
        } else if (m_receiver) {
            const std::optional<bool> answer = m_receiver(window.data(), message, force);
            if (!answer)
                continue;
            postponed = *answer;
        } else {
            continue;
        }
        if (!force && postponed) {
            // One number cannot hold two different messages, so they merge into RefreshDataSource:
            // with 3 pending, a postponed 4 leaves 1, and 1 then stays until it is cleared.
            if (m_pending == 0)
                setPending(message);
            else if (m_pending != message)
                setPending(RefreshMessage::RefreshDataSource);
        }
    }
    if (force)
        setPending(0);
}

void RefreshBus::setPending(int32_t message)
{
    m_pending = message;
    if (m_changed)
        m_changed(message);
}
