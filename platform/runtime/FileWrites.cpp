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

const QString replacementMark = QStringLiteral("_new.");
constexpr int replacementLetters = 6;
constexpr int replacementSlots = 2;
const QString splitCopyMark = QStringLiteral("_old");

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

QString ReplacementName(const QString &path, int slot)
{
    return path + replacementMark + QString(replacementLetters - 1, u'a') + QChar(u'a' + slot);
}

QString ReplacementTemplate(const QString &path)
{
    return path + replacementMark + QString(replacementLetters, u'X');
}

bool IsReplacementName(const QString &fileName)
{
    const qsizetype mark = fileName.size() - replacementLetters - replacementMark.size();
    if (mark <= 0 || QStringView(fileName).sliced(mark, replacementMark.size()) != replacementMark)
        return false;
    for (const QChar c : QStringView(fileName).last(replacementLetters)) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

QStringList ReplacementsOf(const QString &path)
{
    QStringList found;
    for (int slot = 0; slot < replacementSlots; ++slot) {
        const QString name = ReplacementName(path, slot);
        if (QFileInfo::exists(name))
            found << name;
    }
    return found;
}

QString LastDateFolder()
{
    return QStringLiteral("tk_ld");
}

bool IsLastDateFolderName(const QString &folderName)
{
    return folderName == LastDateFolder();
}

QString SplitCopyOf(const QString &path)
{
    return path + splitCopyMark;
}

bool IsSplitCopyName(const QString &fileName)
{
    return fileName.size() > splitCopyMark.size() && fileName.endsWith(splitCopyMark);
}

} // namespace FileWrites
