/*
 * Builds the report window and carries out its commands on one shared grid, which outside code
 * reaches and fills. The toolbar leads to saving and sorting, while menu commands arrive through
 * MenuClicked and the shell's hooks, each of which is tested before use because it may be unset.
 * Sorting depends on state set after the grid is filled: the kept rows and the closing note's row
 * divide the selection into runs that are sorted separately. Grid methods taking column and row
 * count from 1, but the table calls inherited from Qt count from 0, hence the many "- 1" terms.
 * The save dialog and the report loader are replaceable functions shared by all reports.
 */
#include "charting/windows/frmReport.h"

#include "charting/core/BusyWork.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Errors.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "charting/core/ui/GridHelpers.h"
#include "charting/windows/ReportFile.h"
#include "charting/windows/ShellHooks.h"
#include "charting/windows/frmPrintPreview.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/runtime/BusyScope.h"
#include "platform/searchable/SearchableCombo.h"
#include "platform/settings/ProgramFolder.h"
#include "platform/spreadsheet/XlsxWriter.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCollator>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QRect>
#include <QResizeEvent>
#include <QStyle>
#include <QToolBar>

#include <algorithm>
#include <optional>

namespace {

constexpr int kGap = 6;   // 90 twips

// Keeps the dialog in a function-local static, so it is built on first use and setSaveDialog can
// assign through the returned reference. The filter number counts from 1 in both directions.
frmReport::SaveDialog &saveDialog()
{
    static frmReport::SaveDialog dialog = [](QWidget *parent, const QString &initial,
                                             const QStringList &filters, int32_t &chosen) {
        // A number outside the list falls back to the first filter: 2 gives the second entry,
        // while 0 or 3 gives the first of two.
        QString selected = filters.value(chosen - 1, filters.value(0));
        const QString name = QFileDialog::getSaveFileName(parent, QString(), initial,
                                                          filters.join(QStringLiteral(";;")), &selected);
        const qsizetype index = filters.indexOf(selected);
        // An unknown filter text leaves the caller's number as it was.
        if (index >= 0)
            chosen = static_cast<int32_t>(index + 1);
        return name;
    };
    return dialog;
}

// Empty until setReportLoader fills it, so chartPicked tests it before the call.
std::function<void(frmReport *)> &reportLoader()
{
    static std::function<void(frmReport *)> loader;
    return loader;
}

// The grid's sort rule: numbers by value, as the reports show them (grouped, with a currency
// symbol or a percent sign), before texts; texts without regard to case.
bool lessThan(const QString &a, const QString &b)
{
    const std::optional<double> x = CorvaneGen::ShownNumber(a);
    const std::optional<double> y = CorvaneGen::ShownNumber(b);
    if (x && y)
        return *x < *y;
    // Exactly one of the two is a number here, and it goes first whichever side it is on. This
    // keeps the order consistent, as std::stable_sort requires.
    if (x.has_value() != y.has_value())
        return x.has_value();
    // Built once, since a sort calls this for every comparison. Numeric mode compares digit runs
    // inside texts by value, so "Chart 2" comes before "Chart 10".
    static const QCollator collator = [] {
        QCollator c;
        c.setCaseSensitivity(Qt::CaseInsensitive);
        c.setNumericMode(true);
        return c;
    }();
    return collator.compare(a, b) < 0;
}

} // namespace

void frmReport::setSaveDialog(SaveDialog dialog)
{
    saveDialog() = std::move(dialog);
}

void frmReport::setReportLoader(std::function<void(frmReport *)> loader)
{
    reportLoader() = std::move(loader);
}

