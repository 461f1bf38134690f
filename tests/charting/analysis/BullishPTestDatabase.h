#pragma once

#include "charting/datasources/CVNDatabase.h"
#include "platform/jet/JetDatabase.h"
#include "tests/support/TestEnvironment.h"

#include <QList>
#include <QString>

#include <memory>

// A program database laid out by the upgrade chain for bullish-percent runs: charts of daily
// closes with box 1 and 3-box reversal, portfolios with bullish-percent charts, the facade.
class BullishPTestDatabase
{
public:
    BullishPTestDatabase();
    ~BullishPTestDatabase();

    // One bar a day from firstDay (a day number); high = low = close.
    int32_t addChart(const QString &code, const QList<double> &closes, double firstDay);
    int32_t addBullishPChart(const QString &code);
    int32_t addPortfolio(const QString &name, const QList<int32_t> &charts, int32_t bullishPChart,
                         int32_t rsBullishPChart = 0);
    void addWeighting(int32_t portfolioId, int32_t chartId, const QVariant &weighting);
    // The close of a chart's row on a day; invalid when there is no row.
    QVariant closeOn(int32_t chartId, double day);
    int64_t rowCount(int32_t chartId);
    CVNDatabase &facade();
    JetDatabase &db() { return m_db; }
    const TestEnvironment &env() const { return m_env; }

    // Closes moving by one between the turning values.
    static QList<double> zigzag(const QList<double> &turns);

private:
    TestEnvironment m_env;
    QString m_path;
    JetDatabase m_db;
    std::unique_ptr<CVNDatabase> m_facade;
};
