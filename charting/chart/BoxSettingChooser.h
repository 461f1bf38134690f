#pragma once

#include <QString>

#include <cstdint>

// What a box setting reads of the chooser it is bound to: its entries' texts and item data
// (-1 the default, -2 the chart's own default, a grid paper id, 0 a recent value). The window
// layer implements it over its searchable combo box.
class BoxSettingChooser
{
public:
    virtual ~BoxSettingChooser() = default;
    virtual int count() const = 0;
    virtual QString itemText(int index) const = 0;
    virtual int32_t itemData(int index) const = 0;
};
