/*
 * Extends a Qt table with cell addresses that count from 1 and keep 0 for the headings, with
 * column kinds, frozen columns, block selection and paged printing. The grid stores the column
 * kinds, and its delegate reads them to make an editor and to decide whether what was typed
 * reaches the model. Blocks selected by code are remembered as given until the selection changes
 * in another way. The frozen columns are a second view on the same model that has to be realigned
 * when sizes or columns change. Printing runs from print through drawPages to paintPages, which
 * cuts columns into bands and rows into pages.
 */
#include "platform/grid/SpreadGrid.h"

#include "platform/runtime/BusyScope.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetricsF>
#include <QStyle>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QValidator>
#include <QHeaderView>
#include <QPainter>
#include <QCoreApplication>
#include <QProgressDialog>
#include <QPrinter>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTableView>

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

namespace {

// Takes a text of at most the kind's length without its refused characters, or a number of its
// range and places; an empty cell is always allowed.
class CellValidator : public QValidator
{
public:
    CellValidator(const CellKind &kind, QObject *parent) : QValidator(parent), m_kind(kind) {}

    // Invalid refuses the keystroke, while Intermediate lets typing go on but is not stored by
    // setModelData. With a range of 10 to 99, the text 1 is Intermediate because 15 may still
    // follow, and 100 is refused at once.
    State validate(QString &input, int &) const override
    {
        if (m_kind.type == CellKind::Text) {
            for (QChar c : m_kind.refused)
                if (input.contains(c))
                    return Invalid;
            // A maxLength of 0 means no limit.
            return m_kind.maxLength > 0 && input.size() > m_kind.maxLength ? Invalid : Acceptable;
        }
        if (input.isEmpty())
            return Acceptable;
        const QLocale locale;
        const QString point = locale.decimalPoint();
        const qsizetype at = input.indexOf(point);
        // Places are the characters after the decimal point: 1.25 has two, and 5. has none, so
        // that the point can be typed before its digits.
        const int places = at < 0 ? 0 : int(input.size() - at - point.size());
        if ((m_kind.type == CellKind::WholeNumber && at >= 0) || places > m_kind.decimals)
            return Invalid;
        if (input == u"-" && m_kind.minimum < 0)
            return Intermediate;
        bool ok = false;
        const double value = locale.toDouble(input, &ok);
        if (!ok)
            return input.endsWith(point) && places == 0 ? Intermediate : Invalid;
        if (value > m_kind.maximum)
            return Invalid;
        return value < m_kind.minimum ? Intermediate : Acceptable;
    }

private:
    CellKind m_kind;
};

// One run of header or footer text: its alignment and font size (0: the painter's).
struct PrintPart
{
    Qt::Alignment align = Qt::AlignLeft;
    double size = 0;
    QString text;
};
using PrintLine = QList<PrintPart>;

// Splits a text with slash codes into lines of runs: /l, /c and /r set the alignment, /n starts a
// line, /p puts in the page number and /fz"12" sets a size of 12 points. Alignment and size stay
// in force for later runs, even past /n, until another code changes them. On page 3, "/cPage
// /p/nDraft" gives two centred lines, "Page 3" and "Draft". A slash before any other character is
// printed as it stands.
QList<PrintLine> printLines(const QString &codes, int page)
{
    QList<PrintLine> lines{PrintLine{}};
    PrintPart part;
    // Called before a code changes alignment, size or line, so that the text gathered so far keeps
    // the settings it was written under.
    const auto flush = [&] {
        if (!part.text.isEmpty())
            lines.last().append(part);
        part.text.clear();
    };
    for (qsizetype i = 0; i < codes.size(); ++i) {
        if (codes[i] != u'/' || i + 1 >= codes.size()) {
            part.text += codes[i];
            continue;
        }
        const QChar code = codes[i + 1];
        if (code == u'l' || code == u'c' || code == u'r') {
            flush();
            part.align = code == u'l' ? Qt::AlignLeft : code == u'c' ? Qt::AlignHCenter : Qt::AlignRight;
            ++i;
        } else if (code == u'n') {
            flush();
            lines.append(PrintLine{});
            ++i;
        } else if (code == u'p') {
            part.text += QString::number(page);
            ++i;
        } else if (codes.mid(i + 1, 3) == u"fz\"") {
            const qsizetype close = codes.indexOf(u'"', i + 4);
            if (close < 0) {
                part.text += code;
                continue;
            }
            flush();
            part.size = codes.mid(i + 4, close - i - 4).toDouble();
            i = close;
        } else {
            part.text += codes[i];
        }
    }
    flush();
    // Empty codes thus give no lines at all; drawPrintLines then answers 0, and paintPages leaves
    // the full page to the cells.
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// Draws the lines from the top of the area, or up from its bottom; answers the height used.
double drawPrintLines(QPainter &painter, const QRectF &area, const QList<PrintLine> &lines, bool fromBottom)
{
    const QFont base = painter.font();
    // Heights are measured before anything is drawn, because lines placed up from the bottom need
    // the total to find where the first one starts. A line is as high as its tallest run, and an
    // empty line as high as the base font.
    QList<double> heights;
    double total = 0;
    for (const PrintLine &line : lines) {
        double height = QFontMetricsF(base).height();
        for (const PrintPart &part : line) {
            QFont font = base;
            if (part.size > 0)
                font.setPointSizeF(part.size);
            height = std::max(height, QFontMetricsF(font, painter.device()).height());
        }
        heights.append(height);
        total += height;
    }
    double y = fromBottom ? area.bottom() - total : area.top();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The runs of a line share one rectangle over the full width, so a left, a centred and a
        // right part stand side by side on the same line.
        for (const PrintPart &part : lines[i]) {
            QFont font = base;
            if (part.size > 0)
                font.setPointSizeF(part.size);
            painter.setFont(font);
            painter.drawText(QRectF(area.left(), y, area.width(), heights[i]), int(part.align | Qt::AlignVCenter),
                             part.text);
        }
        y += heights[i];
    }
    painter.setFont(base);
    return total;
}

// Turns a column's kind into an editor and filters what that editor gives back. The frozen view is
// handed the same delegate, so ruled rows look alike in both views.
class CellKindDelegate : public QStyledItemDelegate
{
public:
    explicit CellKindDelegate(SpreadGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        // Model indexes count from 0, column kinds from 1.
        const CellKind kind = m_grid->columnKind(index.column() + 1);
        if (kind.type == CellKind::List) {
            auto *combo = new QComboBox(parent);
            combo->addItems(kind.items);
            combo->setEditable(kind.typing);
            return combo;
        }
        QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
        // The validator is a child of the line edit and goes away with it. It holds its own copy
        // of the kind, so a later setColumnKind does not affect an editor that is already open.
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            line->setValidator(new CellValidator(kind, line));
        return editor;
    }

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The rules come after the base painting, which would otherwise draw the cell's background
        // over them.
        QStyledItemDelegate::paint(painter, option, index);
        if (!index.data(SpreadGrid::kRuledRole).toBool())
            return;
        painter->save();
        painter->setPen(QPen(Qt::black, 1, Qt::SolidLine));
        const QRect cell = option.rect;
        painter->drawLine(cell.topLeft(), cell.topRight());
        painter->drawLine(cell.bottomLeft(), cell.bottomRight());
        painter->restore();
    }

