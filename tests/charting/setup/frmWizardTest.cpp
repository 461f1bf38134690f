/*
 * Drives the data source wizard through its own buttons and boxes and checks its pages, what it
 * stores and what it asks of the program. open() builds a wizard whose hooks are lambdas over the
 * fixture's fields: some answer from fields a test sets beforehand, others append a line to calls.
 * Comparing calls with a list therefore checks the order and also that no other logged hook ran.
 * The text file and TC2000 settings go to a test database instead. As the hooks hold the fixture,
 * a wizard must be gone before the fixture is.
 */
#include "charting/setup/DDSSetupWiring.h"
#include "charting/setup/frmWizard.h"
#include "platform/jet/JetDatabase.h"
#include "platform/runtime/ui/BusyGuard.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/charting/datasources/TestDatabase.h"
#include "tests/charting/windows/ListedFolders.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/UserInput.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The wizard over stand-in services and a database of the shipped layout.
class frmWizardTest : public ::testing::Test
{
protected:
    std::unique_ptr<frmWizard> open()
    {
        frmWizard::Hooks hooks;
        frmDDSSetup::Hooks &setup = hooks.setup;
        // The hooks go in by position: source in use, set it, reopen, rescan, whether a rescan is
        // due. Setting also changes inUse, so a wizard opened later in the same test starts from
        // that source.
        setup.facade = {[this] { return inUse; },
                        [this](int32_t id) {
                            inUse = id;
                            calls << u"set %1"_qs.arg(id);
                        },
                        [this] { calls << u"reopen"_qs; }, [this] { calls << u"rescan"_qs; },
                        [this] { return rescanDue; }};
        setup.pages.refreshForms = [this](int32_t message) { calls << u"refresh %1"_qs.arg(message); };
        setup.pages.refreshWindows = [this] { calls << u"refresh windows"_qs; };
        // A source without a stored folder gives an empty string, which leaves the MetaStock
        // page's box empty.
        setup.metastock.msRootDir = [this](int32_t source) { return roots.value(source); };
        setup.metastock.setMSRootDir = [this](int32_t source, const QString &folder) {
            roots[source] = folder;
            calls << u"store %1 %2"_qs.arg(source).arg(folder);
        };
        // A folder passes only if withData holds exactly the string handed over, trailing slash
        // included; what lies on the disk plays no part.
        setup.metastock.checkRootDirs = [this](const QString &folder) { return withData.contains(folder); };
        // A copy of the page hook, so it must come after that one is set; both write the same
        // refresh line.
        setup.metastock.refreshForms = setup.pages.refreshForms;
        setup.metastock.formBusy = [](bool) {};
        // Only the title is logged, so the tests tell notices apart by it and do not see their
        // text.
        setup.metastock.notify = [this](const QString &title, const QString &, bool) { calls << u"notice "_qs + title; };
        setup.folderRowsExist = [this](int32_t) { return rowsExist; };
        setup.chooseFolder = [this](const QString &) { return chosen; };
        setup.showAdvanced = [this](int32_t source) { calls << u"advanced %1"_qs.arg(source); };
        setup.database = [this] { return t.db().get(); };
        setup.formats = {{u"Built-in"_qs, 1}, {u"Daily"_qs, 2}};
        // The reverse of the next hook for Daily.def, which is format 2; any other file name gives
        // 0.
        setup.formatId = [](const QString &name) { return name == u"Daily.def"_qs ? 2 : 0; };
        setup.formatFileName = [](int32_t id) { return id == 1 ? u"CorvaneApp"_qs : u"Daily.def"_qs; };
        // The search runs as the program runs it; what it finds is the test's.
        setup.newFinder = [this] {
            // The fixture keeps the finder too, so that a test can read its count after the
            // search. The result function reads foundFolders when it is called, not when it is
            // made.
            finder = std::make_shared<ListedFolders>();
            return std::make_pair(std::static_pointer_cast<FolderFinder>(finder),
                                  std::function<int32_t()>([this] { return foundFolders; }));
        };
        setup.metastock.runFinder = DDSSetupWiring::runFolderSearch;
        hooks.deleteSampleCharts = [this](QWidget *) { calls << u"delete samples"_qs; };
        hooks.openLink = [this](const QString &address) { calls << u"open "_qs + address; };
        hooks.copyText = [this](const QString &text) { calls << u"copy "_qs + text; };
        hooks.notify = [this](const QString &title, const QString &) { calls << u"notice "_qs + title; };
        auto wizard = std::make_unique<frmWizard>(hooks);
        wizard->show();
        return wizard;
    }

