/*
 * Runs the window in which grid papers are listed, created, edited, deleted and printed. The
 * window holds the controls, while a GridPaperEditor does the loading, checking and saving;
 * syncEditor copies the controls into it before each load or save, and it reaches the grid through
 * the Cells adapter. The editor's editMode decides what EnableControls opens or locks. Three flags
 * keep signals apart: m_inChange marks the window's own cell writes, m_loading marks a list being
 * refilled, and mbChanged marks unsaved changes.
 */
#include "charting/chart/ui/frmGridPaper.h"

#include "charting/chart/GridPaper.h"
#include "charting/chart/GridPaperCells.h"
#include "charting/chart/GridPaperEditor.h"
#include "charting/chart/ui/BoxScaleRefresh.h"
#include "charting/core/CorvaneGen.h"
#include "charting/core/Dialog.h"
#include "charting/core/DisplayOptions.h"
#include "charting/core/Language.h"
#include "charting/core/ui/FormHelpers.h"
#include "charting/core/ui/frmDontShowAgainDialog.h"
#include "platform/grid/SpreadGrid.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>

namespace {

constexpr int TwipsPerPixel = 15;
const QString kSection = QStringLiteral("frmGridPaper");
const QString kFormSize = QStringLiteral("FormSize");

// The division drops the remainder: 1450 twips become 96 pixels, and 96 pixels turned back are
// 1440 twips.
int px(int twips)
{
    return twips / TwipsPerPixel;
}

QString text(int id, const char16_t *english)
{
    return Language::GetString(id, QString::fromUtf16(english));
}

// The hook is shared by all instances of the window and is empty until it is set, so it is tested
// before each call.
std::function<void(int, bool)> &enableMenuItemHook()
{
    static std::function<void(int, bool)> hook;
    return hook;
}

QString &noticeText()
{
    static QString value;
    return value;
}

QString &webSiteText()
{
    static QString value;
    return value;
}

std::function<void()> &chartOptionsHook()
{
    static std::function<void()> hook;
    return hook;
}

// The window's list as the grid paper module fills it.
class ListAdapter : public GridPaperList
{
public:
    // The adapter does not own the list widget. It keeps no state of its own, so a short-lived one
    // is made for each refill.
    explicit ListAdapter(QListWidget *list) : m_list(list) {}
    void clear() override { m_list->clear(); }
    int addItem(const QString &text) override
    {
        auto *item = new QListWidgetItem(text);
        m_list->addItem(item);
        // The list sorts itself, so the new item need not be last. Its real row is returned, and a
        // later insertion may shift it.
        return m_list->row(item);
    }
    void setItemData(int index, int32_t data) override
    {
        if (QListWidgetItem *item = m_list->item(index))
            item->setData(Qt::UserRole, data);
    }
    int count() const override { return m_list->count(); }
    int32_t itemData(int index) const override
    {
        const QListWidgetItem *item = m_list->item(index);
        // A row that does not exist answers 0, the same value selectedID gives for no selection.
        return item ? item->data(Qt::UserRole).toInt() : 0;
    }
    void setCurrentIndex(int index) override { m_list->setCurrentRow(index); }

private:
    QListWidget *m_list;
};

} // namespace

// The grid as the grid paper logic reads and writes it; the window's own writes raise no
// change event.
class frmGridPaper::Cells : public GridPaperCells
{
public:
    // The flag is a reference to the window's m_inChange, so a write through this adapter silences
    // the window's cellChanged handler.
    Cells(SpreadGrid *grid, bool &writing) : m_grid(grid), m_writing(writing) {}
    int rowCount() const override { return m_grid->MaxRows(); }
    // Searches upwards from the bottom, so gaps between filled rows do not matter. Text in any
    // column counts, column 1 included; an empty grid answers 0.
    int lastDataRow() const override
    {
        for (int row = m_grid->MaxRows(); row >= 1; --row) {
            for (int col = 1; col <= m_grid->MaxCols(); ++col) {
                if (!m_grid->text(col, row).isEmpty())
                    return row;
            }
        }
        return 0;
    }
    QString text(int column, int row) const override { return m_grid->text(column, row); }
    void setText(int column, int row, const QString &text) override
    {
        // Rows and columns count from 1 here; 0 is the header and is not written.
        if (row < 1 || column < 1)
            return;
        // The old value is restored rather than false, so a write made inside a longer silent
        // section does not end that section early.
        const bool was = m_writing;
        m_writing = true;
        if (row > m_grid->MaxRows())
            m_grid->setMaxRows(row);
        m_grid->setText(column, row, text);
        // Setting the alignment raises the change signal as well, so it has to happen before the
        // flag is restored.
        if (QTableWidgetItem *cell = m_grid->item(row - 1, column - 1))
            cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_writing = was;
    }

private:
    SpreadGrid *m_grid;
    bool &m_writing;
};

// Number cells: the stored text shown with the price decimals and digit grouping, and the grey
// borders of the editable rows and the row below them.
class frmGridPaper::NumberCells : public QStyledItemDelegate
{
public:
    // The view does not own its delegate; making the window the parent ensures that it is deleted.
    explicit NumberCells(frmGridPaper &window) : QStyledItemDelegate(&window), m_window(window) {}
    QString displayText(const QVariant &value, const QLocale &locale) const override
    {
        bool ok = false;
        // Only the display is rounded; the cell keeps its stored text. A text that is not a number
        // in the view's locale is shown as it is.
        const double number = locale.toDouble(value.toString(), &ok);
        if (!ok)
            return QStyledItemDelegate::displayText(value, locale);
        return locale.toString(number, 'f', CorvaneGen::displayOptions().nPriceDecimalPlaces);
    }
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::paint(painter, option, index);
        // index.row() counts from 0 and mnUnlockedRows is a number of rows, so the comparison also
        // lets the next row through: with 3 open rows, indexes 0 to 3 get borders. Column 1 gets
        // none, and neither does a grid without open rows.
        if (m_window.mnUnlockedRows == 0 || index.column() < 1 || index.row() > m_window.mnUnlockedRows)
            return;
        painter->save();
        painter->setPen(QColor(128, 128, 128));
        const QRect r = option.rect;
        painter->drawLine(r.topLeft(), r.bottomLeft());
        painter->drawLine(r.topLeft(), r.topRight());
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        painter->restore();
    }

