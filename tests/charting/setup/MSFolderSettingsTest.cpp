/*
 * Checks the settings page logic for the MetaStock root folder: tidying the text, checking the
 * folder, storing it and running a search for it. MSFolderSettings reaches the outside through a
 * set of callbacks, and the fixture replaces these with ones that append a line to calls, so a
 * test compares both which steps ran and in what order. The stored roots sit in a map by source
 * number. A last test checks the query for folder rows on a test database.
 */
#include "charting/core/CorvaneGen.h"
#include "charting/setup/MSFolderSettings.h"
#include "platform/jet/JetDatabase.h"
#include "tests/charting/datasources/TestDatabase.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QMap>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

class MSFolderSettingsTest : public ::testing::Test
{
protected:
    // The callbacks capture the fixture and read its fields when they are called, so a test can
    // change ok, withData or cancelSearch after the page has been built.
    MSFolderSettings::Services services()
    {
        MSFolderSettings::Services s;
        s.msRootDir = [this](int32_t source) { return stored.value(source); };
        s.setMSRootDir = [this](int32_t source, const QString &folder) {
            stored[source] = folder;
            calls << u"store %1 %2"_qs.arg(source).arg(folder);
        };
        s.checkRootDirs = [this](const QString &folder) {
            calls << u"scan "_qs + folder;
            return withData.contains(folder);
        };
        s.refreshForms = [this](int32_t message) { calls << u"refresh %1"_qs.arg(message); };
        s.refreshWindows = [this] { calls << u"refresh windows"_qs; };
        s.formBusy = [](bool) {};
        s.showFolderPage = [this] { calls << u"page 1"_qs; };
        s.notify = [this](const QString &title, const QString &, bool exclamation) {
            calls << (exclamation ? u"warn "_qs : u"info "_qs) + title;
        };
        s.askOkCancel = [this](const QString &title, const QString &) {
            calls << u"ask "_qs + title;
            return ok;
        };
        // Plays a whole search: it leaves the found root under source 1, where the page reads it
        // back, and sets the global cancel flag either way.
        s.runFinder = [this](const std::shared_ptr<FolderFinder> &) {
            calls << u"search"_qs;
            stored[1] = rootAfterSearch;
            CorvaneGen::gbAbort = cancelSearch;
        };
        return s;
    }
    // The faked search may leave the global flag set, which would reach into the next test.
    void TearDown() override { CorvaneGen::gbAbort = false; }

    QMap<int32_t, QString> stored;
    QStringList withData;
    QStringList calls;
    bool ok = true;
    bool cancelSearch = false;
    QString rootAfterSearch;
};

} // namespace

TEST_F(MSFolderSettingsTest, NormalisesTheFolderText)
{
    EXPECT_EQ(MSFolderSettings::normalise(u"  /data/ms  "_qs), u"/data/ms/"_qs);
    EXPECT_EQ(MSFolderSettings::normalise(u"/"_qs), u"/"_qs);
    EXPECT_EQ(MSFolderSettings::normalise(u"   "_qs), QString());
}

TEST_F(MSFolderSettingsTest, ValidFolderIsStoredOnceAndRefreshes)
{
    MSFolderSettings page(services());
    withData = {u"/ms/"_qs};
    page.msRootDirChanged = true;
    EXPECT_TRUE(page.ValidateAndSaveMSRootDir(u" /ms"_qs, 1));
    // The leading blank is cut and the separator added before the scan, so the scan, the store and
    // the later comparison see the same text.
    EXPECT_EQ(calls, (QStringList{u"scan /ms/"_qs, u"store 1 /ms/"_qs, u"refresh 1"_qs, u"refresh windows"_qs}));
    EXPECT_FALSE(page.msRootDirChanged);

    // Differing only in case: not stored again, no message.
    calls.clear();
    withData << u"/MS/"_qs;
    page.msRootDirChanged = true;
    EXPECT_TRUE(page.ValidateAndSaveMSRootDir(u"/MS/"_qs, 1));
    EXPECT_EQ(calls, QStringList{u"scan /MS/"_qs});
    // With nothing stored the call still succeeds, but it leaves the changed flag as it was.
    EXPECT_TRUE(page.msRootDirChanged);
}

TEST_F(MSFolderSettingsTest, EmptyFolderIsValidAndClearsTheStoredRoot)
{
    stored[1] = u"/ms/"_qs;
    MSFolderSettings page(services());
    EXPECT_TRUE(page.ValidateAndSaveMSRootDir(u"  "_qs, 1));
    // Blank text becomes empty and is stored without a scan, since there is no folder to look
    // into.
    EXPECT_EQ(calls, (QStringList{u"store 1 "_qs, u"refresh 1"_qs, u"refresh windows"_qs}));
}

