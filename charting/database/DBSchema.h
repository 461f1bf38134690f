/*
 * Gives the code that creates, upgrades and queries the database one spelling for each table,
 * column and index, in a namespace per table because many column names recur between tables. The
 * constants are plain strings that callers hand to the JetDdl functions or put into SQL, so a
 * wrong one compiles and shows only when the statement runs. Changing a value here renames nothing
 * in an existing database. CreateBaseSchema makes only some of the listed columns; the others
 * exist only once an upgrade step has added them.
 */
#pragma once

#include "platform/runtime/RtError.h"

#include <QString>

// A declaration is enough for the reference parameter below, so users of the names need not
// include the database class.
class JetDatabase;

// The names of the program database's tables, columns and Jet indexes, defined once. Columns
// that only the upgrade steps know (old and temporary ones) are listed with their tables.
namespace DBSchema {

// The extension is that of a Jet file, yet the base schema's trigger is written for SQLite and
// uses its sqlite_sequence table.
inline const QString DatabaseFileName = QStringLiteral("CVN.mdb");
// The schema version this program expects, as stored in Options.sngVersion.
constexpr float CurrentVersion = 420.0f;

// Jet index names shared by several tables.
inline const QString PrimaryKey = QStringLiteral("PrimaryKey");
inline const QString SecondaryKey = QStringLiteral("SecondaryKey");

namespace Charts {
// Pulling in two of these namespaces at once makes shared names such as Table or nChartID
// ambiguous, so code that works on two tables has to qualify them.
inline const QString Table = QStringLiteral("Charts");
// Counter and primary key. The same column name recurs in DataDaily, PortfolioCharts,
// ChartInstance, ChartNotes and BullishPercentWeightings. The base schema declares no relation
// between its tables, so deleting a chart row there does not take its bars or lines along; the
// deleting code has to.
inline const QString nChartID = QStringLiteral("nChartID");
// Part of the unique key together with sCode, so changing this flag can fail when another chart
// with the same code already has the new value.
inline const QString bDeleted = QStringLiteral("bDeleted");
inline const QString bIndex = QStringLiteral("bIndex");
inline const QString bPortfolio = QStringLiteral("bPortfolio");
inline const QString bPortfolio2 = QStringLiteral("bPortfolio2");
inline const QString bPortfolio3 = QStringLiteral("bPortfolio3");
inline const QString bDataEntry = QStringLiteral("bDataEntry");
// From here to nRS2RatioMultiplier, sCode is the only column the base schema creates; SQL that
// names one of the others fails on a database that has not been upgraded far enough.
inline const QString bBullishPChart = QStringLiteral("bBullishPChart");
inline const QString nBullishValue = QStringLiteral("nBullishValue");
inline const QString sNotes = QStringLiteral("sNotes");
inline const QString nMSDirID = QStringLiteral("nMSDirID");
inline const QString sMSSymbol = QStringLiteral("sMSSymbol");
inline const QString sMSPeriodicity = QStringLiteral("sMSPeriodicity");
inline const QString nMSInterval = QStringLiteral("nMSInterval");
inline const QString sMSCompOperator = QStringLiteral("sMSCompOperator");
inline const QString nMShSecurity = QStringLiteral("nMShSecurity");
// Text of at most 10 characters in the base schema. The same constant also names the index on this
// column alone.
inline const QString sCode = QStringLiteral("sCode");
inline const QString sMSChartName = QStringLiteral("sMSChartName");
inline const QString nDirectDataSourceID = QStringLiteral("nDirectDataSourceID");
inline const QString nTCNo = QStringLiteral("nTCNo");
inline const QString bValid = QStringLiteral("bValid");
inline const QString nBoxGridPaperID = QStringLiteral("nBoxGridPaperID");
inline const QString nBoxValue = QStringLiteral("nBoxValue");
inline const QString nBoxLogValue = QStringLiteral("nBoxLogValue");
inline const QString nRSBoxGridPaperID = QStringLiteral("nRSBoxGridPaperID");
inline const QString nRSBoxValue = QStringLiteral("nRSBoxValue");
inline const QString nRSBoxLogValue = QStringLiteral("nRSBoxLogValue");
inline const QString nReversalBoxes = QStringLiteral("nReversalBoxes");
inline const QString sABCode = QStringLiteral("sABCode");
inline const QString nRSBullishValue = QStringLiteral("nRSBullishValue");
inline const QString sTEXTPath = QStringLiteral("sTEXTPath");
inline const QString nRSMarketAverage = QStringLiteral("nRSMarketAverage");
inline const QString nRSRatioMultiplier = QStringLiteral("nRSRatioMultiplier");
inline const QString nRS2BoxGridPaperID = QStringLiteral("nRS2BoxGridPaperID");
inline const QString nRS2BoxValue = QStringLiteral("nRS2BoxValue");
inline const QString nRS2BoxLogValue = QStringLiteral("nRS2BoxLogValue");
inline const QString nRS2MarketAverage = QStringLiteral("nRS2MarketAverage");
inline const QString nRS2RatioMultiplier = QStringLiteral("nRS2RatioMultiplier");
// Text of 50 in the base schema and, unlike the code, free to repeat between charts. It too
// doubles as an index name.
inline const QString sChartName = QStringLiteral("sChartName");
inline const QString dblDataOffset = QStringLiteral("dblDataOffset");
// Only while an upgrade step runs.
inline const QString sCodeTemp = QStringLiteral("sCodeTemp");
inline const QString sChartNameTemp = QStringLiteral("sChartNameTemp");
// Jet indexes (besides PrimaryKey); sCode and sChartName share their column's name.
inline const QString CodeAndDeleted = QStringLiteral("CodeAndDeleted");
// Despite the order in the name, the index starts with bDeleted and then sChartName, as
// CodeAndDeleted does with sCode. It helps queries that fix bDeleted first.
inline const QString NameAndDeleted = QStringLiteral("NameAndDeleted");
// This index and the three after it are not made by CreateBaseSchema, so a database fresh from it
// lacks them.
inline const QString TCLookup = QStringLiteral("TCLookup");
inline const QString ABLookup = QStringLiteral("ABLookup");
inline const QString TEXTLookup = QStringLiteral("TEXTLookup");
inline const QString MetastockKey = QStringLiteral("MetastockKey");
} // namespace Charts

namespace DataDaily {
// The counter trigger spells this table and its columns out in its SQL text, so a changed constant
// has to be changed there as well.
inline const QString Table = QStringLiteral("DataDaily");
// Unique but not the primary key, which is chart and date. It is null for a moment when SQL adds a
// bar without an id, until the trigger sets it.
inline const QString nDataDailyID = QStringLiteral("nDataDailyID");
inline const QString nChartID = QStringLiteral("nChartID");
// Second half of the primary key after nChartID: a chart holds one bar per date value, and a
// second insert for the same value is refused, so a correction has to update or replace the bar.
inline const QString dteData = QStringLiteral("dteData");
// The prices are Single, about seven significant digits. A price such as 0.1 is not stored
// exactly, so comparing it for equality with a double 0.1 fails.
inline const QString sngHigh = QStringLiteral("sngHigh");
inline const QString sngLow = QStringLiteral("sngLow");
inline const QString sngClose = QStringLiteral("sngClose");
// The base table has only high, low and close; this column and the volume ones come with later
// steps.
inline const QString sngOpen = QStringLiteral("sngOpen");
inline const QString sngVolume = QStringLiteral("sngVolume");
// Not in the base table either, so it is found only in databases that are part of the way through
// the upgrades.
inline const QString nVolume = QStringLiteral("nVolume");   // before 415
// Gives a bar added by SQL without an id the next counter value.
inline const QString CounterTrigger = QStringLiteral("DataDaily.Counter");
} // namespace DataDaily

namespace ChartLines {
// The base table has five columns: nChartLineID, nChartID, nStartColumn, sngStartPrice and
// nPerpLen.
inline const QString Table = QStringLiteral("ChartLines");
inline const QString nChartLineID = QStringLiteral("nChartLineID");
inline const QString sngStartPrice = QStringLiteral("sngStartPrice");
inline const QString nPerpLen = QStringLiteral("nPerpLen");
inline const QString sngEndPrice = QStringLiteral("sngEndPrice");
inline const QString nColLen = QStringLiteral("nColLen");
inline const QString nColOffset = QStringLiteral("nColOffset");
inline const QString dteStart = QStringLiteral("dteStart");
// The nChartID below belongs to databases before 350, so SQL for the current version cannot get
// from a line to its chart through that column.
inline const QString nChartInstanceID = QStringLiteral("nChartInstanceID");
inline const QString sngThickness = QStringLiteral("sngThickness");
inline const QString nColour = QStringLiteral("nColour");
inline const QString nStyle = QStringLiteral("nStyle");
// Before 350.
inline const QString nChartID = QStringLiteral("nChartID");
inline const QString nStartColumn = QStringLiteral("nStartColumn");
// Unlike nChartID and nStartColumn, this column and those after it are missing from the base table
// as well, so they exist only between the step that adds them and 350.
inline const QString nEndColumn = QStringLiteral("nEndColumn");
inline const QString nGridPaperID = QStringLiteral("nGridPaperID");
inline const QString nReversalBoxes = QStringLiteral("nReversalBoxes");
inline const QString nBoxGridPaperID = QStringLiteral("nBoxGridPaperID");
inline const QString nBoxValue = QStringLiteral("nBoxValue");
inline const QString nBoxLogValue = QStringLiteral("nBoxLogValue");
} // namespace ChartLines

namespace GridIncrements {
// The insert of the Standard ladder names this table and its columns in its own SQL text, not
// through these constants.
inline const QString Table = QStringLiteral("GridIncrements");
// The whole primary key in the base schema, so the table can hold only one ladder there: a second
// one starting at 0 would clash with the row already at 0.
inline const QString sngLookupPoint = QStringLiteral("sngLookupPoint");
// Absent from the base table, where no row says which ladder it belongs to.
inline const QString nGridPaperID = QStringLiteral("nGridPaperID");
inline const QString nGridIncrementID = QStringLiteral("nGridIncrementID");
inline const QString sngGridIncrement = QStringLiteral("sngGridIncrement");
} // namespace GridIncrements

namespace GridPaper {
inline const QString Table = QStringLiteral("GridPaper");
inline const QString nGridPaperID = QStringLiteral("nGridPaperID");
inline const QString sName = QStringLiteral("sName");
inline const QString dblLogValue = QStringLiteral("dblLogValue");
} // namespace GridPaper

namespace Options {
// Missing from a base database, so code that looks up the version has to cope with there being no
// such table before it reads a row.
inline const QString Table = QStringLiteral("Options");
// Compared with CurrentVersion as a float. Whole numbers of this size, such as 420, are exact in
// single precision, so the stored value compares equal when read back.
inline const QString sngVersion = QStringLiteral("sngVersion");
inline const QString sMSRootDir = QStringLiteral("sMSRootDir");
inline const QString nBullishPPortfolioID = QStringLiteral("nBullishPPortfolioID");
inline const QString nDirectDataSourceID = QStringLiteral("nDirectDataSourceID");
inline const QString nBoxGridPaperID = QStringLiteral("nBoxGridPaperID");
inline const QString nBoxValue = QStringLiteral("nBoxValue");
inline const QString nBoxLogValue = QStringLiteral("nBoxLogValue");
inline const QString nRSBoxGridPaperID = QStringLiteral("nRSBoxGridPaperID");
inline const QString nRSBoxValue = QStringLiteral("nRSBoxValue");
inline const QString nRSBoxLogValue = QStringLiteral("nRSBoxLogValue");
// Charts has no columns with this prefix, and its nRS2Box columns have no counterpart here, so box
// settings cannot be copied between the two tables name for name.
inline const QString nBPBoxGridPaperID = QStringLiteral("nBPBoxGridPaperID");
inline const QString nBPBoxValue = QStringLiteral("nBPBoxValue");
inline const QString nBPBoxLogValue = QStringLiteral("nBPBoxLogValue");
inline const QString nReversalBoxes = QStringLiteral("nReversalBoxes");
inline const QString sTEXTPath = QStringLiteral("sTEXTPath");
inline const QString sTEXTDataFormat = QStringLiteral("sTEXTDataFormat");
inline const QString sAmiBrokerPath = QStringLiteral("sAmiBrokerPath");
inline const QString sTKHRootDir = QStringLiteral("sTKHRootDir");
inline const QString nTC2000Type = QStringLiteral("nTC2000Type");
} // namespace Options

namespace Portfolio {
inline const QString Table = QStringLiteral("Portfolio");
inline const QString nPortfolioID = QStringLiteral("nPortfolioID");
inline const QString sName = QStringLiteral("sName");
inline const QString nBullishPChartID = QStringLiteral("nBullishPChartID");
inline const QString bMSPortfolio = QStringLiteral("bMSPortfolio");
inline const QString nDirectDataSourceID = QStringLiteral("nDirectDataSourceID");
inline const QString bValid = QStringLiteral("bValid");
inline const QString nABTypeID = QStringLiteral("nABTypeID");
inline const QString nABPortfolioID = QStringLiteral("nABPortfolioID");
inline const QString nRSBullishPChartID = QStringLiteral("nRSBullishPChartID");
inline const QString bInvisible = QStringLiteral("bInvisible");
inline const QString sTEXTPath = QStringLiteral("sTEXTPath");
inline const QString sTEXTPathTemp = QStringLiteral("sTEXTPathTemp");   // only during 418
inline const QString sNameUnique = QStringLiteral("sNameUnique");       // before 350
inline const QString SourceAndName = QStringLiteral("SourceAndName");
// Charts has an index of the same name. An index is identified only together with its table, which
// is why JetDdl::createIndex takes both.
inline const QString TEXTLookup = QStringLiteral("TEXTLookup");
// The portfolio of all charts has this id in every database.
constexpr int AllChartsID = 1;
} // namespace Portfolio

namespace PortfolioCharts {
// No counter is listed for this table: a membership is addressed by its portfolio and chart ids
// together.
inline const QString Table = QStringLiteral("PortfolioCharts");
inline const QString nPortfolioID = QStringLiteral("nPortfolioID");
inline const QString nChartID = QStringLiteral("nChartID");
// Same text as the column constant above but a separate name, so changing one does not change the
// other.
inline const QString ChartIndex = QStringLiteral("nChartID");   // ours: the chart's memberships
} // namespace PortfolioCharts

namespace LinkedPortfolios {
inline const QString Table = QStringLiteral("LinkedPortfolios");
inline const QString nPortfolioID = QStringLiteral("nPortfolioID");
inline const QString nLinkedPortfolioID = QStringLiteral("nLinkedPortfolioID");
} // namespace LinkedPortfolios

namespace MetastockDirectory {
inline const QString Table = QStringLiteral("MetastockDirectory");
inline const QString nMSDirID = QStringLiteral("nMSDirID");
inline const QString sDir = QStringLiteral("sDir");
inline const QString nPortfolioID = QStringLiteral("nPortfolioID");
inline const QString nDirNo = QStringLiteral("nDirNo");
// DeleteRedundantData removes the folder rows that belong to other sources than the one in use.
inline const QString nDirectDataSourceID = QStringLiteral("nDirectDataSourceID");
inline const QString sDirUnique = QStringLiteral("sDirUnique");   // before 405
// Differs from sDirUnique only by the leading letter, and both are QStrings, so the compiler does
// not notice a mix-up.
inline const QString DirUnique = QStringLiteral("DirUnique");
} // namespace MetastockDirectory

namespace TC2000PortfolioTypes {
inline const QString Table = QStringLiteral("TC2000PortfolioTypes");
inline const QString nTC2000TypeID = QStringLiteral("nTC2000TypeID");
inline const QString sName = QStringLiteral("sName");
inline const QString bInclude = QStringLiteral("bInclude");
} // namespace TC2000PortfolioTypes

namespace ChartInstance {
inline const QString Table = QStringLiteral("ChartInstance");
inline const QString nChartInstanceID = QStringLiteral("nChartInstanceID");
inline const QString nChartID = QStringLiteral("nChartID");
inline const QString nBoxGridPaperID = QStringLiteral("nBoxGridPaperID");
inline const QString nBoxValue = QStringLiteral("nBoxValue");
inline const QString nBoxLogValue = QStringLiteral("nBoxLogValue");
inline const QString nReversalBoxes = QStringLiteral("nReversalBoxes");
// A second chart id beside nChartID, as in ChartNotes, so a search by nChartID alone does not find
// rows that name a chart only here.
inline const QString nRSChartID = QStringLiteral("nRSChartID");
inline const QString nRSRatioMultiplier = QStringLiteral("nRSRatioMultiplier");
inline const QString nDataSeries = QStringLiteral("nDataSeries");
inline const QString Lookup = QStringLiteral("Lookup");
} // namespace ChartInstance

namespace ChartNotes {
inline const QString Table = QStringLiteral("ChartNotes");
inline const QString nChartNoteID = QStringLiteral("nChartNoteID");
inline const QString nChartID = QStringLiteral("nChartID");
inline const QString nRSChartID = QStringLiteral("nRSChartID");
inline const QString dteNote = QStringLiteral("dteNote");
inline const QString nColOffset = QStringLiteral("nColOffset");
inline const QString dblValue = QStringLiteral("dblValue");
inline const QString sNote = QStringLiteral("sNote");
// Close in name to dteNote, as nPosColOffset is to nColOffset. They are separate columns, and
// swapping them still gives valid SQL.
inline const QString dtePosNote = QStringLiteral("dtePosNote");
inline const QString nPosColOffset = QStringLiteral("nPosColOffset");
inline const QString sngPosPrice = QStringLiteral("sngPosPrice");
inline const QString nWidth = QStringLiteral("nWidth");
inline const QString nHeight = QStringLiteral("nHeight");
// One letter short of Charts::Table; the two are not interchangeable.
inline const QString Chart = QStringLiteral("Chart");
} // namespace ChartNotes

namespace BullishPercentWeightings {
inline const QString Table = QStringLiteral("BullishPercentWeightings");
inline const QString nWeightingID = QStringLiteral("nWeightingID");
inline const QString nPortfolioID = QStringLiteral("nPortfolioID");
inline const QString nChartID = QStringLiteral("nChartID");
inline const QString sngWeighting = QStringLiteral("sngWeighting");
inline const QString PortfolioAndChart = QStringLiteral("PortfolioAndChart");
} // namespace BullishPercentWeightings

namespace MovingAverages {
// None of the columns listed here names a chart or a portfolio, so these rows are not tied to one.
inline const QString Table = QStringLiteral("MovingAverages");
inline const QString nMovingAverageID = QStringLiteral("nMovingAverageID");
inline const QString nType = QStringLiteral("nType");
inline const QString nBoxes = QStringLiteral("nBoxes");
// Spelled without the u, while ChartLines has nColour. Both must stay as they are, because they
// have to match the stored column names.
inline const QString nColor = QStringLiteral("nColor");
} // namespace MovingAverages

// The four tables every database holds before any upgrade (no Options table), with the
// "Standard" grid ladder. A new database is this schema brought forward by the upgrade chain.
RtStatus CreateBaseSchema(JetDatabase &db);

} // namespace DBSchema
