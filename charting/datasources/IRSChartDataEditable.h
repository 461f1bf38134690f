#pragma once

#include "charting/datasources/Variant.h"

#include <cstdint>

// Keyed, editable access to the own database's daily price rows. Field numbers: 0 chart id,
// 1 row id, 2 open, 3 high, 4 low, 5 close, 6 date, 7 volume, 8 "", 9 date.
class IRSChartDataEditable
{
public:
    virtual ~IRSChartDataEditable() = default;

    virtual void AddNew() = 0;
    virtual void Delete() = 0;
    virtual void Edit() = 0;
    virtual bool Find(const QString &comparison, const Variant &key1, const Variant &key2 = {},
                      const Variant &key3 = {}, const Variant &key4 = {},
                      const Variant &key5 = {}) = 0;
    virtual Variant GetData(int32_t field) = 0;
    virtual void SetData(int32_t field, const Variant &value) = 0;
    virtual void Update() = 0;
    // Names the index that Find searches ("nDataDailyID" or "PrimaryKey").
    virtual void SetIndex(const QString &indexName) = 0;
};
