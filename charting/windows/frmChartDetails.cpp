/*
 * Shows the charts of one portfolio in an editable grid and writes each edited row back to the
 * charts database. Choosing a portfolio makes LoadGrid walk its chart list, with loadRow merging
 * each chart with its stored Charts row. An edit marks the row as changed and checks the cell, and
 * the row is saved when the user moves to another row, leaves the grid or closes the window. Grid
 * rows and columns count from 1 here, while calls to the Qt table itself count from 0, hence the
 * many "- 1". The three box-setting objects are shared by all rows, so they describe the row last
 * loaded or formatted. While m_loading is set, cell changes are the program's own and do not count
 * as edits.
 */
#include "charting/windows/frmChartDetails.h"

#include "charting/windows/ShellHooks.h"

#include "charting/chart/clsBoxSetting.h"
#include "charting/chart/ui/BoxSettingGrid.h"
#include "charting/core/BusyWork.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Language.h"
#include "charting/core/StatusDisplay.h"
#include "charting/core/General.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/core/ui/TextFit.h"
#include "charting/database/Charts.h"
#include "charting/database/clsCVNOptions.h"
#include "charting/database/ui/DatabaseWindows.h"
#include "charting/database/ui/SearchableComboPicker.h"
#include "charting/datasources/CVNDatabase.h"
#include "charting/datasources/IRSChart.h"
#include "charting/datasources/IRSPortfolio.h"
#include "charting/maintenance/ChartDeletion.h"
#include "charting/maintenance/ChartDetailsStore.h"
#include "charting/maintenance/MaintenanceTexts.h"
#include "platform/grid/SpreadGrid.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetStatement.h"
#include "platform/runtime/BusyScope.h"
#include "platform/searchable/SearchableCombo.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QVariantMap>

#include <algorithm>
#include <optional>

namespace {

const QString kSection = QStringLiteral("ChartDetails");
// Written by closeEvent and read back by the constructor, so the window opens on the portfolio it
// last showed.
const QString kPortfolioID = QStringLiteral("PortfolioID");
const QString kFormSize = QStringLiteral("FormSize");
// The hidden id column is the last one, so its number is also the column count and the upper bound
// of the loops over a row's cells.
constexpr int32_t kColumns = frmChartDetails::colSoftChartID;
// The direct data source of charts kept in the program's own table. Only their code and name can
// be edited; a chart with another source has both locked.
constexpr int32_t kOwnSource = 0;

// One question shared by all windows of this type, made on first use. It is empty until
// setDeleteQuestion fills it, and DeleteCharts then falls back to a message box.
frmChartDetails::DeleteQuestion &deleteQuestion()
{
    static frmChartDetails::DeleteQuestion question;
    return question;
}

// This text and wyckoffText are both written to cells and compared with cell texts later, so the
// two uses must go through the same function to match in every language.
QString defaultText() { return Language::GetString(584, QStringLiteral("(Default)")); }

QString wyckoffText() { return Language::GetString(444, QStringLiteral("Wyckoff")); }

// The Reversal Boxes list: "(Default)", "Wyckoff", then the amounts the other windows offer.
QStringList reversalItems()
{
    QStringList items{defaultText(), wyckoffText()};
    for (int32_t boxes : Charts::ReversalBoxCounts())
        items.append(QString::number(boxes));
    return items;
}

// A stored amount as its cell shows it: Null the program default, 0 "Wyckoff", else the
// number, also one the list does not offer.
QString reversalText(const std::optional<int32_t> &boxes)
{
    if (!boxes)
        return defaultText();
    return *boxes == 0 ? wyckoffText() : QString::number(*boxes);
}

// The inverse of reversalText: "Wyckoff" gives 0 and "3" gives 3, while "(Default)", an empty cell
// or other text that is no whole number gives no value. The Wyckoff test comes first because that
// word would otherwise fail the number conversion and be taken for the default.
std::optional<int32_t> reversalOf(const QString &text)
{
    if (text == wyckoffText())
        return 0;
    bool ok = false;
    const int32_t boxes = text.toInt(&ok);
    return ok ? std::optional<int32_t>(boxes) : std::nullopt;
}

// A Charts row as the box settings read it.
class ChartRowView : public BoxSettingRow
{
public:
    // A column the row does not hold gives an invalid QVariant, not an error.
    QVariant value(const QString &column) const override { return values.value(column); }
    void setValue(const QString &column, const QVariant &value) override { values.insert(column, value); }
    QVariantMap values;
};

// While a portfolio loads, Escape anywhere in the program stops the load after the chart at hand.
class EscapeAborts : public QObject
{
public:
    // The filter sits on the application object, so it sees key presses meant for other windows
    // too. It lasts as long as this object does, which in LoadGrid is from the start of the chart
    // loop to the end of the method.
    EscapeAborts() { QCoreApplication::instance()->installEventFilter(this); }
    ~EscapeAborts() override { QCoreApplication::instance()->removeEventFilter(this); }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent *>(event)->key() != Qt::Key_Escape)
            return false;
        // LoadGrid looks at this flag after each chart. The key press is swallowed, so Escape does
        // nothing else during a load.
        CorvaneGen::gbAbort = true;
        return true;
    }
};

