/*
 * Runs the main window from its start to its end as a user would: command lines, menus, help,
 * stored placement, refused closes, sample charts and the hooks other windows use to reach it. The
 * tests build on ShellFixture, whose hooks record fatal messages, process ends and program starts;
 * notices are recorded here as well. Steps that happen during work or in a modal dialog are
 * registered first, because the call that leads to them returns only after they are over. Tests
 * that start several windows reset the program's start state in between.
 */
#include "charting/app/frmMDI.h"
#include "charting/app/frmMainMenu.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/General.h"
#include "charting/core/HelpTopics.h"
#include "charting/core/Language.h"
#include "charting/windows/frmChartOptions.h"
#include "platform/settings/ProgramFolder.h"
#include "charting/database/CleanDB.h"
#include "charting/database/StatusWindow.h"
#include "charting/dataio/ImportSelection.h"
#include "charting/dataio/SampleCharts.h"
#include "charting/portfolios/Portfolio.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/chart/ui/frmGridPaper.h"
#include "charting/windows/ShellHooks.h"
#include "charting/windows/frmStatusDetailed.h"
#include "charting/windows/frmChartToolbox.h"
#include "charting/windows/frmViewCharts.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetDynaset.h"
#include "platform/runtime/BusyScope.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/charting/app/ShellFixture.h"
#include "tests/support/MenuChoice.h"
#include "tests/support/OpenedUrls.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"
#include "tests/support/WhileWorking.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// Records notices on top of what the base fixture records, and finds child and log windows for the
// tests.
class ShellStartTest : public ShellFixture
{
protected:
    void SetUp() override
    {
        ShellFixture::SetUp();
        // Set after the base SetUp has saved the hooks, so the base TearDown takes this one back
        // as well.
        frmMDI::hooks().notice = [this](const QString &title, const QString &text) { notices.append(title + u':' + text); };
    }

    // Returns the full path. The file is closed when the function ends, so its content is complete
    // for whoever opens the path.
    QString writeFile(const QString &name, const QByteArray &content) const
    {
        const QString path = QDir(env.path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // Class names let a test ask for a window without including its header. They come in the order
    // the windows were created.
    static QStringList childClasses(frmMDI &window)
    {
        QStringList classes;
        for (QMdiSubWindow *sub : window.mdiArea()->subWindowList(QMdiArea::CreationOrder))
            classes.append(QString::fromLatin1(sub->widget()->metaObject()->className()));
        return classes;
    }

    // The logs are top-level windows and not children of the window area, so they are looked for
    // in the whole application. Hidden ones are passed over.
    static QList<frmStatusDetailed *> logWindows()
    {
        QList<frmStatusDetailed *> found;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *log = qobject_cast<frmStatusDetailed *>(widget); log && log->isVisible())
                found.append(log);
        return found;
    }

    // One entry for each notice, as "title:text".
    QStringList notices;
};

// A window whose user keeps unsaved edits: it refuses to close while it holds them.
class UnsavedEdits : public QWidget
{
public:
    bool dirty = true;
    // Counts the attempts to close, so a test can tell being asked once from being asked twice.
    int asked = 0;

protected:
    // An ignored close event keeps the window open and makes close() return false, just as a
    // user's Cancel would.
    void closeEvent(QCloseEvent *event) override
    {
        ++asked;
        if (dirty)
            event->ignore();
        else
            event->accept();
    }
};

// Takes the progress of a clean-up and drops it, for a call that needs a status window when nobody
// looks at one.
class NullStatus : public StatusWindow
{
public:
    void SetStatus(float) override {}
    void SetStatusText(const QString &) override {}
    void FormBusy(bool) override {}
    void ShowErrorMessage(const QString &, const QString &) override {}
};

} // namespace

