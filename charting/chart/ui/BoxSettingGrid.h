#pragma once

#include <QString>

class clsBoxSetting;

// A box setting shown in and taken from the combo-box cell of a spreadsheet grid: the cell's
// list is "(Default)", the grid papers and the recent box settings, TAB-separated.
namespace BoxSettingGrid {

// The active combo-box cell of a grid, as the box setting reads and writes it.
class Cell
{
public:
    virtual ~Cell() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString &text) = 0;
    virtual QString itemList() const = 0;            // TAB-separated entries
    virtual QString selectedPosition() const = 0;    // "-1" when nothing is picked
    virtual void setSelectedPosition(int position) = 0;
};

// Loads the setting's grid paper list and answers the cell list.
QString GetGridList(clsBoxSetting &setting);
// Needs GetGridList on the same setting first.
void SetGridText(const clsBoxSetting &setting, Cell &cell);
bool SetGridValue(clsBoxSetting &setting, const Cell &cell, bool vbValidate);

} // namespace BoxSettingGrid