// Null gives an empty cell, which keeps it distinct from a stored 0. Up to 15 significant digits
// are written without trailing zeros: 12.50 reads "12.5" and 1234567 stays "1234567" instead of
// turning into an exponent.
QString numberText(const QVariant &value)
{
    return value.isValid() && !value.isNull() ? QString::number(value.toDouble(), 'g', 15) : QString();
}

} // namespace

// The order matters. The store needs the database, SetupGrid needs the box settings for its paper
// lists, and LoadGrid needs the grid and a chosen portfolio. The signals are connected after the
// first load, so filling the grid does not reach the edit handlers.
frmChartDetails::frmChartDetails(CVNDatabase &facade, const QString &databasePath, QWidget *parent)
    : QWidget(parent), m_facade(facade), m_db(std::make_unique<JetDatabase>())
{
    setObjectName(QStringLiteral("frmChartDetails"));
    setWindowTitle(Language::GetString(80, QStringLiteral("Chart Details")));
    const StatusTask loading(Language::GetString(653, QStringLiteral("Loading Chart Details...")));
    resize(700, 450);
    General::ReadFormDefaults(this, kSection, kFormSize);
    auto *layout = new QVBoxLayout(this);
    auto *strip = new QHBoxLayout;
    auto *label = new QLabel(Language::GetString(79, QStringLiteral("&Portfolio:")), this);
    m_category = new SearchableCombo(this);
    m_category->setSorted(true);
    label->setBuddy(m_category);
    strip->addWidget(label);
    strip->addWidget(m_category, 1);
    layout->addLayout(strip);
    m_grid = new SpreadGrid(this);
    layout->addWidget(m_grid, 1);

    m_db->open(databasePath);
    m_store = std::make_unique<ChartDetailsStore>(*m_db);
    m_boxSetting = std::make_unique<clsBoxSetting>();
    m_rsBoxSetting = std::make_unique<clsBoxSetting>();
    m_rs2BoxSetting = std::make_unique<clsBoxSetting>();
    // The three objects differ in which setting they stand for: the chart's own, its relative
    // strength and its second relative strength. boxSettingOf maps the grid columns to them in the
    // same way.
    m_boxSetting->InitialiseWithoutInterface(clsBoxSetting::Primary, false);
    m_rsBoxSetting->InitialiseWithoutInterface(clsBoxSetting::RelativeStrength, false);
    m_rs2BoxSetting->InitialiseWithoutInterface(clsBoxSetting::RelativeStrength2, false);

    SearchableComboPicker picker(m_category);
    Charts::LoadCategoryCombo(picker, false, false);
    m_category->setNoMatchMessage(
        Language::GetString(638, QStringLiteral("The portfolio you have specified does not exist. Please specify"
                                                " another portfolio.")),
        Language::GetString(639, QStringLiteral("Invalid Portfolio")));
    SetupGrid();

    const QString stored = General::ReadIni(kSection, kPortfolioID);
    // Without a stored portfolio the entry with id 1 is sought. If the id sought is no longer in
    // the list, the first entry is taken; with an empty list the index stays -1 and LoadGrid
    // leaves the grid empty.
    int index = m_category->findEntryData(stored.isEmpty() ? 1 : stored.toInt());
    if (index < 0 && m_category->count() > 0)
        index = 0;
    m_ignoreListEvents = true;
    m_category->setCurrentIndex(index);
    m_ignoreListEvents = false;
    LoadGrid();

    connect(m_category, &SearchableCombo::itemSelected, this, [this](int) {
        if (m_ignoreListEvents || m_category->currentIndex() < 0)
            return;
        // Never inside other work: the grid follows the choice once that has ended.
        BusyScope::whenIdle(this, [this] {
            const BusyWork work(this);
            const StatusTask loading(Language::GetString(655, QStringLiteral("Loading Charts...")));
            BusyScope::pumpMessages();
            LoadGrid();
        });
    });
    // Qt reports rows from 0 and gives -1 when there was no current cell. Adding 1 turns that into
    // row 0, which leaveCell ignores.
    connect(m_grid, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int previousRow, int) { leaveCell(row + 1, previousRow + 1); });
    // Qt sends this signal for changes made by code as well, text and colour alike. Without the
    // m_loading test, loading or saving a row would mark it as edited and start the cell checks
    // again.
    connect(m_grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (m_loading)
            return;
        m_rowChanged = true;
        ValidateCell(item->column() + 1, item->row() + 1);
    });
    // The filter catches the grid losing the focus, the space bar and F2.
    m_grid->installEventFilter(this);
    // A right click offers the main window's Edit menu with its items brought up to date.
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        SetControlsStatus();
        if (WindowsShell::hooks().editMenu) {
            if (QMenu *menu = WindowsShell::hooks().editMenu())
                menu->popup(m_grid->viewport()->mapToGlobal(at));
        }
    });
}

// Defined here, where the types held by the window's unique_ptr members are complete.
frmChartDetails::~frmChartDetails() = default;

// Replaces the question for all windows of this type. An empty function brings the message box
// back.
void frmChartDetails::setDeleteQuestion(DeleteQuestion question)
{
    deleteQuestion() = std::move(question);
}

