#pragma once

#include "downloader/engine/DayRecordBatch.h"

#include <QSet>
#include <QString>

class CDownloadList;
class CDownloadRun;
class CStringArrayEx;
class CSymbolList;
struct QuoteListFields;

// The list phase's road: a symbol list becomes a download list, its download symbols become
// snapshot request addresses, and each kept answer line becomes one stored quote record.
namespace SnapshotLists {

// The option that keeps the securities of every list in one MetaStock folder and one text folder,
// each with a sub-folder per first letter.
struct OneFolderOption
{
    bool on = false;
    QString metaStockFolder;
    QString textFolder;

    // As the settings hold it.
    static OneFolderOption FromSettings();
};
// Where a download of the list stores: the list's own folders as read (the default folders where
// it names none), or the option's folders. Whatever finds what the downloads stored looks there.
void SetStoreFolders(const OneFolderOption &oneFolder, const CSymbolList &symbolList, QuoteListFields &list);

// The day through which every security of the list is stored: the earliest of their last stored
// days, in the MetaStock folder and in the text files (of files several securities share or of
// one day each, by the span kept of each security's days). Securities with nothing stored are
// left out; empty where none has anything. unrecorded, when given, gets the download symbols of
// the securities new to the list's files: nothing of them is found in one of the formats the run
// writes.
QString StoredThroughAll(CDownloadRun &run, const CSymbolList &symbolList, const QuoteListFields &list,
                         QSet<QString> *unrecorded = nullptr);
// The securities of the list new to its files (StoredThroughAll's unrecorded) only: what a run of
// new securities downloads.
void KeepNewSecurities(CDownloadRun &run, CSymbolList &symbolList, const QString &listPath);
// newSecurities, when given, gets the download symbols of the list's securities new to its files
// (StoredThroughAll's unrecorded), where the list's last stored day is looked for.
void PrepareSnapshotList(CDownloadRun &run, const CSymbolList &symbolList, CDownloadList &list, const QString &path,
                         QSet<QString> *newSecurities = nullptr);
bool BuildSnapshotBatches(const CSymbolList &symbolList, CStringArrayEx &batches);
// The text record of an answer line, where the caller stores it itself (into the file of its
// day, with the security's other records of files of one day each).
struct AnswerTextRecord
{
    DayRecord record;
    QString textSymbol;   // as CQuoteTextFile::WriteRecord takes it
    bool made = false;
};
// True when the record was handed to the stores; false when the line was ignored or rejected.
// With textRecord the text record goes there instead of into the open text file.
bool StoreAnswerLine(const QString &line, const QString &folder, CDownloadRun &run, bool intraday,
                     const QString &name, const QString &symbol, CDownloadList &list,
                     AnswerTextRecord *textRecord = nullptr);

} // namespace SnapshotLists
