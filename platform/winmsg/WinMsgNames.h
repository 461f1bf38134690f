#pragma once

#include <QString>

#include <cstdint>

// Message numbers for message names shared between programs: every program that asks for a
// name gets the same number, in the range 0xC000 to 0xFFFF, names compared without case.
namespace WinMsgNames {
uint32_t registerWindowMessage(const QString &name);

// Where a receiving program's socket of this name lives: a name with a '/' is a path already;
// any other is put in the user's runtime folder, else the temporary folder, else /tmp, the first
// whose path leaves room for the socket (local socket paths are short). Sender and receiver
// started in one session find the same path.
QString socketPath(const QString &name);
}
