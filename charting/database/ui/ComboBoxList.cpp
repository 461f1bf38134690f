/*
 * Adapts a Qt combo box it does not own to the list interface, with -1 for no selection or no
 * newest item.
 */
#include "charting/database/ui/ComboBoxList.h"

#include <QComboBox>

int32_t ComboBoxList::ListCount() const
{
    return m_combo->count();
}

int32_t ComboBoxList::ListIndex() const
{
    return m_combo->currentIndex();
}

void ComboBoxList::SetListIndex(int32_t index)
{
    m_combo->setCurrentIndex(index >= 0 && index < m_combo->count() ? index : -1);
}

int32_t ComboBoxList::AddItem(const QString &text, int32_t itemData)
{
    // Qt selects the first item added to an empty combo box, so the old selection is noted
    // beforehand.
    const int selected = m_combo->currentIndex();
    m_combo->addItem(text, QVariant::fromValue(itemData));
    // A list that was without a selection stays so.
    if (selected < 0)
        m_combo->setCurrentIndex(-1);
    m_newIndex = m_combo->count() - 1;
    return m_newIndex;
}

int32_t ComboBoxList::ItemData(int32_t index) const
{
    // An index out of range gives 0, the same as an item whose data is 0.
    return index >= 0 && index < m_combo->count() ? m_combo->itemData(index).toInt() : 0;
}

QString ComboBoxList::List(int32_t index) const
{
    return m_combo->itemText(index);
}

void ComboBoxList::SetList(int32_t index, const QString &text)
{
    m_combo->setItemText(index, text);
}

void ComboBoxList::Clear()
{
    m_combo->clear();
    m_newIndex = -1;
}
