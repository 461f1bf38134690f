/*
 * Shows the price bars of one chart or a whole portfolio in an editable grid and saves changed
 * rows. Run saves any pending edit, checks the chart and date choices and has LoadGrid walk the
 * charts, writing one grid row per bar. Edits come back through the grid's signals: itemChanged
 * marks the row as changed and checks it, and leaving the row, a new Run or closing the window
 * passes it to SaveRow. m_chartIds and m_rowEditable run parallel to the grid rows, so row n has
 * its entries at n - 1. The grid wrapper counts rows and columns from 1, the Qt item calls from 0.
 */
#include "charting/windows/frmData.h"

#include "charting/windows/ShellHooks.h"

#include "charting/core/BusyWork.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/General.h"
#include "charting/core/Language.h"
#include "charting/core/StatusDisplay.h"
#include "charting/core/ui/DateCombos.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/database/Charts.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/database/ui/SearchableComboPicker.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/IRSChart.h"
#include "charting/datasources/IRSChartData.h"
#include "charting/datasources/IRSChartDataEditable.h"
#include "charting/maintenance/PriceGridRows.h"
#include "charting/maintenance/PriceRowEditing.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/runtime/BusyScope.h"
#include "platform/runtime/OleDate.h"
#include "platform/searchable/SearchableCombo.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <cmath>

namespace {

const QString kSection = QStringLiteral("DataEntry");
const QString kChartItemData = QStringLiteral("ChartItemData");
const QString kDateFrom = QStringLiteral("DateFrom");
const QString kDateTo = QStringLiteral("DateTo");
const QString kFormSize = QStringLiteral("FormSize");
// Kept on the item in the grid's first column, so the id of the stored price row travels with the
// grid row without being shown.
constexpr int kRowIdRole = Qt::UserRole + 1;
constexpr int kDateRole = Qt::UserRole + 2;   // the row's date, apart from its shown text
// Example: the first bar takes an empty grid to 1000 rows and bar 1001 takes it to 2000. LoadGrid
// cuts the surplus off at the end.
constexpr int32_t kRowBlock = 1000;
// Counted over the whole load, not per chart: messages are handled at rows 20, 40, 60 and so on
// while the bars are intraday.
constexpr int32_t kRowsBetweenMessages = 20;

// Month names are read in English whatever the user's locale, so "05-Mar-2010" gives 5 March 2010.
// Empty or unreadable text gives an invalid date, which LoadGrid passes on as 0.0 for the bars and
// as an empty Variant for the relative-strength data.
QDate dateOf(const QString &text)
{
    return text.isEmpty() ? QDate() : QLocale(QLocale::English).toDate(text, QStringLiteral("dd-MMM-yyyy"));
}

// The key columns and the RS Value column all map to Other, so CheckValues is told that none of
// the five price and volume cells was the one that changed.
PriceColumn priceColumn(int32_t col)
{
    switch (col) {
    case frmData::mnColOpen:
        return PriceColumn::Open;
    case frmData::mnColHigh:
        return PriceColumn::High;
    case frmData::mnColLow:
        return PriceColumn::Low;
    case frmData::mnColClose:
        return PriceColumn::Close;
    case frmData::mnColVolume:
        return PriceColumn::Volume;
    default:
        return PriceColumn::Other;
    }
}

} // namespace

