/*
 * Drives the three progress windows with real clicks and key presses and checks what the user sees
 * and what the running job is told. A Cancel normally reaches the job through the global gbAbort,
 * so tests raise or lower that flag by hand wherever its next change has to prove something. The
 * status and modal windows come from Load() and are reached again through instance(), so a test
 * has to end its run before the next can start afresh. A closed window is deleted later, which is
 * why tests call flushDeletes() before asking whether it is gone. Hooks, ini values and the
 * database path live outside the windows, and the tests read results from them.
 */
#include "charting/core/General.h"
#include "charting/windows/CancelTarget.h"
#include "charting/windows/FolderFinder.h"
#include "charting/windows/frmStatus.h"
#include "charting/windows/frmStatusDetailed.h"
#include "charting/windows/frmStatusModal.h"
#include "charting/database/ui/DatabaseWindows.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/ui/BusyGuard.h"
#include "tests/charting/database/TestSchema.h"
#include "tests/charting/windows/ListedFolders.h"
#include "tests/charting/windows/WindowsTestSupport.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WhenModal.h"
#include "tests/support/WhileWorking.h"
#include "tests/support/WholeText.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>

namespace {

using CorvaneGen::gbAbort;

// Passed to setCallerForm() as a plain QObject; the window has to find the CancelTarget side of it
// by itself. Both bases are needed: a QObject without CancelTarget takes the error path tested
// further down.
class CancellingCaller : public QObject, public CancelTarget
{
public:
    // A count rather than a flag, so a press delivered twice would show.
    int cancels = 0;
    void Cancel() override { ++cancels; }
};

// Opens the progress window; the fixture's end closes it.
class StatusFixture : public WindowsFixture
{
public:
    // Load() hands back the window of a run still going on, otherwise a new one. Showing it
    // matters because isVisible() on its buttons is true only while the window itself is shown.
    frmStatus *open()
    {
        frmStatus *w = frmStatus::Load();
        w->show();
        return w;
    }
    // Uses SetAborted() because a running window refuses close(). This body runs before the base
    // fixture is torn down, so the window goes while its surroundings still exist; a test that has
    // already got rid of it leaves instance() null.
    ~StatusFixture()
    {
        if (frmStatus *w = frmStatus::instance())
            w->SetAborted();
    }
};

TEST(frmStatusTest, StatusShowsPercentHeldInRange)
{
    StatusFixture f;
    frmStatus *w = f.open();
    // The ratio is multiplied by 100 and held between 0 and 100: 1.5 would be 150 and shows 100,
    // -0.2 shows 0. Fractions of a percent stay, so 0.123 shows 12.3, unlike the modal window,
    // which rounds.
    const std::pair<float, float> cases[] = {{0.5f, 50}, {1, 100}, {1.5f, 100}, {-0.2f, 0}, {0.123f, 12.3f}};
    for (const auto &[ratio, shown] : cases) {
        SCOPED_TRACE(ratio);
        w->SetStatus(ratio);
        EXPECT_FLOAT_EQ(w->barValue(), shown);
    }
    // Blanks at both ends must come back untouched: the text is not trimmed.
    w->SetStatusText(QStringLiteral("  Chart 3 of 7  "));
    EXPECT_EQ(w->statusText(), QStringLiteral("  Chart 3 of 7  "));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Status"));
}

TEST(frmStatusTest, CancelAndEscapeRaiseAbortWhileRunningAndCloseIsRefused)
{
    StatusFixture f;
    frmStatus *w = f.open();
    EXPECT_FALSE(gbAbort);
    QTest::mouseClick(w->cmdCancel(), Qt::LeftButton);
    EXPECT_TRUE(gbAbort);
    // Lowered after each press, so that the next check can be met only by the next press.
    gbAbort = false;
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_TRUE(gbAbort);
    gbAbort = false;
    // Return counts as Cancel too while the run goes on, so a stray Return stops the job.
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_TRUE(gbAbort);
    // The refused close leaves the window as it was, with Cancel on show and Close still hidden.
    EXPECT_FALSE(w->close());
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->cmdCancel()->isVisible());
    EXPECT_FALSE(w->cmdClose()->isVisible());
}

