#include "tests/charting/datasources/TestDatabase.h"

#include "platform/jet/JetDdl.h"
#include "platform/jet/JetStatement.h"

#include <gtest/gtest.h>

namespace {

JetColumn col(const char *name, JetType type, int width = 0, bool noCase = false)
{
    JetColumn c;
    c.name = QString::fromLatin1(name);
    c.type = type;
    c.width = width;
    c.noCase = noCase;
    return c;
}

void check(const RtStatus &status)
{
    ASSERT_FALSE(status.has_value()) << status->number << " " << status->description.toStdString();
}

} // namespace

TestDatabase::TestDatabase() : m_db(std::make_shared<JetDatabase>())
{
    check(m_db->create(path()));
    using T = JetType;
    check(JetDdl::createTable(*m_db, QStringLiteral("Charts"),
                              {col("nChartID", T::Counter), col("sCode", T::Text, 20, true),
                               col("sChartName", T::Text, 150, true), col("nDirectDataSourceID", T::Long),
                               col("bBullishPChart", T::YesNo), col("nBullishValue", T::Integer),
                               col("nRSBullishValue", T::Integer), col("dblDataOffset", T::Double),
                               col("nTCNo", T::Long), col("sABCode", T::Text, 15, true), col("bValid", T::YesNo),
                               col("nMShSecurity", T::Long), col("nMSDirID", T::Long)},
                              {QStringLiteral("nChartID")}));
    check(JetDdl::createTable(*m_db, QStringLiteral("DataDaily"),
                              {col("nDataDailyID", T::Counter), col("nChartID", T::Long), col("dteData", T::Date),
                               col("sngHigh", T::Single), col("sngLow", T::Single), col("sngClose", T::Single),
                               col("sngOpen", T::Single), col("sngVolume", T::Single)},
                              {QStringLiteral("nChartID"), QStringLiteral("dteData")}));
    check(JetDdl::createIndex(*m_db, QStringLiteral("DataDaily"), QStringLiteral("nDataDailyID"),
                              {QStringLiteral("nDataDailyID")}, true));
    check(JetDdl::createTable(*m_db, QStringLiteral("Portfolio"),
                              {col("nPortfolioID", T::Counter), col("sName", T::Text, 200, true),
                               col("nBullishPChartID", T::Long), col("nDirectDataSourceID", T::Long),
                               col("bValid", T::YesNo), col("nRSBullishPChartID", T::Long),
                               col("bInvisible", T::YesNo)},
                              {QStringLiteral("nPortfolioID")}));
    check(JetDdl::createIndex(*m_db, QStringLiteral("Portfolio"), QStringLiteral("SourceAndName"),
                              {QStringLiteral("nDirectDataSourceID"), QStringLiteral("sName")}, true));
    check(JetDdl::createTable(*m_db, QStringLiteral("PortfolioCharts"),
                              {col("nPortfolioID", T::Long), col("nChartID", T::Long)},
                              {QStringLiteral("nPortfolioID"), QStringLiteral("nChartID")}));
    check(JetDdl::createTable(*m_db, QStringLiteral("LinkedPortfolios"),
                              {col("nPortfolioID", T::Long), col("nLinkedPortfolioID", T::Long)},
                              {QStringLiteral("nPortfolioID"), QStringLiteral("nLinkedPortfolioID")}));
    check(m_db->execute(u"CREATE TABLE Options (sngVersion FLOAT, nBullishPPortfolioID INTEGER,"
                        u" nDirectDataSourceID INTEGER, sMSRootDir VARCHAR(255), sTKHRootDir VARCHAR(255))"));
}

QString TestDatabase::path() const
{
    return m_dir.filePath(QStringLiteral("CVN.mdb"));
}

int32_t TestDatabase::addChart(const QString &code, const QString &name, const QVariant &source,
                               const QVariant &tcNo, const QVariant &abCode, bool bullishP)
{
    check(m_db->execute(u"INSERT INTO Charts (sCode, sChartName, nDirectDataSourceID, nTCNo, sABCode,"
                        u" bBullishPChart, bValid, nBullishValue) VALUES (?, ?, ?, ?, ?, ?, 0, 3)",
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

void TestDatabase::addBar(int32_t chart, double date, double close, double volume)
{
    check(m_db->execute(u"INSERT INTO DataDaily (nChartID, dteData, sngOpen, sngHigh, sngLow, sngClose, sngVolume)"
                        u" VALUES (?, ?, ?, ?, ?, ?, ?)",
                        {chart, date, close, close + 1, close - 1, close, volume}));
}

void TestDatabase::setOptions(const QVariant &bullishPortfolio, int32_t directDataSource)
{
    check(m_db->execute(u"DELETE FROM Options"));
    check(m_db->execute(u"INSERT INTO Options (sngVersion, nBullishPPortfolioID, nDirectDataSourceID)"
                        u" VALUES (419, ?, ?)",
                        {bullishPortfolio, directDataSource}));
}

QVariant TestDatabase::scalar(const QString &sql, const QVariantList &values)
{
    JetStatement s(*m_db, sql);
    s.bindAll(values);
    return s.next() ? s.column(0) : QVariant();
}
