#include "charting/analysis/ReportGrid.h"
#include "charting/analysis/ui/AnalysisWindows.h"
#include "charting/app/frmMDI.h"
#include "charting/chart/GridPaper.h"
#include "charting/chart/ui/frmGridPaper.h"
#include "charting/core/Dialog.h"
#include "charting/core/General.h"
#include "charting/windows/frmChartDetails.h"
#include "charting/windows/frmPortfolios.h"
#include "charting/windows/frmPrintPreview.h"
#include "charting/windows/frmReport.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/printing/PreviewPane.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "tests/charting/app/MainWindowTest.h"
#include "tests/support/GridInput.h"
#include "tests/support/MenuChoice.h"
#include "tests/support/RecordingPrinter.h"
#include "tests/support/UserInput.h"
#include "tests/support/WhenModal.h"
#include "tests/charting/chart/ui/GridPaperSteps.h"

#include <QApplication>
#include <QHeaderView>
#include <QMap>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

// The child windows' commands as the user reaches them: the window open inside the main window,
// its items set up as the menu drops down and chosen from the main window's menu bar.

namespace {

// A program folder whose database holds the portfolio Shown with the charts BBB and AAA, the
// main window started on it.
class ChildWindowMenuTest : public MainWindowTest
{
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_FALSE(db.open(databasePath()).has_value());
        ASSERT_FALSE(db.execute(u"INSERT INTO Portfolio (sName, nDirectDataSourceID, bInvisible) VALUES ('Shown', 0, 0)")
                         .has_value());
        portfolio = int32_t(db.lastInsertId());
        for (const QString &code : {QStringLiteral("BBB"), QStringLiteral("AAA")}) {
            ASSERT_FALSE(db.execute(u"INSERT INTO Charts (sCode, sChartName) VALUES (?, ?)", {code, code + QStringLiteral(" Name")})
                             .has_value());
            ASSERT_FALSE(db.execute(u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)",
                                    {portfolio, QVariant::fromValue(db.lastInsertId())})
                             .has_value());
        }
        General::WriteIni(QStringLiteral("Options"), QStringLiteral("StartupScreen"), QStringLiteral("0"));
        General::WriteIni(QStringLiteral("ChartDetails"), QStringLiteral("PortfolioID"), QString::number(portfolio));
        start();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        frmChartDetails::setDeleteQuestion([this](QWidget *, int32_t count) {
            asked = count;
            return true;
        });
    }
    void TearDown() override
    {
        frmChartDetails::setDeleteQuestion({});
        MainWindowTest::TearDown();
    }

    // The child window the menu item opens, the active one.
    template <typename Window>
    Window *openFromMenu(int32_t item)
    {
        EXPECT_TRUE(userChooseItem(window.get(), window->GetMenu(item)));
        Window *opened = child<Window>();
        EXPECT_NE(opened, nullptr);
        EXPECT_EQ(window->activeChild(), opened);
        return opened;
    }
    // The Edit menu dropped down and closed again: the active window has set its items.
    bool lookAtEditMenu() { return userOpenMenu(window.get(), window->topMenu(14)); }
    bool enabled(int32_t item) const { return window->GetMenu(item)->isEnabled(); }
    bool choose(int32_t item) { return userChooseItem(window.get(), window->GetMenu(item)); }
    QVariant chartValue(const QString &sql, const QVariantList &values)
    {
        JetStatement st(db, sql);
        st.bindAll(values);
        return st.next() ? st.column(0) : QVariant(QStringLiteral("<none>"));
    }

    JetDatabase db;
    int32_t portfolio = 0;
    int32_t asked = 0;
};

using Col = frmChartDetails::ChartDetailsColumn;

TEST_F(ChildWindowMenuTest, ChartDetailsEditMenuFollowsTheSelection)
{
    auto *details = openFromMenu<frmChartDetails>(27);
    ASSERT_NE(details, nullptr);
    SpreadGrid *grid = details->ssCharts();
    ASSERT_EQ(grid->MaxRows(), 2);
    QApplication::clipboard()->clear();
    grid->setActiveCell(Col::colCode, 1);
    ASSERT_TRUE(lookAtEditMenu());
    EXPECT_FALSE(enabled(17));
    EXPECT_FALSE(enabled(15));
    EXPECT_FALSE(enabled(18));
    EXPECT_TRUE(enabled(16));
    EXPECT_TRUE(enabled(20));
    grid->setActiveCell(Col::colNotes, 1);
    ASSERT_TRUE(lookAtEditMenu());
    EXPECT_TRUE(enabled(15));
    EXPECT_TRUE(enabled(18));
}

