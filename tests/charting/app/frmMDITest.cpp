#include "charting/app/AppStart.h"
#include "charting/app/frmAbout.h"
#include "charting/app/frmMDI.h"
#include "charting/app/frmMainMenu.h"
#include "charting/database/clsCVNOptions.h"
#include "platform/searchable/SearchableCombo.h"
#include "charting/core/General.h"
#include "charting/core/Errors.h"
#include "charting/core/Language.h"
#include "charting/database/DBUpdates.h"
#include "charting/database/DataFacadeLink.h"
#include "tests/support/TestEnvironment.h"

#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

class RecordingPresenter : public ErrorPresenter
{
public:
    QStringList reports;
    ErrorAction askUser(int number, const QString &description, int, const QString &location) override
    {
        reports.append(QStringLiteral("%1 %2 %3").arg(number).arg(description, location));
        return ErrorAction::Ignore;
    }
    void showOutOfMemory(const QString &, const QString &text) override { reports.append(text); }
    void showMessage(const QString &title, const QString &text) override { reports.append(title + u':' + text); }
    void exitApplication() override {}
};

class ChildWindow : public QWidget, public IChildForm
{
public:
    bool postpone = false;
    QList<std::pair<int32_t, bool>> calls;
    bool RefreshForm(int32_t message, bool force) override
    {
        calls.append({message, force});
        return postpone && !force;
    }
};

// The shipped table of the resources folder (CTest names it; a direct run finds it in the tree).
QString shippedLanguageTable()
{
    const QString named = TestEnvironment::resourceFile(QStringLiteral("Language.txt"));
    if (!qEnvironmentVariableIsEmpty("CORVANE_RESOURCES") && QFile::exists(named))
        return named;
    return QStringLiteral(CORVANE_SOURCE_DIR "/resources/Language.txt");
}

class frmMDITest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = frmMDI::hooks();
        frmMDI::hooks().fatalMessage = [this](const QString &title, const QString &text) {
            fatal.append(title);
            fatal.append(text);
        };
        frmMDI::hooks().endProcess = [this](int code) { ends.append(code); };
        frmMDI::hooks().presenter = &presenter;
    }
    void TearDown() override
    {
        frmMDI::hooks() = m_saved;
        AppStart::reset();
        Language::unload();
    }

    QString databasePath() const { return QDir(env.programDir()).filePath(QStringLiteral("CVN.mdb")); }

    void layProgramFolder(bool language = true)
    {
        QDir().mkpath(env.programDir());
        if (language) {
            ASSERT_TRUE(QFile::copy(shippedLanguageTable(),
                                    QDir(env.programDir()).filePath(QStringLiteral("Language.txt"))));
        }
        QString error;
        ASSERT_TRUE(DBUpdates::CreateDatabase(databasePath(), &error)) << error.toStdString();
    }

    // Every line of every file of the program folder.
    QString programFolderText() const
    {
        QString text;
        QDirIterator it(env.programDir(), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromUtf8(file.readAll());
        }
        return text;
    }

    TestEnvironment env;
    RecordingPresenter presenter;
    QStringList fatal;
    QList<int> ends;

private:
    frmMDI::Hooks m_saved;
};

} // namespace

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
    for (int32_t number = 1; number <= MenuItems::kCount; ++number) {
        const MenuItems::Definition *definition = MenuItems::find(number);
        QAction *item = window.GetMenu(number);
        ASSERT_EQ(item != nullptr, definition != nullptr) << number;
        if (!item)
            continue;
        ++controls;
        SCOPED_TRACE(definition->name);
        EXPECT_EQ(item->objectName(), QString::fromLatin1(definition->name));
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
    EXPECT_EQ(bar, (QStringList{QStringLiteral("&File"), QStringLiteral("&Edit"), QStringLiteral("&View"),
                                QStringLiteral("&Data"), QStringLiteral("&Analysis"), QStringLiteral("&Tools"),
                                QStringLiteral("&Help")}));
    EXPECT_TRUE(window.GetMenu(MenuItems::kViewToolbar)->isChecked());
    // Commands without their windows cannot be chosen; those with them can.
    EXPECT_FALSE(window.GetMenu(2)->isEnabled());
    EXPECT_TRUE(window.GetMenu(25)->isEnabled());
    EXPECT_TRUE(window.GetMenu(61)->isEnabled());

    ASSERT_TRUE(window.FirstActivation());
    EXPECT_NE(window.database(), nullptr);
    EXPECT_NE(DataFacade::current(), nullptr);
    EXPECT_TRUE(fatal.isEmpty());
    EXPECT_TRUE(ends.isEmpty());

    window.resize(1000, 700);
    window.show();
    window.grab().save(QStringLiteral("/tmp/appshell-main.png"));

    window.ExitApplication();
    EXPECT_EQ(ends, QList<int>{0});
    EXPECT_EQ(DataFacade::current(), nullptr);
}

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

    window.RefreshForms(3, sender);
    EXPECT_TRUE(sender->calls.isEmpty());
    EXPECT_EQ(other->calls, (QList<std::pair<int32_t, bool>>{{3, false}}));
    EXPECT_EQ(window.RefreshMessagePending(), 3);
    // The Refresh button shows its highlighted picture at once while a message is pending.
    ASSERT_NE(window.refreshButton(), nullptr);
    EXPECT_TRUE(window.refreshButton()->isDown());

    // Refresh Windows sends the pending message, forced, to every window.
    window.MenuClicked(29);
    EXPECT_EQ(sender->calls.last(), (std::pair<int32_t, bool>{3, true}));
    EXPECT_EQ(other->calls.last(), (std::pair<int32_t, bool>{3, true}));
    EXPECT_EQ(window.RefreshMessagePending(), 0);
    EXPECT_FALSE(window.refreshButton()->isDown());
    // With nothing pending it sends "everything changed".
    window.MenuClicked(29);
    EXPECT_EQ(other->calls.last(), (std::pair<int32_t, bool>{1, true}));
}

