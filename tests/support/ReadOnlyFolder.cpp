/*
 * Tries owner permissions first and, where the folder still counts as writable, a read-only bind
 * mount. Both attempts are judged by asking QFileInfo again, and a failed step adds its cause to
 * the reason text. The destructor undoes the mount, then the permissions.
 */
#include "tests/support/ReadOnlyFolder.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

constexpr QFile::Permissions Writable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// The result is kept per thread, failure included; MS_PRIVATE stops mounts from propagating
// through shared mount points.
bool ownMountNamespace()
{
    // Once per thread; mounts made in it then stay out of the rest of the machine.
    static thread_local const bool own = ::unshare(CLONE_NEWNS) == 0
                                         && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    return own;
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(const QString &path)
    : m_path(path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner);
    if (!QFileInfo(path).isWritable()) {
        m_readOnly = true;
        return;
    }
    QFile::setPermissions(path, Writable);
    const QByteArray native = QFile::encodeName(path);
    m_reason = ::geteuid() == 0 ? QStringLiteral("permissions do not bind root")
                                : QStringLiteral("permissions do not take write access from this user");
    if (!ownMountNamespace()) {
        m_reason += QStringLiteral(", and it has no right to a mount namespace of its own");
        return;
    }
    if (::mount(native.constData(), native.constData(), nullptr, MS_BIND, nullptr) != 0) {
        m_reason += QStringLiteral(", and it may not bind the folder onto itself: ")
            + QString::fromLocal8Bit(::strerror(errno));
        return;
    }
    // Set once the bind exists, so the destructor undoes it even if the remount leaves the folder
    // writable.
    m_mounted = true;
    ::mount(nullptr, native.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr);
    m_readOnly = !QFileInfo(path).isWritable();
    if (!m_readOnly)
        m_reason += QStringLiteral(" and the folder bound read-only onto itself stayed writable");
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    // Has to run on the constructing thread, whose namespace holds the mount. A read-only mount
    // would refuse the permission change below, so it goes first.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    QFile::setPermissions(m_path, Writable);
}