private:
    frmGridPaper &m_window;
};

frmGridPaper::frmGridPaper(QWidget *parent) : QWidget(parent)
{
    // Closing hides the window and keeps the object, so it can be shown again with its controls
    // intact.
    setAttribute(Qt::WA_DeleteOnClose, false);
    for (int i = 0; i < 3; ++i)
        lblPrompt[i] = new QLabel(this);
    lstGridPaper = new QListWidget(this);
    lstGridPaper->setSortingEnabled(true);
    cmdEdit = new QPushButton(this);
    cmdDelete = new QPushButton(this);
    cmdAdd = new QPushButton(this);
    cmdDefaults = new QPushButton(this);
    fraOptions = new QGroupBox(this);
    Label1 = new QLabel(fraOptions);
    txtName = new QLineEdit(fraOptions);
    txtName->setMaxLength(100);
    optLogarithmic = new QRadioButton(fraOptions);
    // The loop above made this label a child of the window. Moved into the frame, it is placed in
    // the frame's coordinates like its neighbours.
    lblPrompt[1]->setParent(fraOptions);
    lblPrompt[1]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    txtLogValue = new QLineEdit(fraOptions);
    lblPrompt[2]->setParent(fraOptions);
    optUserDefined = new QRadioButton(fraOptions);
    ssGridPaper = new SpreadGrid(fraOptions);
    cmdSave = new QPushButton(fraOptions);
    cmdCancel = new QPushButton(fraOptions);
    cmdClose = new QPushButton(this);
    Label1->setBuddy(txtName);
    lblPrompt[0]->setBuddy(lstGridPaper);
    lblPrompt[1]->setBuddy(txtLogValue);

    // Positions are given in twips relative to the parent, so those of the controls in fraOptions
    // count from the frame's corner. Form_Resize later adjusts the sizes and places that depend on
    // the window size.
    const auto place = [](QWidget *w, int left, int top, int width, int height) {
        w->setGeometry(px(left), px(top), px(width), px(height));
    };
    place(lblPrompt[0], 90, 45, 1290, 195);
    place(lstGridPaper, 105, 330, 6135, 840);
    place(cmdEdit, 105, 1275, 1450, 495);
    place(cmdDelete, 1665, 1275, 1450, 495);
    place(cmdAdd, 3225, 1275, 1455, 495);
    place(cmdDefaults, 4785, 1275, 1450, 495);
    place(fraOptions, 120, 1935, 6525, 3900);
    place(Label1, 180, 375, 465, 195);
    place(txtName, 1260, 330, 4860, 300);
    place(optLogarithmic, 165, 735, 2565, 300);
    place(lblPrompt[1], 2865, 795, 765, 195);
    place(txtLogValue, 3705, 750, 495, 300);
    place(lblPrompt[2], 4275, 810, 1140, 195);
    place(optUserDefined, 165, 1065, 5895, 255);
    place(ssGridPaper, 180, 1425, 6210, 1785);
    place(cmdSave, 3705, 3330, 1290, 405);
    place(cmdCancel, 5100, 3330, 1290, 405);
    place(cmdClose, 5340, 5955, 1290, 405);

    ssGridPaper->setMaxCols(GridCols);
    ssGridPaper->setMaxRows(GridRows);
    ssGridPaper->verticalHeader()->setDefaultSectionSize(px(285));
    ssGridPaper->verticalHeader()->setFixedWidth(px(300));
    ssGridPaper->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    ssGridPaper->setItemDelegate(new NumberCells(*this));

    // The cells come first because the editor is built on them. They share m_inChange, so what the
    // editor writes does not come back as a user change.
    m_cells = std::make_unique<Cells>(ssGridPaper, m_inChange);
    m_editor = std::make_unique<GridPaperEditor>(*m_cells);

    connect(cmdAdd, &QPushButton::clicked, this, &frmGridPaper::cmdAdd_Click);
    connect(cmdEdit, &QPushButton::clicked, this, &frmGridPaper::cmdEdit_Click);
    connect(cmdCancel, &QPushButton::clicked, this, &frmGridPaper::cmdCancel_Click);
    connect(cmdDelete, &QPushButton::clicked, this, &frmGridPaper::cmdDelete_Click);
    connect(cmdSave, &QPushButton::clicked, this, &frmGridPaper::cmdSave_Click);
    // close() goes through closeEvent, so the button asks about unsaved changes just as the title
    // bar does.
    connect(cmdClose, &QPushButton::clicked, this, [this] { close(); });
    connect(cmdDefaults, &QPushButton::clicked, this, [] {
        if (chartOptionsHook())
            chartOptionsHook()();
    });
    // Row -1 means that the selection was cleared and loads nothing. cmdAdd_Click relies on this
    // and calls the load itself.
    connect(lstGridPaper, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            lstGridPaper_Click();
    });
    // A switch of kind toggles both buttons; reacting to the one that goes on handles the switch
    // once.
    connect(optLogarithmic, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optLogarithmic_Click();
    });
    connect(optUserDefined, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            optUserDefined_Click();
    });
    // textChanged also fires when the code sets the text, so loading a paper turns mbChanged on.
    // cmdEdit_Click and cmdAdd_Click therefore clear it when editing starts.
    connect(txtName, &QLineEdit::textChanged, this, [this] { mbChanged = true; });
    connect(txtLogValue, &QLineEdit::textChanged, this, [this] { mbChanged = true; });
    // The signal gives row and column from 0; the window's own functions take the column first and
    // count from 1.
    connect(ssGridPaper, &QTableWidget::cellChanged, this, [this](int row, int col) {
        if (!m_inChange)
            ssGridPaper_Change(col + 1, row + 1);
    });
    // Both signals are needed, since the current cell can move without the selection changing, and
    // the other way round.
    connect(ssGridPaper, &QTableWidget::itemSelectionChanged, this,
            &frmGridPaper::ssGridPaper_SelectionEvent);
    connect(ssGridPaper, &QTableWidget::currentCellChanged, this,
            &frmGridPaper::ssGridPaper_SelectionEvent);
    txtName->installEventFilter(this);
    txtLogValue->installEventFilter(this);
    ssGridPaper->installEventFilter(this);
    // Mouse presses arrive at the viewport and keys at the grid itself, so the filter watches
    // both.
    ssGridPaper->viewport()->installEventFilter(this);

    // Comes last because it needs the editor, and because selecting the first list row works
    // through the connections made above.
    Form_Load();
}

