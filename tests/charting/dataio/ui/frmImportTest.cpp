/*
 * Tests the window that shows an import while it runs, from its file grid, coloured log and
 * progress bar to its buttons, and then the bullish calculation that can follow an import. The
 * first test runs a real import into a new database; most others call the window's event methods
 * directly, in the order a run would. That order matters: runStarting names the format,
 * FileChanged finishes the previous file and starts the next, an empty FileChanged finishes the
 * last one, and LinesCommitted allows clean files to be deleted. The locale, the clock and the
 * abort flag are shared by the whole program, so the fixture sets them for each test.
 */
#include "charting/core/CorvaneGen.h"
#include "charting/database/DBUpdates.h"
#include "charting/dataio/ImportRun.h"
#include "charting/dataio/ImportSelection.h"
#include "charting/dataio/ctlDataImport.h"
#include "charting/analysis/BullishP.h"
#include "charting/analysis/BullishPRun.h"
#include "charting/analysis/IBullishPWindows.h"
#include "charting/chart/clsBoxSetting.h"
#include "charting/formats/clsFileFormat.h"
#include "charting/formats/UserLocale.h"
#include "platform/runtime/BusyScope.h"
#include "platform/runtime/Clock.h"
#include "platform/runtime/OleDate.h"
#include "tests/charting/analysis/BullishPTestDatabase.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/dataio/ui/ImportBullishP.h"
#include "charting/dataio/ui/frmImport.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/settings/SettingsStore.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestEnvironment.h"
#include "tests/support/WhenModal.h"

#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <memory>

#include <gtest/gtest.h>

namespace {

using Image = frmImport::StateImage;

class frmImportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UserLocale::setCurrent(QLocale(QLocale::English, QLocale::UnitedStates));
        Clock::setFixed(QDateTime(QDate(2024, 6, 10), QTime(12, 0)));
        // A test that clicks Cancel leaves this flag set, and the next import would start out
        // already aborted.
        CorvaneGen::gbAbort = false;
        m_program = m_env.programDir() + u'/';
        m_db = m_program + QStringLiteral("CVN.mdb");
        ASSERT_TRUE(DBUpdates::CreateDatabase(m_db));

        frmImport::Callbacks callbacks;
        // Runs the import in place, so a click on Begin returns when the run is over and its
        // results can be checked straight away. The window pointer is still empty here and is read
        // when the callback is called.
        callbacks.begin = [this](int16_t formatId) {
            m_formatIds.append(formatId);
            ImportRun(m_ctl, m_selection, *m_window).Begin(formatId, m_program, m_db, {});
        };
        callbacks.closeForms = [this] { ++m_closeForms; m_selection.RemoveAllSelectedFiles(); };
        // Asked afresh at each call, so a test can switch the option between two files.
        callbacks.deleteImportFile = [this] { return m_deleteImportFile; };
        m_window = std::make_unique<frmImport>(m_ctl, m_program, callbacks);
        m_window->show();
    }
    // The window goes first, while the fixed clock and locale still hold.
    void TearDown() override
    {
        m_window.reset();
        Clock::setFixed(std::nullopt);
        UserLocale::setCurrent(QLocale::system());
    }

    // Uses EXPECT_TRUE because a fatal assertion cannot stand in a function that returns a value.
    // The file is not opened in text mode, so the bytes, including \r\n, are written as given.
    QString dataFile(const QString &name, const QByteArray &text)
    {
        const QString path = m_env.path() + u'/' + name;
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    }
    // Takes rows and columns counted from 1, while the grid counts from 0: cell(2, 4) reads
    // item(1, 3). A cell without an item gives an empty string, so an untouched cell can be
    // compared like any other.
    QString cell(int row, int column) const
    {
        const QTableWidgetItem *item = m_window->grid()->item(row - 1, column - 1);
        return item ? item->text() : QString();
    }
    // Each log line with the colour it was written in.
    QList<std::pair<QString, QColor>> logLines() const
    {
        QList<std::pair<QString, QColor>> lines;
        for (QTextBlock b = m_window->log()->document()->begin(); b.isValid(); b = b.next()) {
            // Stays an invalid colour for an empty line, which has no fragment to ask. Otherwise
            // the first fragment speaks for the whole line.
            QColor colour;
            if (b.begin() != b.end())
                colour = b.begin().fragment().charFormat().foreground().color();
            lines.append({b.text(), colour});
        }
        return lines;
    }
    // Opens its own connection for each query. A query without a row gives -1, so it cannot pass
    // for a count of 0. The statement is declared after the database and is therefore destroyed
    // before it.
    int count(QStringView sql)
    {
        JetDatabase db;
        EXPECT_FALSE(db.open(m_db));
        JetStatement s(db, sql);
        return s.next() ? int(s.columnInt64(0)) : -1;
    }

    TestEnvironment m_env;
    QString m_program;
    QString m_db;
    ctlDataImport m_ctl;
    ImportSelection m_selection;
    std::unique_ptr<frmImport> m_window;
    QList<int16_t> m_formatIds;
    int m_closeForms = 0;
    bool m_deleteImportFile = false;
};

