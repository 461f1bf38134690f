#pragma once

#include <QString>

// The HTML download report of a run, owned by the shell.
class IDownloadReport
{
public:
    virtual ~IDownloadReport() = default;
    virtual void Open() = 0;
    virtual void SetListPaths(const QString &paths) = 0;          // each path followed by "; "
    virtual QString ListPaths() const = 0;
    virtual void AddMissingDays(const QString &security, const QString &from, const QString &to) = 0;
    virtual void WriteSummary(bool cancelled, const QString &errorLogPath) = 0;
};
