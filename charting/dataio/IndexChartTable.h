#pragma once

#include "platform/runtime/RtError.h"

#include <cstdint>

class JetTable;

// The printers' index test over the program database: a chart is an index when the pair
// (portfolio 2, "Indices", the chart's id) is a row of PortfolioCharts. The export opens the
// table once with its PrimaryKey and hands this test to every printed line
// (format.PrintLine(out, bar, IndexChartTable(table))). A failed seek throws RtException,
// which the printers hand to the central error handler.
class IndexChartTable
{
public:
    static constexpr int32_t IndicesPortfolioID = 2;

    explicit IndexChartTable(JetTable &portfolioCharts) : m_table(&portfolioCharts) {}

    // Opens PortfolioCharts on table and makes PrimaryKey its index.
    static RtStatus open(JetTable &table);

    bool operator()(int32_t chartId) const;

private:
    JetTable *m_table;
};
