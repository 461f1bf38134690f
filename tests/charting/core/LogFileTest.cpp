/*
 * Drives the log writer against the program folder that CoreFixture supplies, and compares the
 * log's exact bytes and the files left beside it. The fixture comes first in each test, since it
 * names the folder and reads the log back. Whether CVN.log exists at the first write decides the
 * outcome: if absent, other logs are cleared; if present, the line is appended.
 */
#include "charting/core/LogFile.h"

#include "charting/core/Utilities.h"
#include "tests/charting/core/CoreTestSupport.h"
#include "tests/support/QtPrinters.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

// A failed ASSERT leaves just this helper, not the calling test. QFile closes itself at the end of
// the scope, so the content is written out once touch returns.
void touch(const QString &path, const QByteArray &content = "x")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// The name sort is case-sensitive, which puts INSTALL2.LOG before Install.log in the expected
// list.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::System, QDir::Name);
}

TEST(LogFileTest, MissingLogClearsOldLogsButTheInstallers)
{
    CoreFixture f;
    const QString dir = f.env.programDir();
    touch(dir + QStringLiteral("/old.log"));
    touch(dir + QStringLiteral("/Install.log"));
    touch(dir + QStringLiteral("/INSTALL2.LOG"));
    touch(dir + QStringLiteral("/notes.txt"));
    // A link is never followed nor removed, whatever it points at.
    const QString outside = f.env.path() + QStringLiteral("/outside.log");
    touch(outside);
    ASSERT_TRUE(QFile::link(outside, dir + QStringLiteral("/linked.log")));

    LogFile::WriteLogLine(QStringLiteral("first"));

    EXPECT_EQ(entries(dir), (QStringList{QStringLiteral("CVN.log"), QStringLiteral("INSTALL2.LOG"),
                                         QStringLiteral("Install.log"), QStringLiteral("linked.log"),
                                         QStringLiteral("notes.txt")}));
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_EQ(f.logBytes(), QByteArray("first\r\n"));
}

TEST(LogFileTest, PresentLogIsAppendedAndNothingDeleted)
{
    CoreFixture f;
    const QString dir = f.env.programDir();
    touch(dir + QStringLiteral("/CVN.log"), "earlier\r\n");
    touch(dir + QStringLiteral("/old.log"));
    LogFile::WriteLogLine(QStringLiteral("one"));
    LogFile::WriteLogLine(QStringLiteral("two"));
    EXPECT_TRUE(QFile::exists(dir + QStringLiteral("/old.log")));
    EXPECT_EQ(f.logBytes(), QByteArray("earlier\r\none\r\ntwo\r\n"));
}

TEST(LogFileTest, MessageLinesCarryTheStampOnceAndNeedAFolder)
{
    CoreFixture f;
    Utilities::PrintLogFileMessage(QStringLiteral("line A\r\nline B"));
    // The break inside the message is kept and one more CRLF ends it; the second line gets no
    // stamp of its own.
    EXPECT_EQ(f.logBytes(), QByteArray("3/12/2008 5:00:07 AM V4.0.108 - line A\r\nline B\r\n"));
    EXPECT_EQ(LogFile::LogFilePath(), f.env.programDir() + QStringLiteral("/CVN.log"));

    // Before start-up names the folder a line is lost; no other folder is cleaned.
    LogFile::setLogFolder({});
    LogFile::WriteLogLine(QStringLiteral("lost"));
    LogFile::setLogFolder(f.env.programDir() + u'/');
    EXPECT_FALSE(f.logBytes().contains("lost"));
}

} // namespace