// Status lines are navy, warnings purple and errors red.
const QColor kNavy(0, 0, 128);
const QColor kPurple(192, 0, 192);
const QColor kRed(255, 0, 0);

TEST_F(frmImportTest, BeginImportsTheSelectionIntoTheDatabaseAndReportsEachFile)
{
    // Four lines in two files: three can be stored and one has no readable date. Hence three rows
    // in the database and one error, counted against the second file.
    m_selection.AddToSelectedFiles(
        {dataFile(QStringLiteral("good.CVD"), "AAA,,05/03/2024,1,1,1,1,1\r\nBBB,,05/03/2024,2,2,2,2,2\r\n"),
         dataFile(QStringLiteral("mixed.CVD"), "CCC,,05/03/2024,1,1,1,1,1\r\nBAD,,notadate,1,1,1,1,1\r\n")});
    // Begin repeats the format of the run before it, so the window must have been told of one.
    // This 1 is the id the callback receives below.
    m_window->runStarting(1);
    m_window->setRunning(false, true);   // as after a cancelled run in the built-in format
    ASSERT_TRUE(m_window->cmdBegin()->isVisible());
    ASSERT_FALSE(m_window->cmdCancel()->isVisible());

    QTest::mouseClick(m_window->cmdBegin(), Qt::LeftButton);

    EXPECT_EQ(m_formatIds, QList<int16_t>{1});
    EXPECT_EQ(count(u"SELECT count(*) FROM DataDaily"), 3);
    EXPECT_EQ(count(u"SELECT count(*) FROM Charts WHERE sCode IN ('AAA', 'BBB', 'CCC')"), 3);

    ASSERT_EQ(m_window->grid()->rowCount(), 2);
    EXPECT_EQ(m_window->grid()->horizontalHeaderItem(3)->text(), QStringLiteral("Errors"));
    EXPECT_EQ(cell(1, frmImport::ColFileName), QStringLiteral("good.CVD"));
    EXPECT_EQ(m_window->stateImage(1), Image::Tick);
    EXPECT_EQ(cell(1, frmImport::ColWarnings), QStringLiteral("0"));
    EXPECT_EQ(cell(1, frmImport::ColErrors), QStringLiteral("0"));
    EXPECT_EQ(cell(2, frmImport::ColFileName), QStringLiteral("mixed.CVD"));
    EXPECT_EQ(m_window->stateImage(2), Image::Cross);
    EXPECT_EQ(cell(2, frmImport::ColErrors), QStringLiteral("1"));
    EXPECT_EQ(m_window->TotalErrors(), 1);

    // The bad line is logged in red; the log starts and ends without a line break.
    const auto lines = logLines();
    ASSERT_GE(lines.size(), 2);
    EXPECT_FALSE(lines.front().first.isEmpty());
    EXPECT_FALSE(lines.back().first.isEmpty());
    // A line that is not red has to be navy, so a stray warning in purple would fail here too.
    int red = 0;
    for (const auto &[text, colour] : lines) {
        if (colour == kRed) {
            ++red;
            EXPECT_TRUE(text.contains(QStringLiteral("BAD,,notadate"))) << text.toStdString();
        } else {
            EXPECT_EQ(colour, kNavy) << text.toStdString();
        }
    }
    EXPECT_EQ(red, 1);
    EXPECT_EQ(m_window->progressBar()->value(), m_window->progressBar()->maximum());

    // Finished: every button but Begin and Cancel acts.
    EXPECT_TRUE(m_window->cmdFiles()->isEnabled());
    EXPECT_TRUE(m_window->cmdPrint()->isEnabled());
    EXPECT_TRUE(m_window->cmdClose()->isEnabled());
    // After a finished run Cancel stays in view but disabled. It gives way to Begin when a run was
    // stopped, as in the setup above.
    EXPECT_FALSE(m_window->cmdBegin()->isVisible());
    EXPECT_TRUE(m_window->cmdCancel()->isVisible());
    EXPECT_FALSE(m_window->cmdCancel()->isEnabled());

    EXPECT_FALSE(m_window->grab().isNull());

    // Enter clicks Close: both import windows close and the selection empties.
    QTest::keyClick(m_window.get(), Qt::Key_Return);
    EXPECT_EQ(m_closeForms, 1);
    EXPECT_FALSE(m_window->isVisible());
    EXPECT_EQ(m_selection.count(), 0);
}