    // A value missing from a pick-only list leaves the combo without a choice. setModelData then
    // keeps the cell's value, where a preselected first entry would have silently replaced it.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            const QString current = index.data(Qt::EditRole).toString();
            const int at = combo->findText(current);
            if (at >= 0)
                combo->setCurrentIndex(at);
            else if (combo->isEditable())
                combo->setEditText(current);
            else
                combo->setCurrentIndex(-1);
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            // A pick-only list that was left without a choice keeps the cell as it was.
            if (combo->isEditable() || combo->currentIndex() >= 0)
                model->setData(index, combo->currentText(), Qt::EditRole);
            return;
        }
        if (auto *line = qobject_cast<QLineEdit *>(editor)) {
            if (!line->hasAcceptableInput())
                return; // a number below its range is not taken
            // An edit left as it began changes nothing, not even an empty cell into a blank text.
            if (line->text() == index.data(Qt::EditRole).toString())
                return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    SpreadGrid *m_grid;
};

} // namespace

SpreadGrid::SpreadGrid(QWidget *parent)
    : QTableWidget(parent)
{
    setItemDelegate(new CellKindDelegate(this));
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // A change that selectBlock did not make, such as a click, ends the validity of the remembered
    // blocks; from then on the selection is read from Qt's ranges.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_selecting)
            m_ownBlocks = false;
    });
}

// The frozen view goes first: it shares the grid's model and selection.
SpreadGrid::~SpreadGrid()
{
    delete m_frozen;
    m_frozen = nullptr;
}

// The printer is made on the first call and handed out again on later ones, so settings made on it
// last. The grid keeps it, and callers must not delete the pointer.
QPrinter *SpreadGrid::printer()
{
    if (!m_printer)
        m_printer = std::make_shared<QPrinter>();
    return m_printer.get();
}

