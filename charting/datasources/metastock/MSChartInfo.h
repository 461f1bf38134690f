#pragma once

#include "charting/datasources/DataSourceServices.h"
#include "charting/datasources/IChartInfo.h"

#include <cstdint>

// Watches one MetaStock chart for changed records: LastModified answers the last change of the
// security's data file as a date (0 when it cannot be read, Gone once the security is no longer
// in its folder), which moves with every write. It keeps the chart's folder open (one reference)
// while it lives.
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
