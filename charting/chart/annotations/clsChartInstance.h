#pragma once

#include "platform/jet/JetTable.h"

#include <QVariant>

#include <cstdint>
#include <memory>

class JetDatabase;
class clsBoxSetting;

// The key under which trend lines are stored: one chart drawn under one box setting, reversal,
// relative-strength market average and ratio multiplier, and data series. Finds the key's row
// of ChartInstance and adds it on request; rows are never changed or deleted here.
class clsChartInstance
{
public:
    clsChartInstance() = default;
    clsChartInstance(const clsChartInstance &) = delete;
    clsChartInstance &operator=(const clsChartInstance &) = delete;

    // The key parts; an invalid QVariant is Null. The caller fills them directly.
    QVariant vChartID;
    const clsBoxSetting *oBoxSetting = nullptr;   // not owned
    QVariant vReversalBoxes;
    QVariant vRSChartID;
    QVariant vRSRatioMultiplier;

    // Keeps the connection (the caller's, never closed here) and opens the table on Lookup.
    void Initialise(JetDatabase &rdb);
    // Every key part Null but the data series.
    void Clear();
    // The row id of the key; 0 for an incomplete key, or when no row exists and vbCreate is
    // false. With vbCreate a missing row is added.
    int32_t GetChartInstanceID(bool vbCreate);
    // Whether the last GetChartInstanceID met a database error (reported) rather than
    // answering 0 for the key.
    bool lastLookupFailed() const { return m_failed; }

    int32_t nDataSeries() const { return m_dataSeries; }
    // Series 0 (whatever is available) and 1 (daily high and low) are one instance.
    void setDataSeries(int32_t value) { m_dataSeries = value == 0 ? 1 : value; }

private:
    JetDatabase *m_db = nullptr;
    std::unique_ptr<JetTable> m_table;
    int32_t m_dataSeries = 1;
    bool m_failed = false;
};
