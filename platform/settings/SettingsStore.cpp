/*
 * Keeps text values in an INI file through QSettings. Each operation opens its own QSettings on
 * the file, and changes are written at the latest when that object is destroyed at the end of the
 * method. Names are first matched, letter case aside, to the spelling already stored. A section
 * must be entered before keyName is called, because keyName looks only in the group that is open.
 */
#include "platform/settings/SettingsStore.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace {

QString configRoot()
{
    const QByteArray xdg = qgetenv("XDG_CONFIG_HOME");
    if (!xdg.isEmpty())
        return QString::fromLocal8Bit(xdg);
    return QDir::home().filePath(QStringLiteral(".config"));
}

// "General" is QSettings' name for keys outside any group; keep a section of that name apart.
QString groupName(const QString &section)
{
    // Any spelling of the name, such as "general", is stored as General_; sections() turns that
    // back into General.
    return section.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0
        ? QStringLiteral("General_") : section;
}

// The registry compares section and key names without case: a name matches the spelling first
// written, so every reader and writer reaches the one value whatever case it uses.
QString existingName(const QStringList &names, const QString &name)
{
    // When stored names differ only in case, the first one listed wins; a name not found is used
    // as given.
    for (const QString &n : names) {
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return n;
    }
    return name;
}

void enterSection(QSettings &s, const QString &section)
{
    // childGroups lists the groups below the current one, so s must still be at the root here.
    s.beginGroup(existingName(s.childGroups(), groupName(section)));
}

QString keyName(const QSettings &s, const QString &key)
{
    // An exact match is taken first, and only then is case ignored: with Path stored, asking for
    // PATH gives Path.
    return s.contains(key) ? key : existingName(s.childKeys(), key);
}

} // namespace

SettingsStore::SettingsStore(QString organization, QString application)
    : m_organization(std::move(organization))
    , m_application(std::move(application))
{
}

SettingsStore SettingsStore::corvane()
{
    return SettingsStore(QString(), QStringLiteral("CorvaneAppV40"));
}

QString SettingsStore::filePath() const
{
    QDir dir(configRoot());
    // Organization A and application B give A/B.ini in the configuration folder; without an
    // organization the file is B.ini.
    if (!m_organization.isEmpty())
        return dir.filePath(m_organization + u'/' + m_application + QStringLiteral(".ini"));
    return dir.filePath(m_application + QStringLiteral(".ini"));
}

QString SettingsStore::value(const QString &section, const QString &key, const QString &defaultValue) const
{
    QSettings s(filePath(), QSettings::IniFormat);
    enterSection(s, section);
    const QVariant v = s.value(keyName(s, key));
    // The default stands in only for a missing key; a value stored as empty text is returned as
    // empty.
    return v.isValid() ? v.toString() : defaultValue;
}

bool SettingsStore::contains(const QString &section, const QString &key) const
{
    QSettings s(filePath(), QSettings::IniFormat);
    enterSection(s, section);
    return s.contains(keyName(s, key));
}

void SettingsStore::setValue(const QString &section, const QString &key, const QString &value)
{
    QSettings s(filePath(), QSettings::IniFormat);
    enterSection(s, section);
    s.setValue(keyName(s, key), value);
}

void SettingsStore::setValues(const QString &section, const QList<std::pair<QString, QString>> &values)
{
    QSettings s(filePath(), QSettings::IniFormat);
    enterSection(s, section);
    // keyName is asked anew for each pair, so it also sees keys set earlier in this loop: Path
    // followed by PATH leaves one key with the later value.
    for (const auto &[key, value] : values)
        s.setValue(keyName(s, key), value);
}

void SettingsStore::remove(const QString &section, const QString &key)
{
    QSettings s(filePath(), QSettings::IniFormat);
    enterSection(s, section);
    s.remove(keyName(s, key));
}

void SettingsStore::removeSection(const QString &section)
{
    QSettings s(filePath(), QSettings::IniFormat);
    // Stays at the root, where removing a group's name takes all the keys in it along.
    s.remove(existingName(s.childGroups(), groupName(section)));
}

QStringList SettingsStore::keys(const QString &section) const
{
    QSettings s(filePath(), QSettings::IniFormat);
    enterSection(s, section);
    return s.childKeys();
}

QStringList SettingsStore::sections() const
{
    QSettings s(filePath(), QSettings::IniFormat);
    QStringList groups = s.childGroups();
    for (QString &g : groups) {
        if (g == QLatin1String("General_"))
            g = QStringLiteral("General");
    }
    return groups;
}
