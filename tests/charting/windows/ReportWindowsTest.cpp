/*
 * Checks how reports are named, sorted, saved and previewed, from the plain file helpers up to the
 * windows around a grid. Dialogs are replaced by functions set on the window classes, so a test
 * decides the user's answer and sees what was proposed. Those functions are static and outlive a
 * test, so the fixtures take them out again. The last folder and file type pass from one save to
 * the next through the ini file, and the zoom position outlasts its window, so the order of steps
 * within a test matters.
 */
#include "charting/core/General.h"
#include "charting/windows/ReportFile.h"
#include "charting/windows/frmPrintPreview.h"
#include "charting/windows/frmReport.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/printing/PreviewPane.h"
#include "platform/runtime/OleDate.h"
#include "platform/searchable/SearchableCombo.h"
#include "tests/charting/windows/WindowsTestSupport.h"
#include "tests/support/MenuChoice.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/ZipMember.h"
#include "tests/support/UserInput.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <zip.h>

#include <gtest/gtest.h>

namespace {

// Reads the literal as UTF-8, so an accented letter written as an escape arrives as one character.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// A file that cannot be opened reads as empty, so a missing report fails the comparison in the
// test.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(ReportFileTest, NamesKindsAndFolders)
{
    // A date of 0 means the report has none, and its caption becomes the name. With a date, as in
    // the 2008 case, the name is the date as year, month and day, and the caption "x" is dropped.
    EXPECT_EQ(ReportFile::defaultName(0, s("Chart Status Report, Mine")), s("Chart Status Report, Mine"));
    // Dates in a caption give no folders, nor do other characters file names cannot hold.
    EXPECT_EQ(ReportFile::defaultName(0, s("Validation 01/02/2026: a*b?")), s("Validation 01-02-2026- a-b-"));
    EXPECT_EQ(ReportFile::defaultName(OleDate::fromDate(QDate(2008, 3, 7)), s("x")), s("20080307"));
    struct Case { const char *name; ReportFile::Kind kind; const char *folder; };
    // Names of up to three characters, "a.c" among them, are too short to judge. The ending is
    // compared without regard to case, and just csv and xlsx are known, so "Report.xls" is Other.
    // The folder keeps its closing slash, and a bare name has none.
    const Case cases[] = {
        {"", ReportFile::Kind::TooShort, ""},
        {"a.c", ReportFile::Kind::TooShort, ""},
        {"/tmp/r/Report.CSV", ReportFile::Kind::Csv, "/tmp/r/"},
        {"/tmp/r/Report.xlsx", ReportFile::Kind::Workbook, "/tmp/r/"},
        {"/tmp/r/Report", ReportFile::Kind::Other, "/tmp/r/"},
        {"Report.xls", ReportFile::Kind::Other, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReportFile::kindOfName(s(c.name)), c.kind);
        EXPECT_EQ(ReportFile::folderOfName(s(c.name)), s(c.folder));
    }
}

TEST(ReportFileTest, CsvLinesQuoteEveryFieldAndEndInCommaCrLf)
{
    // An empty field is still written as a pair of quotes, and a comma follows the last field as
    // well, so a line ends in comma, CR, LF.
    EXPECT_EQ(ReportFile::csvText({{s("Code"), s("Name")}, {s("ABC"), QString()}}),
              QByteArray("\"Code\",\"Name\",\r\n\"ABC\",\"\",\r\n"));
    EXPECT_EQ(ReportFile::csvText({{s("A"), s("B"), s("C")}}), QByteArray("\"A\",\"B\",\"C\",\r\n"));
    // Quotes inside a field are doubled, and its comma is harmless between the outer quotes. The
    // text is written as UTF-8, so the umlaut becomes two bytes.
    EXPECT_EQ(ReportFile::csvText({{s("say \"hi\", twice"), s("Gr\u00fcn")}}),
              QByteArray("\"say \"\"hi\"\", twice\",\"Gr\xc3\xbcn\",\r\n"));
}

// A report window with a grid of codes and values; rows r have code "C<r>" and value v[r].
class ReportFixture : public WindowsFixture
{
public:
    ReportFixture()
    {
        report = new frmReport(&main);
        report->show();
        SpreadGrid *g = report->ssReport();
        g->setMaxCols(3);
        g->setText(1, 0, s("Code"));
        g->setText(2, 0, s("Value"));
        g->setText(3, 0, s("Note"));
        // Chosen so that number order and text order differ: as text, "10" and "30" would come
        // before "5". "abc" shows where a value that is no number ends up.
        const QStringList values = {s("5"), s("10"), s("7"), s("2"), s("30"), s("1"), s("abc"), s("4")};
        g->setMaxRows(static_cast<int32_t>(values.size()));
        // Row 0 holds the headings and data starts at row 1, hence the r - 1 into the list.
        for (int32_t r = 1; r <= g->MaxRows(); ++r) {
            g->setText(1, r, QStringLiteral("C%1").arg(r));
            g->setText(2, r, values[r - 1]);
        }
        // Notes the proposed path and filter and returns the prepared answer. The answer is read
        // at the time of the call, so a test may change it between saves. chosen is left as it
        // came, as if the user had not touched the filter.
        frmReport::setSaveDialog([this](QWidget *, const QString &initial, const QStringList &filters,
                                        int32_t &chosen) {
            proposed << initial;
            proposedFilter << chosen;
            filterTexts = filters;
            return answer;
        });
    }
    // The save dialog function holds the address of this fixture, so it has to go before the
    // fixture does.
    ~ReportFixture()
    {
        frmReport::setSaveDialog(nullptr);
        frmReport::setReportLoader(nullptr);
        // Null if the test has already closed the report and it was deleted.
        if (report)
            report->close();
        if (frmPrintPreview *p = frmPrintPreview::instance())
            p->close();
    }
    // Reads from row 1, so the heading is not part of the result.
    QStringList column(int32_t col) const
    {
        QStringList texts;
        for (int32_t r = 1; r <= report->ssReport()->MaxRows(); ++r)
            texts << report->ssReport()->text(col, r);
        return texts;
    }

