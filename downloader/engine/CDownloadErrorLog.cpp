/*
 * Collects the errors and warnings of a run under one mutex and turns them into text. Entries come
 * in through the two add methods, which drop a symbol that their list already holds. The readers
 * hand out copies, so both files are written without holding the mutex. Errors can also outlive
 * the process: they are appended to a tab-separated file under a file lock, and a later start
 * feeds them back through the same add method after removing the file.
 */
#include "downloader/engine/CDownloadErrorLog.h"

#include "platform/runtime/AnsiText.h"
#include "platform/runtime/Clock.h"

#include "downloader/base/TickhaulProfile.h"
#include "downloader/quotefiles/TextHelpers.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTime>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Errors without a symbol all get the symbol "-", so they count as one symbol and the first of
// them is the one kept.
QString orDash(const QString &text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

// Waits for the file's lock, held by another run while it appends or takes the file.
bool lockWhole(int fd)
{
    // A signal can interrupt the wait, and only then is it begun again; with another errno the
    // lock is not to be had.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

// A write may take fewer bytes than asked, so the loop goes on behind those taken. A result of 0
// counts as failure, as the loop would otherwise turn without end.
bool writeAll(int fd, const QByteArray &bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        done += wrote;
    }
    return true;
}

// The caller holds m_mutex. The comparison is exact, upper and lower case included.
bool containsSymbol(const QList<CDownloadErrorLog::Entry> &entries, const QString &symbol)
{
    for (const auto &entry : entries) {
        if (entry.symbol == symbol)
            return true;
    }
    return false;
}

} // namespace

QString NowHHMMSS()
{
    return Clock::now().time().toString(QStringLiteral("HHmmss"));
}

void CDownloadErrorLog::AddError(int code, const QString &symbol, const QString &reason, const QString &folder,
                                 const QString &listFile)
{
    // An entry of a temporary download-again list names the symbol list it came from.
    const QString list = listFile.endsWith(QLatin1String("tk")) ? listFile + u'h' : listFile;
    std::lock_guard lock(m_mutex);
    const QString text = orDash(symbol);
    // The look-up and the append share one lock, so two workers that report the same symbol at
    // once cannot both get past this line.
    if (containsSymbol(m_errors, text))
        return;
    m_errors.append({code, text, orDash(reason), orDash(folder), list});
}

void CDownloadErrorLog::AddWarning(int code, const QString &symbol, const QString &reason, const QString &folder,
                                   const QString &listFile)
{
    std::lock_guard lock(m_mutex);
    const QString text = orDash(symbol);
    if (containsSymbol(m_warnings, text))
        return;
    m_warnings.append({code, text, orDash(reason), orDash(folder), listFile});
}

void CDownloadErrorLog::Clear()
{
    // The setting is read before the mutex is taken, so workers that add entries do not wait for
    // the profile.
    const bool deleteWarnings = TickhaulProfile::GetProfileInt(QStringLiteral("DownloadOptions"),
                                                               QStringLiteral("m_bDeleteWarnings"), 1) != 0;
    std::lock_guard lock(m_mutex);
    m_errors.clear();
    if (deleteWarnings)
        m_warnings.clear();
}

// The mutex is not recursive: code that already holds it must not call this or another of the
// locking methods.
int CDownloadErrorLog::GetErrorCount()
{
    std::lock_guard lock(m_mutex);
    return int(m_errors.size());
}

int CDownloadErrorLog::GetWarningCount()
{
    std::lock_guard lock(m_mutex);
    return int(m_warnings.size());
}

// The copy lets the caller walk the entries while workers go on adding to the list.
QList<CDownloadErrorLog::Entry> CDownloadErrorLog::Errors()
{
    std::lock_guard lock(m_mutex);
    return m_errors;
}

QList<CDownloadErrorLog::Entry> CDownloadErrorLog::Warnings()
{
    std::lock_guard lock(m_mutex);
    return m_warnings;
}

