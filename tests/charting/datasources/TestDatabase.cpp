/*
 * Sets up a temporary database file for the fixtures and writes rows to it with parameterised SQL.
 * The constructor copies and opens the file, and the other methods then work through that one open
 * connection. The add methods for charts and portfolios return the new row's id, which the caller
 * passes on to addMember, link or addBar. Failures of a statement are reported as test failures
 * through check, not as return values.
 */
#include "tests/charting/datasources/TestDatabase.h"

#include "charting/database/DBSchema.h"
#include "platform/jet/JetStatement.h"
#include "tests/support/NewDatabase.h"

#include <gtest/gtest.h>

namespace {

// Reports a failed statement with its number and text. ASSERT_FALSE returns from this helper
// alone, so the calling method carries on after a failure, and an id it returns then means
// nothing.
void check(const RtStatus &status)
{
    ASSERT_FALSE(status.has_value()) << status->number << " " << status->description.toStdString();
}

} // namespace

// The copy has to exist before open is called on its path. The header declares m_dir before m_db,
// so this object lets go of the database before the temporary folder is removed.
TestDatabase::TestDatabase() : m_db(std::make_shared<JetDatabase>())
{
    EXPECT_TRUE(NewDatabase::copyTo(path()));
    check(m_db->open(path()));
}

QString TestDatabase::path() const
{
    return m_dir.filePath(QStringLiteral("CVN.mdb"));
}

// A null name is replaced by the code plus " name", so "ABC" becomes "ABC name". The test is for
// null, so an empty but non-null name is stored as given.
int32_t TestDatabase::addChart(const QString &code, const QString &name, const QVariant &source,
                               const QVariant &tcNo, const QVariant &abCode, bool bullishP)
{
    check(m_db->execute(u"INSERT INTO Charts (sCode, sChartName, nDirectDataSourceID, nTCNo, sABCode,"
                        u" bBullishPChart, bValid, nBullishValue, bDeleted) VALUES (?, ?, ?, ?, ?, ?, 0, 3, 0)",
                        {code, name.isNull() ? QVariant(code + QStringLiteral(" name")) : QVariant(name), source,
                         tcNo, abCode, bullishP ? 1 : 0}));
    return static_cast<int32_t>(m_db->lastInsertId());
}

int32_t TestDatabase::addPortfolio(const QString &name, const QVariant &source, bool invisible,
                                   const QVariant &bullishChart, const QVariant &rsBullishChart)
{
    check(m_db->execute(u"INSERT INTO Portfolio (sName, nDirectDataSourceID, bInvisible, nBullishPChartID,"
                        u" nRSBullishPChartID, bValid) VALUES (?, ?, ?, ?, ?, 0)",
                        {name, source, invisible ? 1 : 0, bullishChart, rsBullishChart}));
    return static_cast<int32_t>(m_db->lastInsertId());
}

void TestDatabase::addMember(int32_t portfolio, int32_t chart)
{
    check(m_db->execute(u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)", {portfolio, chart}));
}

void TestDatabase::link(int32_t portfolio, int32_t linked)
{
    check(m_db->execute(u"INSERT INTO LinkedPortfolios (nPortfolioID, nLinkedPortfolioID) VALUES (?, ?)",
                        {portfolio, linked}));
}

// Derives the whole bar from the close: a close of 10 gives open 10, high 11, low 9.
void TestDatabase::addBar(int32_t chart, double date, double close, double volume)
{
    check(m_db->execute(u"INSERT INTO DataDaily (nChartID, dteData, sngOpen, sngHigh, sngLow, sngClose, sngVolume)"
                        u" VALUES (?, ?, ?, ?, ?, ?, ?)",
                        {chart, date, close, close + 1, close - 1, close, volume}));
}

// The update has no WHERE clause and so changes whatever rows Options holds.
void TestDatabase::setOptions(const QVariant &bullishPortfolio, int32_t directDataSource)
{
    check(m_db->execute(u"UPDATE Options SET nBullishPPortfolioID = ?, nDirectDataSourceID = ?",
                        {bullishPortfolio, directDataSource}));
    // Read straight after the update, as it tells about the last statement. Zero means the table
    // was empty, and a row is written instead.
    if (m_db->recordsAffected() == 0)
        check(m_db->execute(u"INSERT INTO Options (sngVersion, nBullishPPortfolioID, nDirectDataSourceID)"
                            u" VALUES (?, ?, ?)",
                            {DBSchema::CurrentVersion, bullishPortfolio, directDataSource}));
}

int32_t TestDatabase::bullishPortfolio()
{
    return scalar(QStringLiteral("SELECT nBullishPPortfolioID FROM Options")).toInt();
}

// Answers the first column of the first row. Without a row it gives an invalid QVariant, which
// toInt turns into 0, so callers can read 0 as "not found".
QVariant TestDatabase::scalar(const QString &sql, const QVariantList &values)
{
    JetStatement s(*m_db, sql);
    s.bindAll(values);
    return s.next() ? s.column(0) : QVariant();
}
