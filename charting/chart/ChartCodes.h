#pragma once

#include <cstdint>

// Reversal-boxes codes: the item data of the reversal choosers and the chart's own field.
namespace ReversalBoxesCode {
constexpr int32_t ChartsOwn = -2;       // the chart's row ("nReversalBoxes")
constexpr int32_t ProgramDefault = -1;  // the Options row, 3 when it has none
constexpr int32_t OneBox = 0;           // one-box reversal with the one-box column rule
constexpr int32_t DefaultWhenNone = 3;
} // namespace ReversalBoxesCode

// Data-series codes: which bars build a chart and which prices of each bar.
namespace DataSeriesCode {
constexpr int32_t WhateverAvailable = 0;    // High and Low; the Close when either is Null
constexpr int32_t DailyHighLow = 1;         // High and Low, never the Close
constexpr int32_t DailyClose = 2;
constexpr int32_t Weekly = 3;               // weekly bars, Close
constexpr int32_t Monthly = 4;              // monthly bars, Close
constexpr int32_t UseMainSeries = 5;        // relative-strength panes: the primary chart's code
// Language ids of the list texts.
constexpr int WhateverAvailableText = 662;
constexpr int DailyHighLowText = 663;
constexpr int DailyCloseText = 664;
constexpr int WeeklyText = 631;
constexpr int MonthlyText = 632;
constexpr int UseMainSeriesText = 1154;
} // namespace DataSeriesCode

// Box-setting types a chart asks for by its kind.
namespace ChartBoxSettingType {
constexpr int32_t Primary = 0;
constexpr int32_t RelativeStrength = 1;
constexpr int32_t BullishPercent = 2;
constexpr int32_t RelativeStrength2 = 4;
} // namespace ChartBoxSettingType