// The lists are filled before the stored choices are put back, since the stored chart is looked up
// among the entries. The signals are connected last, so nothing done while setting up the grid
// counts as an edit.
frmData::frmData(CVNDatabase &facade, QWidget *parent) : QWidget(parent), m_facade(facade)
{
    setObjectName(QStringLiteral("frmData"));
    setWindowTitle(Language::GetString(81, QStringLiteral("Edit/View Data")));
    const StatusTask loading(Language::GetString(703, QStringLiteral("Loading Edit/View Data...")));
    resize(740, 475);
    // Comes after the default size of 740 by 475, so that a size stored at the last close can
    // replace it.
    General::ReadFormDefaults(this, kSection, kFormSize);
    auto *layout = new QGridLayout(this);
    m_chart = new SearchableCombo(this);
    m_chart->setSorted(true);
    m_from = new SearchableCombo(this);
    m_to = new SearchableCombo(this);
    auto *chartLabel = new QLabel(Language::GetString(86, QStringLiteral("&Chart:")), this);
    chartLabel->setBuddy(m_chart);
    auto *fromLabel = new QLabel(Language::GetString(84, QStringLiteral("Fro&m:")), this);
    fromLabel->setBuddy(m_from);
    auto *toLabel = new QLabel(Language::GetString(85, QStringLiteral("&To:")), this);
    toLabel->setBuddy(m_to);
    m_run = new QPushButton(Language::GetString(83, QStringLiteral("&Run")), this);
    layout->addWidget(chartLabel, 0, 0);
    layout->addWidget(m_chart, 1, 0);
    layout->addWidget(fromLabel, 0, 1);
    layout->addWidget(m_from, 0, 2);
    layout->addWidget(toLabel, 1, 1);
    layout->addWidget(m_to, 1, 2);
    layout->addWidget(m_run, 0, 3, 2, 1);
    m_grid = new SpreadGrid(this);
    layout->addWidget(m_grid, 2, 0, 1, 4);
    layout->setRowStretch(2, 1);

    Data::LoadDateCombo(m_from, false);
    Data::LoadDateCombo(m_to, false);
    loadChartSelector();
    m_chart->setNoMatchMessage(
        Language::GetString(704, QStringLiteral("The Chart you specified does not exist. Please specify another chart.")),
        Language::GetString(620, QStringLiteral("Invalid Chart")));
    // Positive numbers stand for a single chart and negative ones for a portfolio, so both are
    // restored. Zero means that nothing usable was stored, and the selection is then left alone.
    const int32_t stored = int32_t(CorvaneGen::SafeVal(General::ReadIni(kSection, kChartItemData)));
    if (stored != 0)
        m_chart->setCurrentIndex(m_chart->findEntryData(stored));
    m_from->setEditText(General::ReadIni(kSection, kDateFrom));
    m_to->setEditText(General::ReadIni(kSection, kDateTo));
    m_grid->setMaxCols(mnMaxCols);
    SetColumnHeadings();
    // Prices show one decimal more than the option when they have it, so they take it too.
    const clsCVNOptions *options = clsCVNOptions::current();
    // Without options the default of 2 places applies, so the cells accept 3.
    const int priceDecimals = (options ? options->nPriceDecimalPlaces : 2) + 1;
    for (int32_t col : {mnColOpen, mnColHigh, mnColLow, mnColClose, mnColRSValue})
        m_grid->setColumnKind(col, CellKind::number(0, 1000000000, priceDecimals));
    m_grid->setColumnKind(mnColVolume, CellKind::wholeNumber(0, 1000000000));
    // The key columns stay in view while the prices scroll sideways.
    m_grid->setFrozenColumns(mnColOpen - 1);

    connect(m_run, &QPushButton::clicked, this, [this] { Run(); });
    // Qt sends this signal for any change to an item's data, including the program's own writes.
    // m_loading keeps the thousands of cells written by LoadGrid from being taken for edits.
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (m_loading)
            return;
        m_rowChanged = true;
        const int32_t row = item->row() + 1;
        // A change outside the active row will not be followed by the user leaving that row, so it
        // has to be saved at once. A change in the active row is only checked here and saved later
        // by the currentCellChanged handler.
        if (row != m_grid->activeRow())
            SaveRow(row);
        else
            ValidateData(item->column() + 1, row);
        // The Edit items follow the cell as it now stands.
        SetControlsStatus();
    });
    m_grid->installEventFilter(this);
    // Moving sideways keeps the row open, so several edits in one row go out in a single save.
    // previousRow is -1 when there was no current cell before; the + 1 turns Qt's row index into
    // the grid's row number.
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow, int) {
        if (row != previousRow && previousRow >= 0 && m_rowChanged)
            SaveRow(previousRow + 1);
    });
}

