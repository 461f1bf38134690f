#include "charting/app/frmMDI.h"
#include "charting/chart/clsChart.h"
#include "charting/core/Dialog.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/database/ui/frmCleanupDatabase.h"
#include "charting/dataio/ui/frmFileFormatSetup.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/setup/frmDDSSetup.h"
#include "charting/setup/frmWizard.h"
#include "charting/windows/ctlPnFChart.h"
#include "charting/windows/frmStatusModal.h"
#include "charting/windows/frmViewCharts.h"
#include "platform/jet/JetDatabase.h"
#include "platform/runtime/OleDate.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/charting/app/DatabaseFileChecks.h"
#include "tests/charting/app/MainWindowTest.h"
#include "tests/support/MenuChoice.h"
#include "tests/support/NamedCases.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <ostream>

#include <gtest/gtest.h>

namespace {

// The ways a user starts a run that closes the other windows and deletes charts: the two
// clean-ups that compact the database, and the data wizard's deletion of the sample charts.
enum class Way { CleanupDatabase, DeleteSampleData, DataWizard };

struct CleanupWay
{
    const char *name;
    Way way;
    int stoppedMessage;   // what the user is told when a window stays open
};

void PrintTo(const CleanupWay &way, std::ostream *out)
{
    *out << way.name;
}

// A sample chart drawn in the chart window opened from View > Charts, and a new file format typed
// into File Format Setup but not saved; then the clean-up, whose closing of the other windows asks
// File Format Setup's question about its changes. Pages freed by a table dropped earlier wait for
// the compaction.
class CleanupUnderOpenWindowTest : public MainWindowTest, public ::testing::WithParamInterface<CleanupWay>
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        {
            JetDatabase db;
            ASSERT_FALSE(db.open(databasePath()));
            ASSERT_FALSE(db.execute(u"INSERT INTO Charts (sCode, sChartName, bDeleted, nBoxValue, nReversalBoxes)"
                                    " VALUES ('AAA', 'AAA Ltd (Sample)', 0, 10000, 3)"));
            const int64_t chart = db.lastInsertId();
            ASSERT_FALSE(db.beginTrans());
            for (int day = 0; day < 200; ++day) {
                const double close = 10 + day % 9;
                ASSERT_FALSE(db.execute(u"INSERT INTO DataDaily (nChartID, dteData, sngHigh, sngLow, sngClose, sngVolume)"
                                        " VALUES (?, ?, ?, ?, ?, 1000)"_qs,
                                        {QVariant::fromValue(chart), OleDate::fromDate(QDate(2020, 1, 2)) + day, close,
                                         close, close}));
            }
            ASSERT_FALSE(db.commitTrans());
            ASSERT_FALSE(db.executeScript(
                u"CREATE TABLE Dropped (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500)"
                " INSERT INTO Dropped SELECT randomblob(1000) FROM n; DROP TABLE Dropped;"_qs));
            int64_t first = 0;
            for (const char16_t *name : {u"Mine", u"Other"}) {
                ASSERT_FALSE(db.execute(u"INSERT INTO Portfolio (sName, nDirectDataSourceID, bInvisible) VALUES (?, 0, 0)"_qs,
                                        {QString::fromUtf16(name)}));
                const int64_t portfolio = db.lastInsertId();
                first = first ? first : portfolio;
                ASSERT_FALSE(db.execute(u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)"_qs,
                                        {QVariant::fromValue(portfolio), QVariant::fromValue(chart)}));
            }
            General::WriteIni(u"ViewCharts"_qs, u"PortfolioID"_qs, QString::number(first));
            General::WriteIni(u"Options"_qs, u"StartupScreen"_qs, u"0"_qs);
            // The chart is its own market average: the chart window asks for none.
            General::WriteIni(u"ChartOptions"_qs, u"RSMarketAverage"_qs, QString::number(chart));
            General::WriteIni(u"ChartOptions"_qs, u"RSMarketAverageCode"_qs, u"AAA"_qs);
        }
        start();
        clsCVNOptions::current()->bAutoPlotTrendLines = false;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QApplication::setActiveWindow(window.get());

        ASSERT_TRUE(userChooseMenu(window.get(), {u"&View"_qs, u"&Charts..."_qs}));
        charts = child<frmViewCharts>();
        ASSERT_NE(charts, nullptr);
        ASSERT_TRUE(idle());
        pick(charts->scboCode(), u"AAA"_qs);
        ASSERT_TRUE(idle());
        ASSERT_EQ(shownCode(), u"AAA"_qs);

        ASSERT_TRUE(userChooseMenu(window.get(), {u"&Data"_qs, u"&File Format Setup..."_qs}));
        formats = child<frmFileFormatSetup>();
        ASSERT_NE(formats, nullptr);
        // The user ticked long ago that the hint on editing a format is not to show again.
        Dialog::DontShowMessageAgain(QString::fromUtf16(Dialog::kEditFileFormat));
        userClick(formats->cmdAdd);
        formats->txtName->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(formats->txtName, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(formats->txtName, u"Half typed"_qs);
        ASSERT_TRUE(formats->hasNewFormat());
    }

    // The program's end drops the new format: No to File Format Setup's question.
    void TearDown() override
    {
        answeringMessageBoxes([this] { MainWindowTest::TearDown(); },
                              [](const QMessageBox &) { return QMessageBox::No; });
    }

    // The display the chart window asked for has run and the window takes input again.
    bool idle()
    {
        return QTest::qWaitFor(
            [this] { return !charts || (!charts->tmrDisplayChart()->isActive() && charts->isEnabled()); }, 20000);
    }
    // The text typed into the picker and Enter, as a user picks an entry.
    static void pick(SearchableCombo *picker, const QString &text)
    {
        picker->setFocus(Qt::MouseFocusReason);
        userTypeAndEnter(picker, text);
    }
    QString shownCode() const
    {
        const clsChart *chart = charts->ctlChart(0)->Chart();
        return chart ? chart->GetChartCode() : QString();
    }
    int64_t ownCharts() const
    {
        return DatabaseFileChecks::count(
            databasePath(), u"SELECT COUNT(*) FROM Charts WHERE nDirectDataSourceID IS NULL OR nDirectDataSourceID = 0"_qs);
    }
    ino_t databaseFile() const { return DatabaseFileChecks::fileOf(databasePath()); }
    int64_t freePages() const { return DatabaseFileChecks::count(databasePath(), u"PRAGMA freelist_count"_qs); }

    // Runs the clean-up the user's way, File Format Setup's question about its changes answered
    // as given and every other box with Yes (else OK); the texts of the boxes, and the status the
    // run ended with (the data wizard's status window's when it showed a box).
    QStringList runCleanup(QMessageBox::StandardButton saveChanges, QString &outcome)
    {
        QStringList boxes;
        const auto answer = [saveChanges, &outcome](const QMessageBox &box) {
            if (const frmStatusModal *status = frmStatusModal::instance())
                outcome = status->statusText().trimmed();
            return box.windowTitle() == u"Save Changes"_qs ? saveChanges : QMessageBox::Yes;
        };
        if (GetParam().way == Way::CleanupDatabase) {
            // Only the compaction ticked.
            whenModalOf<frmCleanupDatabase>([&](frmCleanupDatabase *dialog) {
                if (dialog->chkClean->isChecked())
                    userClick(dialog->chkClean);
                if (!dialog->chkCompact->isChecked())
                    userClick(dialog->chkCompact);
                boxes = answeringMessageBoxes([dialog] { userClick(dialog->cmdBegin); }, answer);
                outcome = dialog->lblStatus->text().trimmed();
                userClick(dialog->cmdClose);
            });
            EXPECT_TRUE(userChooseMenu(window.get(), {u"&File"_qs, u"&Cleanup Database..."_qs}));
        } else if (GetParam().way == Way::DeleteSampleData) {
            whenModalOf<frmDDSSetup>([&](frmDDSSetup *setup) {
                boxes = answeringMessageBoxes([setup] { userClick(setup->deleteSampleDataButton()); }, answer);
                outcome = window->statusLabel()->text().trimmed();
                EXPECT_TRUE(userClick(setup, u"Cancel"_qs));
            });
            EXPECT_TRUE(userChooseMenu(window.get(), {u"&Data"_qs, u"&Direct Data Source Setup..."_qs}));
        } else {
            // The downloader's folders as the data source, the sample charts' box left ticked.
            whenModalOf<frmWizard>([&](frmWizard *wizard) {
                userClick(wizard->button(frmWizard::kNext));
                userClick(wizard->option(0));
                for (int page = 0; page < 3; ++page)
                    userClick(wizard->button(frmWizard::kNext));
                ASSERT_TRUE(wizard->deleteSampleDataBox()->isChecked());
                ASSERT_TRUE(wizard->button(frmWizard::kFinish)->isVisible());
                boxes = answeringMessageBoxes([wizard] { userClick(wizard->button(frmWizard::kFinish)); }, answer);
            });
            EXPECT_TRUE(userChooseMenu(window.get(), {u"&Data"_qs, u"Data &Wizard..."_qs}));
        }
        return boxes;
    }

    frmViewCharts *charts = nullptr;
    frmFileFormatSetup *formats = nullptr;
};

