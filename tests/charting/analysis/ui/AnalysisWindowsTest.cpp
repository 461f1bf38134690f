/*
 * Passes reports and progress through AnalysisWindows and checks what the windows then hold. A
 * filled ReportGrid goes to showReport, which opens a frmReport whose sheet is compared with the
 * grid's cells, marks and column widths. Progress calls are read back from the shared frmStatus
 * instance. The tests close the windows they open.
 */
#include "charting/analysis/ReportGrid.h"
#include "charting/analysis/ui/AnalysisWindows.h"
#include "charting/windows/frmReport.h"
#include "charting/windows/frmStatus.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/runtime/BusyScope.h"
#include "tests/support/QtPrinters.h"

#include <QHeaderView>
#include <QPushButton>

#include <gtest/gtest.h>

TEST(AnalysisWindowsTest, ReportGridIsShownInANewReportWindow)
{
    auto grid = std::make_shared<ReportGrid>();
    grid->caption = QStringLiteral("System Tester Report");
    grid->setMaxCols(2);
    grid->setMaxRows(2);
    grid->setText(1, 0, QStringLiteral("Chart"));
    grid->setText(2, 0, QStringLiteral("Profit"));
    grid->setText(1, 1, QStringLiteral("AAA"));
    grid->setText(2, 1, QStringLiteral("12.50"));
    grid->setText(1, 2, QStringLiteral("Total"));
    grid->setRightAligned(2);
    grid->setTotalRow(2);

    AnalysisWindows windows;
    // The sheet is filled from the grid here, so cells, alignment and total rows are set
    // beforehand.
    windows.showReport(grid);
    ASSERT_EQ(windows.reports().size(), 1);
    frmReport *report = windows.reports().first();
    EXPECT_EQ(report->windowTitle(), QStringLiteral("System Tester Report"));
    SpreadGrid *sheet = report->ssReport();
    EXPECT_EQ(sheet->MaxRows(), 2);
    EXPECT_EQ(sheet->text(2, 0), QStringLiteral("Profit"));
    EXPECT_EQ(sheet->text(2, 1), QStringLiteral("12.50"));
    // The sheet's text takes column, then row, with headings in row 0, but item takes row, then
    // column, from 0 without the headings. So item(1, 0) is the "Total" cell that the grid holds
    // at (1, 2).
    EXPECT_TRUE(sheet->item(1, 0)->font().bold());
    EXPECT_TRUE(sheet->isRowRuled(2));   // the total row ruled off above and below
    EXPECT_FALSE(sheet->isRowRuled(1));
    EXPECT_EQ(sheet->item(0, 1)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter));
    report->close();
}

TEST(AnalysisWindowsTest, ReportColumnsShowShortCodesAndLongHeadingsWhole)
{
    // The chart status report: three-letter codes, long headings, no widths of its own.
    auto grid = std::make_shared<ReportGrid>();
    grid->setMaxCols(3);
    grid->setMaxRows(2);
    grid->setText(1, 0, QStringLiteral("Code"));
    grid->setText(2, 0, QStringLiteral("Last Pattern Price"));
    grid->setText(3, 0, QStringLiteral("RS Last Column Contains"));
    grid->setText(1, 1, QStringLiteral("BHP"));
    grid->setText(1, 2, QStringLiteral("WOW"));
    grid->setText(2, 1, QStringLiteral("$12.5000"));
    grid->setText(3, 1, QStringLiteral("X"));

    AnalysisWindows windows;
    windows.showReport(grid);
    ASSERT_EQ(windows.reports().size(), 1);
    SpreadGrid *sheet = windows.reports().first()->ssReport();
    // QTableView makes sizeHintForColumn protected while QAbstractItemView has it public. Calling
    // through the base reference compiles and still runs the table's own version.
    const QAbstractItemView &view = *sheet;
    for (int col = 0; col < 3; ++col) {
        SCOPED_TRACE(col);
        // The width must cover both the widest cell and the heading, since either can be the
        // longer: the codes are shorter than their headings.
        EXPECT_GE(sheet->columnWidth(col), view.sizeHintForColumn(col));
        EXPECT_GE(sheet->columnWidth(col), sheet->horizontalHeader()->sectionSizeHint(col));
    }
    windows.reports().first()->close();
}

TEST(AnalysisWindowsTest, ProgressGoesToTheProgramsStatusWindow)
{
    // The run reports while its work runs.
    const BusyScope run;
    AnalysisWindows windows;
    windows.showProgress();
    frmStatus *status = frmStatus::instance();
    ASSERT_NE(status, nullptr);
    windows.SetStatusText(QStringLiteral("Scanning AAA"));
    // Progress is passed as a fraction, and the bar holds a percentage: 0.5 becomes 50.
    windows.SetStatus(0.5f);
    EXPECT_EQ(status->statusText(), QStringLiteral("Scanning AAA"));
    EXPECT_FLOAT_EQ(status->barValue(), 50.0f);
    // The number comes back as text in the window's tag.
    windows.setViewCharts(true, true, 7);
    EXPECT_EQ(status->viewChartsTag(), QStringLiteral("7"));
    windows.SetCompleted();
    EXPECT_TRUE(status->isCompleted());
    status->close();
}