frmData::~frmData() = default;

void frmData::loadChartSelector()
{
    SearchableComboPicker picker(m_chart);
    Charts::LoadChartAndPorfolioCombo(picker, m_chartCodes, false, false);
}

// Row 0 is the heading row. SaveRow also calls this when it is given row 0, which puts the
// headings back after something was written over them.
void frmData::SetColumnHeadings()
{
    const struct { int32_t col; int id; const char16_t *english; } headings[] = {
        {mnColCode, 481, u"Code"}, {mnColName, 482, u"Name"}, {mnColDate, 483, u"Date"}, {mnColDay, 695, u"Day"},
        {mnColTime, 696, u"Time"}, {mnColOpen, 699, u"Open"}, {mnColHigh, 697, u"High"}, {mnColLow, 698, u"Low"},
        {mnColClose, 1090, u"Close"}, {mnColVolume, 700, u"Volume"}, {mnColRSValue, 1147, u"RS Value"}};
    for (const auto &h : headings)
        m_grid->setText(h.col, 0, Language::GetString(h.id, QString::fromUtf16(h.english)));
}

// Returns 0 when the row has no item in its first column.
int32_t frmData::rowId(int32_t row) const
{
    const QTableWidgetItem *item = m_grid->item(row - 1, 0);
    return item ? item->data(kRowIdRole).toInt() : 0;
}

void frmData::setRowId(int32_t row, int32_t id)
{
    if (QTableWidgetItem *item = m_grid->item(row - 1, 0))
        item->setData(kRowIdRole, id);
}

// The chart is checked first, and a missing one gets the message and the focus, so the dates are
// not looked at until a chart is chosen.
bool frmData::CriteriaValid(const QString &dateFrom, const QString &dateTo)
{
    if (m_chart->currentIndex() < 0) {
        QMessageBox::warning(this, Language::GetString(620, QStringLiteral("Invalid Chart")),
                             Language::GetString(694, QStringLiteral("The Chart you have specified is invalid.")));
        m_chart->setFocus();
        return false;
    }
    return Data::ValidateDates(m_from, m_to, dateFrom, dateTo);
}

void frmData::Run()
{
    // A Run while a load runs would nest a whole load inside it; the outer load would then go on
    // filling rows whose chart the inner one chose, and their edits be saved under another chart.
    if (BusyScope::isBusy())
        return;
    // Committing the open editor can itself fire itemChanged and set m_rowChanged, so it must come
    // before the test. The save must come before LoadGrid, which clears the chart ids and editable
    // flags that SaveRow looks up.
    m_grid->commitOpenEdit();
    if (m_rowChanged)
        SaveRow(m_grid->activeRow());
    // Typed text has to be matched to list entries before the current index and the dates are read
    // below.
    m_chart->selectEntryOfText();
    m_from->selectEntryOfText();
    m_to->selectEntryOfText();
    const QString dateFrom = Data::DetermineDate(m_from);
    const QString dateTo = Data::DetermineDate(m_to);
    if (!CriteriaValid(dateFrom, dateTo))
        return;
    const StatusTask loading(Language::GetString(701, QStringLiteral("Loading Grid...")));
    // One chart run is the chart the chart window shows when it next opens.
    if (const int32_t itemData = m_chart->entryData(m_chart->currentIndex()); itemData > 0)
        WindowsShell::setViewChartId(itemData);
    // A close of the window meanwhile stops the load at the next chart and then closes it.
    const BusyWork work(this);
    m_grid->setRedraw(false);
    LoadGrid(dateFrom, dateTo);
    // The key columns get 1.5 characters of room beyond their widest text and the others 4. With a
    // widest text of 8 characters that makes 9.5 and 12.
    for (int32_t col = 1; col <= mnMaxCols; ++col)
        m_grid->setColumnWidthChars(col, m_grid->maxTextColWidth(col) + (col < mnColOpen ? 1.5 : 4.0));
    m_grid->setFrozenColumns(mnColOpen - 1);
    m_grid->setRedraw(true);
    m_grid->setActiveCell(mnColOpen, 1);
    m_grid->setFocus();
}