TEST_F(ChildWindowMenuTest, ChartDetailsInsertedRowBecomesAChartAndDeletedRowsGo)
{
    auto *details = openFromMenu<frmChartDetails>(27);
    ASSERT_NE(details, nullptr);
    SpreadGrid *grid = details->ssCharts();
    ASSERT_TRUE(choose(19));
    ASSERT_EQ(grid->MaxRows(), 3);
    EXPECT_EQ(grid->text(Col::colSource, 3), QStringLiteral("CorvaneApp"));
    // Leaving the new row for another stores it; without a code it is no chart yet.
    clickCell(grid, Col::colName, 1);
    EXPECT_TRUE(grid->text(Col::colSoftChartID, 3).isEmpty());
    typeInto(grid, Col::colCode, 3, QStringLiteral("NEW"));
    clickCell(grid, Col::colName, 1);
    const QString id = grid->text(Col::colSoftChartID, 3);
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(chartValue(QStringLiteral("SELECT sCode FROM Charts WHERE nChartID = ?"), {id.toInt()}).toString(),
              QStringLiteral("NEW"));

    clickCell(grid, Col::colNotes, 3);
    ASSERT_TRUE(choose(20));
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(grid->MaxRows(), 2);
    EXPECT_EQ(chartValue(QStringLiteral("SELECT COUNT(*) FROM Charts WHERE nChartID = ?"), {id.toInt()}).toInt(), 0);
}

// A deletion that fails part of the way through keeps the chart's row and the chart, and the
// user is told so; the other chart goes.
TEST_F(ChildWindowMenuTest, ChartDetailsFailedDeletionKeepsTheRowAndTheChart)
{
    presenter.answer = ErrorAction::Abort;
    // The notes of AAA cannot be deleted, so its deletion fails part of the way through.
    ASSERT_FALSE(db.execute(u"INSERT INTO ChartNotes (nChartID) SELECT nChartID FROM Charts WHERE sCode = 'AAA'").has_value());
    ASSERT_FALSE(db.execute(u"INSERT INTO DataDaily (nChartID, dteData, sngClose) SELECT nChartID, 40000, 1 FROM Charts")
                     .has_value());
    ASSERT_FALSE(
        db.executeScript(QStringLiteral("CREATE TRIGGER KeepNotes BEFORE DELETE ON ChartNotes BEGIN SELECT RAISE(ABORT, 'kept'); END"))
            .has_value());
    auto *details = openFromMenu<frmChartDetails>(27);
    ASSERT_NE(details, nullptr);
    SpreadGrid *grid = details->ssCharts();
    ASSERT_EQ(grid->MaxRows(), 2);
    grid->selectBlock({-1, 1, -1, 2}, false);
    bool chosen = false;
    const QString shown = answeringMessageBox([&] { chosen = choose(20); });
    ASSERT_TRUE(chosen);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(shown, QStringLiteral("The chart(s) of 1 row(s) could not be deleted. Those rows have been kept."));
    EXPECT_FALSE(presenter.reports.isEmpty());
    ASSERT_EQ(grid->MaxRows(), 1);
    EXPECT_EQ(grid->text(Col::colCode, 1), QStringLiteral("AAA"));
    EXPECT_EQ(chartValue(QStringLiteral("SELECT COUNT(*) FROM DataDaily d JOIN Charts c ON c.nChartID = d.nChartID"
                                        " WHERE c.sCode = 'AAA'"),
                         {})
                  .toInt(),
              1);
    EXPECT_EQ(chartValue(QStringLiteral("SELECT COUNT(*) FROM Charts WHERE sCode = 'BBB'"), {}).toInt(), 0);
}

