/*
 * Divides a chart's closes by a market average's closes on the dates both have, and offers the
 * ratios as a price series. Initialise takes over the two inputs, and MoveFirst and MoveNext end
 * in moveToEqualDates, which leaves both cursors on a common date or one of them at its end.
 * GetData and GetBar rely on that and compare no dates themselves. ReadAllBars gets its bars by a
 * join in memory when both inputs are daily. Both inputs must run from oldest to newest.
 */
#include "charting/datasources/RelStrength.h"

#include "charting/datasources/HeldCharts.h"
#include "charting/datasources/IDirectDataSource.h"
#include "charting/datasources/MarketAverageCache.h"
#include "charting/datasources/MemoryBarSeries.h"

#include <algorithm>
#include <memory>

void RelStrength::Initialise(IDirectDataSource &source, int32_t chartId, const QString &chartCode,
                             int32_t marketAverageChartId, const QString &marketAverageChartCode,
                             int32_t ratioMultiplier, const Variant &start, const Variant &end,
                             MarketAverageCache *cache)
{
    std::unique_ptr<IRSChartData> chart = source.GetChartData(chartId, chartCode, start, end);
    std::unique_ptr<IRSChartData> market;
    const HeldCharts::AverageRead read(marketAverageChartId, marketAverageChartCode);
    // Asked twice on purpose: here to skip reading an average already known to be held, and again
    // below to catch a hold met during the read itself.
    if (!read.held()) {
        if (cache)
            market = std::make_unique<MemoryBarSeries>(
                cache->bars(source, marketAverageChartId, marketAverageChartCode, start, end));
        else
            market = source.GetChartData(marketAverageChartId, marketAverageChartCode, start, end);
    }
    // A market average another program held past the wait, now or earlier in the run, gives no
    // series: the run watching the chart leaves its relative strength out rather than keep
    // ratios worked against nothing.
    if (read.held()) {
        // Without this the next chart of the run would be given the bars of the held read from the
        // cache.
        if (cache)
            cache->forget(source, marketAverageChartId, marketAverageChartCode);
        // With no market series IsEOF is true at once and ReadAllBars appends nothing.
        market.reset();
    }
    Initialise(std::move(chart), std::move(market), ratioMultiplier);
}

void RelStrength::Initialise(std::unique_ptr<IRSChartData> chartSeries,
                             std::unique_ptr<IRSChartData> marketSeries, int32_t ratioMultiplier)
{
    m_multiplier = ratioMultiplier;
    m_chart = std::move(chartSeries);
    m_market = std::move(marketSeries);
    // Comes last because it needs both series in place to find their first common date.
    MoveFirst();
}

QString RelStrength::HeldBy() const
{
    const QString chart = m_chart ? m_chart->HeldBy() : QString();
    // The chart's own holder goes first; the market average is asked only when the chart names
    // none.
    return chart.isEmpty() && m_market ? m_market->HeldBy() : chart;
}

QString RelStrength::UnreadReason() const
{
    const QString chart = m_chart ? m_chart->UnreadReason() : QString();
    // Same order as in HeldBy: the chart's reason hides the market average's.
    return chart.isEmpty() && m_market ? m_market->UnreadReason() : chart;
}

bool RelStrength::IsEOF()
{
    // A series its source could not hand out counts as empty.
    return !m_chart || !m_market || m_chart->IsEOF() || m_market->IsEOF();
}

void RelStrength::MoveFirst()
{
    if (!m_chart || !m_market)
        return;
    // A series at its end, an empty one in particular, is not rewound.
    if (!m_chart->IsEOF())
        m_chart->MoveFirstDailyClose();
    if (!m_market->IsEOF())
        m_market->MoveFirstDailyClose();
    moveToEqualDates();
}

void RelStrength::MoveNext()
{
    if (IsEOF())
        return;
    // Both cursors stand on the date just answered, so both leave it before the next common date
    // is looked for.
    m_market->MoveNextDailyClose();
    m_chart->MoveNextDailyClose();
    moveToEqualDates();
}