TEST_F(frmMDITest, StatusAreaShowsProgressBelowTheEnd)
{
    layProgramFolder();
    frmMDI window;
    ASSERT_TRUE(window.Load(env.programDir(), QString()));
    window.SetStatusText(QStringLiteral("Working"));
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

TEST_F(frmMDITest, MissingLanguageTableEndsStartUp)
{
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
    QFile::setPermissions(databasePath(), QFileDevice::ReadOwner | QFileDevice::ReadGroup);
    frmMDI window;
    ASSERT_TRUE(window.Load(env.programDir(), QString()));
    EXPECT_FALSE(window.FirstActivation());
    ASSERT_EQ(fatal.size(), 2);
    EXPECT_EQ(fatal[0], QStringLiteral("Fatal Error Accessing Database"));
    EXPECT_EQ(fatal[1], Language::GetMessage(774, {databasePath()}));
    EXPECT_TRUE(fatal[1].contains(databasePath()));
    EXPECT_EQ(ends, QList<int>{1});
    EXPECT_EQ(window.database(), nullptr);
    EXPECT_TRUE(programFolderText().contains(
        QStringLiteral("The fatal database error has occurred because the database is marked as read only. The path is: ")
        + databasePath()));
}

TEST_F(frmMDITest, MissingDatabaseEndsTheStart)
{
    layProgramFolder();
    QFile::remove(databasePath());
    frmMDI window;
    ASSERT_TRUE(window.Load(env.programDir(), QString()));
    EXPECT_FALSE(window.FirstActivation());
    EXPECT_EQ(ends, QList<int>{1});
    EXPECT_TRUE(programFolderText().contains(QStringLiteral("database cannot be found. The path is: ")));
}

TEST_F(frmMDITest, AboutBoxShowsVersionBuildAndAddress)
{
    layProgramFolder();
    QFile config(QDir(env.programDir()).filePath(QStringLiteral("CorvaneApp.cfg")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write("[Software]\r\nEmail=help@example.org\r\n");
    config.close();
    frmMDI window;
    ASSERT_TRUE(window.Load(env.programDir(), QString()));
    frmAbout about(&window);
    EXPECT_EQ(about.lblAppName->text(), QStringLiteral("Corvane") + QChar(0x2122));
    EXPECT_EQ(about.lblVersion->text(),
              QStringLiteral("Version %1.%2").arg(CORVANE_VERSION_MAJOR).arg(CORVANE_VERSION_MINOR, 2, 10, QLatin1Char('0')));
    EXPECT_EQ(frmAbout::buildText(108), QStringLiteral("Build 0108"));
    EXPECT_EQ(frmAbout::buildText(12345), QStringLiteral("Build 12345"));
    EXPECT_EQ(about.lblEmail->text(), QStringLiteral("help@example.org"));
    about.show();
    QTest::keyClick(&about, Qt::Key_Escape);
    EXPECT_FALSE(about.isVisible());
}

TEST_F(frmMDITest, CloseBoxStoresThePlacementAndShutsDown)
{
    layProgramFolder();
    frmMDI window;
    ASSERT_TRUE(window.Load(env.programDir(), QString()));
    ASSERT_TRUE(window.FirstActivation());
    window.show();
    EXPECT_TRUE(General::ReadIni(QStringLiteral("MDI"), QStringLiteral("FormSize")).isEmpty());
    window.close();
    EXPECT_EQ(ends, QList<int>{0});
    EXPECT_FALSE(General::ReadIni(QStringLiteral("MDI"), QStringLiteral("FormSize")).isEmpty());
    EXPECT_EQ(window.database(), nullptr);
}

TEST_F(frmMDITest, ChildWindowCommandsOpenOneWindowEach)
{
    layProgramFolder();
    frmMDI window;
    ASSERT_TRUE(window.Load(env.programDir(), QString()));
    ASSERT_TRUE(window.FirstActivation());
    window.show();
    window.MenuClicked(63);
    window.MenuClicked(49);
    window.MenuClicked(63);
    QStringList classes;
    for (QMdiSubWindow *sub : window.mdiArea()->subWindowList(QMdiArea::CreationOrder))
        classes.append(QString::fromLatin1(sub->widget()->metaObject()->className()));
    // The main-menu screen is the start-up screen by default.
    EXPECT_EQ(classes, (QStringList{QStringLiteral("frmMainMenu"), QStringLiteral("frmGridPaper"),
                                    QStringLiteral("frmFileFormatSetup")}));
    EXPECT_EQ(window.mdiArea()->activeSubWindow(), window.mdiArea()->subWindowList(QMdiArea::CreationOrder).at(1));
    window.ExitApplication();
    EXPECT_TRUE(window.mdiArea()->subWindowList().isEmpty());
}

TEST_F(frmMDITest, MainMenuScreenStoresTheStartUpChoice)
{
    layProgramFolder();
    frmMDI window;
    ASSERT_TRUE(window.Load(env.programDir(), QString()));
    ASSERT_TRUE(window.FirstActivation());
    window.show();
    ASSERT_EQ(window.mdiArea()->subWindowList().size(), 1);
    auto *menu = qobject_cast<frmMainMenu *>(window.mdiArea()->subWindowList().first()->widget());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->scboStartupScreen->currentText(), QStringLiteral("This Main Menu"));
    // Own database: the third entry imports; the import window is not there, so it is disabled.
    EXPECT_EQ(menu->lblMenuHeading[frmMainMenu::kImportEntry]->text(), QStringLiteral("&Import Data"));
    EXPECT_FALSE(menu->RefreshForm(RefreshMessage::RefreshDataSource, false));
    EXPECT_FALSE(menu->RefreshForm(RefreshMessage::RefreshCharts, true));

    // "(None)" chosen and closed: stored as 0, and no window opens.
    menu->scboStartupScreen->setCurrentIndex(menu->scboStartupScreen->findEntryData(0));
    menu->cmdClose_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(clsCVNOptions::current()->nStartupScreen, 0);
    EXPECT_EQ(General::ReadIni(QStringLiteral("Options"), QStringLiteral("StartupScreen")), QStringLiteral("0"));
    EXPECT_TRUE(window.mdiArea()->subWindowList().isEmpty());

    // View > Main Menu opens it again; its Exit entry ends the program.
    window.findChild<QAction *>(QStringLiteral("mnuViewMainMenu"))->trigger();
    ASSERT_EQ(window.mdiArea()->subWindowList().size(), 1);
    menu = qobject_cast<frmMainMenu *>(window.mdiArea()->subWindowList().first()->widget());
    ASSERT_NE(menu, nullptr);
    menu->cmdMenu_Click(frmMainMenu::kEntries - 1);
    EXPECT_EQ(ends, QList<int>{0});
}

TEST_F(frmMDITest, ChartWindowsOpenAndTakeRefreshMessages)
{
    layProgramFolder();
    frmMDI window;
    ASSERT_TRUE(window.Load(env.programDir(), QString()));
    ASSERT_TRUE(window.FirstActivation());
    window.resize(1200, 800);
    window.show();
    window.MenuClicked(25);
    window.MenuClicked(27);
    window.MenuClicked(6);
    window.MenuClicked(25);   // brought forward, not opened twice
    QStringList classes;
    for (QMdiSubWindow *sub : window.mdiArea()->subWindowList(QMdiArea::CreationOrder))
        classes.append(QString::fromLatin1(sub->widget()->metaObject()->className()));
    EXPECT_EQ(classes, (QStringList{QStringLiteral("frmMainMenu"), QStringLiteral("frmViewCharts"),
                                    QStringLiteral("frmChartDetails"), QStringLiteral("frmDataValidator")}));
    window.MenuClicked(29);   // every window refreshed, forced
    EXPECT_EQ(window.RefreshMessagePending(), 0);
    window.MenuClicked(30);   // Refresh Chart goes to the chart window
    window.ExitApplication();
    EXPECT_TRUE(window.mdiArea()->subWindowList().isEmpty());
}
