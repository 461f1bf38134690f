/*
 * Drives the data validator window the way a user does: its first defaults, the limits on the
 * missing-days entry, the need for a chart, and the filling of the report grid. Tests that press
 * Run first build a ValidatorDatabase, which points the process-wide settings at a fresh database
 * and counts reports through the report sink. clickRun then presses the button and answers a
 * message box. A refused run shows as a box title with the count unchanged, an accepted one as no
 * title and one report more. The database object is declared before the window, so it is there
 * when the window loads and outlives it.
 */
#include "charting/windows/frmDataValidator.h"

#include "charting/app/DataFacadeAdapters.h"
#include "charting/database/DBUpdates.h"
#include "charting/database/ui/DatabaseWindows.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/IDirectDataSource.h"
#include "charting/datasources/IRSChart.h"
#include "charting/datasources/IRSPortfolio.h"
#include "charting/maintenance/DataValidator.h"
#include "charting/windows/frmReport.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WhenModal.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

namespace {

TEST(frmDataValidatorTest, FirstLoadDefaults)
{
    TestEnvironment env;
    frmDataValidator window;
    EXPECT_TRUE(window.chkReportBlankDays()->isChecked());
    EXPECT_EQ(window.txtBlankDays()->text(), u"14"_qs);
    EXPECT_TRUE(window.txtBlankDays()->isEnabled());
    EXPECT_EQ(window.scbodteFrom()->currentText(), u"Last Month"_qs);
    EXPECT_EQ(window.scbodteTo()->currentText(), u"Today"_qs);

    // Clearing the check box disables the entry, yet setText still reaches a disabled field, so
    // the text that is no number can be tried here; it reads as 0.
    window.chkReportBlankDays()->setChecked(false);
    EXPECT_FALSE(window.txtBlankDays()->isEnabled());
    window.txtBlankDays()->setText(u"abc"_qs);
    EXPECT_EQ(window.blankDays(), 0);
}

// A fresh database that the window's lists and runs reach, the run's report caught.
class ValidatorDatabase
{
public:
    // The steps build on each other: the file must exist before the facade opens it, and the
    // facade must be open before the link over it becomes the current one.
    ValidatorDatabase()
    {
        EXPECT_TRUE(DBUpdates::CreateDatabase(path));
        EXPECT_TRUE(facade.Initialise(path, {}, {}, env.programDir(), {}));
        link = std::make_unique<DataFacadeOver<CVNDatabase, Variant>>(facade);
        DataFacade::setCurrent(link.get());
        DatabaseWindows::setDatabasePath(path);
        // The sink holds this object's address, so the object must not move or end while the sink
        // is installed.
        frmDataValidator::setReportSink([this](const ValidatorResult &) { ++reports; });
    }
    // The body runs before the members are destroyed, so the sink and the current facade are let
    // go while this object and its link are still alive.
    ~ValidatorDatabase()
    {
        frmDataValidator::setReportSink({});
        DatabaseWindows::setDatabasePath(QString());
        DataFacade::setCurrent(nullptr);
    }

    // The order of the members matters: path is worked out from env, and link refers to facade.
    // Destruction runs backwards, so link goes before facade and env goes last.
    TestEnvironment env;
    const QString path = QDir(env.programDir()).filePath(u"CVN.mdb"_qs);
    CVNDatabase facade;
    std::unique_ptr<DataFacadeLink> link;
    int reports = 0;
};

// Clicks Run; the title of the message box it shows (answered with OK), empty when none.
QString clickRun(frmDataValidator &window)
{
    QString title;
    QTimer answer;
    // A message box runs its own event loop inside the click, so only something already waiting in
    // that loop can answer it. An interval of 0 ticks whenever the loop is idle, and ticks that
    // find no active message box do nothing.
    answer.setInterval(0);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            // The title is taken before the box is accepted; with several boxes in one run the
            // last title remains.
            title = box->windowTitle();
            box->accept();
        }
    });
    answer.start();
    QTest::mouseClick(window.cmdRun(), Qt::LeftButton);
    return title;
}