    static void next(frmWizard &wizard) { wizard.button(frmWizard::kNext)->click(); }
    // From the welcome page to the page of the option.
    static void choose(frmWizard &wizard, int option)
    {
        // The first click leaves the welcome page. The second works only because of the tick
        // between them, as Next is disabled on the choice page while nothing is ticked.
        next(wizard);
        wizard.option(option)->click();
        next(wizard);
    }

    TestEnvironment env;
    TestDatabase t;
    QTemporaryDir folder;   // exists; whether it "holds data" is withData's say
    int32_t inUse = 0;
    bool rescanDue = false;
    bool rowsExist = false;
    QMap<int32_t, QString> roots;
    QStringList withData;
    QString chosen;
    QStringList calls;
    std::shared_ptr<ListedFolders> finder;
    int32_t foundFolders = 0;
};

} // namespace

TEST_F(frmWizardTest, ButtonsFollowThePageAndWhatItHolds)
{
    const QString existing = folder.path() + u'/';
    struct Case
    {
        const char *name;
        std::function<void(frmWizardTest &, frmWizard &)> steps;
        int32_t state;
        bool back, next, finish;
    };
    // The state is the number of the page shown: options 0, 1, 2, 3, 4 and 5 lead to 2, 3, 4, 6, 5
    // and 7. Where finish is true, Finish takes the place of Next, so just one of the two is
    // visible.
    const std::vector<Case> cases = {
        {"welcome", [](frmWizardTest &, frmWizard &) {}, 0, false, true, false},
        {"choice, nothing ticked", [](frmWizardTest &, frmWizard &w) { next(w); }, 1, true, false, false},
        {"choice ticked", [](frmWizardTest &, frmWizard &w) { next(w); w.option(2)->click(); }, 1, true, true, false},
        {"downloaded data", [](frmWizardTest &, frmWizard &w) { choose(w, 0); }, 2, true, true, false},
        {"MetaStock, empty box, no folders", [](frmWizardTest &, frmWizard &w) { choose(w, 1); }, 3, true, false, false},
        {"MetaStock, existing folder", [existing](frmWizardTest &, frmWizard &w) {
             choose(w, 1);
             w.metaDirBox()->setText(existing);
         }, 3, true, true, false},
        {"MetaStock, missing folder", [](frmWizardTest &, frmWizard &w) {
             choose(w, 1);
             w.metaDirBox()->setText(u"/no/such/folder/"_qs);
         }, 3, true, false, false},
        {"MetaStock, failing check stays", [existing](frmWizardTest &, frmWizard &w) {
             choose(w, 1);
             w.metaDirBox()->setText(existing);
             next(w);
         }, 3, true, true, false},
        {"TC2000", [](frmWizardTest &, frmWizard &w) { choose(w, 2); }, 4, true, true, false},
        {"AmiBroker goes to the samples page", [](frmWizardTest &, frmWizard &w) { choose(w, 3); }, 6, true, true, false},
        {"text files, nothing chosen", [](frmWizardTest &, frmWizard &w) { choose(w, 4); }, 5, true, false, false},
        {"text files, folder and format", [existing](frmWizardTest &, frmWizard &w) {
             choose(w, 4);
             w.textFileFolderBox()->setText(existing);
             w.dataFormatCombo()->setCurrentIndex(0);
         }, 5, true, true, false},
        {"other software", [](frmWizardTest &, frmWizard &w) { choose(w, 5); }, 7, true, false, true},
        {"complete", [](frmWizardTest &, frmWizard &w) {
             choose(w, 3);
             next(w);
         }, 11, true, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        // A new wizard for each case, so that no choice carries over. withData stays empty in this
        // test, so no folder can pass the check.
        auto wizard = open();
        c.steps(*this, *wizard);
        EXPECT_EQ(wizard->state(), c.state);
        EXPECT_EQ(wizard->button(frmWizard::kBack)->isEnabled(), c.back);
        EXPECT_EQ(wizard->button(frmWizard::kNext)->isEnabled(), c.next);
        EXPECT_EQ(wizard->button(frmWizard::kNext)->isVisible(), !c.finish);
        EXPECT_EQ(wizard->button(frmWizard::kFinish)->isVisible(), c.finish);
    }
    // The failing check was told once and stored nothing.
    EXPECT_FALSE(roots.contains(1));
}

TEST_F(frmWizardTest, FailedFolderCheckIsToldOnceThenTheOldRootStays)
{
    roots[1] = u"/old/"_qs;
    const QString existing = folder.path() + u'/';
    auto wizard = open();
    choose(*wizard, 1);
    EXPECT_EQ(wizard->metaDirBox()->text(), u"/old/"_qs);
    wizard->metaDirBox()->setText(existing);
    // The box differs from the stored root, so the folder is checked; it holds no data, and the
    // page stays with a notice.
    next(*wizard);
    EXPECT_EQ(wizard->state(), 3);
    EXPECT_EQ(calls, QStringList{u"notice No Metastock Data"_qs});
    // The same folder a second time: Next now goes on to page 6, but the refused folder is not
    // stored.
    next(*wizard);
    EXPECT_EQ(wizard->state(), 6);
    EXPECT_EQ(roots[1], u"/old/"_qs);
}

// The MetaStock page's Find, run to its end with the busy guard installed as the program
// installs it, says what it found: the status window closing itself is no cancel.
TEST_F(frmWizardTest, FindThatRunsToItsEndSaysWhatItFound)
{
    BusyGuard::install();
    const std::pair<int32_t, QString> cases[] = {{1, u"notice Metastock Find"_qs},
                                                 {0, u"notice No Metastock Data Found"_qs}};
    for (const auto &[found, notice] : cases) {
        SCOPED_TRACE(found);
        calls.clear();
        // Set before the click, because the search asks for it through the hook while it runs.
        foundFolders = found;
        auto wizard = open();
        choose(*wizard, 1);
        userClick(wizard->findButton());
        ASSERT_NE(finder, nullptr);
        EXPECT_EQ(finder->checked, 3);
        // The notice is the only line logged, so a search by itself stores no folder and sends no
        // refresh.
        EXPECT_EQ(calls, QStringList{notice});
    }
}

TEST_F(frmWizardTest, StateOneTicksTheSourceInUseAndBackKeepsTheChoice)
{
    // Source 3 belongs to option 3, so that option is ticked when the choice page is first shown.
    inUse = 3;
    auto wizard = open();
    EXPECT_EQ(wizard->titleLabel()->text(), u"Welcome"_qs);
    next(*wizard);
    EXPECT_TRUE(wizard->option(3)->isChecked());
    wizard->option(4)->click();
    // Coming back to the choice page must not tick the source in use again, or the user's option 4
    // would be lost.
    wizard->button(frmWizard::kBack)->click();
    next(*wizard);
    EXPECT_TRUE(wizard->option(4)->isChecked());
    EXPECT_FALSE(wizard->option(3)->isChecked());
}

TEST_F(frmWizardTest, MetaStockPathStoresOnEveryPassingCheckAndFinishRefreshesOnce)
{
    const QString existing = folder.path() + u'/';
    // The folder passes the check and is stored already, so any later store line comes from the
    // wizard and not from a difference between box and root.
    withData << existing;
    roots[1] = existing;
    rescanDue = true;
    auto wizard = open();
    choose(*wizard, 1);
    // An unchanged box is neither checked nor stored.
    next(*wizard);
    EXPECT_EQ(wizard->state(), 6);
    EXPECT_TRUE(calls.isEmpty());
    wizard->button(frmWizard::kBack)->click();
    // Typed again: stored even though it equals the stored folder, and no refresh is sent.
    wizard->metaDirBox()->setText(folder.path());
    // The typed path has no trailing slash. The wizard adds it before the check, since withData
    // knows only the form with the slash, and stores that form.
    next(*wizard);
    EXPECT_EQ(calls, QStringList{u"store 1 "_qs + existing});
    calls.clear();
    next(*wizard);
    EXPECT_EQ(wizard->state(), 11);
    wizard->button(frmWizard::kFinish)->click();
    // The new source is set before the rescan, the reopening and the refreshes, so that these work
    // on it; each of them comes once.
    EXPECT_EQ(calls, (QStringList{u"set 1"_qs, u"delete samples"_qs, u"rescan"_qs, u"reopen"_qs, u"refresh 1"_qs,
                                  u"refresh windows"_qs}));
    EXPECT_FALSE(wizard->isVisible());
}

// TC2000 and AmiBroker cannot be opened on this system: their choices and the TC2000 page say
// so; the others carry no such note.
TEST_F(frmWizardTest, SourcesThatCannotOpenHereSaySo)
{
    auto wizard = open();
    next(*wizard);
    const QString mark = u"(not available on this system)"_qs;
    for (int option = 0; option <= 4; ++option) {
        SCOPED_TRACE(option);
        // Options 2 and 3 are TC2000 and AmiBroker; the tool tip goes with the mark and is empty
        // for the other choices.
        const bool unavailable = option == 2 || option == 3;
        EXPECT_EQ(wizard->option(option)->text().contains(mark), unavailable) << wizard->option(option)->text().toStdString();
        EXPECT_EQ(wizard->option(option)->toolTip().isEmpty(), !unavailable);
    }
    wizard->option(2)->click();
    next(*wizard);
    auto *note = wizard->findChild<QLabel *>(u"lblUnavailable"_qs);
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains(u"TC2000 cannot be opened on this system"_qs));
}

