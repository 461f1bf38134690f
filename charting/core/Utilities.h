#pragma once

#include <QString>

#include <cstdint>

// The start-up facade through which start-up hands the core its folder, names and version,
// and the time-stamped message lines of the session log.
namespace Utilities {

// "<date> <time> V<version> - <message>" as one log line.
void PrintLogFileMessage(const QString &message);
void LogFileLocation(const QString &folder);
void RegistryAppName(const QString &name);
void SetVersion(const QString &major, const QString &minor, const QString &revision);
// Loads the language table; its answer is not passed on.
void SetupLanguage(const QString &programFolder, const QString &languageCode);
void AppName(const QString &name);

// One raw value of the stand-in registry (see Registry.h); the default when it cannot be read.
QString GetSettingGlobal(uint32_t root, const QString &subKey, const QString &valueName,
                         const QString &defaultValue);

// The time stamp of log lines: the local date and time now, short date and long time of the
// user's locale, a blank between.
QString timeStamp();
// Time stamp, " V", version text and " - ": the start of every line the handler writes.
QString logPrefix();

} // namespace Utilities
