#pragma once

#include <QString>

#include <cstdint>

class QLabel;
class SpreadGrid;

// Texts that read whole in layouts designed for shorter ones.
namespace General {

// Shows a text in a one-line label of a fixed layout that may need more lines: the label wraps
// its words and grows down by the lines the text needs, and its framing box, the window's
// controls below it and the window grow with it (back again for a shorter text).
void SetGrowingText(QLabel *label, const QString &text);

// Widens the grid's column to what its text needs, its heading only or its cells too; never
// narrows it.
void WidenColumnToText(SpreadGrid *grid, int32_t col, bool cellsToo);

} // namespace General