// Sets up columns only; the rows come from LoadGrid. The box-setting columns are missing from the
// table of kinds because SetGridPaperLists gives them theirs. The headings come last, since they
// may widen a column beyond the width set here.
void frmChartDetails::SetupGrid()
{
    m_grid->setMaxCols(kColumns);
    const struct { int32_t col; double width; } widths[] = {
        {colCode, 6}, {colName, 19}, {colSource, 10}, {colChartID, 8}, {colBoxSetting, 14},
        {colReversalBoxes, 14}, {colRSBoxSetting, 14}, {colRSMarketAverage, 16}, {colRSRatioMultiplier, 12},
        {colRS2BoxSetting, 14}, {colRS2MarketAverage, 16}, {colRS2RatioMultiplier, 12},
        {colBullishPWeighting, 14}, {colDataOffset, 14}, {colNotes, 40}};
    for (const auto &w : widths)
        m_grid->setColumnWidthChars(w.col, w.width);
    const struct { int32_t col; CellKind kind; } kinds[] = {
        // Codes hold neither spaces nor commas.
        {colCode, CellKind::text(20, QStringLiteral(" ,"))}, {colName, CellKind::text(70)},
        {colSource, CellKind::text(20)}, {colChartID, CellKind::text(12)},
        {colReversalBoxes, CellKind::list(reversalItems(), false)},
        {colRSMarketAverage, CellKind::wholeNumber(0, 1000000)}, {colRSRatioMultiplier, CellKind::wholeNumber(0, 1000000)},
        {colRS2MarketAverage, CellKind::wholeNumber(0, 1000000)}, {colRS2RatioMultiplier, CellKind::wholeNumber(0, 1000000)},
        {colBullishPWeighting, CellKind::number(0, 100, 4)}, {colDataOffset, CellKind::number(0, 1000000, 2)},
        {colNotes, CellKind::text(20000)}};
    for (const auto &k : kinds)
        m_grid->setColumnKind(k.col, k.kind);
    SetGridPaperLists();
    // The id is hidden but needed: sorting moves rows away from their order in the chart list, and
    // this cell still tells which chart a row belongs to.
    m_grid->setColumnHidden(colSoftChartID - 1, true);
    SetupColumnHeadings();
}

// The list text holds its items separated by tabs. RefreshForm calls this again for messages 1 and
// 4, so the offered settings can change while the window is open.
void frmChartDetails::SetGridPaperLists()
{
    for (int32_t col : {int32_t(colBoxSetting), int32_t(colRSBoxSetting), int32_t(colRS2BoxSetting)})
        m_grid->setColumnKind(col, CellKind::list(BoxSettingGrid::GetGridList(*boxSettingOf(col)).split(u'\t'), true));
}

void frmChartDetails::SetupColumnHeadings()
{
    const struct { int32_t col; int id; const char16_t *english; } headings[] = {
        {colCode, 481, u"Code"}, {colName, 482, u"Name"}, {colSource, 648, u"Source"},
        {colChartID, 1308, u"Chart ID"}, {colBoxSetting, 650, u"Box Setting"},
        {colReversalBoxes, 652, u"Reversal Boxes"}, {colRSBoxSetting, 651, u"RS Box Setting"},
        {colRSMarketAverage, 1306, u"RS Market Average Chart ID"}, {colRSRatioMultiplier, 1153, u"RS Ratio Multiplier"},
        {colRS2BoxSetting, 1196, u"RS2 Box Setting"}, {colRS2MarketAverage, 1307, u"RS2 Market Average Chart ID"},
        {colRS2RatioMultiplier, 1197, u"RS2 Ratio Multiplier"},
        {colBullishPWeighting, 1145, u"Bullish % Weighting (%)"}, {colDataOffset, 1326, u"Data Offset"},
        {colNotes, 649, u"Notes"}};
    for (const auto &h : headings)
        m_grid->setText(h.col, 0, Language::GetString(h.id, QString::fromUtf16(h.english)));
    // The hidden id column's heading is not translated.
    m_grid->setText(colSoftChartID, 0, QStringLiteral("Chart ID"));
    // A heading wider than its column's design width widens the column: it reads whole.
    for (int32_t col = 1; col <= kColumns; ++col)
        General::WidenColumnToText(m_grid, col, false);
}

// Gives null for a column that holds no box setting, and FormatCell and ValidateCell use that as
// their test for such a column. The window keeps ownership of the object.
clsBoxSetting *frmChartDetails::boxSettingOf(int32_t col) const
{
    switch (col) {
    case colBoxSetting:
        return m_boxSetting.get();
    case colRSBoxSetting:
        return m_rsBoxSetting.get();
    case colRS2BoxSetting:
        return m_rs2BoxSetting.get();
    default:
        return nullptr;
    }
}

