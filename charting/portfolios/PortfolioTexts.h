#pragma once

#include <QString>
#include <QStringList>

// The language-table ids of the portfolio store and the list file import, and their texts with
// the English wording as the default.
namespace PortfolioTexts {

constexpr int BullishPChartName = 546;    // [!Name]
constexpr int ImportUpdating = 547;       // "Updating Portfolios..."
constexpr int ImportPreparing = 548;      // "Preparing for the import, please wait..."
constexpr int ImportAborted = 549;        // "Operation Aborted!"
constexpr int ImportComplete = 550;       // "Operation Complete"
constexpr int PortfolioCreated = 551;     // [!Name]
constexpr int LinkedNotFound = 552;       // [!Name]
constexpr int Unchanged = 553;            // [!Name]
constexpr int UnchangedFound = 554;       // [!Count]
constexpr int UnchangedUnknown = 555;     // [!Count]
constexpr int DefaultCodePrefix = 849;    // "B%"
constexpr int Updated = 1039;             // [!Name]
constexpr int ChartsAdded = 1040;         // [!Count]
constexpr int ChartsRemoved = 1041;       // [!Count]
constexpr int LinksAdded = 1042;          // [!Count]
constexpr int LinksRemoved = 1043;        // [!Count]
constexpr int CodesFound = 1044;          // [!Count]
constexpr int CodesUnknown = 1045;        // [!Count]
constexpr int RSBullishPChartName = 1066; // [!Name]
constexpr int SelectedChartsAndLinks = 1221;   // [!Charts], [!Portfolios]
constexpr int SelectedCharts = 1222;           // [!Charts]

// The English text of an id of this list; empty for others.
QString english(int id);
// The text of the table, or the English text when the table lacks the id.
QString text(int id);
// The message of the table with its place-holders filled, numbered by first appearance; the
// English wording, filled the same way, when the table lacks the id.
QString message(int id, const QStringList &values);

} // namespace PortfolioTexts
