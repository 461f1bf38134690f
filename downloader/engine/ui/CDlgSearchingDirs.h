#pragma once

#include "platform/runtime/ui/BusyGuard.h"

#include <QDialog>

class QLabel;
class QPushButton;

// The small modeless popup that keeps moving while a folder search runs. Cancel, Escape and its
// close box ask the search to stop; the popup then says it is stopping and stays until its opener
// hides it once the search has ended.
class CDlgSearchingDirs : public QDialog, public ShowsWorkProgress
{
    Q_OBJECT

public:
    explicit CDlgSearchingDirs(QWidget *owner = nullptr);

    bool Stopping() const { return m_stopping; }
    QString Text() const;
    // Cancel, Escape and the close box.
    void reject() override;
    bool closeRefused() const override { return false; }
    bool answersOwnClose() const override { return true; }

Q_SIGNALS:
    // Once, at the first request to stop.
    void stopRequested();

private:
    QLabel *m_text;
    QPushButton *m_cancel;
    bool m_stopping = false;
};
