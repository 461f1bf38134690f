/*
 * Drives the registry of MetaStock folders, the rows of MetastockDirectory, through the static MS
 * functions and the Metastock facade, and checks the outcome with plain SQL. Tests write folders
 * below a root, scan or initialise, then compare rows, mirror portfolios, charts and reference
 * counts. SaveDirsInRoot brings the rows in line with the disk, while InitializeCharts also opens
 * the folders and fills Charts, so tests that look up a chart call the latter first. The fixture
 * records what the user would have seen: questions and notices in prompts, errors in presenter. A
 * question is answered No unless a test sets prompts.yes.
 */
#include "charting/core/CorvaneGen.h"
#include "charting/datasources/metastock/MS.h"
#include "charting/datasources/metastock/MSChartInfo.h"
#include "charting/datasources/metastock/Metastock.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "platform/jet/JetDatabase.h"
#include "tests/charting/datasources/metastock/MetaStockFixture.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ReadOnlyFolder.h"

#include <QDir>

#include <algorithm>

namespace {

using RegistryTest = MetaStockFixture;

TEST_F(RegistryTest, ScanRegistersEveryFolderWithItsMirrorPortfolio)
{
    // An empty relative name writes into the root itself, so the root is both the start of the
    // scan and a folder to register.
    const QString top = writeFolder(QString(), {{u"AAA"_qs, u"Aaa"_qs, 1}});
    const QString daily = writeFolder(u"ASX/Daily"_qs, {{u"BBB"_qs, u"Bbb"_qs, 1}});
    // A folder inside another MetaStock folder counts too; a folder without data does not.
    const QString inner = writeFolder(u"ASX/Daily/Inner"_qs, {{u"CCC"_qs, u"Ccc"_qs, 1}});
    QDir().mkpath(rootPath() + u"Empty"_qs);

    ASSERT_TRUE(MS::SaveDirsInRoot(1));
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM MetastockDirectory"_qs).toInt(), 3);
    struct Row { QString dir; QString portfolio; };
    // A mirror portfolio is named from the innermost folder outwards, so ASX/Daily/Inner becomes
    // "Inner, Daily, ASX". The root has no relative path to build a name from and gets
    // "Metastock".
    for (const Row &row : {Row{top, u"Metastock"_qs}, Row{daily, u"Daily, ASX"_qs}, Row{inner, u"Inner, Daily, ASX"_qs}}) {
        SCOPED_TRACE(row.dir.toStdString());
        EXPECT_EQ(scalar(u"SELECT p.sName FROM MetastockDirectory d JOIN Portfolio p ON p.nPortfolioID = d.nPortfolioID"
                         u" WHERE d.sDir = ? AND p.bMSPortfolio <> 0 AND p.nDirectDataSourceID = 1"_qs,
                         {row.dir})
                      .toString(),
                  row.portfolio);
    }
    // A second scan finds them all again and adds nothing.
    ASSERT_TRUE(MS::SaveDirsInRoot(1));
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM MetastockDirectory"_qs).toInt(), 3);
    EXPECT_TRUE(prompts.questions.isEmpty());

    // Two folders whose names differ only in case are two folders, each registered once, scan
    // after scan; a row naming the folder in other letters names no folder on disk.
    const QString lower = writeFolder(u"asx/Daily"_qs, {{u"DDD"_qs, u"Ddd"_qs, 1}});
    // The first scan adds the new folder and the second must recognise it, so 3 rows become 4 and
    // not 5. This needs a file system that tells asx from ASX.
    ASSERT_TRUE(MS::SaveDirsInRoot(1));
    ASSERT_TRUE(MS::SaveDirsInRoot(1));
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM MetastockDirectory"_qs).toInt(), 4);
    EXPECT_NE(dirOf(lower), dirOf(daily));
    const QString otherLetters = rootPath() + u"ASX/DAILY/INNER/"_qs;
    // execute returns a value that tests true on failure, hence ASSERT_FALSE around statements
    // that must succeed. The row for inner now carries a path that is not on disk, although the
    // folder itself is still there.
    ASSERT_FALSE(t.db()->execute(u"UPDATE MetastockDirectory SET sDir = ? WHERE sDir = ?", {otherLetters, inner}));
    ASSERT_TRUE(MS::SaveDirsInRoot(1));
    // The list was empty before this scan, so the one question is about the respelled row. The
    // scan also registers inner again under its true spelling, which is why dirOf finds it below.
    EXPECT_EQ(prompts.questions.size(), 1);
    EXPECT_TRUE(prompts.questions.value(0).contains(otherLetters));
    EXPECT_NE(dirOf(inner), 0);
}

TEST_F(RegistryTest, EmptyRootScansNothingAndKeepsRows)
{
    ASSERT_FALSE(t.db()->execute(u"INSERT INTO MetastockDirectory (sDir, nDirectDataSourceID) VALUES ('/gone/', 1)"));
    setRoot(QString());
    // The row for /gone/ has no folder behind it, yet no question comes up: without a root nothing
    // was searched, so a missing folder proves nothing.
    ASSERT_TRUE(MS::SaveDirsInRoot(1));
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM MetastockDirectory"_qs).toInt(), 1);
    EXPECT_TRUE(prompts.questions.isEmpty());
}

TEST_F(RegistryTest, VanishedFoldersAreRemovedOnlyWhenTheUserSaysYes)
{
    const QString kept = writeFolder(u"Kept"_qs, {{u"K"_qs, u"K"_qs, 1}});
    const QString gone = writeFolder(u"Gone"_qs, {{u"G"_qs, u"G"_qs, 1}});
    // The folders are opened too, not just scanned, so that there are charts whose removal the
    // later counts can show.
    ASSERT_TRUE(MS::InitializeCharts());
    ASSERT_TRUE(QDir(gone).removeRecursively());

    ASSERT_TRUE(MS::SaveDirsInRoot(1));
    ASSERT_EQ(prompts.questions.size(), 1);
    // The recorded text is the title, a bar and the message. One missing folder gets the singular
    // wording, and several get the "These folders include" form tested further down.
    EXPECT_EQ(prompts.questions[0], u"Remove Folders|The following Metastock folder appears to have been removed from "
                                    u"your computer:\r\n\r\n"_qs + gone +
                                        u"\r\n\r\nWould you like this folder to be removed from Corvane? Answer No if "
                                        u"you believe this to be an error."_qs);
    EXPECT_NE(dirOf(gone), 0);

    prompts.yes = true;
    // The id has to be read before the scan deletes the row. Afterwards dirOf gives 0, and the
    // chart count would look at the wrong charts.
    const int32_t goneId = dirOf(gone);
    ASSERT_TRUE(MS::SaveDirsInRoot(1));
    EXPECT_EQ(dirOf(gone), 0);
    EXPECT_NE(dirOf(kept), 0);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Charts WHERE nMSDirID = ?"_qs, {goneId}).toInt(), 0);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Portfolio WHERE sName = 'Gone'"_qs).toInt(), 0);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Portfolio WHERE sName = 'Kept'"_qs).toInt(), 1);
}

