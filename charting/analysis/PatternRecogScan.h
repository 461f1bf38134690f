#pragma once

#include "charting/analysis/PatternRecogCriteria.h"
#include "platform/runtime/RtError.h"

#include <QVariant>

#include <functional>
#include <memory>

class CVNDatabase;
class IRSChart;
class ReportGrid;
class IAnalysisWindows;
class clsChart;
class clsPatternInstance;

// The pattern recognizer's scan over a portfolio and its match rules; the catalogue itself is
// the chart model's (charting/chart/PatternRecog.h).
namespace PatternRecog {

// Refresh messages the Find scan sends.
constexpr int32_t RefreshPortfolios = 2;
constexpr int32_t RefreshCharts = 3;
// Report choices: Sort By and Include.
constexpr int32_t SortByChart = 1;
constexpr int32_t SortByPattern = 2;
constexpr int32_t IncludeAll = 1;
constexpr int32_t IncludeBullish = 2;
constexpr int32_t IncludeBearish = 3;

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

// The chart status report: one row per chart with its latest price pattern, last price and
// relative-strength state, in a new report grid handed to the windows (and to report). It has
// no error handler of its own: an error that ends it is answered, for the caller to report.
RtStatus ChartStatusReport(PatternRecogCriteria &criteria, CVNDatabase &facade,
                           IAnalysisWindows *windows,
                           std::shared_ptr<ReportGrid> *report = nullptr);
void InitReport(ReportGrid &grid);
// What the chart status report shows of one chart, worked out from its two chart models.
struct StatusRow
{
    bool included = false;                        // Include lets the chart in
    std::shared_ptr<clsPatternInstance> last;     // the latest price pattern, if any
    bool percent = false;                         // a bullish-percent chart: values in percent
    QVariant lastClose;
    int32_t rsState = -1;
    int32_t rsLastColumn = -1;                    // 1 X, 0 O, -1 no last-column pattern
    // Another program held the market average: the relative-strength cells stay empty.
    bool averageMissed = false;
};
// Searches both models for the report's patterns (the relative strength only when Include lets
// the chart in); touches no report, so a worker thread may call it.
StatusRow ReportRowValues(const PatternRecogCriteria &criteria, clsChart &priceChart, clsChart &rsChart,
                          double loadDate);
// Writes the chart's row into nextRow when it is included, and then advances nextRow.
void WriteReportRow(ReportGrid &grid, int32_t &nextRow, IRSChart &chart, const StatusRow &values);
// Writes the row of the chart at the cursor into nextRow when Include lets it in, and then
// advances nextRow; a chart that leftOut answers true for, once its values are worked out, gets
// no row.
void DoReportRow(ReportGrid &grid, int32_t &nextRow, const PatternRecogCriteria &criteria,
                 IRSChart &chart, clsChart &priceChart, clsChart &rsChart, double loadDate,
                 const std::function<bool(const StatusRow &)> &leftOut = {});

// Find mode to the scan, Report mode to the chart status report.
void Process(PatternRecogCriteria &criteria, CVNDatabase &facade, IAnalysisWindows *windows);

} // namespace PatternRecog