TEST_F(MSFolderSettingsTest, FolderWithoutDataIsRejectedWithTheNotice)
{
    stored[1] = u"/old/"_qs;
    MSFolderSettings page(services());
    page.msRootDirChanged = true;
    EXPECT_FALSE(page.ValidateAndSaveMSRootDir(u"/empty/"_qs, 1));
    // The folder page is brought up before the notice. The rejected text is not stored, and the
    // changed flag is cleared even so.
    EXPECT_EQ(calls, (QStringList{u"scan /empty/"_qs, u"page 1"_qs, u"info No Metastock Data"_qs}));
    EXPECT_FALSE(page.msRootDirChanged);
    EXPECT_EQ(stored[1], u"/old/"_qs);
}

TEST_F(MSFolderSettingsTest, OnlineDefaultFolderIsTakenWithoutAScanInExactCaseOnly)
{
    MSFolderSettings page(services());
    const QString expanded = QDir::homePath() + u"/MetaStock/"_qs;
    // As stored and as the home folder expands it.
    EXPECT_TRUE(page.CheckMSRootDir(u"~/MetaStock/"_qs, 5));
    EXPECT_TRUE(page.CheckMSRootDir(expanded, 5));
    EXPECT_TRUE(calls.isEmpty());
    // The shortcut for source 5 needs the exact case. In lower case the folder goes through the
    // normal scan, which fails here because withData is empty.
    EXPECT_FALSE(page.CheckMSRootDir(u"~/metastock/"_qs, 5));
    // value(0) gives an empty text when no call was logged, so a missing scan shows as a failed
    // check and not as an index out of range.
    EXPECT_EQ(calls.value(0), u"scan ~/metastock/"_qs);
    calls.clear();
    // A stored drive letter means nothing here.
    EXPECT_FALSE(page.CheckMSRootDir(u"C:\\MetaStock\\"_qs, 5));
    calls.clear();
    EXPECT_FALSE(page.CheckMSRootDir(expanded, 1));
    EXPECT_EQ(calls.value(0), u"scan "_qs + expanded);
}

TEST_F(MSFolderSettingsTest, FindAsksOnlyOverStoredFoldersAndReportsTheOutcome)
{
    MSFolderSettings page(services());
    rootAfterSearch = u"/found/"_qs;
    // The first argument says whether folders are stored already; with false, no question comes
    // before the search. The last one supplies the number of folders found, which decides between
    // the info and the warning.
    EXPECT_EQ(page.Find(false, 1, u"/old/"_qs, nullptr, [] { return 2; }), u"/found/"_qs);
    EXPECT_EQ(calls, (QStringList{u"search"_qs, u"info Metastock Find"_qs}));
    EXPECT_TRUE(page.msRootDirChanged);

    calls.clear();
    ok = false;
    // Declining the question returns the folder passed in and starts no search.
    EXPECT_EQ(page.Find(true, 1, u"/old/"_qs, nullptr, [] { return 2; }), u"/old/"_qs);
    EXPECT_EQ(calls, QStringList{u"ask Metastock Find"_qs});

    calls.clear();
    ok = true;
    rootAfterSearch.clear();
    EXPECT_EQ(page.Find(true, 1, u"/old/"_qs, nullptr, [] { return 0; }), QString());
    EXPECT_EQ(calls, (QStringList{u"ask Metastock Find"_qs, u"search"_qs, u"warn No Metastock Data Found"_qs}));

    calls.clear();
    cancelSearch = true;
    page.Find(false, 1, u"/old/"_qs, nullptr, [] { return 3; });
    // A cancelled search ends without any message, although the count function would report 3
    // folders.
    EXPECT_EQ(calls, QStringList{u"search"_qs});
}

TEST(MSFolderRowsTest, FolderRowsOfOneSourceOnly)
{
    TestEnvironment env;
    TestDatabase t;
    EXPECT_FALSE(MSFolderSettings::folderRowsExist(*t.db(), 1));
    // execute gives a value that tests as true on an error, hence ASSERT_FALSE for a statement
    // that must succeed.
    ASSERT_FALSE(t.db()->execute(u"INSERT INTO MetastockDirectory (sDir, nDirectDataSourceID) VALUES (?, ?)"_qs,
                                 {u"/ms/a/"_qs, 5}));
    EXPECT_FALSE(MSFolderSettings::folderRowsExist(*t.db(), 1));
    EXPECT_TRUE(MSFolderSettings::folderRowsExist(*t.db(), 5));
}
