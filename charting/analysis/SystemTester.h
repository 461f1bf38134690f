#pragma once

#include "charting/analysis/SystemTesterResults.h"
#include "charting/analysis/SystemTesterTotals.h"
#include "charting/analysis/SystemTesterTrade.h"
#include "charting/chart/clsPattern.h"

#include <QString>

#include <memory>
#include <optional>

class CVNDatabase;
class IAnalysisWindows;
class ReportGrid;
class SystemTesterParameters;
class TradeCriteria;
class clsChart;

// The back test of a buy rule and a sell rule over the charts of a portfolio: the run, the
// signals of one chart, the trade evaluation and the System Tester Results report.
class SystemTester
{
public:
    // What a rule needs of the relative-strength chart before a signal counts.
    struct RSRequirement
    {
        bool state = false;      // a "Bullish" / "Bearish" pattern in its list
        bool lastColumn = false; // a "Last Entry is an X" / "... a O" pattern
        bool any() const { return state || lastColumn; }
    };

    // windows may be nullptr: no progress window and no report can then be shown.
    SystemTester(CVNDatabase &facade, IAnalysisWindows *windows = nullptr);

    // The run. With report set the results go into a new report grid (report()) and a
    // progress window is shown. nullopt when an error left the run.
    std::optional<SystemTesterResults> Calculate(TradeCriteria &buyRule, TradeCriteria &sellRule,
                                                 const SystemTesterParameters &parameters,
                                                 bool report, bool detailed);
    // The grid of the last run with a report.
    const std::shared_ptr<ReportGrid> &report() const { return m_report; }

    // One chart's signals, by date, with the closing record when positions are to be closed.
    static void GetTrades(TradeCriteria &buyRule, TradeCriteria &sellRule,
                          const PatternArray &pricePatterns, const PatternArray &rsPatterns,
                          const SystemTesterParameters &parameters, clsChart &priceChart,
                          clsChart &rsChart, double loadStart, bool rsCondition,
                          const RSRequirement &buyRequirement, const RSRequirement &sellRequirement,
                          SystemTesterTrades &trades);

    // The trade evaluation of one chart: pairs the signals into positions, values them, writes
    // the chart's report rows (grid may be nullptr without report) and adds to the grand
    // totals. Rewrites the buy flag of a closing record that closed positions.
    static void ProcessTrades(const SystemTesterParameters &parameters, bool report, bool detailed,
                              ReportGrid *grid, SystemTesterTrades &trades,
                              const QString &chartName, const QString &chartCode, int32_t &row,
                              SystemTesterTotals &grandTotals);

    // The report: caption and columns; the next row (the grid grows by 50 rows); the totals
    // block; the total-row style.
    static void InitReport(const SystemTesterParameters &parameters, bool detailed,
                           ReportGrid &grid);
    static int32_t NextRow(ReportGrid &grid, int32_t row);
    static void DisplayTotal(ReportGrid &grid, int32_t row, const SystemTesterTotals &totals,
                             bool detailed);
    static void SetTotalRowStyle(ReportGrid &grid, int32_t row);

private:
    // The report's fixed texts and formats, taken once for a run.
    struct RunTexts;
    static void processTrades(const SystemTesterParameters &parameters, bool report, bool detailed,
                              ReportGrid *grid, SystemTesterTrades &trades,
                              const QString &chartName, const QString &chartCode, int32_t &row,
                              SystemTesterTotals &grandTotals, const RunTexts &texts);
    static void displayTotal(ReportGrid &grid, int32_t row, const SystemTesterTotals &totals,
                             bool detailed, const RunTexts &texts);
    static void collectTrades(TradeCriteria &buyRule, TradeCriteria &sellRule,
                              const PatternArray &pricePatterns, const PatternArray &rsPatterns,
                              const SystemTesterParameters &parameters, clsChart &priceChart,
                              clsChart &rsChart, double loadStart, bool rsCondition,
                              const RSRequirement &buyRequirement,
                              const RSRequirement &sellRequirement, SystemTesterTrades &trades);
    static void evaluate(const SystemTesterParameters &parameters, bool report, bool detailed,
                         ReportGrid *grid, SystemTesterTrades &trades, const QString &chartName,
                         const QString &chartCode, int32_t &row, SystemTesterTotals &grandTotals,
                         const RunTexts &texts);

    CVNDatabase &m_facade;
    IAnalysisWindows *m_windows;
    std::shared_ptr<ReportGrid> m_report;
};
