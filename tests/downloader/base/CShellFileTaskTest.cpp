/*
 * Runs CShellFileTask on real files in temporary folders and checks what is copied, moved,
 * renamed, deleted or refused. A task is filled with sources and targets, given its operation and
 * flags, and then executed; the tests read the disk afterwards as well as the return value.
 * Execute reports through its optional argument whether the work started, which separates a task
 * that was not ready from one that began and failed. The delete tests first move the home folder
 * to a temporary place.
 */
#include "downloader/base/CShellFileTask.h"

#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

void writeFile(const QString &path, const QByteArray &bytes = "x")
{
    // Creates the parent folders too, so tests can name nested paths directly. A failed ASSERT
    // leaves only this helper, not the calling test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a comparison with expected content also
    // proves that the file exists.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The home folder of a test is a temporary one, so a refused guard cannot cost real files.
class HomeFolder
{
public:
    // The temporary folder is declared before the saved value and so exists when the body uses it.
    // HOME becomes a subfolder of it, which leaves root() as the parent of home, with room for
    // folders beside home. The destructor restores HOME before the temporary folder is removed.
    HomeFolder() : m_old(qgetenv("HOME")) { qputenv("HOME", m_dir.filePath(u"home"_qs).toUtf8()); }
    ~HomeFolder() { qputenv("HOME", m_old); }
    QString root() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_old;
};

TEST(CShellFileTaskTest, RunsOnlyWhenReadyAndTheTargetsFitTheSources)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(u"a.dat"_qs), b = dir.filePath(u"b.dat"_qs);
    writeFile(a, "A");
    writeFile(b, "B");

    CShellFileTask notReady;
    notReady.AddSource(a);
    // Starts as true so that the false checked below must have been written by Execute.
    bool started = true;
    EXPECT_FALSE(notReady.Execute(&started));
    EXPECT_FALSE(started);

    CShellFileTask threeTargets;
    threeTargets.AddSource(a);
    threeTargets.AddSource(b);
    for (const char *name : {"x", "y", "z"})
        threeTargets.AddTarget(dir.filePath(QString::fromLatin1(name)));
    // Two sources fit either one target folder or exactly two targets. Three targets are refused
    // before anything is copied.
    threeTargets.SetOperation(CShellFileTask::Copy, true, false, false, true, true, false, false);
    started = true;
    EXPECT_FALSE(threeTargets.Execute(&started));
    EXPECT_FALSE(started);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"x"_qs)));

    CShellFileTask intoFolder;
    intoFolder.AddSource(a);
    intoFolder.AddSource(b);
    // A single target for several sources is taken as a folder, which is created as needed, and
    // the files keep their names in it. MultiDestFiles therefore stays clear.
    intoFolder.AddTarget(dir.filePath(u"copies"_qs));
    intoFolder.SetOperation(CShellFileTask::Copy, true, false, false, true, true, false, false);
    int result = -1;
    EXPECT_TRUE(intoFolder.Execute(&started, &result));
    EXPECT_TRUE(started);
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(intoFolder.GetFlags() & CShellFileTask::MultiDestFiles);
    EXPECT_EQ(readFile(dir.filePath(u"copies/a.dat"_qs)), "A");
    EXPECT_EQ(readFile(dir.filePath(u"copies/b.dat"_qs)), "B");

    CShellFileTask named;
    named.AddSource(a);
    named.AddSource(b);
    // With as many targets as sources, the two lists are paired by position: a.dat becomes one.dat
    // and b.dat becomes two.dat. Execute sets MultiDestFiles itself.
    named.AddTarget(dir.filePath(u"one.dat"_qs));
    named.AddTarget(dir.filePath(u"two.dat"_qs));
    named.SetOperation(CShellFileTask::Move, true, false, false, true, true, false, false);
    EXPECT_TRUE(named.Execute());
    EXPECT_TRUE(named.GetFlags() & CShellFileTask::MultiDestFiles);
    EXPECT_EQ(readFile(dir.filePath(u"one.dat"_qs)), "A");
    EXPECT_EQ(readFile(dir.filePath(u"two.dat"_qs)), "B");
    EXPECT_FALSE(QFileInfo::exists(a));

    // A delete ignores targets.
    CShellFileTask remove;
    remove.AddSource(dir.filePath(u"one.dat"_qs));
    remove.AddTarget(dir.filePath(u"x"_qs));
    remove.AddTarget(dir.filePath(u"y"_qs));
    remove.SetOperationFlags(CShellFileTask::Delete, CShellFileTask::Silent | CShellFileTask::NoConfirmation);
    EXPECT_TRUE(remove.Execute());
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(u"one.dat"_qs)));
}