// The list grows with default kinds up to the column, so a kind can be set before the column
// exists. Column 0 and negative numbers are ignored.
void SpreadGrid::setColumnKind(int32_t col, const CellKind &kind)
{
    if (col < 1)
        return;
    while (m_kinds.size() < col)
        m_kinds.append(CellKind());
    m_kinds[col - 1] = kind;
}

bool SpreadGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Read before the base call, which may open the editor itself. Without it a further trigger in
    // a cell already being edited would report a second start.
    const bool editingAlready = isEditMode() && currentIndex() == index;
    const bool editing = QTableWidget::edit(index, trigger, event);
    if (editing && !editingAlready && index.isValid())
        Q_EMIT editStarted(index.column() + 1, index.row() + 1);
    return editing;
}

// A second view over the same cells, laid over the first columns, stands still while the grid
// scrolls sideways beneath it; it shares the grid's selection, so a click there picks cells of
// the grid.
void SpreadGrid::setFrozenColumns(int32_t count)
{
    m_frozenCount = std::max(0, count);
    if (m_frozenCount == 0) {
        // The connections made below have the frozen view or its scroll bar as receiver or
        // context, so they end with it and are made afresh when columns are frozen again.
        delete std::exchange(m_frozen, nullptr);
        return;
    }
    if (!m_frozen) {
        m_frozen = new QTableView(this);
        m_frozen->setObjectName(QStringLiteral("frozenColumns"));
        m_frozen->setModel(model());
        // Has to follow setModel, which gives the view a new selection model of its own.
        m_frozen->setSelectionModel(selectionModel());
        m_frozen->setItemDelegate(itemDelegate());
        // Focus and editing stay with the grid; this view only shows cells and passes on clicks
        // through the shared selection.
        m_frozen->setFocusPolicy(Qt::NoFocus);
        m_frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
        m_frozen->setSelectionMode(selectionMode());
        m_frozen->verticalHeader()->hide();
        m_frozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_frozen->setVerticalScrollMode(verticalScrollMode());
        m_frozen->setFrameShape(QFrame::NoFrame);
        viewport()->stackUnder(m_frozen);
        // The two bars drive each other so that the rows stay level whichever view is scrolled.
        // This does not loop, because a slider signals only when its value really changes.
        connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozen->verticalScrollBar(),
                &QAbstractSlider::setValue);
        connect(m_frozen->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
                &QAbstractSlider::setValue);
        // A column hidden comes here sized 0 before the grid counts it as hidden.
        connect(horizontalHeader(), &QHeaderView::sectionResized, m_frozen, [this](int logical, int, int size) {
            if (logical >= m_frozenCount)
                return;
            // Size 0 stands for a hidden column. Its width is left alone then, and is set again
            // when the column comes back with a size above 0.
            m_frozen->setColumnHidden(logical, size == 0);
            if (size > 0)
                m_frozen->setColumnWidth(logical, size);
            placeFrozenView();
        });
        connect(verticalHeader(), &QHeaderView::sectionResized, m_frozen,
                [this](int logical, int, int size) { m_frozen->setRowHeight(logical, size); });
        connect(model(), &QAbstractItemModel::columnsInserted, m_frozen, [this] { matchFrozenColumns(); });
        connect(model(), &QAbstractItemModel::modelReset, m_frozen, [this] { matchFrozenColumns(); });
    }
    matchFrozenColumns();
}

// Brings the frozen view in line with the grid's columns. Columns past the frozen count are hidden
// in it, including newly inserted ones, which would otherwise show up there. The heading height is
// fixed to the grid's so that the first rows start at the same level. Without a frozen view it
// does nothing.
void SpreadGrid::matchFrozenColumns()
{
    if (!m_frozen)
        return;
    m_frozen->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    for (int col = 0; col < columnCount(); ++col) {
        m_frozen->setColumnHidden(col, col >= m_frozenCount || isColumnHidden(col));
        if (col < m_frozenCount)
            m_frozen->setColumnWidth(col, columnWidth(col));
    }
    placeFrozenView();
}

// Fits the frozen view to the summed width of its shown columns and puts it just right of the row
// headings. If all of them are hidden the view is hidden too. Call it after a change to those
// widths or to the grid's size.
void SpreadGrid::placeFrozenView()
{
    if (!m_frozen)
        return;
    int width = 0;
    for (int col = 0; col < std::min<int>(m_frozenCount, columnCount()); ++col)
        if (!m_frozen->isColumnHidden(col))
            width += m_frozen->columnWidth(col);
    m_frozen->setVisible(width > 0);
    const int left = frameWidth() + (verticalHeader()->isVisible() ? verticalHeader()->width() : 0);
    // The height is that of the headings plus the cell area, so the view ends above the horizontal
    // scroll bar and leaves it free to use.
    m_frozen->setGeometry(left, frameWidth(), width, viewport()->height() + horizontalHeader()->height());
}

