/*
 * Runs the portfolio window's commands as a user would, through menu choices, clicks and keys, and
 * checks what they leave in the tree, the list files, the data folders and the profile. A command
 * that opens a modal dialog does not return until that dialog closes, so the code that fills or
 * rejects the dialog is registered with whenModal just before the command. Program and browser
 * launches, file prompts and message boxes go to handlers, so nothing outside the test is started
 * and the texts can be compared. Settings and files are prepared before openWindow, and results
 * are often read back with a fresh reader to prove that they reached the disk.
 */
#include "downloader/app/ui/CDlgAddGroup.h"
#include "downloader/app/ui/CDlgApplyChanges.h"
#include "downloader/app/ui/CDlgAddSymbolList.h"
#include "downloader/app/ui/CDlgDataFolders.h"
#include "downloader/app/ui/CDlgFindSymbol.h"
#include "downloader/app/ui/CDlgOptions.h"
#include "downloader/app/ui/CDlgTipOfTheDay.h"
#include "downloader/app/ui/CDlgURLSettings.h"
#include "downloader/app/ui/CPortfolioTree.h"
#include "downloader/app/ui/Launcher.h"
#include "downloader/engine/ServiceHosts.h"
#include "downloader/engine/ui/CDlgGetQuotes.h"
#include "downloader/quotefiles/ui/CDlgMS2ASCII.h"
#include "downloader/quotefiles/ui/CDlgMakeSplit.h"
#include "downloader/quotefiles/ui/CDlgTestSecurities.h"
#include "downloader/quotefiles/TextHelpers.h"

#include "tests/downloader/app/ui/PortfolioFixture.h"
#include "tests/downloader/app/ui/SharedTextFiles.h"
#include "tests/downloader/engine/LoopbackServer.h"
#include "tests/support/FixedClock.h"
#include "tests/support/MenuChoice.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/WhenModal.h"
#include "tests/support/UserInput.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
#include <QUrl>

#include <unistd.h>