// Cancel to the question keeps File Format Setup open: the clean-up stops before it deletes or
// compacts anything and names the window, and the windows left open go on with the database they
// had.
TEST_P(CleanupUnderOpenWindowTest, AWindowThatStaysOpenStopsItBeforeAnythingChanges)
{
    const ino_t before = databaseFile();
    const CVNDatabase *facade = window->database();
    const QString why = Language::GetMessage(GetParam().stoppedMessage, {formats->windowTitle()});
    ASSERT_TRUE(why.contains(u"\"File Format Setup\""_qs)) << why.toStdString();

    QString outcome;
    const QStringList boxes = runCleanup(QMessageBox::Cancel, outcome);
    ASSERT_FALSE(boxes.isEmpty());
    EXPECT_EQ(boxes.last(), why) << "the user is told which window kept the clean-up from running";
    EXPECT_EQ(outcome, Language::LookupString(447) + u' ' + why);
    EXPECT_EQ(ownCharts(), 1) << "no chart was deleted, the sample chart shown neither";
    EXPECT_EQ(databaseFile(), before) << "the database was not compacted";
    EXPECT_EQ(window->database(), facade) << "the facade the open windows use was not released";
    ASSERT_EQ(child<frmFileFormatSetup>(), formats);
    EXPECT_EQ(formats->txtName->text(), u"Half typed"_qs);
    ASSERT_EQ(child<frmViewCharts>(), charts);
    EXPECT_EQ(shownCode(), u"AAA"_qs);

    // Another portfolio chosen in the chart window lists its charts, and the chart draws again.
    pick(charts->scboCategory(), u"Other"_qs);
    ASSERT_TRUE(idle());
    EXPECT_EQ(charts->scboCategory()->currentText(), u"Other"_qs);
    ASSERT_EQ(charts->scboCode()->count(), 1);
    pick(charts->scboCode(), u"AAA"_qs);
    ASSERT_TRUE(idle());
    EXPECT_EQ(shownCode(), u"AAA"_qs);
}

