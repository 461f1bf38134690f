#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class CVNDatabase;

// The two reports of the last completed bullish-percent run as rows and columns: the detailed
// report of one bullish-percent chart (its members grouped by state, weighted when the portfolio
// has weights, the members the run left out named after the invalid ones) and the summary of
// every chart the run covered. The report window shows them.
namespace BullishPReport {

// One grid of a report: cells by row, all rows as wide as the column count.
struct Table
{
    QString caption;
    QStringList headers;            // the column headings; empty for the detailed report
    QList<QStringList> rows;
    QList<int> headingRows;         // 0-based rows drawn white on navy
    QList<int> totalRows;           // 0-based rows of the totals and the value worked from them
    QList<int> rightAlignedColumns; // 0-based
};

// The last completed run: its last date (a day number) and its selection code; nullopt when
// either setting is empty, the report is refused then (texts 414 and 415).
struct LastRun
{
    double date = 0;
    int32_t selection = 0;
};
std::optional<LastRun> lastRun();

// An entry of the detailed report's chart selector.
struct ChartEntry
{
    QString name;
    int32_t chartId = 0;
};
// The bullish-percent charts the selection covered, sorted by name.
QList<ChartEntry> LoadCombo(CVNDatabase &facade, int32_t selection);

// The detailed report of one bullish-percent chart, shown under its name.
Table LoadReport(CVNDatabase &facade, const ChartEntry &chart, double reportDate);

// The summary of every bullish-percent chart of the selection, unweighted.
Table LoadSummaryReport(CVNDatabase &facade, double reportDate, int32_t selection);

} // namespace BullishPReport
