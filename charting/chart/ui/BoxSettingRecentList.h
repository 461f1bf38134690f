#pragma once

#include <QString>
#include <QStringList>

class clsBoxSetting;

// The recently used fixed box values and percentages, one list for the whole program, most
// recent first, in the per-user settings.
namespace BoxSettingRecentList {

inline constexpr char16_t kSection[] = u"BoxSettings";
inline constexpr char16_t kTotalItems[] = u"TotalItems";
inline constexpr char16_t kItem[] = u"Item";
constexpr int MaxItems = 20;

// The non-empty stored texts, in stored order or sorted by character code.
QStringList GetRecentBoxSettingList(bool vbSorted);
// Puts the text of a fixed box value or percentage at the front; grid papers and defaults are
// ignored. True when the text was not in the list before.
bool UpdateRecentBoxSettingList(const clsBoxSetting &setting, QString *addedText = nullptr);

} // namespace BoxSettingRecentList