// Defined here, where Cells and GridPaperEditor are complete types, as the unique_ptr members need
// for deleting them.
frmGridPaper::~frmGridPaper() = default;

void frmGridPaper::setEnableMenuItemHook(std::function<void(int, bool)> hook)
{
    enableMenuItemHook() = std::move(hook);
}

void frmGridPaper::setChartOptionsHook(std::function<void()> hook)
{
    chartOptionsHook() = std::move(hook);
}

void frmGridPaper::setStartupTexts(const QString &notice, const QString &webSite)
{
    noticeText() = notice;
    webSiteText() = webSite;
}

bool frmGridPaper::isEditMode() const
{
    return m_editor->editMode;
}

void frmGridPaper::InitialiseControls()
{
    setWindowTitle(text(111, u"Setup Grid Paper"));
    cmdAdd->setText(text(118, u"Create &New"));
    cmdCancel->setText(text(115, u"&Cancel"));
    cmdClose->setText(text(113, u"Cl&ose"));
    cmdDefaults->setText(text(112, u"&Defaults..."));
    cmdDelete->setText(text(119, u"De&lete"));
    cmdEdit->setText(text(15, u"&Edit"));
    cmdSave->setText(text(116, u"&Save"));
    fraOptions->setTitle(text(114, u"Grid Paper Options"));
    Label1->setText(text(117, u"N&ame:"));
    lblPrompt[0]->setText(text(120, u"&Select Grid Paper:"));
    optLogarithmic->setText(text(1223, u"Logarithmic Box Sizes"));
    optUserDefined->setText(text(1226, u"User defined fixed values. Please complete grid below:"));
    lblPrompt[1]->setText(text(1224, u"Log Value:"));
    lblPrompt[2]->setText(text(1225, u"% of chart value"));
    for (QLabel *label : {lblPrompt[0], Label1, lblPrompt[2]})
        label->adjustSize();
    // Right-aligned: sized to its text, its right edge stays.
    const int right = lblPrompt[1]->geometry().right();
    lblPrompt[1]->adjustSize();
    // right() is left + width - 1, hence the + 1. Placed at 191 with width 51, the label ends at
    // 241; a text 40 wide moves to 202 and still ends at 241.
    lblPrompt[1]->move(right - lblPrompt[1]->width() + 1, lblPrompt[1]->y());
}

void frmGridPaper::Form_Load()
{
    InitialiseControls();
    // The size for a first showing, 462 by 419 pixels. It is set before the stored form settings
    // are read, so that those can replace it.
    resize(px(6930), px(6285));
    General::ReadFormDefaults(this, kSection, kFormSize);

    // The main window's defaults for this window's menu items.
    for (MenuItemState &state : mMenuStates)
        state = MenuItemState{};
    mMenuStates[MenuPrint].caption = text(12, u"&Print...");
    // The Edit menu's captions as the main window's design holds them, until it hands its own.
    mMenuStates[MenuCut].caption = QStringLiteral("Cu&t");
    mMenuStates[MenuCopy].caption = QStringLiteral("&Copy");
    mMenuStates[MenuPaste].caption = QStringLiteral("&Paste");
    mMenuStates[MenuDelete].caption = text(19, u"&Delete");
    mMenuStates[MenuInsertRows].caption = text(776, u"&Insert Row(s)");
    mMenuStates[MenuDeleteRows].caption = text(777, u"D&elete Row(s)");

    // While the list fills, its current row may change; the flag keeps lstGridPaper_Click from
    // loading a paper for each such change.
    m_loading = true;
    ListAdapter list(lstGridPaper);
    GridPaper::LoadList(list);
    m_loading = false;
    // m_loading is off again, so a change to row 0 loads that paper through lstGridPaper_Click.
    if (lstGridPaper->count() > 0)
        lstGridPaper->setCurrentRow(0);
    RedoGridHeaders();
    m_editor->editMode = false;
    EnableControls();
}

void frmGridPaper::changeEvent(QEvent *event)
{
    // When the window becomes active, EnableControls sends its menu states through the hook again,
    // so the main menu matches this window.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        EnableControls();
    QWidget::changeEvent(event);
}

void frmGridPaper::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Resize();
}

