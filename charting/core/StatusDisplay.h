#pragma once

#include <QString>

#include <functional>

// The main window's status label and progress bar, as the core's long operations report to
// them. The main window installs itself; without one reports go nowhere.
class StatusDisplay
{
public:
    virtual ~StatusDisplay() = default;
    virtual void SetStatusText(const QString &text) = 0;
    // 0 to 1; 1 or more hides the progress display.
    virtual void SetStatus(float fraction) = 0;
    // A note that stays in the status bar after the work that raised it has ended, until the
    // next one replaces it; empty takes it away.
    virtual void ShowNotice(const QString &text) { (void)text; }
    // The note shown is looked at again every second, until the next one replaces it: current
    // answers its text as it stands by then; an empty text takes it away.
    virtual void FollowNotice(std::function<QString()> current) { (void)current; }

    static StatusDisplay *current();
    static void install(StatusDisplay *display);   // not owned; nullptr removes it
    static void setText(const QString &text);        // to the installed one, if any
    static void setFraction(float fraction);
    static void notice(const QString &text);
    static void notice(const QString &text, std::function<QString()> current);
};

// The main window's status text and progress for the length of a step: progress 0 with the
// text at the start, 1 (which hides both) at the end.
class StatusTask
{
public:
    explicit StatusTask(const QString &text)
    {
        StatusDisplay::setFraction(0);
        StatusDisplay::setText(text);
    }
    ~StatusTask()
    {
        StatusDisplay::setFraction(1);
        StatusDisplay::setText(QString());
    }
    StatusTask(const StatusTask &) = delete;
    StatusTask &operator=(const StatusTask &) = delete;
};
