/*
 * Fills the analysis database for a test by plain SQL and reads back what a run left there. The
 * methods that add a chart or portfolio return the new row's ID, which the caller passes on to
 * later calls, so charts are added before the portfolio that lists them. An SQL call that returns
 * a value counts as failed; EXPECT reports it but lets the test go on, so an ID returned after a
 * failed insert means nothing.
 */
#include "tests/charting/analysis/BullishPTestDatabase.h"

#include "platform/jet/JetStatement.h"

#include <gtest/gtest.h>

// The code doubles as the chart's name. Closes {50, 52} from day 38047 give rows dated 38047 and
// 38048; an empty list gives a chart without rows.
int32_t BullishPTestDatabase::addChart(const QString &code, const QList<double> &closes, double firstDay)
{
    EXPECT_FALSE(db().execute(u"INSERT INTO Charts (sCode, sChartName, bDeleted, nBoxValue, nReversalBoxes) "
                              u"VALUES (?, ?, 0, 10000, 3)",
                              {code, code})
                     .has_value());
    // Read before the daily rows go in, as their inserts move the last insert ID on.
    const auto id = int32_t(db().lastInsertId());
    EXPECT_FALSE(db().beginTrans().has_value());
    JetStatement insert(db(), u"INSERT INTO DataDaily (nChartID, dteData, sngHigh, sngLow, sngClose) "
                              u"VALUES (?, ?, ?, ?, ?)");
    for (qsizetype i = 0; i < closes.size(); ++i) {
        // One prepared statement serves all bars, so it is reset before it takes the next bar's
        // values.
        insert.reset();
        insert.bindAll({id, firstDay + double(i), closes[i], closes[i], closes[i]});
        EXPECT_FALSE(insert.exec().has_value());
    }
    EXPECT_FALSE(db().commitTrans().has_value());
    return id;
}

// The bBullishPChart flag is what storedValues picks a series by. The chart starts without daily
// rows.
int32_t BullishPTestDatabase::addBullishPChart(const QString &code)
{
    EXPECT_FALSE(db().execute(u"INSERT INTO Charts (sCode, sChartName, bDeleted, bBullishPChart) "
                              u"VALUES (?, ?, 0, 1)",
                              {code, code})
                     .has_value());
    return int32_t(db().lastInsertId());
}

int32_t BullishPTestDatabase::addPortfolio(const QString &name, const QList<int32_t> &charts,
                                           int32_t bullishPChart, int32_t rsBullishPChart)
{
    // An ID of 0 means no chart and is stored as NULL, not as a reference to a chart 0.
    const auto chartOrNull = [](int32_t id) { return id ? QVariant(id) : QVariant(); };
    EXPECT_FALSE(db().execute(u"INSERT INTO Portfolio (sName, nDirectDataSourceID, bInvisible, "
                              u"nBullishPChartID, nRSBullishPChartID) VALUES (?, 0, 0, ?, ?)",
                              {name, chartOrNull(bullishPChart), chartOrNull(rsBullishPChart)})
                     .has_value());
    const auto id = int32_t(db().lastInsertId());
    for (int32_t chart : charts)
        EXPECT_FALSE(db().execute(u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)",
                                  {id, chart})
                         .has_value());
    return id;
}

// An invalid weighting still adds a row, holding NULL, which is a different case from having no
// row.
void BullishPTestDatabase::addWeighting(int32_t portfolioId, int32_t chartId, const QVariant &weighting)
{
    EXPECT_FALSE(db().execute(u"INSERT INTO BullishPercentWeightings (nPortfolioID, nChartID, sngWeighting) "
                              u"VALUES (?, ?, ?)",
                              {portfolioId, chartId, weighting})
                     .has_value());
}

// The date is matched exactly, so a day with a time part misses a row stored on the whole day.
QVariant BullishPTestDatabase::closeOn(int32_t chartId, double day)
{
    JetStatement q(db(), u"SELECT sngClose FROM DataDaily WHERE nChartID = ? AND dteData = ?");
    q.bindAll({chartId, day});
    return q.next() ? q.column(0) : QVariant();
}

int64_t BullishPTestDatabase::rowCount(int32_t chartId)
{
    JetStatement q(db(), u"SELECT Count(*) FROM DataDaily WHERE nChartID = ?");
    q.bindAll({chartId});
    // Count(*) gives 0 for a chart without rows, so -1 can only mean that the query gave no row.
    return q.next() ? q.columnInt64(0) : -1;
}

// Values become text lines in a fixed order, so two runs compare as two lists. A chart A03 with
// both states at -2 reads "A03 -2 -2".
QStringList BullishPTestDatabase::storedValues()
{
    QStringList rows;
    JetStatement states(db(), u"SELECT sCode, nBullishValue, nRSBullishValue FROM Charts ORDER BY nChartID");
    while (states.next())
        rows.append(QStringLiteral("%1 %2 %3").arg(states.columnText(0), states.column(1).toString(),
                                                   states.column(2).toString()));
    // Only flagged charts are read: the closes of the others are a run's input, not its result.
    JetStatement series(db(), u"SELECT c.sCode, d.dteData, d.sngClose FROM DataDaily d JOIN Charts c "
                              u"ON c.nChartID = d.nChartID WHERE c.bBullishPChart <> 0 "
                              u"ORDER BY d.nChartID, d.dteData");
    while (series.next())
        rows.append(QStringLiteral("%1 %2 %3").arg(series.columnText(0), series.column(1).toString(),
                                                   series.column(2).toString()));
    return rows;
}
