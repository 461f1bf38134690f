#pragma once

#include "charting/database/StatusWindow.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;
class WaitingStatusLine;

// What the two single progress windows share: a status line, a bar of 0 to 100, Cancel that
// turns into Close when the work is done, an optional View Charts button, the caller whose
// Cancel is called, and the rule that the window cannot be closed while the work runs.
class ProgressDialog : public QDialog, public StatusWindow
{
    Q_OBJECT

public:
    // The work was abandoned: the window closes at once.
    void SetAborted();
    // The user cancelled the work: the window closes at once, as on SetAborted, and the run's
    // account of what it did before the Cancel is told in a message the user closes, since the
    // window that would have said it is gone.
    void SetCancelled(const QString &told);
    // The message of a cancelled run, over the main window: the progress windows share it.
    static void tellCancelled(const QString &title, const QString &told);
    // The work is done: Close replaces Cancel (Enter and Escape press it), and the other
    // windows are enabled again.
    void SetCompleted();
    void SetStatusText(const QString &text) override;
    // The window whose Cancel the Cancel button calls; nullptr: Cancel raises the abort flag.
    void setCallerForm(QObject *caller) { m_caller = caller; }
    void FormBusy(bool busy) override;
    void ShowErrorMessage(const QString &text, const QString &title) override;

    bool isCompleted() const { return m_completed; }
    bool isAborted() const { return m_aborted; }
    // The bar's value, 0 to 100.
    float barValue() const { return m_barValue; }
    QString statusText() const;
    QPushButton *cmdCancel() const { return m_cancel; }
    QPushButton *cmdClose() const { return m_close; }
    // Callers show, enable and tag it (the Tag: a portfolio id as text).
    QPushButton *cmdViewCharts() const { return m_viewCharts; }
    QString viewChartsTag() const { return m_viewChartsTag; }
    void setViewChartsTag(const QString &tag) { m_viewChartsTag = tag; }

    // Closes unless the work still runs (then the request is refused).
    bool Unload() { return close(); }

protected:
    ProgressDialog(QWidget *parent, const QString &location);
    // Load steps after the controls exist: the flags and the abort flag cleared, Close on
    // Cancel's place, the other windows disabled.
    void loadCommon();
    // The bar's value, painted at once: messages run, so only inside the work's busy scope.
    void setBar(float percent);
    // The value alone, for a window not yet shown.
    void setBarValue(float percent);
    void enableOtherWindows();
    // True for windows of the same kind, which are never disabled.
    virtual bool isSameKind(const QWidget *window) const = 0;
    virtual void onViewCharts() = 0;

    void closeEvent(QCloseEvent *event) override;
    void reject() override;

    QLabel *m_prompt = nullptr;
    QLabel *m_status = nullptr;
    WaitingStatusLine *m_statusLine = nullptr;   // tells a wait for a held file
    QProgressBar *m_bar = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_viewCharts = nullptr;

private:
    void cancelClicked();
    void disableOtherWindows();

    QString m_location;
    bool m_completed = false;
    bool m_aborted = false;
    bool m_othersDisabled = false;
    QPointer<QObject> m_caller;
    float m_barValue = 0;
    QString m_viewChartsTag;
};

// Twips to pixels of a 96-dpi screen.
constexpr int twips(int value)
{
    return value / 15;
}