bool CDownloadErrorLog::WriteErrorLog(const QString &folder)
{
    const QString dir = TextHelpers::StripTrailingBackslash(QString(folder).replace(u'\\', u'/'));
    const QList<Entry> errors = Errors();
    const QList<Entry> warnings = Warnings();
    if (errors.isEmpty() && warnings.isEmpty())
        return true;
    m_strLogFile = dir + u'/' + TextHelpers::TodayText() + u'_' + NowHHMMSS() + QStringLiteral("_Errors.txt");
    QDir().mkpath(dir);
    // The text goes to a temporary file that commit puts in place, so a failed write leaves no
    // half log under the final name.
    QSaveFile file(m_strLogFile);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    QString text;
    for (const QList<Entry> *list : {&errors, &warnings}) {
        for (const Entry &entry : *list) {
            text += QLatin1String("Symbol list/symbol: ") + entry.symbol + QLatin1String("\r\n");
            text += QLatin1String("Directory: ") + entry.folder + QLatin1String("\r\n");
            text += QLatin1String("Reason: ") + entry.reason + QLatin1String("\r\n");
            text += QString(50, u'-') + QLatin1String("\r\n");
        }
    }
    // Windows-1252 as every other text file of the program, unless a name needs more.
    const QByteArray bytes = AnsiText::encodeFile(text);
    return file.write(bytes) == bytes.size() && file.commit();
}

bool CDownloadErrorLog::KeepForNextStart(const QString &path)
{
    const QList<Entry> errors = Errors();
    if (errors.isEmpty())
        return true;
    // One entry a line, its fields apart by tabs, which no field holds.
    QByteArray text;
    for (const Entry &entry : errors) {
        // TakeKeptErrors reads these five fields by position, so both places must keep the same
        // order and number.
        QStringList fields{QString::number(entry.code), entry.symbol, entry.reason, entry.folder, entry.listFile};
        // A tab inside a field would shift the columns and a line break would split the entry, and
        // the reader drops lines without exactly five fields.
        for (QString &field : fields)
            field.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
        text += fields.join(u'\t').toUtf8() + '\n';
    }
    // Runs of other processes append and take the same file: each holds the file's lock, and
    // an append that got the lock of a file already taken appends to the file made anew.
    const QByteArray name = QFile::encodeName(path);
    for (;;) {
        const int fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0)
            return false;
        if (!lockWhole(fd)) {
            ::close(fd);
            return false;
        }
        struct stat status {};
        // A link count of 0 means that another start took and unlinked the file while this run
        // waited for the lock. Text written to it would be lost, so the loop opens the name again,
        // which creates a new file.
        if (::fstat(fd, &status) == 0 && status.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        const bool written = writeAll(fd, text);
        ::close(fd);
        return written;
    }
}

bool CDownloadErrorLog::TakeKeptErrors(const QString &path)
{
    // The file is read and removed under its lock, so no append falls between the two.
    const QByteArray name = QFile::encodeName(path);
    // Without O_CREAT a missing file fails to open, which simply means that no errors were kept.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status {};
    if (!lockWhole(fd) || ::fstat(fd, &status) != 0 || status.st_nlink == 0) {
        // Taken by another start meanwhile.
        ::close(fd);
        return false;
    }
    QByteArray bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // Unread entries stay for the next start.
            ::close(fd);
            return false;
        }
        if (got == 0)
            break;
        bytes.append(buffer, got);
    }
    ::unlink(name.constData());
    ::close(fd);
    // Becomes true with the first line of five fields, even where AddError then drops the entry as
    // a symbol already listed.
    bool any = false;
    for (const QByteArray &line : bytes.split('\n')) {
        const QStringList fields = QString::fromUtf8(line).split(u'\t');
        // The text ends with a line break, so the last piece of the split is empty and has one
        // field; it is passed over here.
        if (fields.size() != 5)
            continue;
        // A list name such as "x.tk" was kept as "x.tkh", which no longer ends with "tk", so
        // AddError leaves it unchanged this time.
        AddError(fields.at(0).toInt(), fields.at(1), fields.at(2), fields.at(3), fields.at(4));
        any = true;
    }
    return any;
}
