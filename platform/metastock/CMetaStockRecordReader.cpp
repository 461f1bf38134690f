/*
 * Reads a security's data file, whose first record-sized slot is a header, by moving through
 * fixed-length records and turning their 4-byte stored numbers into floats. The field count
 * decides the record length, so it must be set before Open counts the records, and the periodicity
 * before anything is decoded. ReadNext fills the member values one record at a time, while
 * ReadRecords converts a run column by column and drops damaged rows. Both start at the file
 * position that GotoFirst, Move and SeekDate set, and both update m_remaining.
 */
#include "platform/metastock/CMetaStockRecordReader.h"

#include "platform/metastock/MetaStockFields.h"

#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

using MetaStockFields::Field;

int CMetaStockRecordReader::recordLength() const
{
    return MetaStockFields::RecordLength(m_fieldCount);
}

int32_t CMetaStockRecordReader::Open(const QString &path, MetaStockFile::Lock lock)
{
    m_damagedRecords = 0;
    m_isMwd = QFileInfo(path).suffix().toLower() == u"mwd";
    QFileInfo info(path);
    const QString resolved = MetaStockFile::Resolve(info.path(), info.fileName());
    const int32_t result = m_file.Open(resolved, MetaStockFile::Mode::Read, lock);
    if (result != 0)
        return result;
    const int length = recordLength();
    const int64_t size = m_file.Length();
    // The header slot is taken off first and the division drops an incomplete last record: with a
    // length of 28, a size of 300 gives (300 - 28) / 28 = 9 records.
    m_recordCount = length > 0 && size > length ? int((size - length) / length) : 0;
    m_remaining = m_recordCount;
    GotoFirst();
    return 0;
}

int32_t CMetaStockRecordReader::GotoFirst()
{
    m_file.Seek(qMax(recordLength(), 0));
    m_remaining = m_recordCount;
    return 0;
}

int32_t CMetaStockRecordReader::GotoEnd()
{
    m_file.SeekEnd();
    m_remaining = 0;
    return 0;
}

int32_t CMetaStockRecordReader::Move(int n, bool resetOnFailure)
{
    const int64_t step = int64_t(n) * recordLength();
    const int64_t size = m_file.Length();
    const int64_t target = m_file.Position() + step;
    // The limits are bytes of the file, so a target exactly at its end is allowed. A refused move
    // leaves the position alone unless resetOnFailure is set.
    if (size < (step < 0 ? -step : step) || target > size || target < 0) {
        if (resetOnFailure)
            GotoFirst();
        return 0;
    }
    m_file.Seek(target);
    m_remaining = qAbs(m_remaining + n);
    return 0;
}

void CMetaStockRecordReader::decode(const uint8_t *record)
{
    decode(record, MetaStockFields::RecordLayout(m_fieldCount, m_periodicity == u"I"));
}

void CMetaStockRecordReader::decode(const uint8_t *record, const MetaStockFields::Layout &layout)
{
    // Cleared first because a layout may lack some of the eight fields, which then read as 0
    // instead of keeping the previous record's value.
    m_date = m_time = m_open = m_high = m_low = m_close = m_volume = m_openInterest = 0.0f;
    for (int i = 0; i < layout.count; ++i) {
        const float value = MetaStockFields::MbfToIeee(record + 4 * i);
        switch (layout.fields[size_t(i)]) {
        case Field::Date: m_date = value; break;
        case Field::Time: m_time = value; break;
        case Field::Open: m_open = value; break;
        case Field::High: m_high = value; break;
        case Field::Low: m_low = value; break;
        case Field::Close: m_close = value; break;
        case Field::Volume: m_volume = value; break;
        case Field::OpenInterest: m_openInterest = value; break;
        }
    }
}

int32_t CMetaStockRecordReader::ReadNext()
{
    const int length = recordLength();
    uint8_t record[32];
    const int64_t got = length > 0 ? m_file.Read(record, length) : 0;
    m_bytesRead = qMax<int64_t>(got, 0);
    const int64_t size = m_file.Length();
    if (length > 0)
        m_remaining = int((size - m_file.Position()) / length);
    // A file of only its header record holds nothing; one record more (even a 4-field one) is readable.
    if (got < length || length <= 0 || size <= length) {
        // All values become -1 when no full record was read. The return value is 0 either way, so
        // these values are how a caller sees the end.
        m_date = m_time = m_open = m_high = m_low = m_close = m_volume = m_openInterest = -1.0f;
        return 0;
    }
    decode(record);
    return 0;
}

