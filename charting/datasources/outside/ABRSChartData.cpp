/*
 * Serves the daily bars of one stock as a cursor. Initialise copies the quotations into parallel
 * arrays, and the cursor then walks them from the highest index, the oldest bar, down to 0, so
 * moving on means decreasing m_index. Start and end dates are day numbers in which 0 means no
 * limit; MoveFirst applies the start and IsEOF the end. Dates are converted at each comparison by
 * ConvertABDate, which takes several forms of date.
 */
#include "charting/datasources/outside/ABRSChartData.h"

#include "charting/core/Errors.h"
#include "platform/automation/BrokerServer.h"
#include "platform/runtime/OleDate.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace {

// A missing or unreadable date becomes 0.0, which the cursor takes as no limit rather than as an
// error.
double dateArgument(const Variant &value)
{
    bool ok = false;
    const double day = value.isMissing() ? 0.0 : value.toDate(&ok);
    return ok ? day : 0.0;
}

// The system's short format is tried first, then the long one, then yyyy-MM-dd; the first that
// fits wins. The answer is an invalid date when none does.
QDate textDate(const QString &text)
{
    const QLocale locale = QLocale::system();
    for (const QString &format : {locale.dateFormat(QLocale::ShortFormat), locale.dateFormat(QLocale::LongFormat),
                                  QStringLiteral("yyyy-MM-dd")}) {
        const QDate date = locale.toDate(text.trimmed(), format);
        if (date.isValid())
            return date;
    }
    return {};
}

} // namespace

void ABRSChartData::Initialise(const std::shared_ptr<JetDatabase> &db, const std::shared_ptr<IBrokerApplication> &app,
                               const QString &chartCode, const Variant &start, const Variant &end)
{
    m_db = db;
    m_app = app;
    m_start = dateArgument(start);
    m_end = dateArgument(end);
    // A ticker AmiBroker does not have leaves the cursor closed.
    try {
        auto stocks = m_app ? m_app->Stocks() : nullptr;
        auto stock = stocks ? stocks->Item(chartCode) : nullptr;
        m_quotations = stock ? stock->Quotations() : nullptr;
    } catch (const RtException &) {
        m_quotations.reset();
    }
    m_opened = m_quotations != nullptr;
    if (m_opened) {
        try {
            m_count = m_quotations->Retrieve(-1, m_dates, m_opens, m_highs, m_lows, m_closes, m_volumes, m_extra);
        } catch (const RtException &) {
            // The cursor stays open but holds no bars: MoveFirst puts the index at -1, which reads
            // as the end.
            m_count = 0;
        }
        // Never index past what came back.
        const qsizetype shortest = std::min({m_dates.size(), m_opens.size(), m_highs.size(), m_lows.size(),
                                             m_closes.size(), m_volumes.size()});
        // If 250 bars are reported but one array holds 248, the count becomes 248. The extra array
        // is left out because GetData does not read it.
        if (m_count > shortest)
            m_count = int32_t(shortest);
        if (m_count < 0)
            m_count = 0;
    }
    MoveFirst();
}

double ABRSChartData::ConvertABDate(const QVariant &element)
{
    switch (element.typeId()) {
    case QMetaType::QDate:
        return OleDate::fromDate(element.toDate());
    case QMetaType::QDateTime:
        return OleDate::fromDateTime(element.toDateTime());
    case QMetaType::QString: {
        const QDate date = textDate(element.toString());
        if (date.isValid())
            return OleDate::fromDate(date);
        // Text that is not a date falls through to the number test, so "20240315" as text is still
        // understood.
        break;
    }
    default:
        break;
    }
    bool ok = false;
    const qlonglong number = element.toLongLong(&ok);
    if (!ok || number < 0 || number > 99'999'999)
        return 0.0;
    // Padding to eight digits keeps the cuts at fixed places: 20240315 gives year 2024, month 3
    // and day 15.
    const QString text = QStringLiteral("%1").arg(number, 8, 10, QLatin1Char('0'));
    const int year = text.left(4).toInt();
    const int month = text.mid(4, 2).toInt();
    const int day = text.mid(6, 2).toInt();
    // Months and days out of range carry into the neighbouring year or month.
    const QDate first = QDate(year, 1, 1).addMonths(month - 1);
    if (!first.isValid())
        return 0.0;
    return OleDate::fromDate(first) + (day - 1);
}

int32_t ABRSChartData::ConvertToABDate(double dayNumber)
{
    if (dayNumber == 0.0)
        return 0;
    const QDate date = OleDate::toDate(dayNumber);
    // 15 March 2024 gives 20240000 + 300 + 15 = 20240315. Any time of day is lost.
    return date.year() * 10000 + date.month() * 100 + date.day();
}

double ABRSChartData::currentDate() const
{
    // The value() call gives an empty element for an index outside the array, which converts to
    // 0.0 instead of failing.
    return ConvertABDate(m_dates.value(m_index));
}

bool ABRSChartData::IsEOF()
{
    if (!m_opened || m_index < 0)
        return true;
    // The end date itself still belongs to the range; the first later bar ends the walk.
    return m_end > 0.0 && currentDate() > m_end;
}

void ABRSChartData::MoveFirst()
{
    m_index = m_count - 1;
    if (!m_opened || m_start == 0.0)
        return;
    // With bars on 8, 9 and 11 March and a start of 10 March, the cursor stops on the 11th.
    // Testing the end first keeps the index from running below the array.
    while (!IsEOF() && currentDate() < m_start)
        --m_index;
}

Variant ABRSChartData::GetData(int32_t field)
{
    if (!m_opened || m_index < 0 || m_index >= m_count)
        return {};
    switch (field) {
    // Daily bars carry neither a row id nor a time, so both are answered with 0.
    case ChartDataField::RowId:
    case ChartDataField::TimeText:
        return Variant(int32_t(0));
    case ChartDataField::Open:
        return Variant::fromQVariant(m_opens.at(m_index));
    case ChartDataField::High:
        return Variant::fromQVariant(m_highs.at(m_index));
    case ChartDataField::Low:
        return Variant::fromQVariant(m_lows.at(m_index));
    case ChartDataField::Close:
        return Variant::fromQVariant(m_closes.at(m_index));
    case ChartDataField::Date:
    case ChartDataField::DateTime:
        return Variant::date(currentDate());
    case ChartDataField::Volume:
        return Variant::fromQVariant(m_volumes.at(m_index));
    default:
        return {};
    }
}

int32_t ABRSChartData::RecordCount()
{
    if (!m_opened)
        return 0;
    ErrorScope err(QStringLiteral("ABRSChartData.IRSChartData_RecordCount"));
    int32_t count = 0;
    // The count is asked of AmiBroker again and ignores the start and end dates, so it can be
    // larger than the number of bars the cursor visits.
    err.step(10, [&] { count = m_quotations->Count(); });
    return count;
}
