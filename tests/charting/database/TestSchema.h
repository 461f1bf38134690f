/*
 * Creates empty tables in a database that a test has opened, by running one SQLite script and
 * handing its status back to the caller. No rows are inserted, so a test adds even the Options row
 * itself. The tables declare no foreign keys, so deleting a chart or portfolio leaves the rows
 * that refer to it in place.
 */
#pragma once

#include "platform/jet/JetDatabase.h"

#include <QString>

// The tables and columns the chart helpers and the clean-up read and write, laid out as the
// program's schema has them, for databases made inside a test.
inline RtStatus createTestSchema(JetDatabase &db)
{
    // JETTEXT is not a collation built into SQLite, so the connection must know it before the
    // script runs. The statements lack IF NOT EXISTS, so a second run on the same database fails.
    // DataDaily holds one row per chart and date, and its nDataDailyID is not generated: each
    // insert must supply a unique one.
    return db.executeScript(QStringLiteral(
        "CREATE TABLE Options (sngVersion REAL NOT NULL DEFAULT 419, nReversalBoxes INTEGER,"
        " nDirectDataSourceID INTEGER, nBullishPPortfolioID INTEGER);"
        "CREATE TABLE Charts (nChartID INTEGER PRIMARY KEY AUTOINCREMENT,"
        " sCode TEXT NOT NULL UNIQUE COLLATE JETTEXT, sChartName TEXT COLLATE JETTEXT,"
        " bBullishPChart INTEGER, nDirectDataSourceID INTEGER, bValid INTEGER, nMSDirID INTEGER);"
        "CREATE TABLE DataDaily (nDataDailyID INTEGER NOT NULL UNIQUE, nChartID INTEGER NOT NULL,"
        " dteData REAL NOT NULL, sngOpen REAL, sngHigh REAL, sngLow REAL, sngClose REAL,"
        " sngVolume REAL, PRIMARY KEY (nChartID, dteData)) WITHOUT ROWID;"
        "CREATE TABLE Portfolio (nPortfolioID INTEGER PRIMARY KEY AUTOINCREMENT,"
        " sName TEXT COLLATE JETTEXT, nBullishPChartID INTEGER, nRSBullishPChartID INTEGER,"
        " nDirectDataSourceID INTEGER,"
        " bValid INTEGER);"
        "CREATE TABLE PortfolioCharts (nPortfolioID INTEGER, nChartID INTEGER,"
        " PRIMARY KEY (nPortfolioID, nChartID));"
        "CREATE TABLE LinkedPortfolios (nPortfolioID INTEGER, nLinkedPortfolioID INTEGER,"
        " PRIMARY KEY (nPortfolioID, nLinkedPortfolioID));"
        "CREATE TABLE ChartInstance (nChartInstanceID INTEGER PRIMARY KEY AUTOINCREMENT,"
        " nChartID INTEGER);"
        "CREATE TABLE ChartLines (nChartLineID INTEGER PRIMARY KEY AUTOINCREMENT,"
        " nChartInstanceID INTEGER);"
        "CREATE TABLE ChartNotes (nChartNoteID INTEGER PRIMARY KEY AUTOINCREMENT, nChartID INTEGER,"
        " nRSChartID INTEGER, sNote TEXT);"
        "CREATE TABLE BullishPercentWeightings (nWeightingID INTEGER PRIMARY KEY AUTOINCREMENT,"
        " nPortfolioID INTEGER, nChartID INTEGER, sngWeighting REAL);"
        "CREATE TABLE MetastockDirectory (nMSDirID INTEGER PRIMARY KEY AUTOINCREMENT, sDir TEXT,"
        " nDirectDataSourceID INTEGER);"));
}
