#pragma once

#include <QString>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class CDownloadList;
class CDownloadRun;
class CQuoteSeries;
class CStringArrayEx;
struct DayRecord;
struct QuoteListFields;

// How downloaded quotes reach the MetaStock folders and text files of a run. Every function
// runs under the run's store lock or on the run thread after all workers have ended.
namespace QuoteStoring {

inline constexpr int NameLimit = 45;
inline constexpr int SymbolLimit = 14;

// Whether a security's quotes are on the disk: all of them, or, where they wait to be written
// with other securities' (the row of the download window slot given shows it storing until
// then), not yet; none, or not all (the errors say why).
enum class Stored { Yes, Waiting, No };

// What a download window row shows of a security while its quotes are being stored.
QString StoringRow();

// The source is the one the worker downloaded from; empty means the run's. The text files of a
// series go where the list's downloads keep the security's (CQuoteTextFile::SecurityPath). The
// security counts as stored (CDownloadRun::NoteStored) once every part of it is on the disk.
Stored StoreSymbolResult(CDownloadRun &run, CDownloadList &list, int entry, CQuoteSeries *series,
                         const QString &source = QString(), int slot = -1);
// newestDate, when given, gets the last day of the lines stored (0 when none was). False where
// MetaStock did not take every record (the error log has why): the security's days are not all
// stored, so no quote of the day may be stored past them.
bool StoreSeriesLines(const CStringArrayEx &lines, CDownloadRun &run, const QString &name, const QString &symbol,
                      const QString &downloadSymbol, const QuoteListFields &list, CQuoteSeries *series,
                      const QString &source = QString(), int *newestDate = nullptr);
// False where MetaStock did not take every record; the error log has why.
bool StoreQuoteSeries(const CQuoteSeries &series, CDownloadRun &run, const QString &name, const QString &symbol,
                      const QString &alternateSymbol, const QuoteListFields &list);
void StoreNseDay(CDownloadRun &run, CDownloadList &list, int entry);

// From DeferDayRecords on, the records a series gives for text files of one day each wait with
// those of the securities stored after it, so that each file is opened once for many securities
// rather than once for each record; FlushDayRecords writes what waits (the run's end, a Cancel),
// and the run defers no longer unless keepDeferring says so.
void DeferDayRecords(CDownloadRun &run);
void FlushDayRecords(CDownloadRun &run, bool keepDeferring = false);
// The indexes of the shared text files the run wrote, kept until their data is all written, are
// written (each file's once, not at each of its many openings); a failure is logged with its file.
void SaveTextIndexes(CDownloadRun &run);
// The record of a security's answer line into the file of its day: with the security's records
// that wait, in the place of one of the same day (and time, where the format writes one), so
// that the span of its stored days takes them all in once they are written.
void StoreAnswerDayRecord(CDownloadRun &run, const QuoteListFields &list, const QString &name, const QString &symbol,
                          const QString &textSymbol, const DayRecord &record);

// While it lives, the records that wait are written by the clock a second at most after the
// first of them began to wait, however long the next security's answer takes: a security counted
// as stored is soon on the disk.
class DayRecordClock
{
public:
    explicit DayRecordClock(CDownloadRun &run);
    ~DayRecordClock();
    DayRecordClock(const DayRecordClock &) = delete;
    DayRecordClock &operator=(const DayRecordClock &) = delete;

private:
    void tick();

    CDownloadRun &m_run;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    bool m_started = false;   // a first security began to wait since the clock last looked
    std::thread m_thread;
};

// A failed store into the run's MetaStock folder (a full disk, a file that cannot be written)
// goes to the error log under the security's symbol, so the run does not end as clean. Success,
// and a large gap (stored all the same), log nothing.
void ReportStoreFailure(CDownloadRun &run, int32_t result, const QString &symbol, const QString &listFile);

// The list as its securities' text files are named: one without a symbol-list file (that of a
// single security) is called "DL", and the run's one security names its file. Every store of a
// run and the look-up of the date the file is filled up to name a security's file so.
QuoteListFields TextFileList(const QuoteListFields &list, const QString &singleSymbol);

// Tells the run's text file which securities of the list its shared files cannot tell apart
// (their lines written alike), so that their records are added rather than put in a line's
// place; the first time for the list, the error log gets a warning for each of them.
void MarkAlikeInTextFiles(CDownloadRun &run, CDownloadList &list);

// The euro factor of prices before 1999 for a download symbol (1 when none).
double LegacyCurrencyFactor(const QString &downloadSymbol);

} // namespace QuoteStoring
