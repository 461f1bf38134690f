/*
 * Helps writers replace files whole without losing data: it names and creates the temporary files
 * beside a target, finds those left behind, and flushes folders to disk. Slot names are tried
 * first; when one is taken, a random name goes into a list beside the target before its file
 * exists, and ReplacementsOf later looks in both places. Allowed and FreeSpace share one atomic
 * byte budget that tests can shrink, and a trace callback guarded by a mutex.
 */
#include "platform/runtime/FileWrites.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QStorageInfo>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileWrites {

namespace {

// Below zero means no limit; zero is a full disk, so the two must stay distinct.
std::atomic<int64_t> spaceLeft{-1};
// Lets Allowed skip the mutex while no trace is set.
std::atomic<bool> tracing{false};
std::mutex traceMutex;
std::function<void(const QString &, int64_t)> writeTrace;

const QString replacementMark = QStringLiteral("_new.");
// The list's own ending has six letters too, so IsReplacementName accepts the list as well as the
// files it names.
constexpr int replacementLetters = 6;
constexpr int replacementSlots = 2;
const QString splitCopyMark = QStringLiteral("_old");
// The list of the new files beside a file that are named by random letters.
const QString replacementListLetters = QStringLiteral("others");
constexpr int randomNameTries = 100;

QString replacementListOf(const QString &path)
{
    return path + replacementMark + replacementListLetters;
}

QString randomReplacementName(const QString &path)
{
    QString letters;
    for (int i = 0; i < replacementLetters; ++i) {
        // 0 to 25 give a to z and 26 to 51 give A to Z; 27, for instance, becomes B.
        const int n = int(QRandomGenerator::global()->bounded(52));
        letters += QChar(n < 26 ? u'a' + n : u'A' + n - 26);
    }
    return path + replacementMark + letters;
}

// Adds the name (without its folder) as a line of the list beside path, in one write that goes
// to the disk before the file is made.
bool noteReplacement(const QString &path, const QString &name)
{
    // O_APPEND puts each line at the current end of the list, so writers noting names at the same
    // time do not overwrite each other's lines.
    const int fd = ::open(QFile::encodeName(replacementListOf(path)).constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const QByteArray line = QFileInfo(name).fileName().toUtf8() + '\n';
    // A short write counts as failure, and CreateReplacement then makes no file, since nothing
    // could find it later.
    const bool written = ::write(fd, line.constData(), size_t(line.size())) == line.size() && ::fsync(fd) == 0;
    ::close(fd);
    return written;
}

// The files the list beside path names, each beside path; none that is not a new file of path's.
// Nothing when there is no list.
std::optional<QStringList> notedReplacements(const QString &path)
{
    QFile list(replacementListOf(path));
    if (!list.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QFileInfo info(path);
    const QString own = info.fileName() + replacementMark;
    QStringList noted;
    for (const QByteArray &line : list.readAll().split('\n')) {
        const QString name = QString::fromUtf8(line);
        // Drops the empty piece after the last newline, lines cut short, names belonging to
        // another path, and the list itself, which would otherwise pass as a replacement.
        if (name.startsWith(own) && name.size() == own.size() + replacementLetters && IsReplacementName(name)
            && name != QFileInfo(replacementListOf(path)).fileName())
            noted << info.path() + u'/' + name;
    }
    return noted;
}

} // namespace

int64_t Allowed(int64_t count, const QString &path)
{
    // The trace runs with traceMutex held, so it must not call TraceForTesting. It may call
    // LimitForTesting: the budget is read only afterwards, so the new limit already applies to
    // this write.
    if (tracing.load()) {
        const std::lock_guard lock(traceMutex);
        if (writeTrace)
            writeTrace(path, count);
    }
    int64_t left = spaceLeft.load();
    // A failed exchange reloads left and the loop tries again, so threads never share out the same
    // bytes. With 100 left and 300 asked, 100 are granted and the next call gets 0. A limit lifted
    // meanwhile makes left negative and ends the loop.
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
    // Climbs to the nearest folder that exists, since a folder still to be created has no storage
    // to ask about; the last test stops the climb where a path is its own parent.
    while (!existing.exists() && !existing.isRoot() && existing.absolutePath() != existing.absoluteFilePath())
        existing = QFileInfo(existing.absolutePath());
    const QStorageInfo storage(existing.absoluteFilePath());
    // -1 reports that the free space is unknown, which callers must tell apart from a full disk.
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

void TraceForTesting(std::function<void(const QString &path, int64_t count)> trace)
{
    const std::lock_guard lock(traceMutex);
    tracing.store(bool(trace));
    writeTrace = std::move(trace);
}

Identity IdentityOf(const QString &path)
{
    struct stat status{};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    // stat follows symbolic links, so this describes the file a link points at. Seconds and
    // nanoseconds join in one number, so changes within the same second can still differ.
    return {int64_t(status.st_dev), int64_t(status.st_ino), int64_t(status.st_size),
            int64_t(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec};
}

QString WriteTarget(const QString &path)
{
    QString target = path;
    // A loop of links names no file; the bound stops the walk where the system would.
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(target);
        if (!info.isSymLink())
            return target;
        target = info.symLinkTarget();
        if (target.isEmpty())
            return path;
    }
    return path;
}

bool SyncFolder(const QString &folder)
{
    // An empty folder means the current one; open would fail on an empty name.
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
    // Slot 0 ends in aaaaaa and slot 1 in aaaaab, so both keep the form IsReplacementName checks.
    return path + replacementMark + QString(replacementLetters - 1, u'a') + QChar(u'a' + slot);
}

QString CreateReplacement(const QString &path, int slot)
{
    const QString named = ReplacementName(path, slot);
    // NewOnly fails when the file exists, so two writers cannot both take the same slot.
    QFile file(named);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return named;
    for (int attempt = 0; attempt < randomNameTries; ++attempt) {
        const QString name = randomReplacementName(path);
        // The name must be on disk before the file is made; in the other order a stop between the
        // two steps would leave a file no list names.
        if (!noteReplacement(path, name))
            return {};
        QFile random(name);
        if (random.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return name;
        // The open failed although no such file exists, so the cause is not a name clash and other
        // letters would not help.
        if (!QFileInfo::exists(name))
            return {};
    }
    return {};
}

bool IsReplacementName(const QString &fileName)
{
    // For "x.txt_new.aaaaaa" this is 16 - 6 - 5 = 5, where the mark begins. Zero or less means no
    // file name stands before the mark.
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
    for (const QString &name : notedReplacements(path).value_or(QStringList())) {
        // A name noted twice, or one that equals a slot's, is reported once.
        if (QFileInfo::exists(name) && !found.contains(name))
            found << name;
    }
    return found;
}

void ForgetGoneReplacements(const QString &path)
{
    const std::optional<QStringList> noted = notedReplacements(path);
    // An empty list is removed too, as none_of holds for no names.
    if (noted && std::none_of(noted->begin(), noted->end(), [](const QString &name) { return QFileInfo::exists(name); }))
        QFile::remove(replacementListOf(path));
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
    // A name that is only the mark is not a copy of anything.
    return fileName.size() > splitCopyMark.size() && fileName.endsWith(splitCopyMark);
}

} // namespace FileWrites
