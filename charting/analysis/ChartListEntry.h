#pragma once

#include "charting/datasources/IRSChart.h"

#include <array>

// One chart of a chart list, copied off the cursor, so that a chart object can be bound to it on
// another thread while the cursor walks on. It answers the fields a list gives (0 to 7).
class ChartListEntry : public IRSChart
{
public:
    ChartListEntry() = default;
    explicit ChartListEntry(IRSChart &cursor);

    int32_t DirectDataSource() override { return m_source; }
    bool IsEOF() override { return false; }
    bool Find(const QString &, const Variant &, const Variant &, const Variant &, const Variant &,
              const Variant &) override
    {
        return false;
    }
    Variant GetData(int32_t field) override;
    float GetStatus() override { return m_status; }
    bool IsHardRecord() override { return m_hard; }
    void MoveFirst() override {}
    void MoveNext() override {}
    int32_t RecordCount() override { return m_recordCount; }
    void SetValid() override {}
    std::shared_ptr<IChartInfo> GetChartInfoObject() override { return nullptr; }

private:
    std::array<Variant, 8> m_fields;
    int32_t m_source = 0;
    float m_status = 0;
    int32_t m_recordCount = 0;
    bool m_hard = false;
};
