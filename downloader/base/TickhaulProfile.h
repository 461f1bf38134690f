#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

// The downloader's application profile: the settings of its maker's and product's key, one
// section per dialog or purpose, the member's name as the value name.
namespace TickhaulProfile {

inline constexpr char16_t MakerName[] = u"Ferrowtools";
inline constexpr char16_t ProductName[] = u"Tickhaul";
// Key path of the product below the current user, for CRegistryKey.
QString ProductKeyPath();

int GetProfileInt(const QString &section, const QString &entry, int defaultValue);
QString GetProfileString(const QString &section, const QString &entry, const QString &defaultValue = {});
void WriteProfileInt(const QString &section, const QString &entry, int value);
void WriteProfileString(const QString &section, const QString &entry, const QString &value);
// Several values of one section, written in one step.
void WriteProfileStrings(const QString &section, const QList<std::pair<QString, QString>> &values);
// The names of the section's values.
QStringList GetProfileEntries(const QString &section);

} // namespace TickhaulProfile
