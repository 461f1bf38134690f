/*
 * Reads and writes the program's settings by section and entry name. Each access builds its own
 * store from the maker's and product's names, so no state is kept here between calls. Integers are
 * written as decimal text, which the string functions can read as well.
 */
#include "downloader/base/TickhaulProfile.h"

#include "platform/settings/SettingsStore.h"

namespace TickhaulProfile {

namespace {

SettingsStore store()
{
    return SettingsStore(QString::fromUtf16(MakerName), QString::fromUtf16(ProductName));
}

} // namespace

QString ProductKeyPath()
{
    return QStringLiteral("Software\\") + QString::fromUtf16(MakerName) + u'\\' + QString::fromUtf16(ProductName);
}

int GetProfileInt(const QString &section, const QString &entry, int defaultValue)
{
    bool ok = false;
    // Blanks around the number are accepted; text such as "12x" or a number too large for int
    // gives the default.
    const int value = store().value(section, entry).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

QString GetProfileString(const QString &section, const QString &entry, const QString &defaultValue)
{
    const SettingsStore settings = store();
    // Asking contains first lets a stored empty text come back as it is instead of the default.
    return settings.contains(section, entry) ? settings.value(section, entry) : defaultValue;
}

void WriteProfileInt(const QString &section, const QString &entry, int value)
{
    store().setValue(section, entry, QString::number(value));
}

void WriteProfileString(const QString &section, const QString &entry, const QString &value)
{
    store().setValue(section, entry, value);
}

void WriteProfileStrings(const QString &section, const QList<std::pair<QString, QString>> &values)
{
    store().setValues(section, values);
}

QStringList GetProfileEntries(const QString &section)
{
    return store().keys(section);
}

} // namespace TickhaulProfile
