/*
 * Puts the figures of the last completed bullish percent run into report windows. Both openers
 * first ask for that run and stop with a message when there is none; otherwise they open an empty
 * window, build a table of strings from the database and copy it into the window's grid. The
 * detailed report also fills a chart selector and registers a loader, so a later pick goes through
 * the same LoadReport as the first fill. The report date is kept on the window, which is where
 * LoadReport reads it back.
 */
#include "charting/analysis/ui/BullishPReportWindows.h"

#include "charting/analysis/BullishPReport.h"
#include "charting/core/BusyWork.h"
#include "charting/core/Language.h"
#include "charting/windows/frmReport.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/runtime/BusyScope.h"
#include "platform/runtime/OleDate.h"
#include "platform/searchable/SearchableCombo.h"

#include <QCoreApplication>
#include <QLocale>
#include <QMessageBox>

namespace {

// An empty result means the user has already been told, so callers just return nullptr and open no
// window.
std::optional<BullishPReport::LastRun> lastRunOrTell(QWidget *parent)
{
    auto last = BullishPReport::lastRun();
    if (!last)
        QMessageBox::information(
            parent, Language::GetString(415, QStringLiteral("Can't Create Report")),
            Language::GetString(414, QStringLiteral("This report can only be created once a bullish percent "
                                                    "calculation has been performed.")));
    return last;
}

// Type and date are set before the window shows. Pumping messages right after show lets the empty
// window paint before the caller starts building the table, which holds up the event loop.
frmReport *openWindow(QWidget *parent, int32_t type, double date)
{
    auto *window = new frmReport(parent);
    window->setHelpTopic(3);
    window->setReportType(type);
    window->setReportDate(date);
    window->show();
    BusyScope::pumpMessages();
    return window;
}

void fillGrid(frmReport *window, const BullishPReport::Table &table)
{
    // Rows may be wider than the header line, so the column count is the widest of both: 5 headers
    // and a row of 6 cells give 6 columns.
    SpreadGrid *grid = window->ssReport();
    int32_t cols = int32_t(table.headers.size());
    for (const QStringList &row : table.rows)
        cols = std::max(cols, int32_t(row.size()));
    // A report written again for another chart keeps nothing of the one before: no colour,
    // no alignment, no heading left on a row that now holds a chart.
    grid->clearContents();
    grid->setMaxCols(cols);
    grid->setMaxRows(int32_t(table.rows.size()));
    // setText counts columns and rows from 1 and keeps row 0 for the headers, while item() and the
    // table's own row lists count from 0. Table cell (0, 0) is therefore written with setText(1,
    // 1) and styled through item(0, 0).
    for (int32_t c = 0; c < int32_t(table.headers.size()); ++c)
        grid->setText(c + 1, 0, table.headers[c]);
    for (int32_t r = 0; r < int32_t(table.rows.size()); ++r) {
        const QStringList &row = table.rows[r];
        for (int32_t c = 0; c < int32_t(row.size()); ++c) {
            grid->setText(c + 1, r + 1, row[c]);
            QTableWidgetItem *item = grid->item(r, c);
            if (!item)
                continue;
            if (table.rightAlignedColumns.contains(c))
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (table.headingRows.contains(r)) {
                item->setBackground(QColor(0, 0, 128));
                item->setForeground(Qt::white);
            }
        }
    }
    grid->resizeColumnsToContents();
    // Headings and totals stay where they are under a sort, so each group keeps its own rows.
    QList<int32_t> kept;
    // The table's row numbers start at 0 and the window's at 1, so heading row 0 is kept as row 1.
    for (const QList<int> &rows : {table.headingRows, table.totalRows})
        for (int row : rows)
            kept.append(row + 1);
    window->setKeptRows(kept);
}

} // namespace

namespace BullishPReportWindows {

frmReport *DoDetailedReport(CVNDatabase &facade, QWidget *parent)
{
    const auto last = lastRunOrTell(parent);
    if (!last)
        return nullptr;
    // The new window shows while the report is built; nothing else starts meanwhile.
    BusyWork work;
    CVNDatabase *source = &facade;
    // The loader holds the address of the database object, so that object must outlive any later
    // reload. It is installed before openWindow, which already lets events run.
    frmReport::setReportLoader([source](frmReport *window) { LoadReport(*source, window); });
    frmReport *window = openWindow(parent, frmReport::kReportBullishDetail, last->date);
    SearchableCombo *selector = window->scboPortfolio();
    // Events are ignored while the selector is filled, because clearing and selecting would
    // otherwise count as picks. The first load is then made explicitly below, once.
    window->setIgnoreEvent(true);
    selector->clearEntries();
    for (const BullishPReport::ChartEntry &entry : BullishPReport::LoadCombo(facade, last->selection))
        selector->addEntry(entry.name, entry.chartId);
    selector->refreshList();
    selector->setCurrentIndex(selector->count() > 0 ? 0 : -1);
    window->setIgnoreEvent(false);
    LoadReport(facade, window);
    return window;
}

void LoadReport(CVNDatabase &facade, frmReport *window)
{
    SearchableCombo *selector = window->scboPortfolio();
    // With no chart in the selector the index is -1, and the grid and title stay as they were.
    const int index = selector->currentIndex();
    if (index < 0)
        return;
    const BullishPReport::ChartEntry chart{selector->itemText(index), selector->entryData(index)};
    // Disabled while loading, so a pick in the selector cannot start a second load.
    window->setEnabled(false);
    const BullishPReport::Table table = BullishPReport::LoadReport(facade, chart, window->ReportDate());
    window->setWindowTitle(table.caption);
    fillGrid(window, table);
    window->setEnabled(true);
}

frmReport *DoSummaryReport(CVNDatabase &facade, QWidget *parent)
{
    const auto last = lastRunOrTell(parent);
    if (!last)
        return nullptr;
    // The new window shows while the report is built; nothing else starts meanwhile.
    BusyWork work;
    frmReport *window = openWindow(parent, frmReport::kReportBullishSummary, last->date);
    const BullishPReport::Table table = BullishPReport::LoadSummaryReport(facade, last->date, last->selection);
    window->setWindowTitle(table.caption);
    fillGrid(window, table);
    return window;
}

} // namespace BullishPReportWindows
