#pragma once

#include "downloader/quotefiles/CTextFormat.h"
#include "downloader/quotefiles/DayFileLines.h"
#include "downloader/quotefiles/QuoteListFields.h"
#include "downloader/quotefiles/TextFileIndex.h"
#include "platform/metastock/MetaStockFile.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

class QRegularExpression;
class SecurityLines;

// Writes quotes into text files laid out by a text output format and reads them back. Beside
// each file a last-date file in the hidden folder "tk_ld" remembers the last record written,
// so a later run appends only newer records. A file is only ever appended to in date order:
// records older than its last one go, with the file's records, sorted and each date once, into a
// new file that takes its place whole when they are finished, so that a writer stopped at any
// moment leaves the file as it was before or after its change. A file of one day for every
// security holds each security's date (and time) once, however often its history is stored. A file is locked as the MetaStock files are: a writer
// holds it alone from its opening to Finish (the last date, the appends and any rewrite are one
// change), readers share it until CloseReader, and a lock held elsewhere is waited for up to
// MetaStockFile::LockWait() and then refused (OpenFailure names the file and its holder).
// A file is written in Windows-1252 while that holds every text of it; a text it cannot hold
// turns the whole file, under its lock, into UTF-8 behind a byte-order mark (a new file taking
// its place whole), so a file never holds two encodings. Readers read both.
// A file several securities share (one per day, one for all, one per list) holds each
// security's date (and time) once, its line found by SecurityLines; a record of a security whose
// lines cannot be told from another's (m_alikeIdentities) is added, never put in another's place.
// What each security holds in such a file is read from the file itself, through its index
// (TextFileIndex), a cache checked against the file before it is used.
class CQuoteTextFile
{
public:
    CQuoteTextFile();                                 // the format of the settings
    explicit CQuoteTextFile(const QString &formatPath);
    explicit CQuoteTextFile(const CTextFormat &format);
    virtual ~CQuoteTextFile();

