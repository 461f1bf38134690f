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
class WindowsShellFixture : public CoreFixture
{
public:
    WindowsShellFixture()
    {
        General::setMainWindow(&main);
        main.resize(800, 600);
        main.show();
        WindowsShell::hooks() = ShellHooks{};
        CorvaneGen::gbAbort = false;
    }
    ~WindowsShellFixture()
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
};

// The same while work runs: the progress windows report for it, and the test stands for it.
class WindowsFixture : public WindowsShellFixture
{
public:
    BusyScope work{&main};
};