TEST(frmDataValidatorTest, MissingDaysLimitMustLieBetweenOneAndThousand)
{
    ValidatorDatabase data;
    frmDataValidator window;
    window.show();
    // A run without a chart stops at another message, so the default choice has to be in place
    // before the limits can be tested.
    ASSERT_EQ(window.scboChart()->currentText(), u"(All Charts)"_qs);
    struct Case { const char *text; bool accepted; int16_t days; };
    // Halves go to the even number: 999.5 gives 1000 but 14.5 gives 14, and 0.5 gives 0, which is
    // refused. 1000.4 is refused although it would round to 1000, so a check of the rounded number
    // alone would not pass. The days of refused cases are not compared.
    const Case cases[] = {
        {"1", true, 1}, {"1000", true, 1000}, {"999.5", true, 1000}, {"14.5", true, 14},
        {"0", false, 0}, {"0.5", false, 0}, {"1000.4", false, 0}, {"1001", false, 0}, {"abc", false, 0}, {"", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // The last run's progress window is gone before the user clicks again.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QLineEdit *days = window.txtBlankDays();
        days->setFocus();
        // Selecting all and deleting clears the previous case's text; for the empty case nothing
        // is typed afterwards and the field stays empty.
        QTest::keyClick(days, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(days, Qt::Key_Delete);
        QTest::keyClicks(days, QString::fromUtf8(c.text));
        // One window and one counter serve all cases, so each run is measured against the count
        // just before it.
        const int reportsBefore = data.reports;
        const QString title = clickRun(window);
        if (c.accepted) {
            EXPECT_TRUE(title.isEmpty()) << title.toStdString();
            EXPECT_EQ(data.reports, reportsBefore + 1) << "the run went on to its report";
            EXPECT_EQ(window.blankDays(), c.days);
        } else {
            EXPECT_EQ(title, u"Invalid Entry"_qs);
            EXPECT_EQ(data.reports, reportsBefore);
        }
    }
}

TEST(frmDataValidatorTest, ChartMustBeChosen)
{
    ValidatorDatabase data;
    frmDataValidator window;
    window.show();
    // The user empties the chart box.
    QLineEdit *chart = window.scboChart()->lineEdit();
    chart->setFocus();
    QTest::keyClick(chart, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(chart, Qt::Key_Delete);
    EXPECT_EQ(clickRun(window), u"Invalid Chart"_qs);
    EXPECT_EQ(data.reports, 0);
    // Unforced refreshes of charts are postponed; other messages are not wanted.
    EXPECT_TRUE(window.RefreshForm(3, false));
    EXPECT_FALSE(window.RefreshForm(6, false));
}

TEST(frmDataValidatorTest, ReportRowsOrTheNoWarningsRow)
{
    TestEnvironment env;
    frmReport report;
    ValidatorResult result;
    // The grid is read as column, then row, with the headings in row 0: text(4, 1) is the number
    // of the first warning, 101. The second warning has no name, and its code must still land in
    // column 1.
    result.warnings.append({u"AAA"_qs, u"Alpha"_qs, QDate(2024, 1, 31), 101, u"The close jumped."_qs});
    result.warnings.append({u"BBB"_qs, {}, QDate(2024, 2, 1), 102, u"No data."_qs});
    frmDataValidator::FillReport(report, result);
    SpreadGrid *grid = report.ssReport();
    EXPECT_EQ(grid->MaxCols(), 5);
    EXPECT_EQ(grid->MaxRows(), 2);
    EXPECT_EQ(grid->text(4, 0), u"Warning No"_qs);
    EXPECT_EQ(grid->text(1, 2), u"BBB"_qs);
    EXPECT_EQ(grid->text(4, 1), u"101"_qs);
    EXPECT_EQ(grid->text(5, 1), u"The close jumped."_qs);

    // An empty result still gives one row, with the message in its first column.
    frmReport empty;
    frmDataValidator::FillReport(empty, ValidatorResult{});
    EXPECT_EQ(empty.ssReport()->MaxRows(), 1);
    EXPECT_EQ(empty.ssReport()->text(1, 1), u"There are no warning messages to report."_qs);
}

} // namespace
