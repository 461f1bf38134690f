#pragma once

#include "charting/core/CorvaneGen.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/windows/ShellHooks.h"
#include "platform/runtime/BusyScope.h"
#include "tests/charting/core/CoreTestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

// The core fixture plus a main window, clean shell hooks and a clear abort flag.
class WindowsFixture : public CoreFixture
{
public:
    WindowsFixture()
    {
        General::setMainWindow(&main);
        main.resize(800, 600);
        main.show();
        WindowsShell::hooks() = ShellHooks{};
        CorvaneGen::gbAbort = false;
    }
    ~WindowsFixture()
    {
        flushDeletes();
        WindowsShell::hooks() = ShellHooks{};
        General::setMainWindow(nullptr);
    }
    // Deletes the windows that closed themselves.
    static void flushDeletes()
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QWidget main;
    // The progress windows report for work that runs: the test stands for it.
    BusyScope work{&main};
};
