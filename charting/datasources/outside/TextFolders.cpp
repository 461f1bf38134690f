#include "charting/datasources/outside/TextFolders.h"

#include "platform/runtime/FileWrites.h"
#include "platform/settings/ProgramFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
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
// The folders of the tree reached without a link below the start, by their real paths: a
// folder reached so is listed under that path of its own whatever links to it sort first, so
// its charts keep their ids.
void addDirect(const QString &folder, QHash<QString, QString> &direct, QHash<QString, QStringList> &listed)
{
    const QString real = QFileInfo(folder).canonicalFilePath();
    if (real.isEmpty() || direct.contains(real))
        return;
    direct.insert(real, folder);
    const QStringList subs = subFolders(folder);
    listed.insert(folder, subs);
    for (const QString &sub : subs) {
        if (!QFileInfo(sub).isSymLink())
            addDirect(sub, direct, listed);
    }
}

struct Walk
{
    QHash<QString, QString> direct;        // real path -> the path without a link
    QHash<QString, QStringList> listed;    // sub-folders already read, by folder
    QSet<QString> walked;
    QStringList folders;
    RtStatus *failure = nullptr;

    void addBelow(const QString &folder)
    {
        // A folder reached twice, through a link back into the tree or two links to one folder, is
        // walked once: its files are charts once, and a loop ends. One the tree holds without a
        // link is walked there alone.
        const QFileInfo info(folder);
        const QString real = info.canonicalFilePath();
        if (!real.isEmpty() && (walked.contains(real) || direct.value(real, folder) != folder))
            return;
        walked.insert(real);
        folders << folder;
        if (!info.isReadable()) {
            if (failure && !*failure)
                *failure = RtError::fromNumber(RtErrorNumber::PermissionDenied);
            return;
        }
        const auto known = listed.constFind(folder);
        for (const QString &sub : known != listed.constEnd() ? *known : subFolders(folder))
            addBelow(sub);
    }
};
} // namespace

QStringList walk(const QString &start, RtStatus *failure)
{
    if (failure)
        *failure = std::nullopt;
    const QString path = folderPath(start);
    if (start.isEmpty() || !QFileInfo(path).isDir()) {
        if (failure)
            *failure = RtError::fromNumber(RtErrorNumber::PathNotFound);
        return {};
    }
    Walk tree;
    tree.failure = failure;
    addDirect(path, tree.direct, tree.listed);
    tree.addBelow(path);
    return tree.folders;
}

} // namespace TextFolders