TEST_F(frmImportTest, GridRowsFollowTheControlsEvents)
{
    m_window->showFiles({QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")});

    // Before any file: counted and logged, no cell changes; an empty FileChanged does nothing.
    m_window->ErrorMessage(QStringLiteral("early"));
    m_window->FileChanged(QString());
    m_window->FileFinished();
    EXPECT_EQ(m_window->TotalErrors(), 1);
    // Rows count from 1, so 0 means that no file has been started.
    EXPECT_EQ(m_window->fileRow(), 0);
    for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(m_window->stateImage(row), Image::None);
        EXPECT_EQ(cell(row, frmImport::ColErrors), QString());
    }
    EXPECT_EQ(m_window->grid()->horizontalHeaderItem(3)->text(), QStringLiteral("Errors"));

    // Full paths arrive here although the rows were filled with bare names. Nothing exists under
    // /x, so this test concerns the display alone.
    m_window->FileChanged(QStringLiteral("/x/a.txt"));
    EXPECT_EQ(m_window->stateImage(1), Image::Arrow);
    m_window->WarningMessage(QStringLiteral("odd"));
    // Counts show at once, before the file is finished.
    EXPECT_EQ(cell(1, frmImport::ColWarnings), QStringLiteral("1"));
    EXPECT_EQ(m_window->stateImage(1), Image::Arrow);

    // Starting b finishes a, whose one warning and no errors give a cross. The error cell reads 0
    // rather than empty because the row was started.
    m_window->FileChanged(QStringLiteral("/x/b.txt"));
    EXPECT_EQ(m_window->stateImage(1), Image::Cross);   // a warning alone is enough
    EXPECT_EQ(cell(1, frmImport::ColErrors), QStringLiteral("0"));
    // With a file under way, the empty name finishes it: b had no messages and gets a tick. Row 3
    // was never reached and keeps no picture.
    m_window->FileChanged(QString());
    EXPECT_EQ(m_window->stateImage(2), Image::Tick);
    EXPECT_EQ(cell(2, frmImport::ColWarnings), QStringLiteral("0"));
    EXPECT_EQ(m_window->stateImage(3), Image::None);

    const auto lines = logLines();
    // Two messages give two lines, so changing files writes nothing to the log.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], std::make_pair(QStringLiteral("early"), kRed));
    EXPECT_EQ(lines[1], std::make_pair(QStringLiteral("odd"), kPurple));
    EXPECT_EQ(m_window->log()->toPlainText(), QStringLiteral("early\nodd"));
    m_window->LogClear();
    m_window->LogStatus(QStringLiteral("again"));
    EXPECT_EQ(m_window->log()->toPlainText(), QStringLiteral("again"));
}

TEST_F(frmImportTest, CleanFilesAreDeletedOnlyWhenTheOptionIsOnAndTheirLinesAreCommitted)
{
    const QString clean = dataFile(QStringLiteral("clean.txt"), "x");
    const QString warned = dataFile(QStringLiteral("warned.txt"), "x");
    const QString kept = dataFile(QStringLiteral("kept.txt"), "x");
    const QString workbook = dataFile(QStringLiteral("book.XLS"), "x");
    m_window->showFiles({QStringLiteral("kept.txt"), QStringLiteral("clean.txt"), QStringLiteral("warned.txt"),
                         QStringLiteral("book.XLS")});

    m_window->runStarting(1);
    m_window->FileChanged(kept);
    m_window->FileChanged(clean);   // finishes kept with the option off
    // The option counts at the moment a file finishes. The file kept.txt finished while it was off
    // and survives, even though it is on by the time of the commit.
    m_deleteImportFile = true;
    m_window->FileChanged(warned);
    m_window->WarningMessage(QStringLiteral("w"));
    // Finishes warned.txt, which its one warning rules out for deletion. The workbook that starts
    // here finishes clean on the next call, so its kind alone has to save it.
    m_window->FileChanged(workbook);
    m_window->FileChanged(QString());
    // Finished, but the lines are not committed yet.
    EXPECT_TRUE(QFileInfo::exists(clean));

    // Deletion waits for this call, because until the lines are committed the file may be the sole
    // copy of its data.
    m_window->LinesCommitted();
    EXPECT_TRUE(QFileInfo::exists(kept));
    EXPECT_FALSE(QFileInfo::exists(clean));
    EXPECT_TRUE(QFileInfo::exists(warned));
    EXPECT_TRUE(QFileInfo::exists(workbook));   // a workbook source is never deleted
}

TEST_F(frmImportTest, AFailedFinalCommitKeepsTheCleanFiles)
{
    m_deleteImportFile = true;
    const QString clean = dataFile(QStringLiteral("clean.txt"), "x");
    m_window->showFiles({QStringLiteral("clean.txt")});
    m_window->runStarting(1);
    m_window->setRunning(true, false);
    m_window->FileChanged(clean);
    m_window->FileChanged(QString());
    // The commit failed and was answered with Abort: the run ends without LinesCommitted.
    m_window->setRunning(false, true);
    // A commit that arrives after the run has ended must not delete that run's files:
    // setRunning(false, true) has to have dropped the list of files waiting for deletion.
    m_window->LinesCommitted();
    EXPECT_TRUE(QFileInfo::exists(clean));
}

TEST_F(frmImportTest, ButtonsShowTheirWholeCaptionsApart)
{
    QList<QPushButton *> row;
    for (QPushButton *button : m_window->findChildren<QPushButton *>()) {
        // A button narrower than its size hint would cut its caption.
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
        row.append(button);
    }
    for (const QPushButton *a : row) {
        for (const QPushButton *b : row) {
            // Hidden buttons are left out because Begin and Cancel are shown in turn and may share
            // a place. Geometry is relative to the parent widget, so the comparison holds for
            // buttons with the same parent.
            if (a != b && a->isVisibleTo(m_window.get()) && b->isVisibleTo(m_window.get())) {
                EXPECT_FALSE(a->geometry().intersects(b->geometry())) << a->text().toStdString() << " / " << b->text().toStdString();
            }
        }
    }
}

TEST_F(frmImportTest, ProgressStatusRefreshAndClosing)
{
    {
        // The import reports while its work runs.
        const BusyScope work;
        // The bar runs from 0 to 1000 and the fraction is held within 0 to 1: 0.25 gives 250,
        // while 1.5 stops at 1000 and -0.2 at 0.
        const struct { float fraction; int expected; } cases[] = {{1.5f, 1000}, {-0.2f, 0}, {0.25f, 250}};
        for (const auto &c : cases) {
            SCOPED_TRACE(c.fraction);
            m_window->StatusChanged(c.fraction);
            EXPECT_EQ(m_window->progressBar()->value(), c.expected);
        }
        // A status message goes to the label and to the log as well.
        m_window->StatusMessage(QStringLiteral("Working"));
        EXPECT_EQ(m_window->statusLabel()->text(), QStringLiteral("Working"));
        EXPECT_EQ(m_window->log()->toPlainText(), QStringLiteral("Working"));
    }

    EXPECT_FALSE(m_window->RefreshForm(frmImport::kRefreshFileFormats, true));
    EXPECT_FALSE(m_window->RefreshForm(3, false));

    // While a run is under way a close is refused silently, and Escape does nothing.
    m_window->setRunning(true, false);
    // The refusal has to come before closeForms is called, or the selection would be emptied under
    // the running import.
    EXPECT_FALSE(m_window->close());
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_EQ(m_closeForms, 0);

    // Cancel sets the program-wide abort flag.
    QTest::mouseClick(m_window->cmdCancel(), Qt::LeftButton);
    EXPECT_TRUE(CorvaneGen::gbAbort);
    EXPECT_TRUE(m_ctl.isCancelled());

    m_window->setRunning(false, true);
    EXPECT_TRUE(m_window->cmdBegin()->isVisible());
    EXPECT_FALSE(m_window->cmdCancel()->isVisible());

    // Escape begins again in the stopped run's own format, whatever the settings say; the
    // new run's total starts at 0.
    m_ctl.LoadFormats(m_program);
    m_window->runStarting(1);
    m_window->ErrorMessage(QStringLiteral("before"));
    // Differs from the stopped run's id, so a Begin that read the settings would be caught passing
    // 7.
    SettingsStore::corvane().setValue(QStringLiteral("Import"), QStringLiteral("FileFormatID"), QStringLiteral("7"));
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
    EXPECT_EQ(m_formatIds, QList<int16_t>{1});
    // The error logged before the restart made the total 1, so 0 shows that the new run reset it.
    EXPECT_EQ(m_window->TotalErrors(), 0);
    EXPECT_TRUE(m_window->close());
    EXPECT_EQ(m_closeForms, 1);
    // Cancel set this flag for the whole program, and tests outside this fixture do not pass
    // through its SetUp.
    CorvaneGen::gbAbort = false;
}

TEST_F(frmImportTest, BeginAfterAStopFindsTheRunsFormatByNameOrRunsNothing)
{
    m_ctl.LoadFormats(m_program);
    auto mine = m_ctl.CreateNewFormat();
    mine->setName(QStringLiteral("Mine"));
    const int32_t id = m_ctl.SaveNewFormat(mine);
    // An id is the format's place in the list counted from 1. The built-in format holds 1, so the
    // first one saved gets 2.
    ASSERT_EQ(id, 2);
    m_window->runStarting(int16_t(id));
    m_window->setRunning(false, true);

    // Another format saved in front of it in the list: its id moved, its name did not.
    auto other = m_ctl.CreateNewFormat();
    other->setName(QStringLiteral("Another"));
    m_ctl.SaveNewFormat(other);
    m_ctl.LoadFormats(m_program);
    const auto formats = m_ctl.GetFileFormats();
    // Index k stands for id k + 1, so Mine at index 2 has id 3. If the name were missing, this
    // would stay 0, which is no format's id.
    int16_t moved = 0;
    for (qsizetype k = 0; k < formats.size(); ++k)
        if (formats[k]->Name() == u"Mine")
            moved = int16_t(k + 1);
    QTest::mouseClick(m_window->cmdBegin(), Qt::LeftButton);
    EXPECT_EQ(m_formatIds, QList<int16_t>{moved});

    // Deleted: message 756 and no run.
    m_window->runStarting(moved);
    m_window->setRunning(false, true);
    m_ctl.DeleteFormat(mine->Path());
    m_ctl.LoadFormats(m_program);
    QString shown;
    // Has to be set up before the click, which does not return while the message is open.
    whenModal([&shown](QWidget *box) {
        shown = box->windowTitle();
        box->close();
    });
    QTest::mouseClick(m_window->cmdBegin(), Qt::LeftButton);
    EXPECT_EQ(shown, QStringLiteral("No File Format Selected"));
    // Still the one id from the first click: the second ended at the message.
    EXPECT_EQ(m_formatIds.size(), 1);
}

} // namespace

