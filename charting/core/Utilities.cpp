#include "charting/core/Utilities.h"

#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/core/LogFile.h"
#include "charting/core/Registry.h"
#include "platform/runtime/Clock.h"

#include <QLocale>

namespace {

// The locale's long time without a time-zone name, which the program's stamps never carry.
QString longTimeFormat(const QLocale &locale)
{
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(u't');
    return format.trimmed();
}

// The locale's short date with a four-digit year, so stamps stay unambiguous.
QString shortDateFormat(const QLocale &locale)
{
    QString format = locale.dateFormat(QLocale::ShortFormat);
    if (!format.contains(QLatin1String("yyyy")))
        format.replace(QLatin1String("yy"), QLatin1String("yyyy"));
    return format;
}

} // namespace

namespace Utilities {

QString timeStamp()
{
    const QLocale locale;
    const QDateTime now = Clock::now();
    return locale.toString(now.date(), shortDateFormat(locale)) + u' '
        + locale.toString(now.time(), longTimeFormat(locale));
}

QString logPrefix()
{
    return timeStamp() + QStringLiteral(" V") + Errors::versionText() + QStringLiteral(" - ");
}

void PrintLogFileMessage(const QString &message)
{
    LogFile::WriteLogLine(logPrefix() + message);
}

void LogFileLocation(const QString &folder)
{
    LogFile::setLogFolder(folder);
}

void RegistryAppName(const QString &name)
{
    LogFile::setRegistryAppName(name);
}

void SetVersion(const QString &major, const QString &minor, const QString &revision)
{
    Errors::SetVersion(major, minor, revision);
}

void SetupLanguage(const QString &programFolder, const QString &languageCode)
{
    QString code = languageCode;
    Language::InitialiseLanguage(programFolder, code);
}

void AppName(const QString &name)
{
    Errors::AppName(name);
}

QString GetSettingGlobal(uint32_t root, const QString &subKey, const QString &valueName,
                         const QString &defaultValue)
{
    QString value;
    if (!Registry::GetRegistryValue(root, subKey, valueName, value))
        return defaultValue;
    return value;
}

} // namespace Utilities
