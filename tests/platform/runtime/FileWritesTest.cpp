#include "platform/runtime/FileWrites.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A write through a link must land in the file the link names, however many links stand
// between; a plain file, a link to a file not there yet and a loop of links are each handled.
TEST(FileWritesTest, TheWriteTargetOfALinkIsTheFileItFinallyNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString plain = dir.filePath(QStringLiteral("plain.txt"));
    QFile file(plain);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    QDir(dir.path()).mkdir(QStringLiteral("elsewhere"));
    const QString far = dir.filePath(QStringLiteral("elsewhere/far.txt"));
    ASSERT_TRUE(QFile::copy(plain, far));
    // A relative link, read against its own folder.
    ASSERT_TRUE(QFile::link(QStringLiteral("elsewhere/far.txt"), dir.filePath(QStringLiteral("near.txt"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("near.txt")), dir.filePath(QStringLiteral("twice.txt"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("elsewhere/new.txt")), dir.filePath(QStringLiteral("dangling.txt"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("loopB")), dir.filePath(QStringLiteral("loopA"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("loopA")), dir.filePath(QStringLiteral("loopB"))));

    EXPECT_EQ(FileWrites::WriteTarget(plain), plain);
    EXPECT_EQ(FileWrites::WriteTarget(dir.filePath(QStringLiteral("missing.txt"))), dir.filePath(QStringLiteral("missing.txt")));
    EXPECT_EQ(QFileInfo(FileWrites::WriteTarget(dir.filePath(QStringLiteral("near.txt")))).canonicalFilePath(),
              QFileInfo(far).canonicalFilePath());
    EXPECT_EQ(QFileInfo(FileWrites::WriteTarget(dir.filePath(QStringLiteral("twice.txt")))).canonicalFilePath(),
              QFileInfo(far).canonicalFilePath());
    EXPECT_EQ(FileWrites::WriteTarget(dir.filePath(QStringLiteral("dangling.txt"))), dir.filePath(QStringLiteral("elsewhere/new.txt")));
    EXPECT_EQ(FileWrites::WriteTarget(dir.filePath(QStringLiteral("loopA"))), dir.filePath(QStringLiteral("loopA")));
}

} // namespace