// Fills the grid from the first row again with the bars of the chosen chart or charts. When the
// load is stopped, the rows filled so far stay and remain usable, because the closing steps after
// the loop run in either case.
void frmData::LoadGrid(const QString &dateFrom, const QString &dateTo)
{
    m_loading = true;
    m_grid->setMaxRows(0);
    m_chartIds.clear();
    m_rowEditable.clear();
    // Cleared here because Escape sets it at any time, also with no load running; a leftover true
    // would end this load after its first chart.
    CorvaneGen::gbAbort = false;
    const int32_t itemData = m_chart->entryData(m_chart->currentIndex());
    std::unique_ptr<IRSChart> list;
    if (itemData > 0) {
        const int index = m_chart->currentIndex();
        list = m_facade.GetChartListFromChartID(itemData, index < m_chartCodes.size() ? m_chartCodes[index] : QString());
    } else {
        // Portfolio entries carry their number negated, so an entry of -5 asks for list 5.
        list = m_facade.GetChartList(Variant(-itemData));
    }
    const QDate start = dateOf(dateFrom);
    const QDate end = dateOf(dateTo);
    const clsCVNOptions *options = clsCVNOptions::current();
    const int decimals = options ? options->nPriceDecimalPlaces : 2;
    bool anyEditable = false;
    bool intraday = false;
    const bool showRS = options && options->bShowRSInData;
    int32_t marketAverage = -1;
    QString marketAverageCode;
    int32_t ratioMultiplier = 1000;
    if (showRS) {
        // The fallback is used only when the stored text is empty.
        const auto chartOption = [](const QString &key, const QString &fallback) {
            const QString stored = General::ReadIni(QStringLiteral("ChartOptions"), key);
            return stored.isEmpty() ? fallback : stored;
        };
        marketAverage = int32_t(CorvaneGen::SafeVal(chartOption(QStringLiteral("RSMarketAverage"), QStringLiteral("-1"))));
        marketAverageCode = chartOption(QStringLiteral("RSMarketAverageCode"), QString());
        // Rounds to the nearest whole number instead of cutting off: a value of 1000.6 becomes
        // 1001.
        ratioMultiplier = int32_t(std::nearbyint(
            CorvaneGen::SafeVal(chartOption(QStringLiteral("RatioMultiplier"), QStringLiteral("1000")))));
    }
    int32_t filled = 0;
    const int32_t charts = list ? list->RecordCount() : 0;
    int32_t loaded = 0;
    while (list && !list->IsEOF()) {
        const int32_t chartId = list->GetData(ChartField::SoftId).toInt32();
        const QString code = list->GetData(ChartField::Code).toString();
        std::unique_ptr<IRSChartData> bars = m_facade.GetChartDataNew(
            chartId, code, start.isValid() ? Variant(OleDate::fromDate(start)) : Variant(0.0),
            end.isValid() ? Variant(OleDate::fromDate(end)) : Variant(0.0));
        if (!bars)
            break;
        // A single chart whose data could not be read says why; in a portfolio the others go on.
        if (charts == 1)
            bars->DisplayErrorMessage();
        const bool editable = bars->IsEditable();
        // Opened at the first editable chart and then kept for later charts and later runs. While
        // it is null, SaveRow does nothing.
        if (editable && !m_editable) {
            m_editable = m_facade.GetEditableChartData();
            if (m_editable)
                m_editable->SetIndex(QStringLiteral("nDataDailyID"));
        }
        anyEditable = anyEditable || editable;
        const bool intradayBars = bars->IsIntradayData();
        intraday = intraday || intradayBars;
        std::unique_ptr<IRSChartData> rs;
        if (showRS)
            rs = m_facade.GetRSChartData(chartId, code, marketAverage, marketAverageCode, ratioMultiplier,
                                         start.isValid() ? Variant(OleDate::fromDate(start)) : Variant(),
                                         end.isValid() ? Variant(OleDate::fromDate(end)) : Variant());
        bool stopped = false;
        const QLocale locale;
        PriceGridRows::EachChartRow(
            *bars, rs.get(), chartId, code, list->GetData(ChartField::Name).toString(), start, end, decimals,
            [&](const PriceGridRow &r) {
                // The count runs on across charts, so the second chart's bars follow directly
                // below the first's.
                const int32_t row = ++filled;
                // The grid grows a block at a time: adding rows one by one is slow on long histories.
                if (row > m_grid->MaxRows())
                    m_grid->setMaxRows(m_grid->MaxRows() + kRowBlock);
                m_grid->setText(mnColCode, row, r.code);
                m_grid->setText(mnColName, row, r.name);
                m_grid->setText(mnColDate, row, locale.toString(r.date, QLocale::ShortFormat));
                m_grid->setText(mnColDay, row, locale.dayName(r.date.dayOfWeek(), QLocale::ShortFormat));
                m_grid->setText(mnColTime, row, r.time);
                m_grid->setText(mnColOpen, row, r.open);
                m_grid->setText(mnColHigh, row, r.high);
                m_grid->setText(mnColLow, row, r.low);
                m_grid->setText(mnColClose, row, r.close);
                m_grid->setText(mnColVolume, row, r.volume);
                m_grid->setText(mnColRSValue, row, r.rsValue);
                setRowId(row, r.rowId);
                // The shown date depends on the user's locale, so the real date is stored beside
                // it for SaveRow to use as a key.
                if (QTableWidgetItem *dateItem = m_grid->item(row - 1, mnColDate - 1))
                    dateItem->setData(kDateRole, r.date);
                // Exactly one entry in each list per grid row; skipping one would shift every
                // later row to the wrong chart when it is saved.
                m_chartIds.push_back(chartId);
                m_rowEditable.push_back(editable);
                // The key columns and RS Value are locked in every row. Open to Volume can be
                // edited only where the chart's data source allows it, so one portfolio can mix
                // both kinds of row.
                for (int32_t col = 1; col <= mnMaxCols; ++col)
                    m_grid->setLocked(col, row, col < mnColOpen || col == mnColRSValue || !editable);
                // Intraday histories run long: the window stays live and Escape stops the load.
                if (intradayBars && row % kRowsBetweenMessages == 0) {
                    BusyScope::pumpMessages();
                    // The flag can only have changed while messages were being handled, so it is
                    // read straight after. The callback returns false to end this chart's rows,
                    // and stopped then ends the loop over the charts.
                    stopped = CorvaneGen::gbAbort;
                }
                return !stopped;
            });
        if (stopped)
            break;
        // After the first of four charts this shows 0.25.
        if (charts > 0)
            StatusDisplay::setFraction(float(++loaded) / float(charts));
        BusyScope::pumpMessages();
        if (CorvaneGen::gbAbort)
            break;
        list->MoveNext();
    }
    Q_UNUSED(anyEditable);
    // Removes the unused rest of the last block: 1003 bars leave 1003 rows, not 2000. Every grid
    // row then has its entry in m_chartIds and m_rowEditable.
    m_grid->setMaxRows(filled);
    // One intraday chart is enough to show the Time column for the whole portfolio.
    m_grid->setColumnHidden(mnColTime - 1, !intraday);
    m_grid->setColumnHidden(mnColRSValue - 1, !showRS);
    m_rowChanged = false;
    m_loading = false;
}

