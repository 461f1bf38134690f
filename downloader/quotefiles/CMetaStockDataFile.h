#pragma once

#include "platform/metastock/MetaStockColumns.h"
#include "platform/metastock/MetaStockFile.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <vector>

// The writing side of one security's data file (F<n>.DAT or F<n>.MWD): creates and opens it,
// appends and overwrites records, keeps the header's record count, writes the security's index
// entries and dates, and rewrites data and index files as a whole (trim, delete, split, sort,
// delete a security).
class CMetaStockDataFile
{
public:
    CMetaStockDataFile() = default;
    virtual ~CMetaStockDataFile();

    void Reset();
    int GetRecordLength() const;
    static bool IsValidTime(int hhmmss);
    static QString ToStoredDate(const QString &yyyymmdd);

    int32_t Create(int fileNumber, QString *path);      // 1 or an error code
    int32_t Open();                                      // opens file number + 1
    int32_t AppendRecord(int date, int time, float open, float high, float low, float close,
                         float volume, float openInterest, bool updateHeader);
    // Between these two, appends that update the header are gathered in memory and written with
    // the header in one go by EndAppends, or by Flush (which anything else that touches the file
    // calls first). The file's bytes come out as if each record had been written on its own.
    void BeginAppends() { m_gathering = true; m_gatherFailure = 0; }
    int32_t EndAppends();
    int32_t Flush();
    int32_t OverwriteLastRecord(int date, int time, float open, float high, float low, float close,
                                float volume, float openInterest);
    int64_t SeekFirstRecord();
    int64_t SeekPosition(int64_t position) { Flush(); m_knownLength = -1; return m_file.Seek(position); }
    int32_t TruncateToHeader();
    int32_t AddMasterEntry(const QString &symbol, const QString &name, const QString &periodicity,
                           int interval, int fileNumber);
    int32_t AddEmasterEntry(const QString &symbol, const QString &name, const QString &periodicity,
                            int interval, float startTime, float endTime, int fileNumber);
    int32_t AddXmasterEntry(const QString &symbol, const QString &name, const QString &periodicity,
                            int interval, float startTime, float endTime, int fileNumber);
    // 0 when written; 1 when there is nothing to write (no dates yet, or the record no longer
    // names this file); else the failure.
    int32_t UpdateIndexDates(int indexPosition, const QString &firstDate, const QString &lastDate);
    void Close();
    bool IsOpen() const { return m_file.IsOpen(); }
    // The data file stays locked against readers and other writers from Hold to the matching
    // Release (or Close), so a change of several steps is seen whole, before or after, never
    // between. Holds nest; each change below takes one of its own. 0, or LockViolation when
    // another writer kept the file past the wait (or the file's failure).
    // Without waiting, a file held elsewhere gives LockViolation at once.
    int32_t Hold(bool wait = true);
    void Release();
    bool IsHeld() const { return m_holds > 0; }
    QString DataFilePath() const { return m_file.Path(); }
    // Between BeginReplace and EndReplace the records appended are kept apart and then replace
    // every record of the file in one rewrite, held: readers and other writers
    // meet the old records or the new ones, never part. CancelReplace drops them, the file untouched.
    void BeginReplace();
    int32_t EndReplace();
    void CancelReplace();
    // The dates (YYYYMMDD) of the first and last records of a real date in the data file at path,
    // read through a handle with that lock; -1 when it holds none. 0 or the failure to open it.
    static int32_t StoredDateRange(const QString &path, int fieldCount, const QString &periodicity,
                                   MetaStockFile::Lock lock, int &first, int &last);
    // The whole file (header and records; the count is set from its length) replaced in place,
    // held, its former content kept beside it until the change is whole; a failure (or a stop on
    // the way) leaves the file as it was.
    int32_t RewriteThroughCopy(const QByteArray &content, int32_t failure);
    // The file's bytes, gathered appends written first.
    QByteArray ReadWholeFile(int32_t &result);
    // A data file that Create makes stays held after it (until Release or Close), so the records
    // it is to hold can be written before any reader meets the new security.
    void KeepCreatedHeld(bool keep) { m_keepCreatedHeld = keep; }

    bool Trim();
    int32_t DeleteRecords(int fromDate, int toDate, int fromTime, int toTime);
    int32_t SplitRecords(float a, float b, int fromDate, int toDate, bool adjustVolume);
    int32_t SortRecords(QString &firstDate, QString &lastDate, bool removeDuplicates = true);
    int32_t WriteArrays(const MetaStockColumns &columns, bool updateHeaderPerRecord);
    // With a file number only the entry of that number goes (one security of a symbol that is
    // kept in several periodicities); without one every entry of the symbol in that index part.
    int32_t DeleteSecurityEntries(const QString &symbol, bool inXmaster, int fileNumber = 0);
    // Lowest n in 1..255 that no entry of used holds and whose f<n>.dat does not exist or is
    // about to go (freed); 0 when none.
    int FindFreeFileNumber(const QSet<int> &used = {}, const QSet<int> &freed = {}) const;

    int m_fieldCount = 7;
    int m_fileNumber = 0;
    QString m_comment;
    bool m_fieldsFixed = false;
    QString m_folder;
    int m_recordCount = 1;
    bool m_lastRecordDeleted = false;
    QString m_lastDeletedDate;
    // Records without a real date that a deletion or a split met and kept as they stood.
    int m_damagedRecords = 0;
    QString m_periodicity;
    int m_interval = 0;
    bool m_noTrim = false;

private:
    QString dataFileName() const;
    bool writeHeader();
    int32_t appendAtEnd(const void *records, int64_t size, int count);
    int32_t encodeRecord(int date, int time, float open, float high, float low, float close, float volume,
                         float openInterest, uint8_t *out) const;

    MetaStockFile m_file;
    int m_holds = 0;
    int64_t m_knownLength = -1;   // the file's length while only our appends changed it
    bool m_gathering = false;
    std::vector<uint8_t> m_gathered;   // appended records not yet written
    int32_t m_gatherFailure = 0;        // a flush of gathered records that failed, for EndAppends
    bool m_replacing = false;
    QByteArray m_replacement;           // the records that are to replace the file's
    bool m_keepCreatedHeld = false;
};
