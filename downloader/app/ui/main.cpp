#include "downloader/app/ui/CDownloaderApp.h"
#include "platform/runtime/SanitizerDefaults.h"

#include <QApplication>

#include <vector>

int main(int argc, char *argv[])
{
    // A scheduled start from cron may find no display, or the display of the day the task was
    // saved gone: the run then goes on offscreen, without windows shown, instead of aborting.
    // Given as an argument, so programs started from here do not inherit the choice.
    std::vector<char *> arguments(argv, argv + argc);
    char platformOption[] = "-platform";
    QByteArray platforms;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
            platforms += "wayland;";
        if (!qEnvironmentVariableIsEmpty("DISPLAY"))
            platforms += "xcb;";
        platforms += "offscreen";
        arguments.push_back(platformOption);
        arguments.push_back(platforms.data());
    }
    int count = int(arguments.size());
    arguments.push_back(nullptr);
    QApplication application(count, arguments.data());
    CDownloaderApp downloader(QApplication::arguments());
    return downloader.InitInstance();
}
