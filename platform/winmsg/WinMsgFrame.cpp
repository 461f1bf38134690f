/*
 * Turns messages and answers into bytes and back, for a stream that may deliver them in pieces.
 * The encoder and take() mirror each other, so a change of layout on one side needs the same
 * change on the other. take() eats from the caller's buffer and is meant to be called until it
 * returns nothing.
 */
#include "platform/winmsg/WinMsgFrame.h"

#include <QtEndian>

namespace WinMsgFrame {

QByteArray encode(const Message &message)
{
    const QByteArray text = message.text.toUtf8();
    const bool withText = !text.isEmpty();
    // Without a text the frame is 20 bytes; with the text "abc" it is 20 + 4 + 3 = 27.
    QByteArray bytes(kMessageSize + (withText ? 4 : 0), '\0');
    qToBigEndian<quint32>(withText ? (message.message | kTextFlag) : message.message, bytes.data());
    qToBigEndian<qint64>(message.wParam, bytes.data() + 4);
    qToBigEndian<qint64>(message.lParam, bytes.data() + 12);
    if (withText) {
        qToBigEndian<quint32>(static_cast<quint32>(text.size()), bytes.data() + kMessageSize);
        bytes += text;
    }
    return bytes;
}

std::optional<Message> take(QByteArray &buffer)
{
    if (buffer.size() < kMessageSize)
        return std::nullopt;
    const quint32 number = qFromBigEndian<quint32>(buffer.constData());
    qsizetype size = kMessageSize;
    quint32 textBytes = 0;
    if (number & kTextFlag) {
        if (buffer.size() < kMessageSize + 4)
            return std::nullopt;
        textBytes = qFromBigEndian<quint32>(buffer.constData() + kMessageSize);
        if (textBytes > quint32(kMaxTextBytes)) {
            buffer.clear();
            return std::nullopt;
        }
        size += 4 + qsizetype(textBytes);
        // Nothing has been removed yet, so the next call starts again at the same front once more
        // bytes are in.
        if (buffer.size() < size)
            return std::nullopt;
    }
    Message message;
    message.message = number & ~kTextFlag;
    message.wParam = qFromBigEndian<qint64>(buffer.constData() + 4);
    message.lParam = qFromBigEndian<qint64>(buffer.constData() + 12);
    if (textBytes > 0)
        message.text = QString::fromUtf8(buffer.constData() + kMessageSize + 4, qsizetype(textBytes));
    buffer.remove(0, size);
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
    // An answer cut short reads as 0, just like a real answer of 0.
    return bytes.size() < kAnswerSize ? 0 : qFromBigEndian<qint64>(bytes.constData());
}

} // namespace WinMsgFrame