void SpreadGrid::resizeEvent(QResizeEvent *event)
{
    QTableWidget::resizeEvent(event);
    placeFrozenView();
}

// A cell reached by the keyboard is scrolled out from under the frozen columns.
QModelIndex SpreadGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = QTableWidget::moveCursor(cursorAction, modifiers);
    if (m_frozen && cursorAction == MoveLeft && current.column() >= m_frozenCount) {
        const int frozenWidth = m_frozen->width();
        if (visualRect(current).topLeft().x() < frozenWidth) {
            const int newValue = horizontalScrollBar()->value() + visualRect(current).topLeft().x() - frozenWidth;
            horizontalScrollBar()->setValue(newValue);
        }
    }
    return current;
}

CellKind SpreadGrid::columnKind(int32_t col) const
{
    return col >= 1 && col <= m_kinds.size() ? m_kinds[col - 1] : CellKind();
}

// Finds the open editor through the keyboard focus, so an edit is taken only while the focus lies
// inside the grid; with the focus elsewhere the call changes nothing. The data is committed before
// the editor closes, and it still passes through the delegate, which drops a number below its
// range.
void SpreadGrid::commitOpenEdit()
{
    if (!isEditMode())
        return;
    QWidget *editor = QApplication::focusWidget();
    if (!editor || editor == this || !isAncestorOf(editor))
        return;
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void SpreadGrid::setRowRuled(int32_t row, bool ruled)
{
    if (row < 1 || row > rowCount())
        return;
    for (int col = 0; col < columnCount(); ++col) {
        QTableWidgetItem *cell = item(row - 1, col);
        // The mark is stored on the cell's item, so an empty cell needs an item before it can be
        // ruled. isRowRuled looks at the first column alone, which is enough because the whole row
        // is marked together.
        if (!cell) {
            cell = new QTableWidgetItem;
            setItem(row - 1, col, cell);
        }
        cell->setData(kRuledRole, ruled);
    }
}

bool SpreadGrid::isRowRuled(int32_t row) const
{
    const QTableWidgetItem *cell = row >= 1 && row <= rowCount() ? item(row - 1, 0) : nullptr;
    return cell && cell->data(kRuledRole).toBool();
}

// Row 0 addresses the column headings, column 0 the row headings, and 0, 0 the corner text, which
// the grid keeps itself. Cell 2, 3 (column, row) is item(2, 1) in Qt's order. A cell without an
// item reads as empty.
QString SpreadGrid::text(int32_t col, int32_t row) const
{
    if (row == 0 && col == 0)
        return m_cornerText;
    if (row == 0) {
        const QTableWidgetItem *item = horizontalHeaderItem(col - 1);
        return item ? item->text() : QString();
    }
    if (col == 0) {
        const QTableWidgetItem *item = verticalHeaderItem(row - 1);
        return item ? item->text() : QString();
    }
    const QTableWidgetItem *cell = item(row - 1, col - 1);
    return cell ? cell->text() : QString();
}

void SpreadGrid::setText(int32_t col, int32_t row, const QString &text)
{
    if (col < 0 || row < 0 || col > columnCount() || row > rowCount())
        return;
    if (row == 0 && col == 0) {
        m_cornerText = text;
    } else if (row == 0) {
        // The new item replaces the old heading along with any font or colour that was set on it,
        // whereas a cell that has an item keeps its item and changes only the text.
        setHorizontalHeaderItem(col - 1, new QTableWidgetItem(text));
    } else if (col == 0) {
        setVerticalHeaderItem(row - 1, new QTableWidgetItem(text));
    } else if (QTableWidgetItem *cell = item(row - 1, col - 1)) {
        cell->setText(text);
    } else {
        setItem(row - 1, col - 1, new QTableWidgetItem(text));
    }
}

bool SpreadGrid::isLocked(int32_t col, int32_t row) const
{
    if (col < 1 || row < 1)
        return false;
    const QTableWidgetItem *cell = item(row - 1, col - 1);
    return cell && !(cell->flags() & Qt::ItemIsEditable);
}

// A lock takes away the editable flag, which stops the user's editing; setText still writes to the
// cell. A cell without an item counts as unlocked, so one is created here to carry the flag.
void SpreadGrid::setLocked(int32_t col, int32_t row, bool locked)
{
    if (col < 1 || row < 1 || col > columnCount() || row > rowCount())
        return;
    QTableWidgetItem *cell = item(row - 1, col - 1);
    if (!cell) {
        cell = new QTableWidgetItem;
        setItem(row - 1, col - 1, cell);
    }
    cell->setFlags(locked ? cell->flags() & ~Qt::ItemIsEditable : cell->flags() | Qt::ItemIsEditable);
}

// Qt's current cell cannot be a heading, so an active heading is answered from the stored numbers,
// as is the case where there is no current cell.
int32_t SpreadGrid::activeCol() const
{
    if (m_headerActive)
        return m_activeCol;
    return currentColumn() >= 0 ? currentColumn() + 1 : m_activeCol;
}

int32_t SpreadGrid::activeRow() const
{
    if (m_headerActive)
        return m_activeRow;
    return currentRow() >= 0 ? currentRow() + 1 : m_activeRow;
}

void SpreadGrid::setActiveCell(int32_t col, int32_t row)
{
    m_activeCol = col;
    m_activeRow = row;
    m_headerActive = col < 1 || row < 1;
    // NoUpdate moves the current cell without touching the selection; otherwise making a cell
    // active would undo the selected blocks.
    if (!m_headerActive && col <= columnCount() && row <= rowCount())
        setCurrentCell(row - 1, col - 1, QItemSelectionModel::NoUpdate);
}

// One selected cell that is also the active cell does not count as a block, because a plain click
// leaves just that. More than one block or range always counts.
bool SpreadGrid::isBlockSelected() const
{
    if (m_ownBlocks && !m_blocks.isEmpty()) {
        const GridBlock &b = m_blocks.first();
        return m_blocks.size() > 1
            || !(b.col1 == b.col2 && b.row1 == b.row2 && b.col1 == activeCol() && b.row1 == activeRow());
    }
    const QList<QTableWidgetSelectionRange> ranges = selectedRanges();
    if (ranges.isEmpty())
        return false;
    if (ranges.size() > 1)
        return true;
    const QTableWidgetSelectionRange &r = ranges.first();
    return !(r.rowCount() == 1 && r.columnCount() == 1 && r.topRow() == currentRow()
             && r.leftColumn() == currentColumn());
}

// Blocks set by code come back exactly as they were given, not as Qt's ranges, which may be split
// or cut to the grid. Ranges selected by the user are converted to numbers from 1, with -1 for a
// full extent: rows 2 to 3 across all columns become columns -1 to -1, rows 2 to 3.
QList<GridBlock> SpreadGrid::selectedBlocks() const
{
    QList<GridBlock> blocks;
    if (!isBlockSelected())
        return blocks;
    if (m_ownBlocks)
        return m_blocks;
    for (const QTableWidgetSelectionRange &r : selectedRanges()) {
        GridBlock b{r.leftColumn() + 1, r.topRow() + 1, r.rightColumn() + 1, r.bottomRow() + 1};
        if (r.leftColumn() == 0 && r.rightColumn() == columnCount() - 1)
            b.col1 = b.col2 = -1;
        if (r.topRow() == 0 && r.bottomRow() == rowCount() - 1)
            b.row1 = b.row2 = -1;
        blocks.append(b);
    }
    return blocks;
}

// Here -1 in col1 means all columns and in row1 all rows; the second number is then not looked at.
// The highlight is cut to the grid but the block is stored uncut: with 10 rows, a block of rows 3
// to 50 highlights 3 to 10 and is still reported as 3 to 50.
void SpreadGrid::selectBlock(const GridBlock &block, bool add)
{
    // Earlier blocks are kept only when adding, and only while the selection is still the one they
    // describe.
    if (!add || !m_ownBlocks)
        m_blocks.clear();
    if (!add)
        clearSelection();
    // Tells the selectionChanged handler that this change is the grid's own and not the user's.
    m_selecting = true;
    const int c1 = block.col1 == -1 ? 0 : block.col1 - 1;
    const int c2 = block.col1 == -1 ? columnCount() - 1 : block.col2 - 1;
    const int r1 = block.row1 == -1 ? 0 : block.row1 - 1;
    const int r2 = block.row1 == -1 ? rowCount() - 1 : block.row2 - 1;
    setRangeSelected(QTableWidgetSelectionRange(std::max(r1, 0), std::max(c1, 0),
                                                std::min(r2, rowCount() - 1),
                                                std::min(c2, columnCount() - 1)),
                     true);
    m_selecting = false;
    m_blocks.append(block);
    // Set last, because clearSelection above can run the handler, which resets it.
    m_ownBlocks = true;
}

// The constructor sets scrolling by whole items, so the bar counts rows and not pixels: value 0 is
// row 1.
int32_t SpreadGrid::topRow() const
{
    return verticalScrollBar()->value() + 1;
}

// The scroll bar limits the value to its range, so one of the last rows may end up lower in the
// view instead of at its top.
void SpreadGrid::setTopRow(int32_t row)
{
    verticalScrollBar()->setValue(row - 1);
}

// Spreads tab-separated text from the active cell to the right and down, dropping what falls
// outside the grid. With column 2, row 3 active, "a", tab, "b", CR LF, "c" puts a in 2, 3, b in 3,
// 3 and c in 2, 4. Lines end at CR LF only, so a lone line feed stays part of a cell's text.
void SpreadGrid::pasteText(const QString &text)
{
    QStringList lines = text.split(QStringLiteral("\r\n"));
    // A final line end closes the last row and does not start another; kept, it would blank the
    // cell below the pasted ones.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    const int32_t col0 = activeCol(), row0 = activeRow();
    for (qsizetype r = 0; r < lines.size(); ++r) {
        const int32_t row = row0 + int32_t(r);
        if (row > rowCount())
            break;
        const QStringList fields = lines[r].split(u'\t');
        for (qsizetype c = 0; c < fields.size(); ++c) {
            const int32_t col = col0 + int32_t(c);
            if (col > columnCount())
                break;
            setText(col, row, fields[c]);
        }
    }
}

// Widths are counted in average characters of the grid's font; column 0 answers the width of the
// row headings.
double SpreadGrid::columnWidthChars(int32_t col) const
{
    const double unit = QFontMetricsF(font()).averageCharWidth();
    return col >= 1 ? columnWidth(col - 1) / unit : verticalHeader()->width() / unit;
}

void SpreadGrid::setColumnWidthChars(int32_t col, double width)
{
    const double unit = QFontMetricsF(font()).averageCharWidth();
    // Rounded to whole pixels, so a width read back can differ slightly: at 6.4 pixels a
    // character, 8.3 becomes 53 pixels and reads back as 8.28.
    if (col >= 1)
        setColumnWidth(col - 1, int(std::lround(width * unit)));
}

double SpreadGrid::maxTextColWidth(int32_t col) const
{
    // A cell draws its text inside margins, and a heading as its header lays it out: measured
    // without them, the widest entry of a column sized to it shows as "...".
    const QFontMetricsF metrics(font());
    // The style's margin plus one pixel on either side, and one more: a style margin of 2 gives 7
    // pixels.
    const double cellMargins = 2.0 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1) + 1;
    double widest = 0;
    if (col >= 1 && col <= columnCount() && !text(col, 0).isEmpty())
        widest = horizontalHeader()->sectionSizeHint(col - 1);
    for (int32_t row = 1; row <= rowCount(); ++row) {
        const QString shown = text(col, row);
        if (!shown.isEmpty())
            widest = std::max(widest, metrics.horizontalAdvance(shown) + cellMargins);
    }
    return widest / metrics.averageCharWidth();
}

