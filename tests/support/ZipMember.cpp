/*
 * Reads one member out of a zip package into memory, or builds a whole package from memory,
 * through libzip.
 */
#include "tests/support/ZipMember.h"

#include <QFile>

#include <zip.h>

#include <cstdlib>
#include <cstring>

QByteArray unzipMember(const QString &path, const char *member)
{
    int error = 0;
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        return {};
    QByteArray text;
    zip_stat_t st;
    if (zip_stat(archive, member, 0, &st) == 0) {
        if (zip_file_t *file = zip_fopen(archive, member, 0)) {
            text.resize(static_cast<qsizetype>(st.size));
            const zip_int64_t read = zip_fread(file, text.data(), st.size);
            // A read of fewer bytes than the listed size trims the buffer to what came; a failed
            // read (-1) gives an empty array, the same result as a missing member.
            text.resize(read < 0 ? 0 : static_cast<qsizetype>(read));
            zip_fclose(file);
        }
    }
    zip_close(archive);
    return text;
}

bool writeZip(const QString &path, const std::vector<std::pair<const char *, QByteArray>> &entries)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    for (const auto &[name, content] : entries) {
        // libzip frees the copy it is given once the package is written.
        void *copy = malloc(size_t(content.size()));
        memcpy(copy, content.constData(), size_t(content.size()));
        zip_source_t *source = zip_source_buffer(zip, copy, zip_uint64_t(content.size()), 1);
        // With the overwrite flag a repeated name replaces the earlier entry, so the last content
        // wins.
        if (!source || zip_file_add(zip, name, source, ZIP_FL_OVERWRITE) < 0) {
            zip_discard(zip);
            return false;
        }
    }
    // Entries are only queued until here: closing does the writing, so its result decides success.
    return zip_close(zip) == 0;
}
