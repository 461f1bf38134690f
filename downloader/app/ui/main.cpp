#include "downloader/app/ui/CDownloaderApp.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    CDownloaderApp downloader(QApplication::arguments());
    return downloader.InitInstance();
}
