/*
 * Builds a fresh database for the analysis tests and fills it with rows through plain SQL. The
 * constructor creates the file, opens it and makes it the source of the current box scale store;
 * the destructor takes that store away again, as it is shared beyond this object. Rows go in
 * through m_db, while members() reads them through the facade, a second way into the same file
 * that is opened on first use. Failures are reported as test expectations and do not stop the
 * helper.
 */
#include "tests/charting/analysis/AnalysisDatabase.h"

#include "charting/chart/BoxScaleStore.h"
#include "charting/chart/GridPaper.h"
#include "charting/chart/JetBoxScaleStore.h"
#include "charting/database/DBUpdates.h"
#include "charting/datasources/IRSChart.h"
#include "platform/jet/JetStatement.h"

#include <gtest/gtest.h>

AnalysisDatabase::AnalysisDatabase()
{
    m_path = m_env.programDir() + QStringLiteral("/CVN.mdb");
    QString error;
    EXPECT_TRUE(DBUpdates::CreateDatabase(m_path, &error)) << error.toStdString();
    // The call returns an error if there is one, so having no value means success.
    EXPECT_FALSE(m_db.open(m_path).has_value());
    BoxScaleStore::setCurrent(std::make_shared<JetBoxScaleStore>(m_path));
    // Grid papers cached from an earlier database must not be used with this one.
    GridPaper::ResetCache();
}

AnalysisDatabase::~AnalysisDatabase()
{
    // The facade is closed first, while the store and the environment it was opened with are still
    // there.
    m_facade.reset();
    BoxScaleStore::setCurrent(nullptr);
    GridPaper::ResetCache();
}

int32_t AnalysisDatabase::addChart(const QString &code, const QList<double> &closes,
                                   double firstDay)
{
    // The nBoxValue of 10000 stands for a box size of 1.
    EXPECT_FALSE(
        m_db.execute(u"INSERT INTO Charts (sCode, sChartName, bDeleted, nBoxValue, nReversalBoxes) "
                     u"VALUES (?, ?, 0, 10000, 3)",
                     {code, code + QStringLiteral(" Ltd")})
            .has_value());
    const int32_t id = int32_t(m_db.lastInsertId());
    EXPECT_FALSE(m_db.beginTrans().has_value());
    // Bars fall on consecutive day numbers: three closes from day 100 are dated 100, 101 and 102.
    for (qsizetype i = 0; i < closes.size(); ++i)
        EXPECT_FALSE(
            m_db.execute(u"INSERT INTO DataDaily (nChartID, dteData, sngHigh, sngLow, sngClose) "
                         u"VALUES (?, ?, ?, ?, ?)",
                         {id, firstDay + double(i), closes[i], closes[i], closes[i]})
                .has_value());
    EXPECT_FALSE(m_db.commitTrans().has_value());
    return id;
}

int32_t AnalysisDatabase::addPortfolio(const QString &name, const QList<int32_t> &charts)
{
    EXPECT_FALSE(
        m_db.execute(
                u"INSERT INTO Portfolio (sName, nDirectDataSourceID, bInvisible) VALUES (?, 0, 0)",
                {name})
            .has_value());
    const int32_t id = int32_t(m_db.lastInsertId());
    for (int32_t chart : charts)
        EXPECT_FALSE(
            m_db.execute(u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)",
                         {id, chart})
                .has_value());
    return id;
}

QList<int32_t> AnalysisDatabase::members(int32_t portfolioId)
{
    // This opens the facade if no call has done so yet, so add the rows a test needs beforehand.
    QList<int32_t> ids;
    auto list = facade().GetChartList(Variant(portfolioId));
    for (; list && !list->IsEOF(); list->MoveNext())
        ids << list->GetData(ChartField::HardId).toInt32();
    return ids;
}

QStringList AnalysisDatabase::memberCodes(JetDatabase &db, const QString &portfolio)
{
    // Goes straight to the tables, so a test can check what was stored without relying on the
    // facade. Sorting by code makes the result independent of the order of insertion.
    JetStatement rows(db, u"SELECT c.sCode FROM PortfolioCharts pc JOIN Portfolio p ON p.nPortfolioID = pc.nPortfolioID"
                          u" JOIN Charts c ON c.nChartID = pc.nChartID WHERE p.sName = ? ORDER BY c.sCode");
    rows.bindAll({portfolio});
    QStringList codes;
    while (rows.next())
        codes << rows.columnText(0);
    return codes;
}

CVNDatabase &AnalysisDatabase::facade()
{
    if (!m_facade) {
        m_facade = std::make_unique<CVNDatabase>();
        EXPECT_TRUE(m_facade->Initialise(m_path, {}, {}, m_env.programDir(), {}));
    }
    return *m_facade;
}

QList<double> AnalysisDatabase::zigzag(const QList<double> &turns)
{
    QList<double> closes;
    if (turns.isEmpty())
        return closes;
    closes << turns.first();
    for (qsizetype i = 1; i < turns.size(); ++i) {
        // The turns 1, 3, 2 give 1, 2, 3, 2: each leg starts one step past the previous turn, so a
        // turning value is not doubled. Two equal turns in a row add nothing.
        const double step = turns[i] > turns[i - 1] ? 1 : -1;
        for (double v = turns[i - 1] + step; step > 0 ? v <= turns[i] : v >= turns[i]; v += step)
            closes << v;
    }
    return closes;
}
