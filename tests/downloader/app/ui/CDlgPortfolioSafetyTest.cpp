/*
 * Runs main-window commands against real files, a loopback server and a fixed clock, then checks
 * that portfolios, symbol lists and price records hold what they should. Most tests compare a
 * file's bytes before and after, or read the file back. Handlers for prompts, launches and
 * cancelling play the user's part. Order matters: a handler for a modal window is armed before the
 * command that opens it, because that command returns only after the window has closed, and a
 * server address meant for the start-up checks is stored before the main window opens.
 */
#include "downloader/app/CPortfolioFile.h"
#include "downloader/app/ui/CDlgApplyChanges.h"
#include "downloader/app/ui/CDlgDataFolders.h"
#include "downloader/app/ui/CDlgDownloadOptions.h"
#include "downloader/app/ui/CDlgMetaStockFormat.h"
#include "downloader/app/ui/CDlgOptions.h"
#include "downloader/app/ui/CDlgSymbolListEditor.h"
#include "downloader/app/ui/CPortfolioTree.h"
#include "downloader/app/ui/CRecordList.h"
#include "downloader/app/ui/Launcher.h"
#include "downloader/app/ui/WorkerProgress.h"
#include "downloader/engine/ui/CDlgSearchingDirs.h"

#include "tests/downloader/app/ui/PortfolioFixture.h"
#include "tests/downloader/engine/LoopbackServer.h"
#include "tests/support/FixedClock.h"
#include "tests/support/MenuChoice.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"
#include "tests/support/WhileWorking.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

namespace {

// The main window's commands leave the user's portfolios, lists and prices whole whatever
// happens on the way: a cancelled load, another folder shown, a server that answers nonsense,
// a scan that is still running.
class CDlgPortfolioSafetyTest : public PortfolioFixture
{
protected:
    void TearDown() override
    {
        // The hooks are removed here because a failed ASSERT leaves a test early and skips its own
        // clean-up. A cancel hook left returning true would cancel work in the next test.
        WorkerProgress::SetCancelHook(nullptr);
        UiPrompts::SetFileHandler(nullptr);
        UiPrompts::SetFolderHandler(nullptr);
        Launcher::SetHandler(nullptr);
        PortfolioFixture::TearDown();
    }
    // A file that cannot be opened reads as empty, so a file that has vanished differs from its
    // earlier contents.
    static QByteArray bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Keys go where the user's would: to the focused tree of the active window.
    static void pressKey(CDlgPortfolio &window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // Shortcuts such as Ctrl+S are matched against the active window, so the key must not be
        // sent before the window has become active.
        QApplication::setActiveWindow(&window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        window.Tree()->setFocus();
        QTest::keyClick(window.Tree(), key, modifiers);
    }
    // Presses OK without changing an option. The tests use it to see which portfolio file, if any,
    // that OK writes to.
    static void pressOkInOptions(CDlgPortfolio &window)
    {
        whenModalOf<CDlgOptions>([](CDlgOptions *options) { options->accept(); });
        ASSERT_TRUE(userChoose(window, CDlgPortfolio::IdOptions));
    }
};

TEST_F(CDlgPortfolioSafetyTest, AnOpenedMetaStockFolderClosesThePortfolioSoOptionsKeepItsFile)
{
    auto window = openWindow();
    const QByteArray before = bytes(file(u"main.pfl"_qs));
    UiPrompts::SetFolderHandler([this](const QString &, QWidget *, const QString &) { return file(u"ms/USA"_qs); });
    // Ctrl+S on an untitled portfolio asks for a file name, and the empty answer cancels the save.
    UiPrompts::SetFileHandler([](QWidget *, const QString &, const QString &, const QString &, bool) { return QString(); });
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdOpenMetaStockDirectory));
    ASSERT_EQ(window->Tree()->topLevelItemCount(), 1);
    // In an opened folder the securities sit directly under the top item, one level higher than in
    // a portfolio, where a symbol list comes between.
    EXPECT_EQ(window->Tree()->topLevelItem(0)->child(0)->text(0), u"MSFT"_qs);
    // The name "Untitled" shows that main.pfl has been let go. If its path were kept, the OK and
    // the Ctrl+S below could write the folder's tree over the user's portfolio.
    EXPECT_EQ(window->PortfolioFile(), u"Untitled"_qs);

