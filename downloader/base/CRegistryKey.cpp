/*
 * Offers registry-style keys and typed values on top of INI files. The object holds just a root
 * and the path of the open key; each operation turns these into a file and group through locate
 * and opens its own QSettings for the duration of the call. Integers and strings are stored as
 * text, the other types as little-endian byte arrays, and the readers use the stored type and size
 * to decide whether a value fits. Choose the root before opening a key, since both Open and later
 * accesses resolve against it.
 */
#include "downloader/base/CRegistryKey.h"

#include "platform/runtime/AnsiText.h"
#include "platform/runtime/OleDate.h"
#include "platform/settings/SettingsStore.h"

#include <QSettings>
#include <QStringList>
#include <QtEndian>

#include <cstring>

namespace {

// Counted in characters, not bytes. WriteString and ReadString share it, so a text accepted for
// writing is not refused for its length when read.
constexpr int maxStringLength = 254;

QString rootName(CRegistryKey::Root root)
{
    switch (root) {
    case CRegistryKey::Root::ClassesRoot: return QStringLiteral("HKEY_CLASSES_ROOT");
    case CRegistryKey::Root::LocalMachine: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case CRegistryKey::Root::Users: return QStringLiteral("HKEY_USERS");
    default: return QStringLiteral("HKEY_CURRENT_USER");
    }
}

// Accepts both slash kinds and drops empty parts, so leading, doubled and trailing separators make
// no difference.
QStringList pathParts(const QString &path)
{
    QString normal = path;
    normal.replace(u'/', u'\\');
    return normal.split(u'\\', Qt::SkipEmptyParts);
}

// "General" is QSettings' own name for keys outside a group; keep a section of that name apart.
QString groupOf(const QStringList &parts)
{
    // Only the first part can clash, as it names the top-level group: General\Colors becomes
    // General_/Colors. The result is joined with the slash QSettings uses for nested groups.
    QStringList copy = parts;
    if (!copy.isEmpty() && copy.first().compare(QLatin1String("General"), Qt::CaseInsensitive) == 0)
        copy.first() = QStringLiteral("General_");
    return copy.join(u'/');
}

} // namespace

CRegistryKey::CRegistryKey() = default;

// The result of Open is dropped here; a caller that needs to know whether the key was there should
// use Open itself.
CRegistryKey::CRegistryKey(const QString &path, bool create)
{
    Open(path, create);
}

// No file stays open between calls, so closing just forgets the path and goes back to the current
// user.
void CRegistryKey::Close()
{
    m_path.clear();
    m_root = Root::CurrentUser;
}

// Refuses CurrentConfig and keeps the former root. The open path is not cleared, so after a change
// it refers to the same path under the new root.
bool CRegistryKey::SetRootKey(Root root)
{
    if (root == Root::CurrentConfig)
        return false;
    m_root = root;
    return true;
}

// For the current user, Software\Maker\Product\Window\Main leads to the settings file of Maker and
// Product with group Window/Main; with just the first three parts the group is empty, the top of
// that file. Other paths go to a file named after the root, with the whole path as group.
CRegistryKey::Location CRegistryKey::locate(const QString &path) const
{
    const QStringList parts = pathParts(path);
    // Software\<maker>\<product>\<section...> of the current user is the program's own settings file.
    if (m_root == Root::CurrentUser && parts.size() >= 3
        && parts.at(0).compare(QLatin1String("Software"), Qt::CaseInsensitive) == 0) {
        return {SettingsStore(parts.at(1), parts.at(2)).filePath(), groupOf(parts.mid(3))};
    }
    return {SettingsStore(QStringLiteral("Registry"), rootName(m_root)).filePath(), groupOf(parts)};
}

// An empty path selects the top of the root. When the key is missing and create is false, the key
// opened before stays in use. With create nothing is written yet: the group comes into being with
// its first value.
bool CRegistryKey::Open(const QString &path, bool create)
{
    if (path.isEmpty()) {
        m_path.clear();
        return true;
    }
    if (!create && !KeyExists(path))
        return false;
    m_path = path;
    return true;
}

bool CRegistryKey::CreateKey(const QString &path)
{
    m_path = path;
    return true;
}

// Takes a full path from the root, not one relative to the open key. An INI file keeps no empty
// groups, so a key exists once it holds a value or a subkey; an empty group means the file itself
// and counts as existing.
bool CRegistryKey::KeyExists(const QString &path) const
{
    const Location where = locate(path);
    QSettings settings(where.file, QSettings::IniFormat);
    if (where.group.isEmpty())
        return true;
    settings.beginGroup(where.group);
    return !settings.childKeys().isEmpty() || !settings.childGroups().isEmpty();
}