// Each row is a full start with a command line of its own. With nothing usable on it, the start-up
// screen opens; a data file goes into the import selection instead, and a portfolio list is
// imported at once and leaves its log.
TEST_F(ShellStartTest, CommandLineChoosesWhatTheFirstActivationDoes)
{
    // The blank in the name is deliberate: the file is one argument only because the command line
    // quotes it.
    const QString csv = writeFile(QStringLiteral("a b.csv"), "AAA,20260102,1,2,0.5,1.5,100\n");
    const QString list = writeFile(QStringLiteral("list.CVP"), "Growth\n\n");
    struct Case
    {
        const char *name;
        QString commandLine;
        bool startupScreen;
        // How many files the import selection holds after the start.
        int selected;
        bool portfolioLog;
    };
    // Switches and a file that does not exist count as nothing to do, so those rows expect the
    // same as the empty one.
    const Case cases[] = {
        {"empty", QString(), true, 0, false},
        {"switches only", QStringLiteral("-DEBUGLOGGING"), true, 0, false},
        {"a missing file", QStringLiteral("nowhere.csv"), true, 0, false},
        {"a data file", u'"' + csv + u'"', false, 1, false},
        {"a list and a data file", list + QStringLiteral(" \"") + csv + u'"', false, 1, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each row, so that a portfolio made by one cannot satisfy the check of
        // another. Declared before the window, it also outlives it.
        TestEnvironment caseEnv;
        frmMDI window;
        QDir().mkpath(caseEnv.programDir());
        ASSERT_TRUE(QFile::copy(shippedLanguageTable(), QDir(caseEnv.programDir()).filePath(QStringLiteral("Language.txt"))));
        const QString database = QDir(caseEnv.programDir()).filePath(QStringLiteral("CVN.mdb"));
        ASSERT_TRUE(DBUpdates::CreateDatabase(database, nullptr));
        ASSERT_TRUE(window.Load(caseEnv.programDir(), c.commandLine));
        ASSERT_TRUE(showAndStart(window));
        EXPECT_EQ(childClasses(window).contains(QStringLiteral("frmMainMenu")), c.startupScreen);
        EXPECT_EQ(window.importSelection().count(), c.selected);
        const QList<frmStatusDetailed *> logs = logWindows();
        ASSERT_EQ(logs.size(), c.portfolioLog ? 1 : 0);
        if (c.portfolioLog) {
            // An enabled Close button shows that the list's import has ended, so the portfolio can
            // be looked up.
            EXPECT_TRUE(logs.first()->cmdClose()->isEnabled());
            EXPECT_GT(Portfolio::GetPortfolio(database, QStringLiteral("Growth"), false), 0);
            // Removed here, or the next row would count this log as its own.
            delete logs.first();
        }
        closeChildren(window);
        // The next row starts the program again in the same process.
        AppStart::reset();
    }
}

// While a portfolio list from the command line imports, its log's close box and Escape do
// nothing: the import runs to its end, and the log stays open for reading until it is closed.
TEST_F(ShellStartTest, ThePortfolioListsLogTakesNoCloseOrEscapeWhileItsImportRuns)
{
    layProgramFolder();
    // Two portfolios, so that the import still has something to show after the attempt to close:
    // Value, the later one, must exist at the end.
    const QString list = writeFile(QStringLiteral("list.CVP"), "Growth\n\nValue\n\n");
    frmMDI window;
    ASSERT_TRUE(window.Load(env.programDir(), list));
    // Starts with the failing answer, so the check passes only if close() was really tried and
    // refused.
    bool closeTaken = true;
    // Acts once the log is up with its Cancel button and the work is marked as busy.
    WhileWorking during(
        [] {
            const QList<frmStatusDetailed *> logs = logWindows();
            return !logs.isEmpty() && logs.first()->cmdCancel()->isVisible() && BusyScope::isBusy();
        },
        [&closeTaken] {
            frmStatusDetailed *log = logWindows().first();
            // Escape goes to the text pane, as it would for a user reading the log.
            QTest::keyClick(log->rtxtLog(), Qt::Key_Escape);
            closeTaken = log->close();
        });
    // The first activation runs the whole import before this call returns, so the attempt must
    // have been made by the next line.
    ASSERT_TRUE(showAndStart(window));
    ASSERT_TRUE(during.done());
    EXPECT_FALSE(closeTaken);
    // Neither Escape nor the close box may have asked the import to stop.
    EXPECT_FALSE(CorvaneGen::gbAbort);
    EXPECT_GT(Portfolio::GetPortfolio(databasePath(), QStringLiteral("Value"), false), 0) << "the import went on";
    // Once what waits for the work's end has run, the log is still there.
    bool settled = false;
    // A close put off until the end of the work would run by now. Waiting for the idle call makes
    // sure the log is not merely about to vanish.
    BusyScope::whenIdle(nullptr, [&settled] { settled = true; });
    ASSERT_TRUE(QTest::qWaitFor([&settled] { return settled; }, 5000));
    const QList<frmStatusDetailed *> logs = logWindows();
    ASSERT_EQ(logs.size(), 1);
    // A guarded pointer becomes null when the window is deleted, which the last check needs.
    QPointer<frmStatusDetailed> log = logs.first();
    EXPECT_EQ(log->statusText(), QStringLiteral("Operation Complete"));
    EXPECT_TRUE(log->close()) << "the close box closes it now";
    // The close leaves the deletion as a posted event, which is delivered here on purpose instead
    // of waiting for an event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(log.isNull());
    closeChildren(window);
}

// During work, the commands that leave it alone run (the help, the about box, the toolbar);
// another command is refused, and the status bar says why until the work has ended.
TEST_F(ShellStartTest, CommandsDuringWorkRunWhenTheyLeaveItAloneAndSayWhyWhenRefused)
{
    // The command line carries a portfolio list, whose import is the work during which the menus
    // are tried.
    layProgramFolder();
    const QString list = writeFile(QStringLiteral("list.CVP"), "Growth\n\n");
    frmMDI window;
    ASSERT_TRUE(window.Load(env.programDir(), list));
    // Help > Contents needs its pages on disk; without them the command ends in a notice instead
    // of the browser.
    ASSERT_TRUE(ProgramFolder::installShippedFiles(QStringLiteral(CORVANE_SOURCE_DIR "/resources/Help"),
                                                   HelpTopics::folder()));
    window.resize(1100, 760);
    window.show();
    QLabel *hint = window.findChild<QLabel *>(QStringLiteral("lblHelp"));
    ASSERT_NE(hint, nullptr);
    // The text shown at rest, against which the hint is compared during and after the work.
    const QString idleHint = hint->text();
    OpenedUrls browser;
    QString aboutShown;
    QString hintAfterAllowed, hintAfterRefused;
    // Both flags start with the failing value, so a step that never ran cannot pass.
    bool toolbarShown = true;
    bool portfoliosOpened = true;
    WhileWorking during([] { return !logWindows().isEmpty() && BusyScope::isBusy(); },
                        [&] {
                            // Registered before About is chosen, because the dialog holds up the
                            // menu call until it is closed.
                            whenModal([&aboutShown](QWidget *about) {
                                aboutShown = QString::fromLatin1(about->metaObject()->className());
                                about->close();
                            });
                            EXPECT_TRUE(userChooseMenu(&window, {u"&Help"_qs, u"&About..."_qs}));
                            EXPECT_TRUE(userChooseMenu(&window, {u"&Help"_qs, u"&Contents..."_qs}));
                            EXPECT_TRUE(userChooseMenu(&window, {u"&View"_qs, u"&Toolbar"_qs}));
                            toolbarShown = window.toolbar()->isVisible();
                            // Read after three allowed commands and before the refused one, so
                            // that the two hints can be told apart.
                            hintAfterAllowed = hint->text();
                            // The item can still be chosen, so the call succeeds; the refusal
                            // shows in the hint and in the missing window.
                            EXPECT_TRUE(userChooseMenu(&window, {u"&View"_qs, u"&Portfolios..."_qs}));
                            hintAfterRefused = hint->text();
                            // Cleared just before the search, which sets it again if it finds the
                            // window.
                            portfoliosOpened = false;
                            for (QMdiSubWindow *sub : window.mdiArea()->subWindowList())
                                portfoliosOpened = portfoliosOpened || sub->widget()->inherits("frmPortfolios");
                        });
    ASSERT_TRUE(showAndStart(window));
    ASSERT_TRUE(during.done());
    EXPECT_EQ(aboutShown, QStringLiteral("frmAbout"));
    // One address, from Contents. The About box opened none.
    EXPECT_EQ(browser.urls.size(), 1);
    EXPECT_FALSE(toolbarShown);
    // Hiding the toolbar is also stored at once, although work was going on.
    EXPECT_EQ(General::ReadIni(QStringLiteral("MDI"), QStringLiteral("ViewToolbar")), QStringLiteral("False"));
    EXPECT_EQ(hintAfterAllowed, idleHint) << "opening a menu refuses nothing";
    EXPECT_FALSE(portfoliosOpened);
    EXPECT_EQ(hintAfterRefused, Language::LookupString(9975));
    // Without this, an empty hint would match a text missing from the language table.
    EXPECT_FALSE(hintAfterRefused.isEmpty());
    EXPECT_FALSE(CorvaneGen::gbAbort) << "nothing of it stopped the work";
    // The hint is back once the work has ended.
    EXPECT_TRUE(QTest::qWaitFor([&] { return hint->text() == idleHint; }, 5000));
    // The list's log is still open and belongs to no window area, so closing the children would
    // leave it behind.
    for (frmStatusDetailed *log : logWindows())
        delete log;
    closeChildren(window);
}

// Tries to leave three times: by the menu and by the close box with unsaved edits, then by the
// close box after saving. A refusal must come before anything is torn down, which is why the
// database is checked as well.
TEST_F(ShellStartTest, RefusedCloseKeepsTheProgramAndItsEdits)
{
    frmMDI window;
    start(window);
    auto *edits = new UnsavedEdits;
    window.addChild(edits);
    // Notices if the child is deleted despite its refusal; a plain pointer would dangle.
    QPointer<UnsavedEdits> kept(edits);

    ASSERT_TRUE(userChooseMenu(&window, {u"&File"_qs, u"E&xit"_qs}));   // File > Exit, the user cancels
    EXPECT_TRUE(ends.isEmpty());
    ASSERT_FALSE(kept.isNull());
    // One attempt asks the user exactly once.
    EXPECT_EQ(kept->asked, 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_NE(window.database(), nullptr);

    window.close();           // the close box, cancelled again
    EXPECT_TRUE(ends.isEmpty());
    EXPECT_TRUE(window.isVisible());
    ASSERT_FALSE(kept.isNull());

    // The child now accepts the close event, so nothing holds the program back.
    kept->dirty = false;      // saved: now the program ends
    window.close();
    // The list holds the single exit code 0: the two refused attempts added nothing, and the
    // successful one ended the program once.
    EXPECT_EQ(ends, QList<int>{0});
    EXPECT_EQ(window.database(), nullptr);
}

// Each row stores a placement, loads a window and looks at the state it took. As the rows show,
// the fifth number is the window state: 0 normal, 1 minimised, 2 maximised. A minimised one opens
// normal, so the program does not come up out of sight.
TEST_F(ShellStartTest, PlacementFillsTheScreenAndKeepsWindowsUsable)
{
    layProgramFolder();
    // The part of the screen that task bars leave free, which is what the window has to fit into.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    struct Case
    {
        const char *name;
        QString stored;
        bool maximised;
    };
    const Case cases[] = {
        {"nothing stored", QString(), true},
        {"normal", QStringLiteral("4500,6000,300,450,0"), false},
        {"maximised", QStringLiteral("4500,6000,300,450,2"), true},
        {"minimised", QStringLiteral("4500,6000,300,450,1"), false},
        {"larger than the screen, off it", QStringLiteral("32000,32000,30000,30000,0"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Must be stored before Load, which applies it: the state is checked without showing the
        // window.
        General::WriteIni(QStringLiteral("MDI"), QStringLiteral("FormSize"), c.stored);
        frmMDI window;
        ASSERT_TRUE(window.Load(env.programDir(), QString()));
        EXPECT_EQ(window.windowState().testFlag(Qt::WindowMaximized), c.maximised);
        EXPECT_FALSE(window.windowState().testFlag(Qt::WindowMinimized));
        if (c.stored.isEmpty()) {
            // At least eight tenths of each side, for example 1536 of 1920 pixels, so that a
            // window restored from maximised is still a useful size.
            EXPECT_GE(window.width(), screen.width() * 8 / 10);
            EXPECT_GE(window.height(), screen.height() * 8 / 10);
        } else if (!c.maximised) {
            // The whole frameless rectangle has to lie on the screen. That moves and shrinks the
            // last row, which stores a place and a size far beyond it.
            EXPECT_TRUE(screen.contains(window.geometry())) << window.geometry().x() << ',' << window.geometry().y();
        }
        // The next row loads another main window in this process, so the start state and the
        // language table are released first.
        AppStart::reset();
        Language::unload();
    }

    // A child whose stored placement is minimised opens normal, not below its minimum size.
    General::WriteIni(QStringLiteral("frmGridPaper"), QStringLiteral("FormSize"), QStringLiteral("15,15,0,0,1"));
    // Clears what the last row stored, so the main window starts without a placement.
    General::WriteIni(QStringLiteral("MDI"), QStringLiteral("FormSize"), QString());
    frmMDI window;
    start(window);
    ASSERT_TRUE(userChooseMenu(&window, {u"&Tools"_qs, u"&Setup Grid Paper..."_qs}));
    QMdiSubWindow *sub = window.mdiArea()->currentSubWindow();
    ASSERT_NE(sub, nullptr);
    EXPECT_FALSE(sub->isMinimized());
    // The stored width and height are 0, so a window that took them as they are would fail here.
    EXPECT_GE(sub->widget()->width(), sub->widget()->minimumSizeHint().width());
    EXPECT_GE(sub->widget()->height(), sub->widget()->minimumSizeHint().height());
    ASSERT_TRUE(userChooseMenu(&window, {u"&View"_qs, u"&Charts..."_qs}));   // the chart window opens maximised
    // Kept as the reference for the loop below, in which the other forms become the current
    // window.
    QMdiSubWindow *charts = window.mdiArea()->currentSubWindow();
    EXPECT_TRUE(charts->isMaximized());

    // Forms opened beside it stand framed at their designed size, the chart window staying
    // maximised behind them: Export (fixed size), Calculate Bullish %, Pattern Recognizer.
    const QList<QStringList> forms{{u"&File"_qs, u"&Export..."_qs},
                                   {u"&Analysis"_qs, u"&Calculate Bullish % Indices..."_qs},
                                   {u"&Analysis"_qs, u"&Pattern Recognizer..."_qs}};
    for (const QStringList &item : forms) {
        SCOPED_TRACE(item.join(u" > "_qs).toStdString());
        ASSERT_TRUE(userChooseMenu(&window, item));
        QMdiSubWindow *form = window.mdiArea()->currentSubWindow();
        // A different current window shows that the command opened a form and did not just return
        // to the charts.
        ASSERT_NE(form, charts);
        // By default Qt's window area hands the maximised state on to the next window activated,
        // so a form opened over maximised charts would lose its frame.
        EXPECT_FALSE(form->isMaximized());
        EXPECT_TRUE(charts->isMaximized());
        const QWidget *inside = form->widget();
        // The form must lie fully inside its frame, with no edge cut off.
        EXPECT_TRUE(form->contentsRect().contains(inside->geometry()));
        // Equal minimum and maximum sizes mark a form that cannot stretch, so its frame has to fit
        // it exactly. The others may be given more room.
        if (inside->minimumSize() == inside->maximumSize()) {
            EXPECT_EQ(form->contentsRect().size(), inside->size());
        }
    }
}

// F1 opens the topic of the window the user is in; Help > Contents the contents page.
TEST_F(ShellStartTest, HelpOpensTheTopicOfTheWindowInUse)
{
    frmMDI window;
    // The System Tester below is offered only to a program started with the debug switch.
    start(window, QStringLiteral("-DEBUG"));
    ASSERT_TRUE(ProgramFolder::installShippedFiles(QStringLiteral(CORVANE_SOURCE_DIR "/resources/Help"),
                                                   HelpTopics::folder()));
    OpenedUrls browser;
    // Reduces the last address to its page and section, for example
    // "chart-options.html#functions", and gives an empty string when nothing was opened.
    const auto opened = [&browser] {
        return browser.urls.isEmpty() ? QString()
                                      : QFileInfo(browser.urls.last().toLocalFile()).fileName()
                + (browser.urls.last().hasFragment() ? u'#' + browser.urls.last().fragment() : QString());
    };

    // With no child window open, the toolbar's Help leads to the contents page.
    ASSERT_TRUE(userClickToolButton(window.findChild<QAction *>(QStringLiteral("Help"))));
    EXPECT_EQ(opened(), QStringLiteral("index.html"));

    // A child window: F1 to the control that has the focus, and its Help button.
    ASSERT_TRUE(userChooseMenu(&window, {u"&Analysis"_qs, u"&System Tester..."_qs}));
    QWidget *tester = window.mdiArea()->currentSubWindow()->widget();
    tester->activateWindow();
    QApplication::setActiveWindow(&window);
    // The key goes where a user's would, to the focused control. If nothing has the focus, the
    // window itself takes it.
    QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : tester;
    QTest::keyClick(focus, Qt::Key_F1);
    EXPECT_EQ(opened(), QStringLiteral("system-tester.html"));
    // Emptied so that the next answer can only come from the Help button.
    browser.urls.clear();
    ASSERT_TRUE(userChooseMenu(&window, {u"&Analysis"_qs, u"&Pattern Recognizer..."_qs}));
    QWidget *patterns = window.mdiArea()->currentSubWindow()->widget();
    QPushButton *help = nullptr;
    // The & that marks the access key is removed before comparing, so the button is found
    // whichever letter carries it.
    for (QPushButton *button : patterns->findChildren<QPushButton *>())
        if (button->text().remove(u'&') == QStringLiteral("Help"))
            help = button;
    ASSERT_NE(help, nullptr);
    QTest::mouseClick(help, Qt::LeftButton);
    EXPECT_EQ(opened(), QStringLiteral("pattern-recognition.html"));

    // A modal dialog: the page of its current tab, and a box-setting list's own topic.
    QString onTab, onBoxList;
    // Registered before the menu command further down, which returns only when the dialog has
    // closed.
    whenModalOf<frmChartOptions>([&](frmChartOptions *options) {
        // The user presses F1 once the dialog is up and has the keyboard.
        EXPECT_TRUE(QTest::qWaitFor([options] { return QApplication::activeWindow() == options; }, 30000));
        auto *tabs = options->findChild<QTabWidget *>();
        // The topic has to follow the tab: the third one must lead to the functions section of the
        // options page.
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(2).center());
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : options, Qt::Key_F1);
        onTab = opened();
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(0).center());
        // Looks for a control that carries a help page of its own. Those on hidden tabs are
        // skipped, and the first visible one is enough.
        for (QWidget *child : options->findChildren<QWidget *>())
            if (child->property(HelpTopics::PageProperty).isValid() && child->isVisible()) {
                QTest::keyClick(child, Qt::Key_F1);
                onBoxList = opened();
                break;
            }
        // Closes the dialog, which lets the waiting menu command return.
        QTest::keyClick(options, Qt::Key_Escape);
    });
    ASSERT_TRUE(userChooseMenu(&window, {u"&Tools"_qs, u"C&hart Options..."_qs}));
    EXPECT_EQ(onTab, QStringLiteral("chart-options.html#functions"));
    EXPECT_EQ(onBoxList, QStringLiteral("box-settings.html"));
    // A page missing from the help folder would have been reported as a notice.
    EXPECT_TRUE(notices.isEmpty()) << notices.join(u'\n').toStdString();
}

// A command that cannot do its work must say so. No help pages are installed here, and the
// downloader is a file that cannot run; both have to end in a notice that names what was wanted.
TEST_F(ShellStartTest, HelpAndDownloadAlwaysAnswer)
{
    frmMDI window;
    start(window);
    // Without the debug switch the System Tester is not there to be chosen.
    EXPECT_FALSE(userChooseMenu(&window, {u"&Analysis"_qs, u"&System Tester..."_qs}));
    // The refused choice opened no window either.
    EXPECT_EQ(window.activeChild(), nullptr);
    ASSERT_TRUE(userChooseMenu(&window, {u"&Help"_qs, u"&Contents..."_qs}));   // a program folder without its help: said so, naming the page
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().contains(QStringLiteral("Help/index.html"))) << notices.first().toStdString();
    ASSERT_TRUE(userClickToolButton(window.findChild<QAction *>(QStringLiteral("Help"))));   // the toolbar's Help too
    // The count goes from one to two, so the button reports for itself.
    EXPECT_EQ(notices.size(), 2);

    // A downloader that cannot be started is reported, not passed over.
    ASSERT_FALSE(window.database()->setDirectDataSource(5).has_value());
    // The file exists, so it is the start that fails and not the search for it.
    const QString program = writeFile(QStringLiteral("Tickhaul"), "not a program");
    // Readable and writable but not executable: the fixture's startProgram hook answers false for
    // such a file, as a failed start would.
    QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    General::WriteIni(QStringLiteral("DDS"), QStringLiteral("TickhaulPath"), program);
    General::WriteIni(QStringLiteral("Dialogs"), QStringLiteral("Tickhaul"), QStringLiteral("True"));
    // Drops the two help notices, so the one counted next is the downloader's.
    notices.clear();
    ASSERT_TRUE(userChooseMenu(&window, {u"&Data"_qs, u"Down&load..."_qs}));
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices.first().contains(program)) << notices.first().toStdString();
}

