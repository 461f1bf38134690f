#pragma once

#include <QString>

class CDownloadList;
class CDownloadRun;
class CStringArrayEx;
class CSymbolList;

// The list phase's road: a symbol list becomes a download list, its download symbols become
// snapshot request addresses, and each kept answer line becomes one stored quote record.
namespace SnapshotLists {

void PrepareSnapshotList(CDownloadRun &run, const CSymbolList &symbolList, CDownloadList &list, const QString &path);
bool BuildSnapshotBatches(const CSymbolList &symbolList, CStringArrayEx &batches);
// True when the record was handed to the stores; false when the line was ignored or rejected.
bool StoreAnswerLine(const QString &line, const QString &folder, CDownloadRun &run, bool intraday,
                     const QString &name, const QString &symbol, CDownloadList &list);

} // namespace SnapshotLists