namespace {

// Adds to the portfolio fixture a record of what the window tries to launch, and helpers that
// answer dialogs and build a small portfolio with real data files.
class CDlgPortfolioWindowsTest : public PortfolioFixture
{
protected:
    void SetUp() override
    {
        PortfolioFixture::SetUp();
        Launcher::SetHandler([this](const Launcher::Launch &launch) {
            // Target and arguments are joined with a space even when there are no arguments, so a
            // recorded web page ends in a space. Returning true tells the caller that the launch
            // worked.
            launches << launch.target + u' ' + launch.arguments.join(u' ');
            return true;
        });
    }
    void TearDown() override
    {
        // Both handlers are static and may capture this fixture, so they are removed before it
        // goes away. Tests that set a file handler rely on this and do not remove it themselves.
        Launcher::SetHandler(nullptr);
        UiPrompts::SetFileHandler(nullptr);
        PortfolioFixture::TearDown();
    }
    // Fills the next modal dialog's line edits in order and presses OK.
    // Messages are recorded and answered Yes; Microsoft of the Dow list is selected. Its list node.
    QTreeWidgetItem *selectMicrosoftAnsweringYes(CDlgPortfolio &window)
    {
        // The answer is set before the selection, so a message that the selection itself brings up
        // is answered as well. The item chosen is simply the first security of the first list,
        // which in a portfolio from writeThreeSecurities is ALPH.
        answerMessages(QMessageBox::Yes);
        QTreeWidgetItem *dow = window.Tree()->topLevelItem(0)->child(0);
        window.Tree()->setCurrentItem(dow->child(0));
        return dow;
    }
    // Has to be called before the command that opens the dialog. The texts are captured by value
    // because the lambda runs after this function has returned. Surplus texts or edits are
    // ignored, so a single text changes the first field and leaves the others as they were.
    static void fillNextDialog(const QStringList &texts)
    {
        whenModal([texts](QWidget *modal) {
            const QList<QLineEdit *> edits = modal->findChildren<QLineEdit *>();
            for (qsizetype i = 0; i < texts.size() && i < edits.size(); ++i)
                edits.at(i)->setText(texts.at(i));
            // OK goes through the dialog's own accept, so its checks on the input run as they do
            // for a user.
            static_cast<QDialog *>(modal)->accept();
            // A refused OK leaves the dialog open: close it so the test goes on.
            if (modal->isVisible())
                static_cast<QDialog *>(modal)->reject();
        });
    }
    // A portfolio whose one list, in a folder of its own below folder, names ALPH, BRVO and CHRL,
    // each with a day in its MetaStock folder and text files named by nameTemplate. The text files.
    static QStringList writeThreeSecurities(const QString &folder, const QString &nameTemplate, const QString &portfolio)
    {
        QDir().mkpath(folder);
        const CTextFormat format = SharedTextFiles::Format(nameTemplate);
        EXPECT_TRUE(format.Save(folder + u"/format.cfg"_qs));
        // The window learns the text file names from this format file, so the profile has to point
        // to it before a command works on the text files.
        TickhaulProfile::WriteProfileString(u"DownloadOptions"_qs, u"m_strOutputFormatFile"_qs, folder + u"/format.cfg"_qs);
        const QStringList symbols{u"ALPH"_qs, u"BRVO"_qs, u"CHRL"_qs};
        TickhaulApp::CSymbolList list;
        list.SetMetaStockFolder(folder + u"/ms"_qs);
        list.SetAsciiFolder(folder + u"/text"_qs);
        for (const QString &symbol : symbols) {
            writeRecords(folder + u"/ms"_qs, symbol, symbol + u" Inc"_qs, {{20240510, 10.0f}});
            list.m_arrNames << symbol + u" Inc"_qs;
        }
        // The three arrays of a list run in parallel; names were added one by one in the loop, in
        // the order of symbols, so position i is the same security in all of them.
        list.m_arrSymbols = list.m_arrDownloadSymbols = symbols;
        QDir().mkpath(folder + u"/lists"_qs);
        EXPECT_TRUE(list.Write(folder + u"/lists/usa.tkh"_qs));
        QFile file(portfolio);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // Opening for writing empties the file first, so a portfolio the fixture had put at this
        // path is replaced. The tab puts the list one level below the group USA.
        file.write(QByteArray("TKH Portfolio file\r\n0;USA;US groups\r\n\t1;") + folder.toUtf8() + "/lists/usa.tkh;usa\r\n");
        return SharedTextFiles::Write(format, folder + u"/text"_qs, folder + u"/lists/usa.tkh"_qs, symbols);
    }
    // One entry for each launch asked for, in the order of the requests.
    QStringList launches;
};

// One long session in which the steps build on each other: the group added first gets the lists,
// is renamed, loses a list and is then saved and loaded again.
TEST_F(CDlgPortfolioWindowsTest, GroupsAndListsAreAddedRenamedDeletedAndSaved)
{
    auto window = openWindow();
    CPortfolioTree *tree = window->Tree();
    tree->setCurrentItem(tree->topLevelItem(0));

    // An empty group name is refused; the dialog stays until a name is given.
    fillNextDialog({QString(), u"nothing"_qs});
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdAddGroup));
    EXPECT_EQ(messages, QStringList{u"Enter a group name!"_qs});
    EXPECT_EQ(tree->topLevelItem(0)->childCount(), 2);
    // Cancelled or not, the portfolio counts as changed.
    EXPECT_TRUE(window->Action(CDlgPortfolio::IdSave)->isEnabled());

    fillNextDialog({u"Europe"_qs, u"EU lists"_qs});
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdAddRootGroup));
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    QTreeWidgetItem *europe = tree->topLevelItem(2);
    EXPECT_EQ(europe->text(0), u"Europe"_qs);
    // The new group becomes the current item, and the symbol list command that follows adds to the
    // current group.
    EXPECT_EQ(tree->currentItem(), europe);

    // Two files chosen at once give two list nodes with their securities.
    UiPrompts::SetFileHandler([this](QWidget *, const QString &, const QString &, const QString &, bool) {
        // Several chosen files come back as one string with semicolons between the paths.
        return file(u"Dow.tkh"_qs) + u';' + file(u"Tech.tkh"_qs);
    });
    whenModal([](QWidget *modal) {
        auto *dialog = qobject_cast<CDlgAddSymbolList *>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), u"Add a Symbol List to the Group \"Europe\""_qs);
        // Browse asks the file handler above and puts its answer into the dialog, so accept finds
        // both paths.
        ASSERT_TRUE(userClick(dialog, u"B&rowse..."_qs));
        dialog->accept();
    });
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdAddSymbolList));
    ASSERT_EQ(europe->childCount(), 2);
    EXPECT_EQ(europe->child(1)->text(0), u"Tech.tkh"_qs);
    EXPECT_EQ(europe->child(1)->child(0)->text(0), u"Apple (AAPL)"_qs);

    // Rename renames the group in its dialog.
    tree->setCurrentItem(europe);
    // Only the first field, the name, is given. The description stays "EU lists", which the
    // reloaded portfolio shows further down.
    fillNextDialog({u"Euro"_qs});
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdRename));
    EXPECT_EQ(europe->text(0), u"Euro"_qs);

    // Deleting a list node asks first and touches no file.
    messages.clear();
    tree->setCurrentItem(europe->child(0));
    answerMessages(QMessageBox::Yes);
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdDelete));
    // value(0) gives an empty string when there is no message, so a missing question fails the
    // comparison and does not crash the test.
    EXPECT_EQ(messages.value(0), u"Are you sure that you want to delete the symbol list \"Dow.tkh\""_qs);
    EXPECT_EQ(europe->childCount(), 1);
    EXPECT_TRUE(QFile::exists(file(u"Dow.tkh"_qs)));

    // Save As adds ".pfl" to a bare name, also in a folder whose name has a dot; the saved file
    // reloads to the same tree.
    ASSERT_TRUE(QDir().mkpath(file(u"j.doe"_qs)));
    UiPrompts::SetFileHandler([this](QWidget *, const QString &title, const QString &, const QString &, bool save) {
        EXPECT_TRUE(save);
        EXPECT_EQ(title, u"Enter a new file name!"_qs);
        return file(u"j.doe/report"_qs);
    });
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdSaveAs));
    EXPECT_EQ(window->PortfolioFile(), file(u"j.doe/report.pfl"_qs));
    // A successful save clears the changed state, which greys the Save command.
    EXPECT_FALSE(window->Action(CDlgPortfolio::IdSave)->isEnabled());
    CPortfolioTree reloaded;
    ASSERT_TRUE(reloaded.LoadPortfolio(file(u"j.doe/report.pfl"_qs)));
    ASSERT_EQ(reloaded.topLevelItemCount(), 3);
    EXPECT_EQ(reloaded.topLevelItem(2)->text(0), u"Euro"_qs);
    EXPECT_EQ(reloaded.topLevelItem(2)->child(0)->text(0), u"Tech.tkh"_qs);
    EXPECT_EQ(CPortfolioTree::ItemData(reloaded.topLevelItem(2))->description, u"EU lists"_qs);

    // New Portfolio empties the tree; Save then asks for a name.
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdNewPortfolio));
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(window->PortfolioFile(), u"Untitled"_qs);
}

// Deleting a security takes effect at once in the list file and the data folder, with no saving of
// the portfolio. The list is read from disk again, so the check does not rest on the tree.
TEST_F(CDlgPortfolioWindowsTest, DeletingASecurityRemovesItFromListAndFolder)
{
    auto window = openWindow();
    QTreeWidgetItem *dow = selectMicrosoftAnsweringYes(*window);
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdDelete));
    EXPECT_EQ(dow->childCount(), 1);
    TickhaulApp::CSymbolList list;
    ASSERT_TRUE(list.Read(file(u"Dow.tkh"_qs), true, false));
    EXPECT_EQ(list.m_arrSymbols, QStringList{u"IBM"_qs});
    // The security's data leave its folder; the portfolio file itself is unchanged.
    CMetaStockReader reader;
    // A negative result means that the folder could not be opened; without this check the missing
    // symbol below could have the wrong reason.
    ASSERT_GE(reader.OpenDirectory(file(u"ms/USA"_qs)), 0);
    EXPECT_FALSE(reader.HasSymbol(u"MSFT"_qs));
    EXPECT_FALSE(window->Action(CDlgPortfolio::IdSave)->isEnabled());
}

