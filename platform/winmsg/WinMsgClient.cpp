/*
 * Sends one message to a named listener over a local socket and waits for the answer, blocking the
 * calling thread. Each call makes its own connection. Failures return 0, which may also be a real
 * answer, so callers must look at found.
 */
#include "platform/winmsg/WinMsgClient.h"

#include "platform/winmsg/WinMsgFrame.h"
#include "platform/winmsg/WinMsgNames.h"

#include <QLocalSocket>

int64_t WinMsgClient::sendMessage(const QString &name, uint32_t message, int64_t wParam, int64_t lParam,
                                  bool &found, int timeoutMs)
{
    return sendMessage(name, message, wParam, lParam, QString(), found, timeoutMs);
}

bool WinMsgClient::isListening(const QString &name, int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(WinMsgNames::socketPath(name));
    // Sends no message; being able to connect is the whole test.
    return socket.waitForConnected(timeoutMs);
}

int64_t WinMsgClient::sendMessage(const QString &name, uint32_t message, int64_t wParam, int64_t lParam,
                                  const QString &text, bool &found, int timeoutMs)
{
    found = false;
    QLocalSocket socket;
    socket.connectToServer(WinMsgNames::socketPath(name));
    if (!socket.waitForConnected(timeoutMs))
        return 0;
    socket.write(WinMsgFrame::encode({message, wParam, lParam, text}));
    if (!socket.waitForBytesWritten(timeoutMs))
        return 0;
    QByteArray answer;
    // The answer may come in pieces. The timeout applies to each wait, so the whole call can take
    // longer than timeoutMs.
    while (answer.size() < WinMsgFrame::kAnswerSize) {
        if (!socket.waitForReadyRead(timeoutMs))
            return 0;
        answer += socket.read(WinMsgFrame::kAnswerSize - answer.size());
    }
    found = true;
    return WinMsgFrame::decodeAnswer(answer);
}