TEST_F(frmWizardTest, TextAndTC2000PagesStoreOnNextOnly)
{
    const QString existing = folder.path();
    // execute() gives back an error, so false means that it worked. The 2 is there to show at the
    // end that the wizard leaves this field alone.
    ASSERT_FALSE(t.db()->execute(u"UPDATE Options SET nTC2000Type = 2"_qs));
    auto wizard = open();
    choose(*wizard, 4);
    wizard->textFileFolderBox()->setText(existing);
    wizard->dataFormatCombo()->setCurrentIndex(wizard->dataFormatCombo()->findEntryData(2));
    // Filling in the page writes nothing yet; Next stores the path, with a trailing slash added.
    EXPECT_EQ(t.scalar(u"SELECT sTEXTPath FROM Options"_qs).toString(), QString());
    next(*wizard);
    EXPECT_EQ(t.scalar(u"SELECT sTEXTPath FROM Options"_qs).toString(), existing + u'/');
    // The chosen format, id 2, is stored as the file name that formatFileName gives for it.
    EXPECT_EQ(t.scalar(u"SELECT sTEXTDataFormat FROM Options"_qs).toString(), u"Daily.def"_qs);

    // The second wizard is built before the assignment destroys the first; both work on the same
    // database.
    wizard = open();
    choose(*wizard, 2);
    ASSERT_GT(wizard->tc2000List()->count(), 0);
    wizard->selectAllButton()->click();
    next(*wizard);
    // After Select All and Next no portfolio type is left out.
    EXPECT_EQ(t.scalar(u"SELECT COUNT(*) FROM TC2000PortfolioTypes WHERE bInclude = FALSE"_qs).toInt(), 0);
    // The wizard has no stocks / funds choice and leaves the stored one.
    EXPECT_EQ(t.scalar(u"SELECT nTC2000Type FROM Options"_qs).toInt(), 2);
}

