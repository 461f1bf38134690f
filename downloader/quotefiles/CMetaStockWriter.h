#pragma once

#include "downloader/quotefiles/CMetaStockDataFile.h"
#include "platform/metastock/CMetaStockFolder.h"
#include "platform/metastock/MetaStockColumns.h"
#include "platform/metastock/MetaStockFile.h"

#include <QString>

#include <cstdint>
#include <utility>

class CMetaStockRecordReader;

// The write side of the MetaStock file library: one object opens one folder at a time with its
// index loaded, creates, selects, renames, deletes and moves securities, and appends, changes,
// sorts, splits and deletes their records. Results are 0 or the library's codes.
class CMetaStockWriter : public CMetaStockFolder
{
public:
    CMetaStockWriter() = default;
    ~CMetaStockWriter() override;

    int32_t OpenDirectory(const QString &folder);
    int32_t CreateDirectory(const QString &folder, bool prepare);
    int32_t CloseDirectory();
    int32_t FindSecurity(const QString &symbol);
    int32_t FindSecurityWithInterval(const QString &symbol, int periodicityCode, int interval);
    // The security of the open folder whose data file has that name (without regard to case).
    int32_t FindSecurityByPath(const QString &dataPath);
    bool HasSymbol(const QString &symbol) const;
    int32_t CreateSecurity(const QString &symbol, const QString &name, int periodicityCode);
    int32_t CreateIntradaySecurity(const QString &symbol, const QString &name, int interval, int startTime,
                                   int endTime);
    int32_t SetFieldCount(int n);
    int32_t ChangeSecurity(const QString &symbol, const QString &newName, const QString &newSymbol);
    int32_t DeleteSecurity(const QString &symbol);
    int32_t MoveSecurity(const QString &destinationFolder);
    int32_t AppendRecord(int date, int time, float open, float high, float low, float close, float volume,
                         float openInterest);
    int32_t AppendArrays(const MetaStockColumns &columns);
    int32_t ChangeRecord(int date, int newDate, int time, float open, float high, float low, float close,
                         float volume, float openInterest);
    int32_t DeleteRecords(int firstDate, int lastDate);
    int32_t SplitRecords(float a, float b, bool adjustVolume);
    int32_t SplitRecordsInRange(float a, float b, int firstDate, int lastDate, bool adjustVolume);
    // Puts the records in date (and time) order; with removeDuplicates only the last added of equal keys stays.
    int32_t SortRecords(bool removeDuplicates = true);
    int32_t RemoveDuplicateRecords() { return SortRecords(true); }
    // SortRecords(true) for a data file out of date (and time) order; one in order is only read.
    int32_t SortRecordsIfOutOfOrder();
    int GetLastRecordDate();
    int GetLastRecordTime();
    // Both of the last record in one read; -1 when there is none.
    void GetLastRecordDateTime(int &date, int &time) { lastRecord(date, time); }
    // Records appended between these two reach the data file in one write. When that write
    // fails the selected dates go back to what they were: the index claims no date not stored.
    void BeginAppends();
    int32_t EndAppends();
    // The records appended between these two replace all of the selected security's records in
    // one change, and its dates become theirs; CancelReplace leaves the file and its dates as they
    // were. EndReplace gives 0 or the failure (LockViolation when another writer kept the file).
    void BeginReplace();
    int32_t EndReplace();
    void CancelReplace();

    void CloseDataFile() { m_dataFile.Close(); }
    // Where the selected security's index entry ends on another day than its last record (a
    // write-back of its dates that failed), its dates are written back as its data file has
    // them; 0 or the failure. A failed write-back of dates, here or on the way (EndAppends gives
    // it too), is kept until taken, so an index left behind its records is never taken as stored.
    int32_t MendIndexDates(int lastRecordDate);
    int32_t TakeDatesFailure() { return std::exchange(m_datesFailure, 0); }
    // Keeps the selected security's data file locked from HoldSelected to ReleaseSelected (or
    // until another security is selected), so a change made of several calls (a range cut out,
    // then appended again) is seen by readers whole. 0 or the lock's failure.
    int32_t HoldSelected() { return m_dataFile.Hold(); }
    void ReleaseSelected() { m_dataFile.Release(); }
    // Whether the last create made a security; false when another writer had just added it,
    // which is then selected.
    bool CreatedNew() const { return m_createdNew; }
    void SetPriceCheck(bool on, int percent) { m_priceCheck = on; m_pricePercent = percent; }
    bool IsOpen() const { return m_open; }
    QString FolderPath() const { return m_folderPath; }
    int CurrentRow() const { return m_currentRow; }
    QString SelectedDataPath() const { return m_dataFile.DataFilePath(); }
    int SelectedFieldCount() const { return m_dataFile.m_fieldCount; }

    // Codes of the periodicity letters the writer takes: 0 "I", 1 "D", 2 "W", 3 "M".
    static QString LetterOfCode(int code);

    // The selected last date and the last-date column, with the date of the latest append.
    QString GetLastDate() const { settleLastDate(); return m_strLastDate; }
    void SetLastDate(const QString &text) { settleLastDate(); m_strLastDate = text; }
    const QStringList &LastDates() const { settleLastDate(); return m_lastDates; }

private:
    void writeBackDates();
    bool rowMatches(int row, const QString &letter, const QString &intervalText) const;
    int32_t find(const QString &symbol, bool withPeriodicity, int code, int interval);
    int32_t selectRow(int row);
    int32_t create(const QString &symbol, const QString &name, int code, int interval, int startTime, int endTime);
    int32_t lastRecord(int &date, int &time);
    int firstRecordDate();   // of the selected security's file; -1 when it holds none
    // Opens the selected security's data file for reading, its appends written out first.
    int32_t openSelected(CMetaStockRecordReader &reader);
    MetaStockFile::Lock ownFileLock() const;
    int32_t followIndexOnDisk();
    int selectedRow() const;
    void reopenSelected(int row);
    int32_t deleteRow(int row, bool onlyThisEntry);
    int32_t writeSecurityTexts(int row, const QString &name, const QString &symbol);
    // Appends note their date as a number; it becomes the selected last date's text (and the
    // row's) only when something reads or writes the dates, not once per record.
    void settleLastDate() const;
    // The selected dates and the row's as BeginAppends or BeginReplace found them.
    void keepDatesBefore();
    void restoreDatesBefore();

    CMetaStockDataFile m_dataFile;
    bool m_open = false;
    QString m_folderPath;
    int m_currentRow = -1;
    bool m_indexChanged = false;
    bool m_priceCheck = false;
    int m_pricePercent = 0;
    // The dates last written back to the index, which need not be written again unchanged.
    int m_writtenRow = -1;
    QString m_writtenFirstDate, m_writtenLastDate;
    mutable int m_pendingLastDate = 0;
    mutable int m_pendingLastRow = -1;
    QString m_firstDateText;        // the selected first date as last read into m_firstDateValue
    double m_firstDateValue = 0.0;
    // A security created here whose index entry still says 0 for its dates; they are written
    // with its first records, so a reader never meets stored records under a dateless entry.
    bool m_datesUnwritten = false;
    int32_t m_datesFailure = 0;
    bool m_createdNew = false;
    bool m_gathering = false;
    // The selected dates and the row's when a batch began.
    QString m_firstDateBefore, m_lastDateBefore, m_rowFirstDateBefore, m_rowLastDateBefore;
    int m_tickMinute = -1;
    int16_t m_tickCounter = -1;
};
