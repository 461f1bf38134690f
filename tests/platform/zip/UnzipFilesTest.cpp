/*
 * Builds small archives in temporary folders, expands them and compares the result code and the
 * files left on disk. Success is 0; refusals are checked together with the target folder, which
 * must stay empty even when the archive also holds a harmless entry. Each target folder is created
 * before the call. The size tests separate two reasons for the same TooLarge code: contents that
 * pack too well, and contents that do not fit in the free space.
 */
#include "platform/runtime/FileWrites.h"
#include "platform/zip/UnzipFiles.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/ZipMember.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// A missing file reads as empty, just like an empty one. The contents expected in these tests are
// not empty, so a file that was not expanded fails the comparison.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(UnzipFilesTest, ExpandsEveryFileKeepingSubFolders)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("prices.ZIP"));
    // Covers a name without an extension and an entry in a sub-folder. Only the target folder is
    // made below, so "sub" has to come from the extraction.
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
    // From this folder "../escaped.txt" leads to the temporary folder one level up, which is where
    // the check below looks for it.
    const QString folder = dir.filePath(QStringLiteral("inner"));
    QDir().mkpath(folder);
    EXPECT_EQ(unzip.extractAll(evil, folder), UnzipFiles::EntryOutsideFolder);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("escaped.txt"))));
    EXPECT_TRUE(QDir(folder).isEmpty());
}

TEST(UnzipFilesTest, RefusesArchivesThatExpandBeyondReason)
{
    // 8 MB of one byte packs into a few kilobytes: far beyond any quote file's ratio.
    QTemporaryDir dir;
    const QString bomb = dir.filePath(QStringLiteral("bomb.zip"));
    // 8 << 20 is 8,388,608 bytes. The tiny entry comes first, so an empty folder afterwards shows
    // that it was not left behind either.
    ASSERT_TRUE(writeZip(bomb, {{"a.CVD", "x"}, {"big.CVD", QByteArray(8 << 20, '0')}}));
    const QString folder = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(folder);
    UnzipFiles unzip;
    EXPECT_EQ(unzip.extractAll(bomb, folder), UnzipFiles::TooLarge);
    EXPECT_TRUE(QDir(folder).isEmpty());

    // Quote text that packs a few times over expands.
    QByteArray prices;
    // The number changes from row to row, which keeps the text from packing too well: i = 1 gives
    // "ABC,,20000102,7919" and i = 2 gives "ABC,,20000103,5831".
    for (int i = 0; i < 5000; ++i)
        prices += "ABC,," + QByteArray::number(20000101 + i) + "," + QByteArray::number(i * 7919 % 10007) + "\r\n";
    const QString quotes = dir.filePath(QStringLiteral("quotes.zip"));
    ASSERT_TRUE(writeZip(quotes, {{"q.CVD", prices}}));
    EXPECT_EQ(unzip.extractAll(quotes, folder), 0);
    EXPECT_EQ(readFile(folder + QStringLiteral("/q.CVD")), prices);
}

// Bytes that do not pack: the archive is as large as what it holds.
QByteArray noise(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The start value must not be zero, since shifts and xors would then yield zeros forever.
    // Being fixed, it gives the same bytes on each call; the first is 0x63.
    uint32_t x = 2463534242u;
    for (char &c : bytes) {
        x ^= x << 13, x ^= x >> 17, x ^= x << 5;
        c = char(x);
    }
    return bytes;
}

TEST(UnzipFilesTest, RefusesArchivesLargerThanTheFreeSpace)
{
    QTemporaryDir dir;
    const QString archive = dir.filePath(QStringLiteral("noise.zip"));
    ASSERT_TRUE(writeZip(archive, {{"n.CVD", noise(100 * 1024)}}));
    const QString folder = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(folder);
    UnzipFiles unzip;
    // The limit of 65,536 bytes is below the 102,400 in the archive. As the noise does not pack,
    // the ratio cannot be what causes the refusal.
    FileWrites::LimitForTesting(64 * 1024);
    const int limited = unzip.extractAll(archive, folder);
    // Lifted before the checks, because the last extraction has to succeed with the same archive
    // and folder, proving that the limit alone was the reason.
    FileWrites::LimitForTesting(-1);
    EXPECT_EQ(limited, UnzipFiles::TooLarge);
    EXPECT_TRUE(QDir(folder).isEmpty());
    EXPECT_EQ(unzip.extractAll(archive, folder), 0);
}

TEST(UnzipFilesTest, RefusesArchivesLargerThanASmallDisk)
{
    SmallDisk disk(64);
    SKIP_WITHOUT_SMALL_DISK(disk);
    QTemporaryDir dir;
    // The archive lies in an ordinary temporary folder; only the target is on the small disk.
    const QString archive = dir.filePath(QStringLiteral("noise.zip"));
    ASSERT_TRUE(writeZip(archive, {{"n.CVD", noise(100 * 1024)}}));
    UnzipFiles unzip;
    EXPECT_EQ(unzip.extractAll(archive, disk.Path()), UnzipFiles::TooLarge);
    EXPECT_TRUE(QDir(disk.Path()).isEmpty());
}

} // namespace
