/*
 * Implements the picker interface by forwarding each call to one SearchableCombo, which holds the
 * entries, the selection and the text; nothing is cached here, so changes made directly to the
 * combo show up at once.
 */
#include "charting/database/ui/SearchableComboPicker.h"

#include "platform/searchable/SearchableCombo.h"

int32_t SearchableComboPicker::ListCount() const
{
    return m_combo->count();
}

int32_t SearchableComboPicker::ListIndex() const
{
    return m_combo->currentIndex();
}

void SearchableComboPicker::SetListIndex(int32_t index)
{
    // An index outside the list clears the selection: with 3 entries, 0 to 2 select, while 3 or -5
    // become -1.
    m_combo->setCurrentIndex(index >= 0 && index < m_combo->count() ? index : -1);
}

int32_t SearchableComboPicker::AddItem(const QString &text, int32_t itemData)
{
    return m_combo->addEntry(text, itemData);
}

int32_t SearchableComboPicker::NewIndex() const
{
    return m_combo->newIndex();
}

int32_t SearchableComboPicker::ItemData(int32_t index) const
{
    return m_combo->entryData(index);
}

QString SearchableComboPicker::List(int32_t index) const
{
    return m_combo->itemText(index);
}

void SearchableComboPicker::SetList(int32_t index, const QString &text)
{
    m_combo->setItemText(index, text);
}

void SearchableComboPicker::Clear()
{
    m_combo->clearEntries();
}

QString SearchableComboPicker::Text() const
{
    return m_combo->currentText();
}

void SearchableComboPicker::SetText(const QString &text)
{
    m_combo->setEditText(text);
}

void SearchableComboPicker::Reset()
{
    m_combo->reset();
}

void SearchableComboPicker::RefreshList()
{
    m_combo->refreshList();
}
