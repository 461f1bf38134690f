#pragma once

#include "platform/runtime/BusyScope.h"

#include <QCoreApplication>
#include <QString>

#include <cstdint>

// What the bullish-percent logic asks of its windows: the message boxes of a run and of the
// date list, the progress window frmStatusBullishP and the collected-errors window. The window
// library implements it; tests record the calls. Every member has a quiet default.
class IBullishPWindows
{
public:
    virtual ~IBullishPWindows() = default;

    enum class Icon { Warning, Question, Critical };
    // An OK box.
    virtual void showMessage(const QString &text, const QString &title, Icon icon)
    {
        (void)text, (void)title, (void)icon;
    }
    // A Yes/No question; true for Yes.
    virtual bool askYesNo(const QString &text, const QString &title)
    {
        (void)text, (void)title;
        return false;
    }

    // The progress window: shown (modeless, gbAbort cleared by it) and its parts set.
    virtual void showProgress() {}
    virtual void SetStatusText(const QString &text) { (void)text; }
    virtual void SetCurrentChart(const QString &code) { (void)code; }
    virtual void setPortfoliosProgress(int32_t percent) { (void)percent; }
    virtual void setChartsProgress(int32_t percent) { (void)percent; }
    virtual void setPortfoliosLabel(const QString &text) { (void)text; }
    virtual void setChartsLabel(const QString &text) { (void)text; }
    virtual void setViewReportEnabled(bool enabled) { (void)enabled; }
    virtual void SetAborted() {}
    // The user cancelled the run: the window closes as on SetAborted and the user is told the
    // run's account of what it wrote before the Cancel.
    virtual void SetCancelled(const QString &told)
    {
        (void)told;
        SetAborted();
    }
    virtual void SetCompleted() {}
    // The elapsed and remaining time, from the run's start (day number) and start timer
    // (seconds since midnight).
    virtual void UpdateTimeStats(double startDateTime, int32_t startTimer)
    {
        (void)startDateTime, (void)startTimer;
    }
    // Lets the message loop run, so that Cancel can set gbAbort.
    virtual void letEventsRun() {}
    // The same while the run waits for its worker threads; it marks no step of the run.
    virtual void letEventsRunWhileWaiting()
    {
        BusyScope::pumpMessages();
    }

    // The window "Errors" with the run's collected errors.
    virtual void showLoggedErrors(const QString &errors) { (void)errors; }
};