TEST_F(RegistryTest, TwelveVanishedFoldersListTenAndDots)
{
    // The rows are inserted without folders on disk, so a single scan misses all twelve. The
    // padded names F00 to F11 make it easy to tell which ten are listed.
    for (int i = 0; i < 12; ++i)
        ASSERT_FALSE(t.db()->execute(u"INSERT INTO MetastockDirectory (sDir, nDirectDataSourceID) VALUES (?, 1)",
                                     {rootPath() + u"F%1/"_qs.arg(i, 2, 10, QLatin1Char('0'))}));
    prompts.yes = true;
    ASSERT_TRUE(MS::SaveDirsInRoot(1));
    ASSERT_EQ(prompts.questions.size(), 1);
    const QString &q = prompts.questions[0];
    EXPECT_TRUE(q.contains(u"These folders include:\r\n\r\n"_qs));
    // Counting from F00, the tenth name is F09, and the dots must follow it directly.
    EXPECT_TRUE(q.contains(rootPath() + u"F09/\r\n...\r\n\r\nWould you like these directories"_qs)) << q.toStdString();
    EXPECT_FALSE(q.contains(u"F10"_qs));
    // The answer covers the two folders hidden behind the dots as well, so all twelve rows go.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM MetastockDirectory"_qs).toInt(), 0);
}