namespace {

TEST(ImportBullishPTest, APeriodWithoutACalculationDateCalculatesNothing)
{
    // Monday to Tuesday, weekly on Fridays: no date, so the database is never touched.
    CVNDatabase database;
    IBullishPWindows windows;
    AutoBullishPRequest request;
    request.start = QDate(2024, 6, 10);
    request.end = QDate(2024, 6, 11);
    request.frequency = 2;
    // Days count from Sunday as 1, so 6 is Friday. The first Friday after Monday 10 June is the
    // 14th, past the end on the 11th.
    request.dayOfWeek = 6;
    EXPECT_EQ(ImportBullishP::Calculate(database, windows, request), ImportRunHost::BullishPOutcome::NoDates);
}

TEST(ImportBullishPTest, TheUpdateEqualsAManualRunWithTheSavedBoxSettings)
{
    constexpr double kDay0 = 38047;   // 1 March 2004
    BullishPTestDatabase data;
    // The two charts swing in opposite directions, AAA upward and BBB downward, so they do not
    // simply repeat each other's signals.
    const int32_t a = data.addChart(QStringLiteral("AAA"), BullishPTestDatabase::zigzag({10, 20, 15, 25}), kDay0);
    const int32_t b = data.addChart(QStringLiteral("BBB"), BullishPTestDatabase::zigzag({30, 20, 25, 15}), kDay0);
    const int32_t bp = data.addBullishPChart(QStringLiteral("BP"));
    data.addPortfolio(QStringLiteral("Two"), {a, b}, bp);

    AutoBullishPRequest request;
    request.start = OleDate::toDate(kDay0 + 15);
    request.end = OleDate::toDate(kDay0 + 25);
    request.frequency = 1;
    request.boxSetting = QStringLiteral("2");
    // Reads the result chart for days 15 to 25, both included, which makes 11 values. Whole day
    // numbers are exact in a double, so the loop does not miss the last day.
    const auto series = [&] {
        QList<QVariant> values;
        for (double day = kDay0 + 15; day <= kDay0 + 25; ++day)
            values.append(data.closeOn(bp, day));
        return values;
    };
    IBullishPWindows windows;
    ASSERT_EQ(ImportBullishP::Calculate(data.facade(), windows, request), ImportRunHost::BullishPOutcome::Completed);
    // Must be read before the manual runs, which clear and rewrite the same period of the same
    // chart.
    const QList<QVariant> automatic = series();

    // The same period from the calculation window: box 2, the relative-strength setting the
    // chart's own, the period cleared first.
    const auto manual = [&](bool ownBox) {
        clsBoxSetting box;
        box.InitialiseWithoutInterface(clsBoxSetting::Primary, false, true);
        if (ownBox)
            box.setChartsOwnDefault(true);
        else
            box.SetValue(QStringLiteral("2"), false);
        clsBoxSetting rsBox;
        rsBox.InitialiseWithoutInterface(clsBoxSetting::RelativeStrength, false, true);
        rsBox.setChartsOwnDefault(true);
        BullishPRunSettings settings;
        settings.selection = BullishP::kSelectAll;
        settings.periodFrom = kDay0 + 15;
        settings.periodTo = kDay0 + 25;
        // Uses the same period and the same frequency of 1 as the request, leaving the box setting
        // as the one thing that varies between the two manual runs.
        settings.dates = BullishP::GenerateDates(settings.periodFrom, settings.periodTo, 1, 0, 0, true, nullptr);
        settings.clearExisting = true;
        // The settings hold plain pointers to the two local boxes, which stay alive until
        // Calculate has returned.
        settings.boxSetting = &box;
        settings.rsBoxSetting = &rsBox;
        BullishPRun run(data.facade(), windows);
        EXPECT_EQ(run.Calculate(settings), BullishPRun::Outcome::Completed);
        return series();
    };
    EXPECT_EQ(automatic, manual(false));
    // The saved setting mattered: the charts' own box gives other values.
    EXPECT_NE(automatic, manual(true));
}

} // namespace