// Writes the row's five price and volume cells to the price table under its row id, chart id and
// date. It takes the grid's row number, counted from 1, and relies on the lists LoadGrid built.
void frmData::SaveRow(int32_t nRow)
{
    if (nRow == 0) {
        SetColumnHeadings();
        return;
    }
    if (!m_editable)
        return;
    // Rows of charts from an outside source never reach the own price table.
    if (nRow < 1 || nRow > int32_t(m_rowEditable.size()) || !m_rowEditable[size_t(nRow - 1)]) {
        // The change is dropped as well as not written, so that the next row change or close does
        // not try it again.
        m_rowChanged = false;
        return;
    }
    const QTableWidgetItem *dateItem = m_grid->item(nRow - 1, mnColDate - 1);
    PriceRowKeys keys{rowId(nRow), m_chartIds[size_t(nRow - 1)], dateItem ? dateItem->data(kDateRole).toDate() : QDate()};
    const PriceRowCells cells{m_grid->text(mnColOpen, nRow), m_grid->text(mnColHigh, nRow),
                              m_grid->text(mnColLow, nRow), m_grid->text(mnColClose, nRow),
                              m_grid->text(mnColVolume, nRow)};
    PriceRowEditing::SaveRow(*m_editable, keys, cells);
    // The save may change the id in keys, so it is put back for the row's next save. Storing a
    // different id fires itemChanged, which sets m_rowChanged again; that is why the flag is
    // cleared after it.
    setRowId(nRow, keys.rowId);
    m_rowChanged = false;
}