const CleanupWay cleanups[] = {
    {"FileCleanupDatabase", Way::CleanupDatabase, 9967},
    {"DeleteSampleData", Way::DeleteSampleData, 9967},
};
const CleanupWay sampleChartDeletion[] = {
    {"DataWizardDeletesSampleCharts", Way::DataWizard, 9984},
};

INSTANTIATE_TEST_SUITE_P(Cleanups, CleanupUnderOpenWindowTest, ::testing::ValuesIn(cleanups), NamedCases());
INSTANTIATE_TEST_SUITE_P(SampleCharts, CleanupUnderOpenWindowTest, ::testing::ValuesIn(sampleChartDeletion),
                         NamedCases());

// The clean-ups that compact, once the windows have closed.
class CleanupAfterWindowsCloseTest : public CleanupUnderOpenWindowTest
{
};

// No to the question lets File Format Setup close, and the chart window with it: the clean-up runs
// to its end and compacts the database, which no window's connection holds any more.
TEST_P(CleanupAfterWindowsCloseTest, RunsToItsEndAndCompacts)
{
    const ino_t before = databaseFile();
    ASSERT_GT(freePages(), 0);

    QString outcome;
    runCleanup(QMessageBox::No, outcome);
    EXPECT_EQ(outcome, Language::LookupString(446));
    EXPECT_EQ(child<frmFileFormatSetup>(), nullptr);
    EXPECT_EQ(child<frmViewCharts>(), nullptr);
    EXPECT_NE(databaseFile(), before) << "a compacted copy took the database's place";
    EXPECT_EQ(freePages(), 0) << "the compaction left no free pages";
}

INSTANTIATE_TEST_SUITE_P(Cleanups, CleanupAfterWindowsCloseTest, ::testing::ValuesIn(cleanups), NamedCases());

} // namespace
