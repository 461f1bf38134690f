#pragma once

#include <QString>

#include <cstdint>

class ImportLogWindow;
class JetDatabase;
class PortfolioListFile;

// What one block of a portfolio list file did to its portfolio.
struct PortfolioBlockCounts
{
    int32_t chartsAdded = 0;
    int32_t chartsRemoved = 0;
    int32_t linksAdded = 0;
    int32_t linksRemoved = 0;
    int32_t codesFound = 0;     // every line naming a known chart, repetitions included
    int32_t unknownCodes = 0;
};

// The portfolio store: finds, creates and fills portfolio rows of the own database outside the
// portfolio window, and imports portfolio list files. Procedures that name a database path open
// their own connection to that file for the one operation. Errors go to the central handler.
namespace Portfolio {

// The own-database portfolio of the name (without regard to case); with create, a new one when
// there is none, announced on the window's status line when a window is given. 0 when there is
// none, or when the procedure was left before the row was stored.
int32_t GetPortfolio(const QString &databasePath, const QString &name, bool create,
                     ImportLogWindow *window = nullptr);

// Adds an own-database portfolio through the caller's connection. 0 when the row was refused
// (a second portfolio of the name breaks the unique index) or not stored.
int32_t CreateNewPortfolio(JetDatabase &db, const QString &name);

// Adds the Charts row of a bullish-percent chart: the code unchanged, the first 150 characters
// of the name. The caller has checked the code. 0 when the row was not stored.
int32_t CreateBullishPChart(const QString &databasePath, const QString &code, const QString &name);

// Reads the member lines after a name line up to and including the separator that ends the
// block, adding 1 to lineCounter for each, and makes the portfolio's charts and linked
// portfolios exactly those the block names; the block's summary goes to the window's log.
void SavePortfolio(PortfolioListFile &file, const QString &databasePath, int32_t portfolioId,
                   const QString &portfolioName, int32_t &lineCounter, ImportLogWindow &window);

// Runs a whole portfolio list file, reporting to the window; the window stays with its log.
void ReadPortfolioFile(const QString &databasePath, const QString &path, ImportLogWindow &window);

// The log's summary line of one block.
QString blockSummary(const QString &portfolioName, const PortfolioBlockCounts &counts);

} // namespace Portfolio
