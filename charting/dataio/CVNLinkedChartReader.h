#pragma once

#include "charting/dataio/LinkedChartReader.h"
#include "charting/datasources/HeldCharts.h"

class CVNDatabase;
class IRSChart;

// The export's chart reader over the data facade: the charts of an IRSChart list from its
// current row on, each chart's bars through CVNDatabase::GetChartData. While it lives, charts
// another program holds are noted rather than told one by one.
class CVNLinkedChartReader : public LinkedChartReader
{
public:
    CVNLinkedChartReader(CVNDatabase &database, IRSChart &charts);

    bool atEnd() override;
    int32_t count() override;
    Chart current() override;
    void moveNext() override;
    bool readBars(const Chart &chart, QDate start, QDate end,
                  const std::function<void(const Bar &)> &onBar) override;

private:
    CVNDatabase &m_database;
    IRSChart &m_charts;
    const HeldCharts m_held;
};