// Chooses the columns and their widths, divides them into bands, then prints all shown rows once
// for each band. Measures are in the painter's units; the screen widths come in as character
// counts and are multiplied by the painter font's character width, so that they scale with the
// device.
void SpreadGrid::paintPages(QPainter &painter, const QRectF &page) const
{
    const int32_t lastCol = columnCount();
    const QFontMetricsF metrics(painter.font());
    const double lineHeight = metrics.height() * 1.4;
    constexpr double margin = 4;   // between a cell's rule and its text
    // The columns that show, each as wide as on the screen, none wider than a page.
    QList<int32_t> columns;
    QList<double> widths;
    for (int32_t col = 1; col <= lastCol; ++col) {
        if (isColHidden(col))
            continue;
        columns.append(col);
        // No narrower than 4 characters before the margins are added. At 5 units a character, a
        // column of 10 characters takes 50 + 8 = 58.
        widths.append(std::min(std::max(columnWidthChars(col), 4.0) * metrics.averageCharWidth() + 2 * margin,
                               page.width()));
    }
    // Further pages print the row headings again beside the columns they carry, where that
    // leaves room for the widest of those.
    qsizetype fixedCount = 0;
    double fixedWidth = 0;
    // Only shown columns are counted: with two heading columns asked for and the first hidden,
    // fixedCount is 1.
    while (fixedCount < columns.size() && columns[fixedCount] <= m_printRowHeadings)
        fixedWidth += widths[fixedCount++];
    double widestOther = 0;
    for (qsizetype i = fixedCount; i < columns.size(); ++i)
        widestOther = std::max(widestOther, widths[i]);
    // The headings are repeated only if the widest other column fits beside them, which guarantees
    // that each new band has room for at least one further column. The 0.01 absorbs rounding when
    // a sum meets the page width exactly.
    if (fixedCount == columns.size() || fixedWidth + widestOther > page.width() + 0.01) {
        fixedCount = 0;
        fixedWidth = 0;
    }
    // Columns that do not fit beside the ones before them start a band of their own, printed
    // on pages of its own after the band before it: every column prints, none is cut at the edge.
    // A band lists the shown columns it prints by their place among them, the row headings first.
    QList<QList<qsizetype>> bands(1);
    double across = 0;
    // On a page 100 wide with one heading column of 30 and others of 40, 40 and 50, the first band
    // takes places 0 and 1, since 70 + 40 is too wide. The next bands are 0 and 2, then 0 and 3,
    // each starting again at the heading's 30.
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (across > 0 && across + widths[i] > page.width() + 0.01) {
            bands.append(QList<qsizetype>());
            for (qsizetype f = 0; f < fixedCount; ++f)
                bands.last().append(f);
            across = fixedWidth;
        }
        bands.last().append(i);
        across += widths[i];
    }

    // A cell spanning columns prints across the shown ones it covers; past a band's edge it
    // goes on as an empty cell, its text staying where it began. Repeated row headings print
    // only what lies within them.
    struct Cell { qsizetype first, last; int32_t col; bool owner; };
    // Cuts a row into the cells to draw within one band. The spans are first spread out so that
    // each column knows the column that owns it and where that span ends; neighbours with the same
    // owner are then joined. In a Cell, first and last are positions in the band, last being one
    // past the end, while col is the grid column whose text it shows. Row 0, the headings, has no
    // spans.
    const auto cellsOf = [&](int32_t row, const QList<qsizetype> &band, bool repeated) {
        QList<int32_t> owners(lastCol + 1, 0);
        QList<int32_t> ends(lastCol + 1, 0);
        for (int32_t col = 1; col <= lastCol;) {
            const int32_t span = row >= 1 ? std::max(columnSpan(row - 1, col - 1), 1) : 1;
            for (int32_t c = col; c < col + span && c <= lastCol; ++c) {
                owners[c] = col;
                ends[c] = col + span - 1;
            }
            col += span;
        }
        const int32_t lastFixed = fixedCount > 0 ? columns[fixedCount - 1] : 0;
        QList<Cell> cells;
        for (qsizetype k = 0; k < band.size();) {
            const qsizetype i = band[k];
            const int32_t owner = owners[columns[i]];
            qsizetype j = k + 1;
            // The check for consecutive places stops a span from being joined across the gap
            // between repeated row headings and the band's own columns.
            while (j < band.size() && band[j] == band[j - 1] + 1 && owners[columns[band[j]]] == owner)
                ++j;
            // True at the first shown column of a span, even when the span's starting column is
            // hidden: with columns 2 to 4 joined and 2 hidden, the text appears at 3. In a later
            // band the column before still belongs to the span, so the cell stays empty.
            const bool begins = i == 0 || owner > columns[i - 1];
            const bool heading = i < fixedCount;
            cells.append({k, j, owner, begins && (!repeated || !heading || ends[columns[i]] <= lastFixed)});
            k = j;
        }
        return cells;
    };
    // The left edges of the current band's columns, with one more entry for the right edge of the
    // last. heightOf and drawRow read it by reference, so it must be filled for a band before
    // either is called.
    QList<double> lefts;
    // A row is as many lines high as its longest text wraps to in its cell, so that a note
    // spread over the columns prints whole.
    const auto heightOf = [&](const QList<Cell> &cells, int32_t row) {
        double height = lineHeight;
        for (const Cell &cell : cells) {
            const QString shown = cell.owner ? text(cell.col, row) : QString();
            const double width = lefts[cell.last] - lefts[cell.first] - 2 * margin;
            if (!shown.isEmpty() && (shown.contains(u'\n') || metrics.horizontalAdvance(shown) > width)) {
                const QRectF wrapped = metrics.boundingRect(QRectF(0, 0, width, lineHeight),
                                                            Qt::AlignLeft | Qt::TextWordWrap, shown);
                // Wrapped text gets the same extra space as a single line: with a font height of
                // 10 and a line height of 14, two lines of text make a row of 20 + 14 - 10 = 24.
                height = std::max(height, wrapped.height() + lineHeight - metrics.height());
            }
        }
        return height;
    };
    const auto drawRow = [&](const QList<Cell> &cells, int32_t row, double y, double height) {
        for (const Cell &cell : cells) {
            const QRectF rect(lefts[cell.first], y, lefts[cell.last] - lefts[cell.first], height);
            painter.drawRect(rect);
            if (cell.owner)
                painter.drawText(rect.adjusted(margin, 0, -margin, 0),
                                 Qt::AlignVCenter | Qt::AlignLeft | Qt::TextWordWrap, text(cell.col, row));
        }
    };

    // Header and footer on every page, numbered on through the bands; the cells fill what lies
    // between them.
    int pageNumber = 0;
    QRectF body = page;
    // Turns the page, prints header and footer and sets body to what is left for cells. Anything
    // that reads body or places a row must come after this call.
    const auto startPage = [&] {
        // The first page is already there once the painter has begun; a new page before it would
        // leave a blank sheet.
        if (pageNumber > 0) {
            if (auto *printer = dynamic_cast<QPrinter *>(painter.device()))
                printer->newPage();
        }
        ++pageNumber;
        body = page;
        const double gap = lineHeight / 2;
        const double top = drawPrintLines(painter, page, printLines(m_printHeader, pageNumber), false);
        const double bottom = drawPrintLines(painter, page, printLines(m_printFooter, pageNumber), true);
        body.setTop(page.top() + (top > 0 ? top + gap : 0));
        body.setBottom(page.bottom() - (bottom > 0 ? bottom + gap : 0));
    };
    for (qsizetype b = 0; b < bands.size(); ++b) {
        const QList<qsizetype> &band = bands[b];
        // One entry more than the band has columns, so that a cell ending at the last column finds
        // its right edge too.
        lefts = QList<double>(band.size() + 1, page.left());
        for (qsizetype k = 0; k < band.size(); ++k)
            lefts[k + 1] = lefts[k] + widths[band[k]];
        const QList<Cell> headings = cellsOf(0, band, b > 0);
        const double headingHeight = heightOf(headings, 0);
        startPage();
        double y = body.top();
        drawRow(headings, 0, y, headingHeight);
        y += headingHeight;
        for (int32_t row = 1; row <= rowCount(); ++row) {
            if (isRowHiddenAt(row))
                continue;
            const QList<Cell> cells = cellsOf(row, band, b > 0);
            // No higher than a page holds below the headings: a longer text is cut there.
            const double height = std::min(heightOf(cells, row), std::max(lineHeight, body.height() - headingHeight));
            // The height was limited to what a page holds below the headings, so one page turn is
            // enough for any row that exceeds the space left. The headings are then drawn again on
            // the new page.
            if (y + height > body.bottom()) {
                startPage();
                y = body.top();
                drawRow(headings, 0, y, headingHeight);
                y += headingHeight;
            }
            drawRow(cells, row, y, height);
            y += height;
        }
    }
}

