#pragma once

#include <QString>

#include <cstdint>
#include <optional>

class JetDatabase;
class clsBoxSetting;

// What the chart toolbox keeps of one chart in its row of Charts: the three box settings, the
// reversal boxes and, where the options keep them with the chart, the market averages and
// ratio multipliers; and the chart's notes text.
namespace ChartSettingsStore {

struct Settings
{
    const clsBoxSetting *boxSetting = nullptr;
    const clsBoxSetting *rsBoxSetting[2] = {nullptr, nullptr};
    int32_t reversalBoxes = -1;                            // -1: Null (the default entry)
    std::optional<int32_t> rsMarketAverage[2];             // written only when given
    std::optional<int32_t> rsRatioMultiplier[2];           // written only when given
};

// Writes the settings into the chart's row; a bullish-percent row keeps its relative-strength
// box columns. False when there is no such row or the write failed (reported).
bool Save(JetDatabase &db, int32_t chartId, const Settings &settings);

// The notes are stored exactly as typed, bound rather than pasted into the statement.
bool SaveNotes(JetDatabase &db, int32_t chartId, const QString &notes);
// The row's notes; empty for no row or Null.
QString ReadNotes(JetDatabase &db, int32_t chartId);

} // namespace ChartSettingsStore
