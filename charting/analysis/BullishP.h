#pragma once

#include "charting/chart/clsPattern.h"
#include "platform/runtime/RtError.h"

#include <QList>

#include <cstdint>
#include <vector>

class BullishPStorage;
class IBullishPWindows;
class JetDatabase;
class clsChart;

// The procedures of a bullish-percent calculation that stand apart from the run itself: the
// calculation dates, a member chart's states, the chart weights and the writing of a series.
// Dates are day numbers (whole days).
namespace BullishP {

// Selection codes of a run; a code of 0 or more names one bullish-percent chart.
constexpr int32_t kSelectAll = -1000000;
constexpr int32_t kSelectStandard = -1000001;
constexpr int32_t kSelectRelStrength = -1000002;

// The latest state a run stores for a member chart it left out (another program held its data,
// or its market average's): neither bullish, bearish nor without a signal, so the report names
// it apart and no count takes it in.
constexpr int32_t kLeftOutState = -2;

enum Frequency : int32_t { Daily = 1, Weekly = 2, Monthly = 3 };

// The calculation dates of the period, ascending. weekday counts Sunday as 1 (weekly only);
// dayOfMonth is 1 to 31 (monthly only). Unless quiet, an empty list is told through windows,
// which may be nullptr only when quiet.
QList<double> GenerateDates(double from, double to, int32_t frequency, int16_t weekday,
                            int16_t dayOfMonth, bool quiet, IBullishPWindows *windows);

// The portfolio cursor's field of the set's bullish-percent chart id: 3 for set 1, else 4.
int32_t GetPortfolioField(int32_t set);

// The chart's state on each date (1 bullish, 0 bearish, -1 none) for the set (1 standard, 2
// relative strength), judged by the set's signal patterns. chart is initialised for the set and
// bound to the chart's row; ignoreWeeks is the inactivity option in weeks. Touches no storage,
// so a worker thread may call it. inactiveAtEnd, when given, tells whether the chart is inactive
// on the last date (no price bar yet, or none within ignoreWeeks before it).
std::vector<int8_t> ChartStates(clsChart &chart, const QList<double> &dates, int32_t set,
                                const PatternArray &patterns, double loadStart, int32_t ignoreWeeks,
                                bool *inactiveAtEnd = nullptr);
// Stores the states under a new slot of the storage's current set and answers the slot (0 after
// an error); latestState is the state on the last date.
int32_t StoreChartStates(BullishPStorage &storage, int32_t chartId, const std::vector<int8_t> &states,
                         int32_t &latestState);

// Works out the chart's state on every date of the storage for its current set and stores
// them under a new slot. chart is initialised for the set and bound to the chart's row;
// ignoreWeeks is the inactivity option in weeks. Answers the slot (0 after an error) and
// gives the state on the last date in latestState.
int32_t CalculateBullishValue(BullishPStorage &storage, clsChart &chart, int32_t chartId,
                              double loadStart, int32_t ignoreWeeks, int32_t &latestState);

// The weights of the charts of the portfolio, one per chart id; false (weights untouched) when
// the portfolio has no stored weighting. Charts without one share what the others leave of 1.
bool GetPortfolioChartWeightings(JetDatabase &db, int32_t portfolioId,
                                 const std::vector<int32_t> &chartIds, std::vector<float> &weights);

// Writes the portfolio's series of the storage's current set into the bullish-percent chart:
// per date the weighted percentage of bullish members among those with a state. slots holds
// each member's slot in the current set, in the portfolio's order (0: no state).
void WriteBullishValue(JetDatabase &db, BullishPStorage &storage, int32_t portfolioId,
                       int32_t bullishPChartId, const std::vector<int32_t> &slots);

// Deletes the chart's price rows from one calendar day to another, both included.
void ClearExistingValues(JetDatabase &db, int32_t chartId, double from, double to);

} // namespace BullishP
