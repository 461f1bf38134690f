#pragma once

#include "charting/database/StatusWindow.h"

class QWidget;

// The main window's status label and progress bar as the status window of a long database
// operation run from elsewhere (the sample-data clean-up of the data set-up window).
class MainStatusWindow : public StatusWindow
{
public:
    // window: the main window, disabled while busy and parent of error messages; may be null.
    explicit MainStatusWindow(QWidget *window = nullptr) : m_window(window) {}

    void SetStatus(float fraction) override;
    void SetStatusText(const QString &text) override;
    void FormBusy(bool busy) override;
    void ShowErrorMessage(const QString &text, const QString &title) override;

private:
    QWidget *m_window;
};