// A security whose folder another writer keeps busy past the wait is not deleted at all: the user
// is told which folder and process held it, and list, tree and folder keep it.
TEST_F(CDlgPortfolioWindowsTest, ADeleteAnotherWriterKeepsOutSaysWhoAndDeletesNothing)
{
    auto window = openWindow();
    QTreeWidgetItem *dow = selectMicrosoftAnsweringYes(*window);
    const QString folder = file(u"ms/USA"_qs);

    // A download that holds on to the folder while the delete runs. The test goes on only when it
    // has got that far; otherwise the delete would find the folder free.
    HeldMsftDownload download(folder);
    ASSERT_TRUE(download.Reached());
    {
        // Shortens the wait for the busy folder to 200 milliseconds for this block, so the delete
        // gives up soon.
        const LockWaitFor brief(std::chrono::milliseconds(200));
        messages.clear();
        ASSERT_TRUE(userChooseMenu(window->findChild<QMenuBar *>(), {u"&Portfolio"_qs, u"&Delete"_qs}));
    }
    // The held download is let finish and has to end with 0, so the refused delete did not disturb
    // it.
    EXPECT_EQ(download.Release(), 0);
    // The first message is the question whether to delete, the second the refusal.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_TRUE(messages.at(1).contains(QDir::toNativeSeparators(folder))) << messages.at(1).toStdString();
    // The download runs inside the test's own process, so the process named has to be this one.
    EXPECT_TRUE(messages.at(1).contains(u"process %1"_qs.arg(::getpid()))) << messages.at(1).toStdString();
    ASSERT_EQ(dow->childCount(), 2);
    EXPECT_EQ(dow->child(0)->text(0), u"Microsoft (MSFT)"_qs);
    TickhaulApp::CSymbolList list;
    ASSERT_TRUE(list.Read(file(u"Dow.tkh"_qs), true, false));
    EXPECT_EQ(list.m_arrSymbols, (QStringList{u"MSFT"_qs, u"IBM"_qs}));
    CMetaStockReader reader;
    ASSERT_GE(reader.OpenDirectory(folder), 0);
    EXPECT_TRUE(reader.HasSymbol(u"MSFT"_qs));
}

// Delete takes the security's data with it: its records, its own text files with their last-date
// files, and only its lines of the files it shares with other securities (one for all, one per
// list, one per day); the question names them.
TEST_F(CDlgPortfolioWindowsTest, DeletingASecurityTakesItsTextDataAndOnlyIts)
{
    int index = 0;
    // The template decides how the data are spread: a file per symbol, one file for all, one per
    // list, or one per day.
    for (const char *nameTemplate : {"<SYMBOL>.txt", "ALL.txt", "<DLLIST>.txt", "<DATE>.txt"}) {
        SCOPED_TRACE(nameTemplate);
        // A folder of its own for each pass keeps the files of one template out of the next, while
        // main.pfl is written anew to point to it.
        const QString folder = file(u"case%1"_qs.arg(++index));
        const QStringList files = writeThreeSecurities(folder, QString::fromLatin1(nameTemplate), file(u"main.pfl"_qs));
        // Three files mean one for each of the three symbols. Fewer are shared, and more than one
        // shared file means a file per day.
        const bool own = files.size() == 3;
        const bool perDay = !own && files.size() > 1;
        auto window = openWindow();
        QTreeWidgetItem *usa = selectMicrosoftAnsweringYes(*window);
        // The middle one of the three is deleted, so a cut that takes too much on either side
        // would show in ALPH or CHRL.
        window->Tree()->setCurrentItem(usa->child(1));
        ASSERT_EQ(usa->child(1)->text(0), u"BRVO Inc (BRVO)"_qs);
        messages.clear();
        ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdDelete));
        const QString brvo = folder + u"/text/BRVO.TXT"_qs;
        // The whole question is compared: it names the MetaStock folder and then either the
        // security's own text file or the shared files that lose its lines.
        EXPECT_EQ(messages, QStringList{u"Are you sure that you want to delete the symbol \"BRVO Inc (BRVO)\"\n\nThis also "
                                        "deletes:\nBRVO: its records in the MetaStock folder "_qs + folder + u"/ms; "_qs
                                        + (own ? u"its text file "_qs + brvo
                                               : u"its lines in "_qs + SharedTextFiles::Named(files)
                                                     + u" of several securities"_qs)});
        EXPECT_EQ(usa->childCount(), 2);
        TickhaulApp::CSymbolList list;
        ASSERT_TRUE(list.Read(folder + u"/lists/usa.tkh"_qs, true, false));
        EXPECT_EQ(list.m_arrSymbols, (QStringList{u"ALPH"_qs, u"CHRL"_qs}));
        CMetaStockReader reader;
        ASSERT_GE(reader.OpenDirectory(folder + u"/ms"_qs), 0);
        EXPECT_FALSE(reader.HasSymbol(u"BRVO"_qs));
        EXPECT_TRUE(reader.HasSymbol(u"ALPH"_qs));
        if (own) {
            EXPECT_FALSE(QFile::exists(brvo));
            EXPECT_FALSE(QFile::exists(SharedTextFiles::LastDateFile(brvo)));
            EXPECT_TRUE(QFile::exists(folder + u"/text/ALPH.TXT"_qs));
            EXPECT_TRUE(QFile::exists(SharedTextFiles::LastDateFile(folder + u"/text/ALPH.TXT"_qs)));
        } else {
            // In shared files the lines of ALPH and CHRL have to be left complete, for each day
            // when there is a file per day.
            EXPECT_EQ(SharedTextFiles::SymbolsIn(files), SharedTextFiles::Holding(files, {u"ALPH"_qs, u"CHRL"_qs}, perDay));
        }
    }
}

