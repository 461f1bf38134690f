#pragma once

#include <QString>

#include <cstdint>

// The entry list of a drop-down or list box as the chart helpers fill it: entries with a
// text and a 32-bit item data, positions from 0, -1 for no selection. Windows hand in their
// controls through an adapter, so that the helpers need no widgets.
class ComboList
{
public:
    virtual ~ComboList() = default;

    virtual int32_t ListCount() const = 0;
    virtual int32_t ListIndex() const = 0;
    virtual void SetListIndex(int32_t index) = 0;
    // Adds an entry and answers where it went (the list may sort itself).
    virtual int32_t AddItem(const QString &text, int32_t itemData) = 0;
    virtual int32_t NewIndex() const = 0;
    virtual int32_t ItemData(int32_t index) const = 0;
    virtual QString List(int32_t index) const = 0;
    virtual void SetList(int32_t index, const QString &text) = 0;
    virtual void Clear() = 0;
};

// A searchable control with its inner list, as the chart and portfolio pickers use it.
class SearchablePicker : public ComboList
{
public:
    virtual QString Text() const = 0;
    virtual void SetText(const QString &text) = 0;
    // Forgets the typed filter and the selection.
    virtual void Reset() = 0;
    // Takes the refilled list over: the control shows the entries and the selection made.
    virtual void RefreshList() = 0;
};