TEST_F(RegistryTest, FolderPathsWithApostrophesAreStoredAndFound)
{
    // An apostrophe would end a quoted SQL literal early, so the path has to survive being stored,
    // looked up and used to open the folder.
    const QString dir = writeFolder(u"O'Neil"_qs, {{u"ON"_qs, u"On"_qs, 1}});
    ASSERT_TRUE(MS::InitializeCharts());
    EXPECT_NE(dirOf(dir), 0);
    EXPECT_NE(chartOf(u"ON"_qs), 0);
    EXPECT_TRUE(presenter.locations.isEmpty());
}

TEST_F(RegistryTest, AddDirectoryUpdatesItsOwnRowAndSharedPortfoliosStay)
{
    Metastock first, second;
    const int32_t id = first.AddDirectory(1, u"/data/One/"_qs, u"Shared"_qs);
    ASSERT_NE(id, 0);
    // The flag is asked of the facade that made no edit, so it has to be shared between the
    // objects and not kept in each.
    EXPECT_TRUE(second.RefreshRequired());
    EXPECT_EQ(second.AddDirectory(1, u"/data/One/"_qs, u"Shared"_qs), id);
    // Other letters name another folder.
    const int32_t upper = second.AddDirectory(1, u"/DATA/ONE/"_qs, QString());
    EXPECT_NE(upper, id);
    first.DeleteDirectory(upper);
    const int32_t other = first.AddDirectory(1, u"/data/Two/"_qs, u"Shared"_qs);
    // The portfolio id is read while the first row still exists, because the next step deletes
    // that row.
    const int32_t shared = scalar(u"SELECT nPortfolioID FROM MetastockDirectory WHERE nMSDirID = ?"_qs, {id}).toInt();
    EXPECT_EQ(scalar(u"SELECT nPortfolioID FROM MetastockDirectory WHERE nMSDirID = ?"_qs, {other}).toInt(), shared);

    first.DeleteDirectory(id);
    // /data/Two/ still uses the shared portfolio, so deleting /data/One/ must leave it in place.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Portfolio WHERE nPortfolioID = ?"_qs, {shared}).toInt(), 1);
    // An empty portfolio name unbinds the last folder's portfolio, which then goes.
    EXPECT_EQ(first.AddDirectory(1, u"/data/Two/"_qs, QString()), other);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Portfolio WHERE nPortfolioID = ?"_qs, {shared}).toInt(), 0);
    EXPECT_EQ(scalar(u"SELECT nPortfolioID FROM MetastockDirectory WHERE nMSDirID = ?"_qs, {other}).toInt(), 0);

    // A name taken by an own portfolio binds none, and deleting the folder leaves it alone.
    const int32_t own = t.addPortfolio(u"Own"_qs, 1);
    const int32_t third = first.AddDirectory(1, u"/data/Three/"_qs, u"Own"_qs);
    EXPECT_EQ(scalar(u"SELECT nPortfolioID FROM MetastockDirectory WHERE nMSDirID = ?"_qs, {third}).toInt(), 0);
    // Two rows are left at this point, /data/Two/ and /data/Three/, neither bound to a portfolio.
    first.DeleteAllDirectories(1);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM MetastockDirectory"_qs).toInt(), 0);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Portfolio WHERE nPortfolioID = ?"_qs, {own}).toInt(), 1);
}

TEST_F(RegistryTest, AFailedPortfolioLookUpLeavesTheFoldersMirrorPortfolio)
{
    Metastock facade;
    const int32_t id = facade.AddDirectory(1, u"/data/One/"_qs, u"One"_qs);
    ASSERT_NE(id, 0);
    const int32_t mirror = scalar(u"SELECT nPortfolioID FROM MetastockDirectory WHERE nMSDirID = ?"_qs, {id}).toInt();
    ASSERT_NE(mirror, 0);

    // The look-up's index is gone, so the look-up fails; the answer 0 then means nothing.
    ASSERT_FALSE(t.db()->execute(u"DROP INDEX [%1]"_qs.arg(JetDatabase::sqliteIndexName(u"Portfolio"_qs,
                                                                                         u"SourceAndName"_qs))));
    // If the failed look-up were read as "no such portfolio", the folder would be unbound from its
    // mirror, and the mirror, having lost its last folder, would be deleted. The call has to give
    // up with 0 before it changes anything.
    EXPECT_EQ(facade.AddDirectory(1, u"/data/One/"_qs, u"Renamed"_qs), 0);
    EXPECT_FALSE(presenter.locations.isEmpty());
    EXPECT_EQ(scalar(u"SELECT nPortfolioID FROM MetastockDirectory WHERE nMSDirID = ?"_qs, {id}).toInt(), mirror);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Portfolio WHERE nPortfolioID = ?"_qs, {mirror}).toInt(), 1);
}