TEST(frmStatusTest, LoadingClearsTheAbortFlagAndAnOpenWindowIsShared)
{
    StatusFixture f;
    // Stands for a flag left over from an aborted run. If loading did not lower it, the new run
    // would stop at its first check.
    gbAbort = true;
    frmStatus *w = f.open();
    EXPECT_FALSE(gbAbort);
    gbAbort = true;
    EXPECT_EQ(frmStatus::Load(), w);
    EXPECT_TRUE(gbAbort);   // a second load runs no load steps
}

// A window whose run has ended, completed and left open or aborted and not yet gone, is never
// handed to the next run: that run gets a new window with its Cancel, its load steps run again.
TEST(frmStatusTest, AWindowWhoseRunEndedIsNotHandedToTheNextRun)
{
    // The two ends differ: a completed window stays on show until the user closes it, an aborted
    // one hides at once. In both cases the object can outlive its run, and that is when a wrong
    // reuse could happen.
    for (const bool completed : {true, false}) {
        SCOPED_TRACE(completed ? "completed" : "aborted");
        StatusFixture f;
        // A QPointer turns null when the window is deleted, so the checks below can ask about it
        // without touching freed memory.
        const QPointer<frmStatus> ended = f.open();
        ended->SetStatusText(QStringLiteral("Done"));
        if (completed)
            ended->SetCompleted();
        else
            ended->SetAborted();
        // Raised so that finding it lowered after open() proves the load steps ran for the new
        // window.
        gbAbort = true;
        frmStatus *next = f.open();
        EXPECT_NE(next, ended.data());
        // Holds whether the old window has already been deleted or is merely hidden and waiting
        // for deletion.
        EXPECT_FALSE(ended && ended->isVisible());
        EXPECT_FALSE(gbAbort);
        EXPECT_TRUE(next->isVisible());
        EXPECT_TRUE(next->cmdCancel()->isVisible());
        EXPECT_FALSE(next->cmdClose()->isVisible());
        EXPECT_TRUE(next->statusText().isEmpty());
        EXPECT_FALSE(next->close());
        // Runs the pending deletions. The old window must be among them, or it would linger behind
        // the new run.
        WindowsFixture::flushDeletes();
        EXPECT_TRUE(ended.isNull());
    }
}

TEST(frmStatusTest, CancelGoesToTheCallerWhenOneIsGiven)
{
    StatusFixture f;
    frmStatus *w = f.open();
    CancellingCaller caller;
    w->setCallerForm(&caller);
    QTest::mouseClick(w->cmdCancel(), Qt::LeftButton);
    EXPECT_EQ(caller.cancels, 1);
    // The caller takes the press over completely; the global flag stays down.
    EXPECT_FALSE(gbAbort);

    // This object cannot be cancelled. The press ends as one entry at the error presenter, and it
    // does not fall back to raising gbAbort.
    QObject noCancel;
    w->setCallerForm(&noCancel);
    QTest::mouseClick(w->cmdCancel(), Qt::LeftButton);
    EXPECT_FALSE(gbAbort);
    ASSERT_EQ(f.presenter.asked.size(), 1u);
    EXPECT_EQ(f.presenter.asked[0], QStringLiteral("frmStatus.cmdCancel_Click#438@0"));
}

TEST(frmStatusTest, CallerOfAnEarlierRunDoesNotDivertCancel)
{
    StatusFixture f;
    CancellingCaller caller;
    f.open()->setCallerForm(&caller);
    // Ends the first run and lets its window be deleted, so the second open() builds a new one.
    // The caller is still alive, so a pointer carried over to the new window would show up as a
    // counted cancel.
    frmStatus::instance()->SetAborted();
    WindowsFixture::flushDeletes();
    frmStatus *w = f.open();
    QTest::mouseClick(w->cmdCancel(), Qt::LeftButton);
    EXPECT_EQ(caller.cancels, 0);
    EXPECT_TRUE(gbAbort);
}

