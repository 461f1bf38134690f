/*
 * Shows portfolios in an editable grid on one tab and, on the other, two lists between which
 * charts and linked portfolios move into or out of a chosen portfolio. A cell is checked as it
 * changes, and its row goes to the row store when the user moves to another row, changes tab,
 * deletes or closes. Moves between the lists are passed to the membership object entry by entry,
 * with no separate save. Flags decide what a cell change means: it is ignored while the grid loads
 * or while another change is being handled, and a block edit skips the name and code checks. Hooks
 * supply the record sets and carry refreshes and menu states to the rest of the program.
 */
#include "charting/windows/frmPortfolios.h"

#include "charting/core/CorvaneGen.h"
#include "charting/core/Language.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/datasources/IRSChart.h"
#include "charting/datasources/IRSPortfolio.h"
#include "charting/portfolios/PortfolioMembership.h"
#include "charting/portfolios/PortfolioRowStore.h"
#include "platform/grid/SpreadGrid.h"
#include "charting/database/DBSchema.h"
#include "platform/jet/JetDatabase.h"
#include "platform/jet/JetTable.h"
#include "platform/searchable/SearchableCombo.h"
#include "platform/searchable/SearchableList.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QStyledItemDelegate>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QAbstractItemDelegate>
#include <QMimeData>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>

namespace {

constexpr int kCols = 8;
// Grid columns count from 1 and row 0 holds the headings, while Qt's own calls count both from 0.
// Name is therefore column 1 here but column 0 for item() and the delegates, and code that mixes
// the two kinds of call has to shift by one.
constexpr int kColName = 1, kColSource = 2, kColBP = 3, kColBPCode = 4, kColRSBP = 5, kColRSCode = 6,
              kColBPId = 7, kColRSId = 8;
// Role under which the name cell of a row carries the portfolio's id. An inserted row carries 0
// until it has been saved.
constexpr int kItemDataRole = Qt::UserRole + 1;
constexpr int kRefreshDataSource = 1;
const QColor kRefusedRow(128, 0, 0);

QString text(int id, const char *english)
{
    return Language::GetString(id, QString::fromUtf8(english));
}

QString yes() { return text(828, "Yes"); }
QString no() { return text(827, "No"); }

// The table's message, or the English wording with its place-holders filled in order.
QString message(int id, QString english, const QStringList &values)
{
    const QString fromTable = Language::GetMessage(id, values);
    if (!fromTable.isEmpty())
        return fromTable;
    // Each value replaces the first place-holder still left, so the order of the values matters
    // and the names in the brackets do not. With the value 3, "these [!Count] portfolios" becomes
    // "these 3 portfolios". The loop stops early once no place-holder remains.
    for (const QString &value : values) {
        const qsizetype start = english.indexOf(u"[!"_qs);
        const qsizetype end = start < 0 ? -1 : english.indexOf(u']', start);
        if (end < 0)
            break;
        english.replace(start, end - start + 1, value);
    }
    return english;
}

// The "No"/"Yes" drop-down of the bullish-percent choice cells: a list without typing.
class ChoiceDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *combo = new QComboBox(parent);
        combo->addItems({no(), yes()});
        return combo;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The cell holds the translated word, not a flag, so anything other than the current Yes
        // text opens as No, an empty cell included.
        static_cast<QComboBox *>(editor)->setCurrentIndex(index.data().toString() == yes() ? 1 : 0);
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // Writing only a real change keeps an editor that was opened and left alone from raising
        // the cell-changed signal, which for a No would ask about deleting data.
        const QString chosen = static_cast<QComboBox *>(editor)->currentText();
        if (chosen != index.data().toString())
            model->setData(index, chosen);
    }
};

// Converts design twips to pixels at 96 per inch: 7830 gives 522. Integer division drops the
// fraction, so 5800 gives 386.
int twips(int value) { return value * 96 / 1440; }

} // namespace

