#include "platform/grid/SpreadGrid.h"

#include <QFontMetricsF>
#include <QHeaderView>
#include <QPainter>
#include <QPrinter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

SpreadGrid::SpreadGrid(QWidget *parent)
    : QTableWidget(parent)
{
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_selecting)
            m_ownBlocks = false;
    });
}

SpreadGrid::~SpreadGrid() = default;

QPrinter *SpreadGrid::printer()
{
    if (!m_printer)
        m_printer = std::make_shared<QPrinter>();
    return m_printer.get();
}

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
    if (!m_headerActive && col <= columnCount() && row <= rowCount())
        setCurrentCell(row - 1, col - 1, QItemSelectionModel::NoUpdate);
}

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

void SpreadGrid::selectBlock(const GridBlock &block, bool add)
{
    if (!add || !m_ownBlocks)
        m_blocks.clear();
    if (!add)
        clearSelection();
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
    m_ownBlocks = true;
}

int32_t SpreadGrid::topRow() const
{
    return verticalScrollBar()->value() + 1;
}

void SpreadGrid::setTopRow(int32_t row)
{
    verticalScrollBar()->setValue(row - 1);
}

void SpreadGrid::pasteText(const QString &text)
{
    QStringList lines = text.split(QStringLiteral("\r\n"));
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

double SpreadGrid::columnWidthChars(int32_t col) const
{
    const double unit = QFontMetricsF(font()).averageCharWidth();
    return col >= 1 ? columnWidth(col - 1) / unit : verticalHeader()->width() / unit;
}

void SpreadGrid::setColumnWidthChars(int32_t col, double width)
{
    const double unit = QFontMetricsF(font()).averageCharWidth();
    if (col >= 1)
        setColumnWidth(col - 1, int(std::lround(width * unit)));
}

double SpreadGrid::maxTextColWidth(int32_t col) const
{
    const QFontMetricsF metrics(font());
    double widest = 0;
    for (int32_t row = 0; row <= rowCount(); ++row)
        widest = std::max(widest, metrics.horizontalAdvance(text(col, row)));
    return widest / metrics.averageCharWidth();
}

GridBlock SpreadGrid::printRange() const
{
    if (m_printAll)
        return GridBlock{1, 1, columnCount(), rowCount()};
    GridBlock b = m_printRange;
    if (b.col1 == -1) {
        b.col1 = 1;
        b.col2 = columnCount();
    }
    if (b.row1 == -1) {
        b.row1 = 1;
        b.row2 = rowCount();
    }
    return b;
}

void SpreadGrid::paintRange(QPainter &painter, const QRectF &page) const
{
    const GridBlock range = printRange();
    const QFontMetricsF metrics(painter.font());
    const double rowHeight = metrics.height() * 1.4;
    double x = page.left();
    QList<double> lefts;
    for (int32_t col = range.col1; col <= range.col2; ++col) {
        lefts.append(x);
        x += std::max(columnWidthChars(col), 4.0) * metrics.averageCharWidth() + 8;
    }
    lefts.append(x);
    const auto drawRow = [&](int32_t row, double y) {
        for (int32_t col = range.col1; col <= range.col2; ++col) {
            const int i = col - range.col1;
            const QRectF cell(lefts[i], y, lefts[i + 1] - lefts[i], rowHeight);
            painter.drawRect(cell);
            painter.drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft, text(col, row));
        }
    };
    double y = page.top();
    drawRow(0, y);
    y += rowHeight;
    for (int32_t row = range.row1; row <= range.row2; ++row) {
        if (isRowHiddenAt(row))
            continue;
        if (y + rowHeight > page.bottom()) {
            if (auto *printer = dynamic_cast<QPrinter *>(painter.device()))
                printer->newPage();
            y = page.top();
            drawRow(0, y);
            y += rowHeight;
        }
        drawRow(row, y);
        y += rowHeight;
    }
}

void SpreadGrid::print(QPrinter *printer) const
{
    QPainter painter;
    if (!painter.begin(printer))
        return;
    paintRange(painter, printer->pageLayout().paintRectPixels(printer->resolution()).translated(
                            -printer->pageLayout().paintRectPixels(printer->resolution()).topLeft()));
    painter.end();
}
