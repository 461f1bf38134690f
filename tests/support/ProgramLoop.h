#pragma once

#include <QEventLoop>
#include <QTimer>

#include <functional>

// Runs the steps from an event loop, as the running program runs each of its user's commands
// from its own loop: a box, dialog or menu that a command opens then runs a loop one deeper, as
// it does for the user, and what waits for the command to return runs from this loop. Returns
// once the steps have.
inline void fromTheProgramsLoop(const std::function<void()> &steps)
{
    QEventLoop program;
    QTimer::singleShot(0, &program, [&] {
        steps();
        program.quit();
    });
    program.exec();
}

// Runs messages until a timer started now has fired: what was posted before it (a look at what
// waits, an action let go) has had its turn, as it has while a user reads a box before answering.
inline void letPostedMessagesRun()
{
    QEventLoop loop;
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
}
