#pragma once

#include "downloader/quotefiles/CMetaStockWriter.h"

#include <QString>

#include <cstdint>

// Puts downloaded quotes into MetaStock folders: picks the folder for a symbol (numbered
// overflow folders once a folder is full), finds or creates its security, and decides for each
// record whether it is new, replaces the stored record of its date, or is skipped.
class CMetaStockStore
{
public:
    enum PeriodicityCode { Intraday = 0, Daily = 1, Weekly = 2, Monthly = 3 };

    CMetaStockStore();                   // reads the store options of "DownloadOptions"
    virtual ~CMetaStockStore() = default;

    // The download entry's MetaStock folder and its per-letter flag.
    bool OpenEntryFolder(const QString &metaStockFolder, bool perLetter);
    int32_t OpenFolderFor(const QString &symbol, const QString &name);
    bool IsNewRecord(int date, int time);
    int32_t StoreRecord(int date, int time, float open, float high, float low, float close, float volume,
                        float openInterest);
    int32_t StoreArrays(const MetaStockColumns &columns);
    int32_t SortRecords();
    // Sorts the security when it was left out of order and closes it; 0, or the sort's failure.
    int32_t FinishSecurity();
    // Records stored between these two reach the data file in one write.
    void BeginAppends() { m_writer.BeginAppends(); }
    int32_t EndAppends() { return m_writer.EndAppends(); }

    void SetPeriodicity(int code, int interval) { m_periodicityCode = code; m_interval = interval; }
    bool IsValid() const { return m_valid; }
    int LastDate() const { return m_lastDate; }
    void SetLastDate(int date) { m_lastDate = date; }
    int Capacity() const { return m_capacity; }
    CMetaStockWriter &Writer() { return m_writer; }

private:
    int32_t openOrCreate(const QString &folder);
    bool isFull() const { return m_writer.RowCount() >= m_capacity; }
    void noteAppend(int date, int time);

    int m_periodicityCode = Daily;
    int m_interval = 0;
    CMetaStockWriter m_writer;
    bool m_appendOnly = false;
    bool m_valid = false;
    int m_lastDate = -1;
    int m_lastTime = -1;
    bool m_passed = false;
    bool m_needsSort = false;
    int m_highDate = -1;
    int m_highTime = -1;
    bool m_perLetter = false;
    bool m_allowDifferentInterval = true;
    QString m_rootFolder;
    bool m_fiveFields = false;
    int m_capacity = 6000;
    // The security this opening created, which is removed again when nothing was stored in it.
    QString m_createdSymbol;
};