namespace {

// The conversion of one stored field, kept inline here because a bulk read converts millions.
// Branch-free: the sign moves from bit 23 to bit 31, the exponent byte less 2 into bits 23-30,
// the 23 mantissa bits stay; an exponent byte of 0 or 1 gives 0.0 (1 would wrap to Inf or NaN).
inline float mbfValue(const uint8_t *m)
{
    const uint32_t raw = qFromLittleEndian<quint32>(m);
    // The bytes 00 00 00 81 give raw 0x81000000: the exponent 0x81 - 2 = 0x7F shifts to
    // 0x3F800000, which is 1.0f.
    const uint32_t exponent = ((raw >> 24) - 2) & 0xFF;
    const uint32_t bits = ((raw & 0x00800000u) << 8) | (exponent << 23) | (raw & 0x007FFFFFu);
    const uint32_t keep = raw >> 24 > 1 ? 0xFFFFFFFFu : 0u;
    const uint32_t result = bits & keep;
    float value;
    std::memcpy(&value, &result, 4);
    return value;
}

} // namespace

namespace {

// Month and day (mmdd) of a date that can exist in some year, by table: the check runs once per
// record read. Only 29 February asks for the year.
struct MonthDays
{
    MonthDays()
    {
        const int lengths[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        for (int month = 1; month <= 12; ++month)
            for (int day = 1; day <= lengths[month - 1]; ++day)
                valid[size_t(month * 100 + day)] = true;
    }
    bool valid[10000] = {};
};
const MonthDays monthDays;

bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

} // namespace

bool CMetaStockRecordReader::isRealDate(int32_t date)
{
    // The unsigned subtraction tests both ends at once, as a date before 19000101 wraps to a huge
    // number. It must come first, because it keeps negative remainders out of the table index.
    // 20230229 passes the range and the table but fails because 2023 is no leap year.
    return uint32_t(date - 19000101) <= uint32_t(21991231 - 19000101) && monthDays.valid[date % 10000]
        && (date % 10000 != 229 || isLeapYear(date / 10000));
}

bool CMetaStockRecordReader::isRealTime(int32_t time)
{
    return time >= 0 && time / 10000 <= 23 && time / 100 % 100 <= 59 && time % 100 <= 59;
}

// Uses the same conversion and checks as ReadRecords, so both agree on what is damaged; a change
// to one belongs in the other too.
bool CMetaStockRecordReader::IsDamagedRecord(const uint8_t *record, const MetaStockFields::Layout &layout)
{
    for (int k = 0; k < layout.count; ++k) {
        const float stored = mbfValue(record + 4 * k);
        if (layout.fields[size_t(k)] == Field::Date
            && !isRealDate(int32_t(MetaStockFields::StoredDateValueToInt(stored))))
            return true;
        // The range is tested before the cast because converting a NaN or an oversized float to an
        // integer is undefined. Such a value becomes -1, which isRealTime refuses.
        if (layout.fields[size_t(k)] == Field::Time
            && !isRealTime(stored >= 0.0f && stored <= 235959.0f ? int32_t(stored) : -1))
            return true;
    }
    return false;
}

// The columns must already have room for count rows from start on, since rows are written through
// raw pointers without bounds checks.
int CMetaStockRecordReader::ReadRecords(int count, MetaStockColumns &columns, qsizetype start, float factor)
{
    const int length = recordLength();
    if (length <= 0 || count <= 0)
        return 0;
    // One read for the whole run: the records come straight from the page cache.
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size_t(count) * size_t(length)]);
    const int64_t got = m_file.Read(buffer.get(), int64_t(count) * length);
    const int records = got > 0 ? int(got / length) : 0;
    const MetaStockFields::Layout layout = MetaStockFields::RecordLayout(m_fieldCount, m_periodicity == u"I");

    int32_t *dates = columns.dates.data() + start;
    int32_t *times = columns.times.data() + start;
    float *values[6] = {columns.open.data() + start, columns.high.data() + start, columns.low.data() + start,
                        columns.close.data() + start, columns.volume.data() + start,
                        columns.openInterest.data() + start};
    // Fields a layout lacks read as 0.
    bool present[8] = {};
    for (int k = 0; k < layout.count; ++k)
        present[int(layout.fields[size_t(k)])] = true;
    // The index arithmetic needs the six value fields to follow Field::Open in the same order as
    // the pointers in values.
    for (int v = 0; v < 6; ++v) {
        if (!present[v + int(Field::Open)])
            std::fill(values[v], values[v] + records, 0.0f);
    }
    if (!present[int(Field::Time)])
        std::fill(times, times + records, 0);
    int damaged = 0;   // fields that are no date or time; the pass below counts records
    for (int k = 0; k < layout.count; ++k) {
        const Field field = layout.fields[size_t(k)];
        const uint8_t *in = buffer.get() + 4 * k;
        if (field == Field::Date) {
            for (int i = 0; i < records; ++i) {
                const auto date = int32_t(MetaStockFields::StoredDateValueToInt(mbfValue(in + size_t(i) * size_t(length))));
                dates[i] = date;
                damaged += int(!isRealDate(date));
            }
        } else if (field == Field::Time) {
            for (int i = 0; i < records; ++i) {
                const float stored = mbfValue(in + size_t(i) * size_t(length));
                const int32_t time = stored >= 0.0f && stored <= 235959.0f ? int32_t(stored) : -1;
                times[i] = time;
                damaged += int(!isRealTime(time));
            }
        } else {
            float *out = values[int(field) - int(Field::Open)];
            for (int i = 0; i < records; ++i)
                out[i] = mbfValue(in + size_t(i) * size_t(length)) * factor;
        }
    }
    // Leaves the last record read in the member values, even when it is damaged, and without the
    // factor applied.
    if (records > 0)
        decode(buffer.get() + size_t(records - 1) * size_t(length), layout);
    m_remaining = qMax(0, m_remaining - records);

    // A record whose date or time is no real date or time is damaged: it is left out, and counted.
    // The decoding above counted them; the records move only when one is damaged.
    if (damaged == 0)
        return records;
    const bool timed = present[int(Field::Time)];
    int kept = 0;
    for (int i = 0; i < records; ++i) {
        if (!isRealDate(dates[i]) || (timed && !isRealTime(times[i])))
            continue;
        // Moves good rows up over the damaged ones. Of rows 0 to 4 with row 2 damaged, rows 3 and
        // 4 move to 2 and 3 and kept ends at 4. Row 4 keeps its old content, so only the returned
        // number of rows is valid.
        if (kept != i) {
            dates[kept] = dates[i];
            times[kept] = times[i];
            for (float *column : values)
                column[kept] = column[i];
        }
        ++kept;
    }
    // Adds up over successive calls until Open sets it back to 0.
    m_damagedRecords += records - kept;
    return kept;
}

