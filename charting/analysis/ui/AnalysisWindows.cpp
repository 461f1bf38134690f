/*
 * Puts an analysis run on screen: its progress window, its finished reports and its message boxes.
 * showProgress stores the status window, and the other progress calls act on it or do nothing
 * while there is none, so showProgress has to come first. showReport opens a new window for each
 * grid and has fillReport copy the grid into its sheet. The grid and the sheet's text calls count
 * rows and columns from 1, with row 0 for headings, whereas the Qt-style calls count from 0.
 */
#include "charting/analysis/ui/AnalysisWindows.h"

#include "charting/analysis/ReportGrid.h"
#include "charting/windows/frmReport.h"
#include "charting/windows/frmStatus.h"
#include "platform/grid/SpreadGrid.h"

#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <cmath>

AnalysisWindows::AnalysisWindows(std::function<void(int32_t)> refreshForms)
    : m_refreshForms(std::move(refreshForms))
{
}

void AnalysisWindows::showProgress()
{
    m_status = frmStatus::Load();
    m_status->show();
}

void AnalysisWindows::SetStatusText(const QString &text)
{
    if (frmStatus *status = m_status)
        status->SetStatusText(text);
}

void AnalysisWindows::SetStatus(float fraction)
{
    if (frmStatus *status = m_status)
        status->SetStatus(fraction);
}

void AnalysisWindows::SetAborted()
{
    if (frmStatus *status = m_status)
        status->SetAborted();
}

void AnalysisWindows::SetCancelled(const QString &told)
{
    if (frmStatus *status = m_status)
        status->SetCancelled(told);
}

void AnalysisWindows::SetCompleted()
{
    if (frmStatus *status = m_status)
        status->SetCompleted();
}

void AnalysisWindows::closeProgress()
{
    if (frmStatus *status = m_status)
        status->Unload();
}

void AnalysisWindows::setViewCharts(bool visible, bool enabled, int32_t portfolioId)
{
    frmStatus *status = m_status;
    // Without the button the portfolio id is not stored either.
    if (!status || !status->cmdViewCharts())
        return;
    status->cmdViewCharts()->setVisible(visible);
    status->cmdViewCharts()->setEnabled(enabled);
    status->setViewChartsTag(QString::number(portfolioId));
}

void AnalysisWindows::RefreshForms(int32_t message)
{
    // The callback is optional; without one the message is dropped.
    if (m_refreshForms)
        m_refreshForms(message);
}

void AnalysisWindows::showReport(const std::shared_ptr<ReportGrid> &grid)
{
    if (!grid)
        return;
    auto *window = new frmReport(QApplication::activeWindow());
    window->setHelpTopic(grid->helpContext);
    window->setReportType(grid->reportType);
    fillReport(window, *grid);
    // show() returns at once, so the caller goes on while the report stays open.
    window->show();
    m_reports.append(window);
}

void AnalysisWindows::showNotice(const QString &text, const QString &title)
{
    QMessageBox::information(QApplication::activeWindow(), title, text);
}

// Dismissing the box with Escape counts as Cancel and gives false.
bool AnalysisWindows::askOkCancel(const QString &text, const QString &title)
{
    return QMessageBox::question(QApplication::activeWindow(), title, text,
                                 QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
}

// Texts and bold type go in before the column widths, which are measured from what the cells hold:
// a grid width of 8 against a measured 10.2 gives 11.
void AnalysisWindows::fillReport(frmReport *window, const ReportGrid &grid)
{
    window->setWindowTitle(grid.caption);
    SpreadGrid *sheet = window->ssReport();
    // The sheet gets its size before any cell is written.
    sheet->setMaxCols(grid.maxCols());
    sheet->setMaxRows(grid.maxRows());
    sheet->setPrintRowHeadings(grid.rowHeadingCols);
    // At 96 dots per inch 72 points are 96 pixels, hence 4/3: a height of 30 becomes 40. A height
    // of 0 leaves the heading as it is.
    if (grid.headingHeight > 0) // in points, as the grid's row heights
        sheet->horizontalHeader()->setFixedHeight(grid.headingHeight * 4 / 3);
    for (int32_t col = 1; col <= grid.maxCols(); ++col) {
        sheet->setText(col, 0, grid.text(col, 0));
        sheet->setColumnHidden(col - 1, grid.colHidden(col));
    }
    // Collects the 1-based numbers of the total rows, in rising order, for setKeptRows below.
    QList<int32_t> totals;
    for (int32_t row = 1; row <= grid.maxRows(); ++row) {
        if (grid.totalRow(row))
            totals.append(row);
        for (int32_t col = 1; col <= grid.maxCols(); ++col) {
            sheet->setText(col, row, grid.text(col, row));
            QTableWidgetItem *item = sheet->item(row - 1, col - 1);
            // A cell without an item gets no alignment, colour or bold type.
            if (!item)
                continue;
            if (grid.rightAligned(col))
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // A negative value means the column has no background of its own.
            if (grid.background(col) >= 0) {
                const int32_t rgb = grid.background(col);   // stored as 0x00BBGGRR
                // Red is in the lowest byte, so 0x00C0FFFF is split into red 255, green 255 and
                // blue 192.
                item->setBackground(QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF));
            }
            if (grid.totalRow(row)) {
                // font() returns a copy, so the bold version has to be set back on the item.
                QFont font = item->font();
                font.setBold(true);
                item->setFont(font);
            }
        }
        if (grid.totalRow(row))
            sheet->setRowRuled(row, true);
    }
    // A width in characters leaves no room for a cell's margins: a column is at least as wide
    // as its heading and entries ask, so neither a short code nor a long heading is cut to "...".
    for (int32_t col = 1; col <= grid.maxCols(); ++col)
        sheet->setColumnWidthChars(col, std::max<double>(grid.colWidth(col), std::ceil(sheet->maxTextColWidth(col))));
    // A total stays below the rows it adds up whatever the user sorts.
    window->setKeptRows(totals);
    window->setClosingNote(grid.closingNote);
}
