#pragma once

#include "charting/datasources/IRSChart.h"

#include <array>

// One chart of a chart list, copied off the cursor, so that a chart object can be bound to it on
// another thread while the cursor walks on. It answers the fields a list gives (0 to 7). A run
// holds one for every chart of its list, so the fields are kept packed: their types, their
// numbers and their texts one after another in one string.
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
    Variant GetData(int32_t field) override { return data(field); }
    float GetStatus() override { return m_status; }
    bool IsHardRecord() override { return m_hard; }
    void MoveFirst() override {}
    void MoveNext() override {}
    int32_t RecordCount() override { return m_recordCount; }
    void SetValid() override {}
    std::shared_ptr<IChartInfo> GetChartInfoObject() override { return nullptr; }

    // GetData for a reader that holds the entry const.
    Variant data(int32_t field) const;
    float status() const { return m_status; }
    int32_t recordCount() const { return m_recordCount; }

private:
    static constexpr size_t FieldCount = 8;

    std::array<Variant::Type, FieldCount> m_types{};
    // A number field's value; a text field's length in m_texts.
    std::array<double, FieldCount> m_numbers{};
    QString m_texts;
    int32_t m_source = 0;
    float m_status = 0;
    int32_t m_recordCount = 0;
    bool m_hard = false;
};
