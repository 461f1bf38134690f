/*
 * Drives the application's main window through whole sessions: start-up, menus, child windows,
 * refresh messages, data source changes and exit. A test lays a program folder, calls Load, then
 * showAndStart, and ends with ExitApplication or the close box; Load prepares the menus and the
 * start step opens the database, so failures show up at different points. Modal windows block the
 * command that opens them, so their handlers are registered before the menu choice is made. What
 * would end the process, start a program or report an error is read back from lists such as ends,
 * started, fatal and presenter.reports. Two derived fixtures add helpers for the set-up window and
 * for the data wizard, the latter with a window already running.
 */
#include "charting/app/AppStart.h"
#include "charting/app/frmAbout.h"
#include "charting/app/frmMDI.h"
#include "charting/app/frmMainMenu.h"
#include "charting/database/clsCVNOptions.h"
#include "platform/searchable/SearchableCombo.h"
#include "charting/core/General.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/core/StatusDisplay.h"
#include "charting/database/DBUpdates.h"
#include "charting/database/DataFacadeLink.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/setup/Rillfeed.h"
#include "charting/setup/Tickhaul.h"
#include "charting/setup/frmDDSSetup.h"
#include "charting/setup/frmWizard.h"
#include "charting/windows/frmPortfolios.h"
#include "platform/grid/SpreadGrid.h"
#include "downloader/quotefiles/CMetaStockWriter.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetDynaset.h"
#include "platform/settings/ProgramFolder.h"
#include "platform/winmsg/WinMsgClient.h"
#include "platform/winmsg/WinMsgNames.h"
#include "tests/charting/app/RecordingPresenter.h"
#include "tests/support/MenuChoice.h"
#include "tests/support/OpenedUrls.h"
#include "tests/support/RecordingStatus.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WhenModal.h"
#include "tests/charting/app/ShellFixture.h"
#include "tests/support/UserInput.h"
#include "tests/support/WholeText.h"
#include "tests/support/TimerTicks.h"
#include "tests/charting/setup/StandInCollector.h"

#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QProgressBar>
#include <QTest>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <QToolButton>

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Stands in for a real child form in the refresh tests. It notes each message with its force flag,
// and can answer as a form that puts the refresh off.
class ChildWindow : public QWidget, public IChildForm
{
public:
    bool postpone = false;
    QList<std::pair<int32_t, bool>> calls;
    // Returning true means the refresh was put off, and the main window then keeps the message
    // pending. A forced call returns false even when postpone is set, so a forced refresh leaves
    // nothing pending.
    bool RefreshForm(int32_t message, bool force) override
    {
        calls.append({message, force});
        return postpone && !force;
    }
};

} // namespace

// The menus, captions and data folders are checked right after Load, the database and the facade
// only after showAndStart. Exit must then report code 0 and withdraw the facade.
TEST_F(frmMDITest, StartUpReachesTheMainWindowWithItsMenusAndDatabase)
{
    layProgramFolder();
    frmMDI window;
    ASSERT_TRUE(window.Load(env.programDir(), QString()));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Corvane"));
    EXPECT_EQ(AppStart::gsDBPath, databasePath());
    EXPECT_TRUE(QDir(env.programDir()).exists(QStringLiteral("Data")));
    EXPECT_TRUE(QDir(env.programDir()).exists(QStringLiteral("DataBackup")));

    // Every numbered item with a menu control, captions from the language table.
    int32_t controls = 0;
    // Walks the whole number range, gaps included, because GetMenu must return null exactly where
    // the table has no definition. A menu item without a definition fails just as a definition
    // without an item does.
    for (int32_t number = 1; number <= MenuItems::kCount; ++number) {
        const MenuItems::Definition *definition = MenuItems::find(number);
        QAction *item = window.GetMenu(number);
        ASSERT_EQ(item != nullptr, definition != nullptr) << number;
        if (!item)
            continue;
        ++controls;
        SCOPED_TRACE(definition->name);
        EXPECT_EQ(item->objectName(), QString::fromLatin1(definition->name));
        // A text id of 0 means the item has no entry in the language table, so there is no caption
        // to compare.
        if (definition->textId != 0) {
            EXPECT_EQ(item->text(), Language::LookupString(definition->textId));
        }
    }
    EXPECT_EQ(controls, 78);   // 81 less the toolbar's Print (11) and the unused 64 and 65
    EXPECT_EQ(window.GetMenu(MenuItems::kToolbarPrint), nullptr);
    // The bar: File, Edit, View, Data, Analysis, Tools, Help; the chart pop-up is not in it.
    QStringList bar;
    for (QAction *action : window.menuBar()->actions())
        bar.append(action->text());
    // The list comparison is by position, so a menu that moved fails as well as one that was
    // renamed.
    EXPECT_EQ(bar, (QStringList{QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("&View"),
                                QStringLiteral("&Data"), QStringLiteral("&Analysis"), QStringLiteral("&Tools"),
                                QStringLiteral("&Help")}));
    EXPECT_TRUE(window.GetMenu(MenuItems::kViewToolbar)->isChecked());
    // Commands with their windows can be chosen.
    EXPECT_TRUE(window.GetMenu(2)->isEnabled());
    EXPECT_TRUE(window.GetMenu(25)->isEnabled());
    EXPECT_TRUE(window.GetMenu(61)->isEnabled());

    window.resize(1000, 700);
    ASSERT_TRUE(showAndStart(window));
    EXPECT_NE(window.database(), nullptr);
    EXPECT_NE(DataFacade::current(), nullptr);
    EXPECT_TRUE(fatal.isEmpty());
    EXPECT_TRUE(ends.isEmpty());
    // Grabbing paints the window and its children off screen, so the paint code runs too.
    EXPECT_FALSE(window.grab().isNull());

    window.ExitApplication();
    EXPECT_EQ(ends, QList<int>{0});
    EXPECT_EQ(DataFacade::current(), nullptr);
}

