#include "charting/dataio/IndexChartTable.h"

#include "charting/database/DBSchema.h"
#include "platform/jet/JetTable.h"

RtStatus IndexChartTable::open(JetTable &table)
{
    if (RtStatus status = table.Open(DBSchema::PortfolioCharts::Table))
        return status;
    return table.SetIndex(DBSchema::PrimaryKey);
}

bool IndexChartTable::operator()(int32_t chartId) const
{
    // The seek binds its values; the key is (portfolio, chart), as PrimaryKey orders it.
    if (RtStatus status = m_table->Seek({IndicesPortfolioID, chartId}))
        throw RtException(*status);
    return !m_table->NoMatch();
}