    pressOkInOptions(*window);
    pressKey(*window, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(bytes(file(u"main.pfl"_qs)), before);
}

// With an opened MetaStock folder shown, Ctrl+S asks for a portfolio file name. Picking the
// user's real portfolio asks before replacing it; No there, or Cancel, stores nothing and says
// that the edited records wait in the list.
TEST_F(CDlgPortfolioSafetyTest, SavingAnOpenedFolderAsksBeforeReplacingAPortfolioAndTellsOfEditsLeft)
{
    const QString replaceQuestion = u"The file \""_qs + file(u"main.pfl"_qs)
        + u"\" already exists. Do you want to replace it with the portfolio shown?"_qs;
    const QString keptNote = u"Nothing was stored. Your changes of the price records are kept in the list until you "
                             "store them or select another item."_qs;
    // Choosing main.pfl brings the question and, after No, the note. Cancelling the prompt brings
    // the note alone, as there is no file to replace.
    const struct { const char *name; bool chosen; QStringList expected; } cases[] = {
        {"No to replacing", true, {replaceQuestion, keptNote}}, {"Cancel", false, {keptNote}}};
    for (const auto &step : cases) {
        SCOPED_TRACE(step.name);
        auto window = openWindow();
        const QByteArray before = bytes(file(u"main.pfl"_qs));
        UiPrompts::SetFolderHandler([this](const QString &, QWidget *, const QString &) { return file(u"ms/USA"_qs); });
        ASSERT_TRUE(userChooseMenu(window->findChild<QMenuBar *>(), {u"&File"_qs, u"Open &MetaStock Directory"_qs}));
        ASSERT_EQ(window->PortfolioFile(), u"Untitled"_qs);
        QTreeWidgetItem *msft = window->Tree()->topLevelItem(0)->child(0);
        QTest::mouseClick(window->Tree()->viewport(), Qt::LeftButton, {}, window->Tree()->visualItemRect(msft).center());
        CRecordList *list = window->RecordList();
        ASSERT_EQ(list->topLevelItemCount(), 3);
        // The click takes its x from the middle of column 0 and its y from the row. The centre of
        // the whole row could fall in another column.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          QPoint(list->columnWidth(0) / 2, list->visualItemRect(list->topLevelItem(0)).center().y()));
        ASSERT_TRUE(userChooseMenu(window->findChild<QMenuBar *>(), {u"&Edit"_qs, u"&Delete Row"_qs}));
        ASSERT_EQ(list->topLevelItemCount(), 2);

        const QString chosen = step.chosen ? file(u"main.pfl"_qs) : QString();
        // The path is captured by value because the handler stays installed after this turn of the
        // loop, when the local variable is gone.
        UiPrompts::SetFileHandler([chosen](QWidget *, const QString &, const QString &, const QString &, bool) { return chosen; });
        // Messages from opening the folder and deleting the row are dropped, so the comparison
        // sees just what the save says.
        messages.clear();
        pressKey(*window, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(messages, step.expected);
        EXPECT_EQ(bytes(file(u"main.pfl"_qs)), before);
        // The flag must survive the refused save: the list has two rows while the stored prices
        // still have three, and the edit would be lost if it counted as stored.
        EXPECT_TRUE(list->m_bRecordsChanged);
        EXPECT_EQ(window->PortfolioFile(), u"Untitled"_qs);
    }
}

TEST_F(CDlgPortfolioSafetyTest, ACancelledLoadLeavesTheOpenPortfolioAndItsFileAsTheyWere)
{
    // The copy has the same contents as main.pfl, so the tree looks alike with either file open.
    // The checks of PortfolioFile() are what tell the two apart.
    QFile::copy(file(u"main.pfl"_qs), file(u"other.pfl"_qs));
    const QByteArray other = bytes(file(u"other.pfl"_qs));
    auto window = openWindow();

    // Data Folders OK reloads the portfolio; the reload is cancelled.
    whenModalOf<CDlgDataFolders>([](CDlgDataFolders *dialog) { dialog->accept(); });
    // The hook answers true from the first time it is asked. It is removed again straight after
    // the command, so that the Options OK below is not cancelled as well.
    WorkerProgress::SetCancelHook([] { return true; });
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdDataFolders));
    WorkerProgress::SetCancelHook(nullptr);
    EXPECT_EQ(window->PortfolioFile(), file(u"main.pfl"_qs));
    ASSERT_GE(window->Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(window->Tree()->topLevelItem(0)->text(0), u"USA"_qs);
    // Both securities of the first list must still be there, which rules out a tree left empty or
    // half filled by the cancelled reload.
    EXPECT_EQ(window->Tree()->topLevelItem(0)->child(0)->childCount(), 2);
    pressOkInOptions(*window);
    CStringArrayEx lists;
    ASSERT_TRUE(CPortfolioFile::ReadLists(file(u"main.pfl"_qs), lists));
    // The Options OK may write the tree out to the portfolio. Had the cancelled reload dropped
    // lists from the tree, fewer than these three names would be read back.
    EXPECT_EQ(lists, (QStringList{file(u"Dow.tkh"_qs), file(u"Tech.tkh"_qs), file(u"none.tkh"_qs)}));
    // The bytes are taken after that OK, because it may have written the file anew. The last
    // comparison is therefore with this state and not with the fixture's.
    const QByteArray main = bytes(file(u"main.pfl"_qs));

    // Open Portfolio whose loading is cancelled does not make that file the open one.
    UiPrompts::SetFileHandler([this](QWidget *, const QString &, const QString &, const QString &, bool) {
        return file(u"other.pfl"_qs);
    });
    WorkerProgress::SetCancelHook([] { return true; });
    pressKey(*window, Qt::Key_O, Qt::ControlModifier);
    WorkerProgress::SetCancelHook(nullptr);
    EXPECT_EQ(window->PortfolioFile(), file(u"main.pfl"_qs));
    EXPECT_EQ(window->Tree()->topLevelItem(0)->text(0), u"USA"_qs);
    pressOkInOptions(*window);
    // If the cancelled load had made other.pfl the open portfolio, the OK just pressed could have
    // written to it.
    EXPECT_EQ(bytes(file(u"other.pfl"_qs)), other);
    EXPECT_EQ(bytes(file(u"main.pfl"_qs)), main);
}

TEST_F(CDlgPortfolioSafetyTest, TheSymbolOfANameWithBracketsIsInTheLastBrackets)
{
    writeList(u"Dow.tkh"_qs, {u"Microsoft"_qs, u"Berkshire Hathaway (Class B)"_qs}, {u"MSFT"_qs, u"BRK-B"_qs});
    QStringList launches;
    Launcher::SetHandler([&launches](const Launcher::Launch &launch) {
        launches << launch.target;
        return true;
    });
    auto window = openWindow();
    QTreeWidgetItem *berkshire = window->Tree()->topLevelItem(0)->child(0)->child(1);
    // A tree text is the name followed by the symbol in brackets. Taking the first pair here would
    // give "Class B" and open the wrong page; the last pair gives BRK-B.
    ASSERT_EQ(berkshire->text(0), u"Berkshire Hathaway (Class B) (BRK-B)"_qs);
    window->Tree()->setCurrentItem(berkshire);
    pressKey(*window, Qt::Key_F10);
    EXPECT_EQ(launches, QStringList{u"http://finance.yahoo.com/q/bc?s=BRK-B"_qs});
    // A text without brackets is taken as the symbol itself.
    EXPECT_EQ(CTreeItemData::SymbolOfText(u"MSFT"_qs), u"MSFT"_qs);
}

// The split scan started with the program may still be writing the lists when the user asks
// for one from the menu: the second is refused, the first one's offer still comes.
TEST_F(CDlgPortfolioSafetyTest, AMenuSplitScanWaitsForTheOneStartedWithTheProgram)
{
    // Started on a Sunday, the scan asks for the Friday's events.
    FixedClock clock(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    LoopbackServer server([](const QString &requested) -> QByteArray {
        // The first row is dated Friday the 11th and the second Saturday the 12th. The scan is
        // after the Friday, so MSFT has to be offered and IBM left out.
        if (requested == u"/getdivandsplits.php?0")
            return "20261211|x|MSFT|2:1\n20261212|x|IBM|2:1\n";
        return "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    });
    // The first scan's answer is held until the menu command has come.
    server.Hold();
    // The address is stored before the window opens, because the scan begins with the window and
    // would otherwise ask elsewhere.
    TickhaulProfile::WriteProfileString(u"URLSettings"_qs, u"m_strMakerServer"_qs, server.base());
    int offers = 0;
    QString offered;
    auto window = openWindow();
    // Counts requests by path, since the program's start can send other requests to the same
    // server.
    const auto scans = [&server] {
        int count = 0;
        for (const LoopbackServer::Request &request : server.requests())
            count += request.path == u"/getdivandsplits.php?0" ? 1 : 0;
        return count;
    };
    // Once the request has arrived and its answer is held, the first scan is certain to be still
    // running when the menu command comes.
    ASSERT_TRUE(waitUntil([&scans] { return scans() == 1; })) << "the scan never asked the server";
    messages.clear();
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdSearchSplits));
    EXPECT_EQ(messages, QStringList{u"The search for splits and dividends started with the program is still running. "
                                    "Try again when it has finished."_qs});
    server.Release();

    // Arming this after the release is early enough: the offer is a window and cannot come up
    // before waitUntil runs the event loop.
    whenModalOf<CDlgApplyChanges>([&offers, &offered](CDlgApplyChanges *question) {
        ++offers;
        offered = question->textBox()->toPlainText();
        question->reject();
    });
    EXPECT_TRUE(waitUntil([&offers] { return offers == 1; })) << "the first scan's offer never came";
    EXPECT_TRUE(offered.contains(u"MSFT - ("_qs)) << offered.toStdString();
    EXPECT_FALSE(offered.contains(u"IBM"_qs)) << offered.toStdString();
    // The count is still one, so the refused menu command sent no request of its own.
    EXPECT_EQ(scans(), 1);
}

// The scan started with the program answers while the user edits a list: it marks the lists and
// asks only once the editor has closed, so the editor's save and the marks both stay in the list.
TEST_F(CDlgPortfolioSafetyTest, TheStartUpSplitScanWaitsForTheOpenListEditor)
{
    const FixedClock clock(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    // The flag is atomic because the server's handler may set it on another thread than the one
    // that waits for it.
    std::atomic_bool answered{false};
    LoopbackServer server([&answered](const QString &requested) -> QByteArray {
        if (requested != u"/getdivandsplits.php?0")
            return "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        answered = true;
        return "20261211|x|MSFT|2:1\n";
    });
    server.Hold();
    TickhaulProfile::WriteProfileString(u"URLSettings"_qs, u"m_strMakerServer"_qs, server.base());
    // The main window as the program runs it: modal.
    TickhaulProfile::WriteProfileInt(u"Settings"_qs, u"WizDisp"_qs, 1);
    TickhaulProfile::WriteProfileString(u"Directories"_qs, u"IntradayDLList"_qs, file(u"main.pfl"_qs));
    CDlgPortfolio window;
    ASSERT_TRUE(window.OnInitDialog());
    // Qt applies a change of modality when a window is shown, so this has to come before show().
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    ASSERT_TRUE(waitUntil([&server] { return server.requestCount() >= 1; })) << "the scan never asked the server";

    // Starts as true so that the check below fails unless the offer really came and found no
    // editor visible.
    bool editorOpenAtOffer = true;
    QString offered;
    int offers = 0;
    whenModalOf<CDlgApplyChanges>([&](CDlgApplyChanges *question) {
        ++offers;
        offered = question->textBox()->toPlainText();
        const auto editors = window.findChildren<CDlgSymbolListEditor *>();
        editorOpenAtOffer = std::any_of(editors.begin(), editors.end(), [](const QWidget *e) { return e->isVisible(); });
        question->reject();
    });
    bool edited = false;
    // This runs inside the editor's own modal loop. The answer is released and awaited here, so
    // the scan has its result while the editor is open and has to hold it back.
    whenModalOf<CDlgSymbolListEditor>([&](CDlgSymbolListEditor *editor) {
        server.Release();
        ASSERT_TRUE(waitUntil([&answered] { return answered.load(); }));
        // IBM leaves the list, which is saved.
        QTreeWidget *table = editor->table();
        ASSERT_EQ(table->topLevelItemCount(), 2);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualItemRect(table->topLevelItem(1)).center());
        ASSERT_TRUE(userChooseFromMenu(qobject_cast<QToolButton *>(buttonOf(editor, u"&Remove"_qs)),
                                       u"Remove securities only from symbol list"_qs));
        QAbstractButton *save = buttonOf(editor, u"Sa&ve symbol list"_qs);
        QTest::mouseClick(save, Qt::LeftButton, {}, QPoint(4, save->height() / 2));
        // Set after the save, because a failed ASSERT leaves just this lambda. The check of edited
        // after the key press then shows how far it got.
        edited = true;
        ASSERT_TRUE(userClick(editor, u"&Close"_qs));
    });
    QTreeWidgetItem *dow = window.Tree()->topLevelItem(0)->child(0);
    window.Tree()->setCurrentItem(dow);
    // Ctrl+E opens the editor on the selected list, and the call returns once the handler above
    // has closed it. The wait for the offer therefore begins with the editor gone.
    pressKey(window, Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(edited);
    ASSERT_TRUE(waitUntil([&offers] { return offers > 0; })) << "the scan's offer never came";
    EXPECT_EQ(offers, 1);
    EXPECT_FALSE(editorOpenAtOffer);
    EXPECT_TRUE(offered.contains(u"MSFT - ("_qs + file(u"Dow.tkh"_qs) + u')')) << offered.toStdString();
    TickhaulApp::CSymbolList saved;
    ASSERT_TRUE(saved.Read(file(u"Dow.tkh"_qs), true, false));
    EXPECT_EQ(saved.m_arrSymbols, QStringList{u"MSFT"_qs});
    QFile list(file(u"Dow.tkh"_qs));
    ASSERT_TRUE(list.open(QIODevice::ReadOnly));
    // The raw line is checked as well, because what follows the symbol does not show in
    // m_arrSymbols. Index 6 is the seventh line, and splitting at LF leaves the CR of the line end
    // in place.
    EXPECT_EQ(list.readAll().split('\n').value(6), "MSFT;\r");
}

TEST_F(CDlgPortfolioSafetyTest, MetaStockFormatOptionsAreSetFromTheDownloadOptionsPage)
{
    auto window = openWindow();
    whenModalOf<CDlgOptions>([](CDlgOptions *options) {
        auto *page = options->findChild<CDlgDownloadOptions *>();
        ASSERT_NE(page, nullptr);
        options->Pages()->setCurrentWidget(page);
        EXPECT_EQ(page->m_capacity->text(), u"(6000 symbols per directory)"_qs);
        auto *change = page->findChild<QPushButton *>(u"changeMetaStockFormat"_qs);
        ASSERT_NE(change, nullptr);
        ASSERT_TRUE(change->isEnabled());
        // The inner handler is armed inside the outer one, just before the click that opens the
        // second dialog, as that click blocks until the dialog has closed.
        whenModalOf<CDlgMetaStockFormat>([](CDlgMetaStockFormat *format) {
            EXPECT_EQ(format->windowTitle(), u"MetaStock Format Options"_qs);
            EXPECT_TRUE(format->capacityChoice(2)->isChecked());
            EXPECT_FALSE(format->fiveFieldsBox()->isChecked());
            QTest::mouseClick(format->capacityChoice(0), Qt::LeftButton);
            QTest::mouseClick(format->fiveFieldsBox(), Qt::LeftButton);
            format->accept();
        });
        QTest::mouseClick(change, Qt::LeftButton);
        // The label follows as soon as the inner dialog is accepted, from 6000 for choice 2 to 255
        // for choice 0, before Options itself is accepted.
        EXPECT_EQ(page->m_capacity->text(), u"(255 symbols per directory)"_qs);
        options->accept();
    });
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdOptions));
    // The fallbacks, 2 here and 0 below, differ from the expected values, so a key that was never
    // written fails the check.
    EXPECT_EQ(TickhaulProfile::GetProfileInt(u"DownloadOptions"_qs, u"m_iMSFormat"_qs, 2), 0);
    EXPECT_EQ(TickhaulProfile::GetProfileInt(u"DownloadOptions"_qs, u"m_b5DataFields"_qs, 0), 1);

    // Cancel writes nothing.
    whenModalOf<CDlgOptions>([](CDlgOptions *options) {
        auto *page = options->findChild<CDlgDownloadOptions *>();
        whenModalOf<CDlgMetaStockFormat>([](CDlgMetaStockFormat *format) {
            EXPECT_TRUE(format->capacityChoice(0)->isChecked());
            format->capacityChoice(1)->setChecked(true);
            format->reject();
        });
        QTest::mouseClick(page->findChild<QPushButton *>(u"changeMetaStockFormat"_qs), Qt::LeftButton);
        options->reject();
    });
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdOptions));
    // Choice 1 was checked before both dialogs were cancelled, so a 1 here would mean that a
    // cancelled choice had been stored. The 0 is from the first round.
    EXPECT_EQ(TickhaulProfile::GetProfileInt(u"DownloadOptions"_qs, u"m_iMSFormat"_qs, 2), 0);
}

