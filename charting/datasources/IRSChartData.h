#pragma once

#include "charting/datasources/PriceBar.h"
#include "charting/datasources/Variant.h"

#include <QString>

#include <cstdint>
#include <memory>

// A forward cursor over the price bars of one chart. A new cursor stands on its first bar.
// Field numbers of GetData: 1 row id, 2 open, 3 high, 4 low, 5 close, 6 date, 7 volume,
// 8 time of day as text, 9 date with time; any other number answers Empty.
class IRSChartData
{
public:
    virtual ~IRSChartData() = default;

    // Shows the error met while the bars were loaded; the own bars have none to show.
    virtual void DisplayErrorMessage() {}
    // Another program held the data past the wait when they were loaded: which file, and who
    // held it. Empty when the load was not held up so.
    virtual QString HeldBy() const { return {}; }
    // Why the source hands out no bars for data that are there (a file it cannot read as one
    // chart): the chart's pane says so. Empty otherwise.
    virtual QString UnreadReason() const { return {}; }
    virtual bool IsEOF() = 0;
    virtual Variant GetData(int32_t field) = 0;
    virtual bool IsEditable() = 0;
    virtual bool IsIntradayData() = 0;
    virtual void MoveFirst() = 0;
    virtual void MoveFirstDailyClose() = 0;
    virtual void MoveNext() = 0;
    virtual void MoveNextDailyClose() = 0;
    virtual int32_t RecordCount() = 0;

    // The current bar as plain numbers (fields 1 to 7). Series that hold their bars in
    // memory answer it without building Variants.
    virtual PriceBar GetBar();
    // Every bar from the first to the last (the plain walk), appended to bars; the cursor
    // is left at its end. Same values as MoveFirst, GetData and MoveNext would give.
    virtual void ReadAllBars(PriceBars &bars);
    // The bars ReadAllBars would give, shared instead of copied by series that hold them in
    // memory. The cursor is left at its end.
    virtual std::shared_ptr<const PriceBars> SharedBars();
};

// Field numbers of IRSChartData and IRSChartDataEditable.
namespace ChartDataField {
constexpr int32_t ChartId = 0;   // editable rows only
constexpr int32_t RowId = 1;
constexpr int32_t Open = 2;
constexpr int32_t High = 3;
constexpr int32_t Low = 4;
constexpr int32_t Close = 5;
constexpr int32_t Date = 6;
constexpr int32_t Volume = 7;
constexpr int32_t TimeText = 8;
constexpr int32_t DateTime = 9;
} // namespace ChartDataField
