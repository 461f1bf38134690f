#pragma once

#include "platform/grid/SpreadGrid.h"

#include <cstdint>

// The folder grid of the advanced set-up window: tells when editing of a cell begins and
// ends, hands the Delete and F2 keys to its window, and limits typed texts to 255 characters.
class MSSetupGrid : public SpreadGrid
{
    Q_OBJECT

public:
    explicit MSSetupGrid(QWidget *parent = nullptr);

    // The number of the last row in which any cell holds a value; 0 when none does. The
    // button column's captions are no values.
    int32_t DataRowCnt() const;
    void setButtonColumn(int32_t col) { m_buttonCol = col; }

Q_SIGNALS:
    // mode 1: editing begins; 0: it ended (the text is in the cell).
    void editMode(int32_t col, int32_t row, int32_t mode);
    void keyDown(int key);

protected:
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QModelIndex m_editing;
    int32_t m_buttonCol = 0;
};