// If the painter cannot begin on the printer, nothing is printed and the caller is not told.
void SpreadGrid::drawPages(QPrinter *printer) const
{
    QPainter painter;
    if (!painter.begin(printer))
        return;
    // Only the size of the printable area is used, because the painter's origin already lies at
    // its corner.
    const QRect area = printer->pageLayout().paintRectPixels(printer->resolution());
    paintPages(painter, QRectF(QPointF(0, 0), area.size()));
    painter.end();
}

// Without a print message the pages are drawn straight away. With one, the message is shown while
// they are drawn and also names the print job; the dialog closes when this method returns.
void SpreadGrid::print(QPrinter *printer, QWidget *askedFrom) const
{
    std::unique_ptr<QProgressDialog> shown;
    if (!m_printMessage.isEmpty()) {
        // Set before drawPages begins the painter, since that is where the job starts.
        printer->setDocName(m_printMessage);
        // Over the window the user is in: closing it gives that window back the front.
        shown = std::make_unique<QProgressDialog>(m_printMessage, QString(), 0, 0,
                                                  askedFrom ? askedFrom->window() : window());
        shown->setWindowModality(Qt::WindowModal);
        shown->setMinimumDuration(0);
        shown->show();
        // Only to paint the message: nothing may start or close meanwhile.
        const BusyScope painting(shown.get());
        // Drawing the pages holds up the event loop, so without this call the dialog would stand
        // there unpainted.
        BusyScope::pumpMessages(QEventLoop::ExcludeUserInputEvents);
    }
    drawPages(printer);
}