TEST(frmStatusTest, CompletedWindowClosesByEscapeOrCloseBox)
{
    StatusFixture f;
    frmStatus *w = f.open();
    w->SetCompleted();
    EXPECT_FALSE(w->cmdCancel()->isVisible());
    EXPECT_TRUE(w->cmdClose()->isVisible());
    // Close takes over the exact place of Cancel, so the window keeps its layout when the run
    // ends.
    EXPECT_EQ(w->cmdClose()->pos(), w->cmdCancel()->pos());
    // The same key that cancels a running job now just closes the window and leaves the flag
    // alone.
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(gbAbort);
    WindowsFixture::flushDeletes();
    EXPECT_EQ(frmStatus::instance(), nullptr);

    // A second window is needed, as Escape used up the first; this one goes through close(), which
    // is accepted once the run has completed.
    w = f.open();
    w->SetCompleted();
    EXPECT_TRUE(w->close());
}

TEST(frmStatusTest, AbortedWindowClosesAtOnce)
{
    StatusFixture f;
    frmStatus *w = f.open();
    w->SetStatusText(QStringLiteral("Operation Aborted"));
    // Unlike SetCompleted(), this leaves nothing to read: the window is hidden by the time the
    // call returns, text and all.
    w->SetAborted();
    EXPECT_FALSE(w->isVisible());
}

// Disabled while the run goes on; finished, the window left open holds up no other.
TEST(frmStatusTest, OtherWindowsAreDisabledWhileItsRunGoesOn)
{
    StatusFixture f;
    QWidget before, disabledBefore;
    before.show();
    disabledBefore.show();
    // Disabled by the test, not by the run. The check after SetCompleted() finds it enabled, so
    // the end of a run switches windows on without restoring the state they had before.
    disabledBefore.setEnabled(false);
    frmStatus *w = f.open();
    EXPECT_FALSE(before.isEnabled());
    // The main window is exempt from the disabling.
    EXPECT_TRUE(f.main.isEnabled());
    // Opened in the middle of the run, so the window could not have met it when it disabled the
    // others.
    QWidget after;
    after.show();
    w->SetCompleted();
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(before.isEnabled());
    EXPECT_TRUE(disabledBefore.isEnabled());
    EXPECT_TRUE(after.isEnabled());
    // Closing the finished window afterwards must not change the state of the others again.
    w->close();
    EXPECT_TRUE(before.isEnabled());
}

// Stands in for the shell and notes in order what the View Charts button asks of it. It is filled
// as an aggregate, {calls, chartWindowOpen, pending}, so the order of the fields matters to the
// tests.
struct ViewChartsRecord
{
    QStringList calls;
    bool chartWindowOpen = false;
    // The refresh message said to be waiting; with 0 no refresh is sent.
    int32_t pending = 0;
    // The hooks keep the address of this record, so it must stay alive and in place for as long as
    // a window may call them.
    void install()
    {
        ShellHooks &h = WindowsShell::hooks();
        h.chartWindowLoaded = [this] { return chartWindowOpen; };
        h.refreshMessagePending = [this] { return pending; };
        h.sendRefresh = [this](int32_t m) { calls << QStringLiteral("refresh %1").arg(m); };
        h.setPortfolio = [this](int32_t id) { calls << QStringLiteral("portfolio %1").arg(id); };
        h.viewCharts = [this] { calls << QStringLiteral("charts"); };
    }
};

