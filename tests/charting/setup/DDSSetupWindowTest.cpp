/*
 * Drives the setup window through its own widgets and checks what reaches its hooks. open() builds
 * the hooks as lambdas over the fixture's fields, so a test sets the fields, opens the window,
 * acts on it and compares the recorded calls. Folder edits, Save and the notices write to one
 * list, which makes their order visible. DDSSetupPagesTest adds a database for the pages that load
 * from and write to the Options table. Where a message box will block a click, a timer that
 * answers it is started first.
 */
#include "charting/setup/DDSSetupWiring.h"
#include "charting/setup/frmDDSSetup.h"
#include "platform/jet/JetDatabase.h"
#include "platform/runtime/ui/BusyGuard.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/charting/datasources/TestDatabase.h"
#include "tests/charting/windows/ListedFolders.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserInput.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// The window over stand-in data: sources 0 to 5, stored root folders per source.
class DDSSetupWindowTest : public ::testing::Test
{
protected:
    // The hooks point into the fixture. A test keeps the returned window in a local variable, so
    // the window is gone before the fixture is.
    std::unique_ptr<frmDDSSetup> open()
    {
        frmDDSSetup::Hooks hooks;
        const QStringList names{u"(None)"_qs, u"Metastock"_qs, u"TC2000"_qs, u"AMIBroker"_qs, u"Text Files"_qs,
                                u"Online"_qs};
        // names is copied into the lambda because the local list ends with this function. An
        // unknown id such as 9 gives an empty name.
        hooks.sourceName = [names](int32_t id) { return names.value(id); };
        // Setting a source also changes inUse, so when the window asks again it hears the new one.
        hooks.facade = {[this] { return inUse; },
                        [this](int32_t id) {
                            inUse = id;
                            calls << u"set %1"_qs.arg(id);
                        },
                        [this] { calls << u"reopen"_qs; }, [] {}, [] { return false; }};
        // The program gives the pages' writers only while a database is open.
        if (!withoutWriters) {
            hooks.pages.saveTC2000 = [] {};
            hooks.pages.saveTextFileSettings = [] {};
            hooks.pages.saveAmiBroker = [] { return false; };
        }
        hooks.pages.refreshForms = [this](int32_t message) { calls << u"refresh %1"_qs.arg(message); };
        hooks.pages.refreshWindows = [this] { calls << u"refresh windows"_qs; };
        // A source without a stored root folder gives an empty string.
        hooks.metastock.msRootDir = [this](int32_t source) { return roots.value(source); };
        hooks.metastock.setMSRootDir = [this](int32_t source, const QString &folder) {
            roots[source] = folder;
            calls << u"store %1 %2"_qs.arg(source).arg(folder);
        };
        // Compared as exact text: "/new/" has data and "/new" has not, so the window must add the
        // separator before it asks.
        hooks.metastock.checkRootDirs = [this](const QString &folder) { return withData.contains(folder); };
        // Shared with the pages' hooks, so a refresh sent by the folder page and one sent by Save
        // look the same in calls.
        hooks.metastock.refreshForms = hooks.pages.refreshForms;
        hooks.metastock.refreshWindows = hooks.pages.refreshWindows;
        hooks.metastock.formBusy = [](bool) {};
        hooks.metastock.showFolderPage = [] {};
        // Records the title alone, so a change to a notice's wording leaves these tests as they
        // are.
        hooks.metastock.notify = [this](const QString &title, const QString &, bool) { calls << u"notice "_qs + title; };
        // An empty answer is a cancelled dialog.
        hooks.chooseFolder = [this](const QString &) { return chosen; };
        hooks.showAdvanced = [this](int32_t source) { calls << u"advanced %1"_qs.arg(source); };
        hooks.deleteSampleData = [this] { calls << u"delete sample data"_qs; };
        hooks.database = [this] { return database; };
        // One type has a name here; the list shows it in brackets after the entry's own, as in
        // "Global Lists (global)".
        hooks.tc2000TypeString = [](int32_t id) { return id == 0 ? u"global"_qs : QString(); };
        // The combo's names and the stored names differ: id 2 is shown as "Daily" and stored as
        // "Daily.def". The next two hooks translate between the id and the stored form.
        hooks.formats = {{u"Built-in"_qs, 1}, {u"Daily"_qs, 2}};
        hooks.formatId = [](const QString &name) { return name == u"CorvaneApp"_qs ? 1 : name == u"Daily.def"_qs ? 2 : 0; };
        hooks.formatFileName = [](int32_t id) { return id == 1 ? u"CorvaneApp"_qs : u"Daily.def"_qs; };
        hooks.chooseWorkspace = [this] { return workspace; };
        // The search runs as the program runs it; what it finds is the test's.
        hooks.newFinder = [this] {
            // Kept in the fixture as well, so a test can ask afterwards how far the search went. A
            // new finder for each search starts with a fresh record.
            finder = std::make_shared<ListedFolders>();
            // The count is read when the function is called, so a test may set foundFolders after
            // opening the window.
            return std::make_pair(std::static_pointer_cast<FolderFinder>(finder),
                                  std::function<int32_t()>([this] { return foundFolders; }));
        };
        hooks.folderRowsExist = [](int32_t) { return false; };
        hooks.metastock.runFinder = DDSSetupWiring::runFolderSearch;
        auto window = std::make_unique<frmDDSSetup>(hooks);
        // The window has to be shown: focus and isVisible() mean nothing on a hidden one.
        window->show();
        return window;
    }

