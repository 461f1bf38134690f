#include "platform/metastock/MetaStockFolderLock.h"

#include "platform/metastock/MetaStockFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

MetaStockFolderLock::MetaStockFolderLock(const QString &folder)
{
    m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) {
        m_result = FileCauseToError(FileCauseFromErrno(errno));
        return;
    }
    // A folder takes no record lock; the lock of the open folder excludes other open files of
    // it, threads of one program included, as the file locks do.
    const auto deadline = std::chrono::steady_clock::now() + MetaStockFile::LockWait();
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        int error = MetaStockFile::LockCallFailure();
        if (error == 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0)
            break;
        error = error != 0 ? error : errno;
        if (error == EINTR)
            continue;
        if (!MetaStockFile::LockRefusedByHolder(error)) {
            // A file system without locks: the folder is changed as before locks existed.
            if (MetaStockFile::LocksUnsupported(error))
                MetaStockFile::NoteUnlockable(folder, error);
            else
                m_result = FileCauseToError(FileCauseFromErrno(error));
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            m_result = MetaStockFile::RefuseLock(m_fd, folder);
            break;
        }
        if (pause == std::chrono::milliseconds(1))
            MetaStockFile::PassStep(MetaStockFile::Step::LockWaitBegins, folder);
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    if (m_result != 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    MetaStockFile::PassStep(MetaStockFile::Step::FolderLocked, folder);
}

MetaStockFolderLock::~MetaStockFolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