TEST(frmStatusTest, ViewChartsSelectsThePortfolioOrStoresIt)
{
    struct Case { bool open; int32_t pending; const char *tag; QStringList calls; const char *stored; };
    // With the chart window open, the tag is sent as a number: "42" gives portfolio 42, and "abc",
    // which is no number, gives 0. A waiting message, 7 here, is sent before the portfolio is
    // chosen. With the chart window closed there is nobody to tell, so the tag "12" goes to the
    // ini file, and only the charts call is made.
    const Case cases[] = {
        {true, 0, "42", {QStringLiteral("portfolio 42"), QStringLiteral("charts")}, ""},
        {true, 0, "abc", {QStringLiteral("portfolio 0"), QStringLiteral("charts")}, ""},
        {true, 7, "5", {QStringLiteral("refresh 7"), QStringLiteral("portfolio 5"), QStringLiteral("charts")}, ""},
        {false, 0, "12", {QStringLiteral("charts")}, "12"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tag);
        StatusFixture f;
        ViewChartsRecord record{{}, c.open, c.pending};
        record.install();
        // Any value other than 0 would do: it lets the check below prove that the click resets the
        // id.
        WindowsShell::setViewChartId(9);
        frmStatus *w = f.open();
        w->cmdViewCharts()->show();
        w->setViewChartsTag(QString::fromLatin1(c.tag));
        w->SetCompleted();
        QTest::mouseClick(w->cmdViewCharts(), Qt::LeftButton);
        EXPECT_EQ(record.calls, c.calls);
        EXPECT_EQ(WindowsShell::viewChartId(), 0);
        // An empty text means nothing was stored, as expected whenever the chart window was open
        // to take the portfolio directly.
        EXPECT_EQ(General::ReadIni(QStringLiteral("ViewCharts"), QStringLiteral("PortfolioID")),
                  QString::fromLatin1(c.stored));
        EXPECT_FALSE(w->isVisible());
    }
}

// A folder search without a disk. For each folder it sets the status text, runs the meanwhile
// hook, counts the folder, and on the second one presses Cancel. The flag is read after the count,
// so the folder during which Cancel came is still counted: of three folders, two are checked.
class FakeFinder : public FolderFinder
{
public:
    QStringList folders;
    // Must be set before a search of two or more folders, because the second one clicks this
    // window's Cancel. A list of one folder never gets that far and may leave it null.
    frmStatusModal *window = nullptr;
    int checked = 0;
    std::function<void()> meanwhile;   // what the user looks at while a folder is checked
    void FindFolders(const std::function<void(const QString &)> &setStatusText) override
    {
        for (const QString &folder : folders) {
            setStatusText(QStringLiteral("Checking folder: ") + folder);
            if (meanwhile)
                meanwhile();
            ++checked;
            if (checked == 2)   // the user presses Cancel while the second folder is checked
                QTest::mouseClick(window->cmdCancel(), Qt::LeftButton);
            if (CorvaneGen::gbAbort)
                return;
        }
    }
};

TEST(frmStatusModalTest, StatusRoundsToWholePercent)
{
    WindowsFixture f;
    frmStatusModal *w = frmStatusModal::Load();
    // Percent rounded to a whole number, halves upwards: 0.125 is 12.5 and shows 13. Ratios
    // outside 0 to 1 are held at the ends as in the plain status window.
    const std::pair<float, float> cases[] = {{0.125f, 13}, {0.5f, 50}, {1.2f, 100}, {-0.1f, 0}};
    for (const auto &[ratio, shown] : cases) {
        SCOPED_TRACE(ratio);
        w->SetStatus(ratio);
        EXPECT_FLOAT_EQ(w->barValue(), shown);
    }
    // The bar and the second status line take turns: switching one off brings the other on. Mode
    // 5, set below, hides both.
    w->setNoProgressBar(false);
    EXPECT_TRUE(w->isBarShown());
    EXPECT_FALSE(w->isStatus2Shown());
    w->setNoProgressBar(true);
    EXPECT_FALSE(w->isBarShown());
    EXPECT_TRUE(w->isStatus2Shown());
    w->setMode(5);
    EXPECT_FALSE(w->isBarShown());
    EXPECT_FALSE(w->isStatus2Shown());
    // No StatusFixture here to end the run, so the test does it itself.
    w->SetAborted();
}