// The user closes the window while the start-up's update check and split scan still wait for a
// server that never answers: the close gives both requests up and waits for them, so no thread of
// the window is left running when the program ends right after.
TEST_F(CDlgPortfolioSafetyTest, ClosingTheWindowEndsTheStartUpChecksStillWaitingForTheServer)
{
    LoopbackServer server([](const QString &) -> QByteArray { return {}; });
    server.SetStall(true);
    TickhaulProfile::WriteProfileString(u"URLSettings"_qs, u"m_strMakerServer"_qs, server.base());
    auto window = openWindow();
    // Both requests must be on their way before the window closes, or there would be nothing to
    // give up.
    ASSERT_TRUE(waitUntil([&server] { return server.requestCount() == 2; })) << "the checks never asked the server";
    userCloseBox(window.get());
    EXPECT_FALSE(window->isVisible());
    // The server sees each request given up at once, not at the end of its time-out.
    EXPECT_TRUE(waitUntil([&server] { return server.hangUpCount() == 2; }, 20000)) << server.hangUpCount();
    // The window is destroyed while the server still stands, so its clean-up cannot lean on the
    // connections breaking from the other end.
    window.reset();
}

// Help > Check for Updates against a server that never answers, stopped by the popup's Cancel:
// the popup stays saying so until the request is given up, at once rather than at its time-out,
// and then nothing more is said.
TEST_F(CDlgPortfolioSafetyTest, ACancelledUpdateCheckGivesUpItsRequestWhileThePopupSaysItStops)
{
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAutoSplit"_qs, 0);
    // While the window starts, the address names a different local port, so a check made at
    // start-up does not reach the stalled server. Its own address is stored afterwards, and the
    // single request it counts is the one from the menu.
    TickhaulProfile::WriteProfileString(u"URLSettings"_qs, u"m_strMakerServer"_qs, u"http://127.0.0.1:9"_qs);
    auto window = openWindow();
    LoopbackServer server([](const QString &) -> QByteArray { return {}; });
    server.SetStall(true);
    TickhaulProfile::WriteProfileString(u"URLSettings"_qs, u"m_strMakerServer"_qs, server.base());
    QString said;
    bool stayed = false;
    // The first function is the condition to wait for and the second acts once it holds, while
    // userChoose below is still blocked. Waiting for the request as well as the popup ensures that
    // Cancel has something to stop.
    WhileWorking user(
        [&server] {
            auto *popup = qobject_cast<CDlgSearchingDirs *>(QApplication::activeModalWidget());
            return popup && popup->isVisible() && server.requestCount() == 1;
        },
        [&] {
            auto *popup = qobject_cast<CDlgSearchingDirs *>(QApplication::activeModalWidget());
            ASSERT_TRUE(userClick(popup, u"Cancel"_qs));
            // The popup's state is copied right after the click, because the popup may be gone by
            // the time userChoose returns.
            stayed = popup->isVisible();
            said = popup->Text();
        });
    messages.clear();
    ASSERT_TRUE(userChoose(*window, CDlgPortfolio::IdCheckForUpdates));
    EXPECT_TRUE(user.done());
    EXPECT_TRUE(stayed);
    EXPECT_TRUE(said.startsWith(u"Stopping"_qs)) << said.toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join(u'|').toStdString();
    EXPECT_TRUE(waitUntil([&server] { return server.hangUpCount() == 1; }, 20000)) << "the request was not given up";
}

