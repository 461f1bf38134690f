/*
 * Expands an archive in three passes over its entries: names are checked, declared sizes are added
 * up, and then the files are written. The first two passes write nothing, so a refusal there
 * leaves the folder untouched. The third relies on both: it takes the names by entry index and
 * holds the bytes written to the declared sum. A failure in the third pass leaves the entries
 * finished before it in place.
 */
#include "platform/zip/UnzipFiles.h"

#include "platform/runtime/FileWrites.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <zip.h>

#include <limits>
#include <memory>

namespace {

struct ArchiveCloser
{
    // The archive is opened for reading, so there are no changes to save and discarding it is
    // enough.
    void operator()(zip_t *archive) const { zip_discard(archive); }
};
struct EntryCloser
{
    void operator()(zip_file_t *file) const { zip_fclose(file); }
};

} // namespace

int UnzipFiles::extractAll(const QString &archive, const QString &folder)
{
    m_errorString.clear();
    int error = 0;
    std::unique_ptr<zip_t, ArchiveCloser> zip(
        zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &error));
    if (!zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        m_errorString = QString::fromUtf8(zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return error != 0 ? error : ZIP_ER_OPEN;
    }
    const QDir root(folder);
    const QString rootPath = QDir::cleanPath(root.absolutePath());
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    // Every name is checked before anything is written: an archive with an entry that would
    // land outside the folder, whatever its name says, is refused whole.
    QStringList names;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char *rawName = zip_get_name(zip.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        QString name = rawName ? QString::fromUtf8(rawName) : QString();
        name.replace(u'\\', u'/');
        // Cleaning resolves the ".." parts before the comparison: with the folder /a/b, the name
        // ../c becomes /a/c and is refused. The slash after rootPath matters as well, or ../bc,
        // which becomes /a/bc, would pass as lying below /a/b.
        const QString target = QDir::cleanPath(rootPath + u'/' + name);
        if (rawName && (QDir::isAbsolutePath(name) || !target.startsWith(rootPath + u'/'))) {
            m_errorString = name;
            return EntryOutsideFolder;
        }
        // One name is added per entry, even an empty one for an entry without a name, because the
        // writing pass looks names up by entry index.
        names.append(name);
    }
    // What the archive says it holds is weighed before anything is written, against a multiple
    // of its own size and against the free space, so a small archive cannot fill the disk; the
    // bytes actually expanded are held to the same sum, should the archive understate them.
    int64_t expanded = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(zip.get(), zip_uint64_t(i), 0, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE))
            expanded += int64_t(qMin<zip_uint64_t>(stat.size, zip_uint64_t(std::numeric_limits<int64_t>::max() / 2)));
        // The sum cannot overflow: it is at most a quarter of the int64_t range before an
        // addition, and one entry adds at most half.
        if (expanded > std::numeric_limits<int64_t>::max() / 4)
            break;
    }
    const int64_t archiveSize = QFileInfo(archive).size();
    const int64_t freeSpace = FileWrites::FreeSpace(rootPath);
    // An archive of 1,000 bytes may declare up to 200,000. A size of 0 counts as 1, and a negative
    // freeSpace leaves the second test out.
    if (expanded > qMax<int64_t>(archiveSize, 1) * MaxExpansion || (freeSpace >= 0 && expanded > freeSpace)) {
        m_errorString = QStringLiteral("%1 bytes expanded from an archive of %2 bytes").arg(expanded).arg(archiveSize);
        return TooLarge;
    }
    int64_t written = 0;
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (zip_int64_t i = 0; i < count; ++i) {
        const QString &name = names[qsizetype(i)];
        if (name.isEmpty())
            continue;
        const QString target = QDir::cleanPath(rootPath + u'/' + name);
        if (name.endsWith(u'/')) {
            QDir().mkpath(target);
            continue;
        }
        QDir().mkpath(QFileInfo(target).path());
        std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(zip.get(), zip_uint64_t(i), 0));
        if (!entry) {
            m_errorString = QString::fromUtf8(zip_strerror(zip.get()));
            return zip_error_code_zip(zip_get_error(zip.get()));
        }
        // The bytes go to a temporary file that takes the target's name only at commit(), so a
        // failed entry does not replace a file already there.
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly)) {
            m_errorString = out.errorString();
            return WriteFailed;
        }
        for (;;) {
            const zip_int64_t read = zip_fread(entry.get(), buffer.data(), zip_uint64_t(buffer.size()));
            if (read < 0) {
                m_errorString = QString::fromUtf8(zip_file_strerror(entry.get()));
                out.cancelWriting();
                return zip_error_code_zip(zip_file_get_error(entry.get()));
            }
            if (read == 0)
                break;
            written += read;
            // Both figures run over the whole archive, so one entry may exceed its own declared
            // size as long as the total holds.
            if (written > expanded) {
                m_errorString = QStringLiteral("The archive holds more than it says");
                out.cancelWriting();
                return TooLarge;
            }
            if (out.write(buffer.constData(), read) != read) {
                m_errorString = out.errorString();
                out.cancelWriting();
                return WriteFailed;
            }
        }
        if (!out.commit()) {
            m_errorString = out.errorString();
            return WriteFailed;
        }
    }
    return 0;
}