    int32_t inUse = 1;
    QMap<int32_t, QString> roots{{1, u"/ms/"_qs}, {5, u"/online/"_qs}};
    // Neither "/online/" nor "/empty/" is listed, so both count as folders without Metastock data.
    QStringList withData{u"/ms/"_qs, u"/new/"_qs};
    QString chosen;
    QString workspace;
    QStringList calls;
    // Null unless DDSSetupPagesTest sets it, so the plain window tests run without a database.
    JetDatabase *database = nullptr;
    // open() reads this while it builds the hooks, so a change made afterwards has no effect on
    // that window.
    bool withoutWriters = false;
    std::shared_ptr<ListedFolders> finder;
    int32_t foundFolders = 0;
};

// The outside sources' pages over a database of the shipped layout.
class DDSSetupPagesTest : public DDSSetupWindowTest
{
protected:
    // Done here because t belongs to this derived class and does not exist while the base fixture
    // is being built. t keeps ownership of the database.
    void SetUp() override { database = t.db().get(); }
    TestEnvironment env;
    TestDatabase t;
};

} // namespace

TEST_F(DDSSetupWindowTest, LoadsTheSourceInUseAndItsRootFolder)
{
    auto window = open();
    // The ids 0 to 5 all have names here, so a row number equals its source id in these tests.
    EXPECT_EQ(window->sourceList()->count(), 6);
    EXPECT_EQ(window->selectedSource(), 1);
    EXPECT_EQ(window->folderBox()->text(), u"/ms/"_qs);
    EXPECT_FALSE(window->msRootDirChanged());

    window->sourceList()->setCurrentRow(5);
    EXPECT_EQ(window->folderBox()->text(), u"/online/"_qs);
    EXPECT_FALSE(window->findButton()->isEnabled());
    // The flag rises with no typing at all: the box now shows another source's folder. Sources 1
    // and 5 share tab 1, which the Setup button opens next.
    EXPECT_TRUE(window->msRootDirChanged());
    window->setupButton()->click();
    EXPECT_EQ(window->tabs()->currentIndex(), 1);

    window->sourceList()->setCurrentRow(0);
    EXPECT_FALSE(window->setupButton()->isEnabled());
}

// TC2000 and AmiBroker cannot be opened on this system: the list and their pages say so.
TEST_F(DDSSetupWindowTest, SourcesThatCannotOpenHereSaySo)
{
    auto window = open();
    const QString mark = u"(not available on this system)"_qs;
    for (int row = 0; row < window->sourceList()->count(); ++row) {
        const QListWidgetItem *item = window->sourceList()->item(row);
        // The id is taken from the item's data, so the check does not rest on the row order.
        const int32_t id = item->data(Qt::UserRole).toInt();
        SCOPED_TRACE(id);
        EXPECT_EQ(item->text().contains(mark), id == 2 || id == 3) << item->text().toStdString();
    }
    // Tab 2 belongs to source 2, but source 3 has tab 4.
    for (const auto &[page, name] : {std::pair{2, "TC2000"}, std::pair{4, "AmiBroker"}}) {
        // The tab must be the current one, because a label on a hidden page is not visible.
        // Searching from the page's own widget keeps the two labels of the same name apart.
        window->tabs()->setCurrentIndex(page);
        auto *note = window->tabs()->widget(page)->findChild<QLabel *>(u"lblUnavailable"_qs);
        ASSERT_NE(note, nullptr) << name;
        EXPECT_TRUE(note->isVisible()) << name;
        EXPECT_TRUE(note->text().startsWith(QString::fromLatin1(name) + u" cannot be opened"_qs)) << note->text().toStdString();
    }
}

TEST_F(DDSSetupWindowTest, UnknownSourceInUseSelectsTheFirstEntry)
{
    // No entry has id 9, so the selection falls back to source 0.
    inUse = 9;
    auto window = open();
    EXPECT_EQ(window->selectedSource(), 0);
}

