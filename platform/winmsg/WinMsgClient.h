#pragma once

#include <QString>

#include <cstdint>

// Sends one window message to another program's receiving socket and waits for its answer,
// as a sent (not posted) message does.
class WinMsgClient
{
public:
    // found is False when no program listens under the name or it gave no answer in time;
    // the answer is then 0.
    static int64_t sendMessage(const QString &name, uint32_t message, int64_t wParam, int64_t lParam,
                               bool &found, int timeoutMs = 5000);
    // The same with a text that travels in the message's frame (see WinMsgFrame).
    static int64_t sendMessage(const QString &name, uint32_t message, int64_t wParam, int64_t lParam,
                               const QString &text, bool &found, int timeoutMs = 5000);
    // Whether a program listens under the name, as a look for its window answers.
    static bool isListening(const QString &name, int timeoutMs = 500);
};