// Replaces the grid's content with the charts of the selected portfolio. Escape ends the loop
// early, and the charts read so far stay in the grid, sorted and editable.
void frmChartDetails::LoadGrid()
{
    // The store was given a plain pointer to the previous chart list. It is taken away before
    // m_chartList is replaced below, or the store would be left pointing at a list that no longer
    // exists.
    m_store->startLoad(nullptr, 0);
    // Clears an abort left over from earlier work, which would otherwise end this load after its
    // first chart.
    CorvaneGen::gbAbort = false;
    if (m_category->currentIndex() < 0)
        return;
    // A close of the window meanwhile stops the load at the next chart and then closes it.
    const BusyWork work(this);
    General::FormBusy(this, true);
    m_loading = true;
    m_grid->setRedraw(false);
    m_grid->setMaxRows(0);
    const int32_t portfolioId = m_category->entryData(m_category->currentIndex());

    // Stays 0 unless the portfolio is found, is a hard record and has a value in field 3 or field
    // 4. A 0 hides the weighting column and makes loadRow skip the weighting query.
    m_weightingPortfolioId = 0;
    if (std::unique_ptr<IRSPortfolio> portfolios = m_facade.GetPortfolioList()) {
        if (portfolios->Find(QStringLiteral("="), Variant(portfolioId)) && portfolios->IsHardRecord()
            && (!portfolios->GetData(3).isMissing() || !portfolios->GetData(4).isMissing()))
            m_weightingPortfolioId = portfolios->GetData(1).toInt32();
    }
    m_grid->setColumnHidden(colBullishPWeighting - 1, m_weightingPortfolioId == 0);

    m_chartList = m_facade.GetChartList(Variant(portfolioId));
    const EscapeAborts escape;
    int32_t row = 0;
    while (m_chartList && !m_chartList->IsEOF()) {
        ++row;
        // Rows are added 100 at a time rather than one by one. For 250 charts the grid grows to
        // 100, 200 and 300 rows, and the setMaxRows after the loop cuts it back to 250.
        if (row > m_grid->MaxRows())
            m_grid->setMaxRows(m_grid->MaxRows() + 100);
        loadRow(row);
        StatusDisplay::setFraction(m_chartList->GetStatus());
        // Lets pending key presses through, so that Escape can reach the filter above. The flag is
        // tested after a row has been filled completely, so an aborted load leaves no half-filled
        // row.
        BusyScope::pumpMessages();
        if (CorvaneGen::gbAbort)
            break;
        m_chartList->MoveNext();
    }
    m_grid->setMaxRows(row);
    const clsCVNOptions *options = clsCVNOptions::current();
    // Sorts by name when the search field option is 2, and by code otherwise or when there are no
    // options.
    const int32_t sortColumn = options && options->nChartSearchField == 2 ? colName : colCode;
    m_grid->sortItems(sortColumn - 1, Qt::AscendingOrder);
    // Codes and source names are short and read whole: their columns take the widest one.
    General::WidenColumnToText(m_grid, colCode, true);
    General::WidenColumnToText(m_grid, colSource, true);
    // The store gets the new list and the weighting portfolio only now that the loop has finished
    // moving through the list.
    m_store->startLoad(m_chartList.get(), m_weightingPortfolioId);
    m_grid->setRedraw(true);
    m_loading = false;
    m_rowChanged = false;
    General::FormBusy(this, false);
}

// Fills one grid row from the chart the list stands on. The list's values are written first and
// the stored Charts row, if there is one, then adds to or replaces them. A chart without a stored
// row shows default settings and an empty chart id.
void frmChartDetails::loadRow(int32_t row)
{
    IRSChart &list = *m_chartList;
    m_grid->setText(colName, row, list.GetData(ChartField::Name).toString());
    m_grid->setText(colCode, row, list.GetData(ChartField::Code).toString());
    m_grid->setText(colSource, row, list.GetData(ChartField::SourceName).toString());
    m_grid->setText(colSoftChartID, row, list.GetData(ChartField::SoftId).toString());
    const bool own = list.DirectDataSource() == kOwnSource;
    // These objects still hold the previous row's settings. Without clearing them, a chart with no
    // stored row would show those of the chart before it.
    m_boxSetting->ClearData();
    m_rsBoxSetting->ClearData();
    m_rs2BoxSetting->ClearData();
    std::optional<int32_t> reversal;
    QString notes;
    if (list.IsHardRecord()) {
        const int32_t hardId = list.GetData(ChartField::HardId).toInt32();
        JetStatement seek(*m_db, u"SELECT * FROM Charts WHERE nChartID = ?");
        seek.bindAll({hardId});
        if (seek.next()) {
            ChartRowView view;
            for (int i = 0; i < seek.columnCount(); ++i)
                view.values.insert(seek.columnName(i), seek.column(i));
            // For the program's own charts the stored name and code win over the list's. For
            // others the texts from the list stay.
            if (own) {
                m_grid->setText(colName, row, view.values.value(QStringLiteral("sChartName")).toString());
                m_grid->setText(colCode, row, view.values.value(QStringLiteral("sCode")).toString());
            }
            m_boxSetting->LoadValue(view);
            m_rsBoxSetting->LoadValue(view);
            m_rs2BoxSetting->LoadValue(view);
            const QVariant stored = view.values.value(QStringLiteral("nReversalBoxes"));
            // The null test must come before the conversion: toInt would turn null into 0, which
            // means "Wyckoff" and not the default.
            if (stored.isValid() && !stored.isNull())
                reversal = stored.toInt();
            notes = view.values.value(QStringLiteral("sNotes")).toString();
            if (m_weightingPortfolioId != 0) {
                JetStatement weighting(*m_db, u"SELECT sngWeighting FROM BullishPercentWeightings"
                                              u" WHERE nPortfolioID = ? AND nChartID = ?");
                weighting.bindAll({m_weightingPortfolioId, hardId});
                // The weighting is stored as a fraction and shown as a percentage with four
                // decimals: 0.125 reads "12.5000". A missing or null weighting leaves the cell
                // empty.
                if (weighting.next() && !weighting.isNull(0))
                    m_grid->setText(colBullishPWeighting, row,
                                    QString::number(weighting.columnDouble(0) * 100.0, 'f', 4));
            }
            m_grid->setText(colChartID, row, numberText(view.values.value(QStringLiteral("nChartID"))));
            m_grid->setText(colRSMarketAverage, row, numberText(view.values.value(QStringLiteral("nRSMarketAverage"))));
            m_grid->setText(colRSRatioMultiplier, row,
                            numberText(view.values.value(QStringLiteral("nRSRatioMultiplier"))));
            m_grid->setText(colRS2MarketAverage, row, numberText(view.values.value(QStringLiteral("nRS2MarketAverage"))));
            m_grid->setText(colRS2RatioMultiplier, row,
                            numberText(view.values.value(QStringLiteral("nRS2RatioMultiplier"))));
            m_grid->setText(colDataOffset, row, numberText(view.values.value(QStringLiteral("dblDataOffset"))));
        }
    }
    for (int32_t col : {int32_t(colBoxSetting), int32_t(colRSBoxSetting), int32_t(colRS2BoxSetting)}) {
        const clsBoxSetting *setting = boxSettingOf(col);
        int32_t paper = 0, value = 0, log = 0;
        setting->GetRawSettings(paper, value, log);
        // Three raw values of zero mean that nothing is set, which reads "(Default)".
        m_grid->setText(col, row, paper == 0 && value == 0 && log == 0 ? defaultText() : setting->Text());
    }
    m_grid->setText(colReversalBoxes, row, reversalText(reversal));
    m_grid->setText(colNotes, row, notes);
    // Source and both id columns are locked in each row, code and name only for charts from
    // another source. DeleteCharts relies on the code cell's lock to tell which charts may be
    // deleted.
    for (int32_t col = 1; col <= kColumns; ++col)
        m_grid->setLocked(col, row, col == colSource || col == colChartID || col == colSoftChartID
                                        || (!own && (col == colCode || col == colName)));
    colourRow(row, false);
}

