#include "charting/datasources/outside/TextFolders.h"

#include "platform/runtime/FileWrites.h"
#include "platform/settings/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>

namespace TextFolders {

QString fromStored(const QString &text)
{
    QString path = text;
    path.replace(u'\\', u'/');
    return path;
}

QString rootFolder(const QString &text)
{
    QString path = fromStored(text.trimmed());
    if (path.isEmpty())
        return path;
    path = ProgramFolder::expandHome(path);
    if (QDir::isRelativePath(path))
        path = QDir::home().filePath(path);
    path = QDir::cleanPath(path);
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

QString folderPath(const QString &folder)
{
    return QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
}

QStringList subFolders(const QString &folder)
{
    QStringList paths;
    const QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (!entry.isHidden() && !FileWrites::IsLastDateFolderName(entry.fileName()))
            paths << QDir::cleanPath(entry.absoluteFilePath());
    }
    return paths;
}

bool isChartName(const QString &fileName)
{
    // The new file the downloader writes beside a text file it rewrites is no chart: it takes
    // the file's place once written whole, and one a stopped rewrite left holds part of it. Nor
    // is the copy its split keeps, whose prices are those from before the split.
    return !FileWrites::IsReplacementName(fileName) && !FileWrites::IsSplitCopyName(fileName);
}

QStringList fileNames(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    names.removeIf([](const QString &name) { return !isChartName(name); });
    return names;
}

namespace {
void addBelow(const QString &folder, QStringList &folders, RtStatus *failure)
{
    folders << folder;
    if (!QFileInfo(folder).isReadable()) {
        if (failure && !*failure)
            *failure = RtError::fromNumber(RtErrorNumber::PermissionDenied);
        return;
    }
    for (const QString &sub : subFolders(folder))
        addBelow(sub, folders, failure);
}
} // namespace

QStringList walk(const QString &start, RtStatus *failure)
{
    QStringList folders;
    if (failure)
        *failure = std::nullopt;
    const QString path = folderPath(start);
    if (start.isEmpty() || !QFileInfo(path).isDir()) {
        if (failure)
            *failure = RtError::fromNumber(RtErrorNumber::PathNotFound);
        return folders;
    }
    addBelow(path, folders, failure);
    return folders;
}

} // namespace TextFolders