// Moves whichever series has the earlier date until the dates match. With the chart at 11, 13 and
// the market at 12, 13, the chart passes 11, the market then passes 12, and both stop at 13. Dates
// that only one series has are dropped, and equality is exact, a time fraction included.
void RelStrength::moveToEqualDates()
{
    while (!m_chart->IsEOF() && !m_market->IsEOF()) {
        const Variant chartDate = m_chart->GetData(ChartDataField::Date);
        const Variant marketDate = m_market->GetData(ChartDataField::Date);
        bool advanced = false;
        if (chartDate.isNull()) {
            m_chart->MoveNext();
            advanced = true;
        }
        if (marketDate.isNull()) {
            m_market->MoveNext();
            advanced = true;
        }
        // After a null date the loop starts again, because the move may have reached the end or
        // another null date, and both must be tested before the dates are compared.
        if (advanced)
            continue;
        const double c = chartDate.toDate();
        const double m = marketDate.toDate();
        if (c < m)
            m_chart->MoveNextDailyClose();
        else if (c > m)
            m_market->MoveNextDailyClose();
        else
            return;
    }
}

int32_t RelStrength::RecordCount()
{
    if (!m_chart || !m_market)
        return 0;
    // An estimate that does not take off dates found in one series only: 250 and 240 records
    // answer 240 even if fewer dates match. Count the bars walked where the exact number matters.
    return std::min(m_chart->RecordCount(), m_market->RecordCount());
}

double RelStrength::closeValue()
{
    // Both cursors must stand on a bar; the callers test IsEOF first.
    const Variant marketClose = m_market->GetData(ChartDataField::Close);
    const Variant chartClose = m_chart->GetData(ChartDataField::Close);
    if (marketClose.isNull() || chartClose.isNull())
        return PriceBar::Null;
    const double m = marketClose.toDouble();
    // A zero market close gives Null instead of an infinite ratio. With a multiplier of 100,
    // closes of 50 and 200 give 25.
    if (m == 0.0)
        return PriceBar::Null;
    return m_multiplier * (chartClose.toDouble() / m);
}

Variant RelStrength::GetData(int32_t field)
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
        // The ratio is worked from closes only, so the other three prices are Null.
        return Variant::null();
    case ChartDataField::Close:
        return Variant::fromNullable(closeValue());
    case ChartDataField::Date:
    case ChartDataField::Volume:
    case ChartDataField::DateTime:
        return m_chart->GetData(field);
    default:
        return {};
    }
}

PriceBar RelStrength::GetBar()
{
    PriceBar bar;
    if (IsEOF())
        return bar;
    const PriceBar chart = m_chart->GetBar();
    // Open, high and low keep the NaN of a new PriceBar and the row id its 0, in line with
    // GetData.
    bar.date = chart.date;
    bar.volume = chart.volume;
    bar.close = closeValue();
    return bar;
}

void RelStrength::ReadAllBars(PriceBars &bars)
{
    if (!m_chart || !m_market)
        return;
    if (m_chart->IsIntradayData() || m_market->IsIntradayData()) {
        // The base walk calls this class's own MoveFirst and MoveNext, which step by daily closes;
        // a plain read of an intraday input would bring in its bars within the day.
        IRSChartData::ReadAllBars(bars);
        return;
    }
    // Daily inputs: their daily-close walk is the plain walk, so both are read whole and
    // joined on their dates in memory; inputs held in memory (the market average of a run)
    // are joined where they are, not copied first.
    const std::shared_ptr<const PriceBars> chartBars = m_chart->SharedBars();
    const std::shared_ptr<const PriceBars> marketBars = m_market->SharedBars();
    // The two shared pointers stay in scope for the whole join, as they may be the sole owners of
    // the vectors these references point into.
    const PriceBars &chart = *chartBars;
    const PriceBars &market = *marketBars;
    bars.reserve(bars.size() + std::min(chart.size(), market.size()));
    size_t i = 0, j = 0;
    while (i < chart.size() && j < market.size()) {
        const PriceBar &c = chart[i];
        const PriceBar &m = market[j];
        const bool chartNull = PriceBar::isNull(c.date), marketNull = PriceBar::isNull(m.date);
        if (chartNull || marketNull) {
            // A bool adds 1 or 0, so either index or both move past a null date in one round.
            i += chartNull;
            j += marketNull;
            continue;
        }
        // The same join as moveToEqualDates, worked on indexes; a change to the matching rule must
        // be made in both places or the two ways of reading will differ.
        if (c.date < m.date) {
            ++i;
        } else if (c.date > m.date) {
            ++j;
        } else {
            PriceBar bar;
            bar.date = c.date;
            bar.volume = c.volume;
            // Follows closeValue: with a null close on either side, or a zero market close, the
            // bar is still appended with its date and volume, and its close stays NaN.
            if (!PriceBar::isNull(c.close) && !PriceBar::isNull(m.close) && m.close != 0.0)
                bar.close = m_multiplier * (c.close / m.close);
            bars.push_back(bar);
            ++i;
            ++j;
        }
    }
}
