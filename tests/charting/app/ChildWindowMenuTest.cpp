#include "charting/analysis/BullishP.h"
#include "charting/analysis/BullishPRun.h"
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
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPrintDialog>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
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

// A click on a column's heading, scrolled into view first as a user would.
void clickColumnHeading(SpreadGrid *sheet, int32_t col)
{
    sheet->scrollTo(sheet->model()->index(0, col - 1));
    userClickHeader(sheet->horizontalHeader(), col - 1);
}

// A chart status report wider than any page: its nine columns (the second hidden, as without
// codes shown) and a long pattern name in every row, 25 rows unless told.
std::shared_ptr<ReportGrid> wideReport(int32_t rows = 25)
{
    const QStringList headings = {QStringLiteral("Chart"), QStringLiteral("Name"), QStringLiteral("Last Pattern Type"),
                                  QStringLiteral("Last Pattern Date"), QStringLiteral("Last Pattern"),
                                  QStringLiteral("Last Pattern Price"), QStringLiteral("Last Price"),
                                  QStringLiteral("RS State"), QStringLiteral("RS Last Column Contains")};
    const QStringList prices = {QStringLiteral("4,288"), QStringLiteral("0.00%"), QStringLiteral("$171.2100"),
                                QStringLiteral("$9.5000"), QStringLiteral("12,040")};
    auto grid = std::make_shared<ReportGrid>();
    grid->caption = QStringLiteral("Chart Status Report, Shown");
    grid->setMaxCols(int32_t(headings.size()));
    grid->setMaxRows(rows);
    for (int32_t c = 1; c <= grid->maxCols(); ++c)
        grid->setText(c, 0, headings[c - 1]);
    grid->setColHidden(2, true);
    for (int32_t r = 1; r <= grid->maxRows(); ++r) {
        const QStringList row = {QStringLiteral("CODE%1").arg(r), QStringLiteral("Hidden Name %1").arg(r),
                                 r % 2 ? QStringLiteral("Bullish") : QStringLiteral("Bearish"),
                                 QStringLiteral("12/%1/2025").arg(r),
                                 QStringLiteral("Bullish Catapult Breakout above a Triple Top with Rising Bottoms %1").arg(r),
                                 QStringLiteral("$%1.2500").arg(100 + r), prices[r % prices.size()],
                                 r % 3 ? QStringLiteral("Bullish") : QStringLiteral("Bearish"),
                                 QStringLiteral("Last column of Xs, %1").arg(r)};
        for (int32_t c = 1; c <= grid->maxCols(); ++c)
            grid->setText(c, r, row[c - 1]);
    }
    grid->setRightAligned(6);
    grid->setRightAligned(7);
    grid->autoSizeCols(1, grid->maxCols());
    grid->rowHeadingCols = 2;   // Chart and Name, as the report names its rows
    return grid;
}

// The text runs a recorded print shows on each page, in the order drawn: only what lies inside
// the page's printable area counts, as only that comes out on paper.
QList<QStringList> printedPages(const RecordingPrinter &printer)
{
    QList<QStringList> pages(printer.pages());
    const QRectF area = printer.paintArea().adjusted(-1, -1, 1, 1);
    for (const RecordingPrintEngine::Text &run : printer.texts())
        if (area.contains(run.box))
            pages[run.page - 1] << run.text.simplified();
    return pages;
}

// Every shown cell of the report on some page, the hidden column on none, each page under the
// report's title and above its own page number; no cell reaches past the printable area.
void expectWholeReport(const RecordingPrinter &printer, const ReportGrid &report)
{
    const QList<QStringList> pages = printedPages(printer);
    QStringList joined;
    for (qsizetype p = 0; p < pages.size(); ++p) {
        EXPECT_EQ(pages[p].value(0), report.caption) << "page " << p + 1;
        EXPECT_TRUE(pages[p].contains(QStringLiteral("Page %1").arg(p + 1))) << "page " << p + 1;
        // Every page names the rows it prints: the row headings come again beside further columns.
        EXPECT_TRUE(pages[p].contains(report.text(1, 0))) << "page " << p + 1;
        EXPECT_FALSE(pages[p].filter(QRegularExpression(QStringLiteral("^CODE\\d+$"))).isEmpty()) << "page " << p + 1;
        joined << pages[p].join(u' ');
    }
    const QString all = joined.join(u' ');
    for (int32_t r = 0; r <= report.maxRows(); ++r)
        for (int32_t c = 1; c <= report.maxCols(); ++c)
            EXPECT_EQ(all.contains(report.text(c, r)), !report.colHidden(c)) << report.text(c, r).toStdString();
    const QRectF area = printer.paintArea().adjusted(-1, -1, 1, 1);
    for (const RecordingPrintEngine::Box &box : printer.boxes())
        EXPECT_TRUE(area.contains(box.rect)) << "a cell of page " << box.page << " reaches past the paper";
}

