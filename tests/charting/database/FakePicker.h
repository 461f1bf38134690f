/*
 * Keeps a picker's list in memory, so that code written against SearchablePicker can run with no
 * window and a test can look at the result. AddItem puts text and item data at the same position
 * of two parallel lists, and the lookups, the selection and select() all depend on those lists
 * staying in step. Tests may read the fields directly.
 */
#pragma once

#include "charting/database/ComboList.h"

#include <QList>
#include <QStringList>

// A list without a window: entries in the order added (sorted when asked), a selection and
// a shown text, with a count of refreshes and resets.
class FakePicker : public SearchablePicker
{
public:
    explicit FakePicker(bool sorted = false) : m_sorted(sorted) {}

    int32_t ListCount() const override { return int32_t(texts.size()); }
    int32_t ListIndex() const override { return index; }
    void SetListIndex(int32_t i) override { index = i; }
    int32_t AddItem(const QString &text, int32_t itemData) override
    {
        int32_t at = ListCount();
        if (m_sorted) {
            at = 0;
            // Equal texts are passed over, so a new duplicate lands after the old: adding "b" to
            // a, B, c gives position 2.
            while (at < ListCount() && QString::compare(texts[at], text, Qt::CaseInsensitive) <= 0)
                ++at;
        }
        texts.insert(at, text);
        data.insert(at, itemData);
        newIndex = at;
        return at;
    }
    int32_t NewIndex() const override { return newIndex; }
    int32_t ItemData(int32_t i) const override { return data.value(i); }
    QString List(int32_t i) const override { return texts.value(i); }
    void SetList(int32_t i, const QString &text) override { texts[i] = text; }
    void Clear() override
    {
        texts.clear();
        data.clear();
        index = -1;
        newIndex = -1;
    }
    // A selected entry hides the text given to SetText.
    QString Text() const override { return index >= 0 ? texts.value(index) : shownText; }
    void SetText(const QString &text) override { shownText = text; }
    void Reset() override
    {
        index = -1;
        shownText.clear();
        ++resets;
    }
    void RefreshList() override { ++refreshes; }

    // Unknown item data gives -1, which means no selection.
    void select(int32_t itemData) { index = int32_t(data.indexOf(itemData)); }

    QStringList texts;
    QList<int32_t> data;
    int32_t index = -1;
    int32_t newIndex = -1;
    QString shownText;
    int resets = 0;
    int refreshes = 0;

private:
    bool m_sorted;
};
