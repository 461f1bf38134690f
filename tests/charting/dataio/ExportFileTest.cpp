/*
 * Checks how the export writer encodes and replaces its file. Text arrives as UTF-8 pieces and is
 * stored as Windows-1252 while that can hold it, otherwise the whole file becomes UTF-8 with a
 * leading mark. The target changes only at commit(), so the tests compare the raw bytes on disk
 * before and after it.
 */
#include "charting/dataio/ExportFile.h"

#include "tests/support/FileBytes.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The UTF-8 byte order mark. Expected bytes that start with it also tell the loop that isUtf8()
// must be true.
const QByteArray mark("\xEF\xBB\xBF");

// Each write is a piece the export hands over, whole lines of UTF-8 text.
struct EncodingCase
{
    const char *name;
    QStringList writes;
    QByteArray expected;
};

TEST(ExportFileTest, WindowsAnsiWhileItHoldsEveryLineElseTheWholeFileInUtf8)
{
    const QString greek = QStringLiteral("\u03a4\u03c1\u03ac\u03c0\u03b5\u03b6\u03b1");   // Τράπεζα
    // In Windows-1252 é is the single byte E9. Once a Greek name follows, the é of the line before
    // it must come out as C3 A9, so lines already written are converted too.
    const EncodingCase cases[] = {
        {"ASCII", {QStringLiteral("A,\"Plain\"\r\n")}, "A,\"Plain\"\r\n"},
        {"Windows-1252 letters", {QStringLiteral("B,\"Caf\u00e9 \u20ac\"\r\n")}, "B,\"Caf\xE9 \x80\"\r\n"},
        {"a Greek name after lines written out",
         {QStringLiteral("B,\"Caf\u00e9\"\r\n"), QStringLiteral("C,\"") + greek + QStringLiteral("\"\r\n")},
         mark + "B,\"Caf\xC3\xA9\"\r\nC,\"" + greek.toUtf8() + "\"\r\n"},
        {"lines after the Greek name",
         {QStringLiteral("C,\"") + greek + QStringLiteral("\"\r\n"), QStringLiteral("D,\"Caf\u00e9\"\r\n")},
         mark + "C,\"" + greek.toUtf8() + "\"\r\nD,\"Caf\xC3\xA9\"\r\n"},
        // Its Windows-1252 bytes are valid UTF-8 and would read back as another letter.
        {"a name that would read as UTF-8", {QStringLiteral("E,\"\u00c3\u00a9\"\r\n")}, mark + "E,\"\xC3\x83\xC2\xA9\"\r\n"},
    };
    QTemporaryDir dir;
    for (const EncodingCase &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".CVD"));
        ExportFile file;
        ASSERT_FALSE(file.open(path));
        for (const QString &piece : c.writes)
            ASSERT_FALSE(file.write(piece.toUtf8()));
        // Asked before commit(): the choice of encoding is already settled by the pieces written
        // so far.
        EXPECT_EQ(file.isUtf8(), c.expected.startsWith(mark));
        ASSERT_FALSE(file.commit());
        EXPECT_EQ(bytesOf(path), c.expected);
    }
}

TEST(ExportFileTest, TakesTheFilesPlaceOnlyOnceCommitted)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.CVD"));
    writeBytes(path, "old\r\n");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    // Read back instead of assumed, since a platform may not keep each flag as it was set.
    const QFileDevice::Permissions permissions = QFile::permissions(path);
    {
        // Goes out of scope without commit(), which must leave the old content and no temporary
        // file in the folder.
        ExportFile dropped;
        ASSERT_FALSE(dropped.open(path));
        ASSERT_FALSE(dropped.write("new\r\n"));
    }
    EXPECT_EQ(bytesOf(path), QByteArray("old\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.CVD")});

    ExportFile kept;
    ASSERT_FALSE(kept.open(path));
    ASSERT_FALSE(kept.write("new\r\n"));
    ASSERT_FALSE(kept.commit());
    EXPECT_EQ(bytesOf(path), QByteArray("new\r\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.CVD")});
    EXPECT_EQ(QFile::permissions(path), permissions);

    ExportFile nowhere;
    // The folder "none" does not exist, and open() already reports that, before anything is
    // written.
    const RtStatus refused = nowhere.open(dir.filePath(QStringLiteral("none/out.CVD")));
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->number, RtErrorNumber::PathNotFound);
}

} // namespace