TEST(frmStatusModalTest, FolderSearchRunsOnShowAndCancelStopsIt)
{
    WindowsFixture f;
    QWidget other;
    other.show();
    auto finder = std::make_shared<FakeFinder>();
    finder->folders = {QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")};
    frmStatusModal *w = frmStatusModal::Load();
    finder->window = w;
    w->setMode(2);
    w->setOperation(frmStatusModal::kFindMetaStockFolders);
    w->setFolderFinder(finder);
    // The other windows are held off before exec() is called, not just once the modal loop runs.
    EXPECT_FALSE(other.isEnabled());
    EXPECT_FALSE(w->close());   // refused before the operation has ended
    // Showing the window starts the search. The call returns after the Cancel during the second
    // folder, so "/c" is never checked.
    w->exec();
    EXPECT_EQ(finder->checked, 2);
    EXPECT_TRUE(gbAbort);   // left raised for the caller to see
    EXPECT_TRUE(other.isEnabled());
    EXPECT_EQ(finder.use_count(), 1);   // the window let go of the finder
}

// The search's status, a long sentence, reads whole beside the folder being checked.
TEST(frmStatusModalTest, TheSearchStatusReadsWhole)
{
    WindowsFixture f;
    auto finder = std::make_shared<FakeFinder>();
    // One folder keeps the count below 2, so the finder presses no Cancel and needs no window.
    finder->folders = {QStringLiteral("/a")};
    frmStatusModal *w = frmStatusModal::Load();
    QString shown;
    bool whole = false;
    // The label is measured in the middle of the search, since the window has closed itself by the
    // time exec() returns. The references to these locals hold because the search ends within
    // exec().
    finder->meanwhile = [&] {
        auto *status = w->findChild<QLabel *>(QStringLiteral("lblStatus"));
        shown = status->text();
        whole = showsWholeText(status) && standsClear(status);
    };
    w->setMode(2);
    w->setOperation(frmStatusModal::kFindMetaStockFolders);
    w->setFolderFinder(finder);
    w->exec();
    EXPECT_EQ(shown, QStringLiteral("Searching for Metastock folders (this may take some time)..."));
    EXPECT_TRUE(whole);
}

TEST(frmStatusTest, AClosingExplanationReadsWholeAndAShortTextTakesOneLineAgain)
{
    StatusFixture s;
    frmStatus *status = s.open();
    auto *label = status->findChild<QLabel *>(QStringLiteral("lblStatus"));
    // Taken before any text is set, as the size the window has to return to.
    const QSize designed = status->size();
    // Too long for one line, so the label must make room for it. Cutting it off would hide why the
    // run found nothing.
    status->SetStatusText(QStringLiteral("Operation completed, but there were no matches found. 6 of 6 charts were "
                                         "left out as inactive: their prices end before 15/05/2024."));
    EXPECT_TRUE(showsWholeText(label));
    EXPECT_TRUE(standsClear(label));
    // A short text again takes the one line of the design.
    status->SetStatusText(QStringLiteral("Chart 1 of 6"));
    EXPECT_TRUE(showsWholeText(label));
    EXPECT_EQ(status->size(), designed);
}

TEST(frmStatusModalTest, ViewChartsAlwaysStoresThePortfolio)
{
    WindowsFixture f;
    // The same state as the open window case above, where a refresh and a portfolio call are
    // expected. The modal window makes neither: it stores "12" in the ini file and asks for the
    // charts.
    ViewChartsRecord record{{}, true, 7};
    record.install();
    frmStatusModal *w = frmStatusModal::Load();
    w->show();
    w->setViewChartsTag(QStringLiteral("12"));
    w->cmdViewCharts()->show();
    w->SetCompleted();
    QTest::mouseClick(w->cmdViewCharts(), Qt::LeftButton);
    EXPECT_EQ(record.calls, QStringList{QStringLiteral("charts")});
    EXPECT_EQ(General::ReadIni(QStringLiteral("ViewCharts"), QStringLiteral("PortfolioID")), QStringLiteral("12"));
    EXPECT_FALSE(w->isVisible());
}

TEST(frmStatusModalTest, UnknownOperationEndsAtOnce)
{
    WindowsFixture f;
    frmStatusModal *w = frmStatusModal::Load();
    // Belongs to no operation. exec() must still come back, with 0, and the window must go, or the
    // caller would wait on a window with nothing to do.
    w->setOperation(7);
    EXPECT_EQ(w->exec(), 0);
    WindowsFixture::flushDeletes();
    EXPECT_EQ(frmStatusModal::instance(), nullptr);
}

TEST(frmStatusModalTest, SampleChartDeletionRunsAndCloses)
{
    WindowsFixture f;
    const QString path = QDir(f.env.programDir()).filePath(QStringLiteral("CVN.mdb"));
    {
        // The inner block ends this database object before the window works on the same file.
        JetDatabase db;
        // create(), createTestSchema() and execute() return something that is true on failure,
        // hence the ASSERT_FALSE around calls that have to succeed.
        ASSERT_FALSE(db.create(path));
        ASSERT_FALSE(createTestSchema(db));
        // Just the name marked "(Sample)" may be deleted: chart 1 goes and chart 2 stays, which
        // the list of ids at the end confirms.
        const QStringList names = {QStringLiteral("Gold (Sample)"), QStringLiteral("Gold")};
        for (int id = 1; id <= 2; ++id)
            ASSERT_FALSE(db.execute(u"INSERT INTO Charts (nChartID, sCode, sChartName, bValid) VALUES (?, ?, ?, 1)",
                                    {id, QStringLiteral("C%1").arg(id), names[id - 1]}));
    }
    DatabaseWindows::setDatabasePath(path);
    frmStatusModal *w = frmStatusModal::Load();
    w->setOperation(frmStatusModal::kDeleteSampleCharts);
    w->exec();   // returns once the deletion has ended and the window closed itself
    EXPECT_FALSE(gbAbort);
    WindowsFixture::flushDeletes();
    EXPECT_EQ(frmStatusModal::instance(), nullptr);
    JetDatabase db;
    ASSERT_FALSE(db.open(path));
    JetStatement st(db, u"SELECT nChartID FROM Charts");
    QList<int> ids;
    while (st.next())
        ids.append(int(st.columnInt64(0)));
    EXPECT_EQ(ids, QList<int>{2});
    // The path is set for the whole program, so it is cleared again for the tests that follow.
    DatabaseWindows::setDatabasePath(QString());
}

// A new database at the path holding that many sample charts, ids 1 on.
static void makeSampleCharts(const QString &path, int count)
{
    // A failed ASSERT leaves just this function, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE to stop as well.
    JetDatabase db;
    ASSERT_FALSE(db.create(path));
    ASSERT_FALSE(createTestSchema(db));
    for (int id = 1; id <= count; ++id)
        ASSERT_FALSE(db.execute(u"INSERT INTO Charts (nChartID, sCode, sChartName, bValid) VALUES (?, ?, ?, 1)",
                                {id, QStringLiteral("C%1").arg(id), QStringLiteral("Gold %1 (Sample)").arg(id)}));
}

// Cancel while the samples are deleted: the charts deleted before it stay deleted, the rest
// stay, and with the window gone a message says the deletion was cancelled and how far it got.
TEST(frmStatusModalTest, ACancelledSampleChartDeletionSaysHowFarItGot)
{
    WindowsShellFixture f;
    BusyGuard::install();
    const QString path = QDir(f.env.programDir()).filePath(QStringLiteral("CVN.mdb"));
    ASSERT_NO_FATAL_FAILURE(makeSampleCharts(path, 4));
    DatabaseWindows::setDatabasePath(path);
    // The window deletes itself at its end, and the condition below may still be asked then; the
    // QPointer lets it see that.
    QPointer<frmStatusModal> w = frmStatusModal::Load();
    w->setOperation(frmStatusModal::kDeleteSampleCharts);
    // Presses Cancel once the status names chart 2. That chart is still finished before the run
    // stops, so the message reports 2 of 4 and two charts remain in the table.
    WhileWorking cancel([&] { return w && w->statusText().startsWith(QStringLiteral("Deleting chart 2 of")); },
                        [&] { QTest::mouseClick(w->cmdCancel(), Qt::LeftButton); });
    // The message box comes up before exec() returns, so it has to be answered from inside this
    // call; otherwise the test would hang on it.
    const QString told = answeringMessageBox([&] { w->exec(); });
    // Proves that the press took place; without it, a failure in the counts below would be hard to
    // explain.
    EXPECT_TRUE(cancel.done());
    EXPECT_EQ(told, QStringLiteral("Operation Aborted. 2 of 4 charts were worked before the Cancel."));
    WindowsShellFixture::flushDeletes();
    EXPECT_TRUE(w.isNull());
    JetDatabase db;
    ASSERT_FALSE(db.open(path));
    JetStatement st(db, u"SELECT Count(*) FROM Charts");
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.columnInt64(0), 2);
    DatabaseWindows::setDatabasePath(QString());
    // The cancelled run leaves the flag raised, and it is global, so it is lowered for later
    // tests.
    gbAbort = false;
}

