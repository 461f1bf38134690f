/*
 * Drives the schema upgrades of a charting database on real files in a test environment and
 * compares the tables, seeded rows and stamps with literal expectations. A test brings a database
 * to an old stamp with makeBase or makeAt, plants awkward rows with exec, calls
 * DBUpdates::DBUpdates, and reads the outcome through rows, scalar or version. The helpers share
 * only the path and open their own connections, so a test sees what was really written to the
 * file. Reported errors collect in m_errors. The step table near the end makes the steps fail one
 * by one, to check that a failed step is undone and can run again.
 */
#include "charting/database/DBSchema.h"
#include "charting/database/DBUpdates.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetDdl.h"
#include "platform/jet/JetStatement.h"
#include "platform/settings/SettingsStore.h"

#include "tests/charting/database/ScriptedErrors.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QMap>

#include <gtest/gtest.h>

namespace {

using DBUpdates::UpgradeResult;

// gtest builds a new fixture for each test, so no test sees another's environment or error
// reports. Within one test the path stays the same, which is why tests that need a second database
// remove the file first.
class DBUpdatesTest : public ::testing::Test
{
protected:
    QString path() const { return QDir(m_env.programDir()).filePath(DBSchema::DatabaseFileName); }

    // A database of the first schema, before any upgrade.
    void makeBase()
    {
        JetDatabase db;
        // The result converts to true on failure, hence ASSERT_FALSE. A failed ASSERT leaves only
        // this helper, and the calling test carries on.
        ASSERT_FALSE(db.create(path()));
        ASSERT_FALSE(DBSchema::CreateBaseSchema(db));
    }
    // A database brought up to an old stamp, as the program of that version left it.
    void makeAt(float version)
    {
        makeBase();
        // The second argument is the stamp at which the chain stops. The result must be Upgraded,
        // so at least one step has to lie between the base schema and that stamp; the base schema
        // itself needs makeBase.
        ASSERT_EQ(DBUpdates::DBUpdates(path(), version), UpgradeResult::Upgraded);
    }
    void exec(const QString &sql, const QVariantList &values = {})
    {
        JetDatabase db;
        ASSERT_FALSE(db.open(path()));
        const RtStatus status = db.execute(sql, values);
        // The statement is added to the message because one test runs many of them and the line
        // reported is this one, not the caller's.
        ASSERT_FALSE(status) << status->description.toStdString() << " in " << sql.toStdString();
    }
    QList<QVariantList> rows(const QString &sql, const QVariantList &values = {})
    {
        JetDatabase db;
        // EXPECT rather than ASSERT, since gtest allows ASSERT only in functions that return void.
        EXPECT_FALSE(db.open(path()));
        JetStatement s(db, sql);
        s.bindAll(values);
        QList<QVariantList> result;
        // next() ends the loop at the last row and also on an error, so the status is checked
        // afterwards. Without that check a broken query would look like an empty table.
        while (s.next()) {
            QVariantList row;
            for (int i = 0; i < s.columnCount(); ++i)
                row.append(s.column(i));
            result.append(row);
        }
        EXPECT_FALSE(s.status()) << sql.toStdString();
        return result;
    }
    QVariant scalar(const QString &sql, const QVariantList &values = {})
    {
        const auto r = rows(sql, values);
        // No row gives an invalid QVariant, whose toInt() is 0. A count query returns a row in any
        // case, so a 0 from it is a real count.
        return r.isEmpty() ? QVariant() : r.first().first();
    }
    float version()
    {
        JetDatabase db;
        EXPECT_FALSE(db.open(path()));
        // A database without a readable stamp gives -1, which no test expects, so the comparison
        // fails with a visible value.
        return DBUpdates::ReadVersion(db).value_or(-1.0f);
    }
    // Schema and every row, to show that nothing changed.
    QString snapshot()
    {
        QString text;
        for (const QVariantList &r : rows(QStringLiteral("SELECT type, name, sql FROM sqlite_master ORDER BY name")))
            text += r.at(0).toString() + QLatin1Char(' ') + r.at(1).toString() + QLatin1Char(' ') + r.at(2).toString() + QLatin1Char('\n');
        // A table name cannot be bound as a parameter, so it goes into the inner query as a quoted
        // identifier.
        for (const QVariantList &t : rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name"))) {
            QStringList lines;
            for (const QVariantList &r : rows(QStringLiteral("SELECT * FROM \"%1\"").arg(t.first().toString()))) {
                QStringList cells;
                // Null gets its own spelling, because toString() would make it the same as an
                // empty string and a change from one to the other would go unseen.
                for (const QVariant &v : r)
                    cells.append(v.isNull() ? QStringLiteral("<null>") : v.toString());
                lines.append(t.first().toString() + QLatin1String(": ") + cells.join(QLatin1Char('|')));
            }
            // The rows are read without ORDER BY and a rollback or rebuild might return them
            // differently, so the lines are sorted as text before they are compared.
            lines.sort();
            text += lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
        }
        return text;
    }

