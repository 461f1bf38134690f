#pragma once

// Tables, columns and settings the data sources read and write, spelled as stored.
namespace DataSourceNames {

inline constexpr char16_t kCharts[] = u"Charts";
inline constexpr char16_t kDataDaily[] = u"DataDaily";
inline constexpr char16_t kPortfolio[] = u"Portfolio";

inline constexpr char16_t kChartId[] = u"nChartID";
inline constexpr char16_t kTCNo[] = u"nTCNo";
inline constexpr char16_t kABCode[] = u"sABCode";
inline constexpr char16_t kTEXTPath[] = u"sTEXTPath";
inline constexpr char16_t kCode[] = u"sCode";
inline constexpr char16_t kDirectDataSourceId[] = u"nDirectDataSourceID";

inline constexpr char16_t kPrimaryKey[] = u"PrimaryKey";
inline constexpr char16_t kDataDailyIdIndex[] = u"nDataDailyID";

inline constexpr char16_t kMSRootDir[] = u"sMSRootDir";
inline constexpr char16_t kTKHRootDir[] = u"sTKHRootDir";

// The guard around opening an outside source: "1" only while it opens.
inline constexpr char16_t kSettingsSection[] = u"DDS";
inline constexpr char16_t kInitialisingKey[] = u"Initialising";

} // namespace DataSourceNames
