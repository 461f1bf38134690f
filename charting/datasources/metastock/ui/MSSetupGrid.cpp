/*
 * Extends the spread grid with signals around each cell edit and a limit on typed text. edit()
 * notes the cell in m_editing and closeEditor() takes it back, so an end is reported only for an
 * edit whose beginning was. Model indexes count from 0 and the signals from 1.
 */
#include "charting/datasources/metastock/ui/MSSetupGrid.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>

namespace {

constexpr int kTextLimit = 255;

class LimitedTextDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *editor = new QLineEdit(parent);
        editor->setMaxLength(kTextLimit);
        return editor;
    }
};

} // namespace

MSSetupGrid::MSSetupGrid(QWidget *parent) : SpreadGrid(parent)
{
    setItemDelegate(new LimitedTextDelegate(this));
}

int32_t MSSetupGrid::DataRowCnt() const
{
    // Goes up from the bottom, so the first row found with a text is the answer.
    for (int32_t row = MaxRows(); row >= 1; --row)
        for (int32_t col = 1; col <= MaxCols(); ++col)
            if (col != m_buttonCol && !text(col, row).isEmpty())
                return row;
    return 0;
}

bool MSSetupGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    const bool started = SpreadGrid::edit(index, trigger, event);
    // A further call for the cell already being edited must not report a second beginning.
    if (started && state() == EditingState && m_editing != index) {
        m_editing = index;
        Q_EMIT editMode(index.column() + 1, index.row() + 1, 1);
    }
    return started;
}

void MSSetupGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Taken and cleared before the base call, which may open the next cell's editor and set
    // m_editing again.
    const QModelIndex index = m_editing;
    m_editing = QModelIndex();
    SpreadGrid::closeEditor(editor, hint);
    if (index.isValid())
        Q_EMIT editMode(index.column() + 1, index.row() + 1, 0);
}

void MSSetupGrid::keyPressEvent(QKeyEvent *event)
{
    if (state() != EditingState && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_F2)) {
        Q_EMIT keyDown(event->key());
        event->accept();
        return;
    }
    SpreadGrid::keyPressEvent(event);
}