// A chart status report wider than the page, one cell picked: File > Print Preview shows as
// many numbered pages as the columns need, on paper upright and on its side; the preview's
// Print, File > Print and the main toolbar's Print print those pages, each column on one of
// them, each page under the report's title and above its footer.
TEST_F(ChildWindowMenuTest, AWideReportPrintsAndPreviewsEveryColumnUnderItsTitle)
{
    const std::shared_ptr<ReportGrid> grid = wideReport();
    AnalysisWindows windows;
    windows.showReport(grid);
    frmReport *report = child<frmReport>();
    ASSERT_NE(report, nullptr);
    SpreadGrid *sheet = report->ssReport();
    QTest::mouseClick(sheet->viewport(), Qt::LeftButton, {}, sheet->visualRect(sheet->model()->index(2, 2)).center());
    ASSERT_FALSE(sheet->isBlockSelected());
    frmPrintPreview::setPrinterDialog([](QPrinter *, QWidget *) { return true; });
    int portraitPages = 0;
    for (const QPageLayout::Orientation orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
        SCOPED_TRACE(orientation == QPageLayout::Portrait ? "portrait" : "landscape");
        auto printer = std::make_shared<RecordingPrinter>();
        ASSERT_TRUE(printer->setPageOrientation(orientation));
        sheet->setPrinter(printer);

        ASSERT_TRUE(choose(12));
        QPointer<frmPrintPreview> preview = frmPrintPreview::instance();
        ASSERT_NE(preview, nullptr);
        const int pages = preview->sspData()->pageCount();
        EXPECT_GT(pages, 1);
        EXPECT_EQ(preview->pageLabel(), QStringLiteral("Page 1 of %1").arg(pages));
        ASSERT_TRUE(userClickToolButton(preview->button(QStringLiteral("Last"))));
        EXPECT_EQ(preview->pageLabel(), QStringLiteral("Page %1 of %1").arg(pages));
        ASSERT_TRUE(userClickToolButton(preview->button(QStringLiteral("Print"))));
        EXPECT_EQ(printer->pages(), pages);
        expectWholeReport(*printer, *grid);
        if (orientation == QPageLayout::Portrait)
            portraitPages = pages;
        else
            EXPECT_LE(pages, portraitPages);
        preview->close();
        ASSERT_TRUE(QTest::qWaitFor([&preview] { return preview.isNull() || !preview->isVisible(); }));
        window->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(report->parentWidget()));
        ASSERT_EQ(window->activeChild(), report);

        auto printed = std::make_shared<RecordingPrinter>();
        ASSERT_TRUE(printed->setPageOrientation(orientation));
        sheet->setPrinter(printed);
        whenModalOf<QPrintDialog>([](QPrintDialog *dialog) { dialog->accept(); });
        ASSERT_TRUE(choose(10));
        EXPECT_EQ(printed->pages(), pages);
        expectWholeReport(*printed, *grid);

        auto quick = std::make_shared<RecordingPrinter>();
        ASSERT_TRUE(quick->setPageOrientation(orientation));
        sheet->setPrinter(quick);
        ASSERT_TRUE(userClickToolButton(window->findChild<QAction *>(QStringLiteral("Print"))));
        EXPECT_EQ(quick->pages(), pages);
        expectWholeReport(*quick, *grid);
    }
    frmPrintPreview::setPrinterDialog(nullptr);
    report->close();
}

// The page a preview shows: the one under the middle of its view.
int shownPage(const PreviewPane *pane)
{
    const auto *view = pane->widget()->findChild<QGraphicsView *>();
    if (!view || !view->scene())
        return 0;
    QList<QGraphicsItem *> pages = view->scene()->items();
    std::sort(pages.begin(), pages.end(), [](const QGraphicsItem *a, const QGraphicsItem *b) {
        return std::pair(a->pos().y(), a->pos().x()) < std::pair(b->pos().y(), b->pos().x());
    });
    const QPointF middle = view->mapToScene(view->viewport()->rect().center());
    for (qsizetype i = 0; i < pages.size(); ++i)
        if (pages[i]->sceneBoundingRect().contains(middle))
            return int(i + 1);
    return 0;
}