TEST_F(RegistryTest, KeepingTheFoldersFoundAgainLeavesTheirChartsAndTheUsersPortfolios)
{
    const QString asx = writeFolder(u"ASX"_qs, {{u"AAA"_qs, u"Aaa"_qs, 1}});
    const QString gone = writeFolder(u"Gone"_qs, {{u"GGG"_qs, u"Ggg"_qs, 1}});
    ASSERT_TRUE(MS::InitializeCharts());
    const int32_t chart = chartOf(u"AAA"_qs);
    ASSERT_NE(chart, 0);
    const QString name = scalar(u"SELECT sChartName FROM Charts WHERE nChartID = ?"_qs, {chart}).toString();
    // The user's portfolio refers to the chart by id. Deleting the chart and adding it again under
    // the same symbol would lose this membership.
    const int32_t mine = t.addPortfolio(u"Mine"_qs, 0);
    t.addMember(mine, chart);

    // A search that found the folder again among others elsewhere: no common root.
    EXPECT_EQ(MS::KeepOnlyDirectories(1, {asx, u"/elsewhere/New/"_qs}), QStringList{asx});
    // The Gone folder is still on disk, so with the old root in place the next initialisation
    // would find and register it again. An empty root leaves just the rows that were kept.
    MS::StoreRootDir(1, QString());
    ASSERT_TRUE(MS::InitializeCharts());

    EXPECT_EQ(dirOf(gone), 0);
    EXPECT_EQ(chartOf(u"GGG"_qs), 0);
    EXPECT_NE(dirOf(asx), 0);
    // The same id and name show that the chart was kept in place and not recreated.
    EXPECT_EQ(chartOf(u"AAA"_qs), chart);
    EXPECT_EQ(scalar(u"SELECT sChartName FROM Charts WHERE nChartID = ?"_qs, {chart}).toString(), name);
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM PortfolioCharts WHERE nPortfolioID = ? AND nChartID = ?"_qs,
                     {mine, chart})
                  .toInt(),
              1);
    EXPECT_EQ(scalar(u"SELECT sMSRootDir FROM Options"_qs).toString(), QString());
}

TEST_F(RegistryTest, RescanFlagFollowsEditsAndInitialisation)
{
    writeFolder(QString(), {{u"A"_qs, u"A"_qs, 1}});
    Metastock facade;
    facade.AddDirectory(1, u"/elsewhere/"_qs, QString());
    EXPECT_TRUE(facade.RefreshRequired());
    ASSERT_TRUE(MS::InitializeCharts());
    EXPECT_FALSE(facade.RefreshRequired());
    EXPECT_TRUE(facade.IsMetastockDir(rootPath()));
    EXPECT_FALSE(facade.IsMetastockDir(env.path() + u'/'));
    QDir().mkpath(env.path() + u"/deep/er"_qs);
    // The folder tree is searched below the given path: deep holds a subfolder without data and
    // fails, while Nest has no data of its own but passes because of Nest/Deep.
    EXPECT_FALSE(facade.CheckRootDirs(env.path() + u"/deep/"_qs));
    writeFolder(u"Nest/Deep"_qs, {{u"N"_qs, u"N"_qs, 1}});
    EXPECT_TRUE(facade.CheckRootDirs(rootPath() + u"Nest/"_qs));
}

