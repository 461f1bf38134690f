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
    while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            m_result = FileCauseToError(FileCauseFromErrno(errno));
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            m_result = MetaStockFile::RefuseLock(m_fd, folder);
            break;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(20));
    }
    if (m_result != 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

MetaStockFolderLock::~MetaStockFolderLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
