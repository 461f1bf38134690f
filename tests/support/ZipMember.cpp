#include "tests/support/ZipMember.h"

#include <QFile>

#include <zip.h>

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
            text.resize(read < 0 ? 0 : static_cast<qsizetype>(read));
            zip_fclose(file);
        }
    }
    zip_close(archive);
    return text;
}
