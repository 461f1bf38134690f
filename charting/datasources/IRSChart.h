#pragma once

#include "charting/datasources/Variant.h"

#include <cstdint>
#include <memory>

class IChartInfo;

// A forward cursor over a list of charts. A new list stands on its first chart.
// Field numbers of GetData: 0 hard id, 1 soft id, 2 name, 3 code, 4 bullish value,
// 5 relative-strength bullish value, 6 source name, 7 price offset; others answer Empty.
class IRSChart
{
public:
    virtual ~IRSChart() = default;

    // The source id of the current chart (0 for the own database).
    virtual int32_t DirectDataSource() = 0;
    virtual bool IsEOF() = 0;
    // Moves to the first chart whose soft id compares with key1 as comparison says ("=").
    virtual bool Find(const QString &comparison, const Variant &key1, const Variant &key2 = {},
                      const Variant &key3 = {}, const Variant &key4 = {},
                      const Variant &key5 = {}) = 0;
    virtual Variant GetData(int32_t field) = 0;
    // The part of the list already passed, 0 to 1.
    virtual float GetStatus() = 0;
    virtual bool IsHardRecord() = 0;
    virtual void MoveFirst() = 0;
    virtual void MoveNext() = 0;
    virtual int32_t RecordCount() = 0;
    virtual void SetValid() = 0;
    // The watcher of the current chart's data; nullptr where the source offers none.
    virtual std::shared_ptr<IChartInfo> GetChartInfoObject() = 0;
};

namespace ChartField {
constexpr int32_t HardId = 0;
constexpr int32_t SoftId = 1;
constexpr int32_t Name = 2;
constexpr int32_t Code = 3;
constexpr int32_t BullishValue = 4;
constexpr int32_t RSBullishValue = 5;
constexpr int32_t SourceName = 6;
constexpr int32_t DataOffset = 7;
} // namespace ChartField