// Insert Chart(s) with nothing selected leaves the new row's Code cell in edit mode, so the
// code is typed at once.
TEST_F(ChildWindowMenuTest, ChartDetailsInsertedRowTakesItsCodeAsTyped)
{
    auto *details = openFromMenu<frmChartDetails>(27);
    ASSERT_NE(details, nullptr);
    SpreadGrid *grid = details->ssCharts();
    ASSERT_TRUE(choose(19));
    ASSERT_EQ(grid->MaxRows(), 3);
    EXPECT_TRUE(grid->isEditMode());
    EXPECT_EQ(grid->activeRow(), 3);
    EXPECT_EQ(grid->activeCol(), int32_t(Col::colCode));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    ASSERT_NE(editor, nullptr);
    QTest::keyClicks(editor, QStringLiteral("NEW"));
    QTest::keyClick(editor, Qt::Key_Return);
    // Enter ends the edit once the key has been handled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !grid->isEditMode(); }, 5000));
    EXPECT_EQ(grid->text(Col::colCode, 3), QStringLiteral("NEW"));
}

TEST_F(ChildWindowMenuTest, PortfoliosEditMenuFollowsTheTabAndTheActiveCell)
{
    auto *portfolios = openFromMenu<frmPortfolios>(28);
    ASSERT_NE(portfolios, nullptr);
    SpreadGrid *grid = portfolios->grid();
    grid->setActiveCell(1, 1);
    grid->clearSelection();
    ASSERT_TRUE(lookAtEditMenu());
    EXPECT_FALSE(enabled(15));
    EXPECT_TRUE(enabled(16));
    EXPECT_FALSE(enabled(18));
    grid->setActiveCell(3, 1);
    ASSERT_TRUE(lookAtEditMenu());
    EXPECT_TRUE(enabled(15));
    EXPECT_TRUE(enabled(18));
    portfolios->tabs()->setCurrentIndex(1);
    ASSERT_TRUE(lookAtEditMenu());
    for (int32_t item : {15, 16, 17, 18}) {
        SCOPED_TRACE(item);
        EXPECT_FALSE(enabled(item));
    }
    const int rows = grid->MaxRows();
    ASSERT_TRUE(choose(19));   // Insert Portfolio(s)
    EXPECT_EQ(grid->MaxRows(), rows + 1);
    // The chart toolbox belongs to the chart window: the user cannot choose it here.
    EXPECT_FALSE(choose(42));
    EXPECT_EQ(grid->MaxRows(), rows + 1);
}

// The grid-paper window opened from the Tools menu, no table changed yet.
class GridPaperMenuTest : public ChildWindowMenuTest
{
protected:
    void SetUp() override
    {
        ChildWindowMenuTest::SetUp();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        GridPaper::gbGridPaperChanged = false;
        Dialog::DontShowMessageAgain(QString::fromUtf16(Dialog::kEditGridPaper));
        paper = openFromMenu<frmGridPaper>(63);
        ASSERT_NE(paper, nullptr);
    }
    void TearDown() override
    {
        // The table left in edit mode: the user closes the window without saving it.
        if (QWidget *frame = paper ? paper->parentWidget() : nullptr)
            (void)answeringMessageBox([frame] { frame->close(); }, QMessageBox::No);
        GridPaper::ResetCache();
        QLocale::setDefault(QLocale::c());
        ChildWindowMenuTest::TearDown();
    }
    SpreadGrid *grid() const { return paper->ssGridPaper; }
    QStringList column(int col, int rows) const { return gridPaperColumn(*paper, col, rows); }
    void select(const QString &name) { selectGridPaper(*paper, name); }

    frmGridPaper *paper = nullptr;
};

TEST_F(GridPaperMenuTest, RowsOfAStoredTableAreDeletedAndInsertedFromTheEditMenu)
{
    select(QStringLiteral("Standard"));
    const int dataRows = gridPaperDataRows(*paper);
    ASSERT_GE(dataRows, 5);
    const QStringList before = column(3, dataRows);
    QTest::mouseClick(paper->cmdEdit, Qt::LeftButton);

    // A selection that takes in column 1 cannot be cut, pasted or deleted; copied it can.
    grid()->selectBlock({1, 2, 2, 2}, false);
    ASSERT_TRUE(lookAtEditMenu());
    EXPECT_FALSE(enabled(frmGridPaper::MenuCut));
    EXPECT_FALSE(enabled(frmGridPaper::MenuPaste));
    EXPECT_FALSE(enabled(frmGridPaper::MenuDelete));
    EXPECT_TRUE(enabled(frmGridPaper::MenuCopy));
    EXPECT_TRUE(enabled(frmGridPaper::MenuInsertRows));

    grid()->selectBlock({2, 2, 3, 4}, false);
    ASSERT_TRUE(choose(frmGridPaper::MenuDeleteRows));
    QStringList expected = before;
    expected.remove(1, 3);
    EXPECT_EQ(column(3, dataRows - 3), expected);
    EXPECT_TRUE(paper->isChanged());

    grid()->selectBlock({2, 2, 3, 4}, false);
    ASSERT_TRUE(choose(frmGridPaper::MenuInsertRows));
    EXPECT_EQ(column(3, 5), (QStringList{before[0], QString(), QString(), QString(), before[4]}));
}