    // Declared before m_errors, so it is constructed first and destroyed last.
    TestEnvironment m_env;
    // Answers reported errors with Abort and keeps them in reports, where tests look for the
    // location or for an empty list.
    ScriptedErrors m_errors{ErrorAction::Abort};
};

// Columns as "name TYPE" and indexes as "name [unique] (columns)", per table.
struct TableShape { const char *table, *columns, *indexes; };

// The lists must be in the order that QStringList::sort gives, which goes by character code:
// digits, then capitals, then small letters. So nRS2BoxValue comes before nRSBoxValue, and
// nRSRatioMultiplier before nReversalBoxes. A column or index added out of order fails the test
// even when the schema is right. The order of the tables does not matter, as both sides are
// sorted. Index names are given without their table prefix.
const TableShape schemaAt420[] = {
    {"Charts",
     "bBullishPChart BOOLEAN,bDataEntry BOOLEAN,bDeleted BOOLEAN,bIndex BOOLEAN,bPortfolio BOOLEAN,"
     "bPortfolio2 BOOLEAN,bPortfolio3 BOOLEAN,bValid BOOLEAN,dblDataOffset DOUBLE,nBoxGridPaperID INTEGER,"
     "nBoxLogValue INTEGER,nBoxValue INTEGER,nBullishValue SMALLINT,nChartID INTEGER,nDirectDataSourceID INTEGER,"
     "nMSDirID INTEGER,nMSInterval INTEGER,nMShSecurity INTEGER,nRS2BoxGridPaperID INTEGER,nRS2BoxLogValue INTEGER,"
     "nRS2BoxValue INTEGER,nRS2MarketAverage INTEGER,nRS2RatioMultiplier INTEGER,nRSBoxGridPaperID INTEGER,"
     "nRSBoxLogValue INTEGER,nRSBoxValue INTEGER,nRSBullishValue SMALLINT,nRSMarketAverage INTEGER,"
     "nRSRatioMultiplier INTEGER,nReversalBoxes TINYINT,nTCNo INTEGER,sABCode VARCHAR(15),sChartName VARCHAR(150),"
     "sCode VARCHAR(20),sMSChartName VARCHAR(100),sMSCompOperator VARCHAR(1),sMSPeriodicity VARCHAR(1),"
     "sMSSymbol VARCHAR(15),sNotes TEXT,sTEXTPath VARCHAR(4096)",
     "ABLookup unique (nDirectDataSourceID,sABCode);"
     "MetastockKey unique (nDirectDataSourceID,nMSDirID,sMSSymbol,sMSPeriodicity,nMSInterval,sMSCompOperator);"
     "TCLookup unique (nDirectDataSourceID,nTCNo);"
     "TEXTLookup unique (nDirectDataSourceID,sTEXTPath);nMSDirID (nMSDirID);sChartName (sChartName);sCode unique (sCode)"},
    {"DataDaily",
     "dteData DATETIME,nChartID INTEGER,nDataDailyID COUNTER,sngClose FLOAT,sngHigh FLOAT,sngLow FLOAT,sngOpen FLOAT,"
     "sngVolume FLOAT",
     "nDataDailyID unique (nDataDailyID)"},
    {"ChartLines",
     "dteStart DATETIME,nChartInstanceID INTEGER,nChartLineID INTEGER,nColLen INTEGER,nColOffset INTEGER,nColour INTEGER,"
     "nPerpLen INTEGER,nStyle TINYINT,sngEndPrice FLOAT,sngStartPrice FLOAT,sngThickness FLOAT",
     "nChartInstanceID (nChartInstanceID)"},
    {"GridIncrements", "nGridIncrementID INTEGER,nGridPaperID INTEGER,sngGridIncrement DOUBLE,sngLookupPoint FLOAT",
     "SecondaryKey unique (nGridPaperID,sngLookupPoint)"},
    {"GridPaper", "dblLogValue DOUBLE,nGridPaperID INTEGER,sName VARCHAR(100)", ""},
    {"Options",
     "nBPBoxGridPaperID INTEGER,nBPBoxLogValue INTEGER,nBPBoxValue INTEGER,nBoxGridPaperID INTEGER,nBoxLogValue INTEGER,"
     "nBoxValue INTEGER,nBullishPPortfolioID INTEGER,nDirectDataSourceID INTEGER,nRSBoxGridPaperID INTEGER,"
     "nRSBoxLogValue INTEGER,nRSBoxValue INTEGER,nReversalBoxes TINYINT,nTC2000Type INTEGER,sAmiBrokerPath VARCHAR(250),"
     "sMSRootDir VARCHAR(255),sTEXTDataFormat VARCHAR(50),sTEXTPath VARCHAR(4096),sTKHRootDir VARCHAR(255),"
     "sngVersion FLOAT",
     ""},
    {"Portfolio",
     "bInvisible BOOLEAN,bMSPortfolio BOOLEAN,bValid BOOLEAN,nABPortfolioID INTEGER,nABTypeID INTEGER,"
     "nBullishPChartID INTEGER,nDirectDataSourceID INTEGER,nPortfolioID INTEGER,nRSBullishPChartID INTEGER,"
     "sName VARCHAR(200),sTEXTPath VARCHAR(4096)",
     "SourceAndName unique (nDirectDataSourceID,sName);TEXTLookup unique (nDirectDataSourceID,sTEXTPath)"},
    {"PortfolioCharts", "nChartID INTEGER,nPortfolioID INTEGER", "nChartID (nChartID)"},
    {"LinkedPortfolios", "nLinkedPortfolioID INTEGER,nPortfolioID INTEGER", ""},
    {"MetastockDirectory", "nDirNo TINYINT,nDirectDataSourceID INTEGER,nMSDirID INTEGER,nPortfolioID INTEGER,sDir VARCHAR(250)",
     "DirUnique unique (nDirectDataSourceID,sDir)"},
    {"TC2000PortfolioTypes", "bInclude BOOLEAN,nTC2000TypeID INTEGER,sName VARCHAR(100)", ""},
    {"ChartInstance",
     "nBoxGridPaperID INTEGER,nBoxLogValue INTEGER,nBoxValue INTEGER,nChartID INTEGER,nChartInstanceID INTEGER,"
     "nDataSeries TINYINT,nRSChartID INTEGER,nRSRatioMultiplier INTEGER,nReversalBoxes SMALLINT",
     "Lookup (nChartID,nBoxGridPaperID,nBoxValue,nBoxLogValue,nReversalBoxes,nRSChartID,nRSRatioMultiplier,nDataSeries)"},
    {"ChartNotes",
     "dblValue DOUBLE,dteNote DATETIME,dtePosNote DATETIME,nChartID INTEGER,nChartNoteID INTEGER,nColOffset INTEGER,"
     "nHeight INTEGER,nPosColOffset INTEGER,nRSChartID INTEGER,nWidth INTEGER,sNote TEXT,sngPosPrice FLOAT",
     "Chart (nChartID,nRSChartID)"},
    {"BullishPercentWeightings", "nChartID INTEGER,nPortfolioID INTEGER,nWeightingID INTEGER,sngWeighting FLOAT",
     "PortfolioAndChart (nPortfolioID,nChartID)"},
    {"MovingAverages", "nBoxes INTEGER,nColor INTEGER,nMovingAverageID INTEGER,nType INTEGER", ""},
};

// Checks a new database against schemaAt420 by asking SQLite's own catalogue, then the seeded
// rows, then a few inserts that the keys and types must accept.
TEST_F(DBUpdatesTest, NewDatabaseHasEveryTableColumnAndIndexAt420)
{
    QString error;
    ASSERT_TRUE(DBUpdates::CreateDatabase(path(), &error)) << error.toStdString();
    EXPECT_EQ(version(), 420.0f);
    QStringList expectedTables;
    for (const TableShape &shape : schemaAt420)
        expectedTables.append(QString::fromLatin1(shape.table));
    JetDatabase db;
    ASSERT_FALSE(db.open(path()));
    QStringList tables = db.tableNames();
    tables.sort();
    expectedTables.sort();
    // Comparing whole lists also catches a table that should not be there, which a loop over the
    // expected tables would miss.
    EXPECT_EQ(tables, expectedTables);
    for (const TableShape &shape : schemaAt420) {
        const QString table = QString::fromLatin1(shape.table);
        SCOPED_TRACE(shape.table);
        QStringList columns;
        for (const QVariantList &r : rows(QStringLiteral("SELECT name, type FROM pragma_table_info(?)"), {table}))
            columns.append(r.at(0).toString() + QLatin1Char(' ') + r.at(1).toString());
        columns.sort();
        EXPECT_EQ(columns.join(QLatin1Char(',')), QString::fromLatin1(shape.columns));
        QStringList indexes;
        // Origin 'c' keeps the indexes made by CREATE INDEX and leaves out those that SQLite makes
        // itself for primary keys and unique constraints.
        for (const QVariantList &r : rows(QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list(?) WHERE origin = 'c'"), {table})) {
            QStringList cols;
            // The order of columns within an index is part of its meaning, so they are read by
            // seqno and not sorted.
            for (const QVariantList &c : rows(QStringLiteral("SELECT name FROM pragma_index_info(?) ORDER BY seqno"), {r.at(0)}))
                cols.append(c.first().toString());
            // Drops the table name and one separator from the stored index name. For Charts that
            // is 6 + 1 = 7 characters, so what remains is a name such as sCode.
            indexes.append(r.at(0).toString().mid(table.size() + 1) + (r.at(1).toInt() ? QStringLiteral(" unique (") : QStringLiteral(" (")) + cols.join(QLatin1Char(',')) + QLatin1Char(')'));
        }
        indexes.sort();
        EXPECT_EQ(indexes.join(QLatin1Char(';')), QString::fromLatin1(shape.indexes));
        // Compares two truth values: Options must have no primary key, and the other tables must
        // have one.
        EXPECT_EQ(JetDdl::primaryKey(db, table).isEmpty(), table == QLatin1String("Options"));
    }
    // The key is the chart and the date, in that order. nDataDailyID is a separate counter with a
    // unique index of its own.
    EXPECT_EQ(JetDdl::primaryKey(db, QStringLiteral("DataDaily")), (QStringList{QStringLiteral("nChartID"), QStringLiteral("dteData")}));

    // The seeded rows.
    EXPECT_EQ(rows(QStringLiteral("SELECT nGridPaperID, sName FROM GridPaper ORDER BY 1")),
              (QList<QVariantList>{{1, QStringLiteral("Standard")}, {2, QStringLiteral("Penny Shares")}, {4, QStringLiteral("Bullish %")}}));
    EXPECT_EQ(rows(QStringLiteral("SELECT sngLookupPoint, sngGridIncrement FROM GridIncrements WHERE nGridPaperID = 1 ORDER BY 1")),
              (QList<QVariantList>{{0.0, 0.25}, {5.0, 0.5}, {20.0, 1.0}, {100.0, 2.0}, {200.0, 4.0}}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM GridIncrements WHERE nGridPaperID = 2")).toInt(), 18);
    // The second ladder has 18 rows but none at 200, although the first ladder has a row there.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM GridIncrements WHERE nGridPaperID = 2 AND sngLookupPoint = 200")).toInt(), 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT sngLookupPoint, sngGridIncrement FROM GridIncrements WHERE nGridPaperID = 4")),
              (QList<QVariantList>{{0.0, 2.0}}));
    EXPECT_EQ(rows(QStringLiteral("SELECT nPortfolioID, sName, nDirectDataSourceID FROM Portfolio ORDER BY 1")),
              (QList<QVariantList>{{1, QStringLiteral("All Charts"), 0}, {2, QStringLiteral("Indices"), 0}, {3, QStringLiteral("Bullish % Charts"), 0}}));
    // Options holds a single row. Its nBoxLogValue is Null, not 0, because the default box comes
    // from grid paper 1.
    EXPECT_EQ(rows(QStringLiteral("SELECT nBullishPPortfolioID, nDirectDataSourceID, nBoxGridPaperID, nBoxLogValue, nRSBoxGridPaperID,"
                                  " nBPBoxGridPaperID, nReversalBoxes, sTKHRootDir FROM Options")),
              (QList<QVariantList>{{3, 0, 1, QVariant(), 1, 4, 3, QStringLiteral("~/MetaStock/")}}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM TC2000PortfolioTypes WHERE bInclude = 1")).toInt(), 9);
    EXPECT_EQ(scalar(QStringLiteral("SELECT sName FROM TC2000PortfolioTypes WHERE nTC2000TypeID = 8")).toString(),
              QStringLiteral("Worden Brothers Maintained Lists"));
    // Creation also writes a setting outside the database. Its 4 is the ID of the "Bullish %"
    // paper seeded above, the same as nBPBoxGridPaperID in Options, so the three have to change
    // together.
    EXPECT_EQ(SettingsStore::corvane().value(QStringLiteral("ChartOptions"), QStringLiteral("GridPaperBullishPDefault")), QStringLiteral("4"));

    // Unique keys with a Null member admit any number of rows.
    exec(QStringLiteral("INSERT INTO Charts (sCode, nDirectDataSourceID) VALUES ('A', 0), ('B', 0)"));
    // 16777217 is 2^24 + 1, the first whole number that a 32-bit float cannot hold, so it comes
    // back intact only if nothing narrows the column to one. No nDataDailyID is given, and the
    // rows must receive 1 and 2.
    exec(QStringLiteral("INSERT INTO DataDaily (nChartID, dteData, sngVolume) VALUES (1, 40000, 16777217), (1, 40001, NULL)"));
    EXPECT_EQ(rows(QStringLiteral("SELECT nDataDailyID, sngVolume FROM DataDaily ORDER BY dteData")),
              (QList<QVariantList>{{1, 16777217.0}, {2, QVariant()}}));
    // The stamp is already the latest, so a second run has nothing to do.
    EXPECT_EQ(DBUpdates::DBUpdates(path()), UpgradeResult::Current);
}

// Runs the whole chain on the first schema, with charts picked so that their codes clash or are
// missing.
TEST_F(DBUpdatesTest, FirstSchemaGetsCodesNamesLaddersAndPortfolios)
{
    makeBase();
    // Codes that clash or are missing fall back to the chart's ID. Chart 3 would become "3", but
    // chart 4 holds that, so it becomes "3_2". Chart 8's 'dup' clashes with 'DUP' of chart 7
    // despite the case and the deleted flag, and ' BHP ' of chart 9 clashes with chart 10 once
    // trimmed.
    exec(QStringLiteral("INSERT INTO Charts (nChartID, sCode, sChartName, bIndex, bPortfolio, bDeleted) VALUES"
                        " (1, NULL, 'Gold', 1, 0, 0), (2, NULL, 'GOLD', 0, 1, 0), (3, NULL, 'Widget Ltd', 0, 0, 0),"
                        " (4, '3', 'FIRST SAMPLE HOLDINGS LTD', 0, 1, 0), (5, '', 'ASX100 Resources', 0, 0, 0), (11, NULL, 'ASX100 Resources', 0, 0, 0),"
                        " (6, 'S&P', 'S&P 500', 0, 0, 0), (7, 'DUP', 'old copy ', 0, 0, 1), (8, 'dup', 'o''brien', 0, 0, 0),"
                        " (9, ' BHP ', NULL, 0, 0, 0), (10, 'BHP', 'Bhp', 0, 0, 0), (12, NULL, 'nikkei 225 AV', 0, 0, 0)"));
    exec(QStringLiteral("INSERT INTO DataDaily (nDataDailyID, nChartID, dteData, sngClose) VALUES (1, 1, 40000, 10.5)"));
    exec(QStringLiteral("INSERT INTO ChartLines (nChartID, nStartColumn, sngStartPrice) VALUES (1, 4, 10), (1, 6, 11), (NULL, 1, 1)"));
    ASSERT_EQ(DBUpdates::DBUpdates(path()), UpgradeResult::Upgraded);
    EXPECT_EQ(version(), 420.0f);
    // No error may have been reported on the way, even though the result was Upgraded.
    EXPECT_TRUE(m_errors.reports.isEmpty());

    // A Null code can be filled from the name: "Gold" gives XGO to chart 1, while chart 2 with the
    // same name gets its ID. Chart 5's code is empty, not Null, and becomes 5; chart 11 with the
    // same name gets XTR. Names are trimmed and capitalised after spaces only, hence "S&p 500" and
    // "O'brien".
    EXPECT_EQ(rows(QStringLiteral("SELECT nChartID, sCode, sChartName FROM Charts ORDER BY nChartID")),
              (QList<QVariantList>{{1, QStringLiteral("XGO"), QStringLiteral("Gold")},
                                   {2, QStringLiteral("2"), QStringLiteral("Gold")},
                                   {3, QStringLiteral("3_2"), QStringLiteral("Widget Ltd")},
                                   {4, QStringLiteral("3"), QStringLiteral("First Sample Holdings Ltd")},
                                   {5, QStringLiteral("5"), QStringLiteral("Asx100 Resources")},
                                   {6, QStringLiteral("S&P"), QStringLiteral("S&p 500")},
                                   {7, QStringLiteral("DUP"), QStringLiteral("Old Copy")},
                                   {8, QStringLiteral("8"), QStringLiteral("O'brien")},
                                   {9, QStringLiteral("9"), QVariant()},
                                   {10, QStringLiteral("BHP"), QStringLiteral("Bhp")},
                                   {11, QStringLiteral("XTR"), QStringLiteral("Asx100 Resources")},
                                   {12, QStringLiteral("98NI2"), QStringLiteral("Nikkei 225 Av")}}));
    // The old flags become memberships: bIndex puts chart 1 in Indices, and bPortfolio puts charts
    // 2 and 4 in "Portfolio #1".
    EXPECT_EQ(rows(QStringLiteral("SELECT p.sName, c.nChartID FROM Portfolio p JOIN PortfolioCharts c USING (nPortfolioID) ORDER BY 1, 2")),
              (QList<QVariantList>{{QStringLiteral("Indices"), 1}, {QStringLiteral("Portfolio #1"), 2}, {QStringLiteral("Portfolio #1"), 4}}));
    // The rows above flag charts for the first portfolio only, so no empty second one may appear.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM Portfolio WHERE sName = 'Portfolio #2'")).toInt(), 0);
    // Lines of the first schema: grid paper 1 and 3 boxes, made one chart instance; a line
    // without a chart goes.
    EXPECT_EQ(rows(QStringLiteral("SELECT nChartID, nBoxGridPaperID, nBoxValue, nBoxLogValue, nReversalBoxes, nRSChartID, nDataSeries FROM ChartInstance")),
              (QList<QVariantList>{{1, 1, 0, 0, 3, QVariant(), 0}}));
    EXPECT_EQ(rows(QStringLiteral("SELECT nChartInstanceID, nColOffset FROM ChartLines ORDER BY nChartLineID")),
              (QList<QVariantList>{{1, 4}, {1, 6}}));
    // The row keeps its ID and price although the table's columns change during the upgrade.
    EXPECT_EQ(rows(QStringLiteral("SELECT nDataDailyID, sngClose FROM DataDaily")), (QList<QVariantList>{{1, 10.5}}));
}

TEST_F(DBUpdatesTest, From301GridPapersBecomePercentagesAndLinesChartInstances)
{
    makeAt(3.01f);
    // 3.01 has no exact binary form. The comparison holds because both sides are floats rounded in
    // the same way.
    EXPECT_EQ(version(), 3.01f);
    // A logarithmic paper of 2%. The upgrade must replace such papers with a percentage held in
    // millionths: 0.02 becomes 20000.
    exec(QStringLiteral("INSERT INTO GridPaper (nGridPaperID, sName, dblLogValue) VALUES (10, '2% Log', 0.02)"));
    // Chart 2 belongs to a Metastock directory and must end with data source 1; chart 1 has none
    // and must end with 0.
    exec(QStringLiteral("INSERT INTO Charts (nChartID, sCode, nMSDirID) VALUES (1, 'AAA', NULL), (2, 'BBB', 7)"));
    exec(QStringLiteral("INSERT INTO Portfolio (sName, bMSPortfolio) VALUES ('MS folder', 1)"));
    exec(QStringLiteral("INSERT INTO ChartLines (nChartID, nStartColumn, nEndColumn, nGridPaperID, nReversalBoxes) VALUES"
                        " (1, 2, 5, 2, 3), (1, 3, 9, 2, 3), (1, 1, 2, 10, 2), (1, 0, 1, 0, 3), (2, 0, 1, 2, NULL)"));
    SettingsStore settings = SettingsStore::corvane();
    settings.setValue(QStringLiteral("ChartOptions"), QStringLiteral("DefaultGridPaper"), QStringLiteral("3"));
    // The setting is text and not a whole number; 3.5 must arrive in Options as 4.
    settings.setValue(QStringLiteral("ChartOptions"), QStringLiteral("ReversalBoxes"), QStringLiteral("3.5"));
    settings.setValue(QStringLiteral("Options"), QStringLiteral("UseMetastock"), QStringLiteral("True"));
    ASSERT_EQ(DBUpdates::DBUpdates(path()), UpgradeResult::Upgraded);
    EXPECT_EQ(version(), 420.0f);

    // UseMetastock gives data source 1, and default paper 3 turns into a Null paper with a log
    // value of 10000, which is 1%.
    EXPECT_EQ(rows(QStringLiteral("SELECT nDirectDataSourceID, nBoxGridPaperID, nBoxLogValue, nRSBoxGridPaperID, nRSBoxLogValue, nReversalBoxes FROM Options")),
              (QList<QVariantList>{{1, QVariant(), 10000, QVariant(), QVariant(), 4}}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM GridPaper WHERE dblLogValue IS NOT NULL")).toInt(), 0);
    EXPECT_EQ(rows(QStringLiteral("SELECT nChartID, nDirectDataSourceID FROM Charts ORDER BY 1")),
              (QList<QVariantList>{{1, 0}, {2, 1}}));
    EXPECT_EQ(scalar(QStringLiteral("SELECT nDirectDataSourceID FROM Portfolio WHERE sName = 'MS folder'")).toInt(), 1);
    // Paper 2 is kept as it is. Paper 10 becomes paper 0 with 20000, and paper 0 gets 10000.
    EXPECT_EQ(rows(QStringLiteral("SELECT nChartInstanceID, nChartID, nBoxGridPaperID, nBoxValue, nBoxLogValue, nReversalBoxes FROM ChartInstance ORDER BY 1")),
              (QList<QVariantList>{{1, 1, 2, 0, 0, 3}, {2, 1, 0, 0, 20000, 2}, {3, 1, 0, 0, 10000, 3}}));
    // The end column is replaced by a length: 5 - 2 = 3, 9 - 3 = 6, 2 - 1 = 1 and 1 - 0 = 1.
    EXPECT_EQ(rows(QStringLiteral("SELECT nChartInstanceID, nColOffset, nColLen FROM ChartLines ORDER BY nChartLineID")),
              (QList<QVariantList>{{1, 2, 3}, {1, 3, 6}, {2, 1, 1}, {3, 0, 1}}));
    // The percentages now in use are also listed as text in the settings, 20000 as "2%" and 10000
    // as "1%".
    EXPECT_EQ(settings.value(QStringLiteral("BoxSettings"), QStringLiteral("Item1")), QStringLiteral("2%"));
    EXPECT_EQ(settings.value(QStringLiteral("BoxSettings"), QStringLiteral("Item2")), QStringLiteral("1%"));
}

TEST_F(DBUpdatesTest, From4045StepsFrom405OnRunAndVolumesKeepTheirValue)
{
    // At this stamp the volume column is still nVolume, so the later change to sngVolume is among
    // the steps that run.
    makeAt(411.0f);
    // Each offset moves up by one only where it applies: 5 becomes 6, and a Null stays Null. The
    // position offset 3 stays in the first note, which has no position date, and becomes 4 in the
    // second.
    exec(QStringLiteral("INSERT INTO ChartNotes (nChartID, nColOffset, nPosColOffset, dtePosNote) VALUES (1, 5, 3, NULL), (1, NULL, 3, 40000)"));
    exec(QStringLiteral("INSERT INTO DataDaily (nChartID, dteData, nVolume) VALUES (1, 40000, 16777217), (1, 40001, 1000), (1, 40002, NULL)"));
    ASSERT_EQ(DBUpdates::DBUpdates(path()), UpgradeResult::Upgraded);
    // A name of the full 150 characters must be accepted after the upgrade, as the column is
    // declared VARCHAR(150).
    exec(QStringLiteral("INSERT INTO Charts (sCode, sChartName) VALUES ('LONG', ?)"), {QString(150, QLatin1Char('n'))});
    EXPECT_EQ(rows(QStringLiteral("SELECT nColOffset, nPosColOffset FROM ChartNotes ORDER BY nChartNoteID")),
              (QList<QVariantList>{{6, 3}, {QVariant(), 4}}));
    EXPECT_EQ(rows(QStringLiteral("SELECT sngVolume FROM DataDaily ORDER BY dteData")),
              (QList<QVariantList>{{16777217.0}, {1000.0}, {QVariant()}}));

    QFile::remove(path());
    makeAt(404.0f);
    // No step leaves the stamp 404.5. It lies between two steps, so the chain has to go on with
    // the one to 405 and not repeat the one to 404.
    exec(QStringLiteral("UPDATE Options SET sngVersion = 404.5"));
    exec(QStringLiteral("INSERT INTO MetastockDirectory (sDir) VALUES ('/data/ms'), ('/data/ms2')"));
    ASSERT_EQ(DBUpdates::DBUpdates(path()), UpgradeResult::Upgraded);
    EXPECT_EQ(version(), 420.0f);
    EXPECT_EQ(scalar(QStringLiteral("SELECT sTKHRootDir FROM Options")).toString(), QStringLiteral("~/MetaStock/"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM MetastockDirectory WHERE nDirectDataSourceID = 1")).toInt(), 2);
    // The same directory under another data source must be accepted, since DirUnique covers the
    // source and the directory together.
    exec(QStringLiteral("INSERT INTO MetastockDirectory (sDir, nDirectDataSourceID) VALUES ('/data/ms', 5)"));
}

TEST_F(DBUpdatesTest, AustralianVolumesAndMembershipsOfMissingCharts)
{
    // Starts below 3.0 and goes on in two stages, so that the volumes can be checked before their
    // column is replaced.
    makeAt(2.6f);
    exec(QStringLiteral("INSERT INTO Charts (nChartID, sCode) VALUES (1, 'AAA')"));
    exec(QStringLiteral("INSERT INTO DataDaily (nChartID, dteData, nVolume) VALUES (1, 40000, 123), (1, 40001, NULL)"));
    SettingsStore::corvane().setValue(QStringLiteral("General"), QStringLiteral("AustralianEdition"), QStringLiteral("True"));
    QStringList shown;
    // Collects the titles only; the message text is not checked.
    DBUpdates::setInformationHandler([&](const QString &title, const QString &) { shown.append(title); });
    ASSERT_EQ(DBUpdates::DBUpdates(path(), 3.03f), UpgradeResult::Upgraded);
    DBUpdates::setInformationHandler({});
    // Comparing the whole list means exactly one message, not merely at least one.
    EXPECT_EQ(shown, QStringList{QStringLiteral("Upgrading Database")});
    // With the Australian setting on, 123 becomes 123 * 100 = 12300, and a Null volume stays Null.
    EXPECT_EQ(rows(QStringLiteral("SELECT nVolume FROM DataDaily ORDER BY dteData")), (QList<QVariantList>{{12300}, {QVariant()}}));

    // Chart 42 does not exist, so the rest of the chain must remove its three memberships and keep
    // the one of chart 1.
    exec(QStringLiteral("INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (1, 1), (1, 42), (2, 42), (3, 42)"));
    ASSERT_EQ(DBUpdates::DBUpdates(path()), UpgradeResult::Upgraded);
    EXPECT_EQ(rows(QStringLiteral("SELECT nPortfolioID, nChartID FROM PortfolioCharts ORDER BY 1, 2")),
              (QList<QVariantList>{{1, 1}}));
    // The setting is still on, yet the volumes are not multiplied a second time.
    EXPECT_EQ(rows(QStringLiteral("SELECT sngVolume FROM DataDaily ORDER BY dteData")), (QList<QVariantList>{{12300.0}, {QVariant()}}));
}

// Whatever stamp a database starts from, it ends with the schema of a new database.
TEST_F(DBUpdatesTest, OldStampsEndWithTheSchemaOfANewDatabase)
{
    // Compares the stored CREATE statements word for word, so a step must produce the same text as
    // a new database, not just an equivalent table. SQLite's internal objects are left out.
    auto schema = [this] {
        QStringList items;
        for (const QVariantList &r : rows(QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE name NOT LIKE 'sqlite_%'")))
            items.append(r.at(0).toString() + QLatin1Char(' ') + r.at(1).toString() + QLatin1Char(' ') + r.at(2).toString());
        items.sort();
        return items;
    };
    ASSERT_TRUE(DBUpdates::CreateDatabase(path()));
    const QStringList current = schema();
    for (const float stamp : {2.5f, 3.01f, 350.0f, 404.5f}) {
        SCOPED_TRACE(stamp);
        QFile::remove(path());
        makeAt(stamp);
        // makeAt(404.5f) stops at the step to 404, so the odd stamp has to be written by hand. For
        // the other stamps this writes the value already there.
        exec(QStringLiteral("UPDATE Options SET sngVersion = ?"), {double(stamp)});
        exec(QStringLiteral("INSERT INTO Charts (sCode, sChartName) VALUES ('ABC', 'Sample')"));
        ASSERT_EQ(DBUpdates::DBUpdates(path()), UpgradeResult::Upgraded);
        EXPECT_EQ(version(), 420.0f);
        EXPECT_EQ(schema(), current);
        // The code was stored as 'ABC', so finding it as 'abc' shows that the column still
        // compares without regard to case after a rebuild.
        EXPECT_EQ(scalar(QStringLiteral("SELECT sChartName FROM Charts WHERE sCode = 'abc'")).toString(), QStringLiteral("Sample"));
    }
}

// One step of the chain: the stamp it starts from, the stamp it leaves, and the name under which
// its failure is reported. The stamp is a float that is printed as a double with 17 digits for the
// trigger below, because 2.6f is stored as 2.5999999046325684 and a plain 2.6 would not match it.
struct StepCase { float previous, version; const char *name; };
// Each row starts at the stamp where the row before ends, and 0 stands for the base schema. A new
// step needs a row here as well as a new final stamp in the tests.
const StepCase steps[] = {
    {0, 2.5f, "DBUpdateV250"}, {2.5f, 2.6f, "DBUpdateV260"}, {2.6f, 3.0f, "DBUpdateV300"},
    {3.0f, 3.01f, "DBUpdateV301"}, {3.01f, 3.02f, "DBUpdateV302"}, {3.02f, 3.03f, "DBUpdateV303"},
    {3.03f, 304, "DBUpdateV304"}, {304, 305, "DBUpdateV305"}, {305, 306, "DBUpdateV306"},
    {306, 350, "DBUpdateV350"}, {350, 400, "DBUpdateV400"}, {400, 401, "DBUpdateV401"}, {401, 402, "DBUpdateV402"},
    {402, 403, "DBUpdateV403"}, {403, 404, "DBUpdateV404"}, {404, 405, "DBUpdateV405"}, {405, 406, "DBUpdateV406"},
    {406, 407, "DBUpdateV407"}, {407, 408, "DBUpdateV408"}, {408, 409, "DBUpdateV409"}, {409, 410, "DBUpdateV410"},
    {410, 411, "DBUpdateV411"}, {411, 412, "DBUpdateV412"}, {412, 413, "DBUpdateV413"}, {413, 414, "DBUpdateV414"},
    {414, 415, "DBUpdateV415"}, {415, 416, "DBUpdateV416"}, {416, 417, "DBUpdateV417"}, {417, 418, "DBUpdateV418"},
    {418, 419, "DBUpdateV419"}, {419, 420, "DBUpdateV420"}};

// Takes the steps one at a time: makes the step fail, checks that nothing is left of it, removes
// the cause and lets the chain finish.
TEST_F(DBUpdatesTest, AFailedStepChangesNothingStopsTheChainAndRunsAgainNextStart)
{
    for (const StepCase &c : steps) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        if (c.previous == 0)
            makeBase();
        else
            makeAt(c.previous);
        // Gives the step a row to work on, so that a rollback has data to restore and not just
        // empty tables.
        exec(QStringLiteral("INSERT INTO Charts (sCode, sChartName) VALUES ('ABC', 'Sample')"));
        // The step's last change is refused, so everything it did before must go too.
        if (c.previous == 0)
            exec(QStringLiteral("CREATE TRIGGER Fault BEFORE INSERT ON GridIncrements WHEN NEW.nGridPaperID = 2 "
                                "BEGIN SELECT RAISE(ABORT, 'injected'); END"));
        else
            exec(QStringLiteral("CREATE TRIGGER Fault BEFORE UPDATE OF sngVersion ON Options WHEN NEW.sngVersion = %1 "
                                "BEGIN SELECT RAISE(ABORT, 'injected'); END").arg(double(c.version), 0, 'g', 17));
        // Taken after the trigger is created, so the trigger is in both snapshots and any
        // difference comes from the upgrade.
        const QString before = snapshot();
        // The list lives as long as the fixture, so reports from the previous round would
        // otherwise count here.
        m_errors.reports.clear();
        EXPECT_EQ(DBUpdates::DBUpdates(path()), UpgradeResult::StepFailed);
        // The database stands exactly at the step's starting stamp, so the failing step is the
        // first to run and nothing before it may have changed the file. The snapshot includes the
        // stamp in Options, and it would also show a later step that ran in spite of the failure.
        EXPECT_EQ(snapshot(), before);
        // ASSERT, because last() on an empty list is undefined.
        ASSERT_FALSE(m_errors.reports.isEmpty());
        EXPECT_EQ(m_errors.reports.last().location, QStringLiteral("DBUpdates.") + QString::fromLatin1(c.name));
        exec(QStringLiteral("DROP TRIGGER Fault"));
        // The same file is used again, without a repair in between: the old stamp alone has to be
        // enough for the step to run from its beginning.
        EXPECT_EQ(DBUpdates::DBUpdates(path()), UpgradeResult::Upgraded);
        EXPECT_EQ(version(), 420.0f);
    }
}

TEST_F(DBUpdatesTest, StampsDecideWhichStepsRun)
{
    makeAt(420.0f);
    const QString before = snapshot();
    EXPECT_EQ(DBUpdates::DBUpdates(path()), UpgradeResult::Current);
    // A stamp above the latest step counts as current, and the upgrade must not lower it to 420.
    exec(QStringLiteral("UPDATE Options SET sngVersion = 421"));
    EXPECT_EQ(DBUpdates::DBUpdates(path()), UpgradeResult::Current);
    EXPECT_EQ(version(), 421.0f);

    QFile::remove(path());
    makeAt(3.01f);
    // The 3.01 step does not run again: its table would exist already.
    EXPECT_EQ(DBUpdates::DBUpdates(path()), UpgradeResult::Upgraded);
    EXPECT_TRUE(m_errors.reports.isEmpty());

    // A file of plain x bytes is no database, so the upgrade must report that it cannot open it
    // and not that a step failed. It has its own name, which leaves the upgraded database alone.
    QFile file(path() + QStringLiteral(".bad"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    // Closing flushes the buffered bytes to disk before the upgrade reads the file.
    file.close();
    EXPECT_EQ(DBUpdates::DBUpdates(path() + QStringLiteral(".bad")), UpgradeResult::CannotOpen);
}

} // namespace