// A list that cannot be written is found out before anything changes: the security keeps its
// records and its text file, and the window says why.
TEST_F(CDlgPortfolioWindowsTest, ADeleteWhoseListCannotBeWrittenChangesNothing)
{
    const QString folder = file(u"readonly"_qs);
    const QStringList files = writeThreeSecurities(folder, u"<SYMBOL>.txt"_qs, file(u"main.pfl"_qs));
    // Taken before the delete, so that the text files can be compared with their real earlier
    // content.
    const auto before = SharedTextFiles::SymbolsIn(files);
    auto window = openWindow();
    QTreeWidgetItem *usa = selectMicrosoftAnsweringYes(*window);
    window->Tree()->setCurrentItem(usa->child(1));
    {
        // The lists folder is read-only for this block alone; the checks after it run with normal
        // rights again. Where the folder cannot be made read-only the test is skipped, as the
        // delete would then succeed.
        ReadOnlyFolder readOnly(folder + u"/lists"_qs);
        if (!readOnly.ReadOnly())
            GTEST_SKIP() << readOnly.Reason().toStdString();
        messages.clear();
        ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdDelete));
    }
    // The question comes first and the reason for the failure second.
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages.at(1), u"Failed to delete the security \"BRVO Inc (BRVO)\": The symbol list "_qs + folder
                                  + u"/lists/usa.tkh (it is read-only) cannot be written.\nThe security was not deleted."_qs);
    EXPECT_EQ(usa->childCount(), 3);
    CMetaStockReader reader;
    ASSERT_GE(reader.OpenDirectory(folder + u"/ms"_qs), 0);
    EXPECT_TRUE(reader.HasSymbol(u"BRVO"_qs));
    EXPECT_EQ(SharedTextFiles::SymbolsIn(files), before);
    EXPECT_TRUE(QFile::exists(SharedTextFiles::LastDateFile(folder + u"/text/BRVO.TXT"_qs)));
}

// A deleted security does not itself count as a change to the portfolio, but the delete must not
// wipe out the changed state that an added group has already set.
TEST_F(CDlgPortfolioWindowsTest, DeletingASecurityKeepsEarlierUnsavedTreeChanges)
{
    auto window = openWindow();
    CPortfolioTree *tree = window->Tree();
    tree->setCurrentItem(tree->topLevelItem(0));
    fillNextDialog({u"Europe"_qs, u"EU lists"_qs});
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdAddRootGroup));
    ASSERT_EQ(tree->topLevelItemCount(), 3);
    ASSERT_TRUE(window->Action(CDlgPortfolio::IdSave)->isEnabled());

    // Yes answers the delete question and, later, the question about saving when the window
    // closes.
    answerMessages(QMessageBox::Yes);
    QTreeWidgetItem *dow = tree->topLevelItem(0)->child(0);
    tree->setCurrentItem(dow->child(0));
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdDelete));
    ASSERT_EQ(dow->childCount(), 1);
    // The new group is still unsaved: Save stays, and leaving asks about it and writes it on Yes.
    EXPECT_TRUE(window->Action(CDlgPortfolio::IdSave)->isEnabled());
    messages.clear();
    window->close();
    EXPECT_TRUE(messages.contains(u"Do you want to save the changes you made to the portfolio file?"_qs)) << messages.join(u'|').toStdString();
    // The file is read again because only that proves that closing wrote the new group.
    CPortfolioTree reloaded;
    ASSERT_TRUE(reloaded.LoadPortfolio(file(u"main.pfl"_qs)));
    ASSERT_EQ(reloaded.topLevelItemCount(), 3);
    EXPECT_EQ(reloaded.topLevelItem(2)->text(0), u"Europe"_qs);
}

// Selecting a list node whose file is missing reports it and opens the dialog for another file;
// the node then takes the new name and its securities.
TEST_F(CDlgPortfolioWindowsTest, MissingListIsRepairedFromTheTree)
{
    auto window = openWindow();
    QTreeWidgetItem *missing = window->Tree()->topLevelItem(1)->child(0);
    UiPrompts::SetFileHandler([this](QWidget *, const QString &, const QString &, const QString &, bool) {
        return file(u"Tech.tkh"_qs);
    });
    // The dialog may open only after setCurrentItem has returned, so the test waits for this flag
    // with the event loop running.
    bool asked = false;
    whenModal([&asked](QWidget *modal) {
        auto *dialog = qobject_cast<CDlgAddSymbolList *>(modal);
        ASSERT_NE(dialog, nullptr);
        asked = true;
        ASSERT_TRUE(userClick(dialog, u"B&rowse..."_qs));
        dialog->accept();
    });
    window->Tree()->setCurrentItem(missing);
    EXPECT_TRUE(waitUntil([&asked] { return asked; }));
    EXPECT_EQ(messages.value(0), u"The symbol list \""_qs + file(u"none.tkh"_qs) + u"\" does not exist! Enter a valid file name!"_qs);
    EXPECT_EQ(missing->text(0), u"Tech.tkh"_qs);
    // The securities of the new file were read, not just its name taken over.
    ASSERT_EQ(missing->childCount(), 1);
    EXPECT_TRUE(window->Action(CDlgPortfolio::IdSave)->isEnabled());
}

