#include "platform/metastock/MetaStockFolderLock.h"

#include "platform/metastock/MetaStockFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <iterator>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using FolderId = std::pair<uint64_t, uint64_t>;

// The folders whose lock this thread holds, by identity, so a second path to one folder is
// the same folder.
thread_local std::vector<FolderId> heldByThisThread;

bool folderId(int fd, FolderId &id)
{
    struct stat info;
    if (::fstat(fd, &info) != 0)
        return false;
    id = {uint64_t(info.st_dev), uint64_t(info.st_ino)};
    return true;
}

} // namespace

MetaStockFolderLock::MetaStockFolderLock(const QString &folder)
{
    m_fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_fd < 0) {
        m_result = FileCauseToError(FileCauseFromErrno(errno));
        return;
    }
    FolderId id;
    const bool known = folderId(m_fd, id);
    if (known && std::find(heldByThisThread.begin(), heldByThisThread.end(), id) != heldByThisThread.end()) {
        ::close(m_fd);
        m_fd = -1;
        MetaStockFile::PassStep(MetaStockFile::Step::FolderLocked, folder);
        return;
    }
    // A folder takes no record lock; the lock of the open folder excludes other open files of
    // it, threads of one program included, as the file locks do.
    const auto deadline = std::chrono::steady_clock::now() + MetaStockFile::LockWait();
    auto pause = std::chrono::milliseconds(1);
    bool locked = false;
    for (;;) {
        int error = MetaStockFile::LockCallFailure();
        if (error == 0 && ::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
            locked = true;
            break;
        }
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
    // Where the file system keeps no locks nothing is held, so a nested take has nothing to share.
    if (known && locked) {
        heldByThisThread.push_back(id);
        m_taken = true;
        m_folder = id.first;
        m_inode = id.second;
    }
    MetaStockFile::PassStep(MetaStockFile::Step::FolderLocked, folder);
}

MetaStockFolderLock::~MetaStockFolderLock()
{
    if (m_taken) {
        const auto it = std::find(heldByThisThread.rbegin(), heldByThisThread.rend(), FolderId(m_folder, m_inode));
        if (it != heldByThisThread.rend())
            heldByThisThread.erase(std::next(it).base());
    }
    if (m_fd >= 0)
        ::close(m_fd);
}
