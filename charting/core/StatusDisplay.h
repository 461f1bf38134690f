#pragma once

#include <QString>

// The main window's status label and progress bar, as the core's long operations report to
// them. The main window installs itself; without one reports go nowhere.
class StatusDisplay
{
public:
    virtual ~StatusDisplay() = default;
    virtual void SetStatusText(const QString &text) = 0;
    // 0 to 1; 1 or more hides the progress display.
    virtual void SetStatus(float fraction) = 0;

    static StatusDisplay *current();
    static void install(StatusDisplay *display);   // not owned; nullptr removes it
    static void setText(const QString &text);        // to the installed one, if any
    static void setFraction(float fraction);
};