// The find window is not modal: the menu choice returns while it is open, and it is then used side
// by side with the main window.
TEST_F(CDlgPortfolioWindowsTest, FindSymbolSelectsMatchesAndSaysWhenNoneIs)
{
    auto window = openWindow();
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdFindSymbol));
    auto *find = window->findChild<CDlgFindSymbol *>();
    ASSERT_NE(find, nullptr);
    ASSERT_TRUE(find->isVisible());
    // Typed in small letters, yet it finds AAPL, so the default search ignores case.
    find->searchEdit()->setText(u"aapl"_qs);
    ASSERT_TRUE(userClick(find, u"&Find next"_qs));
    EXPECT_EQ(window->Tree()->currentItem()->text(0), u"Apple (AAPL)"_qs);
    EXPECT_TRUE(window->StatusText().startsWith(u"Found in: "_qs));
    messages.clear();
    find->searchEdit()->setText(u"XYZ"_qs);
    ASSERT_TRUE(userClick(find, u"&Find next"_qs));
    EXPECT_EQ(messages, QStringList{u"Symbol not found!"_qs});
    // A search without a hit leaves the selection where it was.
    EXPECT_EQ(window->Tree()->currentItem()->text(0), u"Apple (AAPL)"_qs);

    // Nothing typed finds nothing, whole words or not, and the search ends; after another text
    // it starts again from the first root item, whose name begins with a letter.
    for (const bool exact : {true, false}) {
        SCOPED_TRACE(exact);
        messages.clear();
        userCheck(find->exactMatch(), exact);
        // The unknown text comes first and the empty one second, so each pass gives the same
        // message twice and the selection does not move.
        for (const QString &text : {u"XYZ"_qs, QString()}) {
            find->searchEdit()->setText(text);
            ASSERT_TRUE(userClick(find, u"&Find next"_qs));
        }
        EXPECT_EQ(messages, (QStringList{u"Symbol not found!"_qs, u"Symbol not found!"_qs}));
        EXPECT_EQ(window->Tree()->currentItem()->text(0), u"Apple (AAPL)"_qs);
    }
}

// Switches from a folder per list to one folder for all, which has to reach three places: the
// profile, the heading line of the portfolio file and the folders of the securities in the tree.
TEST_F(CDlgPortfolioWindowsTest, DataFoldersStoreTheChoiceAndRewriteThePortfolio)
{
    auto window = openWindow();
    whenModal([this](QWidget *modal) {
        auto *dialog = qobject_cast<CDlgDataFolders *>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->subFoldersChoice()->isChecked());
        // The folder field can be used only with the one-folder choice, so it is checked before
        // and after the switch.
        EXPECT_FALSE(dialog->field(2)->isEnabled());
        dialog->oneFolderChoice()->setChecked(true);
        EXPECT_TRUE(dialog->field(2)->isEnabled());
        dialog->field(2)->setText(file(u"one"_qs));
        dialog->accept();
    });
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdDataFolders));
    EXPECT_EQ(TickhaulProfile::GetProfileInt(u"DownloadOptions"_qs, u"m_bStoreInOneDir"_qs, 0), 1);
    QFile portfolio(file(u"main.pfl"_qs));
    ASSERT_TRUE(portfolio.open(QIODevice::ReadOnly));
    // The first figure after the heading is the one-folder flag that was just turned on; the file
    // on disk is read, not the window's state.
    EXPECT_TRUE(portfolio.readLine().startsWith("TKH Portfolio file;1;0;"));
    // The reloaded tree keeps every security below its letter in the one folder.
    QTreeWidgetItem *microsoft = window->Tree()->topLevelItem(0)->child(0)->child(0);
    EXPECT_EQ(CPortfolioTree::ItemData(microsoft)->metaStockFolder, file(u"one/M"_qs));
}

// Pages are opened for the selected security; without one the command only says so and launches
// nothing.
TEST_F(CDlgPortfolioWindowsTest, ShowMenuOpensPagesOfTheSelectedSecurity)
{
    auto window = openWindow();
    window->Tree()->setCurrentItem(window->Tree()->topLevelItem(0));
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdChart));
    EXPECT_EQ(messages, QStringList{u"Please select a symbol in the left panel first!"_qs});
    EXPECT_TRUE(launches.isEmpty());

    window->Tree()->setCurrentItem(window->Tree()->topLevelItem(0)->child(0)->child(0));
    // The options sheet's URL page changes the news page and a custom page.
    whenModal([](QWidget *modal) {
        auto *options = qobject_cast<CDlgOptions *>(modal);
        ASSERT_NE(options, nullptr);
        auto *page = options->findChild<CDlgURLSettings *>();
        ASSERT_NE(page, nullptr);
        options->Pages()->setCurrentWidget(page);
        // What is entered here is put behind the news page's address, so only the news launch
        // below ends in &x=1.
        page->pageField(1, 1)->setText(u"&x=1"_qs);
        page->customField(1, 0)->setText(u"Quotes"_qs);
        options->accept();
    });
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdOptions));

    // The Show menu names the custom page as it drops down.
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdChart));
    EXPECT_EQ(window->Action(CDlgPortfolio::IdCustomUrl1 + 1)->text(), u"Quotes"_qs);
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdNews));
    // Both launches are compared together: the chart page is unchanged by the options, the news
    // page carries the added text. The space at the end comes from the recording handler.
    EXPECT_EQ(launches, (QStringList{u"http://finance.yahoo.com/q/bc?s=MSFT "_qs, u"http://finance.yahoo.com/q/h?s=MSFT&x=1 "_qs}));
    messages.clear();
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdCustomUrl1 + 1));
    // The second custom page was given a name but no address, so it can be chosen and then
    // explains what is missing; the number of launches stays at two.
    EXPECT_EQ(messages, QStringList{u"No URL specified. Click on Download->Options->URL Settings to specify an URL!"_qs});
    EXPECT_EQ(launches.size(), 2);
}