// Returns 0 when the values pass, otherwise the number of the failed check, which also picks the
// message. The whole row is handed over with the changed column, so a value can be judged against
// its neighbours. With showMessage false only the number is returned and the focus stays where it
// is.
int frmData::ValidateData(int32_t col, int32_t row, bool showMessage)
{
    const PriceRowCells cells{m_grid->text(mnColOpen, row), m_grid->text(mnColHigh, row), m_grid->text(mnColLow, row),
                              m_grid->text(mnColClose, row), m_grid->text(mnColVolume, row)};
    const int failed = PriceRowEditing::CheckValues(priceColumn(col), cells);
    if (failed != 0 && showMessage) {
        QApplication::beep();
        QMessageBox::warning(this, PriceRowEditing::checkTitle(), PriceRowEditing::checkMessage(failed));
        m_grid->setActiveCell(col, row);
        m_grid->setFocus();
    }
    return failed;
}

void frmData::SetPrintingInfo()
{
    m_grid->setPrintMessage(Language::GetString(705, QStringLiteral("Printing Share Prices...")));
    m_grid->setPrintHeader(QStringLiteral("/c/fz\"16\"") + Language::GetString(706, QStringLiteral("Chart Share Prices"))
                           + QStringLiteral("/n"));
    m_grid->setPrintFooter(WindowsShell::gridPrintFooter());
}

// Items 15 to 18 are the same numbers that SetControlsStatus enables and disables; item 14 only
// brings those states up to date.
void frmData::MenuClicked(int32_t menuItem)
{
    switch (menuItem) {
    case 14:
        SetControlsStatus();
        break;
    case 10:
    case 11:
        SetPrintingInfo();
        CorvaneGen::PrintGrid(m_grid, menuItem == 10);
        break;
    case 12:
        SetPrintingInfo();
        CorvaneGen::PrintPreviewGrid(m_grid);
        break;
    case 15:
    case 16: {
        // The text goes to the clipboard before item 15 deletes the cells, since it is read from
        // the grid. Item 16 stops after the copy.
        QApplication::clipboard()->setText(Spread::GridBlockText(m_grid));
        if (menuItem == 15)
            CorvaneGen::GridDelete(m_grid);
        break;
    }
    case 17:
        if (!QApplication::clipboard()->text().isEmpty())
            CorvaneGen::GridPaste(m_grid);
        break;
    case 18:
        CorvaneGen::GridDelete(m_grid);
        break;
    default:
        break;
    }
}

