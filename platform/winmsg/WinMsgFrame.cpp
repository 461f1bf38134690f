#include "platform/winmsg/WinMsgFrame.h"

#include <QtEndian>

namespace WinMsgFrame {

QByteArray encode(const Message &message)
{
    QByteArray bytes(kMessageSize, '\0');
    qToBigEndian<quint32>(message.message, bytes.data());
    qToBigEndian<qint64>(message.wParam, bytes.data() + 4);
    qToBigEndian<qint64>(message.lParam, bytes.data() + 12);
    return bytes;
}

std::optional<Message> take(QByteArray &buffer)
{
    if (buffer.size() < kMessageSize)
        return std::nullopt;
    Message message;
    message.message = qFromBigEndian<quint32>(buffer.constData());
    message.wParam = qFromBigEndian<qint64>(buffer.constData() + 4);
    message.lParam = qFromBigEndian<qint64>(buffer.constData() + 12);
    buffer.remove(0, kMessageSize);
    return message;
}

QByteArray encodeAnswer(int64_t answer)
{
    QByteArray bytes(kAnswerSize, '\0');
    qToBigEndian<qint64>(answer, bytes.data());
    return bytes;
}

int64_t decodeAnswer(const QByteArray &bytes)
{
    return bytes.size() < kAnswerSize ? 0 : qFromBigEndian<qint64>(bytes.constData());
}

} // namespace WinMsgFrame