TEST_F(RegistryTest, ChangingTheRootRemovesFoldersOfTheOldOne)
{
    EXPECT_EQ(MS::GetRootDirField(5), u"sTKHRootDir"_qs);
    EXPECT_EQ(MS::GetRootDirField(1), u"sMSRootDir"_qs);
    const QString dir = writeFolder(u"Old"_qs, {{u"O"_qs, u"O"_qs, 1}});
    ASSERT_TRUE(MS::InitializeCharts());
    ASSERT_NE(dirOf(dir), 0);
    QTemporaryDir other;
    // The blanks around the path must be trimmed before it is stored, as the comparison with
    // sMSRootDir below shows.
    MS::UpdateRootDir(1, u"  "_qs + other.path() + u"/  "_qs);
    EXPECT_EQ(dirOf(dir), 0);
    EXPECT_EQ(scalar(u"SELECT sMSRootDir FROM Options"_qs).toString(), other.path() + u'/');
    EXPECT_EQ(chartOf(u"O"_qs), 0);
}

TEST_F(RegistryTest, RootChangeRemovesOnlyFoldersBelowTheOldRootAndNotBelowTheNewOne)
{
    struct Case
    {
        const char *oldRoot;
        const char *newRoot;
        const char *folder;
        bool kept;
    };
    // A folder goes when it lies below the old root and not below the new one. Both are compared
    // as whole folder names with or without a final slash, so /data/ms covers /data/ms/Stocks/ but
    // not /data/ms-archive/Stocks/, and /data/ms-new does not rescue /data/ms/Stocks/.
    const Case cases[] = {
        {"/data/ms/", "/other/", "/data/ms/Stocks/", false},
        {"/data/ms/", "/other/", "/DATA/MS/Funds/", true},         // other letters, another folder
        {"/data/ms", "/other/", "/data/ms-archive/Stocks/", true}, // whole folder names only
        {"/data/ms", "/other/", "/data/ms/Stocks/", false},
        {"/data/ms/", "/data/ms-new", "/data/ms/Stocks/", false},
        {"/data/ms/", "/other/", "/backup/data/ms/Stocks/", true}, // the old root inside, not in front
        {"/data/ms/", "/data/ms/Stocks/", "/data/ms/Stocks/A/", true},
        {"/data/ms/", "/data/ms/Stocks/", "/data/ms/Funds/", false},
        {"", "/other/", "/data/ms/Stocks/", true},                  // no old root: nothing goes
        {"/data/ms/", "", "/data/ms/Stocks/", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.oldRoot) + " -> " + c.newRoot + ": " + c.folder);
        // Each case starts with its own single row. The old root is stored before UpdateRootDir
        // runs, because that call compares the folders with the root it replaces.
        ASSERT_FALSE(t.db()->execute(u"DELETE FROM MetastockDirectory"_qs));
        ASSERT_FALSE(t.db()->execute(u"INSERT INTO MetastockDirectory (sDir, nDirectDataSourceID) VALUES (?, 1)"_qs,
                                     {QString::fromUtf8(c.folder)}));
        setRoot(QString::fromUtf8(c.oldRoot));
        MS::UpdateRootDir(1, QString::fromUtf8(c.newRoot));
        EXPECT_EQ(dirOf(QString::fromUtf8(c.folder)) != 0, c.kept);
    }
}

TEST_F(RegistryTest, FolderReferencesCountUsersAndTheLastCloses)
{
    const QString dir = writeFolder(QString(), {{u"A"_qs, u"A"_qs, 3}});
    ASSERT_TRUE(MS::InitializeCharts());
    const int32_t chart = chartOf(u"A"_qs);
    // A change of 0 just reads the count, and taking one away at zero stays at zero instead of
    // going negative.
    EXPECT_EQ(MS::AddDirectoryReference(9999, 0), 0);
    EXPECT_EQ(MS::AddDirectoryReference(9999, -1), 0);
    EXPECT_EQ(MS::AddDirectoryReference(9999, 1), 1);
    EXPECT_EQ(MS::AddDirectoryReference(9999, -1), 0);

    int32_t dirId = 0;
    uint8_t dirNo = 0;
    MS::OpenChartsDirectory(chart, dirId, dirNo);
    ASSERT_NE(dirNo, 0);
    EXPECT_EQ(MS::OpenFolderCount(), 1);
    // Opening through a chart already counts as one reference, so the caller must give it back
    // with CloseDirectory.
    EXPECT_EQ(MS::AddDirectoryReference(dirId, 0), 1);
    EXPECT_NE(scalar(u"SELECT nMShSecurity FROM Charts WHERE nChartID = ?"_qs, {chart}).toInt(), 0);
    // A second user adds a reference and gives it back without the number: the folder stays.
    MS::AddDirectoryReference(dirId, 1);
    MS::CloseDirectory(0, dirId);
    EXPECT_EQ(MS::OpenFolderCount(), 1);
    // The count went from 1 to 2 and back to 1, so this is the last reference. Giving it back with
    // the folder's number closes the folder and clears the handle and number kept in the database.
    MS::CloseDirectory(dirNo, dirId);
    EXPECT_EQ(MS::OpenFolderCount(), 0);
    EXPECT_EQ(MS::AddDirectoryReference(dirId, 0), 0);
    EXPECT_EQ(scalar(u"SELECT nMShSecurity FROM Charts WHERE nChartID = ?"_qs, {chart}).toInt(), 0);
    EXPECT_EQ(scalar(u"SELECT nDirNo FROM MetastockDirectory WHERE nMSDirID = ?"_qs, {dirId}).toInt(), 0);
    (void)dir;
}

