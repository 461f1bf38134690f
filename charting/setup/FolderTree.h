#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The folders the MetaStock search walks: the local disk volumes and each folder's
// sub-folders, never crossing into another mount. Tests put a made-up tree or mount list in
// its place.
class FolderTree
{
public:
    // One mounted volume as the system lists it.
    struct Mount
    {
        QString rootPath;
        QByteArray fileSystemType;
        QByteArray device;
        bool ready = true;
    };

    FolderTree();   // the machine's mounted volumes, or those set below
    explicit FolderTree(QList<Mount> mounts) : m_mounts(std::move(mounts)) {}
    virtual ~FolderTree() = default;

    // The root folder of each local disk volume, in the order the machine gives them.
    virtual QStringList fixedDrives() const;
    // The full paths of a folder's sub-folders, less those where another volume is mounted or
    // that lie on another file system than the folder; denied is set when they cannot be listed.
    virtual QStringList subFolders(const QString &path, bool &denied) const;

    // The local disk volumes: pseudo, network and removable ones are left out, as walking
    // them is slow, pointless or can hang on a stale server.
    static QStringList localRoots(const QList<Mount> &mounts);

    // The volumes a tree made from now on takes for the machine's; nullopt returns to the
    // machine's own. Tests confine the program's searches to a folder of their own this way.
    static void setMachineVolumes(std::optional<QList<Mount>> mounts);

private:
    QList<Mount> m_mounts;
};