    QPointer<frmReport> report;
    // Left empty, it stands for a dialog the user cancelled.
    QString answer;
    QStringList proposed;
    QList<int32_t> proposedFilter;
    QStringList filterTexts;
};

TEST(frmReportTest, LayoutFollowsTheReportType)
{
    ReportFixture f;
    frmReport *w = f.report;
    EXPECT_EQ(w->windowTitle(), s("Report"));
    EXPECT_FALSE(w->scboPortfolio()->isVisible());
    // Without the chart selector the grid begins right below the toolbar.
    EXPECT_EQ(w->ssReport()->y(), w->toolOptions()->height());
    EXPECT_EQ(w->toolButton(s("SortAsc"))->toolTip(), s("Sort selection in ascending order"));
    EXPECT_EQ(w->toolButton(s("SortDesc"))->toolTip(), s("Sort selection in descending order"));

    w->setReportType(frmReport::kReportBullishDetail);
    EXPECT_TRUE(w->scboPortfolio()->isVisible());
    EXPECT_TRUE(w->lblPortfolio()->isVisible());
    // Once the selector is shown, the toolbar moves to its right on the same row, and the grid
    // starts below the selector.
    EXPECT_EQ(w->toolOptions()->y(), w->scboPortfolio()->y());
    EXPECT_GT(w->toolOptions()->x(), w->scboPortfolio()->x() + w->scboPortfolio()->width());
    EXPECT_GT(w->ssReport()->y(), w->scboPortfolio()->y() + w->scboPortfolio()->height());

    // Minimising and restoring come first, as the layout has to survive them and still follow the
    // new size afterwards.
    w->showMinimized();
    w->showNormal();
    w->resize(500, 300);
    EXPECT_EQ(w->ssReport()->width(), w->width());
    EXPECT_EQ(w->ssReport()->y() + w->ssReport()->height(), w->height());
}

TEST(frmReportTest, SortReordersOnlyTheSelectedRowsByTheActiveColumn)
{
    ReportFixture f;
    SpreadGrid *g = f.report->ssReport();
    // The active cell gives the sort column, the selection gives the rows. Rows 3 to 7 take part,
    // with the values 7, 2, 30, 1 and abc; rows 1, 2 and 8 must stay where they are.
    g->setActiveCell(2, 3);
    g->selectBlock(GridBlock{1, 3, 3, 7}, false);
    ASSERT_TRUE(userClickToolButton(f.report->toolButton(s("SortAsc"))));
    // Numbers sort by value, 1, 2, 7, 30, and the text comes after them. Sorted as text, 30 would
    // stand before 7.
    EXPECT_EQ(f.column(2), QStringList({s("5"), s("10"), s("1"), s("2"), s("7"), s("30"), s("abc"), s("4")}));
    // Whole rows move: C6, which had the value 1, is now first in the block.
    EXPECT_EQ(f.column(1), QStringList({s("C1"), s("C2"), s("C6"), s("C4"), s("C3"), s("C5"), s("C7"), s("C8")}));
    ASSERT_TRUE(userClickToolButton(f.report->toolButton(s("SortDesc"))));
    // The exact reverse, text first. The selection survived the first sort, so the same five rows
    // are sorted again.
    EXPECT_EQ(f.column(2), QStringList({s("5"), s("10"), s("abc"), s("30"), s("7"), s("2"), s("1"), s("4")}));
    EXPECT_EQ(f.column(1)[2], s("C7"));
}

TEST(frmReportTest, SavesCsvAndWorkbookAndRemembersFolderAndType)
{
    ReportFixture f;
    QTemporaryDir dir;
    // The folder for the workbook has to exist before the save.
    QDir(dir.path()).mkdir(s("other"));
    f.report->setWindowTitle(s("Chart Status Report"));
    f.report->ssReport()->setActiveCell(2, 1);
    f.report->ssReport()->selectBlock(GridBlock{1, 1, 3, 8}, false);
    // With false the order is ascending, as the file below shows by starting with C6 and C4, the
    // rows with 1 and 2. It also proves that a save writes the rows as they stand in the grid.
    f.report->SortReport(false);

    f.answer = dir.filePath(s("out.csv"));
    ASSERT_TRUE(userClickToolButton(f.report->toolButton(s("Save"))));
    ASSERT_EQ(f.proposed.size(), 1);
    EXPECT_TRUE(f.proposed[0].endsWith(s("/Chart Status Report")));
    EXPECT_EQ(f.proposedFilter[0], ReportFile::kFileTypeCsv);
    const QByteArray csv = readFile(f.answer);
    EXPECT_TRUE(csv.startsWith("\"Code\",\"Value\",\"Note\",\r\n\"C6\",\"1\",\"\",\r\n\"C4\",\"2\",\"\",\r\n"));
    // One heading line and eight rows.
    EXPECT_EQ(csv.count("\r\n"), 9);
    EXPECT_EQ(General::ReadIni(s("Report"), s("FileType")), s("1"));
    EXPECT_EQ(General::ReadIni(s("Report"), s("SaveAs")), dir.path() + u'/');

    f.answer = dir.filePath(s("other/book.xlsx"));
    // From here on the report has a date, so the next proposal is the date in place of the
    // caption, in the folder remembered from the CSV save.
    f.report->setReportDate(OleDate::fromDate(QDate(2009, 11, 2)));
    ASSERT_TRUE(userClickToolButton(f.report->toolButton(s("Save"))));
    EXPECT_EQ(f.proposed[1], dir.path() + s("/20091102"));
    // A workbook is a zip archive, so its parts can be read directly without a spreadsheet
    // program.
    EXPECT_TRUE(unzipMember(f.answer, "xl/workbook.xml").contains("name=\"CorvaneApp\""));
    EXPECT_TRUE(unzipMember(f.answer, "xl/sharedStrings.xml").contains("C6"));

    // A later report proposes the workbook's folder and filter; a name without an ending
    // writes nothing but still keeps the folder.
    frmReport second(&f.main);
    f.answer = dir.filePath(s("noext"));
    second.SaveReport();
    // The folder is the workbook's and the name is the default caption, as this report was given
    // neither title nor date.
    EXPECT_EQ(f.proposed[2], dir.path() + s("/other/Report"));
    EXPECT_EQ(f.proposedFilter[2], ReportFile::kFileTypeWorkbook);
    EXPECT_FALSE(QFileInfo::exists(f.answer));
    // Still the workbook type: a name of unknown kind moves the folder but leaves the file type
    // alone.
    EXPECT_EQ(General::ReadIni(s("Report"), s("FileType")), s("2"));
    EXPECT_EQ(General::ReadIni(s("Report"), s("SaveAs")), dir.path() + u'/');

    f.answer = QString();   // cancelled
    second.SaveReport();
    EXPECT_EQ(General::ReadIni(s("Report"), s("SaveAs")), dir.path() + u'/');
}

TEST(frmReportTest, CsvWriteFailureGoesToTheErrorHandler)
{
    ReportFixture f;
    QTemporaryDir dir;
    // The folder "missing" is never created, so the file cannot be opened for writing. The failure
    // has to reach the error presenter as a single entry.
    f.answer = dir.filePath(s("missing/out.csv"));
    f.report->SaveReport();
    ASSERT_EQ(f.presenter.asked.size(), 1u);
    EXPECT_TRUE(f.presenter.asked[0].startsWith(s("frmReport.SaveReportCSV#75")));
}

TEST(frmReportTest, ChartSelectorReloadsUnlessIgnored)
{
    ReportFixture f;
    int loads = 0;
    frmReport::setReportLoader([&loads](frmReport *) { ++loads; });
    f.report->setReportType(frmReport::kReportBullishDetail);
    f.report->scboPortfolio()->addEntry(s("Bullish % NYSE"), 12);
    // While set, a choice in the selector changes the entry but loads nothing, so code can fill or
    // set the list without starting a reload.
    f.report->setIgnoreEvent(true);
    userChoose(f.report->scboPortfolio(), s("Bullish % NYSE"));
    EXPECT_EQ(loads, 0);
    f.report->setIgnoreEvent(false);
    // The same entry as before is chosen again and still loads: the reload follows the user's
    // choice, not a change of value.
    userChoose(f.report->scboPortfolio(), s("Bullish % NYSE"));
    EXPECT_EQ(loads, 1);
}

// A preview of a grid with the given number of rows.
class PreviewFixture : public WindowsFixture
{
public:
    explicit PreviewFixture(int32_t rows = 1)
    {
        grid.setMaxCols(2);
        grid.setMaxRows(rows);
        for (int32_t r = 1; r <= rows; ++r)
            grid.setText(1, r, QStringLiteral("Row %1").arg(r));
    }
    // Closes the preview and runs its pending deletion here, while the grid it shows still exists;
    // members are destroyed only after this body has ended.
    ~PreviewFixture()
    {
        frmPrintPreview::setPrinterDialog(nullptr);
        if (frmPrintPreview *p = frmPrintPreview::instance())
            p->close();
        flushDeletes();
    }
    SpreadGrid grid;
};

// A zoom picked from the list that the arrow of the preview's Zoom button drops down.
bool chooseZoom(frmPrintPreview *preview, const QString &key)
{
    // The action may belong to several objects, and the arrow sits on the tool button among them.
    // If there is none the result is false, so callers assert it.
    QAction *zoom = preview->button(s("Zoom"));
    for (QObject *shown : zoom->associatedObjects())
        if (auto *button = qobject_cast<QToolButton *>(shown))
            return userChooseDropDownItem(button, zoom->menu()->findChild<QAction *>(key));
    return false;
}

TEST(frmPrintPreviewTest, ZoomFaceWalksTheListInEachMode)
{
    PreviewFixture f;
    frmPrintPreview *w = frmPrintPreview::PreviewChart();
    EXPECT_EQ(w->zoomKeys(), QStringList({s("WholePage"), s("Sep"), s("150%"), s("100%"), s("75%"), s("50%"), s("25%")}));
    EXPECT_EQ(w->pageLabel(), s("Page 1 of 1"));
    for (const char *key : {"First", "Previous", "Next", "Last"})
        EXPECT_FALSE(w->button(s(key))->isEnabled()) << key;
    EXPECT_TRUE(w->button(s("Zoom"))->isEnabled());

    struct Step { int index; PreviewPane::View view; double percent; };
    // Positions count from 1 and include the separator. Landing on it at 2 gives 100 percent, then
    // 3 is 150%, and so on to 25% at 7. The press after the last entry goes back to Whole Page.
    const Step steps[] = {{1, PreviewPane::View::WholePage, 100}, {2, PreviewPane::View::Percentage, 100},
                          {3, PreviewPane::View::Percentage, 150}, {4, PreviewPane::View::Percentage, 100},
                          {5, PreviewPane::View::Percentage, 75},  {6, PreviewPane::View::Percentage, 50},
                          {7, PreviewPane::View::Percentage, 25},  {1, PreviewPane::View::WholePage, 100}};
    for (const Step &step : steps) {
        SCOPED_TRACE(step.index);
        ASSERT_TRUE(userClickToolButton(w->button(s("Zoom"))));
        EXPECT_EQ(frmPrintPreview::zoomIndex(), step.index);
        EXPECT_EQ(w->vspChart()->view(), step.view);
        EXPECT_DOUBLE_EQ(w->vspChart()->zoomPercent(), step.percent);
    }

    // The grid preview's list has Two Pages; 50% then the face gives 25%, then Whole Page.
    frmPrintPreview::PreviewGrid(&f.grid);
    // Two Pages comes in second and moves the rest down by one, which puts 50% at 7 and 25% at 8.
    // The same window is used again, so w stays valid.
    EXPECT_EQ(w->zoomKeys().size(), 8);
    EXPECT_EQ(w->zoomKeys()[1], s("TwoPages"));
    ASSERT_TRUE(chooseZoom(w, s("50%")));
    ASSERT_TRUE(userClickToolButton(w->button(s("Zoom"))));
    EXPECT_EQ(frmPrintPreview::zoomIndex(), 8);
    EXPECT_DOUBLE_EQ(w->sspData()->zoomPercent(), 25);
    // Position 8 survives a close; the chart list has 7 entries, so the face starts over.
    w->close();
    // Lets the closed window be deleted, so that the next request builds a new one and the
    // position can only have been kept outside it.
    WindowsFixture::flushDeletes();
    w = frmPrintPreview::PreviewChart();
    ASSERT_TRUE(userClickToolButton(w->button(s("Zoom"))));
    EXPECT_EQ(frmPrintPreview::zoomIndex(), 1);
}

TEST(frmPrintPreviewTest, PagingFollowsPagesShownAndPageCount)
{
    PreviewFixture f(400);
    frmPrintPreview *w = frmPrintPreview::PreviewGrid(&f.grid);
    const int pages = w->sspData()->pageCount();
    // With two pages shown, Next goes from page 1 to page 3, so fewer than three pages would leave
    // it nowhere to go.
    ASSERT_GE(pages, 3);
    EXPECT_FALSE(w->button(s("First"))->isEnabled());
    EXPECT_FALSE(w->button(s("Previous"))->isEnabled());
    EXPECT_TRUE(w->button(s("Next"))->isEnabled());
    EXPECT_EQ(w->pageLabel(), QStringLiteral("Page 1 of %1").arg(pages));

    ASSERT_TRUE(chooseZoom(w, s("TwoPages")));
    // One press moves on by the number of pages shown: 1 plus 2 gives 3.
    ASSERT_TRUE(userClickToolButton(w->button(s("Next"))));
    EXPECT_EQ(w->sspData()->currentPage(), 3);
    EXPECT_EQ(w->pageLabel(), QStringLiteral("Page 3 of %1").arg(pages));
    // Set directly to reach an even page, which stepping by two from page 1 does not give. Two
    // pages back from 2 would be page 0, so Previous leaves the page at 2.
    w->sspData()->setCurrentPage(2);
    ASSERT_TRUE(userClickToolButton(w->button(s("Previous"))));
    EXPECT_EQ(w->sspData()->currentPage(), 2);
    EXPECT_TRUE(w->button(s("First"))->isEnabled());
    EXPECT_TRUE(w->button(s("Previous"))->isEnabled());
    // Goes to the very last page, even if it then stands alone in the two page view.
    ASSERT_TRUE(userClickToolButton(w->button(s("Last"))));
    EXPECT_EQ(w->sspData()->currentPage(), pages);
    EXPECT_FALSE(w->button(s("Next"))->isEnabled());
    EXPECT_FALSE(w->button(s("Last"))->isEnabled());

    // A second request rebuilds the list without doubling it.
    frmPrintPreview::PreviewGrid(&f.grid);
    EXPECT_EQ(w->zoomKeys().size(), 8);
}

TEST(frmPrintPreviewTest, OnePageGridDisablesPagingAndPrintFollowsTheDialog)
{
    PreviewFixture f(3);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(s("grid.pdf"));
    // Set before the preview is opened, so a print ends in a file whose presence tells whether
    // printing took place.
    f.grid.printer()->setOutputFormat(QPrinter::PdfFormat);
    f.grid.printer()->setOutputFileName(pdf);
    frmPrintPreview *w = frmPrintPreview::PreviewGrid(&f.grid);
    for (const char *key : {"First", "Previous", "Next", "Last"})
        EXPECT_FALSE(w->button(s(key))->isEnabled()) << key;

    // Stands for a user who cancels the printer dialog: no file may appear, and the preview stays
    // open.
    frmPrintPreview::setPrinterDialog([](QPrinter *, QWidget *) { return false; });
    ASSERT_TRUE(userClickToolButton(w->button(s("Print"))));
    EXPECT_FALSE(QFileInfo::exists(pdf));
    EXPECT_TRUE(w->isVisible());
    // The dialog is accepted now, and the same button writes the file.
    frmPrintPreview::setPrinterDialog([](QPrinter *, QWidget *) { return true; });
    ASSERT_TRUE(userClickToolButton(w->button(s("Print"))));
    EXPECT_GT(QFileInfo(pdf).size(), 0);

    w->close();
    // Closing stores the window's size in the ini file.
    EXPECT_FALSE(General::ReadIni(s("PrintPreview"), s("FormSize")).isEmpty());
}

} // namespace
