#pragma once

#include "tests/charting/analysis/AnalysisDatabase.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The analysis database set up for bullish-percent runs: charts of daily closes with box 1 and
// 3-box reversal named by their code, portfolios with bullish-percent charts, weightings.
class BullishPTestDatabase : public AnalysisDatabase
{
public:
    // One bar a day from firstDay (a day number); high = low = close.
    int32_t addChart(const QString &code, const QList<double> &closes, double firstDay);
    int32_t addBullishPChart(const QString &code);
    int32_t addPortfolio(const QString &name, const QList<int32_t> &charts, int32_t bullishPChart,
                         int32_t rsBullishPChart = 0);
    void addWeighting(int32_t portfolioId, int32_t chartId, const QVariant &weighting);
    // The close of a chart's row on a day; invalid when there is no row.
    QVariant closeOn(int32_t chartId, double day);
    int64_t rowCount(int32_t chartId);
    // Every value a run stores: the members' latest states and the bullish-percent series.
    QStringList storedValues();
};