// One window takes the message and puts it off, the other is the sender. This shows both how a
// message becomes pending and how Refresh Windows clears it.
TEST_F(frmMDITest, RefreshMessagesReachTheChildWindows)
{
    layProgramFolder();
    frmMDI window;
    ASSERT_TRUE(window.Load(env.programDir(), QString()));
    auto *sender = new ChildWindow;
    auto *other = new ChildWindow;
    window.addChild(sender);
    window.addChild(other);
    other->postpone = true;

    // The sender is passed so that it can be skipped: it made the change and already shows it.
    // Message 3 goes to the other window unforced, is put off there, and so stays pending.
    window.RefreshForms(3, sender);
    EXPECT_TRUE(sender->calls.isEmpty());
    EXPECT_EQ(other->calls, (QList<std::pair<int32_t, bool>>{{3, false}}));
    EXPECT_EQ(window.RefreshMessagePending(), 3);
    // The Refresh button shows its highlighted picture at once while a message is pending.
    ASSERT_NE(window.refreshButton(), nullptr);
    EXPECT_TRUE(window.refreshButton()->isDown());

    // Refresh Windows sends the pending message, forced, to every window.
    ASSERT_TRUE(userChooseMenu(&window, {u"&View"_qs, u"Refresh &Windows"_qs}));
    // The forced round has no sender to skip, so the window that sent message 3 now gets it as
    // well.
    EXPECT_EQ(sender->calls.last(), (std::pair<int32_t, bool>{3, true}));
    EXPECT_EQ(other->calls.last(), (std::pair<int32_t, bool>{3, true}));
    EXPECT_EQ(window.RefreshMessagePending(), 0);
    EXPECT_FALSE(window.refreshButton()->isDown());
    // With nothing pending it sends "everything changed".
    ASSERT_TRUE(userChooseMenu(&window, {u"&View"_qs, u"Refresh &Windows"_qs}));
    EXPECT_EQ(other->calls.last(), (std::pair<int32_t, bool>{1, true}));
}

// Steps through the fractions that matter: 0.5 shows the area, a negative value shows it without
// moving the bar, and 0.99 already counts as finished and hides it.
TEST_F(frmMDITest, StatusAreaShowsProgressBelowTheEnd)
{
    layProgramFolder();
    frmMDI window;
    ASSERT_TRUE(window.Load(env.programDir(), QString()));
    window.SetStatusText(QStringLiteral("Working"));
    // Setting the text alone does not bring up the area; a call to SetStatus does.
    EXPECT_TRUE(window.statusLabel()->isHidden());
    window.SetStatus(0.5f);
    EXPECT_FALSE(window.statusLabel()->isHidden());
    EXPECT_FALSE(window.statusBar_()->isHidden());
    EXPECT_EQ(window.statusLabel()->text(), QStringLiteral("Working"));
    const int middle = window.statusBar_()->value();
    window.SetStatus(-0.2f);   // shows, leaves the bar where it was
    EXPECT_EQ(window.statusBar_()->value(), middle);
    window.SetStatus(0.99f);
    EXPECT_TRUE(window.statusLabel()->isHidden());
    EXPECT_TRUE(window.statusBar_()->isHidden());
}

// The windows that take a while to open say so in the status area while they load.
TEST_F(frmMDITest, LoadingWindowsSaySoInTheStatusArea)
{
    frmMDI window;
    start(window);
    QStringList texts;
    {
        // The recorder lives only for this block, so its texts are copied out before it is
        // destroyed. Exit then runs without it.
        RecordingStatus status;
        ASSERT_TRUE(userChooseItem(&window, window.GetMenu(27)));
        ASSERT_TRUE(userChooseItem(&window, window.GetMenu(6)));
        ASSERT_TRUE(userChooseItem(&window, window.GetMenu(51)));
        texts = status.texts;
    }
    for (const char *text : {"Loading Chart Details...", "Loading Data Validator...", "Loading Pattern Recognizer..."})
        EXPECT_TRUE(texts.contains(QString::fromLatin1(text))) << text << " in " << texts.join(u'|').toStdString();
    window.ExitApplication();
}

// Without the language table there are no captions, so Load itself fails before any database is
// looked at. The end code is 0 here, while the database failures in the tests below end with 1.
TEST_F(frmMDITest, MissingLanguageTableEndsStartUp)
{
    // The false argument lays the folder without Language.txt.
    layProgramFolder(false);
    frmMDI window;
    EXPECT_FALSE(window.Load(env.programDir(), QString()));
    EXPECT_EQ(ends, QList<int>{0});
    ASSERT_EQ(presenter.reports.size(), 1);
    EXPECT_TRUE(presenter.reports.first().contains(QStringLiteral("Language.txt")));
}

