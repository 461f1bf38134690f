/*
 * Folds a price series, oldest record first, into weekly or monthly bars. Initialise takes over
 * the source and runs loadData, which gathers records in one accumulator and stores it once a
 * later record shows that its period is over. Stored prices are whole ten-thousandths, and
 * toPriceBar turns them back into plain numbers for GetData, GetBar and ReadAllBars. The cursor
 * m_index runs over the finished bars only.
 */
#include "charting/datasources/MEMRSChartData.h"

#include "charting/core/Errors.h"
#include "platform/runtime/OleDate.h"

#include <QDate>

#include <cmath>

namespace {

// Currency conversion: four decimals, half to even as every conversion of the program rounds.
bool toCurrency(double value, int64_t &out)
{
    // A tie goes to the even neighbour: 0.03125 scales to 312.5 and is stored as 312. The limit
    // lies just below the largest int64_t, so the cast cannot overflow.
    const double scaled = std::nearbyint(value * 10000.0);
    if (!std::isfinite(scaled) || std::fabs(scaled) > 9.2e18)
        return false;
    out = static_cast<int64_t>(scaled);
    return true;
}

// Days from the day number up to the next Friday (0 on a Friday); day 0 was a Saturday.
int daysToFriday(double dayNumber)
{
    if (dayNumber >= 0) {
        // Day 6 was the first Friday, so a remainder of 6 gives 0. Day 45000 leaves 4, which makes
        // the next Friday 2 days away.
        const int64_t day = static_cast<int64_t>(dayNumber);
        return static_cast<int>((6 - day % 7) % 7);
    }
    // The remainder of a negative number is not positive in C++, so earlier days go by Qt's
    // weekday, Monday 1 to Sunday 7.
    return (5 - OleDate::toDate(dayNumber).dayOfWeek() + 7) % 7;
}

int yearMonth(double dayNumber)
{
    // The year is part of the number, so the same month of two years differs: 202401 against
    // 202501.
    const QDate d = OleDate::toDate(dayNumber);
    return d.year() * 100 + d.month();
}

double lastDayOfMonth(double dayNumber)
{
    const QDate d = OleDate::toDate(dayNumber);
    // Going to the first of the next month and one day back needs no month lengths and gets leap
    // years right.
    return OleDate::fromDate(QDate(d.year(), d.month(), 1).addMonths(1).addDays(-1));
}

} // namespace

void MEMRSChartData::Initialise(std::unique_ptr<IRSChartData> source, bool weekly, bool monthly,
                                const Variant &start, const Variant &end)
{
    // The source is kept after loading because HeldBy and UnreadReason still ask it.
    m_source = std::move(source);
    m_monthly = !weekly && monthly;
    m_start = start.isMissing() ? Variant::date(0) : start;
    m_end = end.isMissing() ? Variant::date(0) : end;
    loadData();
    m_index = 0;
}