void frmGridPaper::Form_Resize()
{
    if (isMinimized())
        return;
    // The layout stops shrinking at 454 by 360 pixels; in a smaller window the controls keep their
    // places and are cut off. The sums are done in twips, so the pixel sizes are multiplied by 15.
    const int H = std::max(height() * TwipsPerPixel, 5400);
    const int W = std::max(width() * TwipsPerPixel, 6810);
    const auto twips = [](int pixels) { return pixels * TwipsPerPixel; };
    const auto setLeftTop = [](QWidget *w, int left, int top) { w->move(px(left), px(top)); };
    const auto setWidth = [](QWidget *w, int width) { w->resize(std::max(px(width), 0), w->height()); };
    const auto setHeight = [](QWidget *w, int height) { w->resize(w->width(), std::max(px(height), 0)); };

    // The right margin equals the left one: at x = 7 pixels, or 105 twips, and W = 6930, the list
    // becomes 6720 twips wide.
    setWidth(lstGridPaper, W - 2 * twips(lstGridPaper->x()));
    setLeftTop(cmdClose, W - twips(cmdClose->width()) - 105, H - twips(cmdClose->height()) - 105);
    setWidth(fraOptions, W - twips(fraOptions->x()) - 105);
    // The 210 are two gaps of 105, above and below the Close button. With H = 6285 the frame gets
    // 6285 - 1935 - 405 - 210 = 3735 and ends at 5670; the button starts at 5775.
    setHeight(fraOptions, H - twips(fraOptions->y()) - twips(cmdClose->height()) - 210);
    // Read back after the frame has its new size, because the controls inside are laid out from
    // it.
    const int frameW = twips(fraOptions->width());
    const int frameH = twips(fraOptions->height());
    setWidth(txtName, frameW - twips(txtName->x()) - 105 - 60);
    setLeftTop(cmdCancel, frameW - twips(cmdCancel->width()) - 105 - 60,
               frameH - twips(cmdCancel->height()) - 105 - 60);
    // Save is placed to the left of Cancel, so Cancel must already have been moved.
    setLeftTop(cmdSave, twips(cmdCancel->x()) - twips(cmdSave->width()) - 105,
               frameH - twips(cmdSave->height()) - 105 - 60);
    setWidth(ssGridPaper, frameW - twips(ssGridPaper->x()) - 105 - 60);
    setHeight(ssGridPaper, frameH - twips(ssGridPaper->y()) - twips(cmdSave->height()) - 210 - 60);
}

// 0 means that no list row is current, which is the case while a new paper is being entered.
int32_t frmGridPaper::selectedID() const
{
    const QListWidgetItem *item = lstGridPaper->currentItem();
    return item ? item->data(Qt::UserRole).toInt() : 0;
}

// The editor works on its own copies of the name, kind and log value. Without this call it would
// load or save with the values of an earlier selection.
void frmGridPaper::syncEditor()
{
    m_editor->selectedID = selectedID();
    m_editor->name = txtName->text();
    m_editor->logarithmic = optLogarithmic->isChecked();
    m_editor->logValueText = txtLogValue->text();
}

void frmGridPaper::LoadGridPaperOptions()
{
    General::FormBusy(this, true);
    syncEditor();
    ssGridPaper->setRedraw(false);
    // The editor fills the cells directly through the adapter; the name, kind and log value are
    // left in its members and copied to the controls below.
    m_editor->LoadGridPaperOptions();
    ssGridPaper->setRedraw(true);
    txtLogValue->setText(m_editor->logValueText);
    // For a new paper, id 0, the name and the kind keep what the controls show; cmdAdd_Click then
    // sets a name of its own.
    if (m_editor->selectedID != 0) {
        txtName->setText(m_editor->name);
        // Choosing the kind runs its click handler when it changes the choice.
        if (m_editor->logarithmic)
            optLogarithmic->setChecked(true);
        else
            optUserDefined->setChecked(true);
    }
    General::FormBusy(this, false);
}

void frmGridPaper::RefreshGrid()
{
    ssGridPaper->setRedraw(false);
    m_editor->RefreshGrid();
    ssGridPaper->setRedraw(true);
}

void frmGridPaper::RedoGridHeaders()
{
    const QStringList headers = GridPaperEditor::RedoGridHeaders();
    // Row 0 of the grid holds the column headings.
    for (int col = 1; col <= GridCols; ++col)
        ssGridPaper->setText(col, 0, headers.value(col - 1));
    QStringList blank;
    for (int row = 1; row <= ssGridPaper->MaxRows(); ++row)
        blank << QString();
    // Blank labels hide the row numbers that a table shows by default. Inserted rows come without
    // a label, so this function runs again after rows are inserted or deleted.
    ssGridPaper->setVerticalHeaderLabels(blank);
}

void frmGridPaper::lstGridPaper_Click()
{
    if (!m_loading)
        LoadGridPaperOptions();
}

void frmGridPaper::optLogarithmic_Click()
{
    mbChanged = true;
    // EnableControls has to come first: it opens txtLogValue when a paper is being edited. Outside
    // edit mode the box stays disabled and the focus does not move.
    EnableControls();
    if (txtLogValue->isEnabled() && txtLogValue->isVisible())
        txtLogValue->setFocus();
}

void frmGridPaper::optUserDefined_Click()
{
    mbChanged = true;
    EnableControls();
}

void frmGridPaper::EnableMenuItem(int nItem, bool bEnabled)
{
    // The state is kept even without a hook, because the pop-up menu is built from it.
    mMenuStates[static_cast<size_t>(nItem)].enabled = bEnabled;
    if (enableMenuItemHook())
        enableMenuItemHook()(nItem, bEnabled);
}

void frmGridPaper::lockAllCells()
{
    // Locks and colours raise the grid's change signal too: they are no user change.
    const bool was = m_inChange;
    m_inChange = true;
    const QColor face = palette().color(QPalette::Button);
    for (int row = 1; row <= ssGridPaper->MaxRows(); ++row) {
        for (int col = 1; col <= ssGridPaper->MaxCols(); ++col) {
            // Writing a cell's own text back gives it the right alignment; the text itself does
            // not change.
            m_cells->setText(col, row, ssGridPaper->text(col, row));
            ssGridPaper->setLocked(col, row, true);
            if (QTableWidgetItem *cell = ssGridPaper->item(row - 1, col - 1))
                cell->setBackground(face);
        }
    }
    m_inChange = was;
}