// Brings one cell into its standard form. A box setting is parsed and written back as the
// setting's own text, and an empty reversal or source cell gets its default. Two things matter to
// callers: the box-setting object is left holding this cell's value, which SaveRow uses, and the
// cell is written to, so m_loading must be set or the write counts as an edit.
void frmChartDetails::FormatCell(int32_t col, int32_t row)
{
    if (clsBoxSetting *setting = boxSettingOf(col)) {
        const QString text = m_grid->text(col, row).trimmed();
        if (text.isEmpty() || text.compare(defaultText(), Qt::CaseInsensitive) == 0)
            setting->ClearData();
        else
            setting->SetValue(text, false);
        int32_t paper = 0, value = 0, log = 0;
        setting->GetRawSettings(paper, value, log);
        m_grid->setText(col, row, paper == 0 && value == 0 && log == 0 ? defaultText() : setting->Text());
    } else if (col == colReversalBoxes) {
        if (m_grid->text(col, row).isEmpty())
            m_grid->setText(col, row, defaultText());
    } else if (col == colSource) {
        if (m_grid->text(col, row).isEmpty())
            m_grid->setText(col, row, Language::GetString(654, QStringLiteral("CorvaneApp")));
    }
}

// Dark red marks a row the store refused to save. Changing a cell's colour also sends itemChanged,
// so m_loading must be set here too. Cells without an item are skipped.
void frmChartDetails::colourRow(int32_t row, bool refused)
{
    // The window is busy (disabled) while it loads: the text takes the active colour all the same.
    const QColor colour = refused ? QColor(128, 0, 0) : palette().color(QPalette::Active, QPalette::ButtonText);
    for (int32_t col = 1; col <= kColumns; ++col) {
        if (QTableWidgetItem *item = m_grid->item(row - 1, col - 1))
            item->setForeground(colour);
    }
}

// The refusal is read back from the text colour of the code cell, so the colour here must stay the
// same as the one in colourRow. A row without a code item counts as not refused.
bool frmChartDetails::rowRefused(int32_t row) const
{
    const QTableWidgetItem *item = m_grid->item(row - 1, colCode - 1);
    return item && item->foreground().color() == QColor(128, 0, 0);
}