frmReport::frmReport(QWidget *parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmReport"));
    // Closing deletes the report, so a pointer kept by other code is dead afterwards unless it is
    // a guarded one.
    setAttribute(Qt::WA_DeleteOnClose);
    // Measures are in twips, 15 to the pixel: 6195 / 15 is 413 and 4275 / 15 is 285.
    resize(6195 / 15, 4275 / 15);

    m_grid = new SpreadGrid(this);
    m_grid->setObjectName(QStringLiteral("ssReport"));
    // Mouse presses on cells go to the viewport, not to the grid itself, so eventFilter has to
    // watch the viewport.
    m_grid->viewport()->installEventFilter(this);
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(QStringLiteral("toolOptions"));
    m_toolbar->setIconSize(QSize(16, 16));
    m_chartLabel = new QLabel(this);
    m_chartLabel->setObjectName(QStringLiteral("lblPortfolio"));
    m_chartLabel->move(75 / 15, 105 / 15);
    m_chartLabel->hide();
    m_charts = new SearchableCombo(this);
    m_charts->setObjectName(QStringLiteral("scboPortfolio"));
    m_charts->setGeometry(975 / 15, 75 / 15, 3210 / 15, 315 / 15 + 4);
    m_charts->setSorted(true);
    m_charts->setLimitToList(true);
    m_charts->hide();
    m_chartLabel->setBuddy(m_charts);
    connect(m_charts, &SearchableCombo::itemSelected, this, [this] { chartPicked(); });
    // The closing note widens no column; one the user resizes changes the lines it wraps to.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionResized, this, [this] { fitClosingNote(); });

    // Load steps.
    setWindowTitle(Language::GetString(235, QStringLiteral("Report")));
    m_chartLabel->setText(Language::GetString(86, QStringLiteral("&Chart:")));
    m_chartLabel->adjustSize();
    for (int32_t row = 1; row <= m_grid->MaxRows(); ++row)
        for (int32_t col = 1; col <= m_grid->MaxCols(); ++col)
            m_grid->setLocked(col, row, true);
    // The loop above locks just the cells that exist now. Turning off the edit triggers also
    // covers rows and columns added when the report is filled.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);

    struct Button { const char16_t *key; int id; const char16_t *tip; QStyle::StandardPixmap icon; };
    const Button buttons[] = {
        {u"Save", 1200, u"Save report", QStyle::SP_DialogSaveButton},
        {u"SortAsc", 1202, u"Sort selection in ascending order", QStyle::SP_ArrowUp},
        {u"SortDesc", 1201, u"Sort selection in descending order", QStyle::SP_ArrowDown},
    };
    for (const Button &b : buttons) {
        QAction *action = m_toolbar->addAction(style()->standardIcon(b.icon), QString());
        const QString key = QString::fromUtf16(b.key);
        // The key doubles as the object name, which is what toolButton searches for.
        action->setObjectName(key);
        action->setToolTip(Language::GetString(b.id, QString::fromUtf16(b.tip)));
        action->setStatusTip(action->toolTip());
        connect(action, &QAction::triggered, this, [this, key] {
            if (key == u"Save")
                SaveReport();
            else
                SortReport(key == u"SortDesc");
        });
    }
    m_toolbar->adjustSize();
    // Comes last because it places the toolbar and grid from the sizes settled above.
    setReportType(kReportOther);
}

frmReport::~frmReport() = default;

// Returns null for a key that no button has.
QAction *frmReport::toolButton(const QString &key) const
{
    return m_toolbar->findChild<QAction *>(key);
}

// Rearranges the top of the window for the report type, then lets layoutGrid fill the rest. The
// grid must be moved before that call, because its height is worked out from its top edge.
void frmReport::setReportType(int32_t type)
{
    m_reportType = type;
    m_toolbar->show();
    m_toolbar->move(0, 0);
    if (type == kReportBullishDetail) {
        m_chartLabel->show();
        m_charts->show();
        // With the selector at x 65, y 5 and 214 by 25 pixels, the toolbar goes to x 285 and the
        // grid starts at y 36.
        m_toolbar->move(m_charts->x() + m_charts->width() + kGap, m_charts->y());
        m_grid->move(0, m_charts->y() + m_charts->height() + kGap);
    } else {
        m_chartLabel->hide();
        m_charts->hide();
        m_grid->move(0, m_toolbar->y() + m_toolbar->height());
    }
    layoutGrid();
}

void frmReport::layoutGrid()
{
    // A minimised window has no useful size. changeEvent calls this again when the window state
    // changes, so the grid is fitted on restoring.
    if (isMinimized())
        return;
    const int height = this->height() - m_grid->y();
    // The window can be lower than the grid's top edge; the grid then keeps its last size.
    if (height < 0)
        return;
    m_grid->resize(width(), height);
}

