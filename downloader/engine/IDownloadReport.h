#pragma once

#include <QString>

// What the report says about a run, copied into it when the download window is set up.
struct DownloadRunDescription
{
    bool textOutput = false;
    bool metaStockOutput = true;
    int timeOutSeconds = 0;
    QString source;
    QString from, to;
    QString interval;
    QString intradayInterval;
    bool singleSecurity = false;
    bool dateRange = false;
    bool adjust = true;
    QString symbol;
    QString folders;
    QString marketPlace;
};

// The HTML download report of a run, owned by the shell.
class IDownloadReport
{
public:
    virtual ~IDownloadReport() = default;
    virtual void SetRunDescription(const DownloadRunDescription &description) = 0;
    virtual void Open() = 0;
    virtual void SetListPaths(const QString &paths) = 0;          // each path followed by "; "
    virtual QString ListPaths() const = 0;
    virtual void AddMissingDays(const QString &security, const QString &from, const QString &to) = 0;
    // A security new to the files that an update left new: nothing of it stored, its history due.
    virtual void AddWaitingNewSecurity(const QString &security) = 0;
    virtual void WriteSummary(bool cancelled, const QString &errorLogPath) = 0;
};