void MEMRSChartData::loadData()
{
    // Cleared before the source is tested, so a null source leaves an empty series rather than the
    // old bars.
    m_bars.clear();
    if (!m_source)
        return;
    ErrorScope err(QStringLiteral("MEMRSChartData.LoadData"));

    // The source is read once, typed, in its plain walk; the periods are then cut from it.
    PriceBars records;
    m_source->ReadAllBars(records);
    // Only a guess at the space needed: 1000 records reserve 251 weekly or 51 monthly bars.
    m_bars.reserve(records.size() / (m_monthly ? 20 : 4) + 1);

    double current = 0.0, previous = 0.0;
    Bar acc;
    bool volumeFailed = false;
    int currentMonth = 0, previousMonth = 0;

    for (size_t i = 0;; ++i) {
        const bool atEnd = i >= records.size();
        if (!atEnd) {
            const double date = records[i].date;
            const bool stepOk = err.step(30, [&]() -> RtStatus {
                // The lambda returns before current is set, so if the step lets the load go on, a
                // record without a date counts into the period of the one before it.
                if (PriceBar::isNull(date))
                    return RtError::fromNumber(RtErrorNumber::InvalidUseOfNull);
                current = date;
                return std::nullopt;
            });
            if (!stepOk)
                return;   // aborted: the series keeps the bars stored so far
        } else {
            // One day past the last record stands in for a next one. A last record on a Friday, or
            // on the last day of a month, thus still closes its period, while one on a Thursday
            // leaves the week open and unstored.
            current += 1.0;
        }

        bool newPeriod = false;
        double barDate = 0.0;
        if (m_monthly)
            currentMonth = yearMonth(current);
        // Zero means that no record has been gathered yet, so there is no period to close.
        if (previous != 0.0) {
            if (m_monthly) {
                if (previousMonth != currentMonth) {
                    newPeriod = true;
                    barDate = lastDayOfMonth(previous);
                }
            } else {
                const double friday = previous + daysToFriday(previous);
                // With a Friday of 45002, a record on 45002 still belongs to the week and one on
                // 45003 closes it. A gap of several weeks closes just the one bar; weeks without
                // records get none.
                if (friday <= current - 1.0) {
                    newPeriod = true;
                    barDate = friday;
                }
            }
        }
        if (newPeriod) {
            // The finished bar is stored and the accumulator emptied before the current record is
            // added, because that record already belongs to the next period.
            acc.date = barDate;
            m_bars.push_back(acc);
            acc = Bar();
            volumeFailed = false;
        }
        if (atEnd)
            return;

        const PriceBar &r = records[i];
        previous = current;
        previousMonth = currentMonth;
        int64_t value = 0;
        // A null price, or one too large for the currency type, leaves what the period has so far.
        // The first open that is not zero stays, while each usable close replaces the one before,
        // so the period ends with its last.
        if (!PriceBar::isNull(r.open) && acc.open == 0 && toCurrency(r.open, value))
            acc.open = value;
        if (!PriceBar::isNull(r.high) && toCurrency(r.high, value) && value > acc.high)
            acc.high = value;
        if (!PriceBar::isNull(r.low) && toCurrency(r.low, value) && (acc.low == 0 || value < acc.low))
            acc.low = value;
        if (!PriceBar::isNull(r.close) && toCurrency(r.close, value))
            acc.close = value;
        if (!volumeFailed && !PriceBar::isNull(r.volume)) {
            // Whole shares summed in double precision: no 32-bit step, so large volumes add up.
            const double shares = std::nearbyint(r.volume);
            if (std::isfinite(shares) && std::isfinite(acc.volume + shares)) {
                acc.volume += shares;
            } else {
                // Once the sum is no longer finite, the volume stays 0 for the rest of the period,
                // and toPriceBar gives it out as Null instead of a partial sum.
                acc.volume = 0.0;
                volumeFailed = true;
            }
        }
    }
}

PriceBar MEMRSChartData::toPriceBar(const Bar &bar)
{
    PriceBar out;
    out.rowId = 0;
    // A stored 0 comes out as NaN, and 123456 as 12.3456.
    auto price = [](int64_t v) { return v == 0 ? PriceBar::Null : double(v) / 10000.0; };
    out.open = price(bar.open);
    out.high = price(bar.high);
    out.low = price(bar.low);
    out.close = price(bar.close);
    out.date = bar.date == 0.0 ? PriceBar::Null : bar.date;
    out.volume = bar.volume == 0.0 ? PriceBar::Null : bar.volume;
    return out;
}

Variant MEMRSChartData::GetData(int32_t field)
{
    if (IsEOF())
        return {};
    switch (field) {
    case ChartDataField::RowId:
    case ChartDataField::TimeText:
        return Variant(int32_t(0));
    case ChartDataField::Open:
    case ChartDataField::High:
    case ChartDataField::Low:
    case ChartDataField::Close:
    case ChartDataField::Volume: {
        // Prices go through the same conversion as in GetBar, so both ways of reading agree.
        const PriceBar bar = toPriceBar(m_bars[m_index]);
        const double v = field == ChartDataField::Open   ? bar.open
                         : field == ChartDataField::High ? bar.high
                         : field == ChartDataField::Low  ? bar.low
                         : field == ChartDataField::Close ? bar.close
                                                          : bar.volume;
        return Variant::fromNullable(v);
    }
    case ChartDataField::Date:
    case ChartDataField::DateTime:
        return m_bars[m_index].date == 0.0 ? Variant::null() : Variant::date(m_bars[m_index].date);
    default:
        return {};
    }
}

PriceBar MEMRSChartData::GetBar()
{
    return IsEOF() ? PriceBar() : toPriceBar(m_bars[m_index]);
}

void MEMRSChartData::ReadAllBars(PriceBars &bars)
{
    bars.reserve(bars.size() + m_bars.size());
    // The cursor is reset in the loop head, so the whole series is appended wherever the cursor
    // stood.
    for (size_t i = m_index = 0; i < m_bars.size(); ++i)
        bars.push_back(toPriceBar(m_bars[i]));
    m_index = m_bars.size();
}