// Follows the sample charts from their files into the database and the chart window, and on to the
// clean-up that deletes them again while a user's chart stays.
TEST_F(ShellStartTest, SampleChartsComeWithANewDatabase)
{
    layProgramFolder();
    QString error;
    // Added before the main window opens the database, as they are in a freshly built one.
    ASSERT_TRUE(SampleCharts::addSampleCharts(databasePath(), sampleFolder(), &error))
        << error.toStdString();
    frmMDI window;
    ASSERT_TRUE(window.Load(env.programDir(), QString()));
    ASSERT_TRUE(showAndStart(window));
    ASSERT_TRUE(userChooseMenu(&window, {u"&View"_qs, u"&Charts..."_qs}));
    auto *charts = qobject_cast<frmViewCharts *>(window.activeChild());
    ASSERT_NE(charts, nullptr);
    for (const SampleCharts::Sample &sample : SampleCharts::kSamples)
        EXPECT_GE(charts->scboChart()->findText(QString::fromUtf8(sample.name)), 0) << sample.name;

    // Apple: every row of its file a daily bar, the last close that of the file.
    QFile file(QDir(sampleFolder()).filePath(QStringLiteral("AAPL.csv")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Trimming removes the line break at the end, which would otherwise count as one more row.
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    JetDatabase db;
    ASSERT_FALSE(db.open(databasePath()).has_value());
    JetDynaset bars(db);
    ASSERT_FALSE(bars.Open(QStringLiteral("SELECT Count(*), Max(dteData) FROM DataDaily INNER JOIN Charts ON "
                                          "DataDaily.nChartID = Charts.nChartID WHERE Charts.sCode = ?"),
                           {QStringLiteral("AAPL")}).has_value());
    // One less than the lines, because the first holds the column headings.
    EXPECT_EQ(bars.value(0).toInt(), lines.size() - 1);
    JetDynaset last(db);
    // The date from the query above picks out the latest bar, so the close is compared with the
    // file's last line.
    ASSERT_FALSE(last.Open(QStringLiteral("SELECT sngClose FROM DataDaily WHERE dteData = ? AND nChartID = "
                                          "(SELECT nChartID FROM Charts WHERE sCode = ?)"),
                           {bars.value(1), QStringLiteral("AAPL")}).has_value());
    // The fifth column is the close. It is compared as a float, with the few units of rounding
    // that the check allows.
    EXPECT_FLOAT_EQ(last.value(0).toFloat(), lines.last().split(',').at(4).toFloat());
    // Volumes exactly as the file gives them, beyond a float's precision too.
    JetDynaset volumes(db);
    // Sorted by date so that bars and lines can be walked side by side; this relies on the file
    // being in date order.
    ASSERT_FALSE(volumes.Open(QStringLiteral("SELECT sngVolume FROM DataDaily WHERE nChartID = "
                                             "(SELECT nChartID FROM Charts WHERE sCode = ?) ORDER BY dteData"),
                              {QStringLiteral("AAPL")}).has_value());
    // Starts after the headings. The check for the end comes first, so a missing bar fails before
    // a value is read past the last row.
    for (const QByteArray &line : lines.mid(1)) {
        ASSERT_FALSE(volumes.Eof());
        // Compared as doubles and exactly, because a float cannot hold every whole number above
        // 16,777,216.
        ASSERT_EQ(volumes.value(0).toDouble(), line.trimmed().split(',').at(5).toDouble()) << line.toStdString();
        volumes.MoveNext();
    }
    // The program lets go of its database before the clean-up works on the same file.
    window.ExitApplication();

    // The clean-up's samples-only deletion takes exactly these.
    JetDatabase other;
    ASSERT_FALSE(other.open(databasePath()).has_value());
    // A chart that is no sample, to show that the deletion tells the two apart.
    ASSERT_FALSE(other.execute(u"INSERT INTO Charts (sCode, sChartName, bDeleted) VALUES ('OWN', 'Own chart', 0)").has_value());
    // Closed because the clean-up opens the database by its path; it is opened again afterwards to
    // read what is left.
    other.close();
    NullStatus status;
    ASSERT_TRUE(CleanDB::DeleteCharts(status, -1, 1, true, databasePath()));
    ASSERT_FALSE(other.open(databasePath()).has_value());
    JetDynaset left(other);
    ASSERT_FALSE(left.Open(QStringLiteral("SELECT sCode FROM Charts ORDER BY sCode")).has_value());
    QStringList codes;
    for (; !left.Eof(); left.MoveNext())
        codes.append(left.value(0).toString());
    // Only the added chart is left: no sample was missed and nothing else was taken.
    EXPECT_EQ(codes, QStringList{QStringLiteral("OWN")});
}

// Other windows do not know the main window and call it through the functions of WindowsShell. The
// test makes the same calls and looks at what happens in the main window.
TEST_F(ShellStartTest, WindowsReachTheMainWindowThroughItsHooks)
{
    frmMDI window;
    start(window);
    // Report and grid footers carry the program's notice and web address.
    EXPECT_FALSE(WindowsShell::applicationNotice().isEmpty());
    EXPECT_FALSE(WindowsShell::applicationWebAddress().isEmpty());

    // The progress windows' View Charts: the chart request they clear is the chart window's.
    frmViewCharts::gnViewChartID = 7;
    WindowsShell::setViewChartId(0);
    EXPECT_EQ(frmViewCharts::gnViewChartID, 0);
    // An unset hook fails here instead of being called on the next line.
    ASSERT_TRUE(WindowsShell::hooks().viewCharts);
    WindowsShell::hooks().viewCharts();
    EXPECT_NE(qobject_cast<frmViewCharts *>(window.activeChild()), nullptr);
    EXPECT_TRUE(WindowsShell::hooks().chartWindowLoaded());

    // Grid paper's "Defaults..." opens the Chart Options.
    ASSERT_TRUE(userChooseMenu(&window, {u"&Tools"_qs, u"&Setup Grid Paper..."_qs}));
    auto *gridPaper = qobject_cast<frmGridPaper *>(window.activeChild());
    ASSERT_NE(gridPaper, nullptr);
    QString opened;
    // Registered before the click, since the click returns only after the dialog has closed. The
    // class name is kept because the dialog itself is gone by the time it is checked.
    whenModal([&opened](QWidget *modal) {
        opened = QString::fromLatin1(modal->metaObject()->className());
        modal->close();
    });
    gridPaper->cmdDefaults->click();
    EXPECT_EQ(opened, QStringLiteral("frmChartOptions"));
}
