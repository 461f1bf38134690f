#pragma once

#include <QString>

#include <cstdint>

// Message numbers for message names shared between programs: every program that asks for a
// name gets the same number, in the range 0xC000 to 0xFFFF, names compared without case.
namespace WinMsgNames {
uint32_t registerWindowMessage(const QString &name);
}
