#pragma once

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

void PrepareSnapshotList(CDownloadRun &run, const CSymbolList &symbolList, CDownloadList &list, const QString &path);
bool BuildSnapshotBatches(const CSymbolList &symbolList, CStringArrayEx &batches);
// True when the record was handed to the stores; false when the line was ignored or rejected.
bool StoreAnswerLine(const QString &line, const QString &folder, CDownloadRun &run, bool intraday,
                     const QString &name, const QString &symbol, CDownloadList &list);

} // namespace SnapshotLists