// Shown as its callers show it, outside any work, with the busy guard installed as the program
// installs it: the close box does nothing while the operation runs, and the window closing
// itself at its end is no cancel, so the caller sees a run that went to its end.
TEST(frmStatusModalTest, TheCloseBoxWaitsAndTheWindowsOwnCloseIsNoCancel)
{
    for (const int32_t operation : {frmStatusModal::kFindMetaStockFolders, frmStatusModal::kDeleteSampleCharts}) {
        SCOPED_TRACE(operation);
        WindowsShellFixture f;
        BusyGuard::install();
        const QString path = QDir(f.env.programDir()).filePath(QStringLiteral("CVN.mdb"));
        ASSERT_NO_FATAL_FAILURE(makeSampleCharts(path, 3));
        DatabaseWindows::setDatabasePath(path);
        auto finder = std::make_shared<ListedFolders>();
        QPointer<frmStatusModal> w = frmStatusModal::Load();
        w->setOperation(operation);
        if (operation == frmStatusModal::kFindMetaStockFolders) {
            w->setMode(2);
            w->setFolderFinder(finder);
        }
        // Starts as true, so that false can only come from a close() that was really tried and
        // refused.
        bool closeTaken = true;
        // Waits until the busy scope holds this window, which places the close attempt during the
        // operation itself and not before or after it.
        WhileWorking closeBox([&] { return w && BusyScope::holds(w); }, [&] { closeTaken = w->close(); });
        w->exec();
        EXPECT_TRUE(closeBox.done());
        EXPECT_FALSE(closeTaken);
        EXPECT_FALSE(gbAbort) << "the run went to its end";
        WindowsShellFixture::flushDeletes();
        EXPECT_TRUE(w.isNull()) << "the window closed itself";
        // The flag alone does not prove a full run, so the work is counted too: three folders
        // checked, or none of the three sample charts left.
        if (operation == frmStatusModal::kFindMetaStockFolders) {
            EXPECT_EQ(finder->checked, 3);
        } else {
            JetDatabase db;
            ASSERT_FALSE(db.open(path));
            JetStatement left(db, u"SELECT COUNT(*) FROM Charts");
            ASSERT_TRUE(left.next());
            EXPECT_EQ(left.columnInt64(0), 0);
        }
        DatabaseWindows::setDatabasePath(QString());
    }
}

