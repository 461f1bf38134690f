/*
 * Keeps one folder index and one selected security, and answers questions about both. Security
 * getters return text copied at selection, while the record getters read the current record in
 * m_records and so change with its position. Open a folder or find a security by path first, then
 * read a record before asking for its values.
 */
#pragma once

#include "platform/metastock/CMetaStockFolder.h"
#include "platform/metastock/CMetaStockRecordReader.h"
#include "platform/metastock/MetaStockColumns.h"

#include <QHash>
#include <QString>

#include <cstdint>

// The read side of the MetaStock file library: opens a folder, walks or selects its
// securities and reads the selected security's records one at a time or all at once. It never
// changes a file.
class CMetaStockReader
{
public:
    CMetaStockReader() = default;
    virtual ~CMetaStockReader();

    int32_t OpenDirectory(const QString &folder);
    int32_t CloseDirectory();
    int GetSecurityCount() const { return m_index.GetRemainingCount(); }
    int GetSecurityTotal() const { return m_index.GetTotalCount(); }
    int32_t ReadNextSecurity();
    int32_t FindSecurity(const QString &symbol);
    int32_t FindSecurityByPath(const QString &dataPath);
    // Looks only in the table in memory: it opens no file and leaves the selection alone.
    bool HasSymbol(const QString &symbol) const;
    int32_t CloseSecurity();

    int32_t GotoFirstRecord();
    int32_t GotoEnd();
    int32_t SkipRecords(int n);
    int32_t ReadNextRecord();
    int32_t ReadAllRecords(float factor);
    int32_t FreeArrays();
    // Refers to the reader's own columns, which the next ReadAllRecords or FreeArrays empties or
    // refills; copy them to keep them longer.
    const MetaStockColumns &GetArrays() const { return m_columns; }

    QString GetSecuritySymbol() const { return m_symbol; }
    QString GetSecurityName() const { return m_name; }
    QString GetDataFilePath() const { return m_dataPath; }
    QString GetFirstDateText() const { return m_firstDate; }
    QString GetLastDateText() const { return m_lastDate; }
    // Text that isn't a number gives 0, as toInt does.
    int GetIntervalValue() const { return m_interval.toInt(); }
    int GetPeriodicity() const;           // 0 I, 1 D, 2 W, 3 M
    int GetFieldCount() const;
    int GetRecordCount() const { return m_records.GetRecordCount(); }
    int GetRecordsLeft() const { return m_records.GetRemaining(); }
    int GetDate() const { return GetDateText().toInt(); }
    QString GetDateText() const;
    int GetTime() const { return int(m_records.m_time); }
    float GetOpen() const { return m_records.m_open; }
    float GetHigh() const { return m_records.m_high; }
    float GetLow() const { return m_records.m_low; }
    float GetClose() const { return m_records.m_close; }
    float GetVolume() const { return m_records.m_volume; }
    float GetOpenInterest() const { return m_records.m_openInterest; }

    // The rows behind this reference are replaced when another folder is loaded, so row numbers
    // don't carry over.
    const CMetaStockFolder &Index() const { return m_index; }

private:
    int32_t findSecurity(const QString &key, bool byPath);
    void indexRows();
    int32_t selectRow(int row);

    CMetaStockFolder m_index;
    CMetaStockRecordReader m_records;
    // True only while the index rows and both tables belong to m_loadedFolder.
    bool m_loaded = false;
    QString m_loadedFolder;
    MetaStockColumns m_columns;
    QHash<QString, int> m_rowOfPath;     // first row of each data path and lower-case symbol
    QHash<QString, int> m_rowOfSymbol;
    // Held as the index gives them; numbers are converted when asked for.
    QString m_symbol, m_name, m_dataPath, m_periodicity, m_firstDate, m_lastDate, m_startTime, m_endTime,
        m_interval, m_fieldCount;
};
