#pragma once

#include "charting/database/ComboList.h"

class QComboBox;

// Hands a plain combo box (item data in Qt::UserRole) to the chart helpers as their list.
class ComboBoxList : public ComboList
{
public:
    explicit ComboBoxList(QComboBox *combo) : m_combo(combo) {}

    int32_t ListCount() const override;
    int32_t ListIndex() const override;
    void SetListIndex(int32_t index) override;
    int32_t AddItem(const QString &text, int32_t itemData) override;
    int32_t NewIndex() const override { return m_newIndex; }
    int32_t ItemData(int32_t index) const override;
    QString List(int32_t index) const override;
    void SetList(int32_t index, const QString &text) override;
    void Clear() override;

private:
    QComboBox *m_combo;
    int32_t m_newIndex = -1;
};