    void LoadFormat(const QString &path);
    void ResetCounters();
    bool PathHasDate() const;
    QString ExpandNameForList(const QString &nameTemplate, const QuoteListFields &list, int entry,
                              const QString &fallback, bool keepDate);
    // Where a download of the list stores the security's text file: the format's file name for
    // it (the list's name and interval in it, dated today or dateText), in the list's text folder,
    // below the sub-folder of the name's first character when the list keeps those. Whatever
    // shows, stores, checks or removes the file names it so, or reads and writes another file.
    QString SecurityPath(const QuoteListFields &list, const QString &name, const QString &symbol,
                         const QString &dateText = QString());
    // The paths the file may have where the interval it was downloaded with is not known: daily,
    // monthly and weekly, in that order, when the name carries the interval; else the one path.
    QStringList SecurityPaths(const QuoteListFields &list, const QString &name, const QString &symbol);
    // The files of the list's text folder, and of its one-letter sub-folders where the list keeps
    // those, named from the folder on ("A/AAPL.TXT"): what StoredFiles picks from. A removal lists
    // them once for all its securities.
    static QStringList TextFolderFiles(const QuoteListFields &list);
    // A security as a file name may hold it.
    struct NamedSecurity
    {
        QString name;
        QString symbol;
    };
    // Of those files, the ones the list's downloads may have stored the security's quotes in: of
    // any interval (intraday too) and any date, and the copy a split keeps of each; under a name
    // that differs only in case (as on the disks the files came from) only where none of others
    // (the other securities writing to the folder) has that name. Where the name holds no symbol
    // or name they are files shared with the list's other securities. otherLayout, when given,
    // gets the files, not empty, that another layout of the format window would have stored its
    // quotes in. exactCase: only the files named in the security's own case (what its downloads
    // wrote here), whoever else writes to the folder.
    QStringList StoredFiles(const QuoteListFields &list, const QString &name, const QString &symbol,
                            const QStringList &folderFiles, const QList<NamedSecurity> &others = {},
                            QStringList *otherLayout = nullptr, bool exactCase = false);
    // Whether each security's quotes go to files of their own (the name holds its symbol or name).
    bool NameHoldsSecurity() const;
    // Whether the lines of a file shared by several securities tell whose they are: the format
    // writes the symbol or the name.
    bool TellsSecuritiesApart();
    // Whether the files are shared by several securities: the name holds no symbol or name.
    bool SharesFiles() const { return !NameHoldsSecurity(); }
    // The lines of the security (symbol and download symbol as the list holds them) in a shared
    // file; -1 when it cannot be read.
    int CountSecurityRows(const QString &path, const QString &name, const QString &symbol, const QString &downloadSymbol);
    // Whether any of the securities (with their download symbols, as their list holds them) has
    // lines in the shared file at path, read once for them all; true where it cannot be read.
    bool HoldsSecurityRows(const QString &path, const QList<NamedSecurity> &securities, const QStringList &downloadSymbols);
    // Writes the lines of the file at source but the security's into a new file made beside
    // path (FileWrites'), synced, for FileReplacements to put in place: the start lines the file
    // had, the other lines as they stand, the end line. fresh stays empty where no other line is
    // left (the file is to go, with its last-date file). The lines left out; 0 (no new file)
    // where there are none; -1 where source cannot be read or the new file written.
    int WriteWithoutSecurityRows(const QString &source, const QString &path, const QString &name, const QString &symbol,
                                 const QString &downloadSymbol, QString &fresh);
    // The file that keeps the span of dates the security's records were stored in, of the files
    // several securities share in folder; symbolText as WriteRecord takes it.
    static QString DaySpanFileOf(const QString &folder, const QString &name, const QString &symbolText);
    // The day through which the span file says the security's records are stored: the last of
    // its span, or the day before records still being stored (which may be missing from the
    // files) began. 0 where no span is kept there or it does not read.
    static int StoredThrough(const QString &spanFile);
    // The day before the first of the security's records a writer marked in the span file as being
    // stored (a writer stopped, or a write that failed, leaves them marked); 0 where none is.
    static int BeingStoredBefore(const QString &spanFile);
    // Whether the security's first store into the folder stopped before its end (a kill, a write
    // that failed): its span file, made empty when that store began, is still empty beside its
    // mark. Any of its days may be missing then, not only the last ones.
    static bool FirstStoreUnfinished(const QString &spanFile);
    // What tells the security's lines apart in a file several securities share (its symbol, or its
    // name where the layout writes no symbol; empty where lines cannot be told apart), as the
    // file's index keys it; symbolText as WriteRecord takes it.
    QString IndexKeyOf(const QString &name, const QString &symbolText);
    // The index of the file several securities share at path: the kept one where it describes
    // the file, else read from the file and kept anew.
    void LoadIndex(TextFileIndex &index, const QString &path);
    // A run that opens many shared files, or one file many times, writes each file's index once,
    // after all of its data (SaveIndexes), not at each Finish: deferring says so. Indexes still
    // waiting are written at the writer's end; a writer stopped before leaves the kept indexes of
    // older files, which no longer match and are read again.
    void DeferIndexSaves(bool deferring) { m_deferIndexes = deferring; }
    // Writes the indexes that wait; each failure as the index file and why.
    QStringList SaveIndexes();
    // The files of one day each the layout names as it names path, the file of date: each with
    // its day, in the folder of path.
    static QList<std::pair<int, QString>> DayFilesLike(const QString &path, int date);
    // A security's name, symbol and download symbol as its list holds them, before and after a
    // change of any of them.
    struct Renaming
    {
        QString name, symbol, downloadSymbol;
        QString newName, newSymbol, newDownloadSymbol;
    };
    // Writes, under the lock of path that the caller holds, a new file beside it that is the
    // file with the lines of the renamed securities carrying their new texts in the name and
    // symbol columns, every other line as it stands. fresh names the new file, written whole, for
    // PutInPlace (empty when no line changes); changed counts the lines changed. Where the file
    // holds lines under a security's new texts already (another security's), nothing is written:
    // taken gets the positions of those renamings among renamings (false without taken). False,
    // nothing left beside the file, when it cannot be read or written.
    bool RewriteRenamedRows(const QString &path, const QList<Renaming> &renamings, QString &fresh, int &changed,
                            QList<qsizetype> *taken = nullptr);
    // Takes the lock a writer storing into the file at path holds, so that none stores into it
    // while another change of it is made: one that waits for the lock then finds the file as the
    // change leaves it. False when another held it past the wait (held names the holder); a file
    // that is not there, or cannot be opened, holds nothing.
    static bool LockForChange(MetaStockFile &lock, const QString &path, QString &held);
    // The new file takes the place of path, under the lock of path that the caller holds, and
    // what path held is kept beside it, named as a new file (kept), to be put back (PutBack) or
    // dropped (DiscardNew); false, the new file gone and path as it was, when it cannot.
    static bool PutInPlace(const QString &fresh, const QString &path, QString &kept);
    // What PutInPlace or KeepCopy kept takes the place of path again.
    static bool PutBack(const QString &kept, const QString &path);
    // A copy of what path holds, beside it and named as a new file of it, to be put back or
    // dropped as PutInPlace's; empty when it cannot be made.
    static QString KeepCopy(const QString &path);
    // A new file that is not to take the place of path after all.
    static void DiscardNew(const QString &fresh, const QString &path);
    // Where a file of the security's own (one of StoredFiles) goes when the security is renamed:
    // the name the format gives it under its new texts, of the same date and interval, in the
    // folder of its name's first letter where the list keeps those. The file itself when the
    // name does not change.
    QString RenamedFile(const QuoteListFields &list, const QString &file, const Renaming &renaming);
    // The span of the dates a download stored the security's records in, kept for the folder
    // (the name and the symbol text as WriteRecord takes them), goes with the security to its new
    // texts: joined with a span already kept for those, under the locks of both. False when the
    // span is kept and cannot be moved.
    // The new texts are marked as having had a span where the old ones were (markMade says this
    // marked them), also where the span itself is missing.
    bool MoveDaySpan(const QString &folder, const Renaming &renaming, bool *markMade = nullptr);
    // Takes back the mark MoveDaySpan made for the span file's texts.
    static void ForgetSpanMark(const QString &spanFile);
    // The mark kept beside the span file, for a change that notes what it may make.
    static QString SpanMarkOf(const QString &spanFile);
    // The last-date file of the text file at path.
    static QString LastDateFileOf(const QString &path);
    // The date of the last record of the file of one security at path: as its last-date file
    // keeps it where that still describes the file, else read from the file's last whole line.
    // 0 where the file is not there or holds no record.
    int OwnFileLastDate(const QString &path);
    bool OpenForList(const QuoteListFields &list, int entry, QString &errorText, bool replace);
    bool OpenForSymbol(const QString &path);
    // Opens a new file that is to take the place of the file at path, whose lock is held until
    // Finish: the records written go to the new file, which Finish puts in the file's place, its
    // last date stored, once it is written whole. Otherwise the file stays as it was and
    // m_writeFailed says so.
    bool OpenReplacement(const QString &path);
    // The same for a file shared by several securities, whose records of the security (its name
    // and symbol text as WriteRecord takes them) are to be replaced: the new file starts with
    // every other line of the file as it stands, the security's records written go after them,
    // and the file's last date stays as it was.
    bool OpenReplacementOfSecurity(const QString &path, const QString &name, const QString &symbolText);
    // The records of one security, dated from firstDate to lastDate, about to be stored (each
    // file opened, written and finished) into files it shares with other securities, the first at
    // firstPath: the span of its stored dates in that folder is widened for them all at once and
    // held until EndSecurityRecords, so that no other writer stores the security there meanwhile
    // and each record is looked for only where it may stand. The spans of several securities may
    // be held at once, so that a file of one day takes the records of them all in one opening.
    // False when the span could not be taken: the records are then stored one by one as ever.
    bool BeginSecurityRecords(const QString &firstPath, const QString &name, const QString &symbolText, int firstDate,
                              int lastDate);
    // Takes the records written into their spans (none where a file failed: they stay marked as
    // being stored) and lets every held span go. The spans that could not be written, each with
    // the system's reason; empty when none.
    std::map<QString, QString> EndSecurityRecords();
    // As EndSecurityRecords, once the open file they were written into is finished: a span claims
    // no record before it is on the disk.
    void EndSecurityRecordsWithFile() { m_endHeldAtFinish = true; }
    // Why the last opening failed when another program held the file past the wait: the
    // refusal, naming the file and its holder. Empty after any other outcome.
    QString OpenFailure() const { return m_openFailure; }
    // What the last opening or any writing since failed on: the file and the system's reason
    // ("…/MSFT.TXT: No space left on device"). Empty while nothing failed.
    QString WriteFailure() const { return m_writeFailure; }
    bool WriteRecord(int date, const QString &dateText, int time, const QString &timeText, double open, double high,
                     double low, double close, double volume, const QString &name, const QString &symbol,
                     float unadjustedClose, float split, float dividend);
    // Closes the written file: true when every record written since its opening is on the disk,
    // its last date stored when saveState says so; else WriteFailure says why.
    bool Finish(bool saveState);
    // Sorts the file, each date kept once, under the file's lock.
    void RewriteFile(const QString &path);
    QString GetLastDateFile() const;
    bool OpenForReading(const QString &path);
    // Whether something is there that OpenForReading would try to open at the path, readable or not.
    static bool FileExists(const QString &path);
    bool ReadRecord(QString &date, QString &time, QString &open, QString &high, QString &low, QString &close,
                    QString &volume, QString &name, QString &symbol);
    bool ReadRecordValues(QString &date, int &time, double &open, double &high, double &low, double &close,
                          double &volume, QString &name, QString &symbol);
    // Reading passes over the lines of other securities, of a file several share: only the
    // records written with that name and symbol text (WriteRecord's) are read, until CloseReader.
    void ReadOnlySecurity(const QString &name, const QString &symbolText);
    // Lines ReadRecordValues passed over for a number out of range or not finite.
    int RejectedLines() const { return m_rejectedLines; }
    void CloseReader();
    // Prices times second / first and volumes times first / second, of the records dated from
    // fromDate to toDate (every record when they are -1). Of a file several securities share,
    // only the lines of the security written with that name and symbol text (WriteRecord's) are
    // split, the others kept as they stand; false, nothing changed, where its lines cannot be told.
    bool SplitFile(const QString &path, double first, double second, int fromDate = -1, int toDate = -1,
                   const QString &name = QString(), const QString &symbolText = QString());

