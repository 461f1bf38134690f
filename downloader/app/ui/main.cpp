#include "downloader/app/ui/CDownloaderApp.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    // A scheduled start from cron may find no display: the run goes on without windows shown.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    CDownloaderApp downloader(QApplication::arguments());
    return downloader.InitInstance();
}
