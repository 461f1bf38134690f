#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

class IRSChartData;

// One row of the price-data grid as it is shown: texts of the cells and the ids it carries.
struct PriceGridRow
{
    int32_t chartId = 0;
    int32_t rowId = 0;       // the bar's nDataDailyID; 0 when the row shows no stored bar
    QString code;
    QString name;
    QDate date;
    QString time;
    QString open, high, low, close, volume, rsValue;
};

// The rows of one chart between two dates: a row per weekday (and per weekend day that has a
// bar) for daily bars, a row per bar for intraday bars.
namespace PriceGridRows {

// Hands the chart's rows to the sink one at a time, in grid order, so a long history can be shown
// and stopped while it is read; the walk ends early when the sink answers false.
// start or end invalid: no bound on that side. rs may be nullptr (no relative-strength column).
using RowSink = std::function<bool(const PriceGridRow &)>;
void EachChartRow(IRSChartData &bars, IRSChartData *rs, int32_t chartId, const QString &code, const QString &name,
                  const QDate &start, const QDate &end, int priceDecimals, const RowSink &sink);
// Every row of the chart at once.
QList<PriceGridRow> ChartRows(IRSChartData &bars, IRSChartData *rs, int32_t chartId, const QString &code,
                              const QString &name, const QDate &start, const QDate &end, int priceDecimals);

// "0.00#" with two decimals: at least that many, one more when the value has it.
QString priceText(double value, int priceDecimals);
// Digit groups, no decimals; a volume of 0 shows "0" (a Null volume shows nothing).
QString volumeText(double value);

} // namespace PriceGridRows