// An update against a server that answers a page instead of the list keeps the list and its
// securities, and the unattended run says it failed.
TEST_F(CDlgPortfolioSafetyTest, AnUnattendedListUpdateRefusesAPageInsteadOfTheList)
{
    LoopbackServer server([](const QString &) -> QByteArray {
        return "<html><body><h1>Network login</h1><p>Please accept the terms of use.</p></body></html>\r\n";
    });
    TickhaulProfile::WriteProfileString(u"URLSettings"_qs, u"m_strMakerServer"_qs, server.base());
    TickhaulProfile::WriteProfileInt(u"DownloadOptions"_qs, u"m_bAutoSplit"_qs, 0);
    TickhaulProfile::WriteProfileString(u"UpdateSymbolList"_qs, u"m_strRootDir"_qs, file(u"standard"_qs));
    TickhaulProfile::WriteProfileInt(u"UpdateSymbolList"_qs, u"0"_qs, 1);
    // The folder has to exist before writeList can create a file in it.
    QDir().mkpath(file(u"standard/Argentina"_qs));
    writeList(u"standard/Argentina/BUSE Merval.tkh"_qs, {u"Microsoft"_qs}, {u"MSFT"_qs});
    const QByteArray before = bytes(file(u"standard/Argentina/BUSE Merval.tkh"_qs));

    CDlgPortfolio automatic({u"Tickhaul"_qs, u"-UpdateSL"_qs});
    // The -UpdateSL run does its work inside OnInitDialog, which returns false when there is no
    // window to show. Its failure can then be told just by the exit code.
    EXPECT_FALSE(automatic.OnInitDialog());
    EXPECT_NE(automatic.ExitCode(), 0);
    EXPECT_EQ(bytes(file(u"standard/Argentina/BUSE Merval.tkh"_qs)), before);
    // The price folder is checked too: if the page were taken for a list without MSFT, the
    // security could be treated as dropped and its prices removed.
    CMetaStockReader reader;
    ASSERT_GE(reader.OpenDirectory(file(u"ms/USA"_qs)), 0);
    EXPECT_TRUE(reader.HasSymbol(u"MSFT"_qs));
}

} // namespace