// Formats a row, collects its cells and hands them to the store, then shows the outcome by the
// row's colour. Row 0 is the heading row, for which the headings are written anew; other numbers
// outside the grid are ignored.
void frmChartDetails::SaveRow(int32_t nRow)
{
    if (nRow == 0) {
        SetupColumnHeadings();
        return;
    }
    if (nRow < 0 || nRow > m_grid->MaxRows())
        return;
    const bool wasLoading = m_loading;
    m_loading = true;   // our own writes are no edits
    // Must run before the row is collected: it parses this row's three box-setting cells into the
    // shared objects that the collected row points to.
    for (int32_t col = 1; col <= kColumns; ++col)
        FormatCell(col, nRow);

    ChartDetailsRow row;
    row.softChartId = m_grid->text(colSoftChartID, nRow);
    row.codeLocked = m_grid->isLocked(colCode, nRow);
    row.nameLocked = m_grid->isLocked(colName, nRow);
    const QString code = m_grid->text(colCode, nRow);
    const QString name = m_grid->text(colName, nRow);
    // An empty cell leaves the code unset instead of passing an empty text; the name below is
    // treated alike.
    if (!code.isEmpty())
        row.code = code;
    if (!name.isEmpty())
        row.name = name;
    row.reversalBoxes = reversalOf(m_grid->text(colReversalBoxes, nRow));
    row.boxSetting = m_boxSetting.get();
    row.rsBoxSetting = m_rsBoxSetting.get();
    row.rs2BoxSetting = m_rs2BoxSetting.get();
    // The box-setting objects hold the last cell each formatted: this row's.
    row.rsMarketAverage = m_grid->text(colRSMarketAverage, nRow);
    row.rsRatioMultiplier = m_grid->text(colRSRatioMultiplier, nRow);
    row.rs2MarketAverage = m_grid->text(colRS2MarketAverage, nRow);
    row.rs2RatioMultiplier = m_grid->text(colRS2RatioMultiplier, nRow);
    row.bullishPWeighting = m_grid->text(colBullishPWeighting, nRow);
    row.dataOffset = m_grid->text(colDataOffset, nRow);
    row.notes = m_grid->text(colNotes, nRow);

    const ChartDetailsStore::SaveOutcome outcome = m_store->AttemptSaveRow(row);
    colourRow(nRow, outcome == ChartDetailsStore::SaveOutcome::Refused);
    if (outcome == ChartDetailsStore::SaveOutcome::Saved) {
        // The id is taken back from the saved row into the hidden cell, so that a later save or
        // deletion of this row names the stored chart.
        m_grid->setText(colSoftChartID, nRow, row.softChartId);
        DatabaseWindows::RefreshForms(DatabaseWindows::kRefreshCharts, this);
    }
    // Puts back the earlier value instead of false, so that a save made within other guarded work
    // does not end that guard.
    m_loading = wasLoading;
}

// Checks the cell just edited. A missing or duplicate code and a duplicate name bring a warning,
// but the typed text stays in the cell. Box-setting and reversal cells are put into standard form
// without a message, and other columns are left alone.
void frmChartDetails::ValidateCell(int32_t col, int32_t row)
{
    ChartDetailsRow cells;
    cells.softChartId = m_grid->text(colSoftChartID, row);
    const QString code = m_grid->text(colCode, row);
    const QString name = m_grid->text(colName, row);
    if (!code.isEmpty())
        cells.code = code;
    if (!name.isEmpty())
        cells.name = name;
    int text = 0, title = 0;
    const char16_t *english = nullptr;
    const char16_t *englishTitle = nullptr;
    if (col == colCode) {
        switch (m_store->ValidateCode(cells)) {
        case ChartDetailsStore::CodeCheck::Missing:
            text = 658, title = 659;
            english = u"The chart code must be specified.";
            englishTitle = u"No Chart Code";
            break;
        case ChartDetailsStore::CodeCheck::Duplicate:
            text = 656, title = 657;
            english = u"The chart code you have entered already exists. You must specify a unique chart code.";
            englishTitle = u"Invalid Chart Code";
            break;
        case ChartDetailsStore::CodeCheck::Valid:
            break;
        }
    } else if (col == colName) {
        if (!m_store->ValidateName(cells)) {
            text = 660, title = 661;
            english = u"The chart name you have entered already exists. You must specify a unique chart name.";
            englishTitle = u"Invalid Chart Name";
        }
    } else if (boxSettingOf(col) || col == colReversalBoxes) {
        const bool wasLoading = m_loading;
        m_loading = true;
        FormatCell(col, row);
        m_loading = wasLoading;
    }
    // A text number of 0 means that no check found anything to report.
    if (text != 0) {
        QMessageBox::warning(this, Language::GetString(title, QString::fromUtf16(englishTitle)),
                             Language::GetString(text, QString::fromUtf16(english)));
        m_grid->setFocus();
    }
}

// Brings the Edit menu up to date with the selection; the item numbers are those MenuClicked
// handles. With one block in the code column and another in the name column, cut (15) and copy
// (16) are off because they take a single block, while delete (18) is on because not all blocks
// lie in the code column alone.
void frmChartDetails::SetControlsStatus()
{
    const auto enable = [](int32_t item, bool enabled) {
        // The hook may be unset, in which case the menu is left as it is.
        if (WindowsShell::hooks().enableMenuItem)
            WindowsShell::hooks().enableMenuItem(item, enabled);
    };
    const QList<GridBlock> blocks = m_grid->isBlockSelected() ? m_grid->selectedBlocks() : QList<GridBlock>();
    const auto codeOnly = [](const GridBlock &block) { return block.col1 == colCode && block.col2 == colCode; };
    const bool activeInCode = m_grid->activeCol() == colCode;
    enable(17, !QApplication::clipboard()->text().isEmpty());
    enable(16, blocks.size() <= 1);
    enable(15, blocks.isEmpty() ? !activeInCode : blocks.size() == 1 && !codeOnly(blocks.first()));
    bool deletable = false;
    if (!m_grid->isEditMode())
        deletable = blocks.isEmpty() ? !activeInCode : !std::all_of(blocks.begin(), blocks.end(), codeOnly);
    enable(18, deletable);
    enable(20, true);
}

