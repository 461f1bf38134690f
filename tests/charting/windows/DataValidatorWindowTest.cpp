#include "charting/windows/frmDataValidator.h"

#include "charting/maintenance/DataValidator.h"
#include "charting/windows/frmReport.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/WhenModal.h"
#include "tests/support/TestEnvironment.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <functional>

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

    window.chkReportBlankDays()->setChecked(false);
    EXPECT_FALSE(window.txtBlankDays()->isEnabled());
    window.txtBlankDays()->setText(u"abc"_qs);
    EXPECT_EQ(window.blankDays(), 0);
}

TEST(frmDataValidatorTest, MissingDaysLimitMustLieBetweenOneAndThousand)
{
    TestEnvironment env;
    frmDataValidator window;
    window.scboChart()->setCurrentIndex(window.scboChart()->addEntry(u"(All Charts)"_qs, -1));
    // As Run prepares them: each selector on the entry of its text.
    for (SearchableCombo *dates : {window.scbodteFrom(), window.scbodteTo()})
        dates->setCurrentIndex(dates->findText(dates->currentText()));
    struct Case { const char *text; bool accepted; int16_t days; };
    const Case cases[] = {
        {"1", true, 1}, {"1000", true, 1000}, {"999.5", true, 1000}, {"14.5", true, 14},
        {"0", false, 0}, {"0.5", false, 0}, {"1000.4", false, 0}, {"1001", false, 0}, {"abc", false, 0}, {"", false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        window.txtBlankDays()->setText(QString::fromUtf8(c.text));
        QString title;
        if (!c.accepted)
            whenModal([&title](QWidget *w) {
                title = w->windowTitle();
                static_cast<QMessageBox *>(w)->accept();
            });
        EXPECT_EQ(window.CriteriaValid(QString(), QString()), c.accepted);
        if (c.accepted)
            EXPECT_EQ(window.blankDays(), c.days);
        else
            EXPECT_EQ(title, u"Invalid Entry"_qs);
    }
}

TEST(frmDataValidatorTest, ChartMustBeChosen)
{
    TestEnvironment env;
    frmDataValidator window;
    window.scboChart()->setCurrentIndex(-1);
    QString title;
    whenModal([&title](QWidget *w) {
        title = w->windowTitle();
        static_cast<QMessageBox *>(w)->accept();
    });
    EXPECT_FALSE(window.CriteriaValid(QString(), QString()));
    EXPECT_EQ(title, u"Invalid Chart"_qs);
    // Unforced refreshes of charts are postponed; other messages are not wanted.
    EXPECT_TRUE(window.RefreshForm(3, false));
    EXPECT_FALSE(window.RefreshForm(6, false));
}

TEST(frmDataValidatorTest, ReportRowsOrTheNoWarningsRow)
{
    TestEnvironment env;
    frmReport report;
    ValidatorResult result;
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

    frmReport empty;
    frmDataValidator::FillReport(empty, ValidatorResult{});
    EXPECT_EQ(empty.ssReport()->MaxRows(), 1);
    EXPECT_EQ(empty.ssReport()->text(1, 1), u"There are no warning messages to report."_qs);
}

} // namespace
