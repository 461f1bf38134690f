#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QLabel;

// The status line of a run's progress window: while one of the program's reads or writes waits
// for a file another program holds, on any thread, it names the file and who holds it in place
// of the run's status, which it shows again once the wait is over.
class WaitingStatusLine : public QObject
{
public:
    explicit WaitingStatusLine(QLabel *line);

    // The run's own status.
    void setText(const QString &text);

private:
    void show();

    QLabel *m_line;
    QString m_runText;
    QString m_shown;
    QTimer m_look;
};
