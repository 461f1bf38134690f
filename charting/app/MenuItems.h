#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

// The main window's numbered menu items: every command is known by its number (1 to 81), and
// each window with menus of its own keeps one state record per number.
struct MenuItemState
{
    QString Caption;
    bool Visible = false;
    bool Enabled = false;
    bool Checked = false;
};

namespace MenuItems {

inline constexpr int32_t kCount = 81;
// The toolbar's Print button: a number without a menu control.
inline constexpr int32_t kToolbarPrint = 11;
inline constexpr int32_t kViewToolbar = 41;
inline constexpr int32_t kViewChartToolbox = 42;
inline constexpr int32_t kChartPopup = 66;

// Indexed 1 to 81 by item number; entry 0 is unused.
using StateArray = std::array<MenuItemState, kCount + 1>;

// One menu control in display order. number 0: a control without a number (its state is
// never saved or applied). parent: the number of the top-level menu it belongs to, 0 for a
// top-level menu itself (or the parent item for the submenu of 57).
struct Definition
{
    int32_t number = 0;
    const char *name = "";
    const char *caption = "";      // designed caption, "-" for a separator
    int32_t textId = 0;            // 0: keeps its designed caption
    const char *shortcut = "";
    int32_t parent = 0;
    bool checked = false;
    bool enabled = true;
    bool visible = true;
};

// Every control of the menu bar and the chart pop-up menu, top-level menus first in their
// group, in display order.
const std::vector<Definition> &table();
// The definition of a number; nullptr for 11, 64, 65 and numbers outside 1 to 81.
const Definition *find(int32_t number);
bool isSeparator(const Definition &definition);
// The designed caption, replaced by the language table's text where the item has one.
QString localisedCaption(const Definition &definition);

// The classes of windows whose menu defaults differ: the five single windows that keep their
// own menu state, and the main class (the main window, no window, a report, any other window).
enum class Kind { Main, Chart, ChartDetails, PriceData, GridPaper, Portfolios };

// The defaults of a window's class over a state freshly taken from the menus: visibility and
// availability of the class's commands, the Print and Insert/Delete captions. Check marks are
// left as they are.
void SetFormMenuDefaults(Kind kind, StateArray &state, bool debug);

} // namespace MenuItems