// Deleting and pasting need a place among the values, from Open onwards; copying does not. With
// only Code and Name selected, 16 is enabled but 15, 17 and 18 are not.
void frmData::SetControlsStatus()
{
    const auto enable = [](int32_t item, bool enabled) {
        // The hook may be unset, and the states are then simply not passed on.
        if (WindowsShell::hooks().enableMenuItem)
            WindowsShell::hooks().enableMenuItem(item, enabled);
    };
    const QList<GridBlock> blocks = m_grid->isBlockSelected() ? m_grid->selectedBlocks() : QList<GridBlock>();
    // A block whose first column is -1 counts as reaching the values, whatever its last column is.
    const auto reachesValues = [](const GridBlock &block) { return block.col1 == -1 || block.col2 >= mnColOpen; };
    const bool onValues = blocks.isEmpty() ? m_grid->activeCol() >= mnColOpen
                                           : std::any_of(blocks.begin(), blocks.end(), reachesValues);
    // Items 15 and 16 work on one block at most. With two blocks selected both are disabled, while
    // 17 and 18 need only one of the blocks to reach the values.
    enable(15, blocks.isEmpty() ? m_grid->activeCol() >= mnColOpen
                                : blocks.size() == 1 && reachesValues(blocks.first()));
    enable(16, blocks.size() < 2);
    enable(17, !QApplication::clipboard()->text().isEmpty() && onValues);
    enable(18, m_grid->hasFocus() && !m_grid->isEditMode() && onValues);
}

// Reacts to messages 1, 2, 3 and 6 and answers false to others. An unforced message changes
// nothing and returns true, meaning the reload is still to be done; a forced one reloads the chart
// list and returns false.
bool frmData::RefreshForm(int32_t refreshMessage, bool forceRefresh)
{
    if ((refreshMessage < 1 || refreshMessage > 3) && refreshMessage != 6)
        return false;
    if (!forceRefresh)
        return true;
    const StatusTask reloading(Language::GetString(702, QStringLiteral("Reloading Charts...")));
    // Remembers the entry's number rather than its position, because charts added or removed in
    // the reload can move it. Zero means that nothing was selected.
    const int32_t previous = m_chart->currentIndex() >= 0 ? m_chart->entryData(m_chart->currentIndex()) : 0;
    loadChartSelector();
    if (previous != 0)
        m_chart->setCurrentIndex(m_chart->findEntryData(previous));
    return false;
}

// Handles keys only while no cell editor is open. Returning true keeps the key from the grid.
bool frmData::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid && event->type() == QEvent::KeyPress && !m_grid->isEditMode()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Backspace:
        case Qt::Key_Delete:
            // The flag is set here, but the key still goes on to the grid, which does the actual
            // clearing.
            m_rowChanged = true;
            break;
        case Qt::Key_F2:
            m_grid->editItem(m_grid->currentItem());
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: {
            // Enter moves right, and from the last column to the next row's Open cell.
            const int32_t col = m_grid->activeCol();
            const int32_t row = m_grid->activeRow();
            // In the last column of row 4 Enter goes to Open in row 5. In the last cell of the
            // last row it stays put, and the key is swallowed all the same.
            if (col < mnMaxCols)
                m_grid->setActiveCell(col + 1, row);
            else if (row < m_grid->MaxRows())
                m_grid->setActiveCell(mnColOpen, row + 1);
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Only sets a flag: the load notices it the next time it has handled messages, and the key still
// goes on to the base class.
void frmData::keyPressEvent(QKeyEvent *event)
{
    // Escape stops a long load between charts.
    if (event->key() == Qt::Key_Escape)
        CorvaneGen::gbAbort = true;
    QWidget::keyPressEvent(event);
}

// Saves the pending edit in the same order as Run, then stores what the constructor reads back.
// With no chart selected the chart stored earlier is kept; the dates are stored as the text in the
// boxes.
void frmData::closeEvent(QCloseEvent *event)
{
    m_grid->commitOpenEdit();
    if (m_rowChanged)
        SaveRow(m_grid->activeRow());
    General::WriteFormDefaults(this, kSection, kFormSize);
    if (m_chart->currentIndex() >= 0)
        General::WriteIni(kSection, kChartItemData, QString::number(m_chart->entryData(m_chart->currentIndex())));
    General::WriteIni(kSection, kDateFrom, m_from->currentText());
    General::WriteIni(kSection, kDateTo, m_to->currentText());
    QWidget::closeEvent(event);
}
