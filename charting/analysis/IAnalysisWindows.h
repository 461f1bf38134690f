#pragma once

#include "platform/runtime/BusyScope.h"

#include <QCoreApplication>
#include <QString>

#include <cstdint>
#include <memory>

class ReportGrid;

// What the pattern recognizer and the system tester ask of the windows: the progress window
// frmStatus with its View Charts button, the report window, the main window's refresh
// messages, the message loop and message boxes. The window library implements it; tests
// record the calls. Every member has a quiet default, so a run without windows (the
// automation class) passes none.
class IAnalysisWindows
{
public:
    virtual ~IAnalysisWindows() = default;

    // The progress window: shown modeless; the other members act on it.
    virtual void showProgress() {}
    virtual void SetStatusText(const QString &text) { (void)text; }
    virtual void SetStatus(float fraction) { (void)fraction; }
    virtual void SetAborted() {}
    // The user cancelled the run: the window closes as on SetAborted and the user is told the
    // run's account of what it did before the Cancel.
    virtual void SetCancelled(const QString &told)
    {
        (void)told;
        SetAborted();
    }
    virtual void SetCompleted() {}
    // Closes the progress window once a report is finished, so the report can be used.
    virtual void closeProgress() {}
    // The View Charts button of the progress window: shown, enabled or not, opening the
    // portfolio of the id.
    virtual void setViewCharts(bool visible, bool enabled, int32_t portfolioId)
    {
        (void)visible, (void)enabled, (void)portfolioId;
    }
    // Lets waiting window messages run, so that Cancel can set gbAbort.
    virtual void DoEvents()
    {
        BusyScope::pumpMessages();
    }
    // Lets window messages run while the run waits for its worker threads; unlike DoEvents it
    // marks no step of the run.
    virtual void letEventsRunWhileWaiting()
    {
        BusyScope::pumpMessages();
    }
    // frmMDI.RefreshForms with the pattern recognizer window as the sender.
    virtual void RefreshForms(int32_t message) { (void)message; }
    // A new report window over the finished grid (help context, type and caption are the
    // grid's).
    virtual void showReport(const std::shared_ptr<ReportGrid> &grid) { (void)grid; }
    // A message with the information icon that stays until the user closes it.
    virtual void showNotice(const QString &text, const QString &title) { (void)text, (void)title; }
    // An OK/Cancel question with the question icon; true for OK.
    virtual bool askOkCancel(const QString &text, const QString &title)
    {
        (void)text, (void)title;
        return true;
    }
};