// A space typed in the name column switches the selection of the whole active row on or off.
// Elsewhere, or while a cell is being edited, it returns false and the key goes its normal way.
bool frmChartDetails::SelectRow(const QString &typed)
{
    if (typed != u" "_qs || m_grid->activeCol() != colName || m_grid->isEditMode())
        return false;
    const int32_t row = m_grid->activeRow();
    const QTableWidgetSelectionRange whole(row - 1, 0, row - 1, m_grid->columnCount() - 1);
    bool deselected = false;
    for (const QTableWidgetSelectionRange &range : m_grid->selectedRanges()) {
        // Only a range that covers just the active row is taken off. If it spanned all columns,
        // the row ends up deselected; if it covered a few cells, the whole row is selected in its
        // place. A range over several rows is left alone and the active row is selected in
        // addition.
        if (range.topRow() == row - 1 && range.bottomRow() == row - 1) {
            m_grid->setRangeSelected(range, false);
            deselected = range.leftColumn() == 0 && range.rightColumn() == m_grid->columnCount() - 1;
            break;
        }
    }
    if (!deselected)
        m_grid->setRangeSelected(whole, true);
    return true;   // the space never reaches the cell
}

// Saves a changed row once the current cell moves to another row. Moving within the row saves
// nothing, so several cells of a chart can be edited before the store sees them.
void frmChartDetails::leaveCell(int32_t row, int32_t previousRow)
{
    if (row == previousRow || previousRow < 1 || !m_rowChanged)
        return;
    SaveRow(previousRow);
    m_rowChanged = false;
}

void frmChartDetails::CheckSave()
{
    // Has to come first: text still in an open editor is not yet in its cell. Committing it sends
    // itemChanged, which sets the m_rowChanged tested next.
    m_grid->commitOpenEdit();
    if (m_rowChanged) {
        SaveRow(m_grid->activeRow());
        m_rowChanged = false;
    }
}

// Adds empty rows that get a chart only when they are saved. Until then their hidden id is empty,
// so DeleteCharts passes over them. m_loading covers the formatting, so that default texts do not
// count as edits.
void frmChartDetails::MenuEditInsertCharts()
{
    const QList<GridBlock> blocks = m_grid->selectedBlocks();
    m_loading = true;
    // A first column of -1 stands for a selection of whole rows. As many rows are then inserted
    // above the block as it holds: with rows 3 to 5 selected, three new rows take the numbers 3 to
    // 5 and the selected ones move to 6 to 8.
    if (m_grid->isBlockSelected() && !blocks.isEmpty() && blocks.first().col1 == -1) {
        const GridBlock block = blocks.first();
        for (int32_t row = block.row1; row <= block.row2; ++row) {
            // Each insertion goes to the same place and pushes the earlier ones down, so the
            // newest row is at block.row1 each time and is the one to format.
            m_grid->insertRow(block.row1 - 1);
            for (int32_t col = 1; col <= kColumns; ++col)
                FormatCell(col, block.row1);
        }
        m_loading = false;
        return;
    }
    const int32_t row = m_grid->MaxRows() + 1;
    m_grid->setMaxRows(row);
    for (int32_t col = 1; col <= kColumns; ++col)
        FormatCell(col, row);
    // Reset before the editor opens, so that the code typed there counts as an edit.
    m_loading = false;
    m_grid->setActiveCell(colCode, row);
    m_grid->setFocus();
    // The new chart's code is typed at once.
    m_grid->edit(m_grid->model()->index(row - 1, colCode - 1));
}

// Works out which rows may go, asks the user, then deletes the charts from the database and their
// rows from the grid. A refusal or an empty plan changes no data, but the active cell still moves
// to the plan's return row.
void frmChartDetails::DeleteCharts()
{
    General::FormBusy(this, true);
    // Only a chart whose code is unlocked, thus one of the program's own, and that already has an
    // id can be deleted.
    const auto qualifies = [this](int32_t row) {
        return !m_grid->isLocked(colCode, row) && !m_grid->text(colSoftChartID, row).isEmpty();
    };
    QList<GridRowBlock> blocks;
    if (m_grid->isBlockSelected()) {
        for (const GridBlock &block : m_grid->selectedBlocks())
            blocks.append(GridRowBlock{block.row1, block.row2});
    }
    const ChartDeletionPlan plan =
        ChartDeletion::PlanDeletion(m_grid->MaxRows(), blocks, m_grid->activeRow(), qualifies);
    General::FormBusy(this, false);

    bool yes = false;
    if (plan.count() > 0) {
        yes = deleteQuestion() ? deleteQuestion()(this, int32_t(plan.count()))
                               : QMessageBox::question(this, Language::GetString(642, QStringLiteral("Delete Charts")),
                                                       MaintenanceTexts::message(
                                                           641, QStringLiteral("Are you sure you want to delete the"
                                                                               " [!Count] selected chart(s)?"),
                                                           {QString::number(plan.count())}))
                == QMessageBox::Yes;
    } else {
        QMessageBox::information(this, Language::GetString(644, QStringLiteral("No Charts Selected")),
                                 Language::GetString(643, QStringLiteral(
                                     "You have not selected any charts to delete or the chart(s) you have selected"
                                     " cannot be deleted because they come from an external source.")));
    }
    if (yes) {
        // Held in an optional so that the status text can be ended by reset before the warning
        // below opens, and not only at the end of the block.
        std::optional<StatusTask> deleting(std::in_place, Language::GetString(645, QStringLiteral("Deleting Chart(s)...")));
        m_grid->setRedraw(false);
        int32_t done = 0;
        int32_t kept = 0;
        // The plan's row numbers date from before the first removal. Removing row 3 turns row 5
        // into row 4, so this loop depends on the plan naming higher rows before lower ones.
        for (int32_t row : plan.rows) {
            const int64_t chartId = m_grid->text(colSoftChartID, row).toLongLong();
            // A chart that could not be deleted keeps its row, so the grid shows what is stored.
            if (ChartDeletion::DeleteChartFromDatabase(*m_db, chartId) == ChartDeletion::Outcome::Failed)
                ++kept;
            else
                m_grid->removeRow(row - 1);
            // Kept rows count as done as well, so the fraction reaches 1 after the last row: the
            // first of four gives 0.25.
            StatusDisplay::setFraction(float(++done) / float(plan.count()));
        }
        DatabaseWindows::RefreshForms(DatabaseWindows::kRefreshCharts, this);
        m_grid->clearSelection();
        m_grid->setRedraw(true);
        // The rows have moved, so a mark from an earlier edit must not make the next move save a
        // different chart.
        m_rowChanged = false;
        deleting.reset();
        if (kept > 0)
            QMessageBox::warning(this, Language::GetString(642, QStringLiteral("Delete Charts")),
                                 MaintenanceTexts::message(9926, QStringLiteral("The chart(s) of [!Count] row(s) could not"
                                                                                " be deleted. Those rows have been kept."),
                                                           {QString::number(kept)}));
    }
    m_grid->setActiveCell(colCode, plan.returnRow);
    m_grid->setFocus();
}

