/*
 * Drives the MetaStock setup window as a user would, with typed cells, clicked buttons and key
 * presses, then checks the grid, the recorded prompts and the database rows. The fixture registers
 * two folders and opens the window on source 1, so a test starts with one locked and one free row.
 * Edits stay in the grid until OK, or Yes on the save question, writes them to MetastockDirectory
 * and Portfolio. The refresh hook and the folder picker are process-wide, so the fixture removes
 * them after a test.
 */
#include "charting/database/ui/DatabaseWindows.h"
#include "charting/datasources/metastock/MS.h"
#include "charting/datasources/metastock/ui/MSSetupGrid.h"
#include "charting/datasources/metastock/ui/frmMSSetup.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "tests/charting/datasources/ScriptedPresenter.h"
#include "tests/charting/datasources/TestDatabase.h"
#include "tests/charting/datasources/metastock/MetaStockFixture.h"
#include "tests/support/GridInput.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"

#include <QDir>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Source 1 with one registered folder inside its root (locked in the window) and one outside.
class SetupWindowTest : public ::testing::Test
{
protected:
    // The order matters. MS needs its database and source before AddDirectory can register
    // anything, and the folders must be registered before the window opens, because opening is
    // when the grid gets its rows.
    void SetUp() override
    {
        MS::Initialize();
        MS::SetCVNDatabase(t.db());
        MS::SetSource(1);
        inside = makeFolder(root.path() + u"/In"_qs);
        outside = makeFolder(other.path() + u"/Out"_qs);
        spare = makeFolder(other.path() + u"/Spare"_qs);
        ASSERT_FALSE(t.db()->execute(u"UPDATE Options SET sMSRootDir = ?", {root.path() + u'/'}));
        insideId = MS::AddDirectory(1, inside, u"Inside"_qs);
        outsideId = MS::AddDirectory(1, outside, u"Outside"_qs);
        DatabaseWindows::setRefreshForms([this](int32_t message, QWidget *) { refreshes << message; });
        window = std::make_unique<frmMSSetup>();
        window->setSource(1);
        window->show();
        grid = window->ssMetastock;
    }
    void TearDown() override
    {
        // The window goes first, while MS still has its database. The refresh hook captures this
        // fixture, so it must not outlive the test.
        window.reset();
        DatabaseWindows::setRefreshForms(nullptr);
        frmMSSetup::setFolderPicker(nullptr);
        MS::ShutDown();
        MS::SetCVNDatabase(nullptr);
    }
    // Writes a real MetaStock directory with one security, since the window refuses an existing
    // folder that holds none. The writer answers 0 on success. The returned path ends in a
    // separator, the form in which the window shows and stores folders.
    static QString makeFolder(const QString &path)
    {
        QDir().mkpath(path);
        CMetaStockWriter writer;
        EXPECT_EQ(writer.CreateDirectory(path, false), 0);
        EXPECT_EQ(writer.CreateSecurity(u"X"_qs, u"X"_qs, 1), 0);
        writer.CloseDirectory();
        return path + u'/';
    }
    // Types a text into a cell with the keys, ending with Return, as the user edits it.
    void type(int32_t col, int32_t row, const QString &text) { typeInto(grid, col, row, text); }
    // Counts the registered folders of one source; the tests start from 2.
    int rowsOf(int32_t source = 1)
    {
        return t.scalar(u"SELECT COUNT(*) FROM MetastockDirectory WHERE nDirectDataSourceID = ?"_qs, {source}).toInt();
    }

    TestEnvironment env;
    ScriptedPresenter presenter;
    ScriptedPrompts prompts;
    TestDatabase t;
    QTemporaryDir root, other;
    QString inside, outside, spare;
    int32_t insideId = 0, outsideId = 0;
    // Message numbers received through the refresh hook, in order of arrival.
    QList<int32_t> refreshes;
    std::unique_ptr<frmMSSetup> window;
    // Points into the window, so it has to be fetched again whenever the window is replaced.
    MSSetupGrid *grid = nullptr;
};