TEST_F(RegistryTest, TheTwentyFirstOpenClosesOnlyFoldersNobodyHolds)
{
    std::vector<int32_t> charts;
    for (int i = 0; i < 21; ++i)
        writeFolder(u"F%1"_qs.arg(i, 2, 10, QLatin1Char('0')), {{u"S%1"_qs.arg(i), u"N"_qs, 1}});
    ASSERT_TRUE(MS::InitializeCharts());
    std::vector<std::pair<int32_t, uint8_t>> opened;
    for (int i = 0; i < 20; ++i) {
        int32_t dirId = 0;
        uint8_t dirNo = 0;
        MS::OpenChartsDirectory(chartOf(u"S%1"_qs.arg(i)), dirId, dirNo);
        ASSERT_NE(dirNo, 0);
        opened.emplace_back(dirId, dirNo);
    }
    // The first fourteen, in id order, are given back without their number: open, held by none.
    std::sort(opened.begin(), opened.end());
    for (int i = 0; i < 14; ++i)
        MS::CloseDirectory(0, opened[size_t(i)].first);
    EXPECT_EQ(MS::OpenFolderCount(), 20);
    int32_t dirId = 0;
    uint8_t dirNo = 0;
    MS::OpenChartsDirectory(chartOf(u"S20"_qs), dirId, dirNo);
    EXPECT_NE(dirNo, 0);
    // The limit of 20 is reached, so the next open first closes all 14 unheld folders, not just
    // one: 6 held plus the new one makes 7.
    EXPECT_EQ(MS::OpenFolderCount(), 20 - 14 + 1);
    EXPECT_EQ(scalar(u"SELECT nDirNo FROM MetastockDirectory WHERE nMSDirID = ?"_qs, {opened[0].first}).toInt(), 0);
    // The held ones keep their folder and their reference.
    EXPECT_EQ(MS::AddDirectoryReference(opened[15].first, 0), 1);
    EXPECT_NE(scalar(u"SELECT nDirNo FROM MetastockDirectory WHERE nMSDirID = ?"_qs, {opened[15].first}).toInt(), 0);
}

TEST_F(RegistryTest, EveryHolderOfAnOpenFolderKeepsItThroughTheLimit)
{
    writeFolder(QString(), {{u"A"_qs, u"A"_qs, 3}});
    ASSERT_TRUE(MS::InitializeCharts());
    const int32_t chart = chartOf(u"A"_qs);
    // Held by pointer so that it can be destroyed while the second holder is still alive.
    auto first = std::make_unique<MSChartInfo>();
    first->Initialise({chart, 0, 0});
    // The second holder finds the folder open already and still reads the data file's change.
    MSChartInfo second;
    second.Initialise({chart, 0, 0});
    first.reset();
    // If the second holder had not taken a reference of its own on finding the folder open, this
    // call would now close the folder under it.
    MS::CloseSomeDirs();
    EXPECT_EQ(MS::OpenFolderCount(), 1);
    EXPECT_GT(second.LastModified(), 0.0);
}