void frmReport::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutGrid();
}

// Called on activation and again right before printing or previewing, so that the header carries
// the window title as it is at that moment.
void frmReport::setPrintTexts()
{
    m_grid->setPrintHeader(QStringLiteral("/c/fz\"16\"") + windowTitle() + QStringLiteral("/n"));
    m_grid->setPrintFooter(WindowsShell::gridPrintFooter());
    m_grid->setPrintMessage(Language::GetString(867, QStringLiteral("Printing Report...")));
}

QString frmReport::printHeader() const
{
    return m_grid->printHeader();
}

QString frmReport::printFooter() const
{
    return m_grid->printFooter();
}

void frmReport::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // As a child window the main window reports its activations.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isWindow()) {
        Form_Activate();
    } else if (event->type() == QEvent::WindowStateChange) {
        layoutGrid();
    }
}

void frmReport::Form_Activate()
{
    if (auto &enable = WindowsShell::hooks().enableMenuItem) {
        enable(WindowsShell::kMenuFilePrint, true);
        enable(WindowsShell::kMenuFilePrintPreview, true);
        enable(WindowsShell::kMenuEditCopy, true);
    }
    setPrintTexts();
}

// Diverts the first show to the main window's child area if the hook is set; otherwise, and on
// later calls, it is a plain show or hide.
void frmReport::setVisible(bool visible)
{
    if (visible && !m_placed) {
        // Must be set before the hook runs: showChild leads back into this method, and without the
        // flag it would call the hook again without end.
        m_placed = true;
        if (auto &showChild = WindowsShell::hooks().showChild) {
            // The window area adopts the report and shows it, which comes back here.
            showChild(this);
            return;
        }
    }
    QWidget::setVisible(visible);
}

// Withdraws the print commands that Form_Activate made available, before the base class handles
// the close.
void frmReport::closeEvent(QCloseEvent *event)
{
    if (auto &enable = WindowsShell::hooks().enableMenuItem) {
        enable(WindowsShell::kMenuFilePrint, false);
        enable(WindowsShell::kMenuFilePrintPreview, false);
    }
    QWidget::closeEvent(event);
}

