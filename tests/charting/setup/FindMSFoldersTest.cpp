/*
 * Checks the search for MetaStock folders without touching the machine's real folders or database.
 * The fixture gives clsFindMSFolders a made-up folder tree and a store that logs its calls;
 * FindFolders walks the tree, asks the store which folders hold data, and then stores the result
 * in the order keep, root, add. The log and the status texts are what the tests compare. Further
 * tests cover the choice of the root folder, and the real FolderTree on temporary folders and on
 * hand-written mount lists. Cancelling goes through the global CorvaneGen::gbAbort, which outlives
 * each test.
 */
#include "charting/core/CorvaneGen.h"
#include "charting/setup/FolderTree.h"
#include "charting/setup/MSFolderStore.h"
#include "charting/setup/clsFindMSFolders.h"
#include "tests/support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A made-up machine: drives and their folders, some unreadable.
class StandInTree : public FolderTree
{
public:
    QStringList fixedDrives() const override { return drives; }
    QStringList subFolders(const QString &path, bool &denied) const override
    {
        // Sets the flag on each call, to false as well, so a refusal for one folder does not
        // linger for the next. A path that was never added is readable and simply has no children.
        denied = deniedFolders.contains(path);
        return denied ? QStringList() : children.value(path);
    }
    // Children are listed in the order they were added, and the expected walk order in the tests
    // relies on that.
    void add(const QString &parent, const QString &child) { children[parent] << child; }

    QStringList drives;
    QMap<QString, QStringList> children;
    QSet<QString> deniedFolders;
};

// Records what the search stores; a folder holds data when it is in withData.
class StandInStore : public MSFolderStore
{
public:
    // Gets the path as the walk has it, without a closing separator ("/ms/a"). The storing methods
    // below get the same folder with one ("/ms/a/"), so withData and registered must be filled in
    // different forms.
    bool IsMetastockDir(const QString &dir) override { return withData.contains(dir); }
    QStringList KeepOnlyDirectories(int32_t source, const QStringList &dirs) override
    {
        log << QStringLiteral("keep %1 %2").arg(source).arg(dirs.join(u','));
        // Goes through the registered folders and not through dirs, so the result holds only
        // folders that were stored before and are found again. The search adds just the found
        // folders missing from this result.
        QStringList kept;
        for (const QString &dir : registered)
            if (dirs.contains(dir))
                kept << dir;
        registered = kept;
        return kept;
    }
    void setMSRootDir(int32_t source, const QString &folder) override
    {
        log << QStringLiteral("root %1 %2").arg(source).arg(folder);
    }
    void AddDirectory(int32_t source, const QString &dir, const QString &portfolio) override
    {
        // The two texts are filled in by one arg call, so a percent sign within dir cannot be
        // taken for the place of portfolio.
        log << QStringLiteral("add %1 %2 %3").arg(source).arg(dir, portfolio);
    }

    QSet<QString> withData;
    QStringList registered;
    QStringList log;
};

class FindMSFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests fill the tree and the store after Initialise has run. That works because the
        // finder and the fixture share the same two objects.
        tree = std::make_shared<StandInTree>();
        store = std::make_shared<StandInStore>();
        finder.Initialise(store, tree);
    }
    QStringList run()
    {
        QStringList statuses;
        finder.FindFolders([&](const QString &text) {
            statuses << text;
            // The flag is raised inside the status callback, in the middle of the walk, so the
            // cancel falls at an exactly known folder.
            if (text == abortAt)
                CorvaneGen::gbAbort = true;
        });
        return statuses;
    }

    std::shared_ptr<StandInTree> tree;
    std::shared_ptr<StandInStore> store;
    clsFindMSFolders finder;
    QString abortAt;
};

} // namespace

TEST_F(FindMSFoldersTest, WalksDepthFirstAndStoresNestedFoldersUnderTheirRoot)
{
    tree->drives = {u"/"_qs};
    tree->add(u"/"_qs, u"/ms"_qs);
    tree->add(u"/"_qs, u"/other"_qs);
    tree->add(u"/ms"_qs, u"/ms/a"_qs);
    tree->add(u"/ms/a"_qs, u"/ms/a/b"_qs);
    store->withData = {u"/ms/a"_qs, u"/ms/a/b"_qs};

    const QStringList statuses = run();

    // /ms/a/b comes before /other: a folder's whole branch is finished before its next sibling
    // starts.
    EXPECT_EQ(statuses, (QStringList{u"Checking folder: /"_qs, u"Checking folder: /ms"_qs, u"Checking folder: /ms/a"_qs,
                                     u"Checking folder: /ms/a/b"_qs, u"Checking folder: /other"_qs}));
    EXPECT_EQ(finder.FoldersFound(), 2);
    EXPECT_EQ(finder.rootFolder(), u"/ms/a/"_qs);
    // /ms/a holds data itself and is the parent of /ms/a/b, so it becomes the root. Each portfolio
    // takes the last part of its folder's path as its name: a and b.
    EXPECT_EQ(store->log, (QStringList{u"keep 1 /ms/a/,/ms/a/b/"_qs, u"root 1 /ms/a/"_qs, u"add 1 /ms/a/ a"_qs,
                                       u"add 1 /ms/a/b/ b"_qs}));
}