TEST_F(RegistryTest, AFolderThatCannotOpenIsShownAndLogged)
{
    ASSERT_FALSE(t.db()->execute(u"INSERT INTO MetastockDirectory (sDir, nDirectDataSourceID) VALUES (?, 1)",
                                 {env.path() + u"/missing/"_qs}));
    setRoot(QString());
    // One folder that fails is reported but does not fail the whole pass, so the result is still
    // true.
    ASSERT_TRUE(MS::OpenAllDirectories(0.0f, 0.7f));
    ASSERT_EQ(prompts.notices.size(), 1);
    EXPECT_TRUE(prompts.notices[0].startsWith(u"Metastock Error|"_qs));
    EXPECT_TRUE(prompts.notices[0].endsWith(u"you must delete the reference to this folder in the Direct Data "
                                            u"Source Setup screen."_qs));
    MS::ShowOpenDirError(u"/x/"_qs, -247);
    EXPECT_EQ(prompts.helpContexts.back(), 56);
}

TEST_F(RegistryTest, ARootUnderTheHomeIsExpanded)
{
    // A home of the test's own: nothing is written into the user's.
    struct HomeFolder
    {
        // The member is initialised before the constructor body overwrites HOME, and the
        // destructor puts it back even when an ASSERT leaves the test early.
        const QByteArray saved = qgetenv("HOME");
        explicit HomeFolder(const QString &path) { qputenv("HOME", QFile::encodeName(path)); }
        ~HomeFolder() { qputenv("HOME", saved); }
    } homeFolder(env.path() + u"/home"_qs);
    const QString home = env.path() + u"/home"_qs;
    ASSERT_TRUE(QDir().mkpath(home + u"/msfl-test"_qs));
    // Checks that Qt follows the changed HOME before anything relies on the tilde being expanded
    // to it.
    ASSERT_EQ(QDir::homePath(), home);
    const QDir below(home + u"/msfl-test"_qs);
    setRoot(u"~/msfl-test/"_qs);
    {
        CMetaStockWriter writer;
        ASSERT_EQ(writer.CreateDirectory(below.path(), false), 0);
        ASSERT_EQ(writer.CreateSecurity(u"H"_qs, u"H"_qs, 1), 0);
        writer.CloseDirectory();
    }
    ASSERT_TRUE(MS::SaveDirsInRoot(1));
    EXPECT_NE(dirOf(below.path() + u'/'), 0);
}

TEST_F(RegistryTest, AFolderWithoutWriteAccessOpensReadOnly)
{
    const QString dir = writeFolder(u"Locked"_qs, {{u"L"_qs, u"L"_qs, 2}});
    uint8_t number = 0;
    int16_t code = 0;
    {
        // Without a truly locked folder the open below would succeed as usual and prove nothing,
        // so the test is skipped instead of passing.
        ReadOnlyFolder locked(dir);
        if (!locked.ReadOnly())
            GTEST_SKIP() << "no folder can be made read-only on this machine: " << locked.Reason().toStdString();
        number = MS::OpenDirectory(dir, code, 77);
    }
    EXPECT_NE(number, 0);
    EXPECT_EQ(code, 0);
    MS::CloseDirectory(number, 77);
}

TEST_F(RegistryTest, AbortDuringTheOpeningPassStopsIt)
{
    writeFolder(u"A"_qs, {{u"A"_qs, u"A"_qs, 1}});
    writeFolder(u"B"_qs, {{u"B"_qs, u"B"_qs, 1}});
    // Registers both folders without opening them, so the charts counted at the end can come only
    // from the opening pass.
    ASSERT_TRUE(MS::SaveDirsInRoot(1));
    CorvaneGen::gbAbort = true;
    EXPECT_FALSE(MS::OpenAllDirectories(0.0f, 0.7f));
    // The flag is global and would stop later tests too. The check before it is an EXPECT, so this
    // reset runs even when that check fails.
    CorvaneGen::gbAbort = false;
    // The flag was up before the pass began, yet one folder still gets its chart: the pass stops
    // between folders, leaving one of the two done.
    EXPECT_EQ(scalar(u"SELECT COUNT(*) FROM Charts WHERE nMSDirID <> 0"_qs).toInt(), 1);
}

} // namespace
