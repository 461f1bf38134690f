#include "platform/runtime/FileWrites.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <atomic>
#include <fcntl.h>
#include <unistd.h>

namespace FileWrites {

namespace {

std::atomic<int64_t> spaceLeft{-1};

} // namespace

int64_t Allowed(int64_t count)
{
    int64_t left = spaceLeft.load();
    while (left >= 0) {
        const int64_t granted = qMin(left, count);
        if (spaceLeft.compare_exchange_weak(left, left - granted))
            return granted;
    }
    return count;
}

int64_t FreeSpace(const QString &folder)
{
    QFileInfo existing(folder);
    while (!existing.exists() && !existing.isRoot() && existing.absolutePath() != existing.absoluteFilePath())
        existing = QFileInfo(existing.absolutePath());
    const QStorageInfo storage(existing.absoluteFilePath());
    const int64_t available = storage.isValid() ? storage.bytesAvailable() : -1;
    const int64_t limit = spaceLeft.load();
    if (limit >= 0)
        return available < 0 ? limit : qMin(available, limit);
    return available;
}

void LimitForTesting(int64_t bytes)
{
    spaceLeft.store(bytes < 0 ? -1 : bytes);
}

bool SyncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder.isEmpty() ? QStringLiteral(".") : folder).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

bool SyncFolderOf(const QString &path)
{
    return SyncFolder(QFileInfo(path).path());
}

} // namespace FileWrites