TEST(frmStatusDetailedTest, LogEntriesKeepTheirColoursAndLines)
{
    WindowsFixture f;
    auto *w = new frmStatusDetailed(&f.main);
    w->show();
    w->LogStatus(QStringLiteral("Portfolio A"));
    EXPECT_EQ(w->logText(), QStringLiteral("Portfolio A"));
    // The line break inside an entry is kept, and both of its lines take the entry's colour.
    w->LogWarning(QStringLiteral("two\r\nlines"));
    w->LogError(QStringLiteral("Bad line"));
    EXPECT_EQ(w->logText(), QStringLiteral("Portfolio A\r\ntwo\r\nlines\r\nBad line"));
    EXPECT_EQ(w->logColourAt(0), QColor::fromRgb(frmStatusDetailed::kStatusColour));
    // Positions count a line break as one character: "Portfolio A" fills 0 to 10 and its break is
    // 11, so "two" starts at 12, "lines" at 16 and "Bad line" at 22.
    EXPECT_EQ(w->logColourAt(12), QColor::fromRgb(frmStatusDetailed::kWarningColour));
    EXPECT_EQ(w->logColourAt(16), QColor::fromRgb(frmStatusDetailed::kWarningColour));
    EXPECT_EQ(w->logColourAt(22), QColor::fromRgb(frmStatusDetailed::kErrorColour));
    // Logging an error does not count it; whoever logs it must also call IncrementErrors().
    EXPECT_EQ(w->TotalErrors(), 0);
    w->IncrementErrors();
    w->IncrementErrors();
    EXPECT_EQ(w->TotalErrors(), 2);
    w->LogClear();
    // The first entry after a clear starts without a line break, like the first entry of a new
    // log.
    w->LogError(QStringLiteral("First"));
    EXPECT_EQ(w->logText(), QStringLiteral("First"));
    // Comes before close(), which is refused while a process is running.
    w->ProcessEnd();
    w->close();
}

