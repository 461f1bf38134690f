#include "downloader/app/ui/CDownloaderApp.h"

#include "downloader/app/ui/CDlgPortfolio.h"
#include "downloader/base/TickhaulProfile.h"
#include "platform/settings/ProgramFolder.h"

#include <QApplication>
#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>
#include <QStyle>

CDownloaderApp::CDownloaderApp(const QStringList &arguments) : m_arguments(arguments) {}

bool CDownloaderApp::HasDisplay()
{
    const QString platform = QGuiApplication::platformName();
    return platform != u"offscreen" && platform != u"minimal";
}

int CDownloaderApp::InitInstance()
{
    QCoreApplication::setOrganizationName(QString::fromUtf16(TickhaulProfile::MakerName));
    QCoreApplication::setApplicationName(QString::fromUtf16(TickhaulProfile::ProductName));
    // The program's icon: every window and the notification-area icon of a hidden download show it.
    QApplication::setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_DriveNetIcon));
    const QString programDir = ProgramFolder::tickhaul();
    // The downloader's own shipped files: installed, <prefix>/share/Tickhaul holds them; in the
    // build and source trees they lie in a sub-folder of the shared resources.
    QString shipped = ProgramFolder::resources(QString::fromUtf16(TickhaulProfile::ProductName));
    if (QFileInfo(shipped + QStringLiteral("/Tickhaul")).isDir())
        shipped += QStringLiteral("/Tickhaul");
    if (QFileInfo(shipped).isDir())
        ProgramFolder::installShippedFiles(shipped, programDir);
    // The copy takes files only; the lists the user makes go into this folder.
    QDir().mkpath(programDir + QStringLiteral("/Symbol Lists"));

    CDlgPortfolio window(m_arguments);
    if (!window.OnInitDialog())
        return window.ExitCode();
    window.exec();
    return 0;
}