TEST_F(CDlgPortfolioWindowsTest, QuoteServersAreEnteredOnTheUrlPageThatTheirErrorsName)
{
    // Every host setting the program reads is on the page, empty until the user enters it.
    const QStringList keys = {u"m_strHistoryServer"_qs, u"m_strReferenceServer"_qs, u"m_strIntradayServer"_qs,
                              u"m_strDataServer"_qs,    u"m_strNseServer"_qs,       u"m_strMsnChartServer"_qs,
                              u"m_strSnapshotSite_us"_qs, u"m_strSnapshotSite_de"_qs, u"m_strSnapshotSite_uk"_qs};
    auto window = openWindow();
    QStringList shown;
    // The lambda captures by reference, which works because it runs while the test is still inside
    // userChoose below.
    whenModal([&](QWidget *modal) {
        auto *options = qobject_cast<CDlgOptions *>(modal);
        ASSERT_NE(options, nullptr);
        auto *page = options->findChild<CDlgURLSettings *>();
        ASSERT_NE(page, nullptr);
        options->Pages()->setCurrentWidget(page);
        for (const QString &key : keys) {
            // Each host field is looked up by its setting's key, so a setting without a field on
            // the page fails here with its name.
            QLineEdit *field = page->hostField(key);
            ASSERT_NE(field, nullptr) << key.toStdString();
            shown << field->text();
        }
        QLineEdit *history = page->hostField(u"m_strHistoryServer"_qs);
        history->setFocus();
        // Typed with a slash at the end, which the stored value no longer has.
        QTest::keyClicks(history, u"http://quotes.example.net/"_qs);
        options->accept();
    });
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdOptions));
    EXPECT_EQ(shown, QStringList(keys.size(), QString()));
    EXPECT_EQ(TickhaulProfile::GetProfileString(u"URLSettings"_qs, u"m_strHistoryServer"_qs), u"http://quotes.example.net"_qs);
    // The reader of the hosts sees the new value at once, without a restart.
    EXPECT_EQ(ServiceHosts::HistoryServer(), u"http://quotes.example.net"_qs);
    // A host not entered names its setting and the page.
    EXPECT_TRUE(ServiceHosts::MissingHostText(ServiceHosts::MissingSetting(ServiceHosts::NseServer()))
                    .contains(u"URLSettings/m_strNseServer is empty"_qs));
    EXPECT_TRUE(ServiceHosts::MissingHostText(u"URLSettings/m_strNseServer"_qs)
                    .contains(u"Download > Options > URL Properties"_qs));
}

// Enter in a server cell ends the cell's edit; the window stays open for the next cell, and OK
// keeps what was typed in both.
TEST_F(CDlgPortfolioWindowsTest, EnterInAServerCellEndsItsEditAndKeepsTheWindowOpen)
{
    auto window = openWindow();
    bool openAfterEnter = false;
    whenModalOf<CDlgOptions>([&openAfterEnter](CDlgOptions *options) {
        auto *page = options->findChild<CDlgURLSettings *>();
        ASSERT_NE(page, nullptr);
        // Two cells are used, so the first Enter has to leave the window usable for the second.
        const struct { const char *key, *typed; } cells[] = {{"m_strHistoryServer", "http://history.example.net"},
                                                             {"m_strIntradayServer", "http://intraday.example.net"}};
        openAfterEnter = true;
        for (const auto &cell : cells) {
            QLineEdit *field = page->hostField(QString::fromLatin1(cell.key));
            ASSERT_NE(field, nullptr);
            // The field has to be on the visible page before it can take clicks and keys.
            showPageOf(field);
            QTest::mouseClick(field, Qt::LeftButton);
            QTest::keyClicks(field, QString::fromLatin1(cell.typed));
            QTest::keyClick(field, Qt::Key_Return);
            // One failure keeps the flag false for good: the window has to be open and the cell
            // without focus after each Enter.
            openAfterEnter = openAfterEnter && options->isVisible() && !field->hasFocus();
        }
        // If Enter had closed the window there would be no OK to press, and the flag tells of it
        // after the lambda.
        if (options->isVisible()) {
            ASSERT_TRUE(userClick(options, u"OK"_qs));
        }
    });
    ASSERT_TRUE(userChooseMenu(window->findChild<QMenuBar *>(), {u"&Download"_qs, u"&Options"_qs}));
    EXPECT_TRUE(openAfterEnter);
    EXPECT_EQ(TickhaulProfile::GetProfileString(u"URLSettings"_qs, u"m_strHistoryServer"_qs), u"http://history.example.net"_qs);
    EXPECT_EQ(TickhaulProfile::GetProfileString(u"URLSettings"_qs, u"m_strIntradayServer"_qs), u"http://intraday.example.net"_qs);
}

TEST_F(CDlgPortfolioWindowsTest, ChartingProgramGetsTheDataFileAsItsOneArgument)
{
    // An empty file is enough as the program, because the launch handler records the call and
    // nothing is run. The path goes into the profile before the window opens.
    QFile program(file(u"charting"_qs));
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.close();
    TickhaulProfile::WriteProfileString(u"Options"_qs, u"Glintchart"_qs, file(u"charting"_qs));
    auto window = openWindow();
    QTreeWidgetItem *microsoft = window->Tree()->topLevelItem(0)->child(0)->child(0);
    window->Tree()->setCurrentItem(microsoft);
    // visualItemRect counts from the viewport, so the clicks go to the viewport and not to the
    // tree widget.
    const QPoint at = window->Tree()->visualItemRect(microsoft).center();
    // A single click comes before the double click, as from a real mouse; together they may cause
    // one launch only.
    QTest::mouseClick(window->Tree()->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(window->Tree()->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(launches.size(), 1);
    EXPECT_TRUE(launches.first().startsWith(file(u"charting"_qs) + u' ' + file(u"ms/USA/"_qs)));
}

// Goes from a missing tips file, where the dialog shows a notice and Next is off, to a file with
// two tips.
TEST_F(CDlgPortfolioWindowsTest, TipsCycleAndTheStartUpChoiceIsKept)
{
    auto window = openWindow();
    QString shown;
    whenModal([&shown](QWidget *modal) {
        shown = modal->findChild<QLabel *>(u"tip"_qs)->text();
        EXPECT_FALSE(qobject_cast<CDlgTipOfTheDay *>(modal)->nextButton()->isEnabled());
        static_cast<QDialog *>(modal)->reject();
    });
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdTipOfTheDay));
    EXPECT_EQ(shown, u"Tips file does not exist in the prescribed directory"_qs);

    QFile tips(TextHelpers::GetProgramDirectory() + u"/tips.txt"_qs);
    ASSERT_TRUE(tips.open(QIODevice::WriteOnly));
    // Only two of these lines count as tips: the comment, the empty line and the one that begins
    // with a space are passed over.
    tips.write("; comment\nFirst tip\n\n Indented is skipped\nSecond tip\n");
    tips.close();
    {
        CDlgTipOfTheDay dialog;
        dialog.show();
        EXPECT_EQ(dialog.Tip(), u"First tip"_qs);
        ASSERT_TRUE(userClick(&dialog, u"&Next Tip"_qs));
        EXPECT_EQ(dialog.Tip(), u"Second tip"_qs);
        // The tick is stored by accept, and the static ShowAtStartUp reads it after the dialog is
        // gone.
        dialog.startUpBox()->setChecked(true);
        dialog.accept();
    }
    EXPECT_TRUE(CDlgTipOfTheDay::ShowAtStartUp());
    CDlgTipOfTheDay again;
    // The file has just two tips, so after the second one a new dialog shows the first again.
    EXPECT_EQ(again.Tip(), u"First tip"_qs);
}

