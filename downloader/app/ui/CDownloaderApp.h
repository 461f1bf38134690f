#pragma once

#include <QStringList>

// The program's start: the per-user program folder with the shipped files, then the main
// window, run modally for the life of the process.
class CDownloaderApp
{
public:
    explicit CDownloaderApp(const QStringList &arguments);

    // Runs the main window; returns the process's exit code.
    int InitInstance();
    // False when the program runs without a screen (offscreen): a scheduled start from cron
    // whose display is gone. Nothing may then wait on a window.
    static bool HasDisplay();

private:
    QStringList m_arguments;
};
