/*
 * Walks the price records of one MetaStock security forward, record by record or by daily close.
 * load takes the binding and date limits and reads a first batch; MoveNext steps through that
 * buffer and refills it from the current date and time when it runs out; GetData and GetBar read
 * the record at m_position. Positions are slot numbers that m_firstSlot maps to the vector, so
 * each move must keep m_position, m_firstSlot, m_recordCount and m_seenAtKey in step. A failed
 * load stays in m_loadError, from which DisplayErrorMessage picks its message.
 */
#include "charting/datasources/metastock/MSRSChartData.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/datasources/HeldCharts.h"
#include "charting/datasources/metastock/MS.h"
#include "charting/datasources/metastock/MSState.h"
#include "charting/datasources/metastock/MetaStockPrompts.h"
#include "platform/jet/JetDatabase.h"
#include "platform/metastock/MetaStockFile.h"

#include <algorithm>
#include <cmath>

namespace {

// A zero in the record counts as no value; GetData applies this to volume as well as to prices.
Variant priceOrNull(float value)
{
    return value == 0.0f ? Variant::null() : Variant(double(value));
}

double nullablePrice(float value)
{
    return value == 0.0f ? PriceBar::Null : double(value);
}

double dateBound(const Variant &value)
{
    if (value.isMissing())
        return 0.0;
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok ? d : 0.0;
}

} // namespace

MSRSChartData::~MSRSChartData()
{
    // Errors are ignored at the end.
    try {
        // load took over the folder's id and number from the binding; an id of 0 means there is no
        // folder to close.
        if (m_dirId != 0)
            MS::CloseDirectory(m_dirNo, m_dirId);
    } catch (...) {
    }
}

void MSRSChartData::Initialise(std::shared_ptr<JetDatabase> db, int32_t chartId, const Variant &start,
                               const Variant &end)
{
    ErrorScope err(QStringLiteral("MSRSChartData.Initialise"));
    m_db = std::move(db);
    MSChartBinding binding;
    err.step(10, [&] { return MS::BindChart(*m_db, chartId, binding); });
    load(chartId, binding, start, end);
}

// False means no held binding was found, and nothing was loaded. True does not promise data: the
// read may still have failed, which m_loadError then tells.
bool MSRSChartData::InitialiseHeld(int32_t chartId, const Variant &start, const Variant &end)
{
    MSChartBinding binding;
    if (!MS::BindHeldChart(chartId, binding))
        return false;
    load(chartId, binding, start, end);
    return true;
}

void MSRSChartData::load(int32_t chartId, const MSChartBinding &binding, const Variant &start, const Variant &end)
{
    m_loadError = NoError;
    m_heldBy.clear();
    m_security = binding.security;
    m_dirId = binding.dirId;
    m_dirNo = binding.dirNo;
    m_periodicity = binding.periodicity;
    m_start = dateBound(start);
    m_end = dateBound(end);
    // The empty state: a single slot numbered 0 with the position at 1, just beyond it, so there
    // is no current record.
    resetBuffer(0, 1);
    m_position = 1;
    m_recordCount = 0;
    if (m_security < 1) {
        m_loadError = NoSecurity;
        return;
    }
    resetBuffer(1, MSLimits::BatchRecords);
    int16_t count = int16_t(MSLimits::BatchRecords);
    MetaStockDateTime key;
    // count goes in as the room in the buffer and comes back as the number of records read. On
    // failure, the reason is asked for at once, before another read can replace it.
    if (!MS::ReadMultipleRecs(m_security, m_records.data(), m_start, key, m_end, count)) {
        // A run that meets a chart another program holds, or removed, leaves it out and says so itself.
        m_loadError = MS::LastReadWasHeld() ? Held : (MS::LastReadWasGone() ? Gone : ReadFailed);
        if (m_loadError == Held)
            m_heldBy = MetaStockFile::LastLockRefusal();
        if ((m_loadError == Held || m_loadError == Gone) && HeldCharts::collecting())
            HeldCharts::note(chartId);
        m_recordCount = 0;
        resetBuffer(0, 1);
    } else {
        m_recordCount = count;
    }
    m_position = 1;
    // Counts the records walked at the current date and time, the current one included. MoveNext
    // uses it to know how many to pass over after a refill.
    m_seenAtKey = 1;
}

void MSRSChartData::resetBuffer(int32_t firstSlot, int32_t slots)
{
    m_firstSlot = firstSlot;
    m_records.assign(size_t(slots), MetaStockPriceRecord());
}