// Has to run before each print or preview, since the header names the portfolio selected at that
// moment.
void frmChartDetails::SetPrintingInfo()
{
    m_grid->setPrintMessage(Language::GetString(646, QStringLiteral("Printing Chart Details...")));
    m_grid->setPrintHeader(QStringLiteral("/c/fz\"16\"") + Language::GetString(80, QStringLiteral("Chart Details"))
                           + QStringLiteral(", ") + m_category->currentText() + QStringLiteral("/n"));
    m_grid->setPrintFooter(WindowsShell::gridPrintFooter());
}

// Carries out a command of the main window's menu by its number. Numbers without a case here are
// ignored.
void frmChartDetails::MenuClicked(int32_t menuItem)
{
    switch (menuItem) {
    case 10:
    case 11:
        SetPrintingInfo();
        CorvaneGen::PrintGrid(m_grid, menuItem == 10);
        break;
    case 12:
        SetPrintingInfo();
        CorvaneGen::PrintPreviewGrid(m_grid);
        break;
    case 14:
        SetControlsStatus();
        break;
    case 16:
    case 15: {
        // Cut and copy share this step. The text has to reach the clipboard before GridDelete
        // empties the cells, or a cut would lose it.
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
        m_grid->setRedraw(false);
        CorvaneGen::GridDelete(m_grid);
        m_grid->setRedraw(true);
        break;
    case 19:
        MenuEditInsertCharts();
        break;
    case 20:
        DeleteCharts();
        break;
    default:
        break;
    }
}

// Message 1 renews everything, 2 the portfolio list, 3 the charts, and 4 the paper lists and the
// charts. The paper lists are renewed at once; the rest waits unless forceRefresh is set, and the
// result true tells the caller that something is still to be done. Message 4 without force thus
// renews the paper lists, leaves the charts and returns true.
bool frmChartDetails::RefreshForm(int32_t refreshMessage, bool forceRefresh)
{
    bool postponed = false;
    if (refreshMessage == 1 || refreshMessage == 4)
        SetGridPaperLists();
    if (refreshMessage == 1 || refreshMessage == 2) {
        if (forceRefresh) {
            // Refilling the list can change its selection. The flag keeps that from starting a
            // load of its own; for message 1 the charts are loaded once, further below.
            m_ignoreListEvents = true;
            SearchableComboPicker picker(m_category);
            Charts::LoadCategoryCombo(picker, false, false);
            m_ignoreListEvents = false;
        } else {
            postponed = true;
        }
    }
    if (refreshMessage == 1 || refreshMessage == 3 || refreshMessage == 4) {
        if (forceRefresh)
            LoadGrid();
        else
            postponed = true;
    }
    return postponed;
}

void frmChartDetails::closeEvent(QCloseEvent *event)
{
    // Saves an edit still open before the window goes, while the grid and the store are there to
    // take it.
    CheckSave();
    General::WriteFormDefaults(this, kSection, kFormSize);
    // With no portfolio selected the id stored earlier is kept.
    if (m_category->currentIndex() >= 0)
        General::WriteIni(kSection, kPortfolioID, QString::number(m_category->entryData(m_category->currentIndex())));
    QWidget::closeEvent(event);
}

// Sees events sent to the grid before the grid does. Returning true stops the key there: a space
// that SelectRow used does not change a cell, and F2 opens the editor without reaching the grid as
// well.
bool frmChartDetails::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid) {
        // The grid's own cell editor taking the focus is no leaving of the grid.
        if (event->type() == QEvent::FocusOut && !m_grid->isAncestorOf(QApplication::focusWidget()))
            CheckSave();
        if (event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            if (SelectRow(key->text()))
                return true;
            if (key->key() == Qt::Key_F2 && !m_grid->isEditMode()) {
                m_grid->editItem(m_grid->currentItem());
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
