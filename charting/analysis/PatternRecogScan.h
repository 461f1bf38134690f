#pragma once

#include "charting/analysis/PatternRecogCriteria.h"

class CVNDatabase;
class IAnalysisWindows;
class clsChart;

// The pattern recognizer's scan over a portfolio and its match rules; the catalogue itself is
// the chart model's (charting/chart/PatternRecog.h).
namespace PatternRecog {

// Refresh messages the Find scan sends.
constexpr int32_t RefreshPortfolios = 2;
constexpr int32_t RefreshCharts = 3;

// The Find scan: the output portfolio's members become the matching charts. windows may be
// nullptr. Answers the number of matches.
int32_t Calculate(PatternRecogCriteria &criteria, CVNDatabase &facade, IAnalysisWindows *windows);

// The And / Or / RS Only rule for one chart; rsChart nullptr when no market average applies.
bool Match(const PatternRecogCriteria &criteria, clsChart &priceChart, clsChart *rsChart,
           double loadDate);

// Searches one chart model for one pattern list, from the load date and, when that is not
// settled, over the whole history.
bool MatchChart(clsChart &chart, const PatternRecogCriteria &criteria, const PatternArray &patterns,
                double loadDate, bool stateBased);

// The buy patterns marked as buy criteria, then the sell patterns marked not, ordered by
// PatternType. The marks are set on the objects given.
PatternArray GetCombinedPatterns(const PatternArray &buyPatterns, const PatternArray &sellPatterns);

// Find mode to the scan; report mode is the chart status report's (not built here).
void Process(PatternRecogCriteria &criteria, CVNDatabase &facade, IAnalysisWindows *windows);

} // namespace PatternRecog
