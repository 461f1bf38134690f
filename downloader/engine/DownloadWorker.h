#pragma once

#include <QString>

class CDownloadList;
class CDownloadRun;
class CQuoteSeries;
class CStringArrayEx;

// The thread procedure that downloads one symbol of one download list. Only the dispatcher
// starts it: it copies the hand-off fields, marks its slot busy, waits the start pause and
// then releases the dispatcher.
void DownloadWorker(CDownloadRun *run);

// The request addresses and answer handling of a worker.
namespace WorkerRequests {

QString ChooseUserAgent(const QString &hhmmss);
// The address of the symbol's quotes for the run's source; marks the list intraday for an
// intraday download.
QString BuildRequestUrl(CDownloadRun &run, CDownloadList &list, const QString &symbolEntry);
QString DividendUrl(const QString &symbol);
// Splits an accepted answer into the result lines (adjusting Yahoo series into the series).
void ConvertAnswer(CDownloadRun &run, const QString &answer, const QString &dividendText, CStringArrayEx &result,
                   CQuoteSeries &series);

} // namespace WorkerRequests
