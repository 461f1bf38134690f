#pragma once

#include "charting/datasources/CVNDatabase.h"
#include "platform/jet/JetDatabase.h"
#include "tests/support/TestEnvironment.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

// A program database laid out by the upgrade chain, with charts of daily closes, portfolios and
// the data facade over it; box size 1 and 3-box reversal for every chart it adds.
class AnalysisDatabase
{
public:
    AnalysisDatabase();
    ~AnalysisDatabase();

    // A chart with one bar a day from the first date (a day number) on; high = low = close.
    int32_t addChart(const QString &code, const QList<double> &closes, double firstDay);
    int32_t addPortfolio(const QString &name, const QList<int32_t> &charts);
    QList<int32_t> members(int32_t portfolioId);
    // The codes of the charts in the portfolio of that name, in order, read from the database's rows.
    static QStringList memberCodes(JetDatabase &db, const QString &portfolio);
    // Opens the facade once every row is in.
    CVNDatabase &facade();
    JetDatabase &db() { return m_db; }
    QString path() const { return m_path; }
    const TestEnvironment &env() const { return m_env; }

    // Closes rising and falling by one between the turning values given.
    static QList<double> zigzag(const QList<double> &turns);

private:
    TestEnvironment m_env;
    QString m_path;
    JetDatabase m_db;
    std::unique_ptr<CVNDatabase> m_facade;
};
