#pragma once

// Settings the data sources keep outside the database (its names are in DBSchema).
namespace DataSourceNames {

// The guard around opening an outside source: "1" only while it opens.
inline constexpr char16_t kSettingsSection[] = u"DDS";
inline constexpr char16_t kInitialisingKey[] = u"Initialising";

} // namespace DataSourceNames