TEST_F(DDSSetupWindowTest, EnterAddsTheSeparatorAndStoresTheFolder)
{
    auto window = open();
    window->tabs()->setCurrentIndex(1);
    window->folderBox()->setFocus();
    // The leading blank is trimmed and the separator added: " /new" becomes "/new/", which is in
    // withData and so is accepted.
    window->folderBox()->setText(u" /new"_qs);
    QTest::keyClick(window->folderBox(), Qt::Key_Return);
    EXPECT_EQ(window->folderBox()->text(), u"/new/"_qs);
    // Enter stores the folder at once, without waiting for OK, and refreshes because source 1 is
    // the one in use.
    EXPECT_EQ(calls, (QStringList{u"store 1 /new/"_qs, u"refresh 1"_qs, u"refresh windows"_qs}));
}

TEST_F(DDSSetupWindowTest, FolderWithoutDataKeepsTheWindowOpenOnce)
{
    auto window = open();
    // The first OK gives the notice, turns to the folder tab and stays open. The second closes the
    // window without storing the folder, so the user is not held there by it, and the old root
    // remains.
    window->folderBox()->setText(u"/empty/"_qs);
    window->okButton()->click();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->tabs()->currentIndex(), 1);
    EXPECT_EQ(calls, QStringList{u"notice No Metastock Data"_qs});
    calls.clear();
    window->okButton()->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(roots[1], u"/ms/"_qs);
}

TEST_F(DDSSetupWindowTest, NewSourceOnOkSwitchesAndRefreshes)
{
    auto window = open();
    window->sourceList()->setCurrentRow(3);
    window->okButton()->click();
    EXPECT_FALSE(window->isVisible());
    // The TC2000 page counts as changed once loaded, so portfolios are refreshed too.
    EXPECT_EQ(calls, (QStringList{u"set 3"_qs, u"refresh 1"_qs, u"refresh 2"_qs, u"refresh windows"_qs}));
}