TEST_F(SetupWindowTest, FillsFoldersAndLocksThoseInsideTheRoot)
{
    EXPECT_EQ(window->windowTitle(), u"Advanced Metastock Setup"_qs);
    // Cells are addressed as column, then row, both from 1. Column 1 holds the folder, column 2
    // its button and column 3 the portfolio name.
    EXPECT_EQ(grid->text(1, 1), inside);
    EXPECT_EQ(grid->text(3, 1), u"Inside"_qs);
    EXPECT_EQ(grid->text(1, 2), outside);
    // The lock covers the folder cell of row 1 but not its name, which stays editable.
    EXPECT_TRUE(grid->isLocked(1, 1));
    EXPECT_FALSE(grid->isLocked(3, 1));
    EXPECT_FALSE(grid->isLocked(1, 2));
    EXPECT_EQ(grid->DataRowCnt(), 2);   // the "..." captions hold no data
    // Filling the grid from the database must not count as an edit; otherwise closing an untouched
    // window would ask about saving.
    EXPECT_FALSE(window->dataChanged());
}

TEST_F(SetupWindowTest, TypedFoldersAreCheckedAndTrimmed)
{
    type(1, 3, u"  "_qs + spare + u"  "_qs);
    EXPECT_EQ(grid->text(1, 3), spare);
    EXPECT_TRUE(prompts.notices.isEmpty());

    // The refused entries: a folder that row 2 already has, one that does not exist, and one that
    // exists but holds no MetaStock files of its own.
    struct Case { QString typed; QString notice; };
    const Case cases[] = {
        {outside, u"Folder Already Specified|"_qs},
        {other.path() + u"/none/"_qs, u"Invalid Folder|The folder you have specified does not exist."_qs},
        {other.path() + u'/', u"Invalid Folder|The folder you have selected is invalid."_qs},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        prompts.notices.clear();
        type(1, 3, c.typed);
        ASSERT_EQ(prompts.notices.size(), 1);
        EXPECT_TRUE(prompts.notices[0].startsWith(c.notice)) << prompts.notices[0].toStdString();
        // After a refusal the cell goes back to its last accepted text and the row stays active
        // for another try.
        EXPECT_EQ(grid->text(1, 3), spare);
        EXPECT_EQ(grid->activeRow(), 3);
    }
    // A row's own folder typed again is no duplicate.
    prompts.notices.clear();
    type(1, 2, outside);
    EXPECT_TRUE(prompts.notices.isEmpty());
}

TEST_F(SetupWindowTest, PortfolioNamesOfOrdinaryPortfoliosOrOtherRowsAreRefused)
{
    // The apostrophe makes the name look-up cope with a quote inside the text as well.
    t.addPortfolio(u"Mine's"_qs, 0);
    type(3, 2, u"Mine's"_qs);
    ASSERT_EQ(prompts.notices.size(), 1);
    EXPECT_TRUE(prompts.notices[0].startsWith(u"Invalid Portfolio|"_qs));
    EXPECT_EQ(grid->text(3, 2), u"Outside"_qs);
    prompts.notices.clear();
    // Row 1 is called "Inside", so this refusal shows that names are compared without regard to
    // case.
    type(3, 2, u"inside"_qs);
    EXPECT_EQ(prompts.notices.size(), 1);
    prompts.notices.clear();
    type(3, 2, u"Renamed"_qs);
    EXPECT_TRUE(prompts.notices.isEmpty());
    EXPECT_EQ(grid->text(3, 2), u"Renamed"_qs);
}

