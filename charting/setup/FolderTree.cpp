#include "charting/setup/FolderTree.h"

#include <QDir>
#include <QFileInfo>

QStringList FolderTree::fixedDrives() const
{
    // One file-system tree holds every local disk here; symbolic links are not followed, so
    // the walk never loops or leaves it.
    return {QDir::rootPath()};
}

QStringList FolderTree::subFolders(const QString &path, bool &denied) const
{
    denied = false;
    const QFileInfo info(path);
    if (!info.isReadable() || !info.isExecutable()) {
        denied = true;
        return {};
    }
    QDir dir(path);
    QStringList result;
    const QStringList names =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString &name : names)
        result << dir.filePath(name);
    return result;
}