    // Tests: called with the path, on the reading thread, each time a file is opened for reading.
    static void SetReadHook(std::function<void(const QString &path)> hook);

    static QString CommaToPoint(const QString &text);
    static QString ReservedNameRule(const QString &path);

    CTextFormat m_format;
    bool m_bRewrite = false;
    QString m_strPath;
    QString m_strPrevPath;
    QString m_strSavedStartLine;
    bool m_bFailed = false;
    // A write to the open file failed: the last-date file keeps what it said, so the records that
    // were not stored are fetched again.
    bool m_writeFailed = false;
    int m_nLastDate = 0;
    int m_nLastTime = 0;
    int m_nLastLineLength = 0;
    bool m_bFixedName = false;
    // Identifying texts (SecurityLines::IdentityOf) that several securities of the list being
    // stored write alike: their records are added to a shared file, never put in a line's place.
    QSet<QString> m_alikeIdentities;

private:
    // The file names the template gives the security, whatever the date and interval, as a
    // pattern matched without case: fixed parts as the writer makes them, values as it puts them
    // in, "/" removed from both. Each piece, a fixed part or a value, is captured in turn; pieces,
    // when given, gets the token of each ("" for a fixed part). With exactCase its symbol and name
    // must stand in their own case.
    static QRegularExpression namePattern(const QString &nameTemplate, const QString &name, const QString &symbol,
                                          const QString &listName, bool exactCase = false,
                                          QStringList *pieces = nullptr);
    // The name a file had before the reserved-name rule gave it another.
    static QString nameBeforeReservedRule(const QString &fileName);
    // The template expanded for the security; "<DATE>" stays when keepDate is set.
    QString expandName(const QString &nameTemplate, const QuoteListFields &list, const QString &name,
                       const QString &symbol, bool keepDate, const QString &dateText);
    bool openOutput(const QString &path, bool replace, bool &created);
    bool lockFile(MetaStockFile &holder, const QString &path, MetaStockFile::Lock lock, bool create,
                  bool *made = nullptr);
    void removeStoppedReplacements(const MetaStockFile &holder);
    void removeMadeFile();
    // Closes what is open and starts a file written anew in place of path, counted from nothing.
    void startReplacement(const QString &path);
    bool openReader(const QString &path);
    // A file several securities share as openReader has it open, read to its end and closed:
    // its lines but the empty ones and the end line, whether the end line stood there, and the
    // start lines it had, for a new file written in its place (writeSharedRows).
    struct SharedRows
    {
        QStringList lines;
        QStringList startLines;
        bool endLine = false;
    };
    SharedRows readSharedRows();
    // Writes rows into the new file openFresh opened, between the start lines and the end line
    // read had, and syncs and closes it; false when any of it could not be written.
    bool writeSharedRows(const SharedRows &read, const QStringList &rows);
    bool rewriteInto(const QString &source, const QString &path) { return rewriteInto(QStringList{source}, path); }
    bool rewriteInto(const QStringList &sources, const QString &path, const QString &gathered = QString());
    void finishReplacement();
    bool gatherApart();
    bool openFresh(const QString &path, QString &fresh, int slot = 0);
    enum class DayRow { Absent, Same, Changed };
    DayRow findDayRow(const QString &line, const QStringList &mine, const QString &identity, QByteArray &content);
    // The lines of one security in the written file, read in one pass once more than a few of its
    // records, or records far from the file's end, have been looked for (a history stored again):
    // each record is then found without reading the file again. Kept up to date with the lines
    // written, dropped when the file is.
    struct RowIndex
    {
        QString identity;
        bool told = false;
        bool built = false;
        int scans = 0;                  // records looked for by reading the file
        qint64 scanned = 0;             // the bytes they read
        QHash<QString, QString> rows;   // told apart: the last line of each date (and time)
        QSet<QString> lines;            // not told apart: every line
    };
    bool looksUpDayLines() const;
    // The lines of the open file of one day (DayFileLines), read where they no longer describe it.
    bool readDayLines();
    // The row as the day's lines tell it, or none where a line is to change (the file's search
    // finds it and what the file becomes).
    std::optional<DayRow> dayRowOf(const QString &line, const QStringList &mine, const QString &identity, bool told);
    void noteAppendedDayLine(const QString &line, qint64 before);
    QString rowKey(const QStringList &fields) const;
    void buildRowIndex();
    void noteAppendedRow(const QString &line, const QStringList &fields, const QString &name, const QString &symbol);
    SecurityLines &lines();
    bool placeDayRecord(const QString &line, const QStringList &fields, int date, int time, const QString &name,
                        const QString &symbol, bool &placed);
    bool widenDaySpan(const QString &spanFile, int64_t stamp, bool &within);
    // The span kept in the file of fromLock joined into the one of toLock (to), both locks held:
    // stored days with stored days, days being stored with days being stored. False when to
    // cannot be written.
    static bool joinDaySpan(const MetaStockFile &fromLock, const MetaStockFile &toLock, const QString &to);
    // onDisk waits for the span to reach the disk, as a mark of records about to be written must.
    static bool writeDaySpan(const QString &spanFile, std::pair<int64_t, int64_t> span,
                             std::pair<int64_t, int64_t> pending = {0, -1}, bool onDisk = true);
    // Takes into the spans the records this writer stored beyond them (widenDaySpan), once
    // they are in their files; stored says they are.
    void settleWidenedSpans(bool stored);
    // Takes records into the span kept in spanFile, whose lock is held: its stored days widen
    // over them, and the mark of records being stored goes where it marks theirs alone (and
    // marksTheirs says no other writer can have marked records meanwhile). False where the
    // span could not be written.
    bool settleSpan(const QString &spanFile, std::pair<int64_t, int64_t> records, bool marksTheirs, bool fresh = false);
    void noteStored(bool stored);
    std::pair<int64_t, int64_t> rebuiltSpan(const QString &path, int date);
    // Marks beside the span file that the security has a span there, before its first records (or
    // lines renamed to it) are in the files: where it is missing later, its days are looked for.
    // Empty when marked, else the mark and why it could not be written.
    static QString markSpanKept(const QString &spanFile);
    // Whether the span file is there or was (its mark stays).
    static bool spanWasKept(const QString &spanFile);
    // Whether the span file's folder was marked at its making as keeping every security's span.
    static bool keepsEverySpan(const QString &spanFile);
    // Whether the security of a span file that could not be read has stored nothing in the
    // folder; made says this writer made the file. It has a span from now on.
    // failure: as markSpanKept's.
    static bool newToFolder(bool made, const QString &spanFile, QString &failure);
    // Makes a folder the writer writes into; a folder of last dates made here for files several
    // securities share is marked as one that keeps spans for every security stored.
    bool makeFolder(const QString &folder);
    // The folder (with its separator) of the spans of the securities in the file at path.
    static QString spanFolderOf(const QString &path);
    static QString spanFileOf(const QString &path, const QString &key);
    bool heldSpanHolds(const QString &spanFile, const QString &key, int64_t stamp, bool &within);
    void releaseHeldSpans();
    bool writeFreshSpan(const QString &spanFile, std::pair<int64_t, int64_t> span);
    // Whether a record is looked for in its file before it is added: the file is shared.
    bool recordsAreLookedFor() const;
    bool readLastDateFile();
    // Whether a file's last-date file tells what its last record is: a file of one security's own.
    bool ownFileLastDates() const;
    // The date of the last whole record of the file, read from its end; 0 where it holds none, -1
    // where the date of its last does not read.
    int lastRecordDate(QFile &file);
    // The layout a file's index is made for: what its keys and days are read by.
    QByteArray indexLayout();
    // The days of each security's lines in the file at path, read whole; none where it cannot be read.
    std::optional<TextFileIndex::Spans> spansOfFile(const QString &path);
    // The open file's index, where its records are looked for.
    void loadOpenIndex();
    // The file is written anew: its index is read again once it is.
    void forgetOpenIndex();
    // The index of the file at path, as this writer holds it (empty where it holds none yet).
    TextFileIndex &indexOf(const QString &path);
    // Keeps the written file's index, once its data is on the disk: at once, where a failure
    // fails the writing, or with the others at SaveIndexes where the writer defers them.
    void saveIndex();
    // A last line cut short (a writer killed in it, a full disk) is cut off, before anything is
    // appended: its day is not stored. created says the file is left without its start lines.
    void mendTornLine(bool &created);
    std::pair<int64_t, int64_t> datesInFile();
    // The file's state as the file system tells it, to know whether anything changed it.
    struct FileState
    {
        uint64_t device = 0, inode = 0;
        int64_t size = -1, modified = 0;
        bool operator==(const FileState &) const = default;
    };
    static std::optional<FileState> fileStateOf(int handle, const QString &path);
    // The day of a record's date column, as datesInFile reads it; none where it does not read.
    std::optional<std::pair<int64_t, int64_t>> dayOfFields(const QStringList &fields);
    // A finished file takes what was written since its opening into the dates last read of it.
    void carryKnownDates(bool stored);
    void catchUpLastDate(QFile &file);
    bool saveLastDate();
    // A write to the file at path failed: the records are not stored, and the first reason given
    // (else the one the file system tells now) is kept for WriteFailure.
    void failWrite(const QString &path, const QString &reason = QString());
    bool readLine(QString &line);
    bool readRecordFields(QStringList &fields);
    double numberOf(const QString &field) const;
    bool numberOf(const QString &field, double &value) const;
    QString symbolForRewrite(const QString &symbol) const;
    static QString fieldOf(const QStringList &fields, const QString &column);
    static QString unquoted(const QString &text);
    bool isSecurityRow(const QString &line, const QString &name, const QString &symbol, const QString &downloadSymbol);
    static QString matchFileName(const QString &path);
    void writeStartLines(const QString &startLine);
    void writeText(const QString &text);
    void writeBytes(const QByteArray &bytes);
    bool switchToUtf8();
    bool stepBackOverEndLine(const QString &text);
    void writeRawLine(const QString &line);
    bool replaceWithFresh(const QString &fresh, const QString &path, const QString &gathered = QString());

