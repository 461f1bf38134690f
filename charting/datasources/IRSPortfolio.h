#pragma once

#include "charting/datasources/Variant.h"

#include <cstdint>

// An editable cursor over a list of portfolios. A new list stands on its first portfolio.
// Field numbers: 0 name, 1 hard id, 2 soft id, 3 bullish-percent chart id, 4 relative-strength
// bullish-percent chart id, 5 source name; SetData takes 0, 3 and 4.
class IRSPortfolio
{
public:
    virtual ~IRSPortfolio() = default;

    virtual void AddNew() = 0;
    virtual Variant CanBeComposite() = 0;
    virtual int32_t DirectDataSource() = 0;
    virtual void Edit() = 0;
    virtual bool IsEOF() = 0;
    virtual bool Find(const QString &comparison, const Variant &key1, const Variant &key2 = {},
                      const Variant &key3 = {}, const Variant &key4 = {},
                      const Variant &key5 = {}) = 0;
    virtual Variant GetData(int32_t field) = 0;
    virtual bool IsEditable() = 0;
    virtual bool IsHardRecord() = 0;
    virtual bool IsNameEditable() = 0;
    // 1,000,000 stands for the bullish-percent portfolio, whatever its row's id.
    virtual bool IsPortfolio(int32_t portfolioId) = 0;
    virtual void MoveFirst() = 0;
    virtual void MoveNext() = 0;
    virtual int32_t RecordCount() = 0;
    virtual void SetData(int32_t field, const Variant &value) = 0;
    virtual void SetValid() = 0;
    virtual void Update() = 0;
};

namespace PortfolioField {
constexpr int32_t Name = 0;
constexpr int32_t HardId = 1;
constexpr int32_t SoftId = 2;
constexpr int32_t BullishPChartId = 3;
constexpr int32_t RSBullishPChartId = 4;
constexpr int32_t SourceName = 5;
} // namespace PortfolioField