int CMetaStockRecordReader::dateAt(int index)
{
    const int length = recordLength();
    uint8_t field[4];
    // Slot 0 is the header, hence index + 1. The layouts that RecordLayout fills all start with
    // the date, so four bytes are enough.
    if (m_file.ReadAt(int64_t(index + 1) * length, field, 4) != 4)
        return -1;
    return int(MetaStockFields::StoredDateValueToInt(MetaStockFields::MbfToIeee(field)));
}

int64_t CMetaStockRecordReader::SeekDate(const QString &wanted, int mode, bool stepBack)
{
    const int length = recordLength();
    if (length <= 0 || m_recordCount <= 0) {
        GotoFirst();
        return 0;
    }
    const int wantedDate = wanted.toInt();
    auto place = [this, length](int index) {
        // The position is never 0, since the header comes first, which leaves 0 free to mean that
        // nothing was found. m_remaining includes the record at index: index 9 of 10 records gives
        // 1.
        const int64_t position = int64_t(index + 1) * length;
        m_file.Seek(position);
        m_remaining = m_recordCount - index;
        return position;
    };

    // A sorted file is searched by halves, so weekly, monthly and gappy files find the record
    // that exists; a file out of order falls back to reading every record.
    int low = 0, high = m_recordCount;
    // In a sorted file low ends at the first record not earlier than the wanted date, so at the
    // first of several equal ones. For 20240102, 20240105, 20240108 and a wanted 20240105, middle
    // 1 sets high to 1, then middle 0 sets low to 1.
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (dateAt(middle) < wantedDate)
            low = middle + 1;
        else
            high = middle;
    }
    if (mode == 0) {
        if (low < m_recordCount && dateAt(low) == wantedDate)
            return place(low);
        for (int i = 0; i < m_recordCount; ++i) {
            if (dateAt(i) == wantedDate)
                return place(i);
        }
        GotoFirst();
        return 0;
    }
    int later = low;
    while (later < m_recordCount && dateAt(later) <= wantedDate)
        ++later;
    // When no record is later than the wanted date, the last record is taken, so the position
    // stays on a readable record.
    if (later >= m_recordCount)
        return place(m_recordCount - 1);
    const int index = stepBack ? later : qMax(later - 1, 0);
    return place(index);
}
