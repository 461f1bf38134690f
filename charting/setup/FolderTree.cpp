#include "charting/setup/FolderTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <sys/stat.h>

#include <optional>

namespace {

// File systems that hold no user files, or live on another machine.
const QSet<QByteArray> &skippedTypes()
{
    static const QSet<QByteArray> types{
        "proc",     "sysfs",     "devtmpfs",  "devpts",   "tmpfs",      "ramfs",       "cgroup",
        "cgroup2",  "debugfs",   "tracefs",   "securityfs", "pstore",   "bpf",         "configfs",
        "fusectl",  "mqueue",    "hugetlbfs", "autofs",   "binfmt_misc", "efivarfs",   "nsfs",
        "rpc_pipefs", "selinuxfs", "squashfs", "nfs",     "nfs4",       "cifs",        "smbfs",
        "smb3",     "ncpfs",     "afs",       "9p",       "ceph",       "glusterfs",   "davfs",
        "fuse.sshfs", "fuse.rclone", "fuse.gvfsd-fuse", "fuse.portal",
    };
    return types;
}

bool isRemovablePlace(const QString &root)
{
    return root.startsWith(QLatin1String("/media/")) || root.startsWith(QLatin1String("/run/media/"));
}

QString cleaned(const QString &path)
{
    return QDir::cleanPath(path);
}

// The file system a folder lives on; none when it cannot be looked at.
std::optional<dev_t> deviceOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info.st_dev;
}

std::optional<QList<FolderTree::Mount>> &machineVolumes()
{
    static std::optional<QList<FolderTree::Mount>> volumes;
    return volumes;
}

} // namespace

void FolderTree::setMachineVolumes(std::optional<QList<Mount>> mounts)
{
    machineVolumes() = std::move(mounts);
}

FolderTree::FolderTree()
{
    if (machineVolumes()) {
        m_mounts = *machineVolumes();
        return;
    }
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes())
        m_mounts.append({volume.rootPath(), volume.fileSystemType(), volume.device(), volume.isReady()});
}

QStringList FolderTree::localRoots(const QList<Mount> &mounts)
{
    QStringList roots;
    for (const Mount &mount : mounts) {
        const QString root = cleaned(mount.rootPath);
        if (!mount.ready || root.isEmpty() || roots.contains(root))
            continue;
        if (skippedTypes().contains(mount.fileSystemType.toLower()) || isRemovablePlace(root + u'/'))
            continue;
        // A server's share names its host ("host:/path", "//host/share").
        if (mount.device.contains(':') || mount.device.startsWith("//"))
            continue;
        roots << root;
    }
    return roots;
}

QStringList FolderTree::fixedDrives() const
{
    return localRoots(m_mounts);
}

QStringList FolderTree::subFolders(const QString &path, bool &denied) const
{
    denied = false;
    const QFileInfo info(path);
    if (!info.isReadable() || !info.isExecutable()) {
        denied = true;
        return {};
    }
    QSet<QString> mountPoints;
    for (const Mount &mount : m_mounts)
        mountPoints.insert(cleaned(mount.rootPath));
    QDir dir(path);
    QStringList result;
    const QStringList names =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Hidden | QDir::System, QDir::Name);
    // The volume list leaves out the kernel's own file systems (/proc, /sys, /dev ...), so a
    // folder on another device than its parent is a mount point all the same.
    const std::optional<dev_t> device = deviceOf(path);
    for (const QString &name : names) {
        const QString child = dir.filePath(name);
        // Another volume is walked from its own root, or not at all.
        if (mountPoints.contains(cleaned(child)))
            continue;
        const std::optional<dev_t> childDevice = deviceOf(child);
        if (device && childDevice && *childDevice != *device)
            continue;
        result << child;
    }
    return result;
}
