#include "platform/metastock/MetaStockFile.h"

#include "platform/runtime/FileWrites.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

void noteCreated(const QString &path);

} // namespace

int32_t MetaStockFile::Open(const QString &path, Mode mode, Lock lock)
{
    Close();
    int flags = O_CLOEXEC;
    switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::ReadWrite: flags |= O_RDWR; break;
    case Mode::CreateTruncate: flags |= O_RDWR | O_CREAT | O_TRUNC; break;
    case Mode::OpenOrCreate: flags |= O_RDWR | O_CREAT; break;
    }
    const int fd = ::open(nativePath(path).constData(), flags, 0644);
    if (fd < 0) {
        m_lastError = FileCauseToError(FileCauseFromErrno(errno));
        return m_lastError;
    }
    if (lock != Lock::None) {
        // Never wait for another program: a held lock is reported as the file being in use.
        if (::flock(fd, (lock == Lock::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
            const int error = errno;
            ::close(fd);
            m_lastError = error == EWOULDBLOCK ? MsError::SharingViolation
                                               : FileCauseToError(FileCauseFromErrno(error));
            return m_lastError;
        }
    }
    if (mode == Mode::CreateTruncate || mode == Mode::OpenOrCreate)
        noteCreated(path);
    m_fd = fd;
    m_path = path;
    m_lastError = 0;
    return 0;
}

void MetaStockFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);   // closing the last descriptor releases its lock
    m_fd = -1;
}

bool MetaStockFile::fail()
{
    m_lastError = FileCauseToError(FileCauseFromErrno(errno));
    return false;
}

int64_t MetaStockFile::Read(void *buffer, int64_t count)
{
    char *out = static_cast<char *>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::read(m_fd, out + done, size_t(count - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail();
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

bool MetaStockFile::Write(const void *data, int64_t count)
{
    const char *in = static_cast<const char *>(data);
    int64_t done = 0;
    const int64_t room = FileWrites::Allowed(count);
    while (done < count) {
        if (done >= room) {
            errno = ENOSPC;
            return fail();
        }
        const ssize_t n = ::write(m_fd, in + done, size_t(room - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail();
        }
        done += n;
    }
    return true;
}

int64_t MetaStockFile::ReadAt(int64_t offset, void *buffer, int64_t count) const
{
    char *out = static_cast<char *>(buffer);
    int64_t done = 0;
    while (done < count) {
        const ssize_t n = ::pread(m_fd, out + done, size_t(count - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

bool MetaStockFile::WriteAt(int64_t offset, const void *data, int64_t count)
{
    const char *in = static_cast<const char *>(data);
    int64_t done = 0;
    const int64_t room = FileWrites::Allowed(count);
    while (done < count) {
        if (done >= room) {
            errno = ENOSPC;
            return fail();
        }
        const ssize_t n = ::pwrite(m_fd, in + done, size_t(room - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail();
        }
        done += n;
    }
    return true;
}

int64_t MetaStockFile::Seek(int64_t offset)
{
    const off_t result = ::lseek(m_fd, off_t(offset), SEEK_SET);
    if (result < 0)
        fail();
    return result;
}

int64_t MetaStockFile::SeekEnd(int64_t offsetFromEnd)
{
    const off_t result = ::lseek(m_fd, off_t(offsetFromEnd), SEEK_END);
    if (result < 0)
        fail();
    return result;
}

int64_t MetaStockFile::SeekCurrent(int64_t delta)
{
    const off_t result = ::lseek(m_fd, off_t(delta), SEEK_CUR);
    if (result < 0)
        fail();
    return result;
}

int64_t MetaStockFile::Position() const
{
    return ::lseek(m_fd, 0, SEEK_CUR);
}

bool MetaStockFile::Sync()
{
    if (m_fd < 0)
        return false;
    return ::fsync(m_fd) == 0 || fail();
}

int64_t MetaStockFile::Length() const
{
    struct stat info;
    if (::fstat(m_fd, &info) != 0)
        return -1;
    return info.st_size;
}

bool MetaStockFile::SetLength(int64_t length)
{
    if (::ftruncate(m_fd, off_t(length)) != 0)
        return fail();
    return true;
}

namespace {

// Folder listings by lower-case name, kept while the folder's modification time stays the same,
// so names in mixed case cost one listing per change of the folder, not one per lookup.
struct FolderListing
{
    int64_t modified = -1;
    QHash<QString, QString> names;
};

QMutex listingMutex;
QHash<QString, FolderListing> listings;

int64_t modifiedNanoseconds(const QString &folder)
{
    struct stat info;
    if (::stat(nativePath(folder).constData(), &info) != 0)
        return -1;
    return int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

QString findInListing(const QString &folder, const QString &name)
{
    const int64_t modified = modifiedNanoseconds(folder);
    if (modified < 0)
        return {};
    QMutexLocker lock(&listingMutex);
    FolderListing &listing = listings[folder];
    if (listing.modified != modified) {
        listing.names.clear();
        const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System
                                                           | QDir::NoDotAndDotDot);
        for (const QString &entry : entries)
            listing.names.insert(entry.toLower(), entry);
        listing.modified = modified;
    }
    return listing.names.value(name.toLower());
}

// A file we created ourselves joins a listing that was current, so the next lookup of a name
// that does not exist needs no new listing.
void noteCreated(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = info.path();
    QMutexLocker lock(&listingMutex);
    const auto found = listings.find(folder);
    if (found == listings.end())
        return;
    found->names.insert(info.fileName().toLower(), info.fileName());
    found->modified = modifiedNanoseconds(folder);
}

} // namespace

QString MetaStockFile::Resolve(const QString &folder, const QString &name)
{
    // The capitals the library writes, then lower case, then any other mix.
    const QString direct = folder + u'/' + name;
    if (FileExists(direct))
        return direct;
    const QString upper = folder + u'/' + name.toUpper();
    if (upper != direct && FileExists(upper))
        return upper;
    const QString lower = folder + u'/' + name.toLower();
    if (lower != direct && FileExists(lower))
        return lower;
    QString entry = findInListing(folder, name);
    // Folder times are coarse: a listing made in the same tick as a later change is checked.
    if (!entry.isEmpty() && !FileExists(folder + u'/' + entry)) {
        {
            QMutexLocker lock(&listingMutex);
            listings.remove(folder);
        }
        entry = findInListing(folder, name);
    }
    return entry.isEmpty() ? direct : folder + u'/' + entry;
}

bool MetaStockFile::Exists(const QString &folder, const QString &name)
{
    return FileExists(Resolve(folder, name));
}

bool MetaStockFile::FileExists(const QString &path)
{
    struct stat info;
    return ::stat(nativePath(path).constData(), &info) == 0;
}

bool MetaStockFile::IsFileLocked(const QString &path)
{
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return true;
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return locked;
}
