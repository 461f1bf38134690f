#include "charting/datasources/outside/TextFolders.h"

#include "platform/runtime/FileWrites.h"
#include "platform/settings/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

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
        dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (!entry.isHidden() && !FileWrites::IsLastDateFolderName(entry.fileName()))
            paths << QDir::cleanPath(entry.absoluteFilePath());
    }
    return paths;
}

bool isChartName(const QString &fileName)
{
    // A name the downloader gives a file only on the way to another is no chart: a new file
    // takes its file's place once written whole (one a stopped rewrite left holds part of it), a
    // file a rename steps aside takes its new name next. Nor is the copy its split keeps, whose
    // prices are those from before the split.
    return !FileWrites::IsWritersOwnName(fileName);
}

QStringList fileNames(const QString &folder)
{
    if (folder.isEmpty())
        return {};
    // A link to nothing (its file removed) is no file, and no chart; nor is a pipe or a device.
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    names.removeIf([](const QString &name) { return !isChartName(name); });
    return names;
}

namespace {
void addBelow(const QString &folder, QStringList &folders, QSet<QString> &walked, RtStatus *failure)
{
    // A folder reached twice, through a link back into the tree or two links to one folder, is
    // walked once: its files are charts once, and a loop ends.
    const QFileInfo info(folder);
    const QString real = info.canonicalFilePath();
    if (!real.isEmpty() && walked.contains(real))
        return;
    walked.insert(real);
    folders << folder;
    if (!info.isReadable()) {
        if (failure && !*failure)
            *failure = RtError::fromNumber(RtErrorNumber::PermissionDenied);
        return;
    }
    for (const QString &sub : subFolders(folder))
        addBelow(sub, folders, walked, failure);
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
    QSet<QString> walked;
    addBelow(path, folders, walked, failure);
    return folders;
}

} // namespace TextFolders