TEST_F(GridPaperMenuTest, CellsArePastedAndDeletedFromTheEditMenu)
{
    QTest::mouseClick(paper->cmdAdd, Qt::LeftButton);
    paper->optUserDefined->setChecked(true);
    grid()->setActiveCell(2, 1);
    QApplication::clipboard()->setText(QStringLiteral("10\t0.5\r\n20\t1\r\n\t2\r\n"));
    ASSERT_TRUE(choose(frmGridPaper::MenuPaste));
    EXPECT_EQ(column(1, 4), (QStringList{QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("20"), QString()}));
    EXPECT_EQ(column(3, 3), (QStringList{QStringLiteral("0.5"), QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_TRUE(paper->isChanged());
    // The number cells show the price decimals.
    const QModelIndex index = grid()->model()->index(0, 2);
    EXPECT_EQ(static_cast<QStyledItemDelegate *>(grid()->itemDelegate())->displayText(grid()->model()->data(index), QLocale()),
              QStringLiteral("0.5000"));

    grid()->selectBlock({2, 2, 3, 2}, false);
    ASSERT_TRUE(choose(frmGridPaper::MenuDelete));
    EXPECT_EQ(column(2, 3), (QStringList{QStringLiteral("10"), QString(), QString()}));
    // Rows typed out of order: the start column follows the ends.
    EXPECT_EQ(column(1, 3), (QStringList{QStringLiteral("0"), QString(), QStringLiteral("10")}));
}

TEST_F(ChildWindowMenuTest, AReportIsCopiedAndPreviewedAndItsCloseTurnsThePrintItemsOff)
{
    auto *report = new frmReport;
    SpreadGrid *g = report->ssReport();
    g->setMaxCols(2);
    g->setMaxRows(2);
    for (int32_t r = 1; r <= 2; ++r) {
        g->setText(1, r, QStringLiteral("C%1").arg(r));
        g->setText(2, r, QString::number(5 * r));
    }
    report->setWindowTitle(QStringLiteral("System Tester Results, Mine"));
    window->addChild(report);
    ASSERT_EQ(window->activeChild(), report);
    g->setActiveCell(1, 1);
    g->selectBlock(GridBlock{1, 1, 2, 2}, false);
    ASSERT_TRUE(choose(16));
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("C1\t5\r\nC2\t10\r\n"));

    ASSERT_TRUE(choose(12));
    EXPECT_EQ(report->printHeader(), QStringLiteral("/c/fz\"16\"System Tester Results, Mine/n"));
    QPointer<frmPrintPreview> preview = frmPrintPreview::instance();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->sspData()->isVisible());
    EXPECT_FALSE(preview->vspChart()->isVisible());
    EXPECT_EQ(g->printRange(), (GridBlock{1, 1, 2, 2}));
    preview->close();
    ASSERT_TRUE(QTest::qWaitFor([&preview] { return preview.isNull() || !preview->isVisible(); }));

    window->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(report->parentWidget()));
    ASSERT_TRUE(enabled(10));
    ASSERT_TRUE(enabled(12));
    report->parentWidget()->close();
    EXPECT_TRUE(QTest::qWaitFor([this] { return !enabled(10) && !enabled(12); }));
}

