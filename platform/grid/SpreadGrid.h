#pragma once

#include <QList>
#include <QStringList>
#include <QString>
#include <QTableWidget>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

class QPainter;
class QPrinter;
class QTableView;

// One rectangular block of cells, 1-based; -1 as first column means whole rows (every
// column), -1 as first row whole columns (every row).
struct GridBlock
{
    int32_t col1 = 0, row1 = 0, col2 = 0, row2 = 0;
    friend bool operator==(const GridBlock &, const GridBlock &) = default;
};

// What a column's cells take while edited. Text: at most maxLength characters (0 no limit),
// none of the refused ones. Whole and decimal numbers: only numbers from minimum to maximum,
// a decimal one with at most decimals places. List: one of items, or typed text as well when
// typing is allowed.
struct CellKind
{
    enum Type { Text, WholeNumber, Number, List };
    Type type = Text;
    int maxLength = 0;
    QString refused;
    double minimum = 0;
    double maximum = 0;
    int decimals = 0;
    QStringList items;
    bool typing = false;

    static CellKind text(int maxLength, const QString &refused = {})
    {
        CellKind kind;
        kind.maxLength = maxLength;
        kind.refused = refused;
        return kind;
    }
    static CellKind wholeNumber(double minimum, double maximum) { return number(minimum, maximum, 0, WholeNumber); }
    static CellKind number(double minimum, double maximum, int decimals, Type type = Number)
    {
        CellKind kind;
        kind.type = type;
        kind.minimum = minimum;
        kind.maximum = maximum;
        kind.decimals = decimals;
        return kind;
    }
    static CellKind list(const QStringList &items, bool typing)
    {
        CellKind kind;
        kind.type = List;
        kind.items = items;
        kind.typing = typing;
        return kind;
    }
};

// The spreadsheet grid of the data windows: cells addressed by column and row from 1, row 0
// the column headings and column 0 the row headings, locked cells, multi-block selection,
// clipboard paste at the active cell and printing.
class SpreadGrid : public QTableWidget
{
    Q_OBJECT

public:
    explicit SpreadGrid(QWidget *parent = nullptr);
    ~SpreadGrid() override;
    using QTableWidget::edit;

    int32_t MaxCols() const { return columnCount(); }
    int32_t MaxRows() const { return rowCount(); }
    void setMaxCols(int32_t cols) { setColumnCount(cols); }
    void setMaxRows(int32_t rows) { setRowCount(rows); }

    QString text(int32_t col, int32_t row) const;
    void setText(int32_t col, int32_t row, const QString &text);
    bool isLocked(int32_t col, int32_t row) const;
    void setLocked(int32_t col, int32_t row, bool locked);
    bool isColHidden(int32_t col) const { return col >= 1 && isColumnHidden(col - 1); }
    bool isRowHiddenAt(int32_t row) const { return row >= 1 && isRowHidden(row - 1); }
    bool isEditMode() const { return state() == QAbstractItemView::EditingState; }
    // Ends an open edit, the editor's text going into the cell as ending it would put it.
    void commitOpenEdit();

    // A row ruled off above and below by a solid black line along every cell (a total row);
    // the rule moves with the row when the rows are sorted.
    void setRowRuled(int32_t row, bool ruled);
    bool isRowRuled(int32_t row) const;
    static constexpr int kRuledRole = Qt::UserRole + 77;

    // The kind of a column's cells (1-based); columns without one take any text.
    void setColumnKind(int32_t col, const CellKind &kind);
    CellKind columnKind(int32_t col) const;

    // The active cell; header cells (0) may be made active for a paste.
    int32_t activeCol() const;
    int32_t activeRow() const;
    void setActiveCell(int32_t col, int32_t row);

    // A block beyond the active cell alone is selected.
    bool isBlockSelected() const;
    // The selected blocks with the -1 convention for whole rows and columns.
    QList<GridBlock> selectedBlocks() const;
    void selectBlock(const GridBlock &block, bool add);

    // First visible data row (1-based) and the redraw switch.
    int32_t topRow() const;
    void setTopRow(int32_t row);
    void setRedraw(bool on) { setUpdatesEnabled(on); }

    // Writes TAB-separated fields rightwards and CR LF-separated lines downwards from the active
    // cell; what falls outside the grid is dropped.
    void pasteText(const QString &text);

    // The first columns stay in view when the grid scrolls sideways (0: none).
    void setFrozenColumns(int32_t count);
    int32_t frozenColumns() const { return m_frozenCount; }
    QTableView *frozenView() const { return m_frozen; }

    // Column widths in characters of the grid's font, and the width the widest text needs.
    double columnWidthChars(int32_t col) const;
    void setColumnWidthChars(int32_t col, double width);
    double maxTextColWidth(int32_t col) const;

    // Texts printed above and below the cells of every page, in the grid's print codes: "/l",
    // "/c" and "/r" align what follows left, centred or right, "/n" starts a new line, "/p"
    // stands for the page number and /fz"16" sets the font size.
    void setPrintHeader(const QString &codes) { m_printHeader = codes; }
    // Shown while the grid prints, and the print job's name.
    void setPrintMessage(const QString &text) { m_printMessage = text; }
    QString printMessage() const { return m_printMessage; }
    void setPrintFooter(const QString &codes) { m_printFooter = codes; }
    // The first columns name each row (0: none): the pages of columns that do not fit beside
    // them print them again, so that every row there still says what it is.
    void setPrintRowHeadings(int32_t count) { m_printRowHeadings = std::max(0, count); }
    int32_t printRowHeadings() const { return m_printRowHeadings; }
    QString printHeader() const { return m_printHeader; }
    QString printFooter() const { return m_printFooter; }

    // Printing: every shown cell, headings included, page after page, whatever is selected (the
    // printer dialog offers no choice of the selection); columns that do not fit beside the
    // others go on pages of their own, numbered on. The message shows over the window the
    // print was asked from (the grid's own when none is given).
    void print(QPrinter *printer, QWidget *askedFrom = nullptr) const;
    // The pages print() prints, without its message: what the print preview shows.
    void drawPages(QPrinter *printer) const;
    // The grid's own printer, kept between prints; the printer dialog changes it. Tests hand
    // the grid a stand-in that keeps what is drawn on it.
    QPrinter *printer();
    void setPrinter(std::shared_ptr<QPrinter> printer) { m_printer = std::move(printer); }

Q_SIGNALS:
    // Editing of a cell (1-based column and row) began, whether or not anything is changed.
    void editStarted(int32_t col, int32_t row);

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    void paintPages(QPainter &painter, const QRectF &page) const;
    void placeFrozenView();
    void matchFrozenColumns();

    QList<CellKind> m_kinds;
    QTableView *m_frozen = nullptr;
    int32_t m_frozenCount = 0;
    QString m_printHeader;
    QString m_printFooter;
    QString m_printMessage;
    int32_t m_printRowHeadings = 0;
    QString m_cornerText;
    int32_t m_activeCol = 1, m_activeRow = 1;
    bool m_headerActive = false;
    std::shared_ptr<QPrinter> m_printer;
    // Blocks selected through selectBlock, as given: the view's own ranges merge overlaps.
    QList<GridBlock> m_blocks;
    bool m_ownBlocks = false;
    bool m_selecting = false;
};
