#pragma once

#include <QString>

#include <cstdint>

// Keeps other writers out of a folder's index while one writer changes it in several steps
// (looks for a symbol again, picks a free file number, creates the data file and adds the
// index records). Held on the folder itself, so it stands however the index files are renamed.
// Waits for another writer up to MetaStockFile::LockWait().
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
};
