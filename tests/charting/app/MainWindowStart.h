#pragma once

#include "charting/app/frmMDI.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

// Shows the loaded main window as the program's main does and lets the window's own show and
// activation events run its first activation (the database checks and upgrade, the data, the
// start-up screen, the command line). What a test sets up for the start is set up before.
// True once the start has opened the database; false when it ended the program, or, failing the
// test, when the events never reached it.
[[nodiscard]] inline bool showAndStart(frmMDI &window)
{
    bool ended = false;
    const std::function<void(int)> endProcess = frmMDI::hooks().endProcess;
    frmMDI::hooks().endProcess = [&ended, endProcess](int code) {
        ended = true;
        if (endProcess)
            endProcess(code);
    };
    window.show();
    // The start runs whole inside one pass of the events: once it has begun, the pass that
    // returns here has seen it end.
    const bool reached = QTest::qWaitFor([&] { return ended || window.database() != nullptr; }, 5000);
    frmMDI::hooks().endProcess = endProcess;
    EXPECT_TRUE(reached) << "the window's show and activation never started the program";
    return reached && !ended;
}

// The main window's open child window of the class; nullptr when there is none.
template <typename Window>
Window *openChildWindow(const frmMDI &window)
{
    for (QMdiSubWindow *sub : window.mdiArea()->subWindowList())
        if (auto *found = qobject_cast<Window *>(sub->widget()))
            return found;
    return nullptr;
}