// A run's report that closes with a note naming the charts the run left out: however the user
// sorts it, by each column's heading and either button, the note stays last, spread over the
// columns after an empty row, and every row stays whole above it; the main toolbar's Print
// prints the note whole, over the lines it needs, inside its cell on the page.
TEST_F(ChildWindowMenuTest, AReportsClosingNoteStaysLastWhenSortedAndPrintsWhole)
{
    const QString note = QStringLiteral("3 chart(s) were left out: another program held their data, or removed their "
                                        "security, when they were read (DDD, EEE, FFF).");
    const QList<QStringList> rows = {{QStringLiteral("BBB"), QStringLiteral("3"), QStringLiteral("120")},
                                     {QStringLiteral("AAA"), QStringLiteral("1"), QStringLiteral("-40")},
                                     {QStringLiteral("CCC"), QStringLiteral("2"), QStringLiteral("15")},
                                     {QStringLiteral("Total"), QStringLiteral("6"), QStringLiteral("95")}};
    auto grid = std::make_shared<ReportGrid>();
    grid->caption = QStringLiteral("System Tester Results, Shown");
    grid->setMaxCols(3);
    grid->setMaxRows(int32_t(rows.size()));
    grid->setText(1, 0, QStringLiteral("Chart"));
    grid->setText(2, 0, QStringLiteral("Total Trades"));
    grid->setText(3, 0, QStringLiteral("Total Profit/Loss"));
    for (int32_t r = 1; r <= grid->maxRows(); ++r)
        for (int32_t c = 1; c <= 3; ++c)
            grid->setText(c, r, rows[r - 1][c - 1]);
    grid->setTotalRow(grid->maxRows());
    grid->closingNote = note;
    AnalysisWindows windows;
    windows.showReport(grid);
    frmReport *report = child<frmReport>();
    ASSERT_NE(report, nullptr);
    SpreadGrid *sheet = report->ssReport();
    ASSERT_EQ(sheet->MaxRows(), 6);

    QHeaderView *headings = sheet->horizontalHeader();
    for (int32_t col = 1; col <= 3; ++col) {
        for (const char *button : {"SortAsc", "SortDesc"}) {
            SCOPED_TRACE(QStringLiteral("column %1, %2").arg(col).arg(QString::fromLatin1(button)).toStdString());
            const int x = headings->sectionViewportPosition(col - 1) + headings->sectionSize(col - 1) / 2;
            QTest::mouseClick(headings->viewport(), Qt::LeftButton, {}, QPoint(x, headings->height() / 2));
            ASSERT_EQ(sheet->activeCol(), col);
            ASSERT_TRUE(userClickToolButton(report->toolButton(QString::fromLatin1(button))));
            ASSERT_EQ(sheet->MaxRows(), 6);
            QList<QStringList> shown;
            for (int32_t r = 1; r <= 4; ++r) {
                shown << QStringList{sheet->text(1, r), sheet->text(2, r), sheet->text(3, r)};
                EXPECT_EQ(sheet->columnSpan(r - 1, 0), 1) << r;
            }
            std::sort(shown.begin(), shown.end());
            QList<QStringList> expected = rows;
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(shown, expected);
            EXPECT_EQ((QStringList{sheet->text(1, 5), sheet->text(2, 5), sheet->text(3, 5)}),
                      (QStringList{QString(), QString(), QString()}));
            EXPECT_EQ(sheet->text(1, 6), note);
            EXPECT_EQ(sheet->columnSpan(5, 0), 3);
        }
    }

    // The whole report prints once a single cell is picked.
    QTest::mouseClick(sheet->viewport(), Qt::LeftButton, {}, sheet->visualRect(sheet->model()->index(0, 0)).center());
    auto printer = std::make_shared<RecordingPrinter>();
    sheet->setPrinter(printer);
    ASSERT_TRUE(userClickToolButton(window->findChild<QAction *>(QStringLiteral("Print"))));
    ASSERT_EQ(printer->pages(), 1);
    // The headings' cells come first; the note's cell is the last drawn, its text after it.
    const QList<RecordingPrintEngine::Box> &boxes = printer->boxes();
    ASSERT_GE(boxes.size(), 3 + 4 * 3 + 3 + 1);
    const QRectF noteCell = boxes.last().rect;
    EXPECT_DOUBLE_EQ(noteCell.left(), boxes[0].rect.left());
    EXPECT_DOUBLE_EQ(noteCell.right(), boxes[2].rect.right());
    EXPECT_TRUE(printer->paintArea().contains(noteCell)) << noteCell.bottom() << " below " << printer->paintArea().bottom();
    QMap<double, QString> lines;   // by their top
    for (const RecordingPrintEngine::Text &run : printer->texts()) {
        if (run.order < boxes.last().order)
            continue;
        lines[std::round(run.box.top())] += run.text;
        EXPECT_TRUE(noteCell.adjusted(-0.5, -0.5, 0.5, 0.5).contains(run.box))
            << run.text.toStdString() << " goes out of its cell";
    }
    EXPECT_GE(lines.size(), 2);
    EXPECT_EQ(QStringList(lines.values()).join(u' ').simplified(), note);
    report->close();
}

} // namespace
