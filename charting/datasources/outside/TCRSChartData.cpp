/*
 * Fetches a security's price arrays from the server once and then serves them bar by bar from
 * memory. The walk starts at the end of the arrays and steps down to position 1, which gives
 * oldest first because the arrays are taken to hold the newest bar first. Dates stay yyyymmdd
 * numbers for the range checks and become day numbers only when read through GetData.
 */
#include "charting/datasources/outside/TCRSChartData.h"

#include "platform/automation/TC2000Server.h"
#include "platform/runtime/OleDate.h"

#include <QDate>

namespace {

// Builds a number that sorts like the date: 5 March 2021 becomes 20210305, and a time of day is
// lost. A missing value, one that is no date, and day 0 give 0, which the callers take as no
// bound.
int32_t dayKey(const Variant &value)
{
    bool ok = false;
    const double day = value.isMissing() ? 0.0 : value.toDate(&ok);
    if (!ok || day == 0.0)
        return 0;
    const QDate date = OleDate::toDate(day);
    return date.year() * 10000 + date.month() * 100 + date.day();
}

// A price of exactly zero is passed on as null, so it is not drawn as a real quote.
Variant nullWhenZero(float value)
{
    return value == 0.0f ? Variant::null() : Variant(static_cast<double>(value));
}

} // namespace

void TCRSChartData::Initialise(const std::shared_ptr<JetDatabase> &db, const std::shared_ptr<ITC2000Server> &server,
                               int32_t chartId, const Variant &start, const Variant &end)
{
    m_db = db;
    m_server = server;
    m_start = dayKey(start);
    m_end = dayKey(end);
    if (m_server) {
        ITC2000Server::Array<float> opens, highs, lows, closes;
        ITC2000Server::Array<int32_t> volumes, dates;
        int32_t number = chartId;
        m_server->GetPrices(number, opens, highs, lows, closes, volumes, dates, 0);
        // Arrays left unset give an empty cursor; parallel arrays of unequal length are cut to
        // the shortest so that no bar is read past its end.
        if (closes) {
            const qsizetype size = std::min({closes->size(), opens ? opens->size() : 0, highs ? highs->size() : 0,
                                             lows ? lows->size() : 0, volumes ? volumes->size() : 0,
                                             dates ? dates->size() : 0});
            m_closes = closes->mid(0, size);
            m_opens = opens->mid(0, size);
            m_highs = highs->mid(0, size);
            m_lows = lows->mid(0, size);
            m_volumes = volumes->mid(0, size);
            m_dates = dates->mid(0, size);
        }
    }
    MoveFirst();
}

double TCRSChartData::ConvertDate(int32_t yyyymmdd)
{
    const QString text = QString::number(yyyymmdd);
    if (text.size() != 8)
        return 0.0;
    const int year = text.left(4).toInt();
    const int month = text.mid(4, 2).toInt();
    const int day = text.mid(6, 2).toInt();
    // Counting on from the first of the year lets odd values carry: 20210230 starts at 1 February,
    // adds 29 days and gives 2 March 2021.
    const QDate first = QDate(year, 1, 1).addMonths(month - 1);
    if (!first.isValid())
        return 0.0;
    return OleDate::fromDate(first) + (day - 1);
}

// Dates grow as the position falls, so the first bar after the end date ends the walk.
bool TCRSChartData::IsEOF()
{
    if (m_position < 1 || m_position > m_closes.size())
        return true;
    return m_end > 0 && dateAt(m_position) > m_end;
}

void TCRSChartData::MoveFirst()
{
    m_position = int32_t(m_closes.size());
    if (m_start == 0)
        return;
    // With dates 20210305, 20210304, 20210303 and a start of 20210304, the position goes from 3 to
    // 2. The IsEOF test stops the loop when no bar is late enough.
    while (!IsEOF() && dateAt(m_position) < m_start)
        --m_position;
}

Variant TCRSChartData::GetData(int32_t field)
{
    // Only the array bounds are tested here, not the end date; that is left to IsEOF.
    if (m_position < 1 || m_position > m_closes.size())
        return {};
    const int32_t i = m_position - 1;
    switch (field) {
    case ChartDataField::RowId:
    case ChartDataField::TimeText:
        return Variant(int32_t(0));
    case ChartDataField::Open:
        return nullWhenZero(m_opens.at(i));
    case ChartDataField::High:
        return nullWhenZero(m_highs.at(i));
    case ChartDataField::Low:
        return nullWhenZero(m_lows.at(i));
    case ChartDataField::Close:
        return nullWhenZero(m_closes.at(i));
    case ChartDataField::Date:
    case ChartDataField::DateTime:
        return Variant::date(ConvertDate(m_dates.at(i)));
    case ChartDataField::Volume:
        return m_volumes.at(i) == 0 ? Variant::null() : Variant(m_volumes.at(i));
    default:
        return {};
    }
}