TEST_F(FindMSFoldersTest, NothingFoundStillEmptiesTheStoredFolders)
{
    tree->drives = {u"/"_qs};
    run();
    EXPECT_EQ(finder.FoldersFound(), 0);
    // An empty result still makes both calls, with an empty list and an empty root; that is how
    // earlier folders get cleared.
    EXPECT_EQ(store->log, (QStringList{u"keep 1 "_qs, u"root 1 "_qs}));
}

TEST_F(FindMSFoldersTest, FoldersFoundAgainKeepTheirRegistrationAndOnlyOthersGo)
{
    // The user's folder, found again, keeps its row, charts and portfolio: it is neither
    // deleted nor added anew under another portfolio name.
    tree->drives = {u"/"_qs};
    tree->add(u"/"_qs, u"/home"_qs);
    tree->add(u"/home"_qs, u"/home/asx"_qs);
    tree->add(u"/home"_qs, u"/home/new"_qs);
    store->withData = {u"/home/asx"_qs, u"/home/new"_qs};
    store->registered = {u"/home/asx/"_qs, u"/old/gone/"_qs};

    run();
    EXPECT_EQ(store->log, (QStringList{u"keep 1 /home/asx/,/home/new/"_qs, u"root 1 /home/"_qs,
                                       u"add 1 /home/new/ new"_qs}));
    EXPECT_EQ(store->registered, QStringList{u"/home/asx/"_qs});
}

TEST_F(FindMSFoldersTest, UnreadableFolderIsPassedOverWithEverythingBelowIt)
{
    tree->drives = {u"/"_qs};
    tree->add(u"/"_qs, u"/locked"_qs);
    tree->add(u"/"_qs, u"/data"_qs);
    tree->add(u"/locked"_qs, u"/locked/ms"_qs);
    tree->deniedFolders = {u"/locked"_qs};
    // /locked/ms is marked as holding data, so a walk that went below the refused folder would
    // find two folders instead of one.
    store->withData = {u"/locked/ms"_qs, u"/data"_qs};

    run();
    EXPECT_EQ(finder.folders(), QStringList{u"/data"_qs});
    EXPECT_EQ(finder.rootFolder(), u"/data/"_qs);
}

TEST_F(FindMSFoldersTest, CancelDuringTheWalkStoresNothingButCountsWhatWasFound)
{
    tree->drives = {u"/d1"_qs, u"/d2"_qs, u"/d3"_qs};
    tree->add(u"/d3"_qs, u"/d3/x"_qs);
    tree->add(u"/d3"_qs, u"/d3/y"_qs);
    store->withData = {u"/d1"_qs, u"/d2"_qs, u"/d3/y"_qs};
    abortAt = u"Checking folder: /d3/x"_qs;

    const QStringList statuses = run();
    EXPECT_TRUE(CorvaneGen::gbAbort);
    EXPECT_FALSE(statuses.contains(u"Checking folder: /d3/y"_qs));
    // /d1 and /d2 were found before the cancel at /d3/x. /d3/y also holds data but was never
    // reached, so the count stays at 2.
    EXPECT_EQ(finder.FoldersFound(), 2);
    EXPECT_TRUE(store->log.isEmpty());
    // The flag is global, so it is cleared here to keep the cancel from carrying over into later
    // tests. The checks above are EXPECTs, which go on after a failure, so this line is still
    // reached.
    CorvaneGen::gbAbort = false;
}