TEST(CShellFileTaskTest, ExistingTargetsAreKeptUnlessReplacingOrRenamingWasChosen)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(u"F1.DAT"_qs), target = dir.filePath(u"out/F1.DAT"_qs);
    writeFile(source, "new");
    writeFile(target, "old");

    CShellFileTask ask;
    ask.AddSource(source);
    ask.AddTarget(target);
    // The fourth switch after the operation is false here and true in the replacing task below.
    // Without it, and without renaming, an existing target aborts the task and keeps its content.
    ask.SetOperation(CShellFileTask::Copy, true, false, false, false, true, false, false);
    EXPECT_FALSE(ask.Execute());
    EXPECT_TRUE(ask.WasAborted());
    EXPECT_EQ(readFile(target), "old");

    CShellFileTask rename;
    rename.AddSource(source);
    rename.AddTarget(target);
    // The sixth switch chooses renaming: the old file stays and the copy gets a number before its
    // extension, F1 (2).DAT.
    rename.SetOperation(CShellFileTask::Copy, true, false, false, false, true, true, false);
    EXPECT_TRUE(rename.Execute());
    EXPECT_EQ(readFile(target), "old");
    EXPECT_EQ(readFile(dir.filePath(u"out/F1 (2).DAT"_qs)), "new");

    CShellFileTask replace;
    replace.AddSource(source);
    replace.AddTarget(target);
    replace.SetOperation(CShellFileTask::Copy, true, false, false, true, true, false, false);
    EXPECT_TRUE(replace.Execute());
    EXPECT_EQ(readFile(target), "new");
}

// The pattern *.* also takes names without a dot, such as MASTER. The link to a folder outside is
// there to prove that a recursive delete removes links without following them.
TEST(CShellFileTaskTest, DeletingAFolderPatternEmptiesThatFolderOnly)
{
    HomeFolder home;
    const QString folder = home.root() + u"/ms"_qs;
    const QString outside = home.root() + u"/elsewhere"_qs;
    writeFile(folder + u"/MASTER"_qs);
    writeFile(folder + u"/f1.dat"_qs);
    writeFile(folder + u"/A/f1.dat"_qs);
    writeFile(outside + u"/keep.dat"_qs);
    ASSERT_TRUE(QFile::link(outside, folder + u"/linked"_qs));

    CShellFileTask filesOnly;
    filesOnly.AddSource(folder + u"/*.*"_qs);
    // The third switch limits the delete to files, so the subfolder A and its content survive this
    // first pass.
    filesOnly.SetOperation(CShellFileTask::Delete, true, false, true, true, false, false, false);
    EXPECT_TRUE(filesOnly.Execute());
    EXPECT_FALSE(QFileInfo::exists(folder + u"/MASTER"_qs));
    EXPECT_TRUE(QFileInfo::exists(folder + u"/A/f1.dat"_qs));

    CShellFileTask all;
    all.AddSource(folder + u"/*.*"_qs);
    all.SetOperation(CShellFileTask::Delete, true, false, false, true, false, false, false);
    EXPECT_TRUE(all.Execute());
    // Hidden and System are included so that dot files and dangling links would count as
    // leftovers. The folder itself must remain.
    EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // The link went, not what it pointed to.
    EXPECT_EQ(readFile(outside + u"/keep.dat"_qs), "x");
}

TEST(CShellFileTaskTest, RemovingRefusesPathsThatReachBeyondTheFolderNamed)
{
    HomeFolder home;
    // Read after HomeFolder has changed HOME, so this is the temporary home and not the user's
    // own.
    const QString homeFolder = QDir::homePath();
    writeFile(homeFolder + u"/portfolio.pfl"_qs);
    const QString outside = home.root() + u"/real"_qs;
    writeFile(outside + u"/F1.DAT"_qs);
    const QString linked = home.root() + u"/linked"_qs;
    ASSERT_TRUE(QFile::link(outside, linked));
    const QString folder = home.root() + u"/ms"_qs;
    writeFile(folder + u"/F1.DAT"_qs);

    // The cases cover empty and blank names, the root, the home folder, its content and its
    // parent, relative paths, a path climbing through "..", a folder reached through a link, and a
    // drive path.
    const QString refused[] = {
        QString(), u"   "_qs, u"/"_qs, u"/*.*"_qs, homeFolder, homeFolder + u"/*.*"_qs, home.root(),
        u"ms/*.*"_qs, u"*.*"_qs, folder + u"/../*.*"_qs, linked + u"/*.*"_qs, u"C:\\*.*"_qs,
    };
    for (const QString &path : refused) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(CShellFileTask::MayRemove(path));
        CShellFileTask task;
        task.AddSource(path);
        task.SetOperation(CShellFileTask::Delete, true, false, false, true, false, false, false);
        bool started = false;
        EXPECT_FALSE(task.Execute(&started));
        // Unlike a task that is not ready, a refused delete counts as started; it fails with an
        // error text instead.
        EXPECT_TRUE(started);
        EXPECT_FALSE(task.errorString().isEmpty());
    }
    EXPECT_TRUE(QFileInfo::exists(homeFolder + u"/portfolio.pfl"_qs));
    EXPECT_TRUE(QFileInfo::exists(outside + u"/F1.DAT"_qs));
    EXPECT_TRUE(QFileInfo::exists(folder + u"/F1.DAT"_qs));
    EXPECT_TRUE(CShellFileTask::MayRemove(folder + u"/*.*"_qs));
    // A folder below home may be removed although home itself may not. It does not exist here, so
    // the answer does not depend on the folder being there.
    EXPECT_TRUE(CShellFileTask::MayRemove(homeFolder + u"/ms"_qs));
}

} // namespace
