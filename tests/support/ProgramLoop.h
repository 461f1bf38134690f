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