TEST_F(SetupWindowTest, LockedRowsSurviveDeleteKeysAndButtons)
{
    grid->setFocus();
    // On a locked row the Delete key still clears the name, and that counts as a change, but the
    // folder beside it stays.
    grid->setActiveCell(3, 1);
    QTest::keyClick(grid, Qt::Key_Delete);
    EXPECT_EQ(grid->text(3, 1), QString());
    EXPECT_EQ(grid->text(1, 1), inside);
    EXPECT_TRUE(window->dataChanged());

    grid->setActiveCell(1, 1);
    QTest::mouseClick(window->cmdDelete, Qt::LeftButton);
    ASSERT_EQ(prompts.notices.size(), 1);
    EXPECT_TRUE(prompts.notices[0].startsWith(u"Cannot Delete Folder|The folder(s) you have specified"_qs));
    EXPECT_EQ(grid->text(1, 1), inside);

    // The scripted user agrees to the question. Even then, row 1 keeps its folder and just the
    // unlocked row 2 is emptied.
    prompts.yes = true;
    QTest::mouseClick(window->cmdDeleteAll, Qt::LeftButton);
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(grid->text(1, 1), inside);
    EXPECT_EQ(grid->text(1, 2), QString());
    EXPECT_EQ(grid->text(3, 2), QString());

    // Now the locked folder is the last one left, so the same button has nothing it may delete and
    // says so.
    prompts.notices.clear();
    QTest::mouseClick(window->cmdDeleteAll, Qt::LeftButton);
    ASSERT_EQ(prompts.notices.size(), 1);
    EXPECT_TRUE(prompts.notices[0].startsWith(u"Cannot Delete Folder|You cannot delete these folders"_qs));
}

