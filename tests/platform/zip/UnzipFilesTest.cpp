#include "platform/zip/UnzipFiles.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ZipMember.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(UnzipFilesTest, ExpandsEveryFileKeepingSubFolders)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("prices.ZIP"));
    ASSERT_TRUE(writeZip(archive, {{"a.CVD", "A,,01/03/2024\r\n"}, {"NODOT", "x"}, {"sub/b.CVD", "b"}}));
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
    // A good entry before the escaping one: the archive is refused whole, nothing written.
    ASSERT_TRUE(writeZip(evil, {{"good.CVD", "g"}, {"../escaped.txt", "x"}}));
    const QString folder = dir.filePath(QStringLiteral("inner"));
    QDir().mkpath(folder);
    EXPECT_EQ(unzip.extractAll(evil, folder), UnzipFiles::EntryOutsideFolder);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("escaped.txt"))));
    EXPECT_TRUE(QDir(folder).isEmpty());
}

} // namespace
