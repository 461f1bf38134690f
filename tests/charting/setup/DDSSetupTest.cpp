/*
 * Pins down which calls DDSSetup::Save makes and in what order, with neither a window nor a
 * database. The fixture's facade and pages are lambdas that write to one shared list, so the order
 * across both shows. A test sets the source in use and the changed flags on setup, saves with a
 * selected source, and compares the whole list. The last test covers the static helpers behind the
 * source list, the buttons and the help pages.
 */
#include "charting/setup/DDSSetup.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Records the save's calls in order over a stand-in facade and pages.
class DDSSetupSaveTest : public ::testing::Test
{
protected:
    // Filled by position, so the order must match the struct's fields. The two questions, for the
    // source in use and for the folder table, leave no entry in calls.
    DDSSetup::Facade facade()
    {
        return {[this] { return inUse; },
                [this](int32_t id) {
                    calls << u"set %1"_qs.arg(id);
                    inUse = id;
                },
                [this] { calls << u"reopen"_qs; }, [this] { calls << u"rescan"_qs; },
                [this] { return folderTableChanged; }};
    }
    // Two of these answer back: validate can stop the save, and the AmiBroker writer tells whether
    // the workspace is a new one.
    DDSSetup::Pages pages()
    {
        return {[this] {
                    calls << u"validate"_qs;
                    return folderValid;
                },
                [this] { calls << u"save text"_qs; },
                [this] {
                    calls << u"save amibroker"_qs;
                    return newWorkspace;
                },
                [this] { calls << u"save tc2000"_qs; },
                [this](int32_t message) { calls << u"refresh %1"_qs.arg(message); },
                [this] { calls << u"refresh windows"_qs; }};
    }
    bool save(int32_t selected, int32_t tcType = DDSSetup::kTC2000Stocks)
    {
        return setup.Save(facade(), pages(), selected, tcType);
    }

    DDSSetup setup;
    int32_t inUse = 0;
    bool folderTableChanged = false;
    bool folderValid = true;
    bool newWorkspace = false;
    QStringList calls;
};

} // namespace

TEST_F(DDSSetupSaveTest, NewSourceSwitchesAndRefreshesOnce)
{
    // Source 0 is in use and 3 is picked. Setting the source is enough, so no reopen follows.
    EXPECT_TRUE(save(3));
    EXPECT_EQ(calls, (QStringList{u"set 3"_qs, u"refresh 1"_qs, u"refresh windows"_qs}));
}

TEST_F(DDSSetupSaveTest, ChangedTextFilesReopenTheSourceInUse)
{
    inUse = 4;
    setup.textFileChanged = true;
    EXPECT_TRUE(save(4));
    // The settings are written before the reopen, so that the source comes back with the new ones.
    EXPECT_EQ(calls, (QStringList{u"save text"_qs, u"reopen"_qs, u"refresh 1"_qs, u"refresh windows"_qs}));
    EXPECT_FALSE(setup.textFileChanged);
}

TEST_F(DDSSetupSaveTest, NothingEditedWritesTC2000PageAndRefreshesPortfoliosOnly)
{
    inUse = 1;
    setup.tc2000Changed = true;
    EXPECT_TRUE(save(1));
    EXPECT_EQ(calls, (QStringList{u"save tc2000"_qs, u"refresh 2"_qs}));

    // tc2000Changed is not set again, yet the page is written a second time: this flag outlives a
    // save, while textFileChanged above is cleared by it.
    calls.clear();
    folderTableChanged = true;
    EXPECT_TRUE(save(1));
    EXPECT_EQ(calls, (QStringList{u"save tc2000"_qs, u"refresh 2"_qs, u"rescan"_qs}));
}

TEST_F(DDSSetupSaveTest, TC2000TypeChangeIsWrittenBeforeTheSourceReopens)
{
    inUse = 2;
    setup.tc2000Changed = true;
    // Source 2 is in use and the type differs from the stocks default, so a reopen is due. Both
    // refreshes are sent, 1 before 2.
    EXPECT_TRUE(save(2, DDSSetup::kTC2000MutualFunds));
    EXPECT_EQ(calls, (QStringList{u"save tc2000"_qs, u"reopen"_qs, u"refresh 1"_qs, u"refresh 2"_qs,
                                  u"refresh windows"_qs}));
}

TEST_F(DDSSetupSaveTest, AmiBrokerReopensOnlyForANewWorkspace)
{
    inUse = 3;
    setup.amiBrokerChanged = true;
    // The page is written, but the writer answers that the workspace is the same, so nothing is
    // reopened or refreshed.
    EXPECT_TRUE(save(3));
    EXPECT_EQ(calls, QStringList{u"save amibroker"_qs});
    calls.clear();
    newWorkspace = true;
    EXPECT_TRUE(save(3));
    EXPECT_EQ(calls, (QStringList{u"save amibroker"_qs, u"reopen"_qs, u"refresh 1"_qs, u"refresh windows"_qs}));
}

TEST_F(DDSSetupSaveTest, FolderWithoutDataStopsTheSaveBeforeAnyWrite)
{
    // The edited root folder is what calls for the validation. The text page is marked as well, to
    // show that it stays unwritten after the refusal, and source 1 is not set either.
    setup.msRootDirChanged = true;
    setup.textFileChanged = true;
    folderValid = false;
    EXPECT_FALSE(save(1));
    EXPECT_EQ(calls, QStringList{u"validate"_qs});
    EXPECT_EQ(inUse, 0);
}

TEST(DDSSetupTest, SourceListAndButtons)
{
    // The blank name at id 2 drops that source, so ids 0 to 5 give five entries and entry 2 holds
    // id 3. A list position is therefore not a source id.
    const QStringList names{u"(None)"_qs, u"Metastock"_qs, u" "_qs, u"AMIBroker"_qs, u"Text Files"_qs, u"Online"_qs};
    const auto list = DDSSetup::sourceList([&](int32_t id) { return names.value(id); }, 5);
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list[2].first, u"AMIBroker"_qs);
    EXPECT_EQ(list[2].second, 3);

    EXPECT_FALSE(DDSSetup::setupEnabled(0));
    EXPECT_FALSE(DDSSetup::setupEnabled(DDSSetup::kNoSelection));
    EXPECT_TRUE(DDSSetup::setupEnabled(5));
    EXPECT_FALSE(DDSSetup::findEnabled(5));
    EXPECT_TRUE(DDSSetup::findEnabled(1));

    struct Row { int32_t id; int32_t page; int32_t help; };
    // Sources 1 and 5 share page 1, while 3 and 4 lead to pages 4 and 3, so a page cannot be
    // worked out from the id. Source 0 has no page, and its -1 still has a help id.
    const Row rows[] = {{1, 1, 55}, {5, 1, 55}, {2, 2, 102}, {3, 4, 59}, {4, 3, 60}, {0, -1, 100}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.id);
        EXPECT_EQ(DDSSetup::setupPage(row.id), row.page);
        EXPECT_EQ(DDSSetup::helpContextId(row.page), row.help);
    }
}
