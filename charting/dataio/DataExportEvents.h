#pragma once

#include <QString>

// What the export control tells its host, and the two questions only a window can ask: the
// overwrite question for an existing per-day or per-chart file and the no-data notice.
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
};