void frmGridPaper::EnableControls()
{
    // All enabling follows from the edit mode, the selected id and the chosen kind, so this
    // function is called after a change to one of them. Browsing opens the list and its buttons,
    // editing opens Save, Cancel and the fields.
    const bool edit = m_editor->editMode;
    lstGridPaper->setEnabled(!edit);
    cmdEdit->setEnabled(!edit);
    cmdAdd->setEnabled(!edit);
    cmdDelete->setEnabled(!edit);
    cmdSave->setEnabled(edit);
    cmdCancel->setEnabled(edit);
    EnableEditMenu();
    EnableInsDelRow();
    // The paper with id 1 keeps its name, kind and log value even in edit mode. Its cells can
    // still be opened, since the grid below does not test the id.
    const bool kindEditable = selectedID() != 1;
    txtName->setEnabled(edit && kindEditable);
    optLogarithmic->setEnabled(edit && kindEditable);
    optUserDefined->setEnabled(edit && kindEditable);
    txtLogValue->setEnabled(edit && kindEditable && optLogarithmic->isChecked());

    ssGridPaper->setRedraw(false);
    lockAllCells();
    // EnableGrid returns early when its row count has not changed. All cells have just been
    // locked, so the count is reset to make it open the rows again.
    mnUnlockedRows = 0;
    if (edit) {
        if (!optLogarithmic->isChecked()) {
            ssGridPaper->setEnabled(true);
            EnableGrid();
        } else {
            ssGridPaper->setEnabled(false);
        }
    } else {
        // Outside edit mode the grid is enabled but fully locked, so it can still be scrolled,
        // selected and copied from.
        ssGridPaper->setEnabled(true);
    }
    ssGridPaper->setRedraw(true);
}

QString frmGridPaper::cleanedCellText(const QString &cellText) const
{
    QString symbol = CorvaneGen::gsCurrencySymbol;
    // The point and comma are taken out of the symbol first, so that a symbol such as "kr." does
    // not cost a number its decimal point. The group separator is then added: where it is a comma,
    // "1,250.5" becomes "1250.5".
    symbol.remove(u'.');
    symbol.remove(u',');
    return CorvaneGen::RemoveChr(symbol + QLocale().groupSeparator(), cellText);
}

float frmGridPaper::cellValue(int nCol, int nRow) const
{
    return static_cast<float>(CorvaneGen::SafeVal(cleanedCellText(ssGridPaper->text(nCol, nRow))));
}

void frmGridPaper::EnableGrid()
{
    // The rows open for typing are those down to the last one with data, plus one more once
    // columns 2 and 3 of that last row are both above zero. With three complete rows, four are
    // open; if row 3 lacks one of the two values, three are. An empty grid opens row 1.
    int n = m_cells->lastDataRow();
    if (n == 0)
        n = 1;
    else if (cellValue(2, n) > 0 && cellValue(3, n) > 0)
        ++n;
    // A full grid has no further row to open.
    n = std::min(n, ssGridPaper->MaxRows());
    if (n == mnUnlockedRows)
        return;
    lockAllCells();
    const bool was = m_inChange;
    m_inChange = true;
    for (int row = 1; row <= n; ++row) {
        // Starts at column 2: column 1 stays locked in every row.
        for (int col = 2; col <= ssGridPaper->MaxCols(); ++col) {
            ssGridPaper->setLocked(col, row, false);
            if (QTableWidgetItem *cell = ssGridPaper->item(row - 1, col - 1))
                cell->setBackground(QColor(255, 255, 255));
        }
    }
    m_inChange = was;
    // NumberCells reads this count to draw the borders, so it has to match the rows just opened.
    mnUnlockedRows = n;
}

void frmGridPaper::ssGridPaper_Change(int nCol, int nRow)
{
    mbChanged = true;
    const QString cleaned = cleanedCellText(ssGridPaper->text(nCol, nRow));
    // The number is read in the user's locale. A text that is no number, a zero and a negative
    // value all empty the cell.
    bool numeric = false;
    const double parsed = QLocale().toDouble(cleaned.trimmed(), &numeric);
    const float value = numeric ? static_cast<float>(parsed) : 0.0f;
    // Writes through the adapter, which sets m_inChange, so the corrected text does not call this
    // function again.
    m_cells->setText(nCol, nRow, value > 0 ? GridPaperEditor::FormatValue(value) : QString());
    // During a paste this runs for single cells; MenuEditPaste opens the rows and refreshes the
    // grid once at the end.
    if (mbPasting)
        return;
    // Only columns 2 and 3 decide whether another row is opened.
    if (nCol == 2 || nCol == 3)
        EnableGrid();
    RefreshGrid();
}

bool frmGridPaper::selectionHasNoLockedCell() const
{
    const QList<GridBlock> blocks = ssGridPaper->selectedBlocks();
    // With no block selected, the active cell alone counts as the selection.
    if (blocks.isEmpty())
        return !ssGridPaper->isLocked(ssGridPaper->activeCol(), ssGridPaper->activeRow());
    for (const GridBlock &block : blocks) {
        // A block with -1 covers whole rows or columns. It is widened to the full range here, so
        // one locked cell anywhere in it is enough to answer false.
        const int c1 = block.col1 == -1 ? 1 : block.col1;
        const int c2 = block.col1 == -1 ? ssGridPaper->MaxCols() : block.col2;
        const int r1 = block.row1 == -1 ? 1 : block.row1;
        const int r2 = block.row1 == -1 ? ssGridPaper->MaxRows() : block.row2;
        for (int row = r1; row <= r2; ++row) {
            for (int col = c1; col <= c2; ++col) {
                if (ssGridPaper->isLocked(col, row))
                    return false;
            }
        }
    }
    return true;
}