TEST(frmStatusDetailedTest, CloseOnlyAfterProcessEndAndEscapePressesNothing)
{
    WindowsFixture f;
    auto *w = new frmStatusDetailed(&f.main);
    w->show();
    // Raised beforehand to show that ProcessStart() lowers it, so an old Cancel cannot stop the
    // new process.
    gbAbort = true;
    w->ProcessStart();
    EXPECT_FALSE(gbAbort);
    // The bar of this window runs from 0 to 1, not in percent: 0.5 shows as 0.5, and 1.5 is held
    // at 1.
    const std::pair<float, float> cases[] = {{1.5f, 1}, {-0.2f, 0}, {0.5f, 0.5f}};
    for (const auto &[ratio, shown] : cases) {
        w->SetStatus(ratio);
        EXPECT_FLOAT_EQ(w->barValue(), shown);
    }
    // In contrast to the plain status window, neither Escape nor Return cancels here; a click on
    // Cancel is needed.
    QTest::keyClick(w, Qt::Key_Escape);
    EXPECT_FALSE(gbAbort);
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(w->close());
    QTest::mouseClick(w->cmdCancel(), Qt::LeftButton);
    EXPECT_TRUE(gbAbort);
    // Cancel is a mere request. Printing stays off until the process itself reports its end.
    EXPECT_FALSE(w->cmdPrint()->isEnabled());
    w->ProcessEnd();
    EXPECT_TRUE(w->cmdPrint()->isEnabled());
    EXPECT_FALSE(w->cmdCancel()->isVisible());
    // After ProcessEnd() Return closes the window, the same key that did nothing a moment ago.
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_FALSE(w->isVisible());
}

TEST(frmStatusDetailedTest, PrintReportPrintsTheWholeLogAndLeavesItSelected)
{
    WindowsFixture f;
    QTemporaryDir dir;
    auto *w = new frmStatusDetailed(&f.main);
    w->show();
    w->LogStatus(QStringLiteral("Portfolio A"));
    w->LogError(QStringLiteral("Bad line"));
    // Selects three characters first, so the test can tell a print of the whole log from a print
    // of the selection.
    QTextCursor part = w->rtxtLog()->textCursor();
    part.setPosition(2);
    part.setPosition(5, QTextCursor::KeepAnchor);
    w->rtxtLog()->setTextCursor(part);
    // Output to a PDF file needs no real printer and leaves something to check.
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("log.pdf")));
    w->PrintLog(&printer);
    EXPECT_GT(QFileInfo(dir.filePath(QStringLiteral("log.pdf"))).size(), 0);
    // Sizes are compared, not texts: selectedText() marks a line break with a different character
    // than toPlainText(), but both use one character for it.
    EXPECT_EQ(w->rtxtLog()->textCursor().selectedText().size(), w->rtxtLog()->toPlainText().size());
    w->ProcessEnd();
    w->close();
}

} // namespace
