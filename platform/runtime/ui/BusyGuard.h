#pragma once

#include <QObject>

// The application-wide half of BusyScope: while work runs, a close of a window that holds the work
// (or of a main window, which takes every window along) waits until the work has ended and asks
// the work to stop; Escape asks the innermost work to stop wherever the focus is. It also tells
// BusyScope which modal windows are open, so what waits for them to close (whenSettled) waits.
class BusyGuard : public QObject
{
public:
    // Once per program; later calls do nothing.
    static void install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    using QObject::QObject;
};
