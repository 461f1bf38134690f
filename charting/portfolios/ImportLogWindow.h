#pragma once

#include <QString>

// The progress and log window a portfolio list import reports to: a status line, a progress
// bar, a log of coloured lines and a Cancel button that sets CorvaneGen::gbAbort. The window
// implements it; the import only calls it.
class ImportLogWindow
{
public:
    virtual ~ImportLogWindow() = default;
    // Clears gbAbort, disables Close, shows Cancel and sets the progress to 0.
    virtual void ProcessStart() = 0;
    // Enables Close, hides Cancel and enables Print Report.
    virtual void ProcessEnd() = 0;
    virtual void SetStatusText(const QString &text) = 0;
    // 0 to 1.
    virtual void SetStatus(float fraction) = 0;
    // A log line in dark blue.
    virtual void LogStatus(const QString &text) = 0;
    // A log line in red.
    virtual void LogError(const QString &text) = 0;
};