TEST_F(SetupWindowTest, OkSavesChangesAndSendsTheRefresh)
{
    grid->setActiveCell(1, 2);
    QTest::mouseClick(window->cmdDelete, Qt::LeftButton);
    type(1, 3, spare);
    type(3, 3, u"Spare one"_qs);
    QTest::mouseClick(window->cmdOK, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    // One save sends one refresh, with message number 1, however many rows changed.
    EXPECT_EQ(refreshes, QList<int32_t>{1});
    EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM MetastockDirectory WHERE nMSDirID = ?"_qs, {outsideId}).toInt(), 0);
    // Removing a folder also removes the portfolio that was made for it.
    EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM Portfolio WHERE sName = 'Outside'"_qs).toInt(), 0);
    EXPECT_EQ(t.scalar(u"SELECT p.sName FROM MetastockDirectory d JOIN Portfolio p ON p.nPortfolioID = d.nPortfolioID"
                       u" WHERE d.sDir = ?"_qs,
                       {spare})
                  .toString(),
              u"Spare one"_qs);
    // Two registered folders, less the deleted one, plus the new one, leaves 2.
    EXPECT_EQ(rowsOf(), 2);
    EXPECT_TRUE(prompts.questions.isEmpty());
}

TEST_F(SetupWindowTest, AFailedRegistrationDeletesNoFolder)
{
    // The database refuses to change a folder row; the user gives up on the error.
    ASSERT_FALSE(t.db()->execute(u"CREATE TRIGGER Refuse BEFORE UPDATE ON MetastockDirectory "
                                 u"BEGIN SELECT RAISE(ABORT, 'refused'); END"_qs));
    const int32_t charts = t.scalar(u"SELECT COUNT(*) FROM Charts"_qs).toInt();
    // Abort is the answer the error presenter will give when the trigger rejects the update.
    presenter.setAnswer(ErrorAction::Abort);
    type(3, 2, u"Renamed"_qs);
    QTest::mouseClick(window->cmdOK, Qt::LeftButton);
    // A recorded location proves that the save really ran into the error; otherwise the unchanged
    // rows below would prove nothing.
    EXPECT_FALSE(presenter.locations.isEmpty());
    EXPECT_EQ(rowsOf(), 2);
    EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM MetastockDirectory WHERE nMSDirID = ?"_qs, {outsideId}).toInt(), 1);
    EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM Charts"_qs).toInt(), charts);
    // The change is still there to save or to drop.
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->dataChanged());

    // With the trigger gone, a second click on the same window saves the edit it kept, so a failed
    // save can be repeated without typing again.
    ASSERT_FALSE(t.db()->execute(u"DROP TRIGGER Refuse"_qs));
    QTest::mouseClick(window->cmdOK, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM Portfolio WHERE sName = 'Renamed'"_qs).toInt(), 1);
    EXPECT_EQ(rowsOf(), 2);
}

TEST_F(SetupWindowTest, OkWithoutChangesSavesNothing)
{
    QTest::mouseClick(window->cmdOK, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(refreshes.isEmpty());
    EXPECT_EQ(rowsOf(), 2);
}

TEST_F(SetupWindowTest, CancelAfterAChangeAsksFirst)
{
    type(3, 2, u"Other name"_qs);
    ASSERT_TRUE(window->dataChanged());
    // Creating this object is enough to take over the prompts: the window's questions arrive here
    // although nothing passes it on. The answer can be changed between clicks.
    struct Answering : ScriptedPrompts
    {
        Answer answer = Cancel;
        Answer askYesNoCancel(const QString &title, const QString &) override
        {
            questions << title;
            return answer;
        }
    } answering;
    // Cancel on the question keeps the window and the edit; Yes saves and closes.
    QTest::mouseClick(window->cmdCancel, Qt::LeftButton);
    EXPECT_TRUE(window->isVisible());
    answering.answer = MetaStockPrompts::Yes;
    QTest::mouseClick(window->cmdCancel, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(answering.questions, (QStringList{u"Save Changes"_qs, u"Save Changes"_qs}));
    // The new name is stored, yet this way out sends no refresh, unlike a save through OK.
    EXPECT_TRUE(refreshes.isEmpty());
    EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM Portfolio WHERE sName = 'Other name'"_qs).toInt(), 1);
}

TEST_F(SetupWindowTest, FoldersPickedWithTheButtonGetATrailingSeparator)
{
    // The dash marks that the picker was not called, since a real start folder would overwrite it.
    QString startedAt = u"-"_qs;
    QString answer;
    // Both locals are captured by reference, so assigning to answer later changes what the next
    // click gets back. An empty answer stands for a cancelled dialog.
    frmMSSetup::setFolderPicker([&](QWidget *, const QString &start) {
        startedAt = start;
        return answer;
    });
    // The folder button of a row is clicked as the user clicks it. Cancelled on an empty row:
    // nothing changes.
    clickCell(grid, 2, 4);
    EXPECT_FALSE(window->dataChanged());
    // Drops the final separator, as a folder dialog would return the path; the window has to put
    // it back.
    answer = spare.chopped(1);
    clickCell(grid, 2, 4);
    EXPECT_EQ(grid->text(1, 4), spare);
    EXPECT_TRUE(window->dataChanged());
    EXPECT_EQ(frmMSSetup::lastFolder(), spare);
    // An empty row's picker starts at the last folder picked; a locked row's button does nothing.
    answer.clear();
    clickCell(grid, 2, 5);
    EXPECT_EQ(startedAt, spare);
    startedAt = u"-"_qs;
    clickCell(grid, 2, 1);
    EXPECT_EQ(startedAt, u"-"_qs);
}

TEST_F(SetupWindowTest, EveryFolderShowsAndASaveDeletesOnlyWhatTheUserRemoved)
{
    // These rows go straight into the table, with no folder on disk and no portfolio. A save must
    // leave them alone although they would not pass the checks for typed folders.
    for (int i = 0; i < 600; ++i)
        ASSERT_FALSE(t.db()->execute(u"INSERT INTO MetastockDirectory (sDir, nDirectDataSourceID) VALUES (?, 1)"_qs,
                                     {other.path() + u"/Many%1/"_qs.arg(i)}));
    // The new window is built before the assignment destroys the old one. It replaces the
    // fixture's window, which was opened before these rows existed.
    window = std::make_unique<frmMSSetup>();
    window->setSource(1);
    window->show();
    grid = window->ssMetastock;
    EXPECT_EQ(grid->DataRowCnt(), 602);
    EXPECT_EQ(grid->text(1, 602), other.path() + u"/Many599/"_qs);
    EXPECT_GE(grid->MaxRows(), 602 + 100);   // blank rows to add more

    grid->setActiveCell(1, 2);
    QTest::mouseClick(window->cmdDelete, Qt::LeftButton);
    // Row 603 is the first blank one after 602 filled rows. One folder removed and one added
    // brings the count back to 602.
    type(1, 603, spare);
    QTest::mouseClick(window->cmdOK, Qt::LeftButton);
    EXPECT_EQ(rowsOf(), 602);
    EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM MetastockDirectory WHERE nMSDirID = ?"_qs, {outsideId}).toInt(), 0);
    // The last of the long list must survive the save, which shows that rows far down the grid are
    // not mistaken for removed ones.
    EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM MetastockDirectory WHERE sDir = ?"_qs,
                       {other.path() + u"/Many599/"_qs}).toInt(),
              1);
}

} // namespace
