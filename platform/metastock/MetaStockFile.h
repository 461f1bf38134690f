#pragma once

#include "platform/metastock/MetaStockErrors.h"

#include <QString>

#include <cstdint>

// One file of a MetaStock folder, opened with the system's calls so reads and writes go
// straight to the page cache. Failures become library codes; index files carry advisory locks
// (shared while reading, exclusive while writing) that other readers of the folder honour.
class MetaStockFile
{
public:
    enum class Mode { Read, ReadWrite, CreateTruncate, OpenOrCreate };
    enum class Lock { None, Shared, Exclusive };

    MetaStockFile() = default;
    ~MetaStockFile() { Close(); }
    MetaStockFile(const MetaStockFile &) = delete;
    MetaStockFile &operator=(const MetaStockFile &) = delete;

    // 0 or a library code. A lock held elsewhere gives SharingViolation and leaves the file closed.
    int32_t Open(const QString &path, Mode mode, Lock lock = Lock::None);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    QString Path() const { return m_path; }

    int64_t Read(void *buffer, int64_t count);              // bytes read, -1 on failure
    bool Write(const void *data, int64_t count);
    int64_t ReadAt(int64_t offset, void *buffer, int64_t count) const;
    bool WriteAt(int64_t offset, const void *data, int64_t count);
    int64_t Seek(int64_t offset);                            // from the start; -1 on failure
    int64_t SeekEnd(int64_t offsetFromEnd = 0);
    int64_t SeekCurrent(int64_t delta);
    int64_t Position() const;
    int64_t Length() const;
    bool SetLength(int64_t length);
    // Writes what the file holds through to the disk; a new file is renamed over an old one
    // only after this, so a crash leaves either the old or the new file whole.
    bool Sync();
    int32_t LastError() const { return m_lastError; }

    // The entry of the folder whose name equals name without regard to case; when there is
    // none, folder + "/" + name as given (so new files get the capitals the caller chose).
    static QString Resolve(const QString &folder, const QString &name);
    static bool Exists(const QString &folder, const QString &name);
    static bool FileExists(const QString &path);
    // True when another open file holds a lock on the file, or the file cannot be opened.
    static bool IsFileLocked(const QString &path);

private:
    bool fail();

    int m_fd = -1;
    QString m_path;
    int32_t m_lastError = 0;
};