TEST_F(CDlgPortfolioWindowsTest, PlacementAndSplitterSurviveCloseAndReopen)
{
    {
        auto window = openWindow();
        window->setGeometry(40, 50, 700, 450);
        // The two sizes add up to the window's width of 700; the left one has to come back as 230.
        window->findChild<QSplitter *>()->setSizes({230, 470});
        // The first window is closed and destroyed before the second opens, so the second can get
        // its placement only from what was stored.
        window->close();
    }
    auto again = openWindow();
    EXPECT_EQ(again->geometry().size(), QSize(700, 450));
    EXPECT_EQ(again->findChild<QSplitter *>()->sizes().value(0), 230);
}

// No server is written to the profile here, and each of the four commands has to say so in a
// single message and return.
TEST_F(CDlgPortfolioWindowsTest, ServerCommandsSayWhenNoServerIsConfigured)
{
    auto window = openWindow();
    for (int id : {CDlgPortfolio::IdUpdateLists, CDlgPortfolio::IdCheckForUpdates, CDlgPortfolio::IdSearchSplits,
                   CDlgPortfolio::IdShowSplits}) {
        messages.clear();
        ASSERT_TRUE(userChoose(*window, id));
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages.first().startsWith(u"No server is configured"_qs));
    }
    // The first argument stands for the program name, the second asks for an automatic list
    // update. Such a run returns false from OnInitDialog, as no window is to stay, and reports its
    // failure through the exit code.
    CDlgPortfolio automatic({u"Tickhaul"_qs, u"-UpdateSL"_qs});
    EXPECT_FALSE(automatic.OnInitDialog());
    EXPECT_NE(automatic.ExitCode(), 0);
}

// Opens the split, test and conversion tools in turn and checks that they start with the selected
// security or its folder filled in. Each is left without doing anything.
TEST_F(CDlgPortfolioWindowsTest, ToolsOpenOnTheSelectedSecurity)
{
    auto window = openWindow();
    window->Tree()->setCurrentItem(window->Tree()->topLevelItem(0)->child(0)->child(0));
    const QString folder = file(u"ms/USA"_qs);
    whenModal([folder](QWidget *modal) {
        auto *split = qobject_cast<CDlgMakeSplit *>(modal);
        ASSERT_NE(split, nullptr);
        EXPECT_EQ(split->folderEdit()->text(), folder);
        EXPECT_EQ(split->symbolEdit()->text(), u"MSFT"_qs);
        EXPECT_EQ(split->nameEdit()->text(), u"Microsoft"_qs);
        split->reject();
    });
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdPerformSplit));
    whenModal([folder](QWidget *modal) {
        auto *test = qobject_cast<CDlgTestSecurities *>(modal);
        ASSERT_NE(test, nullptr);
        // The list holds the one selected security and not the whole symbol list.
        EXPECT_EQ(test->list()->topLevelItemCount(), 1);
        test->reject();
    });
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdTest));
    whenModal([folder, this](QWidget *modal) {
        auto *convert = qobject_cast<CDlgMS2ASCII *>(modal);
        ASSERT_NE(convert, nullptr);
        const QList<QLineEdit *> edits = convert->findChildren<QLineEdit *>();
        QStringList texts;
        // The texts of all fields are collected, so the check does not depend on the order of the
        // fields in the dialog.
        for (const QLineEdit *edit : edits)
            texts << edit->text();
        EXPECT_TRUE(texts.contains(folder));
        EXPECT_TRUE(texts.contains(file(u"text"_qs)));
        convert->close();
    });
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdConvertToAscii));
}

TEST_F(CDlgPortfolioWindowsTest, GetQuotesTakesThePortfolioAndTheSelection)
{
    auto window = openWindow();
    struct Case { const char *name; QTreeWidgetItem *item; QString lists; QString symbol; };
    QTreeWidgetItem *usa = window->Tree()->topLevelItem(0);
    // A value that can only come from the stored settings: OTHER has to show up unless the
    // selected security replaces it.
    TickhaulProfile::WriteProfileString(u"DownloadQuotes"_qs, u"m_strSecSymbol"_qs, u"OTHER"_qs);
    // Only a selected list narrows the download to itself. A group or a security gives all three
    // lists of the portfolio, and none.tkh among them shows that the second root group is
    // included.
    const Case cases[] = {
        {"group", usa, file(u"Dow.tkh"_qs) + u';' + file(u"Tech.tkh"_qs) + u';' + file(u"none.tkh"_qs), u"OTHER"_qs},
        {"list", usa->child(0), file(u"Dow.tkh"_qs), u"OTHER"_qs},
        {"security", usa->child(0)->child(0), file(u"Dow.tkh"_qs) + u';' + file(u"Tech.tkh"_qs) + u';' + file(u"none.tkh"_qs),
         u"MSFT"_qs},
    };
    for (const Case &c : cases) {
        window->Tree()->setCurrentItem(c.item);
        // The single-symbol fields keep the dialog's own values unless a security is selected.
        QString lists, symbol;
        bool listChoice = false;
        whenModal([&](QWidget *modal) {
            auto *dialog = qobject_cast<CDlgGetQuotes *>(modal);
            ASSERT_NE(dialog, nullptr);
            lists = dialog->ListField()->currentText();
            symbol = dialog->SymbolField()->text();
            listChoice = dialog->ListChoice()->isChecked();
            // Rejecting keeps the download from starting; the values were copied out before.
            dialog->reject();
        });
        ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdGetQuotes));
        EXPECT_EQ(lists, c.lists) << c.name;
        EXPECT_EQ(symbol, c.symbol) << c.name;
        EXPECT_TRUE(listChoice) << c.name;
    }
    // Unsaved portfolio changes come first.
    window->m_bPortfolioChanged = true;
    messages.clear();
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdGetQuotes));
    EXPECT_EQ(messages, QStringList{u"Please save the portfolio file before downloading new quotes!"_qs});
    window->m_bPortfolioChanged = false;
}