// With m_firstSlot at 1, position 1 is element 0; after a refill m_firstSlot is 0 and position 1
// is element 1. The range is not checked, so the caller must stand on a record.
const MetaStockPriceRecord &MSRSChartData::current() const
{
    return m_records[size_t(m_position - m_firstSlot)];
}

// A chart another program held is told as a failed read, except to a run (whose report names
// it) and after the user ended the wait; one whose security another program removed is told
// that it no longer exists, again except to a run.
void MSRSChartData::DisplayErrorMessage()
{
    const QString title = Language::GetString(MSText::LoadTitle, QStringLiteral("Error Loading Data"));
    // After a good load neither branch applies and nothing is shown. During a run, Held and Gone
    // are silent too, as load has already noted the chart in HeldCharts.
    if (m_loadError == NoSecurity || (m_loadError == Gone && !HeldCharts::collecting())) {
        MetaStockPrompts::current().notify(title, Language::GetString(MSText::NoSecurity, QString()),
                                           MetaStockPrompts::Icon::Warning);
    } else if (m_loadError == ReadFailed
               || (m_loadError == Held && !HeldCharts::collecting() && !CorvaneGen::gbAbort)) {
        QStringList lines{
            Language::GetString(MSText::LoadFailed, QStringLiteral("This chart's data could not be loaded. This error "
                                                                  "may be caused by any of the following:")),
            QString(),
            Language::GetString(MSText::LoadCause1,
                                QStringLiteral("1. The Metastock data you are trying to access may contain errors.")),
            Language::GetString(MSText::LoadCause2, QStringLiteral("2. Another application may be attempting to "
                                                                  "write to this chart's data.")),
            Language::GetString(MSText::LoadCause3, QStringLiteral("3. The Metastock data files you are trying to "
                                                                  "access may be Read Only.")),
            Language::GetString(MSText::LoadCause4, QStringLiteral("4. You may not have the correct permission to "
                                                                  "acces this Metastock data.")),
            QString(),
            Language::GetString(MSText::LoadRetry, QStringLiteral("Please correct the problem and retry this "
                                                                 "operation."))};
        // A file another program held: the message names it and its holder first, as the status bar did.
        if (m_loadError == Held)
            lines = QStringList{Language::GetMessage(9841, {m_heldBy},
                                                     QStringLiteral("[!Reason]: its data could not be read now.")),
                                QString()}
                + lines;
        MetaStockPrompts::current().notify(title, lines.join(QStringLiteral("\r\n")),
                                           MetaStockPrompts::Icon::Warning);
    }
}

// The last three digits of the time are dropped and the rest is read as hours and minutes: 1430000
// gives 1430, then 14 and 30, so 870 / 1440 of a day is added. A time out of range leaves the date
// alone.
double MSRSChartData::dateTimeOf(const MetaStockPriceRecord &record) const
{
    const double date = MS::ConvertMetastockDate(record.date);
    const int32_t rest = record.time / 1000;
    const int32_t hours = rest / 100;
    const int32_t minutes = rest % 100;
    if (record.time < 0 || hours > 23 || minutes > 59)
        return date;
    return date + (hours * 60 + minutes) / 1440.0;
}

Variant MSRSChartData::GetData(int32_t field)
{
    const MetaStockPriceRecord &r = current();
    switch (field) {
    case ChartDataField::RowId: return Variant(int32_t(0));
    case ChartDataField::Open: return priceOrNull(r.open);
    case ChartDataField::High: return priceOrNull(r.high);
    case ChartDataField::Low: return priceOrNull(r.low);
    case ChartDataField::Close: return priceOrNull(r.close);
    case ChartDataField::Date: return Variant::date(MS::ConvertMetastockDate(r.date));
    case ChartDataField::Volume: return priceOrNull(r.volume);
    case ChartDataField::TimeText: return Variant(MS::FormatLTime(r.time, true));
    case ChartDataField::DateTime: return Variant::date(dateTimeOf(r));
    default: return Variant();
    }
}

PriceBar MSRSChartData::GetBar()
{
    const MetaStockPriceRecord &r = current();
    PriceBar bar;
    bar.rowId = 0;
    bar.open = nullablePrice(r.open);
    bar.high = nullablePrice(r.high);
    bar.low = nullablePrice(r.low);
    bar.close = nullablePrice(r.close);
    bar.date = MS::ConvertMetastockDate(r.date);
    bar.volume = nullablePrice(r.volume);
    return bar;
}

