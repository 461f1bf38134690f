#pragma once

#include <cstdint>

// The chart control's current box selection, a plain record copied whole; the box
// information, the note preview and the chart pop-up menu read it.
struct BoxSelection
{
    bool bSelected = false;
    bool bNoCurrency = false;     // values formatted without the currency symbol
    int32_t nScreenY = 0;         // screen twips of the pointer at which the box was selected
    int32_t nScreenX = 0;
    double dblValue = 0;
    int32_t nColumn = 0;          // 1-based grid column
    float sngBoxSize = 0;         // side of one grid square on the chart surface, in twips
    int32_t nNoteIndex = 0;       // -1 not looked up, 0 none, else the note's index
};