void frmGridPaper::EnableEditMenu()
{
    // Copy is left out because it changes nothing; Delete, Cut and Paste need edit mode and a
    // selection without locked cells.
    const bool editable = m_editor->editMode && selectionHasNoLockedCell();
    EnableMenuItem(MenuDelete, editable);
    EnableMenuItem(MenuCut, editable);
    EnableMenuItem(MenuPaste, editable);
}

void frmGridPaper::EnableInsDelRow()
{
    bool enable = false;
    if (m_editor->editMode) {
        // Rows can be inserted or deleted only where the selection reaches rows with data. With
        // data in rows 1 to 5, a selection starting in row 6 turns both commands off.
        const int last = m_cells->lastDataRow();
        const QList<GridBlock> blocks = ssGridPaper->selectedBlocks();
        if (blocks.isEmpty()) {
            const int row = ssGridPaper->activeRow();
            enable = row <= last && row != -1;
        } else {
            const GridBlock &b = blocks.first();
            // Only the first block counts. A row1 of -1 means whole columns are selected, which
            // names no rows to work on.
            enable = (b.row1 <= last || b.row2 <= last) && b.row1 != -1;
        }
    }
    EnableMenuItem(MenuInsertRows, enable);
    EnableMenuItem(MenuDeleteRows, enable);
}

void frmGridPaper::ssGridPaper_SelectionEvent()
{
    EnableEditMenu();
    EnableInsDelRow();
}

void frmGridPaper::ssGridPaper_KeyPress()
{
    const int col = ssGridPaper->activeCol();
    const int row = ssGridPaper->activeRow();
    // Enter moves to the right, and from the last column to column 2 of the next row, since column
    // 1 is locked. In the last cell of the grid it stays where it is.
    if (col == ssGridPaper->MaxCols() && row != ssGridPaper->MaxRows())
        ssGridPaper->setActiveCell(2, row + 1);
    else if (!(col == ssGridPaper->MaxCols() && row == ssGridPaper->MaxRows()))
        ssGridPaper->setActiveCell(col + 1, row);
}

void frmGridPaper::SetGridFocus()
{
    if (ssGridPaper->isVisible() && ssGridPaper->isEnabled()) {
        // Column 2 of row 1 is the first cell that can be typed in.
        ssGridPaper->setActiveCell(2, 1);
        ssGridPaper->setFocus();
    }
}

