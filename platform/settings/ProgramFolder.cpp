/*
 * Works out folders and program paths from environment variables, the running program's location
 * and paths fixed at build time. Nothing is cached, so each call looks at the environment anew.
 * installShippedFiles fills a program folder from a resources folder and leaves files that already
 * exist alone.
 */
#include "platform/settings/ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace ProgramFolder {

namespace {

QString folderFrom(const char *variable, const QString &name)
{
    // An empty variable counts as unset, here and for XDG_DATA_HOME below.
    QString dir = QString::fromLocal8Bit(qgetenv(variable));
    if (dir.isEmpty()) {
        QString dataHome = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
        if (dataHome.isEmpty())
            dataHome = QDir::home().filePath(QStringLiteral(".local/share"));
        dir = QDir(dataHome).filePath(name);
    }
    QDir().mkpath(dir);
    return QDir::cleanPath(dir);
}

} // namespace

QString corvane()
{
    return folderFrom("CORVANE_PROGRAM_DIR", QStringLiteral("CorvaneApp"));
}

QString tickhaul()
{
    return folderFrom("TICKHAUL_PROGRAM_DIR", QStringLiteral("Tickhaul"));
}

QStringList tickhaulPlaces()
{
    const QString name = QStringLiteral("Tickhaul");
    QStringList places;
    // applicationDirPath needs an application object; without one this place is left out. The
    // places beside the program and in the build are listed without a check that they exist.
    if (QCoreApplication::instance())
        places << QDir(QCoreApplication::applicationDirPath()).filePath(name);
    const QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty())
        places << onPath;
    places << QStringLiteral(CORVANE_BUILT_TICKHAUL);
    return places;
}

QString resources(const QString &program)
{
    const QString fromEnv = QString::fromLocal8Bit(qgetenv("CORVANE_RESOURCES"));
    if (!fromEnv.isEmpty())
        return fromEnv;
    if (QCoreApplication::instance()) {
        const QDir appDir(QCoreApplication::applicationDirPath());
        // With the executable in /usr/bin and the program Tickhaul this is
        // /usr/bin/../share/Tickhaul, which cleanPath turns into /usr/share/Tickhaul.
        const QString installed = appDir.filePath(QStringLiteral("../share/") + program);
        if (QFileInfo(installed).isDir())
            return QDir::cleanPath(installed);
    }
    // A build that is run where it was built: its resources folder holds the generated files too.
    const QString built = QStringLiteral(CORVANE_BUILD_RESOURCES);
    if (QFileInfo::exists(built + QStringLiteral("/CVN.mdb")))
        return built;
    return QStringLiteral(CORVANE_SOURCE_DIR "/resources");
}

bool installShippedFiles(const QString &resourcesDir, const QString &programDir)
{
    bool ok = true;
    const QDir source(resourcesDir);
    QDirIterator it(resourcesDir, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        // The relative path keeps the tree's shape: sub/a.txt under the resources becomes
        // sub/a.txt under the program folder.
        const QString relative = source.relativeFilePath(from);
        const QString to = QDir(programDir).filePath(relative);
        if (QFileInfo::exists(to))
            continue;
        QDir().mkpath(QFileInfo(to).absolutePath());
        if (!QFile::copy(from, to)) {
            // One failed copy does not stop the rest; it only makes the final answer false.
            ok = false;
            continue;
        }
        // Shipped files may be read-only in the installation; the copies are the user's.
        QFile::setPermissions(to, QFile::permissions(to) | QFileDevice::WriteOwner);
    }
    return ok;
}

QString expandHome(const QString &path)
{
    if (path == u'~')
        return QDir::homePath();
    // Only the user's own home is expanded: "~/data" becomes the home path plus "/data", while
    // "~other/data" comes back unchanged.
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

} // namespace ProgramFolder
