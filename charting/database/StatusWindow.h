#pragma once

#include <QString>

// A window that shows the progress of a long database operation: a status text, a progress
// bar from 0 to 1, a busy state, and (the clean-up window only) a Cancel button that the
// operation switches off while it cannot stop. Windows implement it; logic only calls it.
class StatusWindow
{
public:
    virtual ~StatusWindow() = default;
    virtual void SetStatus(float fraction) = 0;
    virtual void SetStatusText(const QString &text) = 0;
    // Busy: busy pointer and the window disabled; idle undoes both.
    virtual void FormBusy(bool busy) = 0;
    virtual void SetCancelEnabled(bool /*enabled*/) {}
    // A failure the user must see: a critical message box.
    virtual void ShowErrorMessage(const QString &text, const QString &title) = 0;
};