TEST_F(frmMDITest, ReadOnlyDatabaseEndsTheStartWithMessage774)
{
    layProgramFolder();
    // Taking away write permission is enough to make the database read only. Load still succeeds,
    // and the refusal comes when the start step opens the file.
    QFile::setPermissions(databasePath(), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    frmMDI window;
    ASSERT_TRUE(window.Load(env.programDir(), QString()));
    EXPECT_FALSE(showAndStart(window));
    // One fatal report adds two entries, the title and then the text, so a size of 2 means a
    // single report.
    ASSERT_EQ(fatal.size(), 2);
    EXPECT_EQ(fatal[0], QStringLiteral("Fatal Error Accessing Database"));
    EXPECT_EQ(fatal[1], Language::GetMessage(774, {databasePath()}));
    EXPECT_TRUE(fatal[1].contains(databasePath()));
    EXPECT_EQ(ends, QList<int>{1});
    EXPECT_EQ(window.database(), nullptr);
    // The path is also written to a text file in the program folder, so the cause can be found
    // after the program has ended.
    EXPECT_TRUE(programFolderText().contains(
        QStringLiteral("The fatal database error has occurred because the database is marked as read only. The path is: ")
        + databasePath()));
}

TEST_F(frmMDITest, AFailedUpgradeStepEndsTheStartWithAPlainMessage)
{
    // A database at 411 whose next step cannot update its notes: the step rolls back, the user is
    // told the version it stays at, and no window opens on it.
    QDir().mkpath(env.programDir());
    // The folder is laid by hand because the database must be created at version 411, so the
    // language table Load requires has to be copied as well.
    ASSERT_TRUE(QFile::copy(shippedLanguageTable(), QDir(env.programDir()).filePath(QStringLiteral("Language.txt"))));
    QString error;
    ASSERT_TRUE(DBUpdates::CreateDatabase(databasePath(), &error, 411.0f)) << error.toStdString();
    {
        // The block destroys db before the window opens the same file.
        JetDatabase db;
        // open and execute return something that tests true on failure, so ASSERT_FALSE here
        // demands success.
        ASSERT_FALSE(db.open(databasePath()));
        // The trigger fires once for each updated row. With ChartNotes empty the upgrade's update
        // would touch nothing, the trigger would stay silent and the step would succeed.
        ASSERT_FALSE(db.execute(QStringLiteral("INSERT INTO ChartNotes (nChartID, nColOffset) VALUES (1, 1)")));
        ASSERT_FALSE(db.execute(QStringLiteral(
            "CREATE TRIGGER refuse BEFORE UPDATE ON ChartNotes BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    }
    // The reply has to be in place before the start step, since the failing upgrade asks for it
    // while showAndStart is running.
    presenter.answer = ErrorAction::Abort;
    frmMDI window;
    ASSERT_TRUE(window.Load(env.programDir(), QString()));
    EXPECT_FALSE(showAndStart(window));
    ASSERT_EQ(fatal.size(), 2);
    EXPECT_TRUE(fatal[1].contains(QStringLiteral("could not be brought up to date"))) << fatal[1].toStdString();
    // The message must name 411, the version the database keeps once the step has been rolled
    // back.
    EXPECT_TRUE(fatal[1].contains(QStringLiteral("411"))) << fatal[1].toStdString();
    EXPECT_EQ(ends, QList<int>{1});
    EXPECT_EQ(window.database(), nullptr);
}

// The file is removed after the folder was laid, so everything else start-up needs is present.
// Load does not notice the loss; the start step does, and writes the path into the program folder.
TEST_F(frmMDITest, MissingDatabaseEndsTheStart)
{
    layProgramFolder();
    QFile::remove(databasePath());
    frmMDI window;
    ASSERT_TRUE(window.Load(env.programDir(), QString()));
    EXPECT_FALSE(showAndStart(window));
    EXPECT_EQ(ends, QList<int>{1});
    EXPECT_TRUE(programFolderText().contains(QStringLiteral("database cannot be found. The path is: ")));
}

TEST_F(frmMDITest, AboutBoxShowsVersionBuildAndAddress)
{
    layProgramFolder();
    // The address on the box comes from the Email entry of the Software section, so the file is
    // written before the window loads.
    QFile config(QDir(env.programDir()).filePath(QStringLiteral("CorvaneApp.cfg")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("[Software]\r\nEmail=help@example.org\r\n");
    config.close();
    frmMDI window;
    ASSERT_TRUE(window.Load(env.programDir(), QString()));
    frmAbout about(&window);
    EXPECT_EQ(about.lblAppName->text(), QStringLiteral("Corvane") + QChar(0x2122));
    // The minor number is padded with zeros to two digits, so a minor version of 5 reads as 05.
    EXPECT_EQ(about.lblVersion->text(),
              QStringLiteral("Version %1.%2").arg(CORVANE_VERSION_MAJOR).arg(CORVANE_VERSION_MINOR, 2, 10, QLatin1Char('0')));
    // The build number is padded to four digits but not cut: 108 becomes 0108, while 12345 keeps
    // its five digits.
    EXPECT_EQ(frmAbout::buildText(108), QStringLiteral("Build 0108"));
    EXPECT_EQ(frmAbout::buildText(12345), QStringLiteral("Build 12345"));
    EXPECT_EQ(about.lblEmail->text(), QStringLiteral("help@example.org"));
    about.show();

    // The agreement link: a missing file is said, a present one opened.
    OpenedUrls viewer;
    // The click blocks while its message box is up, so it is handed over as a function; the helper
    // answers the box and returns its text.
    const QString missing = answeringMessageBox([&] { QTest::mouseClick(about.lblAgreement, Qt::LeftButton); });
    EXPECT_TRUE(missing.contains(QStringLiteral("EULA.txt"))) << missing.toStdString();
    EXPECT_TRUE(viewer.urls.isEmpty());
    QFile agreement(QDir(env.programDir()).filePath(QStringLiteral("EULA.txt")));
    ASSERT_TRUE(agreement.open(QIODevice::WriteOnly));
    // Opening for writing created the file, and it stays empty. The link needs the file to exist,
    // not to hold anything.
    agreement.close();
    QTest::mouseClick(about.lblAgreement, Qt::LeftButton);
    ASSERT_EQ(viewer.urls.size(), 1);
    EXPECT_EQ(viewer.urls.first().fileName(), QStringLiteral("EULA.txt"));

    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_FALSE(about.isVisible());
}

TEST_F(frmMDITest, CloseBoxStoresThePlacementAndShutsDown)
{
    layProgramFolder();
    frmMDI window;
    ASSERT_TRUE(window.Load(env.programDir(), QString()));
    ASSERT_TRUE(showAndStart(window));
    // Nothing is stored before the first close, so the value read further down must come from the
    // close itself.
    EXPECT_TRUE(General::ReadIni(QStringLiteral("MDI"), QStringLiteral("FormSize")).isEmpty());
    ASSERT_TRUE(window.isMaximized());   // a first run
    window.close();
    EXPECT_EQ(ends, QList<int>{0});
    // Maximised, and its normal bounds with it: a restore gets most of the screen back.
    const QStringList stored = General::ReadIni(QStringLiteral("MDI"), QStringLiteral("FormSize")).split(u',');
    ASSERT_EQ(stored.size(), 5);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The bound is four fifths of the screen's extent in stored units, 15 to the pixel. For an
    // available height of 1000 it is 1000 * 15 * 8 / 10 = 12000. A lower bound is used because the
    // exact normal size depends on the desktop.
    EXPECT_GE(stored[0].toInt(), screen.height() * 15 * 8 / 10);
    EXPECT_GE(stored[1].toInt(), screen.width() * 15 * 8 / 10);
    EXPECT_EQ(stored[4], QStringLiteral("2"));
    EXPECT_EQ(window.database(), nullptr);
}

// Grid Paper is chosen twice with another window opened in between, so the second choice has to
// find the existing window and bring it forward.
TEST_F(frmMDITest, ChildWindowCommandsOpenOneWindowEach)
{
    layProgramFolder();
    frmMDI window;
    ASSERT_TRUE(window.Load(env.programDir(), QString()));
    ASSERT_TRUE(showAndStart(window));
    ASSERT_TRUE(userChooseMenu(&window, {u"&Tools"_qs, u"&Setup Grid Paper..."_qs}));
    ASSERT_TRUE(userChooseMenu(&window, {u"&Data"_qs, u"&File Format Setup..."_qs}));
    ASSERT_TRUE(userChooseMenu(&window, {u"&Tools"_qs, u"&Setup Grid Paper..."_qs}));
    QStringList classes;
    // Creation order is not changed by activation, so the list stays predictable although Grid
    // Paper was brought forward last.
    for (QMdiSubWindow *sub : window.mdiArea()->subWindowList(QMdiArea::CreationOrder))
        classes.append(QString::fromLatin1(sub->widget()->metaObject()->className()));
    // The main-menu screen is the start-up screen by default.
    EXPECT_EQ(classes, (QStringList{QStringLiteral("frmMainMenu"), QStringLiteral("frmGridPaper"),
                                    QStringLiteral("frmFileFormatSetup")}));
    // Position 0 is the start-up screen and position 1 is Grid Paper, which was active again after
    // the second choice.
    EXPECT_EQ(window.mdiArea()->activeSubWindow(), window.mdiArea()->subWindowList(QMdiArea::CreationOrder).at(1));
    window.ExitApplication();
    // Exit closes the child windows too, so none is left in the area.
    EXPECT_TRUE(window.mdiArea()->subWindowList().isEmpty());
}

// View > Portfolios opens the window wide enough for its grid to show every column whole, on a
// small screen and on a large one.
TEST_F(frmMDITest, ThePortfolioGridShowsEveryColumnWhole)
{
    frmMDI window;
    start(window);
    for (const QSize screen : {QSize(1024, 768), QSize(1600, 1000)}) {
        SCOPED_TRACE(screen.width());
        // Resized before the portfolios window opens, because that window picks its width from the
        // space available at that moment.
        window.resize(screen);
        ASSERT_TRUE(userChooseMenu(&window, {u"&View"_qs, u"&Portfolios..."_qs}));
        auto *portfolios = qobject_cast<frmPortfolios *>(window.mdiArea()->activeSubWindow()->widget());
        ASSERT_NE(portfolios, nullptr);
        // Lets pending layout and resize events run, since the column widths are not final before
        // that.
        QCoreApplication::processEvents();
        SpreadGrid *grid = portfolios->grid();
        int columns = 0;
        for (int col = 0; col < grid->columnCount(); ++col) {
            if (grid->isColumnHidden(col))
                continue;
            columns += grid->columnWidth(col);
            // columnWidth counts columns from 0, while the grid's own text function takes the
            // column one higher, with row 0 for the heading.
            EXPECT_TRUE(showsWholeHeading(grid, col)) << grid->text(col + 1, 0).toStdString();
        }
        // The visible columns together must not be wider than the viewport, or the user would have
        // to scroll sideways to see the last one.
        EXPECT_LE(columns, grid->viewport()->width());
        // The parent of the form is its MDI frame. The whole frame, borders included, has to lie
        // inside the area.
        EXPECT_TRUE(window.mdiArea()->viewport()->rect().contains(portfolios->parentWidget()->geometry()));
        // Closed before the next size, or the menu command would bring the old window forward at
        // its old width.
        closeChildren(window);
    }
    window.ExitApplication();
}

// Follows the start-up choice from the box on the screen to the options in memory and in the ini
// file, then opens the screen again through the menu.
TEST_F(frmMDITest, MainMenuScreenStoresTheStartUpChoice)
{
    layProgramFolder();
    frmMDI window;
    ASSERT_TRUE(window.Load(env.programDir(), QString()));
    ASSERT_TRUE(showAndStart(window));
    ASSERT_EQ(window.mdiArea()->subWindowList().size(), 1);
    auto *menu = qobject_cast<frmMainMenu *>(window.mdiArea()->subWindowList().first()->widget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->scboStartupScreen->currentText(), QStringLiteral("This Main Menu"));
    // Own database: the third entry imports.
    EXPECT_EQ(menu->lblMenuHeading[frmMainMenu::kImportEntry]->text(), QStringLiteral("&Import Data"));
    // False for both messages means the screen deals with a refresh at once and never leaves one
    // of these pending.
    EXPECT_FALSE(menu->RefreshForm(RefreshMessage::RefreshDataSource, false));
    EXPECT_FALSE(menu->RefreshForm(RefreshMessage::RefreshCharts, true));

    // "(None)" chosen and closed: stored as 0, and no window opens.
    userChoose(menu->scboStartupScreen, menu->scboStartupScreen->itemText(menu->scboStartupScreen->findEntryData(0)));
    userClick(menu->cmdClose);
    // A closed window is deleted through a deferred event. It is delivered here by hand, or the
    // window would still be in the list checked below.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(clsCVNOptions::current()->nStartupScreen, 0);
    EXPECT_EQ(General::ReadIni(QStringLiteral("Options"), QStringLiteral("StartupScreen")), QStringLiteral("0"));
    EXPECT_TRUE(window.mdiArea()->subWindowList().isEmpty());

    // View > Main Menu opens it again; its Exit entry ends the program.
    ASSERT_TRUE(userChooseItem(&window, window.findChild<QAction *>(QStringLiteral("mnuViewMainMenu"))));
    ASSERT_EQ(window.mdiArea()->subWindowList().size(), 1);
    // The earlier pointer belongs to the deleted screen, so the new one has to be fetched.
    menu = qobject_cast<frmMainMenu *>(window.mdiArea()->subWindowList().first()->widget());
    ASSERT_NE(menu, nullptr);
    // The last entry is Exit, so the end code 0 arrives without a call to ExitApplication from the
    // test.
    userClick(menu->cmdMenu[frmMainMenu::kEntries - 1]);
    EXPECT_EQ(ends, QList<int>{0});
}

TEST_F(frmMDITest, ChartWindowsOpenAndTakeRefreshMessages)
{
    layProgramFolder();
    frmMDI window;
    ASSERT_TRUE(window.Load(env.programDir(), QString()));
    window.resize(1200, 800);
    ASSERT_TRUE(showAndStart(window));
    ASSERT_TRUE(userChooseMenu(&window, {u"&View"_qs, u"&Charts..."_qs}));
    ASSERT_TRUE(userChooseMenu(&window, {u"&View"_qs, u"Chart D&etails..."_qs}));
    ASSERT_TRUE(userChooseMenu(&window, {u"&File"_qs, u"Data &Validator..."_qs}));
    ASSERT_TRUE(userChooseMenu(&window, {u"&View"_qs, u"&Charts..."_qs}));   // brought forward, not opened twice
    QStringList classes;
    for (QMdiSubWindow *sub : window.mdiArea()->subWindowList(QMdiArea::CreationOrder))
        classes.append(QString::fromLatin1(sub->widget()->metaObject()->className()));
    // Four commands were chosen after the start-up screen, but only three new windows appear,
    // because Charts was already open.
    EXPECT_EQ(classes, (QStringList{QStringLiteral("frmMainMenu"), QStringLiteral("frmViewCharts"),
                                    QStringLiteral("frmChartDetails"), QStringLiteral("frmDataValidator")}));
    ASSERT_TRUE(userChooseMenu(&window, {u"&View"_qs, u"Refresh &Windows"_qs}));   // every window refreshed, forced
    EXPECT_EQ(window.RefreshMessagePending(), 0);
    ASSERT_TRUE(userChooseMenu(&window, {u"&View"_qs, u"Refres&h Chart"_qs}));   // Refresh Chart goes to the chart window
    window.ExitApplication();
    EXPECT_TRUE(window.mdiArea()->subWindowList().isEmpty());
}

// The set-up window from Data > Direct Data Source Setup, as a user drives it.
class DataSetupMenuTest : public frmMDITest
{
protected:
    // Runs the action on the set-up window once it is up, then clicks OK.
    static void onSetupWindow(const std::function<void(frmDDSSetup &)> &action)
    {
        // Must be registered before the command that opens the window, since that command returns
        // only after the window has closed. The action is captured by value because it runs after
        // this function has returned.
        whenModal([action](QWidget *modal) {
            auto *setup = qobject_cast<frmDDSSetup *>(modal);
            // A failed assertion leaves only this handler, so neither the action nor the OK click
            // follows.
            ASSERT_NE(setup, nullptr);
            action(*setup);
            setup->okButton()->click();
        });
    }
    static void selectSource(frmDDSSetup &setup, int32_t id)
    {
        // Compares the id stored with each row rather than the row number, as the two need not
        // agree. An id that is not listed leaves the selection as it was.
        for (int row = 0; row < setup.sourceList()->count(); ++row)
            if (setup.sourceList()->item(row)->data(Qt::UserRole).toInt() == id)
                setup.sourceList()->setCurrentRow(row);
    }
    static void whenMessageBox(std::function<void(QMessageBox *)> action)
    {
        // Waits for a message box in particular, so it can be registered while the set-up window
        // is itself modal and open.
        whenModalOf<QMessageBox>(std::move(action));
    }
    // The title of the box the action shows, which is closed.
    static QString boxShownBy(const std::function<void()> &action)
    {
        // Capturing by reference works because the box opens and closes while action is still
        // running. If no box appears, the title comes back empty.
        QString title;
        whenModal([&title](QWidget *modal) {
            title = modal->windowTitle();
            modal->close();
        });
        action();
        return title;
    }
};

// The title of the box tells how far Download got: "Download" is the refusal for want of a source,
// "Download Data" the notice shown before a start.
TEST_F(DataSetupMenuTest, OnlineChosenAndSavedLetsDownloadPastItsSourceCheck)
{
    layProgramFolder();
    frmMDI window;
    ASSERT_TRUE(window.Load(env.programDir(), QString()));
    ASSERT_TRUE(showAndStart(window));
    ASSERT_TRUE(window.GetMenu(48)->isEnabled());
    // Before: Download refuses and names the set-up command.
    EXPECT_EQ(boxShownBy([&] { EXPECT_TRUE(userChooseItem(&window, window.GetMenu(45))); }), QStringLiteral("Download"));

    onSetupWindow([](frmDDSSetup &setup) { selectSource(setup, 5); });
    ASSERT_TRUE(userChooseItem(&window, window.GetMenu(48)));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(window.database()->DirectDataSource(), 5);
    // The opening of the downloader's folders has ended: its status text and bar are gone.
    EXPECT_TRUE(window.statusLabel()->isHidden()) << window.statusLabel()->text().toStdString();
    EXPECT_TRUE(window.statusBar_()->isHidden());
    // Past the source check, the program is looked for: the notice first, then the start.
    EXPECT_EQ(boxShownBy([&] { EXPECT_TRUE(userChooseItem(&window, window.GetMenu(45))); }), QStringLiteral("Download Data"));
    // Exactly one start, so the refused attempt at the beginning did not launch anything.
    EXPECT_EQ(started.size(), 1);
    window.ExitApplication();
}

// The downloader as the build lays it out is found without any setting; a copy on the search
// path comes before it, and the setting, when given, overrides both.
TEST_F(DataSetupMenuTest, DownloadFindsTheDownloaderOfTheBuildOnThePathOrByItsSetting)
{
    frmMDI window;
    start(window);
    QStringList notices;
    // Notices go to this list instead of a box, so no handler is needed to close them.
    frmMDI::hooks().notice = [&notices](const QString &, const QString &text) { notices << text; };
    // The call returns an optional that holds a value only on failure.
    ASSERT_FALSE(window.database()->setDirectDataSource(5).has_value());
    // With this entry stored, the starts that succeed below give no notice, so the single notice
    // counted later can only be the one about the setting.
    General::WriteIni(QStringLiteral("Dialogs"), QStringLiteral("Tickhaul"), QStringLiteral("True"));
    const QString built = QFileInfo(QStringLiteral(CORVANE_BUILT_TICKHAUL)).canonicalFilePath();
    ASSERT_TRUE(QFileInfo(built).isExecutable());

    ASSERT_TRUE(userChooseItem(&window, window.GetMenu(45)));
    ASSERT_EQ(started.size(), 1);
    // Both paths are made canonical, so links and relative parts in the build's layout do not
    // matter.
    EXPECT_EQ(QFileInfo(started.last()).canonicalFilePath(), built);
    EXPECT_EQ(ProgramFolder::tickhaulPlaces().first(),
              QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Tickhaul")));

    QTemporaryDir bin;
    const QString onPath = bin.filePath(QStringLiteral("Tickhaul"));
    QFile stand(onPath);
    ASSERT_TRUE(stand.open(QIODevice::WriteOnly));
    stand.write("#!/bin/sh\n");
    stand.close();
    stand.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // The search path belongs to the whole process. It is replaced for this one command and put
    // back at once, or later programs and tests would not find theirs.
    const QByteArray savedPath = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8());
    ASSERT_TRUE(userChooseItem(&window, window.GetMenu(45)));
    qputenv("PATH", savedPath);
    EXPECT_EQ(started.last(), onPath);

    // A setting that names a missing file is not passed over in favour of the build's copy: the
    // start count stays at 2, and the notice names both the path and the setting.
    const QString set = env.path() + QStringLiteral("/elsewhere/Tickhaul");
    General::WriteIni(QStringLiteral("DDS"), QStringLiteral("TickhaulPath"), set);
    ASSERT_TRUE(userChooseItem(&window, window.GetMenu(45)));
    EXPECT_EQ(started.size(), 2);
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().contains(set)) << notices.first().toStdString();
    EXPECT_TRUE(notices.first().contains(QStringLiteral("TickhaulPath"))) << notices.first().toStdString();
    // The search path is restored by now, so this copy can be found only through the setting.
    General::WriteIni(QStringLiteral("DDS"), QStringLiteral("TickhaulPath"), onPath);
    ASSERT_TRUE(userChooseItem(&window, window.GetMenu(45)));
    EXPECT_EQ(started.size(), 3);
    EXPECT_EQ(started.last(), onPath);
    window.ExitApplication();
}

// The main-menu screen open while the source becomes the downloader's folders, and opened again
// afterwards: every heading and description reads whole, on a large and a small screen.
TEST_F(DataSetupMenuTest, MainMenuEntriesReadWholeOnceTheThirdOneDownloads)
{
    layProgramFolder();
    // Each size gets a fresh window, so the screen is laid out from the start for that size. Both
    // rounds use the same program folder.
    for (const QSize size : {QSize(1600, 1000), QSize(1024, 768)}) {
        SCOPED_TRACE(size.width());
        frmMDI window;
        ASSERT_TRUE(window.Load(env.programDir(), QString()));
        window.resize(size);
        ASSERT_TRUE(showAndStart(window));
        // An assertion that fails in here ends only the lambda, so its label is traced to tell
        // which of the two passes went wrong.
        const auto readsWhole = [&window](const char *when) {
            SCOPED_TRACE(when);
            QCoreApplication::processEvents();
            ASSERT_EQ(window.mdiArea()->subWindowList().size(), 1);
            auto *menu = qobject_cast<frmMainMenu *>(window.mdiArea()->subWindowList().first()->widget());
            ASSERT_NE(menu, nullptr);
            // The third entry reads Import Data with the own database and changes its text once
            // source 5 is in use, so the layout has to fit both.
            EXPECT_EQ(menu->lblMenuHeading[frmMainMenu::kImportEntry]->text(), QStringLiteral("&Download Data"));
            for (int index = 0; index < frmMainMenu::kEntries; ++index) {
                EXPECT_TRUE(showsWholeText(menu->lblMenuHeading[index])) << menu->lblMenuHeading[index]->text().toStdString();
                EXPECT_TRUE(showsWholeText(menu->lblMenuDescription[index]))
                    << menu->lblMenuDescription[index]->text().toStdString();
            }
            EXPECT_TRUE(window.mdiArea()->viewport()->rect().contains(menu->parentWidget()->geometry()));
        };
        onSetupWindow([](frmDDSSetup &setup) { selectSource(setup, 5); });
        ASSERT_TRUE(userChooseMenu(&window, {u"&Data"_qs, u"&Direct Data Source Setup..."_qs}));
        ASSERT_EQ(window.database()->DirectDataSource(), 5);
        readsWhole("changed while open");
        window.mdiArea()->subWindowList().first()->close();
        // The closed screen must really be gone before the menu command, so that a new one is
        // created instead of the old one being found.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(userChooseMenu(&window, {u"&View"_qs, u"&Main Menu"_qs}));
        readsWhole("opened again");
        window.ExitApplication();
    }
}

TEST_F(DataSetupMenuTest, OkAfterDeleteSampleDataWorksOnTheNewDatabase)
{
    layProgramFolder();
    frmMDI window;
    ASSERT_TRUE(window.Load(env.programDir(), QString()));
    ASSERT_TRUE(showAndStart(window));
    QString question;
    QString prompt;
    // The locals can be captured by reference because the set-up window opens and closes inside
    // the menu choice below.
    onSetupWindow([&](frmDDSSetup &setup) {
        // Registered before the click, since the delete button waits inside its question until the
        // box is answered.
        whenMessageBox([&question](QMessageBox *box) {
            question = box->text();
            box->button(QMessageBox::Yes)->click();
        });
        setup.deleteSampleDataButton()->click();
        // Text files without settings: the source says so in a box when it opens.
        selectSource(setup, 4);
        // The helper clicks OK after this lambda returns, and the source opens then. The handler
        // for its box therefore has to be ready now.
        whenMessageBox([&prompt](QMessageBox *box) {
            prompt = box->text();
            box->close();
        });
    });
    ASSERT_TRUE(userChooseItem(&window, window.GetMenu(48)));
    EXPECT_TRUE(question.contains(QStringLiteral("every chart of your own database"))) << question.toStdString();
    EXPECT_EQ(prompt, Language::LookupString(1089));
    // Guards the comparison above, which would also hold if both the box and the table entry were
    // empty.
    EXPECT_FALSE(prompt.isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The source that could not open leaves the own database in use, on the new facade.
    ASSERT_NE(window.database(), nullptr);
    // Source 4 was selected but could not open, so the stored source must be back at 0 and not
    // left halfway.
    EXPECT_EQ(window.database()->DirectDataSource(), 0);
    window.ExitApplication();
}

// The data wizard from Data > Data Wizard and from the main-menu screen's first button.
class DataWizardMenuTest : public DataSetupMenuTest
{
protected:
    // The base set-up comes first, then the folder, Load and start, each relying on the one
    // before. An assertion that fails here keeps the test body from running.
    void SetUp() override
    {
        DataSetupMenuTest::SetUp();
        layProgramFolder();
        ASSERT_TRUE(window.Load(env.programDir(), QString()));
        ASSERT_TRUE(showAndStart(window));
    }
    void TearDown() override
    {
        // The window shuts down while the base fixture's environment still exists. A test that has
        // already called ExitApplication reaches it a second time here, so a repeated call must do
        // no harm.
        window.ExitApplication();
        DataSetupMenuTest::TearDown();
    }

    // A root holding one MetaStock folder with one security.
    QString writeMetaStockRoot()
    {
        const QString folder = msRoot.path() + QStringLiteral("/Stocks");
        QDir().mkpath(folder);
        CMetaStockWriter writer;
        // The writer returns 0 on success.
        EXPECT_EQ(writer.CreateDirectory(folder, false), 0);
        EXPECT_EQ(writer.CreateSecurity(QStringLiteral("XYZ"), QStringLiteral("Xyz Ltd"), 1), 0);
        // Dates are plain numbers in year, month, day order: day 3 gives 20200103. Five records
        // fall on consecutive days.
        for (int day = 1; day <= 5; ++day)
            writer.AppendRecord(20200100 + day, 0, 1, 2, 0.5f, float(day), 100, 0);
        writer.CloseDirectory();
        // The trailing slash matters, because the tests compare the stored folder with this text
        // exactly.
        return msRoot.path() + u'/';
    }
    static void step(frmWizard &wizard, frmWizard::Button button) { wizard.button(button)->click(); }
    void addSampleChart()
    {
        // The name carries "(Sample)", the mark that sampleCharts searches for, so the row counts
        // as sample data.
        ASSERT_FALSE(window.database()->Database()->execute(
            QStringLiteral("INSERT INTO Charts (nChartID, sCode, sChartName, nDirectDataSourceID, bBullishPChart, "
                           "bValid) VALUES (900, 'GOLD', 'Gold (Sample)', 0, FALSE, TRUE)")));
    }
    // Returns -1 when the query cannot be opened, so a failed query is not mistaken for a database
    // without samples.
    int sampleCharts()
    {
        JetDatabase &db = *window.database()->Database();
        JetDynaset rows(db);
        if (rows.Open(QStringLiteral("SELECT nChartID FROM Charts WHERE sChartName LIKE '%(Sample)%'")))
            return -1;
        return rows.RecordCount();
    }
    QString storedRoot(int32_t source)
    {
        QString folder;
        window.database()->MSRootDir(source, folder);
        return folder;
    }

    // Constructed with the fixture, before SetUp has laid the program folder; the folder is first
    // needed in Load.
    frmMDI window;
    QTemporaryDir msRoot;
};

// Records the page number after every move. Four steps forward visit 0, 1, 3, 6 and 11, and four
// steps back must pass the same pages in reverse.
TEST_F(DataWizardMenuTest, MetaStockPathFinishesOnSourceOneAndBackRetracesIt)
{
    const QString root = writeMetaStockRoot();
    addSampleChart();
    ASSERT_EQ(sampleCharts(), 1);
    QList<int32_t> visited;
    QList<int32_t> retraced;
    whenModal([&](QWidget *modal) {
        auto *wizard = qobject_cast<frmWizard *>(modal);
        ASSERT_NE(wizard, nullptr);
        visited << wizard->state();
        step(*wizard, frmWizard::kNext);
        visited << wizard->state();
        wizard->option(1)->click();
        step(*wizard, frmWizard::kNext);
        visited << wizard->state();
        wizard->metaDirBox()->setText(root);
        step(*wizard, frmWizard::kNext);
        visited << wizard->state();
        step(*wizard, frmWizard::kNext);
        visited << wizard->state();
        for (int i = 0; i < 4; ++i) {
            step(*wizard, frmWizard::kBack);
            retraced << wizard->state();
        }
        // Page 0 is the first, so there is nothing to go back to.
        EXPECT_FALSE(wizard->button(frmWizard::kBack)->isEnabled());
        // Going forward again without entering anything shows that the chosen option and the
        // folder survived the way back.
        for (int i = 0; i < 4; ++i)
            step(*wizard, frmWizard::kNext);
        ASSERT_EQ(wizard->state(), 11);
        step(*wizard, frmWizard::kFinish);
    });
    ASSERT_TRUE(userChooseItem(&window, window.GetMenu(47)));
    EXPECT_EQ(visited, (QList<int32_t>{0, 1, 3, 6, 11}));
    EXPECT_EQ(retraced, (QList<int32_t>{6, 3, 1, 0}));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(window.database()->DirectDataSource(), 1);
    EXPECT_EQ(storedRoot(1), root);
    EXPECT_EQ(sampleCharts(), 0);   // the box of the samples page is ticked at first
}

// The samples page is passed with its box ticked, but Finish is pressed on another road. Only
// pages on the road finally taken may have an effect, so the sample chart must remain.
TEST_F(DataWizardMenuTest, OtherSoftwareFinishesOnTheOwnDatabaseAndDeletesNothing)
{
    // Set before the wizard opens, so that it starts with the option of the source in use.
    window.database()->setDirectDataSource(5);
    addSampleChart();
    whenModal([&](QWidget *modal) {
        auto *wizard = qobject_cast<frmWizard *>(modal);
        ASSERT_NE(wizard, nullptr);
        step(*wizard, frmWizard::kNext);
        EXPECT_TRUE(wizard->option(0)->isChecked());   // the source in use
        // The samples page visited and left ticked, then the other road taken.
        step(*wizard, frmWizard::kNext);
        step(*wizard, frmWizard::kNext);
        step(*wizard, frmWizard::kNext);
        ASSERT_EQ(wizard->state(), 11);
        // Page 11 lies three steps after the page with the options, so three steps back return to
        // it.
        for (int i = 0; i < 3; ++i)
            step(*wizard, frmWizard::kBack);
        wizard->option(5)->click();
        step(*wizard, frmWizard::kNext);
        ASSERT_EQ(wizard->state(), 7);
        step(*wizard, frmWizard::kFinish);
    });
    ASSERT_TRUE(userChooseItem(&window, window.GetMenu(47)));
    EXPECT_EQ(window.database()->DirectDataSource(), 0);
    EXPECT_EQ(sampleCharts(), 1);
}

// Next on the folder page stores the folder straight away, whereas the source changes only on
// Finish. Cancel therefore leaves the new folder stored and the source at 0.
TEST_F(DataWizardMenuTest, MainMenuButtonOpensItAndCancelKeepsTheFolderStoredOnNext)
{
    const QString root = writeMetaStockRoot();
    auto *menu = qobject_cast<frmMainMenu *>(window.mdiArea()->subWindowList().first()->widget());
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->cmdMenu[0]->isEnabled());
    whenModal([&](QWidget *modal) {
        auto *wizard = qobject_cast<frmWizard *>(modal);
        ASSERT_NE(wizard, nullptr);
        step(*wizard, frmWizard::kNext);
        wizard->option(1)->click();
        step(*wizard, frmWizard::kNext);
        wizard->metaDirBox()->setText(root);
        step(*wizard, frmWizard::kNext);
        ASSERT_EQ(wizard->state(), 6);
        step(*wizard, frmWizard::kCancel);
    });
    userClick(menu->cmdMenu[0]);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(storedRoot(1), root);
    EXPECT_EQ(window.database()->DirectDataSource(), 0);
    // The wizard's own texts come from the shipped table.
    for (const int id : {712, 929, 930, 1116, 1117, 1118})
        EXPECT_FALSE(Language::LookupString(id).isEmpty()) << id;
}

TEST_F(frmMDITest, QuoteCollectorIsSubscribedAtStartUpKeptByTheTimerAndLeftAtExit)
{
    // A fresh id for each run keeps test processes running side by side from reaching each other's
    // collector.
    const QString name = QStringLiteral("rillfeed-test-") + QUuid::createUuid().toString(QUuid::Id128);
    // The name has to be set and the collector listening before the window starts, since the
    // subscription is sent during start-up.
    Rillfeed::setCollectorSocketName(name);
    StandInCollector collector;
    ASSERT_TRUE(collector.start(name));
    layProgramFolder();
    frmMDI window;
    ASSERT_TRUE(window.Load(env.programDir(), QString()));
    ASSERT_TRUE(showAndStart(window));

    // Start-up subscribes, naming the endpoint its notices are to go to.
    ASSERT_TRUE(Rillfeed::IsRegistered());
    const QString endpoint = Rillfeed::eventEndpointName();
    ASSERT_FALSE(endpoint.isEmpty());
    ASSERT_EQ(collector.received().size(), 1u);
    EXPECT_EQ(collector.received()[0].message, WinMsgNames::registerWindowMessage(
                                                   QStringLiteral("RILLFEED_REGISTER_FOR_FILE_UPDATES")));
    EXPECT_NE(collector.received()[0].lParam, 0);
    EXPECT_EQ(collector.received()[0].text, endpoint);

    auto *timer = window.findChild<QTimer *>(QStringLiteral("tmrRillfeed"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 15000);
    // Speeds up the real timer instead of calling its handler, so the connection between the two
    // is tested as well.
    timer->setInterval(10);   // the ticks themselves, sooner
    // With the collector gone, a tick must notice that the subscription is lost. Once it is back
    // under the same name, another tick must subscribe again without the user doing anything.
    collector.stop();
    ASSERT_TRUE(waitForTick(timer));
    EXPECT_FALSE(Rillfeed::IsRegistered());
    ASSERT_TRUE(collector.start(name));
    ASSERT_TRUE(waitForTick(timer));
    EXPECT_TRUE(Rillfeed::IsRegistered());

    window.ExitApplication();
    const auto received = collector.received();
    // At least three messages: the first subscription, the renewed one and the cancellation. Extra
    // ticks may add more, so only the last message is examined.
    ASSERT_GE(received.size(), 3u);
    EXPECT_EQ(received.back().message,
              WinMsgNames::registerWindowMessage(QStringLiteral("RILLFEED_UNREGISTER_FOR_FILE_UPDATES")));
    EXPECT_EQ(received.back().text, endpoint);
    EXPECT_FALSE(Rillfeed::IsRegistered());
    EXPECT_TRUE(Rillfeed::eventEndpointName().isEmpty());
    // The endpoint's old name was kept, so this shows that nothing listens there any longer, not
    // merely that the name was cleared.
    EXPECT_FALSE(StandInCollector::notify(endpoint, Rillfeed::fileUpdateMessage(), QStringLiteral("IBM,1;/q/F1.DAT")));
    Rillfeed::setCollectorSocketName({});
}

// Switches the source on, off and on again, so it covers taking up the notice socket, giving it
// up, and taking it up a second time.
TEST_F(DataWizardMenuTest, DownloaderNoticeListensOnlyWhileOnlineIsInUse)
{
    // The window is already running, but the socket is taken only when source 5 comes into use, so
    // the name can still be changed here.
    Tickhaul::setSocketName(QStringLiteral("corvane-notice-test-") + QUuid::createUuid().toString(QUuid::Id128));
    auto *child = new ChildWindow;
    window.addChild(child);
    const auto notify = [] {
        return StandInCollector::notify(Tickhaul::socketName(), Tickhaul::kNoticeMessage, QString());
    };
    EXPECT_FALSE(Tickhaul::isHooked());
    onSetupWindow([](frmDDSSetup &setup) { selectSource(setup, 5); });
    ASSERT_TRUE(userChooseItem(&window, window.GetMenu(48)));
    ASSERT_TRUE(Tickhaul::isHooked());
    // Changing the source can send refreshes of its own. They are cleared so that the message
    // found below comes from the notice.
    child->calls.clear();
    EXPECT_TRUE(notify());
    EXPECT_TRUE(child->calls.contains(std::make_pair(int32_t{1}, true)));

    onSetupWindow([](frmDDSSetup &setup) { selectSource(setup, 0); });
    ASSERT_TRUE(userChooseItem(&window, window.GetMenu(48)));
    EXPECT_FALSE(Tickhaul::isHooked());
    // Nothing listens with the own database in use, so the notice cannot be delivered.
    EXPECT_FALSE(notify());

    onSetupWindow([](frmDDSSetup &setup) { selectSource(setup, 5); });
    ASSERT_TRUE(userChooseItem(&window, window.GetMenu(48)));
    EXPECT_TRUE(Tickhaul::isHooked());
    // Exits with the socket still held, to show that shutting down releases it even when the
    // source was not changed first.
    window.ExitApplication();
    EXPECT_FALSE(Tickhaul::isHooked());
    Tickhaul::setSocketName({});
}