// A report sorted as a user sorts it, a column's heading clicked (which selects the column) and
// a sort button pressed, previewed again in the preview left open on the last page of an
// earlier look: File > Print Preview shows every column, on as many pages as before, each page
// the one its toolbar names; the preview's Print, File > Print and the main toolbar's Print
// print them all, each page's footer numbering it.
TEST_F(ChildWindowMenuTest, AReportSortedByAColumnPrintsAndPreviewsWhole)
{
    const std::shared_ptr<ReportGrid> grid = wideReport(250);
    AnalysisWindows windows;
    windows.showReport(grid);
    frmReport *report = child<frmReport>();
    ASSERT_NE(report, nullptr);
    SpreadGrid *sheet = report->ssReport();
    frmPrintPreview::setPrinterDialog([](QPrinter *, QWidget *) { return true; });
    auto printer = std::make_shared<RecordingPrinter>();
    sheet->setPrinter(printer);

    QTest::mouseClick(sheet->viewport(), Qt::LeftButton, {}, sheet->visualRect(sheet->model()->index(2, 2)).center());
    ASSERT_TRUE(choose(12));
    QPointer<frmPrintPreview> preview = frmPrintPreview::instance();
    ASSERT_NE(preview, nullptr);
    const int pages = preview->sspData()->pageCount();
    ASSERT_GT(pages, 2);
    ASSERT_TRUE(userClickToolButton(preview->button(QStringLiteral("Last"))));
    ASSERT_EQ(shownPage(preview->sspData()), pages);

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(report->parentWidget()));
    clickColumnHeading(sheet, 7);
    ASSERT_TRUE(userClickToolButton(report->toolButton(QStringLiteral("SortDesc"))));
    ASSERT_EQ(sheet->text(7, 1), QStringLiteral("12,040"));
    ASSERT_TRUE(sheet->isBlockSelected());
    ASSERT_TRUE(choose(12));
    ASSERT_EQ(frmPrintPreview::instance(), preview.data());
    EXPECT_EQ(preview->sspData()->pageCount(), pages);
    const int first = shownPage(preview->sspData());
    EXPECT_EQ(preview->pageLabel(), QStringLiteral("Page %1 of %2").arg(first).arg(preview->sspData()->pageCount()));
    ASSERT_TRUE(userClickToolButton(preview->button(QStringLiteral("First"))));
    for (int page = 1; page <= preview->sspData()->pageCount(); ++page) {
        SCOPED_TRACE(page);
        EXPECT_EQ(preview->pageLabel(), QStringLiteral("Page %1 of %2").arg(page).arg(preview->sspData()->pageCount()));
        EXPECT_EQ(shownPage(preview->sspData()), page);
        if (page < preview->sspData()->pageCount()) {
            ASSERT_TRUE(userClickToolButton(preview->button(QStringLiteral("Next"))));
        }
    }
    auto previewed = std::make_shared<RecordingPrinter>();
    sheet->setPrinter(previewed);
    ASSERT_TRUE(userClickToolButton(preview->button(QStringLiteral("Print"))));
    EXPECT_EQ(previewed->pages(), pages);
    expectWholeReport(*previewed, *grid);
    preview->close();
    ASSERT_TRUE(QTest::qWaitFor([&preview] { return preview.isNull() || !preview->isVisible(); }));
    window->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(report->parentWidget()));
    ASSERT_TRUE(sheet->isBlockSelected());

    auto printed = std::make_shared<RecordingPrinter>();
    sheet->setPrinter(printed);
    whenModalOf<QPrintDialog>([](QPrintDialog *dialog) { dialog->accept(); });
    ASSERT_TRUE(choose(10));
    EXPECT_EQ(printed->pages(), pages);
    expectWholeReport(*printed, *grid);

    auto quick = std::make_shared<RecordingPrinter>();
    sheet->setPrinter(quick);
    ASSERT_TRUE(userClickToolButton(window->findChild<QAction *>(QStringLiteral("Print"))));
    EXPECT_EQ(quick->pages(), pages);
    expectWholeReport(*quick, *grid);
    frmPrintPreview::setPrinterDialog(nullptr);
    report->close();
}

