#pragma once

#include "charting/datasources/DataSourceServices.h"
#include "charting/datasources/IChartInfo.h"

#include <cstdint>

// Watches one MetaStock chart for new records: LastModified answers the security's record
// count as a day number. It keeps the chart's folder open (one reference) while it lives.
class MSChartInfo : public IChartInfo
{
public:
    MSChartInfo() = default;
    ~MSChartInfo() override;
    MSChartInfo(const MSChartInfo &) = delete;
    MSChartInfo &operator=(const MSChartInfo &) = delete;

    // The chart row's id, handle and folder as its list read them.
    void Initialise(const MetaStockChartKey &row);
    double LastModified() override;

private:
    int32_t m_security = 0;
    int32_t m_dirId = 0;
    uint8_t m_dirNo = 0;
};
