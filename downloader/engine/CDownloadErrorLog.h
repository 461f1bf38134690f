#pragma once

#include "downloader/base/CStringArrayEx.h"

#include <QString>

#include <mutex>

// The errors and warnings of a download run, added from the run thread and the workers at once;
// only the first error of a symbol is kept. Written to an "_Errors.txt" file at the end.
class CDownloadErrorLog
{
public:
    struct Entry
    {
        int code;
        QString symbol, reason, folder, listFile;
    };

    void AddError(int code, const QString &symbol, const QString &reason, const QString &folder,
                  const QString &listFile);
    void AddWarning(int code, const QString &symbol, const QString &reason, const QString &folder,
                    const QString &listFile);
    void Clear();     // warnings too when "DownloadOptions\m_bDeleteWarnings" is set (default 1)
    int GetErrorCount();
    int GetWarningCount();
    int GetProblemCount() { return GetErrorCount() + GetWarningCount(); }
    QList<Entry> Errors();
    QList<Entry> Warnings();
    // True when written or when there is nothing to write; the path is kept in m_strLogFile.
    bool WriteErrorLog(const QString &folder);
    // The errors of a run nobody watched, kept for the errors window of the next start: added
    // to what the file holds, and read back once (the file then goes).
    bool KeepForNextStart(const QString &path);
    bool TakeKeptErrors(const QString &path);

    bool m_bListMode = true;
    QString m_strLogFile;

private:
    std::mutex m_mutex;
    QList<Entry> m_errors;
    QList<Entry> m_warnings;
};

// The current local time as six digits HHMMSS.
QString NowHHMMSS();