// The order matters: the controls must exist before the signals are connected and the event
// filters installed, the database must be open before LoadGrid builds the row store, and SetupGrid
// must create the columns that LoadGrid fills.
frmPortfolios::frmPortfolios(QString databasePath, Hooks hooks, QWidget *parent)
    : QWidget(parent), m_databasePath(std::move(databasePath)), m_hooks(std::move(hooks))
{
    m_messageBox = [this](QMessageBox::Icon icon, const QString &title, const QString &message,
                          QMessageBox::StandardButtons buttons) {
        // Running the box modally returns the value of the button pressed, which the callers of
        // ask compare with the QMessageBox constants.
        QMessageBox box(icon, title, message, buttons, this);
        return box.exec();
    };
    setWindowTitle(text(236, "Portfolios"));
    m_tabs = new QTabWidget(this);
    auto *portfolioPage = new QWidget;
    auto *setupPage = new QWidget;
    m_tabs->addTab(portfolioPage, text(238, "&Portfolio"));
    m_tabs->addTab(setupPage, text(237, "&Setup"));

    m_grid = new SpreadGrid(portfolioPage);
    m_grid->setObjectName(u"ssPortfolio"_qs);
    m_cmdNew = new QPushButton(text(240, "&Insert"), portfolioPage);
    m_cmdDelete = new QPushButton(text(19, "&Delete"), portfolioPage);
    m_cmdSetup = new QPushButton(text(239, "&Setup..."), portfolioPage);

    auto *lblPortfolio = new QLabel(text(79, "&Portfolio:"), setupPage);
    lblPortfolio->move(twips(135), twips(195));
    m_combo = new SearchableCombo(setupPage);
    m_combo->setGeometry(twips(885), twips(135), twips(3210), twips(315));
    m_lblSelected = new QLabel(setupPage);
    m_lblSelected->setGeometry(twips(4215), twips(195), twips(3200), twips(240));
    auto *lblAvailable = new QLabel(text(246, "A&vailable Charts:"), setupPage);
    lblAvailable->move(twips(165), twips(705));
    m_available = new SearchableList(setupPage);
    m_available->setMultiSelection(true);
    m_cmdAdd = new QPushButton(text(244, ">  &Add"), setupPage);
    m_cmdRemove = new QPushButton(text(242, "&Remove  <"), setupPage);
    m_cmdAddAll = new QPushButton(text(243, "&>>  Add All"), setupPage);
    m_cmdRemoveAll = new QPushButton(text(241, "Remove All &<<"), setupPage);
    auto *lblSelCharts = new QLabel(text(245, "&Selected Charts:"), setupPage);
    lblSelCharts->move(twips(4140), twips(735));
    m_selected = new SearchableList(setupPage);
    m_selected->setMultiSelection(true);
    m_available->searchBox()->setPlaceholderText(text(845, "(To add a chart type here and press enter)"));
    m_selected->searchBox()->setPlaceholderText(text(846, "(To delete a chart type here and press enter)"));
    m_available->setNoMatchMessage(text(847, "The Chart you specified does not exist or is already in the current portfolio. Please specify another chart."),
                                   text(620, "Invalid Chart"));
    m_selected->setNoMatchMessage(text(848, "The Chart you specified does not exist or is not in the current portfolio. Please specify another chart."),
                                  text(620, "Invalid Chart"));
    lblPortfolio->setBuddy(m_combo);
    // The label's font may be wider than designed: the combo then starts after it.
    lblPortfolio->adjustSize();
    if (lblPortfolio->geometry().right() + 4 > m_combo->x())
        m_combo->move(lblPortfolio->geometry().right() + 4, m_combo->y());
    lblAvailable->setBuddy(m_available);
    lblSelCharts->setBuddy(m_selected);
    m_cmdClose = new QPushButton(text(113, "Cl&ose"), this);

    connect(m_cmdNew, &QPushButton::clicked, this, [this] { cmdNew_Click(); });
    connect(m_cmdDelete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
    connect(m_cmdSetup, &QPushButton::clicked, this, [this] { m_tabs->setCurrentIndex(1); });
    connect(m_cmdClose, &QPushButton::clicked, this, &QWidget::close);
    connect(m_cmdAdd, &QPushButton::clicked, this, [this] { AddCharts(false); });
    connect(m_cmdRemove, &QPushButton::clicked, this, [this] { RemoveCharts(false); });
    connect(m_cmdAddAll, &QPushButton::clicked, this, [this] { AddCharts(true); });
    connect(m_cmdRemoveAll, &QPushButton::clicked, this, [this] { RemoveCharts(true); });
    // Enter on an entry of a list moves it, as its button would.
    connect(m_available, &SearchableList::itemActivated, this, [this](int) { AddCharts(false); });
    connect(m_selected, &SearchableList::itemActivated, this, [this](int) { RemoveCharts(false); });
    // So does a chart typed into a list's search box and entered.
    connect(m_available, &SearchableList::itemEntered, this, [this](int) { AddCharts(false); });
    connect(m_selected, &SearchableList::itemEntered, this, [this](int) { RemoveCharts(false); });
    connect(m_combo, &SearchableCombo::itemSelected, this, [this](int index) { choosePortfolio(index); });
    // Connected after both pages were added, since adding the first page already changes the
    // current index and would run tabChanged before the grid exists.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) { tabChanged(index); });
    // A row counts as edited once editing of one of its cells begins.
    connect(m_grid, &SpreadGrid::editStarted, this, [this](int32_t col, int32_t row) {
        if (!mbLoadingGrid) {
            // The text before the edit is kept, so that a refused name or code can be put back.
            mvCellText = m_grid->text(col, row);
            mbRowChanged = true;
        }
    });
    connect(m_grid, &QTableWidget::cellChanged, this,
            [this](int row, int col) { gridCellChanged(col + 1, row + 1); });
    connect(m_grid, &QTableWidget::currentCellChanged, this,
            [this](int row, int col, int oldRow, int) {
                // Also remembered on every move to a cell, so the fall-back text belongs to the
                // current cell even when a change comes without an editor.
                if (row >= 0 && col >= 0)
                    mvCellText = m_grid->text(col + 1, row + 1);
                if (row == oldRow || mbLoadingGrid)
                    return;
                // Leaving a row is what saves it; moving between cells of one row returned above.
                // The flag is cleared first, so a row change raised during the save finds nothing
                // left to save.
                if (mbRowChanged && oldRow >= 0) {
                    mbRowChanged = false;
                    SaveRow(oldRow + 1);
                }
                SetSetupButtonStatus(row + 1);
            });

    m_db = std::make_unique<JetDatabase>();
    // open answers with an error when it fails. Without a database the grid still lists the
    // portfolios, but LoadGrid makes no row store, and saving and deleting then return without
    // doing anything.
    if (m_db->open(m_databasePath).has_value())
        m_db.reset();
    resize(twips(7830), twips(5800));
    if (General::mainWindow())
        General::CenterForm(this, General::mainWindow());
    General::ReadFormDefaults(this, u"frmPortfolios"_qs, u"FormSize"_qs);
    // Escape reaches the window before the control that has the focus.
    qApp->installEventFilter(this);
    // Mouse presses on a table arrive at its viewport, where the filter looks for the right
    // button.
    m_grid->viewport()->installEventFilter(this);
    SetupGrid();
    LoadGrid();
    EnableControls();
}

frmPortfolios::~frmPortfolios() = default;

// Carries out a command of the main window's menu by its number. SetControlsStatus enables and
// disables items 15 to 18 by the same numbers, so the two have to change together.
void frmPortfolios::MenuClicked(int32_t item)
{
    switch (item) {
    case 10:
    case 11:
        CorvaneGen::PrintGrid(m_grid, item == 10);
        break;
    case 14: SetControlsStatus(); break;
    case 15:
        if (m_tabs->currentIndex() == 0) {
            copySelection();
            // Cutting is a copy followed by a block delete. The flag makes gridCellChanged accept
            // the emptied name and code cells without a message for each.
            m_inGridEdit = true;
            CorvaneGen::GridDelete(m_grid);
            m_inGridEdit = false;
        }
        break;
    case 16: copySelection(); break;
    case 17: {
        const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
        if (!mime || !mime->hasText())
            break;
        runGridEdit(true);
        break;
    }
    case 18: runGridEdit(false); break;
    case 19: cmdNew_Click(); break;
    case 20: cmdDelete_Click(); break;
    default: break;
    }
}

// Reloads what the message concerns: the chart lists, the portfolio grid or, for a data source
// change, both. Without force nothing is reloaded and the answer is true, which tells the caller
// that the refresh is still due.
bool frmPortfolios::RefreshForm(int32_t message, bool force)
{
    bool postponed = false;
    if (message == PortfolioRowStore::RefreshCharts || message == kRefreshDataSource) {
        if (force) {
            // Forgetting the current id makes choosePortfolio load the lists again, as it returns
            // early for a portfolio that is already shown.
            mnPortfolioID = -1;
            choosePortfolio(m_combo->currentIndex());
        } else {
            postponed = true;
        }
    }
    if (message == PortfolioRowStore::RefreshPortfolios || message == kRefreshDataSource) {
        if (force)
            LoadGrid();
        else
            postponed = true;
    }
    return postponed;
}

// Sets the edit commands to fit the tab, the clipboard and the selection. The names are protected:
// a selection lying wholly in the name column enables neither cutting nor deleting.
void frmPortfolios::SetControlsStatus()
{
    if (!m_hooks.enableMenuItem)
        return;
    const bool onGrid = m_tabs->currentIndex() == 0;
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    const QList<GridBlock> blocks = m_grid->selectedBlocks();
    // A block of whole rows has -1 as its first column, so it does not count as a name-only block
    // although it covers the names.
    const auto nameOnly = [](const GridBlock &b) { return b.col1 == kColName && b.col2 == kColName; };
    const bool activeInName = m_grid->activeCol() == kColName;
    m_hooks.enableMenuItem(17, onGrid && mime && mime->hasText());
    m_hooks.enableMenuItem(16, onGrid && blocks.size() <= 1);
    m_hooks.enableMenuItem(15, onGrid && ((blocks.isEmpty() && !activeInName)
                                          || (blocks.size() == 1 && !nameOnly(blocks.first()))));
    bool anyOther = false;
    for (const GridBlock &block : blocks)
        anyOther = anyOther || !nameOnly(block);
    // Deleting accepts several blocks as long as one reaches beyond the names, where cutting takes
    // at most one block. While a cell is being edited it is off.
    m_hooks.enableMenuItem(18, onGrid && !m_grid->isEditMode()
                                   && ((blocks.isEmpty() && !activeInName) || anyOther));
}

void frmPortfolios::SetupColumnHeadings()
{
    const QStringList headings{text(482, "Name"), text(648, "Source"), text(825, "Bullish % Portfolio"),
                               text(826, "Bullish % Chart Code"), text(1064, "RS Bullish % Portfolio"),
                               text(1065, "RS Bullish % Chart Code"), u"Bullish % Chart ID"_qs,
                               u"RS Bullish % Chart ID"_qs};
    for (int col = 1; col <= kCols; ++col)
        m_grid->setText(col, 0, headings[col - 1]);
}

void frmPortfolios::SetupGrid()
{
    m_grid->setMaxCols(kCols);
    auto *choices = new ChoiceDelegate(m_grid);
    // Delegates take Qt's column numbers, hence the subtraction. Both choice columns share one
    // delegate, which is owned by the grid.
    m_grid->setItemDelegateForColumn(kColBP - 1, choices);
    m_grid->setItemDelegateForColumn(kColRSBP - 1, choices);
    // The chart ids stay in the grid as hidden text, so that gridRows can read them back with the
    // rest of the row.
    m_grid->setColumnHidden(kColBPId - 1, true);
    m_grid->setColumnHidden(kColRSId - 1, true);
    m_grid->setColumnKind(kColName, CellKind::text(80));
    m_grid->setColumnKind(kColBPCode, CellKind::text(8));
    m_grid->setColumnKind(kColRSCode, CellKind::text(8));
    SetupColumnHeadings();
}

// A code can be typed only while the choice beside it is Yes. This has to run after each change to
// a choice cell, as the lock does not follow the text by itself.
void frmPortfolios::SetCellStatus(int32_t row)
{
    m_grid->setLocked(kColBPCode, row, m_grid->text(kColBP, row) != yes());
    m_grid->setLocked(kColRSCode, row, m_grid->text(kColRSBP, row) != yes());
}

// Rebuilds the grid from a fresh record set, and the row store with it. Edits that were not saved
// are lost, because the rows are dropped and the changed flag is cleared at the end.
void frmPortfolios::LoadGrid()
{
    mbLoadingGrid = true;
    // With sorting on, a row could move as soon as its name is set, and the following cells would
    // land in another row. The rows are sorted once, after the loop.
    m_grid->setSortingEnabled(false);
    m_grid->setRowCount(0);
    mrsPortfolios = m_hooks.portfolioList ? m_hooks.portfolioList() : nullptr;
    m_store.reset();
    // The store works on both the record set and the database, so it exists only when both do. Its
    // callback passes refresh messages on to the other forms.
    if (mrsPortfolios && m_db)
        m_store = std::make_unique<PortfolioRowStore>(*m_db, m_databasePath, *mrsPortfolios,
                                                      [this](int message) {
                                                          if (m_hooks.refreshForms)
                                                              m_hooks.refreshForms(message);
                                                      });
    int32_t n = 0;
    if (mrsPortfolios) {
        mrsPortfolios->MoveFirst();
        for (; !mrsPortfolios->IsEOF(); mrsPortfolios->MoveNext()) {
            ++n;
            m_grid->setMaxRows(n);
            m_grid->setText(kColName, n, mrsPortfolios->GetData(0).toString());
            m_grid->setText(kColSource, n, mrsPortfolios->GetData(5).toString());
            m_grid->item(n - 1, 0)->setData(kItemDataRole, mrsPortfolios->GetData(2).toInt32());
            // Runs twice per row: field 3 fills the bullish-percent columns and field 4 the RS
            // ones. Each field holds a chart id, where null or 0 means No.
            for (const auto [field, choiceCol, codeCol, idCol] :
                 {std::array{3, kColBP, kColBPCode, kColBPId}, std::array{4, kColRSBP, kColRSCode, kColRSId}}) {
                const Variant value = mrsPortfolios->GetData(field);
                const int32_t id = value.isNull() ? 0 : value.toInt32();
                m_grid->setText(choiceCol, n, id != 0 ? yes() : no());
                if (id != 0 && m_db) {
                    JetTable charts(*m_db);
                    // These calls answer with an error, so the negations read as success. They
                    // must run in this order: the table is opened, its key index chosen, then the
                    // id sought. If a step fails or finds nothing, the code cell stays empty while
                    // the choice still says Yes.
                    if (!charts.Open(DBSchema::Charts::Table) && !charts.SetIndex(DBSchema::PrimaryKey)
                        && !charts.Seek({id}) && !charts.NoMatch())
                        m_grid->setText(codeCol, n, charts.value(DBSchema::Charts::sCode).toString());
                }
                m_grid->setText(idCol, n, QString::number(id));
            }
            for (int col = kColSource; col <= kCols; col += 5)
                m_grid->setLocked(col, n, true);
            m_grid->setLocked(kColName, n, !mrsPortfolios->IsNameEditable());
            SetCellStatus(n);
        }
    }
    // Sorted while the loading flag is still set, so that a current row moved by the sort does not
    // cause a save.
    m_grid->sortItems(kColName - 1, Qt::AscendingOrder);
    General::AutoSizeCols(m_grid, 1, kCols, 0);
    mbRowChanged = false;
    mbLoadingGrid = false;
    SetSetupButtonStatus(m_grid->activeRow());
}

// Takes a snapshot of the whole grid, since the store's checks compare a row with the others.
// Position 0 in the list is grid row 1, and edits not yet saved are included.
QList<PortfolioRow> frmPortfolios::gridRows() const
{
    QList<PortfolioRow> rows;
    for (int32_t row = 1; row <= m_grid->MaxRows(); ++row) {
        PortfolioRow r;
        r.name = m_grid->text(kColName, row);
        r.bullishP = {m_grid->text(kColBP, row) == yes(), m_grid->text(kColBPCode, row),
                      static_cast<int32_t>(CorvaneGen::SafeVal(m_grid->text(kColBPId, row)))};
        r.rsBullishP = {m_grid->text(kColRSBP, row) == yes(), m_grid->text(kColRSCode, row),
                        static_cast<int32_t>(CorvaneGen::SafeVal(m_grid->text(kColRSId, row)))};
        const QTableWidgetItem *cell = m_grid->item(row - 1, 0);
        r.portfolioId = cell ? cell->data(kItemDataRole).toInt() : 0;
        rows << r;
    }
    return rows;
}

void frmPortfolios::colourRow(int32_t row, const QColor &colour)
{
    for (int col = 1; col <= kCols; ++col)
        if (QTableWidgetItem *cell = m_grid->item(row - 1, col - 1))
            cell->setForeground(colour);
}

int frmPortfolios::ask(QMessageBox::Icon icon, int titleId, const QString &title, const QString &message,
                       QMessageBox::StandardButtons buttons)
{
    return m_messageBox(icon, Language::GetString(titleId, title), message, buttons);
}

// Checks a row against the rest of the grid and writes it through the store. A refused row turns
// dark red and is not written; one that passes gets the normal text colour back.
void frmPortfolios::SaveRow(int32_t nRow)
{
    // Row 0 is the heading row, so there is nothing to save and the headings are written again.
    if (nRow == 0) {
        SetupColumnHeadings();
        return;
    }
    if (!m_store || nRow < 1 || nRow > m_grid->MaxRows())
        return;
    QList<PortfolioRow> rows = gridRows();
    const qsizetype index = nRow - 1;
    // Colouring a cell and writing the ids back would otherwise raise cell changes and mark the
    // row as edited again.
    const QSignalBlocker block(m_grid);
    if (m_store->checkRow(rows, index) != PortfolioRowStore::Refusal::None) {
        colourRow(nRow, kRefusedRow);
        return;
    }
    colourRow(nRow, palette().color(QPalette::ButtonText));
    if (!m_store->SaveRow(rows, index))
        return;
    // The store fills in the ids of what it saved. They have to go back into the row, or a new
    // portfolio would still carry 0 and look unsaved the next time.
    const PortfolioRow &saved = rows[index];
    m_grid->item(index, 0)->setData(kItemDataRole, saved.portfolioId);
    m_grid->setText(kColBPId, nRow, QString::number(saved.bullishP.chartId));
    m_grid->setText(kColRSId, nRow, QString::number(saved.rsBullishP.chartId));
}

// Checks and completes one changed cell. Names and codes that fail are put back, while a change of
// choice fills or clears the code beside it. Cell writes made here raise the same signal again,
// and m_inChange makes those nested calls return at once.
void frmPortfolios::gridCellChanged(int32_t col, int32_t row)
{
    if (mbLoadingGrid || m_inChange)
        return;
    mbRowChanged = true;
    m_inChange = true;
    if (col == kColName && !m_inGridEdit && m_store) {
        // The whole grid is passed, so a name is compared with unsaved rows too. The position
        // counts from 0.
        const PortfolioRowStore::Refusal refusal = PortfolioRowStore::ValidateName(gridRows(), row - 1);
        if (refusal != PortfolioRowStore::Refusal::None) {
            const bool blank = refusal == PortfolioRowStore::Refusal::BlankName;
            ask(QMessageBox::Warning, 854, u"Invalid Portfolio Name"_qs,
                blank ? text(853, "The portfolio name you have entered is invalid. You cannot have a blank portfolio name.")
                      : text(855, "The portfolio name you have entered already exists. You must specify a unique portfolio name."),
                QMessageBox::Ok);
            // Goes back to the text remembered when the cell was entered. For a row just inserted
            // that is blank.
            m_grid->setText(col, row, mvCellText);
            m_grid->setActiveCell(col, row);
        }
    } else if ((col == kColBPCode || col == kColRSCode) && !m_inGridEdit && m_store) {
        const int32_t ownId = static_cast<int32_t>(CorvaneGen::SafeVal(m_grid->text(col + 3, row)));
        const PortfolioRowStore::Refusal refusal = m_store->ValidateBullishPCode(m_grid->text(col, row), ownId);
        if (refusal != PortfolioRowStore::Refusal::None) {
            const bool blank = refusal == PortfolioRowStore::Refusal::BlankCode;
            ask(QMessageBox::Warning, 657, u"Invalid Chart Code"_qs,
                blank ? text(851, "The bullish percent chart code you have entered is invalid. You cannot have a blank code.")
                      : text(852, "The bullish percent chart code you have entered already exists. You must specify a unique chart code."),
                QMessageBox::Ok);
            m_grid->setText(col, row, mvCellText);
            m_grid->setActiveCell(col, row);
        }
    } else if (col == kColBP || col == kColRSBP) {
        const int codeCol = col + 1;
        const int idCol = col == kColBP ? kColBPId : kColRSId;
        // Yes proposes a code. Anything else, including a cell emptied by a block delete, counts
        // as No and needs the user's consent, because the chart data goes with it.
        if (m_grid->text(col, row) == yes()) {
            setDefaultCode(row, codeCol);
        } else if (CheckBullishPDelete()) {
            // Writes the word No in case the cell was left empty, and the id 0, so that gridRows
            // reports a row without a chart.
            m_grid->setText(col, row, no());
            m_grid->setText(codeCol, row, QString());
            m_grid->setText(idCol, row, u"0"_qs);
        } else {
            // The user cancelled: the choice returns to Yes, and code and id were not touched.
            m_grid->setText(col, row, yes());
        }
        SetCellStatus(row);
    }
    m_inChange = false;
}

// Asks before bullish-percent data is given up and answers true to go on. A block edit asks once
// and uses that answer for all its rows; a single change asks each time.
bool frmPortfolios::CheckBullishPDelete()
{
    if (mbMultiRowEdit) {
        // No button has the value 0, so 0 can stand for not asked yet. runGridEdit resets it
        // before each block edit.
        if (mnBullishPDeleteAnswer == 0)
            mnBullishPDeleteAnswer = ask(QMessageBox::Question, 831, u"Delete Bullish Percent Data"_qs,
                                         text(830, "This action will delete all bullish percent data associated with all selected portfolios. Are you sure you want to do this?"),
                                         QMessageBox::Ok | QMessageBox::Cancel);
        return mnBullishPDeleteAnswer != QMessageBox::Cancel;
    }
    return ask(QMessageBox::Question, 831, u"Delete Bullish Percent Data"_qs,
               text(832, "This action will delete all bullish percent data associated with this portfolio. Are you sure you want to do this?"),
               QMessageBox::Ok | QMessageBox::Cancel)
        != QMessageBox::Cancel;
}

// Hands the store the grid as it stands now, with codes that are not saved yet, and writes the
// code it proposes into the row.
void frmPortfolios::setDefaultCode(int32_t row, int32_t col)
{
    if (m_store)
        m_grid->setText(col, row, m_store->SetDefaultBullishPCode(gridRows()));
}

void frmPortfolios::copySelection()
{
    QGuiApplication::clipboard()->setText(Spread::GridBlockText(m_grid) + u"\r\n"_qs);
}

// Pastes into or clears a block. The flags must be set before the grid is touched, because each
// changed cell runs gridCellChanged during the call: one makes the delete question appear once,
// the other drops the name and code checks.
void frmPortfolios::runGridEdit(bool paste)
{
    mbMultiRowEdit = true;
    mnBullishPDeleteAnswer = 0;
    m_inGridEdit = true;
    if (paste)
        CorvaneGen::GridPaste(m_grid);
    else
        CorvaneGen::GridDelete(m_grid);
    m_inGridEdit = false;
    mbMultiRowEdit = false;
}

// Saves the row being edited before something else relies on the stored data. An open text editor
// is committed first, as its text is not yet in the cell and would be missing from the saved row.
void frmPortfolios::CheckSave()
{
    if (m_grid->isEditMode()) {
        // Committing the open editor runs the end-of-edit check through the change event.
        if (QWidget *editor = m_grid->findChild<QLineEdit *>()) {
            QMetaObject::invokeMethod(m_grid, "commitData", Q_ARG(QWidget *, editor));
            QMetaObject::invokeMethod(m_grid, "closeEditor", Q_ARG(QWidget *, editor),
                                      Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
        }
    }
    if (mbRowChanged) {
        // Cleared before saving, as when a row is left, so the same edit is not saved twice.
        mbRowChanged = false;
        SaveRow(m_grid->activeRow());
    }
}

// Gives a new row its starting values with the signals blocked, so the blank name is not refused
// and the row does not count as edited before the user types.
void frmPortfolios::insertDefaults(int32_t row)
{
    const QSignalBlocker block(m_grid);
    m_grid->setText(kColName, row, QString());
    m_grid->item(row - 1, 0)->setData(kItemDataRole, 0);
    m_grid->setText(kColSource, row, u"CorvaneApp"_qs);
    m_grid->setText(kColBP, row, no());
    m_grid->setText(kColRSBP, row, no());
    m_grid->setText(kColBPId, row, QString());
    m_grid->setText(kColRSId, row, QString());
    m_grid->setLocked(kColSource, row, true);
    SetCellStatus(row);
}

void frmPortfolios::cmdNew_Click()
{
    const QList<GridBlock> blocks = m_grid->selectedBlocks();
    // A first column of -1 marks whole rows. A block of all rows has -1 as its first row too, and
    // falls to the branch that appends one row.
    if (!blocks.isEmpty() && blocks.first().col1 == -1 && blocks.first().row1 >= 1) {
        // Whole rows selected: as many blank rows go in above them.
        const GridBlock block = blocks.first();
        m_grid->setRedraw(false);
        // With rows 3 to 5 selected, blank rows go in at 3, 4 and 5, and the old row 3 ends up as
        // row 6.
        for (int32_t row = block.row1; row <= block.row2; ++row) {
            m_grid->insertRow(row - 1);
            insertDefaults(row);
        }
        m_grid->setRedraw(true);
    } else {
        const int32_t row = m_grid->MaxRows() + 1;
        m_grid->setMaxRows(row);
        insertDefaults(row);
        m_grid->setActiveCell(kColName, row);
        // Cleared so that a refused first name goes back to blank and not to text from the cell
        // that was current before.
        mvCellText.clear();
        // An editor can be opened only in a grid the user can see and use; otherwise the row is
        // just added.
        if (m_grid->isVisible() && m_grid->isEnabled()) {
            m_grid->setFocus();
            m_grid->editItem(m_grid->item(row - 1, 0));
        }
    }
    SetSetupButtonStatus(m_grid->activeRow());
}

// Deletes the selected whole rows or, without such a selection, the active row. One row is first
// checked by the store, which may refuse it or want a question; several rows get one question with
// their number.
void frmPortfolios::cmdDelete_Click()
{
    if (!m_store || m_grid->MaxRows() == 0)
        return;
    // A pending edit is saved first, so the rows read below match what is stored.
    CheckSave();
    QList<qsizetype> positions;
    const QList<GridBlock> blocks = m_grid->selectedBlocks();
    if (!blocks.isEmpty() && blocks.first().col1 == -1) {
        const GridBlock &block = blocks.first();
        // A first row of -1 stands for the whole grid. Otherwise rows 4 to 6 give the positions 3,
        // 4 and 5, since the store counts from 0.
        const int32_t first = block.row1 == -1 ? 1 : block.row1;
        const int32_t last = block.row1 == -1 ? m_grid->MaxRows() : block.row2;
        for (int32_t row = first; row <= last; ++row)
            positions << row - 1;
    } else {
        positions << m_grid->activeRow() - 1;
    }
    QList<PortfolioRow> rows = gridRows();
    if (positions.size() > 1) {
        if (ask(QMessageBox::Question, 836, u"Delete Portfolios"_qs,
                message(835, u"Are you sure you want to delete these [!Count] portfolios?"_qs, {QString::number(positions.size())}), QMessageBox::Yes | QMessageBox::No)
            != QMessageBox::Yes)
            return;
    } else {
        const PortfolioRow &row = rows[positions.first()];
        switch (m_store->checkDelete(row)) {
        // Goes on without a question.
        case PortfolioRowStore::DeleteCheck::Proceed: break;
        case PortfolioRowStore::DeleteCheck::NotFound: return;
        case PortfolioRowStore::DeleteCheck::Protected:
            ask(QMessageBox::Information, 838, u"Cannot Delete Portfolio"_qs, message(837, u"The portfolio '[!Name]' cannot be deleted."_qs, {row.name}),
                QMessageBox::Ok);
            return;
        case PortfolioRowStore::DeleteCheck::NotEditable:
            ask(QMessageBox::Information, 838, u"Cannot Delete Portfolio"_qs, message(839, u"The portfolio '[!Name]' belongs to another data source and cannot be deleted here."_qs, {row.name}),
                QMessageBox::Ok);
            return;
        case PortfolioRowStore::DeleteCheck::Ask:
            if (ask(QMessageBox::Question, 841, u"Delete Portfolio"_qs, message(840, u"Are you sure you want to delete the portfolio '[!Name]'?"_qs, {row.name}),
                    QMessageBox::Yes | QMessageBox::No)
                != QMessageBox::Yes)
                return;
            break;
        }
    }
    bool rowStayed = false;
    QList<qsizetype> removed = m_store->deleteRows(rows, positions, rowStayed);
    // Highest position first: removing row 2 before row 5 would move the latter to 4, and the
    // wrong row would go.
    std::sort(removed.begin(), removed.end(), std::greater<>());
    for (const qsizetype position : removed) {
        m_grid->removeRow(static_cast<int>(position));
        // The pending edit may belong to the row just removed, and saving it afterwards would
        // write to whichever row took its place.
        mbRowChanged = false;
    }
    if (rowStayed)
        ask(QMessageBox::Information, 734, u"Cannot Delete"_qs,
            text(842, "One or more portfolios could not be deleted."), QMessageBox::Ok);
}

// Setup is off for portfolio 1, portfolio 1000000 and those with a direct data source. A row
// without an id, or one that is not found, leaves it on. Find moves the record set to the
// portfolio, so the tests after it speak of that one.
void frmPortfolios::SetSetupButtonStatus(int32_t row)
{
    if (row <= 0)
        return;
    bool enabled = true;
    const QTableWidgetItem *cell = m_grid->item(row - 1, 0);
    const int32_t id = cell ? cell->data(kItemDataRole).toInt() : 0;
    if (mrsPortfolios && id != 0 && mrsPortfolios->Find(u"="_qs, id))
        enabled = !(mrsPortfolios->IsPortfolio(1) || mrsPortfolios->IsPortfolio(1000000)
                    || mrsPortfolios->DirectDataSource() != 0);
    m_cmdSetup->setEnabled(enabled);
}

void frmPortfolios::tabChanged(int index)
{
    // Saved before the setup page reads the portfolios, so that one just added or renamed can
    // appear there.
    CheckSave();
    if (index == 1)
        LoadChartsScreen();
}

// Fills the portfolio box anew each time the setup tab opens and picks the portfolio of the active
// grid row. The old choice is read before the box is cleared, as it would be gone afterwards.
void frmPortfolios::LoadChartsScreen()
{
    const int32_t chosen = m_combo->currentIndex() >= 0 ? m_combo->entryData(m_combo->currentIndex()) : -1;
    const QTableWidgetItem *cell = m_grid->activeRow() >= 1 ? m_grid->item(m_grid->activeRow() - 1, 0) : nullptr;
    const int32_t gridId = cell ? cell->data(kItemDataRole).toInt() : 0;
    {
        // Clearing and filling the box would otherwise report selections that load lists for a
        // portfolio nobody chose.
        const QSignalBlocker block(m_combo);
        m_combo->clearEntries();
        m_setupPortfolios = m_hooks.portfolioList ? m_hooks.portfolioList() : nullptr;
        if (m_setupPortfolios) {
            m_setupPortfolios->MoveFirst();
            for (; !m_setupPortfolios->IsEOF(); m_setupPortfolios->MoveNext()) {
                // Portfolios 1 and 1000000 and those that cannot be edited are left out, so the
                // lists cannot be opened for them here.
                if (m_setupPortfolios->IsPortfolio(1) || m_setupPortfolios->IsPortfolio(1000000)
                    || !m_setupPortfolios->IsEditable())
                    continue;
                m_combo->addEntry(m_setupPortfolios->GetData(0).toString(), m_setupPortfolios->GetData(1).toInt32());
            }
        }
        // The grid's row comes first, then the portfolio shown before. If neither is in the box
        // the index is -1, and choosePortfolio disables the lists.
        int index = m_combo->findEntryData(gridId);
        if (index < 0)
            index = m_combo->findEntryData(chosen);
        m_combo->setCurrentIndex(index);
    }
    // Called directly because the signal was blocked above.
    choosePortfolio(m_combo->currentIndex());
}

// Without a chosen portfolio the lists and move buttons are off, and both lists are emptied so
// that no entries of the previous portfolio remain.
void frmPortfolios::EnableControls()
{
    const bool chosen = m_combo->currentIndex() != -1;
    for (QWidget *w : std::initializer_list<QWidget *>{m_available, m_selected, m_cmdAdd, m_cmdAddAll, m_cmdRemove,
                                                         m_cmdRemoveAll})
        w->setEnabled(chosen);
    if (!chosen) {
        m_availableEntries.clear();
        m_selectedEntries.clear();
        showEntries({}, {});
    }
}

// Makes the portfolio at this index of the box the current one; a negative index leaves none, with
// the id at -1.
void frmPortfolios::choosePortfolio(int index)
{
    if (index < 0) {
        mnPortfolioID = -1;
        EnableControls();
        return;
    }
    const int32_t id = m_combo->entryData(index);
    // Choosing the same portfolio again keeps the lists as they are and saves a slow load.
    if (id == mnPortfolioID)
        return;
    mnPortfolioID = id;
    EnableControls();
    loadLists();
}

// Loads both lists for the current portfolio: linked portfolios first, then charts, into one pair
// of lists. Only a complete load is shown. A failed or aborted one drops the choice, so the user
// never works on half a list.
void frmPortfolios::loadLists()
{
    // Escape may have been pressed earlier for something else; a flag left over would discard this
    // load.
    CorvaneGen::gbAbort = false;
    m_availableEntries.clear();
    m_selectedEntries.clear();
    mrsCharts.reset();
    if (mnPortfolioID != 1 && m_hooks.portfolioList && m_hooks.chartList) {
        General::FormBusy(this, true);
        if (m_hooks.setStatusText)
            m_hooks.setStatusText(text(850, "Loading portfolio..."));
        m_membership = std::make_unique<PortfolioMembership>(m_databasePath, mnPortfolioID, m_hooks.setStatus);
        m_membershipPortfolios = m_hooks.portfolioList();
        MembershipLists lists;
        bool done = m_membershipPortfolios && m_membership->LoadPortfoliosIntoLists(*m_membershipPortfolios, lists);
        if (done) {
            std::unique_ptr<IRSChart> members = m_hooks.chartList(mnPortfolioID, true);
            // The set of all charts is opened only when the membership object asks for it. It is
            // kept in mrsCharts, because moveEntries later looks up charts there.
            done = members && m_membership->LoadChartsIntoLists(*members, [this]() -> IRSChart * {
                mrsCharts = m_hooks.chartList({}, {});
                return mrsCharts.get();
            }, m_hooks.chartSearchField, lists);
        }
        General::FormBusy(this, false);
        if (!done || CorvaneGen::gbAbort) {
            CorvaneGen::gbAbort = false;
            // The signal is blocked because the lines below already do what choosing no portfolio
            // does.
            const QSignalBlocker block(m_combo);
            m_combo->setCurrentIndex(-1);
            mnPortfolioID = -1;
            EnableControls();
            return;
        }
        m_availableEntries = lists.available;
        m_selectedEntries = lists.selected;
    }
    sortEntries(m_availableEntries);
    sortEntries(m_selectedEntries);
    showEntries({}, {});
    DisplayTotSelected();
}

void frmPortfolios::sortEntries(QList<MembershipEntry> &entries)
{
    // Sorts without regard to case, and stably, so entries with equal text keep their order.
    std::stable_sort(entries.begin(), entries.end(), [](const MembershipEntry &a, const MembershipEntry &b) {
        return QString::compare(a.text, b.text, Qt::CaseInsensitive) < 0;
    });
}

// Rebuilds both list boxes from the entry lists and selects the given positions. The boxes must
// always show the entries in the same order, since moveEntries uses a box's selected index
// directly as a position in the entry list.
void frmPortfolios::showEntries(const QList<int> &selectAvailable, const QList<int> &selectSelected)
{
    for (auto [list, entries, select] : {std::tuple{m_available, &m_availableEntries, &selectAvailable},
                                         std::tuple{m_selected, &m_selectedEntries, &selectSelected}}) {
        list->clearEntries();
        for (const MembershipEntry &entry : *entries)
            list->addEntry(entry.text, entry.itemData);
        QItemSelectionModel *selection = list->view()->selectionModel();
        selection->clearSelection();
        for (const int position : *select)
            selection->select(list->view()->model()->index(position, 0), QItemSelectionModel::Select);
    }
}

void frmPortfolios::DisplayTotSelected()
{
    QStringList texts;
    for (const MembershipEntry &entry : m_selectedEntries)
        texts << entry.text;
    m_lblSelected->setText(PortfolioMembership::selectedItemsLabel(texts));
}

void frmPortfolios::AddCharts(bool all) { moveEntries(true, all); }
void frmPortfolios::RemoveCharts(bool all) { moveEntries(false, all); }

// Moves the chosen entries, or all of them, from one list to the other and tells the membership
// object about each. Adding and removing share this code and differ only in which list is the
// source and which calls are made.
void frmPortfolios::moveEntries(bool adding, bool all)
{
    if (!m_membership || mnPortfolioID < 0)
        return;
    SearchableList *source = adding ? m_available : m_selected;
    QList<MembershipEntry> &from = adding ? m_availableEntries : m_selectedEntries;
    QList<MembershipEntry> &to = adding ? m_selectedEntries : m_availableEntries;
    QList<int> chosen = source->selectedIndexes();
    // Asked only when several entries are selected, because the user may then have meant just
    // those. With one or none selected, the whole list moves without a question.
    if (all && chosen.size() > 1) {
        const bool ok = adding
            ? ask(QMessageBox::Question, 834, u"Add All Charts"_qs,
                  text(833, "A number of charts have been selected. The 'Add All' operation will add all charts to your portfolio, not just the currently selected charts. Are you sure you want to do this?"),
                  QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok
            : ask(QMessageBox::Question, 844, u"Remove All Charts"_qs,
                  text(843, "A number of charts have been selected. The 'Remove All' operation will remove all charts from your portfolio, not just the currently selected charts. Are you sure you want to do this?"),
                  QMessageBox::Ok | QMessageBox::Cancel) == QMessageBox::Ok;
        if (!ok)
            return;
    }
    if (all) {
        // The selection no longer matters: every position of the source list is taken.
        chosen.clear();
        for (int i = 0; i < from.size(); ++i)
            chosen << i;
    }
    if (chosen.isEmpty()) {
        DisplayTotSelected();
        return;
    }
    // From the highest position down, so each removal leaves the remaining positions valid. With 1
    // and 4 chosen, 4 goes first and 1 still points to its entry.
    std::sort(chosen.begin(), chosen.end(), std::greater<>());
    QList<MembershipEntry> moved;
    for (const int position : chosen) {
        // Copied, not referenced, because the entry is removed from its list before it is added to
        // the other.
        const MembershipEntry entry = from[position];
        bool found = false;
        // The sign tells the kinds apart: 0 and above is a chart, found by number and code
        // together, and a negative value is a linked portfolio under its negated number, so -12 is
        // looked up as 12.
        if (entry.itemData >= 0) {
            found = mrsCharts && mrsCharts->Find(u"="_qs, entry.itemData, entry.code);
            if (found) {
                const int32_t chartId = mrsCharts->GetData(0).toInt32();
                adding ? m_membership->AddChart(chartId) : m_membership->RemoveChart(chartId);
            }
        } else {
            found = m_membershipPortfolios && m_membershipPortfolios->Find(u"="_qs, -entry.itemData);
            if (found) {
                const int32_t linked = m_membershipPortfolios->GetData(1).toInt32();
                adding ? m_membership->AddPortfolio(linked) : m_membership->RemovePortfolio(linked);
            }
        }
        // A lost chart stays available when adding; removing moves it back in any case.
        if (!found && adding)
            continue;
        from.removeAt(position);
        to << entry;
        moved << entry;
    }
    // Called once after the whole batch, not for each entry.
    m_membership->endMoves();
    // Sorted before the positions are looked up, as the selection must point to where the moved
    // entries finally stand. The source list needs no sorting, since removals keep its order.
    sortEntries(to);
    QList<int> select;
    if (!all)
        for (const MembershipEntry &entry : moved)
            select << static_cast<int>(to.indexOf(entry));
    // After a move of chosen entries they are selected in the list they went to, so the opposite
    // button takes them straight back. After a move of all, nothing is selected.
    adding ? showEntries({}, select) : showEntries(select, {});
    DisplayTotSelected();
    if (m_hooks.refreshForms)
        m_hooks.refreshForms(PortfolioRowStore::RefreshCharts);
}

// Wide enough for the grid to show every column whole, as the grid's load sized them; the main
// window keeps it inside its window area.
QSize frmPortfolios::sizeHint() const
{
    // Row header, frame and scroll bar take width beside the columns, and hidden columns take
    // none.
    int columns = m_grid->verticalHeader()->sizeHint().width() + 2 * m_grid->frameWidth()
                  + m_grid->verticalScrollBar()->sizeHint().width();
    for (int col = 0; col < m_grid->columnCount(); ++col)
        if (!m_grid->isColumnHidden(col))
            columns += m_grid->columnWidth(col);
    // What the layout below keeps beside the grid.
    const int beside = twips(180) + twips(60) + twips(150) + twips(1095) + twips(360);
    // The parts beside the grid come to 123 pixels. A grid that needs 500 pixels asks for 623,
    // while one that needs 300 gets the design width of 522.
    return QSize(std::max(twips(7830), columns + beside), twips(5800));
}

// Places all controls by hand from the window's size. The tab page's inner size is reckoned from
// the tab widget's, which is why the tabs are placed before anything on the pages.
void frmPortfolios::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Below 460 by 345 pixels the layout stops shrinking and the window cuts it off, so that no
    // control gets a negative size.
    const int h = std::max(height(), twips(5175));
    const int w = std::max(width(), twips(6900));
    m_cmdClose->setGeometry(w - twips(1290) - twips(90), h - twips(405) - twips(90), twips(1290), twips(405));
    m_tabs->setGeometry(twips(90), twips(90), w - twips(180), h - twips(405) - twips(270));
    const int iw = m_tabs->width() - twips(60);
    const int ih = m_tabs->height() - twips(350);
    const int buttonLeft = iw - twips(1095) - twips(180);
    m_cmdNew->setGeometry(buttonLeft, twips(150), twips(1095), twips(360));
    m_cmdDelete->setGeometry(buttonLeft, twips(570), twips(1095), twips(360));
    m_cmdSetup->setGeometry(buttonLeft, twips(990), twips(1095), twips(360));
    m_grid->setGeometry(twips(150), twips(150), iw - twips(150) - twips(1095) - twips(360),
                        ih - twips(150) - twips(90));
    // The four move buttons share one width, wide enough for the longest caption.
    int bw = twips(1320);
    for (const QPushButton *button : {m_cmdAdd, m_cmdRemove, m_cmdAddAll, m_cmdRemoveAll})
        bw = std::max(bw, button->sizeHint().width());
    // Both lists share what the buttons and gaps leave. At the smallest window the inner width is
    // 444; with buttons 88 wide each list gets (444 - 8 - 88 - 18) / 2 = 165 pixels.
    const int lw = (iw - twips(120) - bw - twips(270)) / 2;
    const int listHeight = ih - twips(1065) - twips(90);
    m_available->setGeometry(twips(120), twips(1065), lw, listHeight);
    m_selected->setGeometry(twips(120) + lw + bw + twips(180), twips(1050), lw, listHeight);
    const int addLeft = twips(120) + lw + twips(90);
    m_cmdAdd->setGeometry(addLeft, twips(1440), bw, twips(495));
    m_cmdRemove->setGeometry(addLeft, twips(1935), bw, twips(495));
    // The lower pair of buttons is measured from the bottom of the lists and moves with the
    // window's height, while Add and Remove stay near the top.
    const int removeAllTop = twips(1065) + listHeight - twips(495) - twips(120);
    m_cmdRemoveAll->setGeometry(addLeft, removeAllTop, bw, twips(495));
    m_cmdAddAll->setGeometry(addLeft, removeAllTop - twips(495), bw, twips(495));
}

// Installed on the application, so it sees the events of every object in the program. The ancestor
// test limits the keys to controls inside this window.
bool frmPortfolios::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()
        && isAncestorOf(static_cast<QWidget *>(watched))) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only the flag is set and the key is passed on, so the control with the focus still gets
        // its Escape.
        if (key->key() == Qt::Key_Escape)
            CorvaneGen::gbAbort = true;
        if (watched == m_grid && key->key() == Qt::Key_F2 && !m_grid->isEditMode() && m_grid->currentItem()) {
            m_grid->editItem(m_grid->currentItem());
            // The key is used up here, so the grid does not handle F2 a second time.
            return true;
        }
    }
    if (watched == m_grid->viewport() && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        // The states are set first, so the menu opens with the commands that fit the selection.
        // The press is then swallowed, which keeps the right button from changing that selection.
        SetControlsStatus();
        if (m_hooks.showEditMenu)
            m_hooks.showEditMenu(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The pending row is saved while the store still exists and before the hook reports the form as
// unloaded.
void frmPortfolios::closeEvent(QCloseEvent *event)
{
    CheckSave();
    General::WriteFormDefaults(this, u"frmPortfolios"_qs, u"FormSize"_qs);
    if (m_hooks.formUnload)
        m_hooks.formUnload();
    QWidget::closeEvent(event);
}

void frmPortfolios::keyPressEvent(QKeyEvent *event)
{
    // Catches an Escape that reaches the window itself, as the filter acts only on the controls
    // inside it.
    if (event->key() == Qt::Key_Escape)
        CorvaneGen::gbAbort = true;
    QWidget::keyPressEvent(event);
}
