#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

// The small modeless progress window of long work on the user-interface thread: a bar, a
// percentage and an optional text line. It disables its owner while shown and lets pending
// events run whenever the progress moves.
class CDlgProgress : public QDialog
{
    Q_OBJECT

public:
    explicit CDlgProgress(int templateNumber = 115);
    ~CDlgProgress() override;

    bool Create(QWidget *owner);
    void SetRange(int lower, int upper);
    void SetStep(int step);
    int SetPos(int position);     // the previous position
    int StepIt();                 // the previous position
    void SetText(const QString &text);
    void DestroyWindow();

    QString PercentText() const;
    QString LineText() const;
    bool IsCancelled() const { return m_bCancel; }

    // The percentage text of a position, as the window shows it.
    static QString Percent(int position, int lower, int upper);

    // What work on a thread of its own reaches of the window that shows it, from that thread.
    struct ThreadSteps
    {
        std::function<void()> step;      // the bar moves one step
        std::function<bool()> stopped;   // the user asked the work to stop
    };
    // Runs work on a thread of its own while this window shows text and its steps over owner, with
    // its Cancel button: the owner is held by the work meanwhile (its close waits), and Cancel,
    // Escape or the window's close ask the work to stop at its next step. False when the user
    // asked; the work has ended either way when this returns.
    static bool RunOnThread(QWidget *owner, const QString &text, int steps,
                            const std::function<void(const ThreadSteps &)> &work);

Q_SIGNALS:
    // Cancel, Escape or the close box, once the window is up.
    void cancelRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void reject() override;

private:
    int move(int position);

    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nStep = 10;
    QPointer<QWidget> m_owner;
    bool m_bDisabledOwner = false;
    bool m_bCancel = false;
    bool m_bCreated = false;
    QProgressBar *m_bar;
    QLabel *m_percent;
    QLabel *m_line;
    QPushButton *m_cancel;   // hidden unless the work can stop
};
