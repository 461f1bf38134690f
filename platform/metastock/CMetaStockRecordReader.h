#pragma once

#include "platform/metastock/MetaStockColumns.h"
#include "platform/metastock/MetaStockFields.h"
#include "platform/metastock/MetaStockFile.h"

#include <QString>

#include <cstdint>

// The reading side of one security's data file: moves by records and reads one record at a
// time (or a run of them) into the eight values.
class CMetaStockRecordReader
{
public:
    CMetaStockRecordReader() = default;
    virtual ~CMetaStockRecordReader() = default;

    void SetFieldCount(int n) { m_fieldCount = n; }
    int GetFieldCount() const { return m_fieldCount; }
    void SetPeriodicity(const QString &letter) { m_periodicity = letter; }
    // Holds the file shared until Close, so no change is seen half done; a writer that reads
    // the file it holds itself opens it with no lock.
    int32_t Open(const QString &path, MetaStockFile::Lock lock = MetaStockFile::Lock::Shared);
    void Close() { m_file.Close(); }
    bool IsOpen() const { return m_file.IsOpen(); }
    int32_t GotoFirst();
    int32_t GotoEnd();
    int32_t Move(int n, bool resetOnFailure);
    int32_t ReadNext();
    // The file position of the record found, or 0 when none (mode 0 exact, 1 first later date).
    int64_t SeekDate(const QString &yyyymmdd, int mode, bool stepBack);
    // Reads up to count records from the read position into the columns from index start,
    // prices times the factor; the number of good records stored. Records whose date or time is
    // no real date or time are damaged: they are left out and counted in DamagedRecords().
    int ReadRecords(int count, MetaStockColumns &columns, qsizetype start, float factor);
    int DamagedRecords() const { return m_damagedRecords; }
    // Whether one stored record of that layout is one ReadRecords leaves out as damaged.
    static bool IsDamagedRecord(const uint8_t *record, const MetaStockFields::Layout &layout);

    int GetRecordCount() const { return m_recordCount; }
    int GetRemaining() const { return m_remaining; }
    int64_t GetBytesRead() const { return m_bytesRead; }
    int64_t Position() const { return m_file.Position(); }
    bool IsMwd() const { return m_isMwd; }

    float m_date = -1.0f, m_open = -1.0f, m_high = -1.0f, m_low = -1.0f, m_close = -1.0f,
          m_volume = -1.0f, m_openInterest = -1.0f, m_time = -1.0f;

private:
    int recordLength() const;
    void decode(const uint8_t *record);
    void decode(const uint8_t *record, const MetaStockFields::Layout &layout);
    int dateAt(int index);
    static bool isRealDate(int32_t date);
    static bool isRealTime(int32_t time);

    int m_fieldCount = -1;
    int m_recordCount = 0;
    MetaStockFile m_file;
    bool m_isMwd = false;
    QString m_periodicity;
    int m_remaining = 0;
    int64_t m_bytesRead = 0;
    int m_damagedRecords = 0;
};