// Printed from its own Print button, the preview stays in front; left for the main window and
// asked for again with File > Print Preview, it comes back to the front, the active window.
TEST_F(ChildWindowMenuTest, APrintPreviewAskedForAgainComesToTheFront)
{
    AnalysisWindows windows;
    windows.showReport(wideReport());
    frmReport *report = child<frmReport>();
    ASSERT_NE(report, nullptr);
    report->ssReport()->setPrinter(std::make_shared<RecordingPrinter>());
    frmPrintPreview::setPrinterDialog([](QPrinter *, QWidget *) { return true; });
    ASSERT_TRUE(choose(12));
    QPointer<frmPrintPreview> preview = frmPrintPreview::instance();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(preview.data()));
    ASSERT_TRUE(userClickToolButton(preview->button(QStringLiteral("Print"))));
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), preview.data());

    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(choose(12));
    ASSERT_EQ(frmPrintPreview::instance(), preview.data());
    EXPECT_TRUE(QTest::qWaitForWindowActive(preview.data()));
    EXPECT_EQ(QApplication::activeWindow(), preview.data());
    EXPECT_TRUE(preview->isVisible());
    EXPECT_FALSE(preview->isMinimized());

    // Minimised, it comes back as well.
    preview->showMinimized();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(choose(12));
    EXPECT_FALSE(preview->isMinimized());
    EXPECT_TRUE(QTest::qWaitForWindowActive(preview.data()));
    frmPrintPreview::setPrinterDialog(nullptr);
    preview->close();
    report->close();
}

// Prices as the reports show them, grouped, with the currency symbol or as a percentage, sort
// by their value, a sort by either button of the Last Price column.
TEST_F(ChildWindowMenuTest, AReportsNumberColumnsSortByTheirValue)
{
    AnalysisWindows windows;
    windows.showReport(wideReport());
    frmReport *report = child<frmReport>();
    ASSERT_NE(report, nullptr);
    SpreadGrid *sheet = report->ssReport();
    clickColumnHeading(sheet, 7);
    ASSERT_EQ(sheet->activeCol(), 7);
    const QStringList ascending = {QStringLiteral("0.00%"), QStringLiteral("$9.5000"), QStringLiteral("$171.2100"),
                                   QStringLiteral("4,288"), QStringLiteral("12,040")};
    for (const char *button : {"SortAsc", "SortDesc"}) {
        SCOPED_TRACE(button);
        ASSERT_TRUE(userClickToolButton(report->toolButton(QString::fromLatin1(button))));
        QStringList shown;
        for (int32_t r = 1; r <= sheet->MaxRows(); ++r)
            if (shown.isEmpty() || shown.last() != sheet->text(7, r))
                shown << sheet->text(7, r);
        QStringList expected = ascending;
        if (QString::fromLatin1(button) == u"SortDesc")
            std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(shown, expected);
    }
    report->close();
}

