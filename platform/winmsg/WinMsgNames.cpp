#include "platform/winmsg/WinMsgNames.h"

namespace WinMsgNames {

uint32_t registerWindowMessage(const QString &name)
{
    // FNV-1a over the upper-case UTF-8 name: stable across programs and runs.
    uint32_t hash = 2166136261u;
    for (const char byte : name.toUpper().toUtf8()) {
        hash ^= static_cast<uint8_t>(byte);
        hash *= 16777619u;
    }
    return 0xC000u + hash % 0x4000u;
}

} // namespace WinMsgNames