TEST(FindMSFoldersRootTest, RootFolderFromTheParentsFound)
{
    struct Row { QStringList found; QString root; };
    // Two of three folders under /ms make /ms/ the root, while one each under /a and /b gives no
    // root at all. A found folder that contains another one is itself the root, and a single
    // folder is its own. "/" gets no second separator.
    const Row rows[] = {
        {{u"/ms/a"_qs, u"/ms/b"_qs, u"/x/y"_qs}, u"/ms/"_qs},
        {{u"/a/x"_qs, u"/b/y"_qs}, QString()},
        {{u"/ms/a"_qs, u"/ms/a/b"_qs}, u"/ms/a/"_qs},
        {{u"/only"_qs}, u"/only/"_qs},
        {{}, QString()},
        // The parent test is on the text: "/data2/prices" counts for "/data".
        {{u"/data/p"_qs, u"/data2/prices"_qs}, u"/data/"_qs},
        {{u"/"_qs, u"/ms"_qs}, u"/"_qs},
        {{u"/"_qs}, u"/"_qs},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.found.join(u',').toStdString());
        EXPECT_EQ(clsFindMSFolders::GetRootFolder(row.found), row.root);
    }
}

TEST(FolderTreeTest, ListsSubFoldersWithoutFollowingLinks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"a/b"_qs));
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"c"_qs));
    ASSERT_TRUE(QFile::link(dir.path() + u"/a"_qs, dir.path() + u"/link"_qs));
    QFile file(dir.path() + u"/file.txt"_qs);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));

    FolderTree tree;
    // Starts as true so that the check below proves the call itself resets it for a readable
    // folder.
    bool denied = true;
    EXPECT_EQ(tree.subFolders(dir.path(), denied), (QStringList{dir.path() + u"/a"_qs, dir.path() + u"/c"_qs}));
    EXPECT_FALSE(denied);
    // A folder that does not exist is reported in the same way as an unreadable one.
    tree.subFolders(dir.path() + u"/missing"_qs, denied);
    EXPECT_TRUE(denied);
}

TEST(FolderTreeTest, OnlyLocalDiskVolumesAreWalked)
{
    using M = FolderTree::Mount;
    const QList<M> mounts{
        {u"/"_qs, "ext4", "/dev/sda1"},
        {u"/proc"_qs, "proc", "proc"},
        {u"/sys"_qs, "sysfs", "sysfs"},
        {u"/run"_qs, "tmpfs", "tmpfs"},
        {u"/home"_qs, "xfs", "/dev/sda2"},
        {u"/srv/share"_qs, "nfs4", "server:/export"},
        {u"/mnt/win"_qs, "cifs", "//server/share"},
        {u"/mnt/remote"_qs, "fuse.sshfs", "user@host:"},
        {u"/media/user/STICK"_qs, "vfat", "/dev/sdb1"},
        {u"/run/media/user/DISC"_qs, "iso9660", "/dev/sr0"},
        {u"/snap/core/1"_qs, "squashfs", "/dev/loop0"},
        {u"/data"_qs, "btrfs", "/dev/sdc1", false},   // not ready
        {u"/data2/"_qs, "ext4", "/dev/sdd1"},
        {u"/home"_qs, "xfs", "/dev/sda2"},           // listed twice
    };
    // Kernel, network and loop mounts drop out, as do those under /media and /run/media. The rest
    // keep the order of the list, "/data2/" loses its closing separator, and the second /home is
    // dropped so that it is not walked twice.
    EXPECT_EQ(FolderTree::localRoots(mounts), (QStringList{u"/"_qs, u"/home"_qs, u"/data2"_qs}));
}

TEST(FolderTreeTest, TheWalkStopsWhereAnotherVolumeIsMounted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"local/deep"_qs));
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"mounted"_qs));
    // Nothing is really mounted here: "mounted" is a plain folder, and only this list makes it
    // another volume. So the walk must stop by comparing paths with the list.
    FolderTree tree({{dir.path(), "ext4", "/dev/sda1"}, {dir.path() + u"/mounted"_qs, "nfs", "host:/x"}});
    EXPECT_EQ(tree.fixedDrives(), QStringList{dir.path()});
    bool denied = true;
    EXPECT_EQ(tree.subFolders(dir.path(), denied), QStringList{dir.path() + u"/local"_qs});
    EXPECT_FALSE(denied);
}

TEST(FolderTreeTest, TheWalkStaysOnItsFileSystemWhereTheVolumeListIsSilent)
{
    // The machine's volume list leaves out the kernel's file systems mounted below the root
    // (/proc, /sys ...): a small one mounted in the walked folder, and listed nowhere, stands
    // for them.
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"local"_qs));
    SmallDisk kernel(64, dir.path());
    SKIP_WITHOUT_SMALL_DISK(kernel);
    // The reverse of the test before: the mount is real but the list does not name it, so the list
    // alone cannot keep it out of the result.
    FolderTree tree({{dir.path(), "ext4", "/dev/sda1"}});
    bool denied = true;
    EXPECT_EQ(tree.subFolders(dir.path(), denied), QStringList{dir.path() + u"/local"_qs});
    EXPECT_FALSE(denied);
}
