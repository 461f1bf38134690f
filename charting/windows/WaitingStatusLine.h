#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QLabel;

// The status line of a run's progress window: while a read or write of the run, on its own
// thread or on a thread working for it, waits for a file another program holds, it names the
// file and who holds it in place of the run's status, which it shows again once the wait is
// over. The run is the work of the thread that opens the window, until finish().
class WaitingStatusLine : public QObject
{
public:
    explicit WaitingStatusLine(QLabel *line);
    ~WaitingStatusLine() override;

    // The run's own status.
    void setText(const QString &text);
    // The user cancelled the run: its waits for a held file end now, on every thread of it.
    void cancelWaits();
    // The run has ended: its last status stays, whatever waits in the program afterwards.
    void finish();

private:
    void show();
    void endRun();

    QLabel *m_line;
    QString m_runText;
    QString m_shown;
    QTimer m_look;
    const void *m_ownerBefore = nullptr;   // whom the opening thread worked for before the run
    bool m_running = true;
};