// Replaces the loaded batch with a single record, so the next MoveNext finds the buffer used up
// and refills from this record's date and time.
void MSRSChartData::MoveFirst()
{
    resetBuffer(1, 1);
    int16_t count = 0;
    MS::ReadFirstRec(m_security, m_records.data(), m_start, count);
    m_recordCount = count;
    m_position = 1;
    m_seenAtKey = 1;
    m_seenAtKey = 1;
}

void MSRSChartData::MoveNext()
{
    const MetaStockPriceRecord &here = current();
    const MetaStockDateTime key{here.date, here.time};
    const auto sameKey = [&key](const MetaStockPriceRecord &r) { return r.date == key.date && r.time == key.time; };
    ++m_position;
    if (m_recordCount == 0)
        return;
    if (m_recordCount >= m_position) {
        m_seenAtKey = sameKey(current()) ? m_seenAtKey + 1 : 1;
        return;
    }
    // m_position has already moved on, so the last record walked is one slot back. It is saved
    // before the buffer is cleared, and MoveNextDailyClose relies on it too.
    m_previous = m_records[size_t(m_position - 1 - m_firstSlot)];
    // The refill starts at the first record of the current date and time: those already walked
    // over come again first and are passed over, so a date given twice (at the end of the file
    // or across a refill) shows each record once and the walk always moves on.
    const int32_t wanted = std::min<int32_t>(MSLimits::BatchRecords + m_seenAtKey, 32000);
    resetBuffer(0, wanted + 1);
    int16_t count = int16_t(wanted);
    MetaStockDateTime from = key;   // the read moves it on to the last record read
    if (!MS::ReadMultipleRecs(m_security, m_records.data(), 0.0, from, m_end, count)) {
        m_position = 1;
        m_recordCount = 0;
        resetBuffer(0, 1);
        m_loadError = ReadFailed;
        return;
    }
    // Say two records share the key, both were walked, and the read brings them and two later
    // ones: seen is 2, one is erased, the other stays in slot 0, and m_recordCount is 4 - 2 = 2.
    // If the key is no longer found, seen is 0, m_previous goes into slot 0 and all 4 count as
    // new.
    int32_t seen = 0;
    while (seen < count && seen < m_seenAtKey && sameKey(m_records[size_t(seen)]))
        ++seen;
    // Slot 0 holds the last record walked over; the new ones follow from slot 1.
    if (seen > 1)
        m_records.erase(m_records.begin(), m_records.begin() + (seen - 1));
    else if (seen == 0)
        m_records.insert(m_records.begin(), m_previous);
    m_recordCount = count - std::max(seen, 1) + (seen == 0 ? 1 : 0);
    m_position = 1;
    m_seenAtKey = m_recordCount > 0 && sameKey(current()) ? m_seenAtKey + 1 : 1;
}

// Without intraday data the first record is already a day's close. Otherwise the day is taken from
// the current record before the buffer is cleared, and the record read for it becomes the only one
// held.
void MSRSChartData::MoveFirstDailyClose()
{
    if (!IsIntradayData()) {
        MoveFirst();
        return;
    }
    if (highestSlot() < m_position)
        return;
    const double date = MS::ConvertMetastockDate(current().date);
    resetBuffer(1, 1);
    int16_t count = 0;
    MS::ReadLastRec(m_security, m_records.data(), date, count);
    m_recordCount = count;
    m_position = 1;
    m_seenAtKey = 1;
}

// Expects to stand on a day's last record. MoveNext enters the next day, the loop runs to the
// first later date or the end, and one step back gives the close: with that day in slots 4 to 6,
// the loop stops on 7 and returns to 6.
void MSRSChartData::MoveNextDailyClose()
{
    if (!IsIntradayData()) {
        MoveNext();
        return;
    }
    MoveNext();
    if (IsEOF())
        return;
    const int32_t day = current().date;
    while (!IsEOF()) {
        if (current().date > day)
            break;
        MoveNext();
    }
    if (m_position > 1) {
        --m_position;
        return;
    }
    // The buffer was refilled at the day's boundary: the day's last record is the one kept.
    m_recordCount = 1;
    // With the kept record alone in slot 1 and a count of 1, the next MoveNext refills from its
    // date and time.
    resetBuffer(1, 1);
    m_records[0] = m_previous;
    m_position = 1;
}

// Asks for the count over the whole range between the limits, as m_recordCount covers only the
// current buffer.
int32_t MSRSChartData::RecordCount()
{
    if (m_security <= 0)
        return 0;
    return MS::GetDataRecordCount(m_security, m_start, m_end);
}
