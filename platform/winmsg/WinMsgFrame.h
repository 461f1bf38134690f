#pragma once

#include <QByteArray>

#include <cstdint>
#include <optional>

// The wire form of one message: number (32 bits) and both arguments (64 bits each), big-endian;
// the answer goes back as one 64-bit integer.
namespace WinMsgFrame {

constexpr int kMessageSize = 4 + 8 + 8;
constexpr int kAnswerSize = 8;

struct Message
{
    uint32_t message = 0;
    int64_t wParam = 0;
    int64_t lParam = 0;
};

QByteArray encode(const Message &message);
// Takes one whole message from the front of the buffer; nothing while it is incomplete.
std::optional<Message> take(QByteArray &buffer);
QByteArray encodeAnswer(int64_t answer);
int64_t decodeAnswer(const QByteArray &bytes);

} // namespace WinMsgFrame
