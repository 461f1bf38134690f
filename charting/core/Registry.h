#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

// Raw values of the system registry, read by root, sub-key and value name. Linux has no
// registry: the stand-in is the INI file CorvaneRegistry.ini in the user's configuration
// folder, one section per root ("HKEY_CURRENT_USER"), keys "Sub\Key\ValueName" with "/" for
// "\". A value "dword:" followed by hexadecimal digits is a 32-bit number, "hex:" followed by
// hexadecimal bytes a binary value, anything else text.
namespace Registry {

inline constexpr uint32_t HKEY_CLASSES_ROOT = 0x80000000u;
inline constexpr uint32_t HKEY_CURRENT_USER = 0x80000001u;
inline constexpr uint32_t HKEY_LOCAL_MACHINE = 0x80000002u;
inline constexpr uint32_t HKEY_USERS = 0x80000003u;

inline constexpr int REG_SZ = 1;
inline constexpr int REG_BINARY = 3;
inline constexpr int REG_DWORD = 4;
inline constexpr int kValueBufferBytes = 1024;

// True when the value was read; value then holds its text form.
bool GetRegistryValue(uint32_t root, const QString &subKey, const QString &valueName, QString &value);
// No leading or trailing backslash and no two in a row; empty names the root itself.
bool ValidKeyName(const QString &subKey);

// The text form of the bytes the registry answered: a trailing NUL byte dropped; text as is;
// a number as "&h" and the bytes in hexadecimal from the last to the first; else empty.
QString valueText(int type, QByteArray bytes);

QString standInFilePath();

} // namespace Registry