// A key that is already absent counts as deleted. One with subkeys is refused, and so is an empty
// group, which would stand for the whole file.
bool CRegistryKey::DeleteKey(const QString &path)
{
    if (!KeyExists(path))
        return true;
    const Location where = locate(path);
    QSettings settings(where.file, QSettings::IniFormat);
    settings.beginGroup(where.group);
    if (!settings.childGroups().isEmpty() || where.group.isEmpty())
        return false;
    // remove takes names relative to the current group, so the group must be left first or a
    // nested one of the same name would be looked up.
    settings.endGroup();
    settings.remove(where.group);
    // Writes the change out now, so that status() reports on this write.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

bool CRegistryKey::ValueExists(const QString &name) const
{
    const Location where = locate(m_path);
    QSettings settings(where.file, QSettings::IniFormat);
    settings.beginGroup(where.group);
    return settings.contains(name);
}

// Unlike DeleteKey, returns false when there was nothing to delete.
bool CRegistryKey::DeleteValue(const QString &name)
{
    const Location where = locate(m_path);
    QSettings settings(where.file, QSettings::IniFormat);
    settings.beginGroup(where.group);
    if (!settings.contains(name))
        return false;
    settings.remove(name);
    settings.sync();
    return true;
}

// Numbers from WriteInt are stored as text and therefore report TypeString; those from
// WriteValue32 report TypeBinary.
int CRegistryKey::GetValueType(const QString &name) const
{
    const Location where = locate(m_path);
    QSettings settings(where.file, QSettings::IniFormat);
    settings.beginGroup(where.group);
    const QVariant value = settings.value(name);
    if (!value.isValid())
        return TypeNone;
    return value.typeId() == QMetaType::QByteArray ? TypeBinary : TypeString;
}

// Gives -1 for a missing value. A text counts its encoded bytes plus one for the closing null, so
// abc has size 4; binary data counts as it is.
int CRegistryKey::GetValueSize(const QString &name) const
{
    const Location where = locate(m_path);
    QSettings settings(where.file, QSettings::IniFormat);
    settings.beginGroup(where.group);
    const QVariant value = settings.value(name);
    if (!value.isValid())
        return -1;
    if (value.typeId() == QMetaType::QByteArray)
        return int(value.toByteArray().size());
    return int(AnsiText::encode(value.toString()).size()) + 1;
}

// Counts direct subkeys; deeper levels are not included.
int CRegistryKey::GetSubKeyCount() const
{
    const Location where = locate(m_path);
    QSettings settings(where.file, QSettings::IniFormat);
    settings.beginGroup(where.group);
    return int(settings.childGroups().size());
}

int CRegistryKey::GetValueCount() const
{
    const Location where = locate(m_path);
    QSettings settings(where.file, QSettings::IniFormat);
    settings.beginGroup(where.group);
    return int(settings.childKeys().size());
}

QString CRegistryKey::ReadString(const QString &name, const QString &defaultText) const
{
    const Location where = locate(m_path);
    QSettings settings(where.file, QSettings::IniFormat);
    settings.beginGroup(where.group);
    const QVariant value = settings.value(name);
    // Binary values are no strings; a text longer than a setting's 254 characters is refused.
    if (!value.isValid() || value.typeId() == QMetaType::QByteArray)
        return defaultText;
    const QString text = value.toString();
    return text.size() > maxStringLength ? defaultText : text;
}

// A text over the limit is refused before the file is touched, so the former value stays.
bool CRegistryKey::WriteString(const QString &name, const QString &text)
{
    if (text.size() > maxStringLength)
        return false;
    const Location where = locate(m_path);
    QSettings settings(where.file, QSettings::IniFormat);
    settings.beginGroup(where.group);
    settings.setValue(name, text);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// Reads both stored forms of an integer: decimal text from WriteInt and bytes from WriteValue32.
// Text that is not wholly a number, apart from surrounding blanks, gives the default.
int CRegistryKey::ReadInt(const QString &name, int defaultValue) const
{
    const Location where = locate(m_path);
    QSettings settings(where.file, QSettings::IniFormat);
    settings.beginGroup(where.group);
    const QVariant value = settings.value(name);
    if (!value.isValid())
        return defaultValue;
    if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        if (bytes.size() > 4)
            return defaultValue;
        // Shorter data fills the low bytes and the rest stay zero: the bytes 01 02 read as 513.
        char buffer[4] = {0, 0, 0, 0};
        std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
        return qFromLittleEndian<qint32>(buffer);
    }
    bool ok = false;
    const int number = value.toString().trimmed().toInt(&ok);
    return ok ? number : defaultValue;
}

bool CRegistryKey::WriteInt(const QString &name, int value)
{
    const Location where = locate(m_path);
    QSettings settings(where.file, QSettings::IniFormat);
    settings.beginGroup(where.group);
    settings.setValue(name, QString::number(value));
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// found separates a missing or non-binary value from an empty byte array, which the returned data
// alone could not show.
QByteArray CRegistryKey::readBinary(const QString &name, bool &found) const
{
    const Location where = locate(m_path);
    QSettings settings(where.file, QSettings::IniFormat);
    settings.beginGroup(where.group);
    const QVariant value = settings.value(name);
    found = value.isValid() && value.typeId() == QMetaType::QByteArray;
    return found ? value.toByteArray() : QByteArray();
}

bool CRegistryKey::writeBinary(const QString &name, const QByteArray &data)
{
    const Location where = locate(m_path);
    QSettings settings(where.file, QSettings::IniFormat);
    settings.beginGroup(where.group);
    settings.setValue(name, data);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

// Fixes the byte order, so the stored value does not depend on the machine. ReadInt reads it back.
bool CRegistryKey::WriteValue32(const QString &name, int32_t value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian<qint32>(value, bytes.data());
    return writeBinary(name, bytes);
}

// Needs exactly 8 bytes of binary data; a number stored as text gives the default.
double CRegistryKey::ReadDouble(const QString &name, double defaultValue) const
{
    bool found = false;
    const QByteArray bytes = readBinary(name, found);
    if (!found || bytes.size() != 8)
        return defaultValue;
    return qFromLittleEndian<double>(bytes.constData());
}

bool CRegistryKey::WriteDouble(const QString &name, double value)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian<double>(value, bytes.data());
    return writeBinary(name, bytes);
}

// The 12 bytes are an OLE date as a double, then a 32-bit status at offset 8. A nonzero status
// means an invalid time was stored and returns a null QDateTime; the default is kept for a missing
// value or a wrong size.
QDateTime CRegistryKey::ReadDateTime(const QString &name, const QDateTime &defaultValue) const
{
    bool found = false;
    const QByteArray bytes = readBinary(name, found);
    if (!found || bytes.size() != 12)
        return defaultValue;
    const int status = qFromLittleEndian<qint32>(bytes.constData() + 8);
    if (status != 0)
        return QDateTime();
    return OleDate::toDateTime(qFromLittleEndian<double>(bytes.constData()));
}

// An invalid time is stored as date 0.0 with status 2, so ReadDateTime can tell it from a real
// date of 0.0.
bool CRegistryKey::WriteDateTime(const QString &name, const QDateTime &value)
{
    QByteArray bytes(12, '\0');
    qToLittleEndian<double>(value.isValid() ? OleDate::fromDateTime(value) : 0.0, bytes.data());
    qToLittleEndian<qint32>(value.isValid() ? 0 : 2, bytes.data() + 8);
    return writeBinary(name, bytes);
}

// The caller's buffer is changed only when exactly 8 bytes are found; on false it keeps its
// contents.
bool CRegistryKey::ReadBlock8(const QString &name, std::array<int32_t, 2> &buffer) const
{
    bool found = false;
    const QByteArray bytes = readBinary(name, found);
    if (!found || bytes.size() != 8)
        return false;
    for (int i = 0; i < 2; ++i)
        buffer[size_t(i)] = qFromLittleEndian<qint32>(bytes.constData() + 4 * i);
    return true;
}

bool CRegistryKey::WriteBlock8(const QString &name, const std::array<int32_t, 2> &data)
{
    QByteArray bytes(8, '\0');
    for (int i = 0; i < 2; ++i)
        qToLittleEndian<qint32>(data[size_t(i)], bytes.data() + 4 * i);
    return writeBinary(name, bytes);
}

// As ReadBlock8, for four integers at byte offsets 0, 4, 8 and 12.
bool CRegistryKey::ReadBlock16(const QString &name, std::array<int32_t, 4> &buffer) const
{
    bool found = false;
    const QByteArray bytes = readBinary(name, found);
    if (!found || bytes.size() != 16)
        return false;
    for (int i = 0; i < 4; ++i)
        buffer[size_t(i)] = qFromLittleEndian<qint32>(bytes.constData() + 4 * i);
    return true;
}

bool CRegistryKey::WriteBlock16(const QString &name, const std::array<int32_t, 4> &data)
{
    QByteArray bytes(16, '\0');
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<qint32>(data[size_t(i)], bytes.data() + 4 * i);
    return writeBinary(name, bytes);
}
