/*
 * Checks where the program folders lie, how shipped files are copied into them and how a leading
 * tilde is expanded. TestEnvironment supplies the folders, so the tests write nothing into the
 * user's own. The small write and read helpers set up and compare file contents.
 */
#include "platform/settings/ProgramFolder.h"

#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/Utf16Text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

void write(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // A failed ASSERT leaves this helper but not the calling test, which goes on and fails at its
    // own checks.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

QByteArray read(const QString &path)
{
    QFile f(path);
    // A missing file reads as empty, so comparing with non-empty content also proves that the file
    // exists.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ProgramFolderTest, VariableElsePerUserDataFolder)
{
    TestEnvironment env;
    EXPECT_EQ(ProgramFolder::corvane(), env.programDir());
    EXPECT_EQ(ProgramFolder::tickhaul(), env.tickhaulDir());

    const QByteArray oldProgram = qgetenv("CORVANE_PROGRAM_DIR");
    const QByteArray oldTickhaul = qgetenv("TICKHAUL_PROGRAM_DIR");
    const QByteArray oldData = qgetenv("XDG_DATA_HOME");
    // With both variables gone, the folders must come from XDG_DATA_HOME instead.
    qunsetenv("CORVANE_PROGRAM_DIR");
    qunsetenv("TICKHAUL_PROGRAM_DIR");
    qputenv("XDG_DATA_HOME", (env.path() + s(u"/data")).toUtf8());
    const QString corvane = ProgramFolder::corvane();
    const QString tickhaul = ProgramFolder::tickhaul();
    // Both answers are already taken, so the environment is put back before anything is checked.
    qputenv("CORVANE_PROGRAM_DIR", oldProgram);
    qputenv("TICKHAUL_PROGRAM_DIR", oldTickhaul);
    // A null value means that the variable was not set, which differs from being set to empty
    // text.
    if (oldData.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldData);

    EXPECT_EQ(corvane, env.path() + s(u"/data/CorvaneApp"));
    EXPECT_EQ(tickhaul, env.path() + s(u"/data/Tickhaul"));
    EXPECT_TRUE(QFileInfo(corvane).isDir());   // made on demand
}

TEST(ProgramFolderTest, ShippedFilesFillOnlyWhatIsMissing)
{
    TestEnvironment env;
    const QString shipped = env.path() + s(u"/shipped");
    write(shipped + s(u"/Language.txt"), "table");
    write(shipped + s(u"/CVN.mdb"), "new database");
    write(shipped + s(u"/DataFormats/Default.def"), "format");
    // A plain copy would take over this permission and leave the user a file he cannot change.
    QFile::setPermissions(shipped + s(u"/Language.txt"), QFileDevice::ReadOwner);

    const QString program = env.programDir();
    // Has the name of a shipped file but other content, so overwriting it would show.
    write(program + s(u"/CVN.mdb"), "user's database");

    EXPECT_TRUE(ProgramFolder::installShippedFiles(shipped, program));
    EXPECT_EQ(read(program + s(u"/CVN.mdb")), QByteArray("user's database"));
    EXPECT_EQ(read(program + s(u"/Language.txt")), QByteArray("table"));
    EXPECT_EQ(read(program + s(u"/DataFormats/Default.def")), QByteArray("format"));
    // A read-only installation still gives the user copies he can change.
    EXPECT_TRUE(QFileInfo(program + s(u"/Language.txt")).isWritable());
}

TEST(ProgramFolderTest, StoredFoldersUnderTheHomeAreExpanded)
{
    const QString home = QDir::homePath();
    EXPECT_EQ(ProgramFolder::expandHome(s(u"~/MetaStock/")), home + s(u"/MetaStock/"));
    EXPECT_EQ(ProgramFolder::expandHome(s(u"~")), home);
    // A tilde stands for the home folder just at the start of the path, alone or before a slash.
    // "~other" is a different name and stays as it is.
    EXPECT_EQ(ProgramFolder::expandHome(s(u"/data/~/x")), s(u"/data/~/x"));
    EXPECT_EQ(ProgramFolder::expandHome(s(u"~other/x")), s(u"~other/x"));
}

} // namespace
