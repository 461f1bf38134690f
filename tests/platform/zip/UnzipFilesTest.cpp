#include "platform/zip/UnzipFiles.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <zip.h>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Writes an archive of the given entries (name, content).
bool makeArchive(const QString &path, const std::vector<std::pair<const char *, QByteArray>> &entries)
{
    int error = 0;
    zip_t *zip = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!zip)
        return false;
    for (const auto &[name, content] : entries) {
        // libzip frees the copy it is given once the archive is written.
        void *copy = malloc(size_t(content.size()));
        memcpy(copy, content.constData(), size_t(content.size()));
        zip_source_t *source = zip_source_buffer(zip, copy, zip_uint64_t(content.size()), 1);
        if (!source || zip_file_add(zip, name, source, ZIP_FL_OVERWRITE) < 0) {
            zip_discard(zip);
            return false;
        }
    }
    return zip_close(zip) == 0;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(UnzipFilesTest, ExpandsEveryFileKeepingSubFolders)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("prices.ZIP"));
    ASSERT_TRUE(makeArchive(archive, {{"a.CVD", "A,,01/03/2024\r\n"}, {"NODOT", "x"}, {"sub/b.CVD", "b"}}));
    const QString folder = dir.filePath(QStringLiteral("TempZip/3"));
    QDir().mkpath(folder);
    UnzipFiles unzip;
    EXPECT_EQ(unzip.extractAll(archive, folder), 0);
    EXPECT_EQ(readFile(folder + QStringLiteral("/a.CVD")), QByteArray("A,,01/03/2024\r\n"));
    EXPECT_EQ(readFile(folder + QStringLiteral("/NODOT")), QByteArray("x"));
    EXPECT_EQ(readFile(folder + QStringLiteral("/sub/b.CVD")), QByteArray("b"));
}

TEST(UnzipFilesTest, RefusesBrokenArchivesAndEntriesOutsideTheFolder)
{
    QTemporaryDir dir;
    const QString broken = dir.filePath(QStringLiteral("broken.zip"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an archive");
    f.close();
    UnzipFiles unzip;
    EXPECT_NE(unzip.extractAll(broken, dir.path()), 0);
    EXPECT_NE(unzip.extractAll(dir.filePath(QStringLiteral("missing.zip")), dir.path()), 0);

    const QString evil = dir.filePath(QStringLiteral("evil.zip"));
    ASSERT_TRUE(makeArchive(evil, {{"../escaped.txt", "x"}}));
    const QString folder = dir.filePath(QStringLiteral("inner"));
    QDir().mkpath(folder);
    EXPECT_EQ(unzip.extractAll(evil, folder), UnzipFiles::EntryOutsideFolder);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("escaped.txt"))));
}

} // namespace
