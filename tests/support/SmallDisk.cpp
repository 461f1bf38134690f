/*
 * Mounts a size-limited tmpfs over a temporary folder and uses up its space by appending to a
 * filler file until a write fails; removing that file gives the space back.
 */
#include "tests/support/SmallDisk.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

const char fillerName[] = "/.filler";

} // namespace

SmallDisk::SmallDisk(int kilobytes, const QString &parent)
    : m_dir(parent.isEmpty() ? QDir::tempPath() + QLatin1String("/SmallDisk-XXXXXX") : parent + QLatin1String("/XXXXXX"))
{
    if (!m_dir.isValid())
        return;
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
    m_mounted = ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                        options.constData()) == 0;
}

SmallDisk::~SmallDisk()
{
    // Unmounted here because m_dir removes its folder only after this body; MNT_DETACH detaches
    // the mount even while files in it are still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

bool SmallDisk::Fill()
{
    const int fd = ::open(QFile::encodeName(m_dir.path() + QLatin1String(fillerName)).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const char page[4096] = {};
    // With the size at 64 kilobytes, at most 16 of these 4096-byte writes fit.
    while (::write(fd, page, sizeof page) > 0) {
    }
    // Taken before close, which may change errno; a write stopped by another error, such as EIO,
    // gives false.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

void SmallDisk::Free()
{
    QFile::remove(m_dir.path() + QLatin1String(fillerName));
}