    QFile m_file;
    QFile m_reader;
    MetaStockFile m_lock;       // the written file's, held alone from its opening to Finish
    MetaStockFile m_readLock;   // the read file's, shared until CloseReader
    QString m_openFailure;
    QString m_writeFailure;
    QString m_strFresh;         // the replacement being written, if any
    bool m_bGathering = false;  // m_strFresh gathers records older than the file's, which keeps its own
    QStringList m_readStartLines;
    int m_rejectedLines = 0;
    bool m_bWriteAll = false;   // the split tool writes every record, whatever its date
    bool m_bMadeFile = false;   // the written file was made by this writer, for its first records
    bool m_utf8 = false;        // the written file is UTF-8 behind its byte-order mark
    bool m_ownFile = false;     // the written file is a new file of this writer's, not yet in its place
    bool m_readUtf8 = false;    // the read file is UTF-8 behind its byte-order mark
    bool m_bReadOnlySecurity = false;
    QString m_readIdentity;     // the identifying text of the security read
    bool m_bOthersOnly = false; // the new file holds the shared file's lines but the security's
    RowIndex m_rowIndex;
    DayFileLines m_dayLines;
    std::unique_ptr<SecurityLines> m_lines;
    CTextFormat m_linesFormat;  // the layout m_lines reads
    uint64_t m_linesMade = 0;   // times m_lines was made, for what was worked out with it
    // The index keys of the securities asked for, by symbol text (with the name), as the
    // m_linesMade-th m_lines reads them.
    struct IndexKeys
    {
        uint64_t lines = 0;
        QHash<QString, std::pair<QString, QString>> keys;
    };
    IndexKeys m_indexKeys;
    // The date and time the written file's last-date file says, as read at its opening.
    std::optional<int64_t> m_lastDateOnDisk;
    // The last-date file read at the opening describes the written file as it is.
    bool m_lastDateDescribesFile = false;
    // What each security holds in the shared files this writer opened, by file: a file opened
    // again finds it here while the file is as the index describes it.
    std::map<QString, TextFileIndex> m_indexes;
    TextFileIndex *m_index = nullptr;   // the written file's, in m_indexes
    bool m_deferIndexes = false;
    QStringList m_indexFailures;        // of indexes written before SaveIndexes
    // The dates of a shared file's lines as last read, and the file's state then: while no other
    // writer changes it, each security a run stores there finds them without reading the file.
    struct KnownDates
    {
        QString path;
        FileState state;
        std::pair<int64_t, int64_t> span{0, -1};
        bool readThisOpening = false;   // read while this writer holds the file
    };
    KnownDates m_knownDates;
    // The days of the records written into the open file since its opening.
    std::pair<int64_t, int64_t> m_writtenDays{0, -1};
    // A span held for one security's records (BeginSecurityRecords): its key, what it held
    // before, the stamps of the records; loose once let go before their end.
    struct HeldSpan
    {
        MetaStockFile lock;
        QString key;
        std::pair<int64_t, int64_t> before{0, -1};
        int64_t first = 0;
        int64_t last = -1;
        bool loose = false;
        bool fresh = false;   // new to the folder: its span file stays empty until settled
    };
    std::map<QString, HeldSpan> m_held;   // by span file
    // The span file of the last record's security in the open file, and its key.
    std::pair<QString, QString> m_spanFolder;   // a file's path, and spanFolderOf it
    // Of each security by symbol text and name: the key and the file of its span in that folder.
    QHash<std::pair<QString, QString>, std::pair<QString, QString>> m_spanFiles;
    // The dates of date texts read by the pattern.
    struct ReadDates
    {
        QString pattern;
        QHash<QString, int> dates;
    };
    ReadDates m_readDates;
    // A write failed while spans were held: the records they were widened for stay unsettled.
    bool m_heldWriteFailed = false;
    bool m_endHeldAtFinish = false;     // EndSecurityRecordsWithFile
    // The stamps of the records stored beyond their spans since the file was opened, by span file.
    std::map<QString, std::pair<int64_t, int64_t>> m_widened;
};

// FormatDecimal: printf "%.<decimals>f" ("%f" and trailing zeros cut when decimals is empty),
// a final "." or "," removed.
QString FormatDecimal(double number, const QString &decimals);
// The date up to which a MetaStock folder or a text file is filled; empty when unknown.
QString CheckFirstSecurityDate(bool metaStock, const QuoteListFields &list, const QString &lastDateFile,
                               QString &message);