TEST_F(CDlgPortfolioWindowsTest, LastUpdateOfAFolder)
{
    EXPECT_EQ(CDlgPortfolio::LastUpdateText(file(u"nothing"_qs), false), u"Not updated"_qs);
    // The same folder gives a date below with false as the second argument, so it is the flag that
    // leads to this text and not a missing file.
    EXPECT_EQ(CDlgPortfolio::LastUpdateText(file(u"ms/USA"_qs), true), u"Not updated"_qs);
    // The day and time the data file was last written: 10 March 2024 was a Sunday.
    QFile data(file(u"ms/USA/F1.DAT"_qs));
    ASSERT_TRUE(data.open(QIODevice::ReadWrite));
    // Qt can set a file's time only while the file is open, hence the open and close around it.
    ASSERT_TRUE(data.setFileTime(QDateTime(QDate(2024, 3, 10), QTime(14, 5, 9)), QFileDevice::FileModificationTime));
    data.close();
    const QString text = CDlgPortfolio::LastUpdateText(file(u"ms/USA"_qs), false);
    // Only weekday and time are compared; the wording of the date between them is left open. The
    // time has two digits throughout, so five past two is 14:05:09.
    EXPECT_TRUE(text.startsWith(u"Sunday, "_qs)) << text.toStdString();
    EXPECT_TRUE(text.endsWith(u", 14:05:09"_qs)) << text.toStdString();
}

TEST_F(CDlgPortfolioWindowsTest, ServerCommandsAskTheConfiguredServer)
{
    // On a Sunday the scan asks about the Friday before.
    const FixedClock clock(QDateTime(QDate(2024, 3, 10), QTime(10, 0)));
    // 10 March 2024 is a Sunday, so the Friday before is the 8th. The server puts this date into
    // its answer about splits.
    const QString reference = u"20240308"_qs;
    // One server answers all the requests: the newest version, the splits and a single symbol
    // list. A 404 stands for whatever it does not have, which the last part of the test needs.
    LoopbackServer server([reference](const QString &requested) -> QByteArray {
        if (requested == u"/updates/tkh.txt")
            return "7.3.0.0\nBetter lists\n";
        if (requested == u"/getdivandsplits.php?0")
            return (reference + u"|x|MSFT|2:1\n"_qs).toLatin1();
        if (QUrl::fromPercentEncoding(requested.toLatin1()) == u"/tkh/symbol lists71/Argentina/BUSE Merval.txt")
            return "Tickhaul V7.1\r\n1\r\nMerval\r\nYahoo USA\r\n0\r\n0\r\nReserved\r\nReserved\r\n\r\n0\r\nReserved\r\n"
                   "Acindar\r\nACI\r\nACI.BA\r\n";
        return "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    });
    TickhaulProfile::WriteProfileString(u"URLSettings"_qs, u"m_strMakerServer"_qs, server.base());
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAutoSplit"_qs, 0);
    auto window = openWindow();
    // The quiet check at start-up only changes the title.
    EXPECT_TRUE(waitUntil([&] { return window->windowTitle().startsWith(u"Tickhaul - NEW VERSION AVAILABLE! (7.3.0.0)"_qs); }))
        << window->windowTitle().toStdString();

    messages.clear();
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdCheckForUpdates));
    // The same answer that only changed the title at start-up gives a message when the user asks
    // for it.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith(u"Your version number: 7.1.0.2\nLatest version: 7.3.0.0\n\nBetter lists\n"_qs));

    // The split scan marks the portfolio's list holding MSFT and offers the full download.
    QString offered;
    // Rejecting turns down the download that is offered; the text is kept for the check after the
    // command.
    whenModalOf<CDlgApplyChanges>([&offered](CDlgApplyChanges *question) {
        offered = question->textBox()->toPlainText();
        question->reject();
    });
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdSearchSplits));
    EXPECT_TRUE(offered.contains(u"MSFT - ("_qs + file(u"Dow.tkh"_qs) + u')'));

    // The automatic list update does its work and ends the program with 0.
    TickhaulProfile::WriteProfileString(u"UpdateSymbolList"_qs, u"m_strRootDir"_qs, file(u"standard"_qs));
    // Setting key 0 to 1 chooses the list that the server does have, and the folder written above
    // is where it is put.
    TickhaulProfile::WriteProfileInt(u"UpdateSymbolList"_qs, u"0"_qs, 1);
    CDlgPortfolio automatic({u"Tickhaul"_qs, u"-UpdateSL"_qs});
    EXPECT_FALSE(automatic.OnInitDialog());
    EXPECT_EQ(automatic.ExitCode(), 0);
    TickhaulApp::CSymbolList merval;
    // The server sends the list as .txt, and it is stored as .tkh in the folder of its country.
    ASSERT_TRUE(merval.Read(file(u"standard/Argentina/BUSE Merval.tkh"_qs), true, false));
    EXPECT_EQ(merval.m_arrDownloadSymbols, QStringList{u"ACI.BA"_qs});

    // A list the server lacks makes the automatic run fail with a reason.
    TickhaulProfile::WriteProfileInt(u"UpdateSymbolList"_qs, u"1"_qs, 1);
    CDlgPortfolio failing({u"Tickhaul"_qs, u"-UpdateSL"_qs});
    EXPECT_FALSE(failing.OnInitDialog());
    EXPECT_NE(failing.ExitCode(), 0);
}

} // namespace