TEST_F(frmWizardTest, OtherSoftwareLinkOpensAndCopies)
{
    // A mail address gets mailto: in front so that it can be opened as a link; an address that has
    // a scheme already stays as it is.
    EXPECT_EQ(frmWizard::linkAddress(u"help@corvane.example"_qs), u"mailto:help@corvane.example"_qs);
    EXPECT_EQ(frmWizard::linkAddress(u"http://www.corvane.example/cvn/DataExisting.htm"_qs),
              u"http://www.corvane.example/cvn/DataExisting.htm"_qs);
    auto wizard = open();
    choose(*wizard, 5);
    ASSERT_TRUE(wizard->linkLabel()->isVisible());
    wizard->copyButton()->click();
    // Copying hands over the whole web address and then tells the user so; the link is not opened
    // by it.
    EXPECT_EQ(calls, (QStringList{u"copy http://www.corvane.example/cvn/DataExisting.htm"_qs,
                                  u"notice Copy Web Address"_qs}));
}

TEST_F(frmWizardTest, SourceOfEachOption)
{
    // Options and sources have the same number except option 0, which is source 5. Option 5 and no
    // option (-1) both give source 0, so 0 has no way back: optionOfSource(0) is -1, and the
    // reverse is checked for options 0 to 4 only.
    const std::vector<std::pair<int32_t, int32_t>> rows{{-1, 0}, {0, 5}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 0}};
    for (const auto &[option, source] : rows) {
        EXPECT_EQ(frmWizard::sourceOfOption(option), source) << option;
        if (option >= 0 && option <= 4) {
            EXPECT_EQ(frmWizard::optionOfSource(source), option);
        }
    }
    EXPECT_EQ(frmWizard::optionOfSource(0), -1);
}
