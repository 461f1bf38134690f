/*
 * Walks the charts of an IRSChart list and fetches the bars of one chart at a time. atEnd, current
 * and moveNext share the list's own row position, so moving m_charts elsewhere moves this reader
 * too. readBars works from the Chart it is given, not from the current row.
 */
#include "charting/dataio/CVNLinkedChartReader.h"

#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/IRSChart.h"
#include "charting/datasources/IRSChartData.h"
#include "platform/runtime/OleDate.h"

CVNLinkedChartReader::CVNLinkedChartReader(CVNDatabase &database, IRSChart &charts)
    : m_database(database), m_charts(charts)
{
}

bool CVNLinkedChartReader::atEnd()
{
    return m_charts.IsEOF();
}

int32_t CVNLinkedChartReader::count()
{
    return m_charts.RecordCount();
}

LinkedChartReader::Chart CVNLinkedChartReader::current()
{
    Chart chart;
    chart.id = m_charts.GetData(ChartField::SoftId).toInt32();
    chart.code = m_charts.GetData(ChartField::Code).toString();
    chart.name = m_charts.GetData(ChartField::Name).toString();
    return chart;
}

void CVNLinkedChartReader::moveNext()
{
    m_charts.MoveNext();
}

bool CVNLinkedChartReader::readBars(const Chart &chart, QDate start, QDate end,
                                    const std::function<void(const Bar &)> &onBar)
{
    const Variant from = start.isValid() ? Variant::date(OleDate::fromDate(start)) : Variant();
    const Variant to = end.isValid() ? Variant::date(OleDate::fromDate(end)) : Variant();
    HeldCharts::take(chart.id);   // a note left by another read of the chart is not this one's
    std::unique_ptr<IRSChartData> data = m_database.GetChartData(chart.id, chart.code, from, to);
    // No data object counts as a chart without bars; false is kept for a held chart.
    if (!data)
        return true;
    PriceBars bars;
    data->ReadAllBars(bars);
    // Asked after the read and before the first onBar, so a held chart passes on no bars at all.
    if (HeldCharts::take(chart.id))
        return false;
    // The null test needs the double as stored, before it is narrowed to float.
    const auto value = [](double v) { return PriceBar::isNull(v) ? std::nullopt : std::optional<float>(float(v)); };
    for (const PriceBar &b : bars) {
        Bar bar;
        bar.date = OleDate::toDate(b.date);
        bar.open = value(b.open);
        bar.high = value(b.high);
        bar.low = value(b.low);
        bar.close = value(b.close);
        if (!PriceBar::isNull(b.volume))
            bar.volume = b.volume;
        onBar(bar);
    }
    return true;
}
