/*
 * Adapts a SearchableCombo to the SearchablePicker interface, so code that fills or reads a list
 * needs no knowledge of the widget.
 */
#pragma once

#include "charting/database/ComboList.h"

class SearchableCombo;

// Hands a searchable combo to the chart helpers and pickers as their entry list.
class SearchableComboPicker : public SearchablePicker
{
public:
    explicit SearchableComboPicker(SearchableCombo *combo) : m_combo(combo) {}

    int32_t ListCount() const override;
    int32_t ListIndex() const override;
    void SetListIndex(int32_t index) override;
    int32_t AddItem(const QString &text, int32_t itemData) override;
    int32_t NewIndex() const override;
    int32_t ItemData(int32_t index) const override;
    QString List(int32_t index) const override;
    void SetList(int32_t index, const QString &text) override;
    void Clear() override;
    QString Text() const override;
    void SetText(const QString &text) override;
    void Reset() override;
    void RefreshList() override;

private:
    // Not owned and not checked for null: the combo must outlive this adapter, which uses it in
    // each call.
    SearchableCombo *m_combo;
};
