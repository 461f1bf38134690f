/*
 * Answers reads of Windows registry values from an INI file in the user's configuration folder.
 * GetRegistryValue checks the key name, finds the root's section and the value, has storedBytes
 * turn the stored text into a type and raw bytes, and has valueText turn those into the text the
 * caller gets. The size limit applies to the raw bytes in between.
 */
#include "charting/core/Registry.h"

#include "charting/core/Errors.h"

#include <QDir>
#include <QSettings>

namespace {

QString rootName(uint32_t root)
{
    switch (root) {
    case Registry::HKEY_CLASSES_ROOT:
        return QStringLiteral("HKEY_CLASSES_ROOT");
    case Registry::HKEY_CURRENT_USER:
        return QStringLiteral("HKEY_CURRENT_USER");
    case Registry::HKEY_LOCAL_MACHINE:
        return QStringLiteral("HKEY_LOCAL_MACHINE");
    case Registry::HKEY_USERS:
        return QStringLiteral("HKEY_USERS");
    default:
        return {};
    }
}

// The stored text as the registry would answer it: type and raw bytes (text with its NUL,
// numbers little-endian).
std::optional<std::pair<int, QByteArray>> storedBytes(const QString &stored)
{
    if (stored.startsWith(QLatin1String("dword:"), Qt::CaseInsensitive)) {
        bool ok = false;
        const uint32_t v = stored.mid(6).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        QByteArray bytes(4, '\0');
        // Lowest byte first: dword:0000000a becomes 0A 00 00 00.
        for (int i = 0; i < 4; ++i)
            bytes[i] = char((v >> (8 * i)) & 0xFF);
        return std::make_pair(Registry::REG_DWORD, bytes);
    }
    if (stored.startsWith(QLatin1String("hex:"), Qt::CaseInsensitive)) {
        QString hex = stored.mid(4);
        hex.remove(u',');
        return std::make_pair(Registry::REG_BINARY, QByteArray::fromHex(hex.toLatin1()));
    }
    // The added NUL makes an empty text one byte long, so it counts as found rather than as no
    // data.
    return std::make_pair(Registry::REG_SZ, stored.toLocal8Bit() + '\0');
}

} // namespace

namespace Registry {

QString standInFilePath()
{
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    const QString root = xdg.isEmpty() ? QDir::home().filePath(QStringLiteral(".config"))
                                       : QString::fromLocal8Bit(xdg);
    return QDir(root).filePath(QStringLiteral("CorvaneRegistry.ini"));
}

bool ValidKeyName(const QString &subKey)
{
    ErrorScope err(QStringLiteral("Registry.ValidKeyName"));
    // An empty key is valid and stands for the root itself.
    if (subKey.isEmpty())
        return true;
    return !subKey.startsWith(u'\\') && !subKey.endsWith(u'\\')
        && !subKey.contains(QLatin1String("\\\\"));
}

QString valueText(int type, QByteArray bytes)
{
    // One trailing zero byte goes, whatever the type. For text it is the NUL; for a number it is
    // the top byte when that is zero, so 10 reads &h00000A while 0x12345678 keeps eight digits.
    if (!bytes.isEmpty() && bytes.back() == '\0')
        bytes.chop(1);
    if (type == REG_SZ)
        return QString::fromLocal8Bit(bytes);
    if (type == REG_DWORD) {
        QString text = QStringLiteral("&h");
        for (qsizetype i = bytes.size() - 1; i >= 0; --i)
            text += QString::number(uchar(bytes[i]), 16).toUpper().rightJustified(2, u'0');
        return text;
    }
    return {};
}

bool GetRegistryValue(uint32_t root, const QString &subKey, const QString &valueName, QString &value)
{
    if (!ValidKeyName(subKey))
        return false;
    const QString section = rootName(root);
    if (section.isEmpty())
        return false;
    QSettings store(standInFilePath(), QSettings::IniFormat);
    store.beginGroup(section);
    QString path = subKey;
    // QSettings separates groups with a slash, so Software\App is looked up as Software/App under
    // the root's section.
    path.replace(u'\\', u'/');
    const QString key = path.isEmpty() ? valueName : path + u'/' + valueName;
    if (!store.contains(key))
        return false;
    const auto answer = storedBytes(store.value(key).toString());
    if (!answer || answer->second.isEmpty() || answer->second.size() > kValueBufferBytes)
        return false;
    // value is written only here, so the caller's text survives a failed read.
    value = valueText(answer->first, answer->second);
    return true;
}

} // namespace Registry
