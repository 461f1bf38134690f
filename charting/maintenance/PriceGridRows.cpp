/*
 * Turns a chart's stored bars into the text rows of a price grid. EachChartRow chooses the dates
 * and decides when to stop, displayRow builds one row from the bars' current position and moves
 * the cursors on, and ChartRows gathers the rows into a list. The two cursors are the shared
 * state: after the first MoveFirst they only go forward, so bars and relative-strength values need
 * to arrive in ascending date order. Daily charts step by calendar day, intraday charts by bar.
 */
#include "charting/maintenance/PriceGridRows.h"

#include "charting/datasources/IRSChartData.h"
#include "platform/runtime/OleDate.h"

#include <QLocale>

#include <cmath>

namespace PriceGridRows {

namespace {

// Positions for GetData. The relative-strength data is read with the same date and close positions
// as the bars, so both sources need this layout.
constexpr int32_t kRowIdField = 1;
constexpr int32_t kOpenField = 2;
constexpr int32_t kHighField = 3;
constexpr int32_t kLowField = 4;
constexpr int32_t kCloseField = 5;
constexpr int32_t kDateField = 6;
constexpr int32_t kVolumeField = 7;
constexpr int32_t kTimeField = 8;

// Past the last bar the date is invalid, which equals no calendar day.
QDate barDate(IRSChartData &bars)
{
    return bars.IsEOF() ? QDate() : OleDate::toDate(bars.GetData(kDateField).toDouble());
}

QString price(const Variant &value, int decimals)
{
    return value.isMissing() ? QString() : priceText(value.toDouble(), decimals);
}

// Fills one row for the date (invalid: an intraday row that takes the bar's own date) and moves
// the bars past what it used.
PriceGridRow displayRow(IRSChartData &bars, IRSChartData *rs, const PriceGridRow &chart, QDate date, int decimals)
{
    PriceGridRow row = chart;
    const QDate current = barDate(bars);
    const bool dateless = !date.isValid();
    if (dateless)
        date = current;
    // Catches up to the first value not older than the row's date and waits there: with the next
    // value on the 7th, the rows of the 5th and 6th show none.
    if (rs) {
        while (!rs->IsEOF() && OleDate::toDate(rs->GetData(kDateField).toDouble()) < date)
            rs->MoveNext();
    }
    row.date = date;
    if (bars.IsEOF())
        return row;
    // A bar later than the date is neither shown nor passed: Thursday's bar leaves Wednesday's row
    // with its date alone and waits for the next call.
    if (current == date || dateless) {
        const Variant time = bars.GetData(kTimeField);
        if (time.type() == Variant::Type::Date)
            row.time = QLocale().toString(OleDate::toTime(time.toDouble()), QLocale::LongFormat);
        else if (!time.isMissing())
            row.time = time.toString();
        row.close = price(bars.GetData(kCloseField), decimals);
        row.low = price(bars.GetData(kLowField), decimals);
        row.high = price(bars.GetData(kHighField), decimals);
        row.open = price(bars.GetData(kOpenField), decimals);
        const Variant volume = bars.GetData(kVolumeField);
        if (!volume.isMissing())
            row.volume = volumeText(volume.toDouble());
        if (!dateless && rs && !rs->IsEOF() && OleDate::toDate(rs->GetData(kDateField).toDouble()) == date)
            row.rsValue = price(rs->GetData(kCloseField), decimals);
        row.rowId = bars.GetData(kRowIdField).toInt32();
        bars.MoveNext();
    } else if (current < date) {
        // A second bar of a date, or bars out of order: passed over, not shown here.
        while (!bars.IsEOF() && barDate(bars) < date)
            bars.MoveNext();
    }
    return row;
}

} // namespace

QString priceText(double value, int priceDecimals)
{
    // With two decimals 12.5 is formatted as 12.500 and cut to 12.50, while 12.345 keeps its third
    // digit.
    QString text = QLocale().toString(value, 'f', priceDecimals + 1);
    // The extra decimal shows only when the value has it.
    if (text.endsWith(u'0'))
        text.chop(1);
    // With no decimals 12 has gone from 12.0 to "12." by now, so the separator goes too; 12.5
    // stays as it is.
    if (priceDecimals == 0 && text.endsWith(QLocale().decimalPoint()))
        text.chop(QLocale().decimalPoint().size());
    return text;
}

QString volumeText(double value)
{
    // Under the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
    // 4.
    return QLocale().toString(std::nearbyint(value), 'f', 0);
}

void EachChartRow(IRSChartData &bars, IRSChartData *rs, int32_t chartId, const QString &code, const QString &name,
                  const QDate &start, const QDate &end, int priceDecimals, const RowSink &sink)
{
    PriceGridRow chart;
    chart.chartId = chartId;
    chart.code = code;
    chart.name = name;
    bars.MoveFirst();
    if (rs)
        rs->MoveFirst();
    // A call without a date uses up exactly one bar, which is what ends this loop.
    if (bars.IsIntradayData()) {
        while (!bars.IsEOF())
            if (!sink(displayRow(bars, nullptr, chart, QDate(), priceDecimals)))
                return;
        return;
    }
    QDate current = start;
    if (!start.isValid() && bars.IsEOF())
        return;
    // Without an end date only the bars can end the walk, so no bars means no rows. With both
    // dates given, an empty chart still gets its blank weekday rows.
    if (start.isValid() && !end.isValid() && bars.IsEOF())
        return;
    if (!start.isValid())
        current = barDate(bars);
    for (;;) {
        const bool weekday = current.dayOfWeek() <= 5;
        if (weekday || (!bars.IsEOF() && barDate(bars) == current))
            if (!sink(displayRow(bars, rs, chart, current, priceDecimals)))
                return;
        current = current.addDays(1);
        // The end day is included, and weekdays after the last bar still get rows: a last bar on
        // Wednesday and an end on Friday add a blank Thursday and Friday.
        if (!end.isValid() ? bars.IsEOF() : current > end)
            break;
    }
}

QList<PriceGridRow> ChartRows(IRSChartData &bars, IRSChartData *rs, int32_t chartId, const QString &code,
                              const QString &name, const QDate &start, const QDate &end, int priceDecimals)
{
    QList<PriceGridRow> rows;
    EachChartRow(bars, rs, chartId, code, name, start, end, priceDecimals, [&rows](const PriceGridRow &row) {
        rows.append(row);
        return true;
    });
    return rows;
}

} // namespace PriceGridRows
