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

// The source and interval one worker downloads with, fixed at its hand-off so that the
// worker of the next list cannot change them under it.
struct WorkerKind
{
    QString source;
    QString interval;
};
WorkerKind KindOfList(CDownloadRun &run, const CDownloadList &list);

QString ChooseUserAgent(const QString &hhmmss);
// The address of the symbol's quotes for the run's source; marks the list intraday for an
// intraday download.
QString BuildRequestUrl(CDownloadRun &run, CDownloadList &list, const QString &symbolEntry);
QString BuildRequestUrl(CDownloadRun &run, CDownloadList &list, const QString &symbolEntry, const WorkerKind &kind);
QString DividendUrl(const QString &symbol);
// Splits an accepted answer into the result lines (adjusting Yahoo series into the series).
void ConvertAnswer(CDownloadRun &run, const QString &answer, const QString &dividendText, CStringArrayEx &result,
                   CQuoteSeries &series);
void ConvertAnswer(CDownloadRun &run, const QString &answer, const QString &dividendText, CStringArrayEx &result,
                   CQuoteSeries &series, const WorkerKind &kind);

} // namespace WorkerRequests