TEST_F(DDSSetupWindowTest, OkWithoutADatabaseClosesTheWindow)
{
    // Leaves the three page writers as empty functions. OK must get past them and make the same
    // calls as with writers.
    withoutWriters = true;
    auto window = open();
    window->sourceList()->setCurrentRow(3);
    QTest::mouseClick(window->okButton(), Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(calls, (QStringList{u"set 3"_qs, u"refresh 1"_qs, u"refresh 2"_qs, u"refresh windows"_qs}));
}

TEST_F(DDSSetupWindowTest, FolderDialogStoresTheChosenFolderAndCancelChangesNothing)
{
    auto window = open();
    // chosen is still empty, which the window takes as a cancel.
    window->folderButton()->click();   // cancelled
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_FALSE(window->msRootDirChanged());
    chosen = u"/new"_qs;
    window->folderButton()->click();
    EXPECT_EQ(window->folderBox()->text(), u"/new/"_qs);
    EXPECT_EQ(calls, (QStringList{u"store 1 /new/"_qs, u"refresh 1"_qs, u"refresh windows"_qs}));
    // lastFolder is static, so the folder outlives this window. The changed flag stays down
    // because the folder has been stored already.
    EXPECT_EQ(frmDDSSetup::lastFolder(), u"/new/"_qs);
    EXPECT_FALSE(window->msRootDirChanged());
}

// A search that runs to its end says what it found, with the busy guard installed as the program
// installs it: the status window closing itself is no cancel.
TEST_F(DDSSetupWindowTest, FindThatRunsToItsEndSaysWhatItFound)
{
    BusyGuard::install();
    // The count decides the notice: 2 gives the report of a find and 0 the one for no data.
    const std::pair<int32_t, QString> cases[] = {{2, u"notice Metastock Find"_qs},
                                                 {0, u"notice No Metastock Data Found"_qs}};
    for (const auto &[found, notice] : cases) {
        SCOPED_TRACE(found);
        calls.clear();
        foundFolders = found;
        auto window = open();
        userClick(window->findButton());
        // The finder is made by the newFinder hook, so before the first search this pointer is
        // null.
        ASSERT_NE(finder, nullptr);
        EXPECT_EQ(finder->checked, 3);
        EXPECT_EQ(calls, QStringList{notice});
        EXPECT_EQ(QApplication::activeModalWidget(), window.get()) << "the status window has gone";
    }
}

TEST_F(DDSSetupWindowTest, DeleteSampleDataOnlyOnYes)
{
    auto window = open();
    for (const auto button : {QMessageBox::No, QMessageBox::Yes}) {
        // The timer fires once an event loop runs, which is inside the message box that click()
        // waits for. Started after the click it would come too late.
        QTimer::singleShot(0, [button] {
            // The setup window can be the active modal widget itself; the cast then gives null and
            // nothing is clicked.
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->button(button)->click();
        });
        window->deleteSampleDataButton()->click();
    }
    // Two clicks but one call: the answer No leaves the data alone.
    EXPECT_EQ(calls, QStringList{u"delete sample data"_qs});
}

TEST_F(DDSSetupPagesTest, OkWithNothingTouchedRewritesTheTC2000PageOnly)
{
    // execute returns an error if there is one, so false is success. The values must be in place
    // before open(), as the pages load them from Options.
    ASSERT_FALSE(database->execute(u"UPDATE Options SET sTEXTPath = ?, sTEXTDataFormat = ?"_qs, {u"/t/"_qs, u"Daily.def"_qs}));
    auto window = open();
    EXPECT_EQ(window->tc2000List()->count(), 9);
    EXPECT_EQ(window->tc2000List()->item(0)->text(), u"Global Lists (global)"_qs);
    // The TC2000 page counts as changed from loading alone, while the other two pages wait for an
    // edit.
    EXPECT_TRUE(window->state().tc2000Changed);
    EXPECT_FALSE(window->state().amiBrokerChanged);
    EXPECT_FALSE(window->state().textFileChanged);
    EXPECT_EQ(window->textFileFolderBox()->text(), u"/t/"_qs);
    // The stored "Daily.def" goes through formatId to 2 and is shown under that entry's name.
    EXPECT_EQ(window->dataFormatCombo()->currentText(), u"Daily"_qs);

    // Selecting everything first gives Clear something to undo; the count of 0 included types
    // below depends on it.
    window->selectAllButton()->click();
    window->clearButton()->click();
    window->mutualFundsOption()->setChecked(true);
    window->okButton()->click();
    EXPECT_FALSE(window->isVisible());
    // The new type causes no reopen here, because source 1 is in use and not TC2000.
    EXPECT_EQ(calls, QStringList{u"refresh 2"_qs});
    EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM TC2000PortfolioTypes WHERE bInclude <> 0"_qs).toInt(), 0);
    EXPECT_EQ(t.scalar(u"SELECT nTC2000Type FROM Options"_qs).toInt(), 2);
}

TEST_F(DDSSetupPagesTest, TextFilePageChangesReopenTheSource)
{
    auto window = open();
    window->textFileFolderBox()->setFocus();
    window->textFileFolderBox()->setText(u"/texts"_qs);
    QTest::keyClick(window->textFileFolderBox(), Qt::Key_Return);
    EXPECT_EQ(window->textFileFolderBox()->text(), u"/texts/"_qs);
    // Picked by format id, not by position. Id 1 is shown as "Built-in" and is stored as
    // "CorvaneApp".
    window->dataFormatCombo()->setCurrentIndex(window->dataFormatCombo()->findEntryData(1));
    window->okButton()->click();
    // The reopen comes from the text page even though source 1 is in use. The 2 is there because
    // the TC2000 page counts as changed.
    EXPECT_EQ(calls, (QStringList{u"reopen"_qs, u"refresh 1"_qs, u"refresh 2"_qs, u"refresh windows"_qs}));
    EXPECT_EQ(t.scalar(u"SELECT sTEXTPath FROM Options"_qs).toString(), u"/texts/"_qs);
    EXPECT_EQ(t.scalar(u"SELECT sTEXTDataFormat FROM Options"_qs).toString(), u"CorvaneApp"_qs);
}

TEST_F(DDSSetupPagesTest, WorkspaceDialogTakesOnlyTheWorkspaceFile)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(u"Broker.Workspace"_qs));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    auto window = open();

    // other.txt is turned down with a message that the timer below confirms, and the workspace box
    // stays empty.
    workspace = dir.filePath(u"other.txt"_qs);
    QTimer::singleShot(0, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->button(QMessageBox::Ok)->click();
    });
    window->workspaceButton()->click();
    EXPECT_TRUE(window->workspaceBox()->text().isEmpty());

    // The second choice is the file created above; it is taken without a message, so no timer is
    // needed.
    workspace = file.fileName();
    window->workspaceButton()->click();
    EXPECT_EQ(window->workspaceBox()->text(), file.fileName());
    window->okButton()->click();
    EXPECT_EQ(t.scalar(u"SELECT sAmiBrokerPath FROM Options"_qs).toString(), file.fileName());
    // OK writes the new path and reopens the source. Just the reopen is looked for, so the
    // refreshes around it are left open.
    EXPECT_TRUE(calls.contains(u"reopen"_qs));
}
