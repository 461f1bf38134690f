#pragma once

#include <QString>

#include <cstdint>

// Keeps other writers out of a folder's index while one writer changes it in several steps
// (looks for a symbol again, picks a free file number, creates the data file and adds the
// index records). Held on the folder itself, so it stands however the index files are renamed.
// Waits for another writer up to MetaStockFile::LockWait(). A thread that holds a folder's lock
// and takes it again (a symbol list kept in its own MetaStock folder, changed under the folder's
// lock while a security of the folder is deleted) shares the lock it holds: it would otherwise
// wait for itself. The lock goes when the first take ends, on the thread that took it.
class MetaStockFolderLock
{
public:
    explicit MetaStockFolderLock(const QString &folder);
    ~MetaStockFolderLock();
    MetaStockFolderLock(const MetaStockFolderLock &) = delete;
    MetaStockFolderLock &operator=(const MetaStockFolderLock &) = delete;

    // 0 while held, else the library's code (LockViolation when another writer kept it).
    int32_t Result() const { return m_result; }

private:
    int m_fd = -1;
    int32_t m_result = 0;
    // Set when this object took the lock, not a nested take of its thread: the folder's device
    // and inode then name it among the folders the thread holds.
    bool m_taken = false;
    uint64_t m_folder = 0;
    uint64_t m_inode = 0;
};