bool frmReport::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // With the hook set, a right click is swallowed even if no menu comes back, so the grid
        // never handles the press. Without the hook the grid gets the click as usual.
        if (mouse->button() == Qt::RightButton && WindowsShell::hooks().editMenu) {
            if (QMenu *menu = WindowsShell::hooks().editMenu())
                menu->popup(mouse->globalPosition().toPoint());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void frmReport::MenuClicked(int32_t menuItem)
{
    switch (menuItem) {
    case WindowsShell::kMenuFilePrint:
    case WindowsShell::kMenuToolbarPrint:
        setPrintTexts();
        // The two print commands differ just in this flag: true for the File menu's, false for the
        // toolbar's.
        CorvaneGen::PrintGrid(m_grid, menuItem == WindowsShell::kMenuFilePrint);
        break;
    case WindowsShell::kMenuFilePrintPreview:
        setPrintTexts();
        frmPrintPreview::PreviewGrid(m_grid);
        break;
    case WindowsShell::kMenuEditCopy:
        MenuEditCopy();
        break;
    default:
        break;
    }
}

// Splits the selected block into runs of movable rows and hands each run to sortRows, so no row
// crosses a kept one. The active cell's column supplies the key.
void frmReport::SortReport(bool descending)
{
    int32_t col1 = 0, row1 = 0, col2 = 0, row2 = 0;
    Spread::GetGridBlock(m_grid, col1, row1, col2, row2);
    // The block is cut to the data rows, which keeps the heading row 0 out of the sort. Fewer than
    // two rows leave nothing to do.
    row1 = std::max(row1, 1);
    row2 = std::min(row2, m_grid->MaxRows());
    const int32_t key = m_grid->activeCol();
    if (row2 <= row1 || key < 0 || key > m_grid->MaxCols())
        return;
    const auto kept = [this](int32_t row) {
        if (row == m_noteRow || m_keptRows.contains(row))
            return true;
        for (int32_t c = 1; c <= m_grid->MaxCols(); ++c)
            if (!m_grid->text(c, row).isEmpty())
                return false;
        return true;   // an empty row parts sections
    };
    // For rows 1 to 7 with 1 and 5 kept, row 1 is skipped, 2 to 4 are sorted, 5 is skipped and 6
    // to 7 are sorted.
    for (int32_t first = row1; first <= row2;) {
        if (kept(first)) {
            ++first;
            continue;
        }
        int32_t last = first;
        while (last < row2 && !kept(last + 1))
            ++last;
        sortRows(first, last, key, descending);
        first = last + 1;
    }
}

// Takes every cell out of the grid, sorts the rows in memory and puts the cells back from row1 on.
// The take calls pass ownership to this method, so an early return between the two loops would
// leak the cells and leave the rows blank.
void frmReport::sortRows(int32_t row1, int32_t row2, int32_t key, bool descending)
{
    // Rows move whole, the row headings with them, so cell looks travel too.
    struct Row { QString key; QList<QTableWidgetItem *> cells; QTableWidgetItem *heading; };
    std::vector<Row> rows;
    for (int32_t r = row1; r <= row2; ++r) {
        Row row{m_grid->text(key, r), {}, m_grid->takeVerticalHeaderItem(r - 1)};
        for (int32_t c = 1; c <= m_grid->MaxCols(); ++c)
            row.cells.append(m_grid->takeItem(r - 1, c - 1));
        rows.push_back(std::move(row));
    }
    // Descending swaps the arguments instead of negating the result. Equal keys then compare as
    // equal both ways, and the stable sort keeps them in their present order.
    std::stable_sort(rows.begin(), rows.end(), [descending](const Row &a, const Row &b) {
        return descending ? lessThan(b.key, a.key) : lessThan(a.key, b.key);
    });
    for (int32_t i = 0; i < static_cast<int32_t>(rows.size()); ++i) {
        const int32_t r = row1 + i;
        // A missing heading or cell needs no action: taking the items has already emptied that
        // place.
        if (rows[i].heading)
            m_grid->setVerticalHeaderItem(r - 1, rows[i].heading);
        for (int32_t c = 1; c <= m_grid->MaxCols(); ++c)
            if (QTableWidgetItem *cell = rows[i].cells.value(c - 1))
                m_grid->setItem(r - 1, c - 1, cell);
    }
}

void frmReport::setClosingNote(const QString &text)
{
    if (text.isEmpty() || m_grid->MaxCols() < 1)
        return;
    // Two rows more than before: after 10 rows of data, row 11 stays empty and the note goes to
    // row 12. SortReport treats both as fixed.
    const int32_t row = m_grid->MaxRows() + 2;
    m_grid->setMaxRows(row);
    m_grid->setText(1, row, text);
    // The span counts from 0, so row 12 is index 11 and the span starts at column 0.
    m_grid->setSpan(row - 1, 0, 1, m_grid->MaxCols());
    m_noteRow = row;
    fitClosingNote();
}

// Works out the note's row height from the present column widths. It runs when the note is set and
// again on every column resize.
void frmReport::fitClosingNote()
{
    const int32_t row = m_noteRow;
    // Columns are also resized while there is no note, or after the grid was cut to fewer rows
    // than the note's.
    if (row == 0 || row > m_grid->MaxRows())
        return;
    int width = 0;
    for (int32_t col = 1; col <= m_grid->MaxCols(); ++col)
        width += m_grid->isColHidden(col) ? 0 : m_grid->columnWidth(col - 1);
    // Eight pixels are set aside in each direction. Visible columns of 100 and 80 wrap the text at
    // 172, and a wrapped height of 45 gives a row of 53, unless the default height is greater. The
    // floor of 1 keeps the rectangle valid when the columns are very narrow or all hidden.
    const QRect wrapped = m_grid->fontMetrics().boundingRect(QRect(0, 0, std::max(width - 8, 1), 0),
                                                             Qt::TextWordWrap, m_grid->text(1, row));
    m_grid->setRowHeight(row - 1, std::max(m_grid->verticalHeader()->defaultSectionSize(), wrapped.height() + 8));
}

void frmReport::MenuEditCopy()
{
    m_grid->setFocus();
    {
        // Lets the focus settle; nothing may start or close meanwhile.
        const BusyScope settling(this);
        BusyScope::pumpMessages();
    }
    QApplication::clipboard()->setText(Spread::GridBlockText(m_grid) + QStringLiteral("\r\n"));
}

// The one source for both file kinds, so CSV and workbook hold the same cells. Hidden columns are
// not left out.
QList<QStringList> frmReport::gridTexts() const
{
    QList<QStringList> rows;
    for (int32_t r = 0; r <= m_grid->MaxRows(); ++r) {
        QStringList row;
        for (int32_t c = 1; c <= m_grid->MaxCols(); ++c)
            row << m_grid->text(c, r);
        rows << row;
    }
    return rows;
}

// Offers the folder and file type used last, writes the kind that the chosen name calls for, and
// remembers both choices at the end. Failed steps return early, so the settings keep their former
// values.
void frmReport::SaveReport()
{
    ErrorScope err(QStringLiteral("frmReport.toolOptions_ButtonClick"));
    const QString section = QString::fromUtf16(ReportFile::kSettingsSection);
    const QString defaultName = ReportFile::defaultName(m_reportDate, windowTitle());
    QString folder = General::ReadIni(section, QString::fromUtf16(ReportFile::kSaveAsKey));
    // The folder is joined to the file name as it stands, so the fallback brings its own trailing
    // slash.
    if (folder.isEmpty())
        folder = ProgramFolder::corvane() + u'/';
    const QString storedType = General::ReadIni(section, QString::fromUtf16(ReportFile::kFileTypeKey));
    int32_t fileType = storedType.isEmpty() ? ReportFile::kFileTypeCsv : storedType.toInt();
    // Stored text that is not a number reads as 0 and, like any other unknown value, becomes CSV.
    if (fileType != ReportFile::kFileTypeWorkbook)
        fileType = ReportFile::kFileTypeCsv;
    const QStringList filters = {
        Language::GetString(1204, QStringLiteral("Comma-separated files")) + QStringLiteral(" (*.csv)"),
        Language::GetString(1205, QStringLiteral("Spreadsheet workbooks")) + QStringLiteral(" (*.xlsx)"),
    };
    int32_t chosenFilter = fileType;   // the filter the user picks does not decide the kind
    const QString name = saveDialog()(this, folder + defaultName, filters, chosenFilter);
    const ReportFile::Kind kind = ReportFile::kindOfName(name);
    // Leaves before anything is written or remembered.
    if (kind == ReportFile::Kind::TooShort)
        return;
    if (kind == ReportFile::Kind::Csv) {
        fileType = ReportFile::kFileTypeCsv;
        ErrorScope csvErr(QStringLiteral("frmReport.SaveReportCSV"));
        if (!csvErr.step(10, [&]() -> RtStatus {
                QString error;
                if (!ReportFile::writeCsv(name, gridTexts(), &error))
                    return RtError{75, QStringLiteral("Path/File access error: ") + error};
                return {};
            }))
            return;
    } else if (kind == ReportFile::Kind::Workbook) {
        fileType = ReportFile::kFileTypeWorkbook;
        if (!err.step(20, [&]() -> RtStatus {
                QString error;
                if (!XlsxWriter::write(name, QString::fromUtf16(ReportFile::kSheetName), gridTexts(), &error))
                    return RtError{75, QStringLiteral("Path/File access error: ") + error};
                return {};
            }))
            return;
    }
    General::WriteIni(section, QString::fromUtf16(ReportFile::kFileTypeKey), QString::number(fileType));
    const QString chosenFolder = ReportFile::folderOfName(name);
    // A name without a folder part keeps the folder stored earlier.
    if (!chosenFolder.isEmpty())
        General::WriteIni(section, QString::fromUtf16(ReportFile::kSaveAsKey), chosenFolder);
}

void frmReport::chartPicked()
{
    // Lets the code that fills the selector change its choice without starting a reload.
    if (m_ignoreEvent)
        return;
    // The grid being filled stays while the load lets messages run.
    BusyWork work(this);
    BusyScope::pumpMessages();
    if (reportLoader())
        reportLoader()(this);
}
