#pragma once

#include "charting/dataio/DataExportEvents.h"

#include <QString>

// What the import control tells its host while it works; the host overrides what it shows.
// The calls come on the thread that runs the import, in the order the run raises them.
class DataImportEvents
{
public:
    enum class BackupAnswer { Abort, Retry, Ignore };

    virtual ~DataImportEvents() = default;
    virtual void StatusChanged(float status) { (void)status; }
    virtual void StatusMessage(const QString &message) { (void)message; }
    virtual void FileChanged(const QString &fileName) { (void)fileName; }
    virtual void WarningMessage(const QString &message) { (void)message; }
    virtual void ErrorMessage(const QString &message) { (void)message; }
    virtual void LogFileError(const QString &message) { (void)message; }
    // The run's final commit is on disk: the files finished before now are safely stored.
    virtual void LinesCommitted() {}
    // A backup copy could not be created: the window asks Abort, Retry or Ignore.
    virtual BackupAnswer askBackupFailure(const QString &title, const QString &text)
    {
        (void)title;
        (void)text;
        return BackupAnswer::Ignore;
    }
    // The export members' questions, as the export control asks them.
    virtual DataExportEvents::OverwriteAnswer askOverwrite(const QString &title, const QString &text)
    {
        (void)title;
        (void)text;
        return DataExportEvents::OverwriteAnswer::Yes;
    }
    virtual void showNoData(const QString &title, const QString &text)
    {
        (void)title;
        (void)text;
    }
    virtual void showWriteFailure(const QString &title, const QString &text)
    {
        (void)title;
        (void)text;
    }
};