// View Last Bullish % Report of a weighted portfolio whose members are bullish, bearish,
// invalid and left out, sorted by each column with either button: the totals stay on top, each
// group keeps its heading first (white on navy, the only rows so coloured) and its own charts
// below it, in the order of the column, weights by their value.
TEST_F(ChildWindowMenuTest, ABullishPercentReportSortsWithinEachGroup)
{
    struct Member { const char *code, *name; int state; double weighting; };
    const Member members[] = {{"delta", "Mike Mining", 1, 0.05},     {"Alpha", "zulu Zinc", 1, 0.40},
                              {"CHARLIE", "Lima Lumber", 1, 0.125},  {"echo", "Oscar Oil", 0, 0.20},
                              {"Bravo", "kilo Kraft", 0, 0.10},      {"foxtrot", "Papa Paper", -1, 0.025},
                              {"hotel", "Quebec Quarry", -1, 0.05},  {"golf", "November Nickel", BullishP::kLeftOutState, 0.05}};
    ASSERT_FALSE(db.execute(u"INSERT INTO Charts (sCode, sChartName, bDeleted, bBullishPChart) VALUES ('BP', 'Index', 0, 1)")
                     .has_value());
    const auto index = int32_t(db.lastInsertId());
    ASSERT_FALSE(db.execute(u"INSERT INTO Portfolio (sName, nDirectDataSourceID, bInvisible, nBullishPChartID) "
                            u"VALUES ('Weighted', 0, 0, ?)",
                            {index})
                     .has_value());
    const auto weighted = int32_t(db.lastInsertId());
    for (const Member &m : members) {
        ASSERT_FALSE(db.execute(u"INSERT INTO Charts (sCode, sChartName, bDeleted, nBullishValue) VALUES (?, ?, 0, ?)",
                                {QString::fromLatin1(m.code), QString::fromLatin1(m.name), m.state})
                         .has_value());
        const auto id = int32_t(db.lastInsertId());
        ASSERT_FALSE(db.execute(u"INSERT INTO PortfolioCharts (nPortfolioID, nChartID) VALUES (?, ?)", {weighted, id})
                         .has_value());
        ASSERT_FALSE(db.execute(u"INSERT INTO BullishPercentWeightings (nPortfolioID, nChartID, sngWeighting) "
                                u"VALUES (?, ?, ?)",
                                {weighted, id, m.weighting})
                         .has_value());
    }
    General::WriteIni(BullishPRun::kSection, BullishPRun::kLastDate, QStringLiteral("05-Mar-24"));
    General::WriteIni(BullishPRun::kSection, BullishPRun::kLastPortfolioID, QStringLiteral("-1000000"));
    ASSERT_TRUE(choose(55));
    frmReport *report = child<frmReport>();
    ASSERT_NE(report, nullptr);
    SpreadGrid *sheet = report->ssReport();
    ASSERT_EQ(sheet->MaxCols(), 3);

    using Row = QStringList;
    const auto rowAt = [sheet](int32_t r) { return Row{sheet->text(1, r), sheet->text(2, r), sheet->text(3, r)}; };
    const auto navy = [sheet](int32_t r) {
        for (int32_t c = 1; c <= 3; ++c) {
            const QTableWidgetItem *cell = sheet->item(r - 1, c - 1);
            if (!cell || cell->background().color() != QColor(0, 0, 128))
                return false;
        }
        return true;
    };
    // The report as written: its four rows of totals, then groups of a heading and its charts.
    struct Group { int32_t heading; Row headingRow; QList<Row> charts; };
    QList<Row> totals;
    for (int32_t r = 1; r <= 4; ++r)
        totals << rowAt(r);
    QList<Group> groups;
    for (int32_t r = 5; r <= sheet->MaxRows(); ++r) {
        if (navy(r))
            groups.append({r, rowAt(r), {}});
        else if (!groups.isEmpty() && !sheet->text(1, r).isEmpty())
            groups.last().charts << rowAt(r);
    }
    ASSERT_EQ(groups.size(), 4);
    EXPECT_TRUE(groups[1].headingRow[0].contains(QStringLiteral("bearish")));
    EXPECT_TRUE(groups[3].headingRow[0].contains(QStringLiteral("left out")));
    EXPECT_EQ(groups[0].charts.size(), 3);
    const int32_t rows = sheet->MaxRows();

    for (int32_t col = 1; col <= 3; ++col) {
        for (const char *button : {"SortAsc", "SortDesc"}) {
            const bool descending = QString::fromLatin1(button) == u"SortDesc";
            SCOPED_TRACE(QStringLiteral("column %1, %2").arg(col).arg(QString::fromLatin1(button)).toStdString());
            clickColumnHeading(sheet, col);
            ASSERT_EQ(sheet->activeCol(), col);
            ASSERT_TRUE(userClickToolButton(report->toolButton(QString::fromLatin1(button))));
            ASSERT_EQ(sheet->MaxRows(), rows);
            for (int32_t r = 1; r <= 4; ++r)
                EXPECT_EQ(rowAt(r), totals[r - 1]) << "total row " << r;
            for (const Group &group : groups) {
                EXPECT_EQ(rowAt(group.heading), group.headingRow);
                EXPECT_TRUE(navy(group.heading)) << group.heading;
                QList<Row> expected = group.charts;
                std::stable_sort(expected.begin(), expected.end(), [col, descending](const Row &a, const Row &b) {
                    const QString &x = descending ? b[col - 1] : a[col - 1];
                    const QString &y = descending ? a[col - 1] : b[col - 1];
                    return col == 3 ? x.toDouble() < y.toDouble() : x.compare(y, Qt::CaseInsensitive) < 0;
                });
                for (qsizetype i = 0; i < expected.size(); ++i) {
                    const int32_t r = group.heading + 1 + int32_t(i);
                    EXPECT_EQ(rowAt(r), expected[i]) << "row " << r;
                    EXPECT_FALSE(navy(r)) << "row " << r << " took a heading's colour";
                }
                // The empty row that parts it from the next group stays empty.
                const int32_t after = group.heading + 1 + int32_t(expected.size());
                if (after <= rows) {
                    EXPECT_EQ(rowAt(after), (Row{QString(), QString(), QString()})) << "row " << after;
                }
            }
        }
    }
    report->close();
}

} // namespace
