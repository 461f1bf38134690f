#pragma once

#include <QObject>

// The application-wide half of BusyScope: while work runs, a close of a window that holds the work
// (or of a main window, which takes every window along) waits until the work has ended and asks
// the work to stop; Escape asks the innermost work to stop wherever the focus is. A window that
// the work itself closes, when it is done, waits as well but stops nothing; a close box never
// stands for that. It also tells BusyScope which modal windows are open, so what waits for them
// to close (whenSettled) waits.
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

// A progress window that shows work with a Cancel of its own: while the work runs its close box
// does nothing and asks nothing of the work, and it answers its own Escape. A close it would take
// while its work still holds it waits until the work has ended.
class ShowsWorkProgress
{
public:
    virtual ~ShowsWorkProgress() = default;
    // True while a close request is to be refused.
    virtual bool closeRefused() const = 0;
    // True when its close box is its Cancel: the close reaches the window, which asks the work
    // to stop and stays open until the work has ended.
    virtual bool answersOwnClose() const { return false; }
};
