#pragma once

#include <QString>

// What the export control tells its host, and what only a window can ask or show: the
// overwrite question for an existing per-day or per-chart file, the no-data notice and a file
// that could not be written.
class DataExportEvents
{
public:
    enum class OverwriteAnswer { Yes, No, Cancel };

    virtual ~DataExportEvents() = default;
    virtual void StatusChanged(float status) { (void)status; }
    virtual void StatusMessage(const QString &message) { (void)message; }
    virtual void ErrorMessage(const QString &message) { (void)message; }
    virtual void LogFileError(const QString &message) { (void)message; }

    // Without a window the file is replaced, as the Yes button would.
    virtual OverwriteAnswer askOverwrite(const QString &title, const QString &text)
    {
        (void)title;
        (void)text;
        return OverwriteAnswer::Yes;
    }
    virtual void showNoData(const QString &title, const QString &text)
    {
        (void)title;
        (void)text;
    }
    // An output file could not be written: the text names it and the system's reason.
    virtual void showWriteFailure(const QString &title, const QString &text)
    {
        (void)title;
        (void)text;
    }
};
