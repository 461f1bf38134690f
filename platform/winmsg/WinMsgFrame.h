#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

// The wire form of one message: number (32 bits) and both arguments (64 bits each), big-endian;
// the answer goes back as one 64-bit integer. A message may carry a text, as a global atom's
// name rides along with a window message: the number then has its top bit set and the fixed
// part is followed by the text's length (32 bits) and its UTF-8 bytes. Message numbers never
// reach the top bit, so a frame without a text reads as it always did.
namespace WinMsgFrame {

constexpr int kMessageSize = 4 + 8 + 8;
constexpr int kAnswerSize = 8;
constexpr uint32_t kTextFlag = 0x80000000u;
// Longer than any text the programs send; a frame claiming more is not waited for.
constexpr int kMaxTextBytes = 64 * 1024;

struct Message
{
    Message() = default;
    Message(uint32_t number, int64_t w, int64_t l, QString carried = {})
        : message(number), wParam(w), lParam(l), text(std::move(carried))
    {
    }

    uint32_t message = 0;
    int64_t wParam = 0;
    int64_t lParam = 0;
    QString text;
};

QByteArray encode(const Message &message);
// Takes one whole message from the front of the buffer; nothing while it is incomplete. A frame
// whose text length is out of range empties the buffer: nothing after it can be trusted.
std::optional<Message> take(QByteArray &buffer);
QByteArray encodeAnswer(int64_t answer);
int64_t decodeAnswer(const QByteArray &bytes);

} // namespace WinMsgFrame