bool frmGridPaper::eventFilter(QObject *watched, QEvent *event)
{
    const auto isEnter = [](QEvent *e) {
        if (e->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent *>(e)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    };
    if (watched == txtName || watched == txtLogValue) {
        auto *box = static_cast<QLineEdit *>(watched);
        if (event->type() == QEvent::FocusIn) {
            General::HighlightText(box);
        } else if (event->type() == QEvent::FocusOut && box == txtLogValue) {
            // An entry that reads as a number is shown as it will be stored.
            const double v = CorvaneGen::SafeVal(txtLogValue->text());
            // An empty or unreadable entry gives 0 and stays as typed. The event is passed on
            // afterwards, so the line edit still handles its focus loss.
            if (v != 0)
                txtLogValue->setText(GridPaperEditor::formatLogValue(v));
        } else if (isEnter(event) && box == txtName) {
            // Enter in the name box acts as Tab: it moves to the next control and is not passed on
            // to the parent.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QApplication::sendEvent(txtName, &tab);
            return true;
        }
        return false;
    }
    // While a cell is open for typing, Enter is left to the cell's editor; otherwise it moves the
    // active cell.
    if (watched == ssGridPaper && isEnter(event) && !ssGridPaper->isEditMode()) {
        ssGridPaper_KeyPress();
        return true;
    }
    if (watched == ssGridPaper->viewport() && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        // The Edit menu as a pop-up menu, its entries as the window last set them.
        delete m_popup;
        m_popup = new QMenu(this);
        const auto add = [this](int item, const QString &caption) {
            QAction *action = m_popup->addAction(caption);
            action->setEnabled(mMenuStates[static_cast<size_t>(item)].enabled);
            // The entries run the same MenuClicked as a menu item number from outside, so both
            // ways behave alike.
            connect(action, &QAction::triggered, this, [this, item] { MenuClicked(item); });
        };
        add(MenuCut, mMenuStates[MenuCut].caption);
        add(MenuCopy, mMenuStates[MenuCopy].caption);
        add(MenuPaste, mMenuStates[MenuPaste].caption);
        add(MenuDelete, mMenuStates[MenuDelete].caption);
        m_popup->addSeparator();
        add(MenuInsertRows, mMenuStates[MenuInsertRows].caption);
        add(MenuDeleteRows, mMenuStates[MenuDeleteRows].caption);
        m_popup->popup(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        // The press is consumed, so the grid does not move its active cell and the selection on
        // which the menu states are based stays.
        return true;
    }
    return false;
}

void frmGridPaper::selectedRows(int &first, int &last) const
{
    // Only the first block is used. For whole columns first is -1, which the callers turn away
    // with their test for less than 1.
    const QList<GridBlock> blocks = ssGridPaper->selectedBlocks();
    if (!blocks.isEmpty()) {
        first = blocks.first().row1;
        last = blocks.first().row2;
    } else {
        first = last = ssGridPaper->activeRow();
    }
}

void frmGridPaper::MenuClicked(int nMenuItem)
{
    switch (nMenuItem) {
    case MenuPrint:
        // The print texts are built before each print command, so the header carries the name now
        // in txtName.
        SetPrintInfo();
        CorvaneGen::PrintGrid(ssGridPaper, true);
        break;
    case MenuPrintNow:
        SetPrintInfo();
        CorvaneGen::PrintGrid(ssGridPaper, false);
        break;
    case MenuPrintPreview:
        SetPrintInfo();
        CorvaneGen::PrintPreviewGrid(ssGridPaper);
        break;
    case MenuCut:
        MenuEditCut();
        break;
    case MenuCopy:
        MenuEditCopy();
        break;
    case MenuPaste:
        MenuEditPaste();
        break;
    case MenuDelete:
        MenuEditDelete();
        break;
    case MenuInsertRows:
        MenuEditInsertRow();
        break;
    case MenuDeleteRows:
        MenuEditDeleteRow();
        break;
    default:
        break;
    }
}

void frmGridPaper::MenuEditCopy()
{
    QApplication::clipboard()->setText(Spread::GridBlockText(ssGridPaper) + QStringLiteral("\r\n"));
}

void frmGridPaper::MenuEditCut()
{
    // The copy comes first, because the delete empties the very cells it reads.
    MenuEditCopy();
    MenuEditDelete();
}

void frmGridPaper::MenuEditDelete()
{
    {
        // The emptied cells raise no change event: the command runs what a change would.
        const bool was = m_inChange;
        m_inChange = true;
        CorvaneGen::GridDelete(ssGridPaper);
        m_inChange = was;
    }
    mbChanged = true;
    // Emptied cells can move the last data row up, so the open rows are worked out again before
    // the refresh.
    EnableGrid();
    RefreshGrid();
}

void frmGridPaper::MenuEditInsertRow()
{
    int first = 0, last = 0;
    selectedRows(first, last);
    if (first < 1)
        return;
    ssGridPaper->setRedraw(false);
    {
        const bool was = m_inChange;
        m_inChange = true;
        for (int row = first; row <= last; ++row) {
            // Rows count from 1 in the window and from 0 here. With rows 2 and 3 selected, two
            // blank rows go in at index 1 and the old row 2 becomes row 4. Rows pushed past the
            // end are dropped.
            ssGridPaper->insertRow(first - 1);
            // The grid keeps its fixed number of rows.
            ssGridPaper->removeRow(ssGridPaper->rowCount() - 1);
        }
        m_inChange = was;
    }
    RedoGridHeaders();
    ssGridPaper->setRedraw(true);
    // The locks moved along with the rows, so the count is reset to make EnableGrid set them
    // afresh even when the number of open rows is the same.
    mnUnlockedRows = 0;
    EnableGrid();
}

void frmGridPaper::MenuEditDeleteRow()
{
    int first = 0, last = 0;
    selectedRows(first, last);
    if (first < 1)
        return;
    ssGridPaper->setRedraw(false);
    {
        const bool was = m_inChange;
        m_inChange = true;
        for (int row = first; row <= last; ++row) {
            // The index stays the same in each pass because the rows below move up: for rows 2 and
            // 3, index 1 is removed twice. A blank row at the end keeps the row count.
            ssGridPaper->removeRow(first - 1);
            ssGridPaper->insertRow(ssGridPaper->rowCount());
        }
        m_inChange = was;
    }
    RedoGridHeaders();
    ssGridPaper->setRedraw(true);
    mbChanged = true;
    mnUnlockedRows = 0;
    EnableGrid();
    RefreshGrid();
}

void frmGridPaper::MenuEditPaste()
{
    const QMimeData *data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return;
    General::FormBusy(this, true);
    // Set before the cells are written, so that ssGridPaper_Change cleans each pasted value but
    // leaves the opening of rows and the refresh to the end.
    mbPasting = true;
    {
        const bool was = m_inChange;
        m_inChange = true;
        // Columns 2 and 3 are unlocked in every row, so that a pasted block can reach below the
        // rows open for typing.
        for (int row = 1; row <= ssGridPaper->MaxRows(); ++row) {
            for (int col = 2; col <= 3; ++col)
                ssGridPaper->setLocked(col, row, false);
        }
        // The flag must be back before GridPaste: pasted cells have to raise changes, or their
        // text would not be checked and formatted.
        m_inChange = was;
    }
    CorvaneGen::GridPaste(ssGridPaper);
    RedoGridHeaders();
    EnableGrid();
    RefreshGrid();
    mbPasting = false;
    General::FormBusy(this, false);
}

void frmGridPaper::SaveRow(int32_t)
{
    // Rows are stored only by Save.
}

void frmGridPaper::SetPrintInfo()
{
    m_printJobText = text(726, u"Printing Grid Paper Table...");
    m_printHeader = QStringLiteral("/c/fz\"16\"") + text(727, u"Grid Paper") + QStringLiteral(" - ")
        + txtName->text() + QStringLiteral("/n");
    m_printFooter = QStringLiteral("/l") + noticeText() + QStringLiteral("/n")
        + webSiteText() + QStringLiteral("/r")
        + Language::GetMessage(647, {QStringLiteral("/p")});
}

void frmGridPaper::cmdAdd_Click()
{
    // Clearing the row makes selectedID answer 0, so the following load starts a new paper. The
    // row signal ignores -1, which is why the load is called directly.
    lstGridPaper->setCurrentRow(-1);
    lstGridPaper->clearSelection();
    LoadGridPaperOptions();
    RefreshGrid();
    m_editor->editMode = true;
    // Enables the name box, which could not take the focus below while disabled.
    EnableControls();
    SetGridFocus();
    txtName->setText(text(730, u"Grid Paper Name"));
    txtName->setFocus();
    General::HighlightText(txtName);
    // Cleared last, because setting the proposed name turned it on. Cancelling an untouched new
    // paper then asks no question.
    mbChanged = false;
    Dialog::Show(QString::fromUtf16(Dialog::kEditGridPaper));
}

void frmGridPaper::cmdEdit_Click()
{
    mbChanged = false;
    m_editor->editMode = true;
    EnableControls();
    if (optLogarithmic->isChecked() && txtLogValue->isEnabled() && txtLogValue->isVisible())
        txtLogValue->setFocus();
    else
        SetGridFocus();
    Dialog::Show(QString::fromUtf16(Dialog::kEditGridPaper));
}

void frmGridPaper::cmdCancel_Click()
{
    if (mbChanged) {
        const auto answer = QMessageBox::question(this, text(732, u"Cancel Changes"),
            text(731, u"Are you sure you want to cancel the changes you have made?"),
            QMessageBox::Yes | QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return;
    }
    // Loading the selected paper again replaces the edited controls and cells with the stored
    // values.
    LoadGridPaperOptions();
    if (selectedID() == 0 && lstGridPaper->count() > 0) {
        // A cancelled new paper has no selection to return to, so the first paper is chosen. Going
        // through -1 makes sure that the row changes and the paper is loaded.
        lstGridPaper->setCurrentRow(-1);
        lstGridPaper->setCurrentRow(0);
    }
    // Edit mode ends after the reload, because the option buttons call EnableControls while
    // loading; the call below then sets the final state.
    m_editor->editMode = false;
    EnableControls();
}

void frmGridPaper::cmdSave_Click()
{
    ValidateAndSave();
}

bool frmGridPaper::ValidateAndSave()
{
    syncEditor();
    std::optional<GridPaperEditor::CheckFailure> failure;
    ssGridPaper->setRedraw(false);
    const bool saved = m_editor->ValidateAndSave(failure);
    ssGridPaper->setRedraw(true);
    if (!saved) {
        // After a failed check or save the window stays in edit mode, with the user's entries in
        // place.
        m_editor->editMode = true;
        if (failure && failure->check != 0) {
            QMessageBox::warning(this, failure->title, failure->message, QMessageBox::Ok);
            // The failure names the field at fault, and the focus goes there once the message is
            // closed.
            switch (failure->focus.kind) {
            case GridPaperEditor::Focus::Name:
                if (txtName->isVisible() && txtName->isEnabled())
                    txtName->setFocus();
                break;
            case GridPaperEditor::Focus::LogValue:
                txtLogValue->setFocus();
                break;
            case GridPaperEditor::Focus::Cell:
                if (ssGridPaper->isVisible() && ssGridPaper->isEnabled()) {
                    ssGridPaper->setActiveCell(failure->focus.column, failure->focus.row);
                    ssGridPaper->setFocus();
                }
                break;
            }
        }
        return false;
    }
    General::FormBusy(this, true);
    // Taken before the list is refilled, because refilling clears the selection. It finds the
    // saved paper again wherever the sorting puts it.
    const int32_t id = m_editor->selectedID;
    ListAdapter list(lstGridPaper);
    m_loading = true;
    GridPaper::LoadList(list);
    m_loading = false;
    // Runs with m_loading off, so selecting the paper also loads it as it was stored.
    GridPaper::SelectFromID(list, id);
    m_editor->editMode = false;
    EnableControls();
    // This window is named as the source of the message; it has already refilled its own list.
    BoxScaleRefresh::RefreshForms(BoxScaleRefresh::RefreshGridPapers, this);
    GridPaper::gbGridPaperChanged = true;
    General::FormBusy(this, false);
    return true;
}

void frmGridPaper::cmdDelete_Click()
{
    const QListWidgetItem *item = lstGridPaper->currentItem();
    if (!item)
        return;
    // The id is copied here because LoadList clears the list, after which the item pointer is no
    // longer valid.
    const int32_t id = item->data(Qt::UserRole).toInt();
    if (!GridPaperEditor::CanDelete(id)) {
        QMessageBox::warning(this, GridPaperEditor::cannotDeleteTitle(),
                             GridPaperEditor::cannotDeleteMessage(item->text()), QMessageBox::Ok);
        return;
    }
    const auto answer = QMessageBox::question(this, GridPaperEditor::deleteTitle(),
                                              GridPaperEditor::deleteQuestion(txtName->text()),
                                              QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return;
    General::FormBusy(this, true);
    m_editor->DeleteGridPaper(id);
    General::FormBusy(this, false);
    ListAdapter list(lstGridPaper);
    m_loading = true;
    GridPaper::LoadList(list);
    m_loading = false;
    if (lstGridPaper->count() > 0) {
        // Going through -1 forces a row change, so the options of the new first paper replace
        // those of the deleted one.
        lstGridPaper->setCurrentRow(-1);
        lstGridPaper->setCurrentRow(0);
    }
    GridPaper::gbGridPaperChanged = true;
    BoxScaleRefresh::RefreshForms(BoxScaleRefresh::RefreshGridPapers, this);
}

bool frmGridPaper::CloseForm()
{
    bool answer = true;
    // Both conditions are needed: loading a paper also turns mbChanged on, and outside edit mode
    // that is no user change.
    if (m_editor->editMode && mbChanged) {
        const auto reply = QMessageBox::question(this, text(729, u"Save Changes"),
            text(728, u"You have made changes to the current grid paper layout. Do you want to save these changes?"),
            QMessageBox::Yes | QMessageBox::No);
        // Closing is refused only when the user wants to save and the save fails. The answer No
        // lets the window close without saving.
        if (reply == QMessageBox::Yes)
            answer = ValidateAndSave();
        mbChanged = false;
    }
    return answer;
}

void frmGridPaper::closeEvent(QCloseEvent *event)
{
    if (!CloseForm()) {
        event->ignore();
        return;
    }
    // The window size is stored only when the window really closes, not when a failed save keeps
    // it open.
    General::WriteFormDefaults(this, kSection, kFormSize);
    event->accept();
}
